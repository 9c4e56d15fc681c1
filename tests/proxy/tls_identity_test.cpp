/*
 * Checks ensureCertificate and publicKeyPin against the openssl command-line tool. A new
 * certificate must use the P-256 curve, name the host as issuer and in its alternative name, and
 * leave the key file readable only by its owner. The pin must equal the one the tool computes.
 * ensureCertificate returns true when it creates the pair and false when both files already exist,
 * and it throws TlsIdentityError when only one of the two is present.
 */
#include "tls_identity.h"

#include "support/temp_profile.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>

namespace plr::proxy {
namespace {

std::string run(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    std::array<char, 512> buffer{};
    // If popen fails, pipe is null and the loop is skipped, giving an empty string.
    while (pipe && fgets(buffer.data(), buffer.size(), pipe.get()))
        out += buffer.data();
    return out;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(TlsIdentity, MakesAnEcP256CertificateForTheHostOnceAndPinsItsKey) {
    plr::testing::TempDir dir;
    const std::string cert = dir.path() + "/cert.pem", key = dir.path() + "/key.pem";
    ASSERT_TRUE(ensureCertificate(cert, key, "127.0.0.1"));

    struct stat st {};
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    // Only the permission bits are compared; 0600 means read and write for the owner and nothing
    // for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string text = run("openssl x509 -in " + cert + " -noout -text 2>&1");
    EXPECT_NE(text.find("prime256v1"), std::string::npos) << text;
    EXPECT_NE(text.find("IP Address:127.0.0.1"), std::string::npos) << text;
    EXPECT_NE(text.find("Issuer: CN = 127.0.0.1"), std::string::npos) << text;

    // The pin as the openssl command line computes it.
    const std::string expected =
        "sha256//" + run("openssl x509 -in " + cert +
                         " -pubkey -noout | openssl pkey -pubin -outform DER | openssl dgst "
                         "-sha256 -binary | openssl base64 -A");
    // The pipeline base64-encodes, on one line, the SHA-256 of the DER-encoded public key, so
    // publicKeyPin must hash the key rather than the whole certificate.
    EXPECT_EQ(publicKeyPin(cert), expected);

    const std::string before = slurp(cert);
    // A second call with both files present returns false and leaves the certificate unchanged
    // byte for byte.
    EXPECT_FALSE(ensureCertificate(cert, key, "127.0.0.1"));
    EXPECT_EQ(slurp(cert), before);
}

TEST(TlsIdentity, AHostNameBecomesADnsName) {
    plr::testing::TempDir dir;
    const std::string cert = dir.path() + "/cert.pem";
    // A host that is not an IP address must appear in subjectAltName as a DNS entry.
    ASSERT_TRUE(ensureCertificate(cert, dir.path() + "/key.pem", "node.pelorin.me"));
    EXPECT_NE(
        run("openssl x509 -in " + cert + " -noout -ext subjectAltName").find("DNS:node.pelorin.me"),
        std::string::npos);
}

TEST(TlsIdentity, RefusesToReplaceHalfAPair) {
    plr::testing::TempDir dir;
    const std::string cert = dir.writeFile("cert.pem", "kept");
    // Only the certificate exists, so the call throws rather than write a new pair, and the
    // existing file stays as it was.
    EXPECT_THROW(ensureCertificate(cert, dir.path() + "/key.pem", "h"), TlsIdentityError);
    EXPECT_EQ(slurp(cert), "kept");
    // publicKeyPin also throws for a file that does not hold a PEM certificate.
    EXPECT_THROW(publicKeyPin(cert), TlsIdentityError);
}

} // namespace
} // namespace plr::proxy
