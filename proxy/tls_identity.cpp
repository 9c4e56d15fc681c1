/*
 * Creates a self-signed TLS server identity on first start and gives the public-key pin clients
 * use to recognise it. ensureCertificate leaves an existing pair untouched, or else generates an
 * EC P-256 key and a ten-year certificate for `host`. It writes both through writePem, which
 * creates each file exclusively and deletes it if writing fails. publicKeyPin reads the
 * certificate back and hands it to the platform pin encoder. OpenSSL failures become
 * TlsIdentityError carrying the first queued library error.
 */
#include "tls_identity.h"

#include "platform/key_pin.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace plr::proxy {
namespace {

// Adapts an OpenSSL free function to unique_ptr, so each object is released on every exit path,
// including the throws from fail.
template <class T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Ext = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;

[[noreturn]] void fail(const std::string& what) {
    // Takes the earliest error queued on this thread; when none is queued, the message is just
    // `what`.
    const unsigned long code = ERR_get_error();
    char detail[256] = "";
    if (code)
        ERR_error_string_n(code, detail, sizeof detail);
    throw TlsIdentityError(what + (code ? std::string(": ") + detail : std::string()));
}

bool exists(const std::string& path) {
    struct stat st {};
    // Any successful stat counts, so a directory at the path also counts as existing.
    return ::stat(path.c_str(), &st) == 0;
}

bool isIpAddress(const std::string& host) {
    // Sixteen bytes hold an IPv6 address, the larger of the two forms.
    unsigned char buffer[16];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
           inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

void addExtension(X509* cert, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // The value uses OpenSSL's config syntax, e.g. "critical,CA:FALSE"; issuer and subject are
    // both the certificate itself.
    Ext ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str()));
    if (!ext || X509_add_ext(cert, ext.get(), -1) != 1)
        fail("cannot add certificate extension " + value);
}

// Opened with O_EXCL and the final mode, so the key is never readable by others, not even
// for a moment, and an existing file is never overwritten.
FILE* createFile(const std::string& path, mode_t mode) {
    // The mode is still reduced by the process umask. O_CLOEXEC keeps the descriptor out of
    // programs started with exec.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        throw TlsIdentityError("cannot create " + path + ": " + std::strerror(errno));
    FILE* file = ::fdopen(fd, "w");
    if (!file) {
        ::close(fd);
        throw TlsIdentityError("cannot write " + path);
    }
    return file;
}

void writePem(const std::string& path, mode_t mode, const std::function<int(FILE*)>& write) {
    FILE* file = createFile(path, mode);
    const bool ok = write(file) == 1;
    // fclose flushes buffered output, so a write error may surface only there; both steps must
    // succeed.
    const bool closed = std::fclose(file) == 0;
    if (!ok || !closed) {
        ::unlink(path.c_str());
        fail("cannot write " + path);
    }
}

} // namespace

bool ensureCertificate(const std::string& certPath, const std::string& keyPath,
                       const std::string& host) {
    const bool haveCert = exists(certPath);
    const bool haveKey = exists(keyPath);
    if (haveCert && haveKey)
        return false;
    // With exactly one file present, new files are not made, because a new key would not match the
    // certificate or key already there.
    if (haveCert != haveKey)
        throw TlsIdentityError("found " + (haveCert ? certPath : keyPath) + " but not " +
                               (haveCert ? keyPath : certPath) +
                               "; give both files or neither (then new ones are made)");

    PKey key(EVP_EC_gen("P-256"));
    if (!key)
        fail("cannot generate an EC P-256 key");
    Cert cert(X509_new());
    // The value 2 selects X.509 version 3, the version that allows extensions.
    if (!cert || X509_set_version(cert.get(), 2) != 1)
        fail("cannot create a certificate");

    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        fail("cannot draw a serial number");
    // Clearing the top bit keeps the 128-bit value positive when encoded as an ASN.1 INTEGER.
    serial[0] &= 0x7f; // a positive number
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    const bool serialSet = bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    if (!serialSet)
        fail("cannot set the serial number");

    constexpr long kTenYears = 10L * 365 * 24 * 3600;
    // Back-dated by an hour, so a client whose clock runs slightly behind still accepts a new
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    // kTenYears counts 365-day years, so validity ends two or three days before ten calendar
    // years.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), kTenYears);
    X509_NAME* name = X509_get_subject_name(cert.get());
    // X.509 allows a common name of at most 64 characters; a longer host appears in full only in
    // the subjectAltName.
    const std::string commonName = host.substr(0, 64);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                               0);
    // Issuer equal to subject is what makes the certificate self-signed.
    X509_set_issuer_name(cert.get(), name);
    X509_set_pubkey(cert.get(), key.get());
    // Text that inet_pton accepts as IPv4 or IPv6 becomes an "IP:" entry; any other host becomes
    // "DNS:".
    addExtension(cert.get(), NID_subject_alt_name, (isIpAddress(host) ? "IP:" : "DNS:") + host);
    addExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), NID_key_usage, "critical,digitalSignature");
    addExtension(cert.get(), NID_ext_key_usage, "serverAuth");
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0)
        fail("cannot sign the certificate");

    // The key is written first, readable by its owner only; the certificate follows with 0644,
    // since it holds only public data.
    writePem(keyPath, 0600, [&](FILE* f) {
        return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    writePem(certPath, 0644, [&](FILE* f) { return PEM_write_X509(f, cert.get()); });
    return true;
}

std::string publicKeyPin(const std::string& certPath) {
    FILE* file = std::fopen(certPath.c_str(), "r");
    if (!file)
        throw TlsIdentityError("cannot read " + certPath + ": " + std::strerror(errno));
    // Only the first PEM certificate in the file is read.
    Cert cert(PEM_read_X509(file, nullptr, nullptr, nullptr));
    std::fclose(file);
    if (!cert)
        fail(certPath + " holds no PEM certificate");
    std::string pin = plr::publicKeyPin(cert.get());
    // An empty pin from the platform encoder is treated as an encoding failure.
    if (pin.empty())
        fail("cannot encode the public key of " + certPath);
    return pin;
}

} // namespace plr::proxy
