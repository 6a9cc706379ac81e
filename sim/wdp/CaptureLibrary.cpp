// WFDSource.dll: captures the screen, encodes H.264 and sends MPEG-TS over
// RTP to the sink. The screen of an X11 display is read directly; a Wayland
// desktop shares its own through its portal, once its user agreed in the
// desktop's dialog, and nothing is sent before (nor when the user refuses).
// Without any desktop (the tests' machines) the picture is a stamped test
// pattern.
#include "platform/win32/DesktopShare.h"
#include "platform/win32/Sockets.h"
#include "platform/win32/TrustedPath.h"
#include "sdk/WdpLibs.h"
#include "sim/wdp/Exports.h"
#include "sim/wdp/LibraryObject.h"
#include "sim/wdp/Media.h"
#include "sim/wdp/Net.h"
#include "sim/world/Journal.h"
#include "sim/world/MediaPorts.h"
#include "sim/world/World.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

namespace J = sim::Journal;

namespace {

struct Capture {
    std::mutex mutex;
    bool initialised = false;
    wdp::SenderConfig config;
    int frameRatio = 30;
    int encodeType = 0;
    bool extend = false;
    bool saveTs = false;
    int localPort = 0;
    int sinkPort = 0;
    std::string sinkIP;
    wdp::MediaSender sender;
    int tsFd = -1; // the stream's copy, while a sender may write it
    // The desktop was asked for its screen and has not answered: the
    // capture starts with this configuration once it shares it. Each start
    // and stop counts, so that an answer to an older ask starts nothing.
    bool asking = false;
    uint64_t asks = 0;
    wdp::SenderConfig asked;
};

wdp::LibraryObject<Capture> g_capture;

Capture &C()
{
    return g_capture.Get();
}

std::string N(long long v)
{
    return std::to_string(v);
}

// The stream's copy the program asks for: WiFiDisplaySource.ts in the user's
// data folder, opened as the journal is (never through a link, nor a folder
// or a link another account could change) and emptied. -1, said in the
// journal, when it cannot be had.
int OpenTsFile()
{
    const char *data = std::getenv("XDG_DATA_HOME");
    const char *home = std::getenv("HOME");
    std::filesystem::path dir = data && *data ? data : (home ? std::filesystem::path(home) / ".local/share" : "");
    if (dir.empty()) {
        J::Write("WFD_Capture", "\"no stream file: no data folder\"");
        return -1;
    }
    dir /= "QnUI";
    const std::string path = (dir / "WiFiDisplaySource.ts").string();
    std::string why;
    // Its folder is made only where the walk to it was taken.
    const int fd = QnMakeTrustedFolder(dir.string(), why) ? QnOpenTrustedFile(path, O_WRONLY, why) : -1;
    if (fd < 0 || ::ftruncate(fd, 0) != 0) {
        if (fd >= 0) {
            why = std::strerror(errno);
            ::close(fd);
        }
        J::Write("WFD_Capture", J::Text(("no stream file: " + path + " is refused: " + why).c_str()));
        return -1;
    }
    return fd;
}

// Where the picture comes from here.
wdp::SenderConfig::Picture PictureHere()
{
    if (QnWaylandDesktop())
        return wdp::SenderConfig::Picture::PipeWire;
    if (wdp::HaveDisplay())
        return wdp::SenderConfig::Picture::X11Screen;
    return wdp::SenderConfig::Picture::TestPattern;
}

const char *PictureName(wdp::SenderConfig::Picture picture)
{
    switch (picture) {
    case wdp::SenderConfig::Picture::X11Screen: return "the X11 screen";
    case wdp::SenderConfig::Picture::PipeWire: return "the screen the desktop shares";
    case wdp::SenderConfig::Picture::TestPattern: return "a test pattern (no desktop)";
    }
    return "?";
}

// Under the capture's lock. `why`: what stopped it, when it did not start.
int Send(Capture &c, wdp::SenderConfig cfg, std::string *why = nullptr)
{
    // The last sender is gone before its copy's file is.
    c.sender.Stop();
    if (c.tsFd >= 0)
        ::close(c.tsFd);
    c.tsFd = c.saveTs ? OpenTsFile() : -1;
    cfg.tsFd = c.tsFd;
    sockaddr_in local{}, sink{};
    local.sin_family = sink.sin_family = AF_INET;
    ::inet_pton(AF_INET, cfg.localAddress.c_str(), &local.sin_addr);
    ::inet_pton(AF_INET, cfg.sinkAddress.c_str(), &sink.sin_addr);
    sink.sin_port = htons(static_cast<uint16_t>(cfg.sinkPort));
    // The stream goes out from the port the session named to the sink: the
    // socket the protocol library set it up with, else one of its own.
    int port = 0;
    int fd = sim::MediaPorts::Take(cfg.localAddress, c.localPort, port);
    if (fd < 0) {
        std::string note;
        fd = wdp::BindMediaSocket(cfg.localAddress, c.localPort, port, note);
        if (fd < 0) {
            if (cfg.picture == wdp::SenderConfig::Picture::PipeWire && cfg.pipewireFd >= 0)
                ::close(cfg.pipewireFd);
            J::Write("WFD_Capture", J::Text(("not started: " + note).c_str()));
            if (why)
                *why = note;
            return -1;
        }
        if (!note.empty())
            J::Write("WFD_Capture", J::Text(note.c_str()));
    }
    cfg.localPort = port;
    local.sin_port = htons(static_cast<uint16_t>(port));
    // Connected to the sink's port: the kernel drops every other sender's
    // datagrams to it before they take room in its queue.
    if (!wdp::ConnectMediaSocket(fd, sink))
        J::Write("WFD_Capture", J::Text(("the media socket is not connected to " + cfg.sinkAddress + ":" +
                                         N(cfg.sinkPort) + ": " + std::strerror(errno))
                                            .c_str()));
    cfg.socketFd = fd;
    // The stream goes only to a socket of this user's.
    auto peers = std::make_shared<wdp::MediaPeers>(local, sink, [](const QnSocketOwner &owner, unsigned long unsaid) {
        J::Write("WFD_Capture",
                 J::Text(("not sent to " + owner.peer + ": " + owner.why + QnUnsaidText(unsaid)).c_str()));
    });
    cfg.mayDeliver = [peers] { return peers->Deliver(); };
    std::string error;
    const bool started = c.sender.Start(cfg, error);
    ::close(fd);
    if (!started) {
        J::Write("WFD_Capture", J::Text(("not started: " + error).c_str()));
        if (why)
            *why = error;
        return -1;
    }
    J::Write("WFD_Capture",
             J::Args({"started", N(cfg.width) + "x" + N(cfg.height) + "@" + N(cfg.fps), "profile " + N(cfg.profileIdc),
                      "level " + N(cfg.levelIdc), cfg.localAddress + ":" + N(cfg.localPort),
                      cfg.sinkAddress + ":" + N(cfg.sinkPort), PictureName(cfg.picture)}));
    return 0;
}

// The sender stopped, then the stream's copy closed: nothing writes to it after.
void StopSender(Capture &c)
{
    c.sender.Stop();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.tsFd >= 0 && !c.sender.Running()) {
        ::close(c.tsFd);
        c.tsFd = -1;
    }
}

