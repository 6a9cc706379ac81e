#pragma once
// The world's uses of OpenSSL (certificates, sealed profile secrets, the
// pass-phrase hash) live in a module of their own, libqnsimcrypto.so beside
// the world's library, loaded the first time one of them is needed: a
// program that never reads a certificate never loads OpenSSL.
#include "sim/world/Certificates.h"

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim::crypto {

inline constexpr size_t kKeySize = 32;
inline constexpr size_t kNonceSize = 12;
inline constexpr size_t kTagSize = 16;

struct Module {
    // Certificates.h's Parse, IssuedBy and ValidAt.
    std::optional<certs::Certificate> (*parse)(std::string_view bytes);
    bool (*issuedBy)(const certs::Certificate &child, const certs::Certificate &issuer);
    bool (*validAt)(const certs::Certificate &cert, std::time_t now);
    // AES-256-GCM: out = nonce, cipher text, tag.
    bool (*seal)(const unsigned char *key, const unsigned char *nonce, const unsigned char *plain, size_t size,
                 std::string &out);
    // The plain text back from seal's output; false when it does not open.
    bool (*unseal)(const unsigned char *key, const std::string &sealed, std::vector<unsigned char> &plain);
    // PBKDF2 with HMAC-SHA1.
    bool (*pbkdf2Sha1)(std::string_view password, std::string_view salt, int iterations, unsigned char *out,
                       size_t size);
};

// The module, loaded on first use; null (said once on standard error) when
// it cannot be loaded.
const Module *Get();

} // namespace sim::crypto

#define QN_SIM_CRYPTO_ENTRY "QnSimCryptoModule"
extern "C" const sim::crypto::Module *QnSimCryptoModule();
