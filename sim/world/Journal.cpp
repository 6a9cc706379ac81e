#include "sim/world/Journal.h"

#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace sim::Journal {

namespace {

std::mutex g_mutex;

void AppendEscaped(std::string &line, std::string_view text)
{
    for (char c : text) {
        if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else
            line += c;
    }
}

} // namespace

void Write(std::string_view entryPoint, std::string_view arguments)
{
    const char *path = std::getenv("QNSIM_JOURNAL");
    if (!path || !*path)
        return;
    std::string line;
    line.reserve(entryPoint.size() + arguments.size() + 3);
    AppendEscaped(line, entryPoint);
    line += '(';
    AppendEscaped(line, arguments);
    line += ")\n";

    std::lock_guard<std::mutex> lock(g_mutex);
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    const char *p = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0)
            break;
        p += n;
        left -= static_cast<size_t>(n);
    }
    ::close(fd);
}

std::string Secret(std::string_view secret)
{
    return secret.empty() ? std::string() : std::string(8, '*');
}

} // namespace sim::Journal
