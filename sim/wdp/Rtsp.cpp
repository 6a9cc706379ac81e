/*
 * Turns received bytes into RTSP messages, builds outgoing messages, and translates the wfd_
 * parameter values between text and structs. A caller passes its whole receive buffer to
 * ParseRtspMessage, which checks the limits, the start line, the headers and then the body length,
 * and says how many bytes the message used. A message's body goes on to ParseParameters,
 * FindParameter picks a value by name, and one of the value parsers reads it. All of these rest on
 * the same small helpers for trimming, splitting and strict number reading. No state is kept
 * between calls, so an incomplete message is simply parsed again from its first byte.
 */
#include "sim/wdp/Rtsp.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace wdp {

namespace {

// A '\r' is dropped at the back only: ParseParameters cuts at '\n' and relies on this to take off
// the rest of a CRLF. The result is a view into the caller's text.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char above 0x7F can be.
bool IEquals(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Strict reading: the whole trimmed text must be digits of the base, so "12x", "+5", "-1" and
// "0x10" all fail. On failure out keeps its old value.
bool ParseUnsigned(std::string_view s, unsigned long long max, unsigned long long &out, int base = 10)
{
    s = Trim(s);
    // Twenty characters hold the largest 64-bit decimal number; from_chars reports an overflow
    // within that length through ec.
    if (s.empty() || s.size() > 20)
        return false;
    unsigned long long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (ec != std::errc() || p != s.data() + s.size() || v > max)
        return false;
    out = v;
    return true;
}

// Accepts method names such as GET_PARAMETER: 1 to 32 upper-case letters or underscores, so lower
// case and digits are refused.
bool IsToken(std::string_view s)
{
    return !s.empty() && s.size() <= 32 && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isupper(static_cast<unsigned char>(c)) || c == '_';
    });
}

// Gives at most max trimmed pieces, and whatever follows the last of them is dropped, not joined
// to it: "a b c d" with max 3 gives a, b, c. Two separators in a row give an empty piece, and an
// empty text gives one empty piece, so the result has at least one element when max is not 0. The
// pieces are views into s, which must outlive them.
std::vector<std::string_view> SplitOn(std::string_view s, char sep, size_t max)
{
    std::vector<std::string_view> out;
    while (out.size() < max) {
        const size_t at = s.find(sep);
        out.push_back(Trim(s.substr(0, at)));
        if (at == std::string_view::npos)
            break;
        s.remove_prefix(at + 1);
    }
    return out;
}

// Pads with zeros up to digits but does not cut a longer value: 0x1F with 8 digits gives
// "0000001F". The buffer has room for the 16 digits of a full 64-bit value.
std::string Hex(unsigned long long v, int digits)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%0*llX", digits, v);
    return buf;
}

// The CSeq of a message that cannot be taken, read from the whole header
// lines it has (within the header limit); -1 when none can be read.
int ReadableCSeq(std::string_view all)
{
    // The extra 4 bytes let the blank line be found behind a header block of exactly the greatest
    // length.
    std::string_view head = all.substr(0, std::min(all.size(), kMaxHeaderBlock + 4));
    const size_t end = head.find("\r\n\r\n");
    const bool whole = end != std::string_view::npos;
    if (whole)
        head = head.substr(0, end);
    size_t at = head.find("\r\n"); // past the first line
    while (at != std::string_view::npos) {
        head.remove_prefix(at + 2);
        at = head.find("\r\n");
        // Without the blank line, the text behind the last CRLF may be half a line: "CSeq: 12"
        // could be the start of "CSeq: 123", and the answer would name the wrong request. With a
        // whole header block, the last line has no CRLF left and is still read.
        if (at == std::string_view::npos && !whole)
            break; // the last line may be cut
        const std::string_view line = head.substr(0, at);
        const size_t colon = line.find(':');
        unsigned long long v = 0;
        if (colon != std::string_view::npos && IEquals(Trim(line.substr(0, colon)), "CSeq") &&
            ParseUnsigned(line.substr(colon + 1), 0x7FFFFFFF, v))
            return static_cast<int>(v);
    }
    return -1;
}

} // namespace

