#include "direct/PinProtect.h"

#include "platform/win32/Paths.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
using Key = std::array<unsigned char, kKeySize>;

// The user's key, made on first use (mode 0600 in the private folder).
bool UserKey(Key &key)
{
    const std::string folder = QnConfigDir();
    if (folder.empty())
        return false;
    const std::string path = folder + "/secret.key";
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
                        (st.st_mode & 077) == 0 &&
                        ::read(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
        ::close(fd);
        return ok;
    }
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
        return false;
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    ::close(fd);
    return ok;
}

using Ctx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

} // namespace

std::string ProtectForUser(const std::string &secret)
{
    Key key{};
    if (!UserKey(key))
        return {};
    std::vector<unsigned char> out(kNonceSize + secret.size() + kTagSize);
    if (RAND_bytes(out.data(), kNonceSize) != 1)
        return {};
    Ctx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), out.data()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out.data() + kNonceSize, &len,
                          reinterpret_cast<const unsigned char *>(secret.data()),
                          static_cast<int>(secret.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out.data() + kNonceSize + len, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out.data() + kNonceSize + secret.size()) != 1)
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
    if (sealed.size() % 2 != 0 || sealed.size() < 2 * (kNonceSize + kTagSize))
        return false;
    std::vector<unsigned char> in(sealed.size() / 2);
    for (size_t i = 0; i < in.size(); ++i) {
        unsigned value = 0;
        if (std::sscanf(sealed.c_str() + 2 * i, "%2X", &value) != 1)
            return false;
        in[i] = static_cast<unsigned char>(value);
    }
    Key key{};
    if (!UserKey(key))
        return false;
    const size_t size = in.size() - kNonceSize - kTagSize;
    std::vector<unsigned char> plain(size + 1);
    Ctx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), in.data()) != 1 ||
        EVP_DecryptUpdate(ctx.get(), plain.data(), &len, in.data() + kNonceSize, static_cast<int>(size)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, in.data() + kNonceSize + size) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), plain.data() + len, &len) != 1)
        return false;
    secret.assign(reinterpret_cast<const char *>(plain.data()), size);
    return true;
}
