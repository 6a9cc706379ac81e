// The RTSP messages and wfd_ parameters both session ends parse, over any
// bytes a peer may send.
#include "sim/wdp/Rtsp.h"

#include <cstdlib>
#include <span>

// Takes the input as messages back to back, as a connection delivers them, and stops at the first
// one that is bad or incomplete. The body of a complete message is split into parameters, and each
// value goes through the wfd_ parsers whatever its name is; the URL and the Session header are
// read last.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::span<const char> bytes(reinterpret_cast<const char *>(data), size);
    size_t at = 0;
    while (at < size) {
        const wdp::RtspParseResult r = wdp::ParseRtspMessage(bytes.subspan(at));
        if (r.state == wdp::RtspParseState::Bad) {
            // Answered with a known status and, at most, the CSeq read.
            if ((r.status != 400 && r.status != 413 && r.status != 505) || r.message.headers.size() > 1 ||
                (!r.message.headers.empty() && r.message.CSeq() < 0))
                std::abort();
            break;
        }
        if (r.state != wdp::RtspParseState::Complete)
            break;
        // A message that consumed nothing would leave the position where it is and the loop
        // without an end.
        if (r.consumed == 0 || r.consumed > size - at || r.message.body.size() > wdp::kMaxBody)
            std::abort();
        at += r.consumed;
        const auto params = wdp::ParseParameters(r.message.body);
        for (const auto &[name, value] : params) {
            // What the formatter writes for a value that parsed must parse again.
            if (const auto f = wdp::ParseVideoFormats(value))
                if (!wdp::ParseVideoFormats(wdp::FormatVideoFormats(*f)))
                    std::abort();
            wdp::ParseClientRtpPorts(value);
            if (const auto cap = wdp::ParseUibcCapability(value))
                wdp::FormatUibcCapability(cap);
            wdp::ParsePort(value);
        }
        wdp::ParseRtspUrl(r.message.uri);
        wdp::SessionId(r.message.Header("Session"));
        wdp::SessionTimeout(r.message.Header("Session"));
    }
    return 0;
}
