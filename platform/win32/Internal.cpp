/*
 * Small helpers for descriptors, private folders, error codes, ASCII case folding and bounded text
 * copies. They share no state; apart from Fd, which owns its descriptor, each works on its
 * arguments alone.
 */
#include "Internal.h"

#include "Errors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qnw32 {

Fd &Fd::operator=(Fd &&o) noexcept
{
    if (this != &o)
        Reset(o.Release());
    return *this;
}

// Closes the old descriptor before storing the new one, so it must not be given the descriptor it
// already holds.
void Fd::Reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

bool EnsurePrivateDir(const std::string &path, bool create, std::string *why)
{
    const auto fail = [&](std::string reason) {
        if (why)
            *why = path + " " + std::move(reason);
        return false;
    };
    // lstat looks at the path itself; stat would follow a link, and the link test below could
    // never match.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT || !create)
            return fail(std::string("cannot be reached (") + std::strerror(errno) + ")");
        // Made here, or by another start at the same moment: checked below.
        if ((::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) || ::lstat(path.c_str(), &st) != 0)
            return fail(std::string("cannot be made (") + std::strerror(errno) + ")");
    }
    if (S_ISLNK(st.st_mode))
        return fail("is a link");
    if (!S_ISDIR(st.st_mode))
        return fail("is not a folder");
    if (st.st_uid != ::geteuid())
        return fail("belongs to another account (uid " + std::to_string(st.st_uid) + ")");
    // Any group or other permission bit is enough to refuse: mode 0750 leaves 050 after the mask
    // and is reported as 0750.
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return fail(std::string("is open to other accounts (mode ") + mode + ")");
    }
    return true;
}

DWORD ErrnoToWin32(int err)
{
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EFBIG: return ERROR_INVALID_DATA;
    // Unlisted errors still map to a failure, so no nonzero errno reads as success.
    default: return ERROR_ACCESS_DENIED;
    }
}

char FoldChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Fold(std::string_view s)
{
    std::string r(s);
    for (char &c : r)
        c = FoldChar(c);
    return r;
}

bool EqualsFolded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldChar(a[i]) != FoldChar(b[i]))
            return false;
    return true;
}

size_t CopyCut(char *buffer, size_t size, std::string_view text)
{
    // Has to come first, since size - 1 would wrap around for a size of 0. One byte is kept for
    // the terminator: "abcdef" into 4 bytes copies "abc" and returns 3.
    if (size == 0 || !buffer)
        return 0;
    size_t n = text.size();
    if (n > size - 1)
        n = Utf8SafeLength(text.data(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n;
}

} // namespace qnw32