// The desktop's answer to an ask, on its portal session's thread.
void Shared(uint64_t ask, QnShareAnswer &answer)
{
    Capture &c = C();
    std::unique_lock<std::mutex> lock(c.mutex);
    if (!c.asking || ask != c.asks) {
        if (answer.fd >= 0)
            ::close(answer.fd);
        return;
    }
    c.asking = false;
    if (answer.state != QnShareState::Shared || answer.fd < 0) {
        J::Write("WFD_Capture", J::Text(("not started: the desktop does not share its screen: " + answer.why).c_str()));
        return;
    }
    wdp::SenderConfig cfg = c.asked;
    cfg.pipewireFd = answer.fd;
    cfg.pipewireNode = answer.node;
    std::string why;
    const bool sent = Send(c, cfg, &why) == 0;
    // Told outside the capture's lock, as the desktop's session tells its own.
    lock.unlock();
    QnDesktopShareSending(sent, why);
}

int Start(int streamType)
{
    Capture &c = C();
    uint64_t ask = 0;
    bool cursor = false;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        if (streamType == WFD_STREAM_NONE || c.sinkPort <= 0 || c.sinkIP.empty()) {
            J::Write("WFD_Capture", "no sink port to send to");
            return -1;
        }
        wdp::SenderConfig cfg = c.config;
        cfg.localAddress = QnAnyLocalAddress();
        cfg.localPort = c.localPort;
        cfg.sinkAddress = c.sinkIP;
        cfg.sinkPort = c.sinkPort;
        cfg.picture = PictureHere();
        ask = ++c.asks;
        c.asking = false;
        if (cfg.picture != wdp::SenderConfig::Picture::PipeWire)
            return Send(c, cfg);
        // Nothing is sent until the user shares the screen in the desktop's
        // dialog, which may stay open for long: the call returns now.
        c.asking = true;
        c.asked = cfg;
        cursor = cfg.cursor;
        J::Write("WFD_Capture", "asking the desktop for its screen");
    }
    QnAskDesktopShare(cursor, [ask](QnShareAnswer &answer) { Shared(ask, answer); });
    return 0;
}

