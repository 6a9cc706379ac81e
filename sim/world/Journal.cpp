/*
 * Turns calls, results, call-backs and other outcomes into single lines of text and appends them
 * to the file that QNSIM_JOURNAL names. The Write functions build a line's body from parts that
 * callers have usually formatted with Text, Code, Mac, Profile and Args. They pass it to Append,
 * which adds the time stamp and writes it under one mutex. The variable is read again for each
 * line, so the journal can be switched on, off or to another file while the process runs. Failures
 * to open or write are not reported to the caller.
 */
#include "sim/world/Journal.h"

#include "sdk/WlanCodes.h"
#include "sdk/WlanTypes.h"

#include "platform/win32/TrustedPath.h"

#include <cstdio>
#include <cstring>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace sim::Journal {

namespace {

// The open journal: its path and descriptor, kept until QNSIM_JOURNAL names
// another file. The path is never destroyed: a server thread may still
// write a line while the process runs its exit handlers.
std::mutex g_mutex;
std::string &g_path = *new std::string;
// Guarded by g_mutex together with g_path: -1 means no journal is open, and otherwise the
// descriptor belongs to the file g_path names.
int g_fd = -1;

// Keeps an entry on one line by replacing line breaks only. Quotes and backslashes pass unchanged,
// so arguments already escaped by Text are not escaped a second time.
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

// The division cuts rather than rounds: 1234 s and 567890000 ns give "1234.567 ". Body relies on
// this exact shape, three decimals and then one blank, to find where the stamp ends.
std::string Stamp()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld.%03ld ", static_cast<long long>(ts.tv_sec), ts.tv_nsec / 1000000);
    return buf;
}

