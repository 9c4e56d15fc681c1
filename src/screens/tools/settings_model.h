#pragma once

#include "server_key_model.h"
#include "tool_rows_model.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace plr {

struct Config;
class DefaultsStore;
class DesktopSettingsModel;
class LocalAuthentication;
class WalletModel;

// The settings list: the tools with live details from the node, the configuration and this
// device, the biometric switch, and the way to Change PIN, the security center and forgetting
// the server key.
class SettingsModel : public ToolRowsModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(plr::ServerKeyModel* serverKey READ serverKey CONSTANT)
    Q_PROPERTY(bool biometricsAvailable READ biometricsAvailable NOTIFY deviceChanged)
    Q_PROPERTY(bool biometricsEnabled READ biometricsEnabled NOTIFY deviceChanged)

public:
    // From QML: the running app's wallet, configuration, store and local authentication.
    explicit SettingsModel(QObject* parent = nullptr);
    // Any pointer may be null where that part is absent; each must outlive the model.
    SettingsModel(WalletModel* wallet, const Config* config, DefaultsStore* defaults,
                  ServerKeyPins* pins, LocalAuthentication* localAuth, QObject* parent = nullptr);
    ~SettingsModel() override;

    ServerKeyModel* serverKey() { return &serverKey_; }
    bool biometricsAvailable() const { return biometricsAvailable_; }
    bool biometricsEnabled() const;

    // Asks the device again whether biometrics can be used, then reads every fact again.
    Q_INVOKABLE void refresh();

    // The detail texts, for tables of cases.
    static QString blocksFor(qint64 blocks);
    static QString priceFor(double priceUSD);
    static QString peersFor(qint64 connections);
    static QString networkFor(const QString& chain);
    static QString serverFor(const QString& host, int port);
    static QString biometricFor(bool available, bool enabled);

signals:
    void deviceChanged();
    // The Forget server key row was tapped: the view confirms first.
    void forgetServerKeyRequested();

protected:
    std::vector<ToolRow> buildRows() const override;
    void perform(const QString& action) override;

private:
    QPointer<WalletModel> wallet_;
    const Config* config_;
    DefaultsStore* defaults_;
    LocalAuthentication* localAuth_;
    ServerKeyModel serverKey_;
    // Auto-lock and payment notifications; absent without a defaults store.
    std::unique_ptr<DesktopSettingsModel> desktop_;
    bool biometricsAvailable_ = false;
};

} // namespace plr