// An absent header and one with an empty value both give "", so callers cannot tell them apart.
std::string RtspMessage::Header(std::string_view name) const
{
    for (const auto &[k, v] : headers)
        if (IEquals(k, name))
            return v;
    return {};
}

// The bound keeps the value within int, which leaves -1 free to mean that there is none.
int RtspMessage::CSeq() const
{
    unsigned long long v = 0;
    return ParseUnsigned(Header("CSeq"), 0x7FFFFFFF, v) ? static_cast<int>(v) : -1;
}

// Expects bytes to begin at the first byte of a message. Only a Complete result has a message to
// use: an Incomplete one may already hold some parsed fields, with consumed still 0.
RtspParseResult ParseRtspMessage(std::span<const char> bytes)
{
    RtspParseResult r;
    const std::string_view all(bytes.data(), bytes.size());
    const size_t end = all.find("\r\n\r\n");
    // Every refusal goes through here, so a half-filled message is replaced by one that holds at
    // most the CSeq.
    auto bad = [&r, all](int status, const char *reason) {
        r.state = RtspParseState::Bad;
        r.status = status;
        r.reason = reason;
        // The answer carries the request's own CSeq where it can be read.
        r.message = RtspMessage{};
        if (const int cseq = ReadableCSeq(all); cseq >= 0)
            r.message.headers.emplace_back("CSeq", std::to_string(cseq));
        return r;
    };
    if (end == std::string_view::npos) {
        // Without this limit, a sender that leaves out the blank line would be asked for more
        // bytes without end.
        if (all.size() > kMaxHeaderBlock)
            return bad(413, "Request Entity Too Large");
        return r;
    }
    if (end > kMaxHeaderBlock)
        return bad(413, "Request Entity Too Large");

    std::string_view head = all.substr(0, end);
    const size_t lineEnd = head.find("\r\n");
    // A message without headers has no CRLF before the blank line; substr then takes the whole
    // head as the first line.
    std::string_view first = head.substr(0, lineEnd);
    head = lineEnd == std::string_view::npos ? std::string_view{} : head.substr(lineEnd + 2);

    RtspMessage &m = r.message;
    const auto parts = SplitOn(first, ' ', 3);
    if (parts.size() < 3)
        return bad(400, "Bad Request");
    // A response begins with the version and a request ends with it, so the first word decides
    // which of the two this is.
    if (parts[0].starts_with("RTSP/")) {
        if (parts[0] != "RTSP/1.0")
            return bad(505, "RTSP Version Not Supported");
        unsigned long long status = 0;
        if (!ParseUnsigned(parts[1], 999, status) || status < 100)
            return bad(400, "Bad Request");
        m.request = false;
        m.status = static_cast<int>(status);
        m.reason = std::string(parts[2]);
    } else {
        // An empty second piece comes from two spaces in a row after the method.
        if (!IsToken(parts[0]) || parts[1].empty() || parts[1].size() > 512)
            return bad(400, "Bad Request");
        if (parts[2] != "RTSP/1.0")
            return bad(505, "RTSP Version Not Supported");
        m.method = std::string(parts[0]);
        m.uri = std::string(parts[1]);
    }

    while (!head.empty()) {
        const size_t at = head.find("\r\n");
        std::string_view line = head.substr(0, at);
        head = at == std::string_view::npos ? std::string_view{} : head.substr(at + 2);
        const size_t colon = line.find(':');
        // The header count is tested before adding, so the 33rd header line refuses the message.
        if (colon == std::string_view::npos || colon == 0 || m.headers.size() >= kMaxHeaders)
            return bad(400, "Bad Request");
        m.headers.emplace_back(std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))));
    }

    size_t length = 0;
    const std::string lengthText = m.Header("Content-Length");
    if (!lengthText.empty()) {
        unsigned long long v = 0;
        // The limit is left open here so that a number that is merely too large is answered 413
        // below, while text that is no 64-bit number is answered 400.
        if (!ParseUnsigned(lengthText, ~0ull, v))
            return bad(400, "Bad Request");
        // Must come before the sum below: with the length bounded, total cannot overflow.
        if (v > kMaxBody)
            return bad(413, "Request Entity Too Large");
        length = static_cast<size_t>(v);
    }
    // Tested before the body is complete, so a message without a usable CSeq is refused at once
    // instead of being waited for.
    if (m.CSeq() < 0)
        return bad(400, "Bad Request");
    // The 4 is the blank line "\r\n\r\n": a head of 40 bytes with Content-Length 10 makes 54.
    // Bytes past total belong to the next message and are left to the caller.
    const size_t total = end + 4 + length;
    if (all.size() < total)
        return r;
    m.body = std::string(all.substr(end + 4, length));
    r.state = RtspParseState::Complete;
    r.consumed = total;
    return r;
}