// The journal's file, opened to append: never through a link at its last
// part, nor through a folder or a link another account could change (it
// could swap the file or lead the journal into a file of the user's), and
// only a file of this user's (another account's would get what the program
// does, for its owner to read). A file refused is said once on standard
// error, with why.
int Open(const char *path)
{
    static std::string &refused = *new std::string; // under g_mutex
    std::string why;
    const int fd = QnOpenTrustedFile(path, O_WRONLY | O_APPEND, why);
    if (fd >= 0)
        return fd;
    // Append tries to open a refused path again with every line, so the path last complained about
    // is remembered and the message is not repeated for it. A different refused path gets its own
    // message.
    if (refused != path) {
        refused = path;
        const std::string line = "QNSIM_JOURNAL: " + std::string(path) + " is refused: " + why + "\n";
        [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
    }
    return -1;
}

// Writes one line (the body, without its end) with its time stamp.
void Append(std::string_view body)
{
    const char *path = std::getenv("QNSIM_JOURNAL");
    if (!path || !*path)
        return;
    // The stamp is taken before the lock, so a thread that waits for the mutex may write a
    // slightly older time after a newer one.
    std::string line = Stamp();
    line.reserve(line.size() + body.size() + 1);
    line += body;
    line += '\n';

    std::lock_guard<std::mutex> lock(g_mutex);
    // Reopens when nothing is open or the variable names another path; the old descriptor is
    // closed first so that switching files does not leak it.
    if (g_fd < 0 || g_path != path) {
        if (g_fd >= 0)
            ::close(g_fd);
        g_path = path;
        g_fd = Open(path);
    }
    if (g_fd < 0) {
        g_path.clear(); // tried again with the next line
        return;
    }
    const char *p = line.data();
    size_t left = line.size();
    // A short write is continued from where it stopped, while an error drops the rest of the line.
    // The mutex is held until the line is done, so lines of other threads cannot land inside it.
    while (left > 0) {
        const ssize_t n = ::write(g_fd, p, left);
        if (n <= 0)
            break;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

// The low byte picks the name, so flags in the higher bits do not matter to the listed codes. The
// WPS range in the default case is tested on the whole code: 201 to 224 count only when no higher
// bit is set.
const char *CallbackName(DWORD code)
{
    switch (code & 0xFF) {
    case QS_CBS_FAST_SAVE_PAC: return "FAST_SAVE_PAC";
    case QS_CBS_CHANGE_PASSWORD_SUCCESS: return "CHANGE_PASSWORD_SUCCESS";
    case QS_CBS_AU_STATUS_LINK_DOWN: return "LINK_DOWN";
    case QS_CBS_AU_STATUS_START: return "START";
    case QS_CBS_AU_STATUS_LINK_UP: return "LINK_UP";
    case QS_CBS_AU_STATUS_AUTHENTICATING: return "AUTHENTICATING";
    case QS_CBS_AU_STATUS_AUTHENTICATED: return "AUTHENTICATED";
    case QS_CBS_AU_STATUS_FAST_PROVISIONING_SUCCESS: return "FAST_PROVISIONING_SUCCESS";
    case QS_CBS_AU_STATUS_CLIENT_IDENTITY_REJECTED: return "CLIENT_IDENTITY_REJECTED";
    case QS_CBS_AU_STATUS_AUTH_TIMEOUT: return "AUTH_TIMEOUT";
    case QS_CBS_CHANGE_PASSWORD_REQUEST: return "CHANGE_PASSWORD_REQUEST";
    case QS_CBS_FAST_PAC_AID_INFO: return "FAST_PAC_AID_INFO";
    case QS_CBS_FAST_INVALID_PAC_OPAQUE: return "FAST_INVALID_PAC_OPAQUE";
    case QS_CBS_FAST_LOAD_PAC: return "FAST_LOAD_PAC";
    case QS_CCX_DIAG_PROFILE: return "CCX_DIAG_PROFILE";
    case QS_CCX_AIRONET_MSG_STR: return "CCX_AIRONET_MSG_STR";
    case QS_CBS_AU_STATUS_MEDIA_CONNECT: return "MEDIA_CONNECT";
    case QS_CBS_AU_STATUS_MEDIA_DISCONNECT: return "MEDIA_DISCONNECT";
    case QS_CBS_ICV_ERROR: return "ICV_ERROR";
    case QS_CBS_PORT_SECURED: return "PORT_SECURED";
    default: return code >= 201 && code <= 224 ? "WPS_EAP" : "OTHER";
    }
}

const char *MessageName(UINT msg)
{
    switch (msg) {
    case QNWL_MSG_SCAN_FAIL: return "MSG_SCAN_FAIL";
    case QNWL_MSG_INTERFACE_ARRIVAL: return "MSG_INTERFACE_ARRIVAL";
    case QNWL_MSG_UI_ENABLE: return "MSG_UI_ENABLE";
    case QNWL_MSG_CONNECT_REQUEST: return "MSG_CONNECT_REQUEST";
    case QNWL_MSG_CONNECT_COMPLETE: return "MSG_CONNECT_COMPLETE";
    default: return "MSG";
    }
}

} // namespace

void Write(std::string_view entryPoint, std::string_view arguments)
{
    // Avoids building the line when there is no journal. A variable that is set but empty gets
    // past this test and is dropped in Append.
    if (!std::getenv("QNSIM_JOURNAL"))
        return;
    std::string line;
    line.reserve(entryPoint.size() + arguments.size() + 2);
    AppendEscaped(line, entryPoint);
    line += '(';
    AppendEscaped(line, arguments);
    line += ')';
    Append(line);
}

void WriteResult(std::string_view entryPoint, long long value)
{
    if (!std::getenv("QNSIM_JOURNAL"))
        return;
    std::string line;
    AppendEscaped(line, entryPoint);
    line += " -> " + std::to_string(value);
    Append(line);
}

void WriteCallback(DWORD code, std::string_view profile, std::string_view ssid)
{
    if (!std::getenv("QNSIM_JOURNAL"))
        return;
    // Text takes a pointer and a string_view need not end in a zero, so both views are copied
    // first. Text also escapes line breaks, which is why this body does not go through
    // AppendEscaped.
    const std::string name(profile), network(ssid);
    Append("callback " + Code(code) + " " + CallbackName(code) + " profile=" + Text(name.c_str(), name.size()) +
           " ssid=" + Text(network.c_str(), network.size()));
}

void WriteMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!std::getenv("QNSIM_JOURNAL"))
        return;
    Append("message " + std::to_string(msg) + " " + MessageName(msg) + " " +
           std::to_string(static_cast<unsigned long long>(wParam)) + " " +
           std::to_string(static_cast<long long>(lParam)));
}

