#pragma once

#include "access/fingerprint_reader.h"
#include "access/local_authentication.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace plr {

// Which PAM stack proves the account password.
struct PamSettings {
    // The project's own service file (common-auth and common-account), installed beside the
    // system's services.
    std::string service = "pelorin-wallet";
    // Used where no config dir holds `service` (a build run from its tree, a /usr/local
    // install): every Linux system has a console login stack that checks the account password,
    // while libpam's own fallback "other" denies everything on several distributions.
    std::string fallbackService = "login";
    // Where libpam looks for service files: the admin's dir, then the vendor dir.
    std::vector<std::filesystem::path> configDirs = {"/etc/pam.d", "/usr/lib/pam.d"};
};

// Local authentication on a Linux desktop: the device owner is whoever knows the current
// account's password, checked by PAM; biometrics are a fingerprint reader's, where one is given.
class LinuxLocalAuthentication final : public LocalAuthentication {
public:
    // `prompt` and `reader` must outlive this object; `reader` may be null.
    explicit LinuxLocalAuthentication(PasswordPrompt& prompt, FingerprintReader* reader = nullptr,
                                      PamSettings settings = {});
    // Waits for a password check in progress (PAM cannot be interrupted), so no thread outlives
    // the object; checks not yet started reply false. Not to be destroyed from inside a reply.
    ~LinuxLocalAuthentication() override;
    LinuxLocalAuthentication(const LinuxLocalAuthentication&) = delete;
    LinuxLocalAuthentication& operator=(const LinuxLocalAuthentication&) = delete;

    bool canEvaluate(Policy policy) override;
    void evaluate(Policy policy, const std::string& reason, Reply reply) override;

    // The PAM service a check uses now: `service` when a config dir holds it, else the fallback.
    std::string pamService() const;

private:
    class Worker;

    PasswordPrompt& prompt_;
    FingerprintReader* reader_;
    PamSettings settings_;
    std::shared_ptr<Worker> worker_;
};

} // namespace plr