namespace {

// Writes CSeq, Content-Type and Content-Length itself, so headers should not hold them. Without a
// body the last two are left out, which ParseRtspMessage reads as length 0.
std::string Format(std::string first, int cseq, const std::vector<std::pair<std::string, std::string>> &headers,
                   std::string_view body)
{
    std::string out = std::move(first);
    out += "\r\nCSeq: " + std::to_string(cseq) + "\r\n";
    for (const auto &[k, v] : headers)
        out += k + ": " + v + "\r\n";
    if (!body.empty()) {
        out += "Content-Type: text/parameters\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    }
    out += "\r\n";
    out.append(body);
    return out;
}

} // namespace

std::string FormatRequest(std::string_view method, std::string_view uri, int cseq,
                          const std::vector<std::pair<std::string, std::string>> &headers, std::string_view body)
{
    return Format(std::string(method) + " " + std::string(uri) + " RTSP/1.0", cseq, headers, body);
}

std::string FormatResponse(int status, std::string_view reason, int cseq,
                           const std::vector<std::pair<std::string, std::string>> &headers, std::string_view body)
{
    return Format("RTSP/1.0 " + std::to_string(status) + " " + std::string(reason), cseq, headers, body);
}

// The first colon ends the name, so a value may have colons of its own, as a URL does. Blank lines
// are skipped and do not count towards the limit.
std::vector<std::pair<std::string, std::string>> ParseParameters(std::string_view body)
{
    std::vector<std::pair<std::string, std::string>> out;
    while (!body.empty() && out.size() < 64) {
        const size_t at = body.find('\n');
        std::string_view line = Trim(body.substr(0, at));
        body = at == std::string_view::npos ? std::string_view{} : body.substr(at + 1);
        if (line.empty())
            continue;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            out.emplace_back(std::string(line), std::string());
        else
            out.emplace_back(std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))));
    }
    return out;
}

// Keeps a missing name (nullopt) apart from a name that came without a value (an empty string).
std::optional<std::string> FindParameter(const std::vector<std::pair<std::string, std::string>> &params,
                                         std::string_view name)
{
    for (const auto &[k, v] : params)
        if (IEquals(k, name))
            return v;
    return std::nullopt;
}

