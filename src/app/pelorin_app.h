#pragma once

#include "app/wallet_model.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;
class QJSEngine;

namespace plr {

class WalletCore;

// The application object: owns the profile's core and the wallet model for the life of the
// process, and holds the payment address that a link brought until the main screen takes it.
class PelorinApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString pendingSendAddress READ pendingSendAddress WRITE setPendingSendAddress NOTIFY
                   pendingSendAddressChanged)
    Q_PROPERTY(plr::WalletModel* wallet READ wallet CONSTANT)

public:
    explicit PelorinApp(std::unique_ptr<WalletCore> core, QObject* parent = nullptr);
    // Without a core, where no node is needed (the link rules).
    explicit PelorinApp(QObject* parent = nullptr);
    ~PelorinApp() override;

    // The instance QML reaches as the PelorinApp singleton; the latest one constructed.
    static PelorinApp* current();
    static PelorinApp* create(QQmlEngine*, QJSEngine*);

    WalletCore* core() const { return core_.get(); }
    WalletModel* wallet() const { return wallet_; }

    QString pendingSendAddress() const { return pendingSendAddress_; }
    void setPendingSendAddress(const QString& address);

    // The payment-link rule: an address in the link becomes the pending address.
    Q_INVOKABLE void openLink(const QString& link);

signals:
    void pendingSendAddressChanged();

private:
    std::unique_ptr<WalletCore> core_;
    WalletModel* wallet_ = nullptr;
    QString pendingSendAddress_;
};

} // namespace plr