void WriteRadio(std::string_view what)
{
    if (!std::getenv("QNSIM_JOURNAL"))
        return;
    std::string escaped;
    AppendEscaped(escaped, "radio " + std::string(what));
    Append(escaped);
}

void WriteWps(std::string_view what)
{
    if (!std::getenv("QNSIM_JOURNAL"))
        return;
    std::string escaped;
    AppendEscaped(escaped, "wps " + std::string(what));
    Append(escaped);
}

void WriteSoftAp(std::string_view what)
{
    if (!std::getenv("QNSIM_JOURNAL"))
        return;
    std::string escaped;
    AppendEscaped(escaped, "softap " + std::string(what));
    Append(escaped);
}

void WriteWfd(std::string_view what)
{
    if (!std::getenv("QNSIM_JOURNAL"))
        return;
    std::string escaped;
    AppendEscaped(escaped, "wfd " + std::string(what));
    Append(escaped);
}

void WriteLine(std::string_view text)
{
    if (!std::getenv("QNSIM_JOURNAL"))
        return;
    std::string line;
    AppendEscaped(line, text);
    Append(line);
}

void WriteCommand(std::string_view command, std::string_view answer)
{
    if (!std::getenv("QNSIM_JOURNAL"))
        return;
    std::string line = "qnsimctl ";
    for (char c : command)
        line += c == '\t' ? ' ' : c;
    // Just the part up to the first blank is kept: "ok on=1 event=0" is logged as "ok".
    const size_t blank = answer.find(' ');
    line += " -> ";
    line += answer.substr(0, blank == std::string_view::npos ? answer.size() : blank);
    std::string escaped;
    AppendEscaped(escaped, line);
    Append(escaped);
}

// Strips the stamp only when it has the form Stamp writes. For "1234.567 callback", i stops at 4
// and j at 8, and the text from 9 on is returned. Any other line comes back whole.
std::string_view Body(std::string_view line)
{
    size_t i = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9')
        ++i;
    if (i == 0 || i >= line.size() || line[i] != '.')
        return line;
    size_t j = i + 1;
    while (j < line.size() && line[j] >= '0' && line[j] <= '9')
        ++j;
    if (j != i + 4 || j >= line.size() || line[j] != ' ')
        return line;
    return line.substr(j + 1);
}

// The number of asterisks is fixed, so the journal shows whether a secret was given but not how
// long it is.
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

// strnlen bounds the read, so a fixed-size field filled to its last byte without a zero can be
// passed with its size as max. The bytes are compared as unsigned, so those from 0x80 up, as in
// UTF-8 names, are copied unchanged instead of being taken for control bytes.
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
    // The length is held to the 32 bytes of an SSID, whatever the record claims. Text then stops
    // at the first zero byte, so an SSID containing one is shown only up to it.
    const std::string ssid(reinterpret_cast<const char *>(p->SSID.Ssid),
                           p->SSID.SsidLength < 32 ? p->SSID.SsidLength : 32);
    const char *keys[] = {p->WEPKey1, p->WEPKey2, p->WEPKey3, p->WEPKey4};
    std::string key;
    // wepDefaultKey counts from 1, so 2 selects keys[1], WEPKey2. With 802.1X, another cipher or
    // an index outside 1 to 4, the pass phrase field is used instead. Only whether the chosen key
    // is empty shows in the line.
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
        // The comma depends on what has been gathered so far, so empty arguments at the start
        // leave no separator behind.
        if (!out.empty())
            out += ", ";
        out += a;
    }
    return out;
}

} // namespace sim::Journal
