/*
 * Turns an X.509 certificate, given as an OpenSSL object or as PEM text, into a public-key pin. It
 * hashes the DER-encoded public key and Base64-encodes the digest.
 */
#include "platform/key_pin.h"

#include "platform/digest.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

namespace plr {

std::string publicKeyPin(X509* certificate) {
    if (!certificate)
        return {};
    unsigned char* der = nullptr;
    // i2d allocates the DER buffer because der starts null; the buffer is freed once hashed.
    const int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(certificate), &der);
    if (length <= 0)
        return {};
    const std::string digest =
        sha256(std::string_view(reinterpret_cast<const char*>(der), static_cast<size_t>(length)));
    OPENSSL_free(der);
    return "sha256//" + base64Encode(digest);
}

std::string publicKeyPinFromPem(const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio)
        return {};
    X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    // PEM that does not parse leaves certificate null, and the pin is then empty.
    const std::string pin = publicKeyPin(certificate);
    X509_free(certificate);
    return pin;
}

} // namespace plr
