#pragma once

#include <stdexcept>
#include <string>

namespace plr::proxy {

struct TlsIdentityError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// When neither file exists, writes a new self-signed EC P-256 certificate for `host` (as its
// subjectAltName, an IP address or a DNS name) and its key (mode 0600), and returns true.
// Returns false when both exist; throws when only one does or anything fails.
bool ensureCertificate(const std::string& certPath, const std::string& keyPath,
                       const std::string& host);

// "sha256//" + Base64 of the SHA-256 of the certificate's DER SubjectPublicKeyInfo.
std::string publicKeyPin(const std::string& certPath);

} // namespace plr::proxy
