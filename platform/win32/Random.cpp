#include "Random.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace {

bool ReadUrandom(unsigned char *p, size_t size)
{
    int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    while (size > 0) {
        ssize_t n = ::read(fd, p, size);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            ::close(fd);
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    ::close(fd);
    return true;
}

} // namespace

BOOL QnGenRandom(void *buffer, size_t size)
{
    auto *p = static_cast<unsigned char *>(buffer);
    while (size > 0) {
        ssize_t n = ::getrandom(p, size, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Kernels without getrandom still have the device.
            return ReadUrandom(p, size) ? TRUE : FALSE;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return TRUE;
}

uint32_t QnRandomUniform(uint32_t n)
{
    if (n == 0)
        return 0;
    // Values below the threshold would make the low results more likely.
    const uint32_t threshold = static_cast<uint32_t>(-n) % n;
    for (;;) {
        uint32_t r = 0;
        // A PIN from a weaker source would be worse than stopping.
        if (!QnGenRandom(&r, sizeof r))
            std::abort();
        if (r >= threshold)
            return r % n;
    }
}
