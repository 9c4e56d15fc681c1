#pragma once

#include <string>

typedef struct x509_st X509;

namespace plr {

// "sha256//" + Base64 of the SHA-256 of the certificate's DER SubjectPublicKeyInfo: the form
// libcurl's CURLOPT_PINNEDPUBLICKEY takes. Empty when the key cannot be encoded.
std::string publicKeyPin(X509* certificate);
std::string publicKeyPinFromPem(const std::string& pem);

} // namespace plr
