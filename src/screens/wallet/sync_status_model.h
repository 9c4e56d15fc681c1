#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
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

public:
    explicit SyncStatusModel(QObject* parent = nullptr);
    explicit SyncStatusModel(WalletModel* wallet, QObject* parent = nullptr);

    bool connected() const;
    QString text() const;
    QColor tint() const;
    bool pulse() const { return connected(); }

    // The texts for a peer count, for tables of cases.
    static QString textFor(qint64 connections);

signals:
    void changed();

private:
    QPointer<WalletModel> wallet_;
};

} // namespace plr
