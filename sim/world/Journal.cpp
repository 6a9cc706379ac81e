#include "sim/world/Journal.h"

#include "sdk/WlanCodes.h"
#include "sdk/WlanTypes.h"

#include <cstdio>
#include <cstring>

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

std::string Code(DWORD code)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", code);
    return buf;
}

std::string Text(const char *text, size_t max)
{
    if (!text)
        return "null";
    std::string out = "\"";
    const size_t n = strnlen(text, max);
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string Mac(const BYTE *mac)
{
    if (!mac)
        return "null";
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return buf;
}

std::string Out(const void *buffer)
{
    return buffer ? "out" : "null";
}

std::string Profile(const WLANPROFILE *p)
{
    if (!p)
        return "null";
    const std::string ssid(reinterpret_cast<const char *>(p->SSID.Ssid),
                           p->SSID.SsidLength < 32 ? p->SSID.SsidLength : 32);
    const char *keys[] = {p->WEPKey1, p->WEPKey2, p->WEPKey3, p->WEPKey4};
    std::string key;
    if (p->enumEncryStatus == Ndis802_11WEPEnabled && !p->b8021X && p->wepDefaultKey >= 1 && p->wepDefaultKey <= 4)
        key = std::string(keys[p->wepDefaultKey - 1], strnlen(keys[p->wepDefaultKey - 1], 64));
    else
        key = std::string(p->chPskKey, strnlen(p->chPskKey, sizeof p->chPskKey));
    std::string out = "{name=" + Text(p->strProfileName, sizeof p->strProfileName) + ", ssid=" + Text(ssid.c_str()) +
                      ", type=" + std::to_string(p->enumNetworkType) + ", auth=" + std::to_string(p->enumAuthenMode) +
                      ", encry=" + std::to_string(p->enumEncryStatus) + ", key=" + Secret(key);
    if (p->bBssid)
        out += ", bssid=" + Mac(p->BSSID);
    if (p->b8021X || p->enumAuthenMode == Ndis802_11AuthModeWPA || p->enumAuthenMode == Ndis802_11AuthModeWPA2 ||
        p->enumAuthenMode == Ndis802_11AuthModeCCKM)
        out += ", eap=" + std::to_string(p->enumAuthenProtocol) + ", id=" + Text(p->chID, sizeof p->chID) +
               ", password=" + Secret(std::string(p->chPassword, strnlen(p->chPassword, sizeof p->chPassword)));
    return out + "}";
}

std::string Args(std::initializer_list<std::string> args)
{
    std::string out;
    for (const std::string &a : args) {
        if (!out.empty())
            out += ", ";
        out += a;
    }
    return out;
}

} // namespace sim::Journal
