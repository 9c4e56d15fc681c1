#pragma once

#include <memory>
#include <string>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace plr::testing {

// A self-signed certificate made at run time, for 127.0.0.1 / localhost, with its key and its
// public-key pin ("sha256//" + Base64 of the SHA-256 of the DER SubjectPublicKeyInfo).
class TestCertificate {
public:
    enum class KeyType { ec, rsa };
    // Also writes cert.pem and key.pem into `dir` when it is not empty.
    explicit TestCertificate(KeyType type = KeyType::ec, const std::string& dir = {});

    X509* cert() const { return cert_.get(); }
    EVP_PKEY* key() const { return key_.get(); }
    const std::string& pin() const { return pin_; }
    const std::string& certPath() const { return certPath_; }
    const std::string& keyPath() const { return keyPath_; }

private:
    std::shared_ptr<EVP_PKEY> key_;
    std::shared_ptr<X509> cert_;
    std::string pin_;
    std::string certPath_;
    std::string keyPath_;
};

} // namespace plr::testing
