/*
 * Lists the security facts of this install as rows for the tools page: biometric and PIN state,
 * the server and its pinned key, and where keys and device secrets are kept. The default
 * constructor takes the configuration, defaults, key pins, local authentication and secrets file
 * path from the running app; the other constructor takes them directly. buildRows reads the stored
 * PIN verifier, the biometric setting and the secrets file's permissions when it runs, so each
 * build shows the state at that moment.
 */
#include "security_center_model.h"

#include "access/biometric_setting.h"
#include "access/local_authentication.h"
#include "access/pin_store.h"
#include "access/pin_verifier.h"
#include "app/app_services.h"
#include "platform/config.h"
#include "platform/keychain.h"
#include "settings_model.h"
#include "state/wallet_core.h"

#include <sys/stat.h>

namespace plr {
namespace {

// Null when no services are registered or they hold no core; the server row is then left out.
WalletCore* appCore() {
    AppServices* services = AppServices::current();
    return services ? services->core : nullptr;
}

// Whether only the owning account may read the file; absent when it cannot be checked.
std::optional<bool> ownerOnly(const QString& file) {
    // stat fills st on success. On failure, or for an empty name, the answer is unknown rather
    // than false.
    struct stat st {};
    if (file.isEmpty() || ::stat(file.toLocal8Bit().constData(), &st) != 0)
        return std::nullopt;
    // Owner-only means no group or other permission bit at all: mode 0600 gives true, while 0640
    // or 0644 gives false.
    return (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

} // namespace

// A secrets file path is passed only for a file-based keychain; an empty path makes secretsNoteFor
// describe the login keyring instead.
SecurityCenterModel::SecurityCenterModel(QObject* parent)
    : SecurityCenterModel(appCore() ? &appCore()->config() : nullptr,
                          &requireAppServices().defaults, appCore() ? &appCore()->pins() : nullptr,
                          requireAppServices().localAuth,
                          // No file to name where the login keyring holds the secrets.
                          appCore() && appCore()->keychain().kind() == KeychainKind::file
                              ? QString::fromStdString(appCore()->profile().dbPath())
                              : QString(),
                          parent) {}

SecurityCenterModel::SecurityCenterModel(const Config* config, DefaultsStore* defaults,
                                         ServerKeyPins* pins, LocalAuthentication* localAuth,
                                         QString secretsFile, QObject* parent)
    : ToolRowsModel(parent), config_(config), defaults_(defaults),
      serverKey_(pins, config ? config->proxyHost : std::string(), config ? config->proxyPort : 0,
                 nullptr),
      secretsFile_(std::move(secretsFile)) {
    // Asked once at construction; nothing shown here asks again.
    biometricsAvailable_ =
        localAuth && localAuth->canEvaluate(LocalAuthentication::Policy::biometrics);
    reload();
}

// Three cases: no verifier gives "Not set", a verifier that fails to parse gives "Unreadable", and
// one that parses gives "Salted verifier".
QString SecurityCenterModel::pinDetailFor(bool stored, std::optional<int> iterations) {
    if (!stored)
        return tr("Not set");
    return iterations ? tr("Salted verifier") : tr("Unreadable");
}

QString SecurityCenterModel::pinNoteFor(std::optional<int> iterations) {
    if (!iterations)
        return {};
    return tr("Kept as a PBKDF2-HMAC-SHA256 verifier with a random salt and %1 rounds; the "
              "digits themselves are never stored.")
        .arg(*iterations);
}

// Three wordings: the keyring when there is no file, the bare path when its permissions are
// unknown, and the path with whether other accounts can read it.
QString SecurityCenterModel::secretsNoteFor(const QString& file, std::optional<bool> ownerOnly) {
    if (file.isEmpty())
        return tr("The node credentials, device token, recovery phrase and pinned server keys "
                  "are kept in your login keyring (Secret Service), which opens with your "
                  "desktop login.");
    const QString what = tr("The node credentials, device token, recovery phrase and pinned "
                            "server keys are kept in %1")
                             .arg(file);
    if (!ownerOnly)
        return what + ".";
    return *ownerOnly ? tr("%1, which only your account can read.").arg(what)
                      : tr("%1, which other accounts on this computer can read too.").arg(what);
}

std::vector<ToolRow> SecurityCenterModel::buildRows() const {
    const QString device = tr("Device Security");
    const QString server = tr("Server");
    const QString kept = tr("Where Things Are Kept");

    // Read from the store on every build, so a PIN set or changed elsewhere shows at the next
    // build.
    const std::string verifier = defaults_ ? PinStore(*defaults_).load() : std::string();
    std::optional<int> iterations;
    if (auto parts = pin_verifier::parse(verifier))
        iterations = parts->iterations;
    const bool biometricsOn = defaults_ && BiometricSetting(*defaults_).enabled();

    std::vector<ToolRow> rows;
    rows.push_back({device,
                    "faceid",
                    tr("Biometric Auth"),
                    SettingsModel::biometricFor(biometricsAvailable_, biometricsOn),
                    {},
                    "securityBiometric",
                    {}});
    rows.push_back({device,
                    "lock.fill",
                    tr("PIN"),
                    pinDetailFor(!verifier.empty(), iterations),
                    pinNoteFor(iterations),
                    "securityPin",
                    {}});
    // The last value is whether a verifier is stored, so the Change PIN row differs when there is
    // no PIN to change.
    rows.push_back({device,
                    "lock.rotation",
                    tr("Change PIN"),
                    {},
                    {},
                    "securityChangePin",
                    "page:changePin",
                    !verifier.empty()});
    if (config_)
        rows.push_back({server,
                        "server.rack",
                        tr("Server"),
                        SettingsModel::serverFor(QString::fromStdString(config_->proxyHost),
                                                 config_->proxyPort),
                        {},
                        "securityServer",
                        {}});
    // With a pin, the detail line shows the pinned key itself; without one, it shows the server
    // key model's message.
    const bool pinned = serverKey_.source() != ServerKeyModel::None;
    rows.push_back({server,
                    "key.fill",
                    tr("Server key"),
                    serverKey_.stateText(),
                    pinned ? serverKey_.pin() : serverKey_.message(),
                    "securityServerKey",
                    {},
                    true,
                    pinned});
    rows.push_back({kept,
                    "eye.slash.fill",
                    tr("Private keys"),
                    tr("On the server"),
                    tr("This app holds no private keys. They live in the node's wallet on the "
                       "server, whose operator can also see your balances, addresses and "
                       "history."),
                    "securityPrivateKeys",
                    {}});
    // The permission check runs at build time; with no file path, ownerOnly gives no answer and
    // the keyring text is used.
    rows.push_back({kept,
                    "internaldrive",
                    tr("Device secrets"),
                    tr("This device"),
                    secretsNoteFor(secretsFile_, ownerOnly(secretsFile_)),
                    "securitySecrets",
                    {}});
    return rows;
}

} // namespace plr
