#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace plr {

class Scheduler;
class WalletModel;

// The Receive screen: the wallet's receive address as text and QR code, copying it, and asking
// for it again. The address is shown only while the wallet publishes one; while it is empty
// the screen is busy.
class ReceiveModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString address READ address NOTIFY addressChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY addressChanged)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
    Q_PROPERTY(QString copyText READ copyText NOTIFY copiedChanged)
    Q_PROPERTY(QString copySymbol READ copySymbol NOTIFY copiedChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString generateText READ generateText CONSTANT)
    // The QR code's square, in pixels.
    Q_PROPERTY(int qrSide MEMBER qrSide CONSTANT)

public:
    static constexpr double copiedDuration = 2.0;
    static constexpr int qrSideValue = 220;

    // From QML: the running app's wallet and scheduler.
    explicit ReceiveModel(QObject* parent = nullptr);
    ReceiveModel(WalletModel* wallet, Scheduler& scheduler, QObject* parent = nullptr);

    QString address() const;
    bool busy() const { return address().isEmpty(); }
    bool copied() const { return copies_ > 0; }
    QString copyText() const { return copied() ? tr("Copied!") : tr("Copy Address"); }
    QString copySymbol() const { return copied() ? "checkmark" : "doc.on.doc"; }
    QString title() const { return tr("Receive PLR"); }
    QString generateText() const { return tr("Generate New Address"); }

    // Puts exactly the address on the clipboard; "Copied!" for 2 s after the latest copy.
    Q_INVOKABLE void copyAddress();
    // Blanks the address, then has the wallet publish it again (the stored one, else a new one
    // from the node).
    Q_INVOKABLE void generateNewAddress();

signals:
    void addressChanged();
    void copiedChanged();

private:
    const int qrSide = qrSideValue;
    QPointer<WalletModel> wallet_;
    Scheduler& scheduler_;
    // Copies whose 2-second mark has not ended: each copy schedules its own reset.
    int copies_ = 0;
};

} // namespace plr
