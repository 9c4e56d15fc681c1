#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace plr {

class WalletModel;

// The one-line connection indicator: colour, text and whether the dot's halo pulses.
class SyncStatusModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QColor tint READ tint NOTIFY changed)
    // Follows the connection: losing it stops the pulse at once, regaining it restarts it.
    Q_PROPERTY(bool pulse READ pulse NOTIFY changed)
    // Set by the view while it can be seen; the halo only moves then.
    Q_PROPERTY(bool animating READ animating WRITE setAnimating NOTIFY animatingChanged)
    // Where the halo is in its period, 0 to 1, stepped a few times a second.
    Q_PROPERTY(qreal phase READ phase NOTIFY phaseChanged)

public:
    explicit SyncStatusModel(QObject* parent = nullptr);
    explicit SyncStatusModel(WalletModel* wallet, QObject* parent = nullptr);

    bool connected() const;
    QString text() const;
    QColor tint() const;
    bool pulse() const { return connected(); }
    bool animating() const { return animating_; }
    void setAnimating(bool animating);
    qreal phase() const { return phase_; }

    // The texts for a peer count, for tables of cases.
    static QString textFor(qint64 connections);

signals:
    void changed();
    void animatingChanged();
    void phaseChanged();

private:
    void updateTimer();

    QPointer<WalletModel> wallet_;
    // A plain timer, not a QML one: a QML Timer runs the animation clock, which ticks at the
    // display rate for as long as it runs.
    QTimer steps_;
    bool animating_ = false;
    qreal phase_ = 0;
};

} // namespace plr
