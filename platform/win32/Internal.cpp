#include "Internal.h"

#include "Errors.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qnw32 {

Fd &Fd::operator=(Fd &&o) noexcept
{
    if (this != &o)
        Reset(o.Release());
    return *this;
}

void Fd::Reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

bool EnsurePrivateDir(const std::string &path, bool create)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT || !create)
            return false;
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (::lstat(path.c_str(), &st) != 0)
            return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 077) == 0;
}

bool ReadWholeFile(const std::string &path, std::string &out, size_t maxSize)
{
    out.clear();
    // Not blocked by a pipe put in the file's place.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.Valid())
        return false;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > maxSize) {
        errno = EFBIG;
        return false;
    }
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd.Get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        if (out.size() + static_cast<size_t>(n) > maxSize) {
            errno = EFBIG;
            return false;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    return true;
}

bool WriteFileAtomic(const std::string &path, std::string_view data, mode_t newMode, bool forceMode)
{
    mode_t mode = newMode;
    struct stat st {};
    if (!forceMode && ::stat(path.c_str(), &st) == 0)
        mode = st.st_mode & 07777;

    std::string tmpl = path + ".XXXXXX";
    Fd fd(::mkostemp(tmpl.data(), O_CLOEXEC));
    if (!fd.Valid())
        return false;
    auto fail = [&] {
        int err = errno;
        ::unlink(tmpl.c_str());
        errno = err;
        return false;
    };
    if (::fchmod(fd.Get(), mode) != 0)
        return fail();
    const char *p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd.Get(), p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail();
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd.Get()) != 0)
        return fail();
    if (::close(fd.Release()) != 0)
        return fail();
    if (::rename(tmpl.c_str(), path.c_str()) != 0)
        return fail();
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
