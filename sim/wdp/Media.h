#pragma once
// The media plane, built from GStreamer elements: the source captures the
// screen (of an X11 display, or the PipeWire stream a Wayland desktop shares)
// or sends a test pattern, encodes H.264, muxes MPEG-TS and sends it as RTP
// payload type 33; the sink receives, decodes and shows it. The test pattern
// carries its capture time in its pixels, so the sink can tell how long a
// frame took.
#include <cstdint>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <string>

namespace wdp {

// Starts GStreamer once; false when it cannot run.
bool EnsureGstreamer();

// An X11 display, where the player's window is shown.
bool HaveDisplay();

struct SenderConfig {
    // Where the picture comes from.
    enum class Picture { TestPattern, X11Screen, PipeWire };
    Picture picture = Picture::TestPattern;
    // PipeWire: the connection to the remote that carries the screen, which
    // the sender takes (and closes, whether or not it starts), and its node.
    int pipewireFd = -1;
    uint32_t pipewireNode = 0;
    int width = 640;
    int height = 480;
    int fps = 30;
    int profileIdc = 66; // 66 constrained baseline, 100 high
    int levelIdc = 31;
    double bitrateRatio = 1.0;
    bool cursor = true;
    std::string localAddress; // bind address and port of the RTP socket
    int localPort = 0;
    // The session's own UDP socket to send from, when it has one (bound to
    // the port named to the sink): the sender uses a copy, the caller keeps
    // its own.
    int socketFd = -1;
    std::string sinkAddress;
    int sinkPort = 0;
    int tsFd = -1; // also written to this file, when given (kept open by the caller while the sender runs)
    // Asked before each datagram goes out, on a streaming thread: false
    // drops it (its receiver is not one to send to).
    std::function<bool()> mayDeliver;
};

class MediaSender {
public:
    MediaSender();
    ~MediaSender();
    bool Start(const SenderConfig &config, std::string &error);
    void Stop();
    bool Running() const;
    void RequestIdr();

    struct Impl;

private:
    std::unique_ptr<Impl> m;
};

struct FrameInfo {
    uint64_t index = 0; // 1 for the first frame
    int width = 0;
    int height = 0;
    std::optional<int64_t> latencyUs; // from a stamped test pattern
    std::optional<uint32_t> centre;   // the colour at the picture's centre, 0xRRGGBB
};

// What GStreamer's own H.264 parser read from the stream's sequence
// parameter set (its caps' names: "constrained-baseline", "high", "4.1", ...).
struct StreamInfo {
    std::string profile;
    std::string level;
    int width = 0;
    int height = 0;
};

struct ReceiverConfig {
    std::string localAddress;
    int port = 0;
    // The session's own UDP socket to receive on, when it has one (bound, and
    // connected to the source): the receiver uses a copy, the caller keeps its own.
    int socketFd = -1;
    bool window = false;                              // show the picture; else decode only
    std::function<void(const FrameInfo &)> onFrame;   // on a streaming thread
    std::function<void(const StreamInfo &)> onStream; // at the first SPS and at each change, ditto
    std::function<void(const std::string &)> onError;
    // The player's window shown (its X11 id and size) and, with 0, gone; on
    // a streaming thread, or on the thread that stops the receiver.
    std::function<void(unsigned long window, int width, int height)> onWindow;
    // Asked of each datagram that arrives, with its sender, on a streaming
    // thread: false drops it (it is not the session's).
    std::function<bool(const sockaddr_in &from)> mayTake;
};

// The media objects (pipelines, their buses, every element they held) the
// senders or the receivers of this process made, and how many of them are
// still there: none once every one of them stopped.
struct MediaObjects {
    long made = 0;
    long live = 0;
};
MediaObjects SenderObjects();
MediaObjects ReceiverObjects();

// GStreamer's names of an H.264 profile_idc and level_idc ("" for none).
std::string H264ProfileName(int profileIdc);
std::string H264LevelName(int levelIdc);

class MediaReceiver {
public:
    MediaReceiver();
    ~MediaReceiver();
    bool Start(const ReceiverConfig &config, std::string &error);
    void Stop();
    bool Running() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m;
};

// The stamp: 48 blocks of 16 x 16 luma pixels (two rows of 24) at the top
// left, a marker byte and 40 bits of the monotonic clock in microseconds.
// Pictures narrower than 384 or lower than 32 pixels carry none.
void WriteStamp(uint8_t *luma, int stride, int width, int height, uint64_t microseconds);
// The mean colour (0xRRGGBB) of the 8 x 8 pixels at the centre of an I420
// picture, its planes and strides as given.
uint32_t CentreColour(const uint8_t *const planes[3], const int strides[3], int width, int height);
std::optional<uint64_t> ReadStamp(const uint8_t *luma, int stride, int width, int height);
uint64_t MonotonicMicroseconds();

} // namespace wdp
