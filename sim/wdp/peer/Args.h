#pragma once
// The command lines of qnwfdsink and qnwfdsource: addresses in 127.0.0.0/8
// (or the one "any" address where a server listens), ports and counts as
// whole numbers in their ranges.
#include "platform/win32/Sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>

namespace wdppeer {

inline bool IsHelp(const char *arg)
{
    return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
}

// A whole number from `low` to `high`, nothing else in the text.
inline bool ParseNumber(const char *text, long low, long high, int &out)
{
    if (!text || !*text)
        return false;
    errno = 0;
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high)
        return false;
    out = static_cast<int>(v);
    return true;
}

// A dotted IPv4 address inside 127.0.0.0/8; with `any`, also 0.0.0.0.
inline bool ParseLoopback(const char *text, bool any)
{
    in_addr a{};
    if (::inet_pton(AF_INET, text, &a) != 1)
        return false;
    return QnIsLoopback(a.s_addr) || (any && a.s_addr == 0);
}

} // namespace wdppeer
