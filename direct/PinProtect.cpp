/*
 * Seals a secret into hexadecimal text and opens it again, with AES-256-GCM from OpenSSL. Both
 * directions take their functions from one table, filled at the first call by loading the library
 * at run time, and their key from QnUserKey. The sealed bytes are nonce, ciphertext and tag in
 * that order, and the opening side finds the parts by the same sizes, so a changed layout makes
 * stored texts unreadable. A failed step comes back as an empty string or false.
 */
#include "direct/PinProtect.h"

#include "platform/win32/Files.h"
#include "platform/win32/Random.h"

#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace {

constexpr size_t kKeySize = 32;
// The nonce length OpenSSL's GCM expects unless told otherwise; another size needs a control call
// before the nonce is set.
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
using Key = std::array<unsigned char, kKeySize>;

// OpenSSL's cipher, bound the first time a secret is sealed or opened: most
// runs never do, and the library is large to load at every start.
struct Cipher {
    decltype(&EVP_CIPHER_CTX_new) ctxNew;
    decltype(&EVP_CIPHER_CTX_free) ctxFree;
    decltype(&EVP_CIPHER_CTX_ctrl) ctxCtrl;
    decltype(&EVP_aes_256_gcm) aes256Gcm;
    decltype(&EVP_EncryptInit_ex) encryptInit;
    decltype(&EVP_EncryptUpdate) encryptUpdate;
    decltype(&EVP_EncryptFinal_ex) encryptFinal;
    decltype(&EVP_DecryptInit_ex) decryptInit;
    decltype(&EVP_DecryptUpdate) decryptUpdate;
    decltype(&EVP_DecryptFinal_ex) decryptFinal;
};

const Cipher *Crypto()
{
    static std::once_flag once;
    static Cipher cipher{};
    static bool bound = false;
    std::call_once(once, [] {
        // The major version comes from the headers, so 3 gives libcrypto.so.3, whose functions fit
        // the types of the table.
        const std::string name = "libcrypto.so." + std::to_string(OPENSSL_VERSION_MAJOR);
        void *lib = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!lib) {
            std::fprintf(stderr, "QnUI: %s cannot be loaded: %s\n", name.c_str(), ::dlerror());
            return;
        }
        bool all = true;
        auto bind = [&](auto &slot, const char *symbol) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(::dlsym(lib, symbol));
            all = all && slot;
        };
        bind(cipher.ctxNew, "EVP_CIPHER_CTX_new");
        bind(cipher.ctxFree, "EVP_CIPHER_CTX_free");
        bind(cipher.ctxCtrl, "EVP_CIPHER_CTX_ctrl");
        bind(cipher.aes256Gcm, "EVP_aes_256_gcm");
        bind(cipher.encryptInit, "EVP_EncryptInit_ex");
        bind(cipher.encryptUpdate, "EVP_EncryptUpdate");
        bind(cipher.encryptFinal, "EVP_EncryptFinal_ex");
        bind(cipher.decryptInit, "EVP_DecryptInit_ex");
        bind(cipher.decryptUpdate, "EVP_DecryptUpdate");
        bind(cipher.decryptFinal, "EVP_DecryptFinal_ex");
        // One missing symbol makes the whole table unusable. The attempt is not repeated: later
        // calls get null too.
        bound = all;
    });
    return bound ? &cipher : nullptr;
}

// A context exists only when Crypto() gave a table, and unique_ptr skips the deleter for null, so
// the pointer needs no check.
struct CtxFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { Crypto()->ctxFree(ctx); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// The user's key, made on first use (mode 0600 in the private folder).
bool UserKey(Key &key)
{
    return QnUserKey("secret.key", key.data(), key.size(), true);
}

} // namespace

std::string ProtectForUser(const std::string &secret)
{
    QnClearLastFileError();
    const Cipher *c = Crypto();
    Key key{};
    if (!c || !UserKey(key))
        return {};
    // GCM keeps the length: a secret of 8 bytes takes 12 + 8 + 16 = 36 bytes, 72 digits as text.
    std::vector<unsigned char> out(kNonceSize + secret.size() + kTagSize);
    // A fresh nonce for each sealing: GCM loses its protection when one repeats under the same
    // key.
    if (!QnGenRandom(out.data(), kNonceSize))
        return {};
    Ctx ctx(c->ctxNew());
    int len = 0;
    if (!ctx || c->encryptInit(ctx.get(), c->aes256Gcm(), nullptr, key.data(), out.data()) != 1 ||
        c->encryptUpdate(ctx.get(), out.data() + kNonceSize, &len,
                         reinterpret_cast<const unsigned char *>(secret.data()),
                         static_cast<int>(secret.size())) != 1 ||
        c->encryptFinal(ctx.get(), out.data() + kNonceSize + len, &len) != 1 ||
        c->ctxCtrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out.data() + kNonceSize + secret.size()) != 1)
        return {};
    std::string hex;
    for (unsigned char b : out) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", b);
        hex += two;
    }
    return hex;
}

bool UnprotectForUser(const std::string &sealed, std::string &secret)
{
    // Nonce and tag alone are 2 * (12 + 16) = 56 digits, the text of an empty secret. Refusing
    // less keeps the subtraction for the ciphertext's size from wrapping around.
    if (sealed.size() % 2 != 0 || sealed.size() < 2 * (kNonceSize + kTagSize))
        return false;
    std::vector<unsigned char> in(sealed.size() / 2);
    for (size_t i = 0; i < in.size(); ++i) {
        unsigned value = 0;
        if (std::sscanf(sealed.c_str() + 2 * i, "%2X", &value) != 1)
            return false;
        in[i] = static_cast<unsigned char>(value);
    }
    const Cipher *c = Crypto();
    Key key{};
    if (!c || !UserKey(key))
        return false;
    const size_t size = in.size() - kNonceSize - kTagSize;
    std::vector<unsigned char> plain(size + 1);
    Ctx ctx(c->ctxNew());
    int len = 0;
    // The tag has to be set before decryptFinal, which checks it. Until that succeeds the plain
    // bytes are unverified, so the caller's secret is still untouched.
    if (!ctx || c->decryptInit(ctx.get(), c->aes256Gcm(), nullptr, key.data(), in.data()) != 1 ||
        c->decryptUpdate(ctx.get(), plain.data(), &len, in.data() + kNonceSize, static_cast<int>(size)) != 1 ||
        c->ctxCtrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, in.data() + kNonceSize + size) != 1 ||
        c->decryptFinal(ctx.get(), plain.data() + len, &len) != 1)
        return false;
    secret.assign(reinterpret_cast<const char *>(plain.data()), size);
    return true;
}
