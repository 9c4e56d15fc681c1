#pragma once

#include "server_key_model.h"
#include "tool_rows_model.h"

#include <QString>

#include <optional>

namespace plr {

struct Config;
class DefaultsStore;
class LocalAuthentication;

// What protects this wallet, as facts read from the device and the configuration: biometric
// unlock, how the PIN is kept, the server key the wallet trusts, and where keys and secrets are.
class SecurityCenterModel : public ToolRowsModel {
    Q_OBJECT
    QML_ELEMENT

public:
    // From QML: the running app's store, pins, configuration and local authentication.
    explicit SecurityCenterModel(QObject* parent = nullptr);
    // Any pointer may be null where that part is absent; each must outlive the model.
    // `secretsFile` is the file that holds the keychain items.
    SecurityCenterModel(const Config* config, DefaultsStore* defaults, ServerKeyPins* pins,
                        LocalAuthentication* localAuth, QString secretsFile,
                        QObject* parent = nullptr);

    // The texts for given facts, for tables of cases. `iterations` is absent when the stored
    // text is no verifier.
    static QString pinDetailFor(bool stored, std::optional<int> iterations);
    static QString pinNoteFor(std::optional<int> iterations);
    static QString secretsNoteFor(const QString& file, std::optional<bool> ownerOnly);

protected:
    std::vector<ToolRow> buildRows() const override;

private:
    const Config* config_;
    DefaultsStore* defaults_;
    ServerKeyModel serverKey_;
    QString secretsFile_;
    bool biometricsAvailable_ = false;
};

} // namespace plr
