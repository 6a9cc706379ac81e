#pragma once
// RTSP messages as the Wi-Fi Display session speaks them, and the wfd_
// parameters of its capability exchange. Parsing is a pure function over
// the bytes received so far; every length is bounded.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wdp {

// A header block longer than this, or a body longer than kMaxBody, ends the
// session.
inline constexpr size_t kMaxHeaderBlock = 4096;
inline constexpr size_t kMaxBody = 8192;
inline constexpr size_t kMaxHeaders = 32;

struct RtspMessage {
    bool request = true;
    std::string method; // request
    std::string uri;
    int status = 0; // response
    std::string reason;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header of that name (letter case ignored), or "".
    std::string Header(std::string_view name) const;
    // CSeq, -1 when absent or not a number.
    int CSeq() const;
};

enum class RtspParseState { Incomplete, Complete, Bad };

struct RtspParseResult {
    RtspParseState state = RtspParseState::Incomplete;
    size_t consumed = 0; // bytes of the complete message
    RtspMessage message; // for Bad: only the CSeq header, when a whole one was read
    int status = 0;      // for Bad: the status to answer with (400, 413, 505)
    std::string reason;  // for Bad: its text
};

// Parses the first message in bytes. Incomplete: more bytes are needed and
// the ones given are within the limits.
RtspParseResult ParseRtspMessage(std::span<const char> bytes);

std::string FormatRequest(std::string_view method, std::string_view uri, int cseq,
                          const std::vector<std::pair<std::string, std::string>> &headers, std::string_view body);
std::string FormatResponse(int status, std::string_view reason, int cseq,
                           const std::vector<std::pair<std::string, std::string>> &headers, std::string_view body);

// "name: value" lines of a parameter body (at most 64); a line without a
// colon is a name alone (the names a GET_PARAMETER asks for).
std::vector<std::pair<std::string, std::string>> ParseParameters(std::string_view body);
std::optional<std::string> FindParameter(const std::vector<std::pair<std::string, std::string>> &params,
                                         std::string_view name);

// wfd_video_formats with one H.264 codec entry (several entries are merged).
struct WfdVideoFormats {
    uint8_t native = 0;
    uint8_t preferredDisplayMode = 0;
    uint8_t profile = 0; // bit 0 CBP, bit 1 CHP
    uint8_t level = 0;   // bits 0-4: 3.1, 3.2, 4, 4.1, 4.2
    uint32_t cea = 0;
    uint32_t vesa = 0;
    uint32_t hh = 0;
};
std::optional<WfdVideoFormats> ParseVideoFormats(std::string_view value);
std::string FormatVideoFormats(const WfdVideoFormats &f);

// wfd_client_rtp_ports: "RTP/AVP/UDP;unicast <port0> <port1> mode=play".
std::optional<std::pair<uint16_t, uint16_t>> ParseClientRtpPorts(std::string_view value);
std::string FormatClientRtpPorts(uint16_t port0, uint16_t port1);

// wfd_uibc_capability.
struct WfdUibcCapability {
    bool generic = false;
    bool hid = false;
    std::vector<std::string> genericCaps; // Keyboard, Mouse, ...
    std::vector<std::string> hidCaps;     // Keyboard/USB, ...
    uint16_t port = 0;                    // 0: none given
};
std::optional<WfdUibcCapability> ParseUibcCapability(std::string_view value); // nullopt for "none" or bad
std::string FormatUibcCapability(const std::optional<WfdUibcCapability> &cap);

// A number in 1..65535, else nullopt ("none").
std::optional<uint16_t> ParsePort(std::string_view value);

// "rtsp://host[:port][/path]"; the port defaults to 554.
struct RtspUrl {
    std::string host;
    uint16_t port = 554;
    std::string path;
};
std::optional<RtspUrl> ParseRtspUrl(std::string_view url);

// The Session header's id (before any ';').
std::string SessionId(std::string_view header);
// The Session header's time-out in seconds (";timeout=N"); 0 when not given.
unsigned SessionTimeout(std::string_view header);
// The Transport header's first server port (";server_port=N[-M]"); 0 when
// not given.
uint16_t ServerPort(std::string_view header);

} // namespace wdp