template <typename F>
int Set(const char *name, const std::string &args, F apply)
{
    J::Write(name, args);
    std::lock_guard<std::mutex> lock(C().mutex);
    apply(C());
    return 0;
}

// An answer of the desktop's still to come starts nothing.
void ForgetAsk(Capture &c)
{
    std::lock_guard<std::mutex> lock(c.mutex);
    c.asking = false;
    ++c.asks;
}

__attribute__((destructor)) void UnloadLibrary()
{
    if (Capture *c = g_capture.Existing()) {
        // No answer of the desktop's comes after this.
        QnEndDesktopShare();
        StopSender(*c);
    }
    g_capture.Delete();
}

} // namespace

int WFD_LibraryInit(HWND hWnd)
{
    J::Write("WFD_LibraryInit", hWnd ? "window" : "null");
    sim::World::Instance();
    if (!wdp::EnsureGstreamer())
        return -1;
    std::lock_guard<std::mutex> lock(C().mutex);
    C().initialised = true;
    return 0;
}

int WFD_LibraryDestroy(void)
{
    J::Write("WFD_LibraryDestroy", "");
    ForgetAsk(C());
    StopSender(C());
    QnEndDesktopShare();
    std::lock_guard<std::mutex> lock(C().mutex);
    C().initialised = false;
    return 0;
}

int WFD_StopCapture(void)
{
    J::Write("WFD_StopCapture", "");
    // The desktop's session stays for the next start (a pause): its user is
    // not asked again within one session.
    ForgetAsk(C());
    if (C().sender.Running()) {
        StopSender(C());
        // Capture, encoder and the RTP socket are gone with the pipeline.
        J::Write("WFD_Capture", "stopped");
        const wdp::MediaObjects objects = wdp::SenderObjects();
        J::Write("WFD_Capture",
                 J::Args({"released", N(objects.made) + " media objects made", N(objects.live) + " left"}));
    }
    return 0;
}

int WFD_StartMpegtsCapture(int iStreamType, int iReserved1, int iReserved2)
{
    J::Write("WFD_StartMpegtsCapture", J::Args({N(iStreamType), N(iReserved1), N(iReserved2)}));
    return Start(iStreamType);
}

int WFD_SetFPS(int iFPS)
{
    return Set("WFD_SetFPS", N(iFPS), [&](Capture &c) { c.config.fps = iFPS > 0 && iFPS <= 60 ? iFPS : 30; });
}

int WFD_SetFrameRatio(int iRatio)
{
    return Set("WFD_SetFrameRatio", N(iRatio), [&](Capture &c) { c.frameRatio = iRatio; });
}

int WFD_SetEncodeType(int iType)
{
    return Set("WFD_SetEncodeType", N(iType), [&](Capture &c) { c.encodeType = iType; });
}

int WFD_SetCaptureResolution(int iWidth, int iHeight)
{
    if (iWidth < 16 || iHeight < 16 || iWidth > 4096 || iHeight > 4096) {
        J::Write("WFD_SetCaptureResolution", J::Args({N(iWidth), N(iHeight), "refused"}));
        return -1;
    }
    return Set("WFD_SetCaptureResolution", J::Args({N(iWidth), N(iHeight)}), [&](Capture &c) {
        c.config.width = iWidth & ~1;
        c.config.height = iHeight & ~1;
    });
}

int WFD_SetVideoCodecParameter(int iProfileIdc, int iLevelIdc)
{
    return Set("WFD_SetVideoCodecParameter", J::Args({N(iProfileIdc), N(iLevelIdc)}), [&](Capture &c) {
        c.config.profileIdc = iProfileIdc;
        c.config.levelIdc = iLevelIdc;
    });
}

