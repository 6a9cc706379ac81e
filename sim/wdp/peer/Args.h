#pragma once
// The command lines of qnwfdsink and qnwfdsource: addresses in 127.0.0.0/8
// (or the one "any" address where a server listens), ports and counts as
// whole numbers in their ranges.
#include "platform/win32/Sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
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

// An option followed by a whole number in its range.
struct NumberOption {
    const char *name;
    long low, high;
    int *value;
    const char *fault;
};

// Reads a peer's command line: its number options anywhere, then ADDRESS
// (checked as ParseLoopback with `any`) and an optional PORT. Returns -1 when
// the program goes on, else its exit code: 0 after --help printed `usage`, or
// what `fail(fault, word)` returns for a wrong line.
inline int ReadCommandLine(int argc, char **argv, const char *usage, std::initializer_list<NumberOption> options,
                           bool any, const char *addressFault, std::string &address, int &port,
                           int (*fail)(const char *fault, const char *word))
{
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (IsHelp(arg)) {
            std::fputs(usage, stdout);
            return 0;
        }
        const NumberOption *option = nullptr;
        for (const NumberOption &o : options)
            if (!std::strcmp(arg, o.name))
                option = &o;
        if (option) {
            const char *value = i + 1 < argc ? argv[++i] : "";
            if (!ParseNumber(value, option->low, option->high, *option->value))
                return fail(option->fault, *value ? value : "nothing follows");
        } else if (arg[0] == '-' && arg[1] != '\0') {
            return fail("unknown option", arg);
        } else if (positional == 0) {
            if (!ParseLoopback(arg, any))
                return fail(addressFault, arg);
            address = arg;
            ++positional;
        } else if (positional == 1) {
            if (!ParseNumber(arg, 1, 65535, port))
                return fail("PORT must be from 1 to 65535", arg);
            ++positional;
        } else {
            return fail("one argument too many", arg);
        }
    }
    return -1;
}

} // namespace wdppeer