// Reads "00 00 01 01 00000001 00000000 00000000 ..." as native 0, display mode 0, profile 1, level
// 1, CEA 1. All numbers are hexadecimal, and one bad number voids the whole value.
std::optional<WfdVideoFormats> ParseVideoFormats(std::string_view value)
{
    value = Trim(value);
    if (value.empty() || value == "none")
        return std::nullopt;
    const auto head = SplitOn(value, ' ', 3);
    if (head.size() < 3)
        return std::nullopt;
    WfdVideoFormats f;
    unsigned long long v = 0;
    if (!ParseUnsigned(head[0], 0xFF, v, 16))
        return std::nullopt;
    f.native = static_cast<uint8_t>(v);
    if (!ParseUnsigned(head[1], 0xFF, v, 16))
        return std::nullopt;
    f.preferredDisplayMode = static_cast<uint8_t>(v);
    // The codec list follows the first two fields: entries separated by
    // ','; each starts with profile, level, CEA, VESA, HH.
    std::string_view rest = value;
    // Each pass cuts one word off the front, leaving the text from the first entry's profile on;
    // without a space left, rest becomes empty.
    for (int skip = 0; skip < 2; ++skip) {
        rest = Trim(rest.substr(rest.find(' ') == std::string_view::npos ? rest.size() : rest.find(' ')));
    }
    bool any = false;
    for (std::string_view entry : SplitOn(rest, ',', 8)) {
        const auto fields = SplitOn(Trim(entry), ' ', 12);
        if (fields.size() < 5)
            return std::nullopt;
        unsigned long long p = 0, l = 0, c = 0, ve = 0, h = 0;
        if (!ParseUnsigned(fields[0], 0xFF, p, 16) || !ParseUnsigned(fields[1], 0xFF, l, 16) ||
            !ParseUnsigned(fields[2], 0xFFFFFFFF, c, 16) || !ParseUnsigned(fields[3], 0xFFFFFFFF, ve, 16) ||
            !ParseUnsigned(fields[4], 0xFFFFFFFF, h, 16))
            return std::nullopt;
        // Merging is by OR: entries with profile 01, level 01 and profile 02, level 10 give
        // profile 03, level 11. Which level went with which profile is lost.
        f.profile |= static_cast<uint8_t>(p);
        f.level |= static_cast<uint8_t>(l);
        f.cea |= static_cast<uint32_t>(c);
        f.vesa |= static_cast<uint32_t>(ve);
        f.hh |= static_cast<uint32_t>(h);
        any = true;
    }
    if (!any)
        return std::nullopt;
    return f;
}

// Writes one codec entry. The fields behind the HH mask are fixed text, and ParseVideoFormats does
// not look at them when it reads the result back.
std::string FormatVideoFormats(const WfdVideoFormats &f)
{
    return Hex(f.native, 2) + " " + Hex(f.preferredDisplayMode, 2) + " " + Hex(f.profile, 2) + " " + Hex(f.level, 2) +
           " " + Hex(f.cea, 8) + " " + Hex(f.vesa, 8) + " " + Hex(f.hh, 8) + " 00 0000 0000 00 none none";
}

// Unlike ParsePort, this takes 0, since a sink may leave one of the two ports unused. The mode
// field is not examined.
std::optional<std::pair<uint16_t, uint16_t>> ParseClientRtpPorts(std::string_view value)
{
    const auto fields = SplitOn(Trim(value), ' ', 5);
    if (fields.size() < 3 || !fields[0].starts_with("RTP/AVP/UDP;unicast"))
        return std::nullopt;
    unsigned long long p0 = 0, p1 = 0;
    if (!ParseUnsigned(fields[1], 65535, p0) || !ParseUnsigned(fields[2], 65535, p1))
        return std::nullopt;
    return std::make_pair(static_cast<uint16_t>(p0), static_cast<uint16_t>(p1));
}

std::string FormatClientRtpPorts(uint16_t port0, uint16_t port1)
{
    return "RTP/AVP/UDP;unicast " + std::to_string(port0) + " " + std::to_string(port1) + " mode=play";
}

// Names are matched with their letter case, and unknown items are passed over. An item without '='
// voids the whole value, and so does the empty piece behind a trailing ';'.
std::optional<WfdUibcCapability> ParseUibcCapability(std::string_view value)
{
    value = Trim(value);
    if (value.empty() || value == "none")
        return std::nullopt;
    WfdUibcCapability cap;
    for (std::string_view item : SplitOn(value, ';', 8)) {
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos)
            return std::nullopt;
        const std::string_view key = Trim(item.substr(0, eq));
        const std::string_view val = Trim(item.substr(eq + 1));
        if (key == "input_category_list") {
            for (std::string_view c : SplitOn(val, ',', 4)) {
                if (c == "GENERIC")
                    cap.generic = true;
                else if (c == "HIDC")
                    cap.hid = true;
            }
        } else if (key == "generic_cap_list") {
            if (val != "none")
                for (std::string_view c : SplitOn(val, ',', 8))
                    cap.genericCaps.emplace_back(c);
        } else if (key == "hidc_cap_list") {
            if (val != "none")
                for (std::string_view c : SplitOn(val, ',', 16))
                    cap.hidCaps.emplace_back(c);
        } else if (key == "port") {
            // "none" leaves port at 0, which FormatUibcCapability writes as "none" again; any
            // other text that is no port voids the capability.
            if (val != "none") {
                const auto port = ParsePort(val);
                if (!port)
                    return std::nullopt;
                cap.port = *port;
            }
        }
    }
    return cap;
}

