/*
 * Writes text to standard error, continuing after partial writes and interrupting signals and
 * giving up silently on any other error.
 */
#include "Debug.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

void OutputDebugStringA(const char *text)
{
    if (!text)
        return;
    size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        text += n;
        left -= static_cast<size_t>(n);
    }
}
