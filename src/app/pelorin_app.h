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
    // Where the profile's secrets are kept: "secret-service" (the login keyring) or "file" (the
    // owner-only profile file); empty without a profile.
    Q_PROPERTY(QString keychainStore READ keychainStore CONSTANT)
    // The same, as a sentence for the Security Center.
    Q_PROPERTY(QString keychainStoreText READ keychainStoreText CONSTANT)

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

    QString keychainStore() const;
    QString keychainStoreText() const;

    QString pendingSendAddress() const { return pendingSendAddress_; }
    void setPendingSendAddress(const QString& address);

    // The payment-link rule: an address in the link becomes the pending address.
    Q_INVOKABLE void openLink(const QString& link);

    // Back to the lock screen (idle time, session lock). The root route listens.
    void requestLock() { emit lockRequested(); }
    // Whether the main screen is open, as the root route reports it.
    bool walletUnlocked() const { return walletUnlocked_; }
    void setWalletUnlocked(bool unlocked);
    // Show History (a payment notification was clicked). Kept until the main screen takes it,
    // so a click while the wallet is locked opens History after the PIN.
    void requestHistory();
    bool takeHistoryRequest();

signals:
    void pendingSendAddressChanged();
    void lockRequested();
    void walletUnlockedChanged(bool unlocked);
    void historyRequested();

private:
    std::unique_ptr<WalletCore> core_;
    WalletModel* wallet_ = nullptr;
    AccountPasswordPrompt passwordPrompt_;
    QString pendingSendAddress_;
    bool walletUnlocked_ = false;
    bool historyPending_ = false;
};

} // namespace plr