// Empty lists and a zero port are written as "none". Generic input with Keyboard and Mouse on port
// 7000 gives "input_category_list=GENERIC;generic_cap_list=Keyboard,
// Mouse;hidc_cap_list=none;port=7000".
std::string FormatUibcCapability(const std::optional<WfdUibcCapability> &cap)
{
    if (!cap)
        return "none";
    auto join = [](const std::vector<std::string> &v) {
        if (v.empty())
            return std::string("none");
        std::string out;
        for (const std::string &s : v)
            out += (out.empty() ? "" : ", ") + s;
        return out;
    };
    std::string categories;
    if (cap->generic)
        categories = "GENERIC";
    if (cap->hid)
        categories += std::string(categories.empty() ? "" : ", ") + "HIDC";
    if (categories.empty())
        categories = "none";
    return "input_category_list=" + categories + ";generic_cap_list=" + join(cap->genericCaps) +
           ";hidc_cap_list=" + join(cap->hidCaps) + ";port=" + (cap->port ? std::to_string(cap->port) : "none");
}

std::optional<uint16_t> ParsePort(std::string_view value)
{
    unsigned long long v = 0;
    if (!ParseUnsigned(value, 65535, v) || v == 0)
        return std::nullopt;
    return static_cast<uint16_t>(v);
}

std::optional<RtspUrl> ParseRtspUrl(std::string_view url)
{
    url = Trim(url);
    if (!url.starts_with("rtsp://") || url.size() > 512)
        return std::nullopt;
    url.remove_prefix(7);
    RtspUrl out;
    const size_t slash = url.find('/');
    std::string_view authority = url.substr(0, slash);
    if (slash != std::string_view::npos)
        out.path = std::string(url.substr(slash));
    const size_t colon = authority.find(':');
    out.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) {
        const auto port = ParsePort(authority.substr(colon + 1));
        if (!port)
            return std::nullopt;
        out.port = *port;
    }
    if (out.host.empty())
        return std::nullopt;
    return out;
}

std::string SessionId(std::string_view header)
{
    return std::string(Trim(header.substr(0, header.find(';'))));
}

unsigned SessionTimeout(std::string_view header)
{
    const auto params = SplitOn(header, ';', 8);
    // Starts at 1 because piece 0 is the session id. A time-out above 86400 seconds does not parse
    // and counts as not given.
    for (size_t i = 1; i < params.size(); ++i) {
        const size_t eq = params[i].find('=');
        unsigned long long seconds = 0;
        if (eq != std::string_view::npos && IEquals(Trim(params[i].substr(0, eq)), "timeout") &&
            ParseUnsigned(params[i].substr(eq + 1), 86400, seconds))
            return static_cast<unsigned>(seconds);
    }
    return 0;
}

// Reads "server_port=5004-5005" as 5004. The first server_port found decides, and gives 0 when its
// number is no port.
uint16_t ServerPort(std::string_view header)
{
    const auto params = SplitOn(header, ';', 16);
    for (const std::string_view param : params) {
        const size_t eq = param.find('=');
        if (eq == std::string_view::npos || !IEquals(Trim(param.substr(0, eq)), "server_port"))
            continue;
        const std::string_view ports = param.substr(eq + 1);
        return ParsePort(ports.substr(0, ports.find('-'))).value_or(0);
    }
    return 0;
}

} // namespace wdp
