#pragma once

#include "platform/defaults_store.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace plr {

// The first-run screen: "Create New Wallet" covers it with PIN setup, "Recover Wallet" with the
// recovery screen; either path's finished PIN setup marks setup complete.
class IntroModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool setupComplete READ setupComplete NOTIFY setupCompleteChanged)
    Q_PROPERTY(bool goSetup READ goSetup NOTIFY goSetupChanged)
    Q_PROPERTY(bool goRecover READ goRecover NOTIFY goRecoverChanged)

public:
    explicit IntroModel(QObject* parent = nullptr);
    explicit IntroModel(DefaultsStore& defaults, QObject* parent = nullptr);
    ~IntroModel() override;

    bool setupComplete() const;
    bool goSetup() const { return goSetup_; }
    bool goRecover() const { return goRecover_; }

    Q_INVOKABLE void createWallet();
    Q_INVOKABLE void recoverWallet();
    // The recovery screen's back button.
    Q_INVOKABLE void closeRecovery();
    // PIN setup finished, after either path.
    Q_INVOKABLE void completeSetup();

signals:
    void setupCompleteChanged();
    void goSetupChanged();
    void goRecoverChanged();

private:
    DefaultsStore& defaults_;
    int observer_ = 0;
    bool goSetup_ = false;
    bool goRecover_ = false;
};

} // namespace plr
