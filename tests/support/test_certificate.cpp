/*
 * Generates a self-signed certificate for localhost and the loopback address with a fresh EC P-256
 * or RSA 2048 key. The key and certificate are held in shared pointers with their OpenSSL free
 * functions. It computes the key's pin as "sha256//" plus the base64 SHA-256 of the DER public
 * key. Given a directory, it also writes both as PEM files there.
 */
#include "support/test_certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <functional>
#include <stdexcept>

namespace plr::testing {
namespace {

void check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("Test certificate: ") + what + " failed");
}

std::string pinOf(EVP_PKEY* key) {
    unsigned char* der = nullptr;
    // Passing a null pointer makes i2d_PUBKEY allocate the DER buffer itself, and that buffer is
    // freed with OPENSSL_free below.
    const int length = i2d_PUBKEY(key, &der);
    check(length > 0, "i2d_PUBKEY");
    unsigned char digest[32];
    unsigned int digestLength = 0;
    EVP_Digest(der, static_cast<size_t>(length), digest, &digestLength, EVP_sha256(), nullptr);
    OPENSSL_free(der);
    // A 32-byte digest encodes to 44 base64 characters plus a terminator, so 64 bytes is enough;
    // EVP_EncodeBlock returns the length without the terminator.
    unsigned char base64[64];
    const int written = EVP_EncodeBlock(base64, digest, static_cast<int>(digestLength));
    return "sha256//" + std::string(reinterpret_cast<char*>(base64), static_cast<size_t>(written));
}

void writePem(const std::string& path, const std::function<int(FILE*)>& write) {
    FILE* file = std::fopen(path.c_str(), "wb");
    check(file != nullptr, "opening a PEM file");
    const int ok = write(file);
    // The file is closed before the check, so a failed write does not leave it open.
    std::fclose(file);
    check(ok == 1, "writing a PEM file");
}

} // namespace

TestCertificate::TestCertificate(KeyType type, const std::string& dir) {
    EVP_PKEY* key = type == KeyType::ec ? EVP_EC_gen("P-256") : EVP_RSA_gen(2048);
    check(key != nullptr, "key generation");
    key_.reset(key, EVP_PKEY_free);

    cert_.reset(X509_new(), X509_free);
    X509* cert = cert_.get();
    // The value 2 means X.509 v3, the version that carries extensions such as subjectAltName.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from one minute ago until one day ahead, so a small clock difference does not reject
    // it.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 60L * 60 * 24);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    // Issuer and subject are the same name, and the certificate is signed with its own key below.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* san =
        X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    check(san != nullptr, "subjectAltName");
    X509_add_ext(cert, san, -1);
    X509_EXTENSION_free(san);
    // X509_sign returns the signature size, so any positive value means success.
    check(X509_sign(cert, key, EVP_sha256()) > 0, "signing");

    pin_ = pinOf(key);

    if (!dir.empty()) {
        certPath_ = dir + "/cert.pem";
        keyPath_ = dir + "/key.pem";
        writePem(certPath_, [&](FILE* f) { return PEM_write_X509(f, cert); });
        writePem(keyPath_, [&](FILE* f) {
            return PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
        });
    }
}

} // namespace plr::testing
