#pragma once

#include "app/account_password_prompt.h"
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
    Q_PROPERTY(plr::AccountPasswordPrompt* passwordPrompt READ passwordPrompt CONSTANT)

public:
    // A null core serves where no node is needed (the link rules). Deliberately not default
    // constructible: QML would build a second, empty instance instead of asking create().
    explicit PelorinApp(std::unique_ptr<WalletCore> core, QObject* parent = nullptr);
    ~PelorinApp() override;

    // The instance QML reaches as the PelorinApp singleton: the one the program made.
    static PelorinApp* current();
    static PelorinApp* create(QQmlEngine*, QJSEngine*);

    WalletCore* core() const { return core_.get(); }
    WalletModel* wallet() const { return wallet_; }
    // Asks for the account password when the device owner must prove who they are.
    AccountPasswordPrompt* passwordPrompt() { return &passwordPrompt_; }

    QString pendingSendAddress() const { return pendingSendAddress_; }
    void setPendingSendAddress(const QString& address);

    // The payment-link rule: an address in the link becomes the pending address.
    Q_INVOKABLE void openLink(const QString& link);

signals:
    void pendingSendAddressChanged();

private:
    std::unique_ptr<WalletCore> core_;
    WalletModel* wallet_ = nullptr;
    AccountPasswordPrompt passwordPrompt_;
    QString pendingSendAddress_;
};

} // namespace plr
