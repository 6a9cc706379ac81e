/*
 * Takes the computer's name from gethostname and expands %NAME% text from the process environment.
 * Both calls build the whole result in a std::string first, copy it out only when the caller's
 * buffer holds it with its zero, and report the size needed when it does not.
 */
#include "Environment.h"

#include "Errors.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

BOOL GetComputerNameA(LPSTR buffer, LPDWORD size)
{
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    std::string name(host, strnlen(host, sizeof host));
    name = name.substr(0, name.find('.'));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // For host "box.lan" the name is "BOX": a buffer of 3 is refused with *size set to 4, and one
    // of 4 succeeds with *size set to 3.
    if (!buffer || *size < name.size() + 1) {
        *size = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size());
    return TRUE;
}

DWORD ExpandEnvironmentStringsA(LPCSTR src, LPSTR dst, DWORD size)
{
    if (!src)
        return 0;
    const std::string in(src);
    std::string out;
    // With A unset and B set to x, "%A%B%" first yields "%A", resumes at the second '%' and yields
    // "x", giving "%Ax".
    for (size_t at = 0; at < in.size();) {
        const size_t open = in.find('%', at);
        const size_t close = open == std::string::npos ? std::string::npos : in.find('%', open + 1);
        if (close == std::string::npos) {
            out.append(in, at, std::string::npos);
            break;
        }
        out.append(in, at, open - at);
        const std::string name = in.substr(open + 1, close - open - 1);
        const char *value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value) {
            out += value;
            at = close + 1;
        } else {
            // Unset: the text stays, and its closing '%' may open the next name.
            out += '%';
            out += name;
            at = close;
        }
    }
    const DWORD needed = static_cast<DWORD>(out.size() + 1);
    if (dst && size >= needed)
        std::memcpy(dst, out.c_str(), needed);
    return needed;
}