int WFD_SetLPCMByteSwap(int iSwap)
{
    // The stream carries no audio; the choice is kept for the journal only.
    J::Write("WFD_SetLPCMByteSwap", N(iSwap));
    return 0;
}

int WFD_SetLPCMPrivateHDR(int iHeader)
{
    J::Write("WFD_SetLPCMPrivateHDR", N(iHeader));
    return 0;
}

int WFD_SetCaptureExtend(BOOL bExtend)
{
    return Set("WFD_SetCaptureExtend", N(bExtend), [&](Capture &c) { c.extend = bExtend != 0; });
}

int WFD_SetCaptureCursor(BOOL bCursor)
{
    return Set("WFD_SetCaptureCursor", N(bCursor), [&](Capture &c) { c.config.cursor = bCursor != 0; });
}

int WFD_SetSaveTsFile(BOOL bSave)
{
    return Set("WFD_SetSaveTsFile", N(bSave), [&](Capture &c) { c.saveTs = bSave != 0; });
}

int WFD_SetCodecAsyncDepth(int iDepth)
{
    J::Write("WFD_SetCodecAsyncDepth", N(iDepth));
    return 0;
}

int WFD_IDRRequest(void)
{
    J::Write("WFD_IDRRequest", "");
    C().sender.RequestIdr();
    return 0;
}

int WFD_SetIPInfo(int iLocalPort, int iSinkPort, const WCHAR *pszSinkIP)
{
    std::string ip;
    for (int i = 0; pszSinkIP && i < 260 && pszSinkIP[i]; ++i)
        ip += pszSinkIP[i] < 0x80 ? static_cast<char>(pszSinkIP[i]) : '?';
    return Set("WFD_SetIPInfo", J::Args({N(iLocalPort), N(iSinkPort), J::Text(ip.c_str())}), [&](Capture &c) {
        c.localPort = iLocalPort;
        c.sinkPort = iSinkPort;
        c.sinkIP = ip;
    });
}

int WFD_SetBitRateRatio(float fRatio)
{
    return Set("WFD_SetBitRateRatio", std::to_string(fRatio),
               [&](Capture &c) { c.config.bitrateRatio = fRatio > 0.05f && fRatio < 20.0f ? fRatio : 1.0; });
}

int WFD_StartCapture(void)
{
    J::Write("WFD_StartCapture", "");
    return Start(WFD_STREAM_PORT0);
}

int WFD_GetVideoFrameData(void *, int iSize)
{
    // Frames go straight to the network; none are handed out.
    J::Write("WFD_GetVideoFrameData", N(iSize));
    return -1;
}

int WFD_GetAudioFrameData(void *, int iSize)
{
    J::Write("WFD_GetAudioFrameData", N(iSize));
    return -1;
}

int WFD_GetCaptureType(void)
{
    J::Write("WFD_GetCaptureType", "");
    return wdp::HaveDisplay() ? 1 : 0;
}

int WFD_GetFPS(void)
{
    J::Write("WFD_GetFPS", "");
    std::lock_guard<std::mutex> lock(C().mutex);
    return C().config.fps;
}

int WFD_SetWFDDefaultVideoCodec(int iCodec)
{
    J::Write("WFD_SetWFDDefaultVideoCodec", N(iCodec));
    return 0;
}

int WFD_SetWFDDefaultAudioCodec(int iCodec)
{
    J::Write("WFD_SetWFDDefaultAudioCodec", N(iCodec));
    return 0;
}

BOOL WFD_IsHardwareEncode(void)
{
    J::Write("WFD_IsHardwareEncode", "");
    return FALSE;
}

int WFD_GetCaptureResolution(int *piWidth, int *piHeight)
{
    J::Write("WFD_GetCaptureResolution", "");
    std::lock_guard<std::mutex> lock(C().mutex);
    if (piWidth)
        *piWidth = C().config.width;
    if (piHeight)
        *piHeight = C().config.height;
    return 0;
}

namespace {
const char *const kOwnNames[] = {
#define QNWDP_FN  WDPSIM_SKIP
#define WFD_FN    WDPSIM_NAME
#define STREAM_FN WDPSIM_SKIP
#include "sdk/WdpLibFunctions.inc"
#undef QNWDP_FN
#undef WFD_FN
#undef STREAM_FN
};
} // namespace

const char *const *QnAbsentExports(void)
{
    return sim::AbsentExports(kOwnNames);
}
