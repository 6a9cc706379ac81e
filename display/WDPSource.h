#pragma once
// The source side of a Wi-Fi Display session: this computer streams its
// screen to a sink. Binds the protocol library (RTSP server, capability
// exchange) and the capture library beside the executable, offers the
// display formats this computer can produce, turns the library's call-backs
// into messages for the Wi-Fi Display window, runs the capture with the
// negotiated format, and serves the input back channel of the session.
#include "platform/win32/Types.h"
#include "platform/win32/Window.h"
#include "sdk/WdpLibs.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class WDPSource {
public:
    static constexpr int kUIBCPort = 10600;
    static constexpr int kKeepaliveSeconds = 60;

    WDPSource();
    ~WDPSource();
    WDPSource(const WDPSource &) = delete;
    WDPSource &operator=(const WDPSource &) = delete;

    // The window the call-backs post to; set once, before any session.
    void SetPostWindow(HWND hWnd);

    // Session.
    // The address of the peer the window connects with (from the device
    // table), before the server starts: connections from elsewhere get no
    // session. Empty when unknown; forgotten when the server stops.
    void SetExpectedSink(const std::string &ip);
    BOOL StartRTSPServer();
    // FALSE when the server was not running or did not stop (it then stays
    // marked started).
    BOOL StopRTSPServer();
    // The session's threads end, the server's, the back channel's and the
    // capture's, as the source's own end ends them; nothing is told to the
    // window.
    void EndThreads();
    void StartSession();
    // The session id of the primary (TRUE) or secondary sink.
    int GetSessionID(BOOL primary);
    void TriggerPlay();
    void TriggerPause();
    void TriggerTeardown();
    void GoInStandbyMode();
    void SendIDR();
    void SendKeepalive();
    void SoStandby();
    void SoUIBCEnable();
    void SoUIBCDisable();
    void SourceSetDefault();
    void SendQNWDP_DoWork(const char *clientIP, int code, void *data);

    // Capture.
    void LoadWMTDll();
    void UnloadScreenCaptureDll();
    BOOL InitScreenCaptureLib(BOOL cursor);
    void SetVideoResolutionAndFPS();
    void StartCapture(BOOL needInit, BOOL cursor);
    void StopCapture();
    void SetCaptureCursor(BOOL cursor);

    // Formats: the lowest set bit of a mask that is a row of its table gives
    // width, height and rate (rate 0: none).
    static void JudgeCEAResolution(ULONG mask, int &width, int &height, int &rate);
    static void JudgeVESAResolution(ULONG mask, int &width, int &height, int &rate);
    static void JudgeHHResolution(ULONG mask, int &width, int &height, int &rate);
    // The row of the triple in the table of native (0 CEA, 1 VESA, 2 HH),
    // 0 when none matches; -1 for another native value.
    static int DecideVideoFormatBit(int width, int height, int rate, int native);
    static int JudgeCEAResolationBit(int width, int height, int rate);
    static int JudgeVESAResolationBit(int width, int height, int rate);
    static int JudgeHHResolationBit(int width, int height, int rate);

    // The input back channel: its server runs while the session that offered
    // it runs, and takes only that session's sink.
    BOOL CreateReceiveUIBCDataThread();

    // Certification test mode.
    void SigmaFrameskip(int rate);
    void SigmaI2C(int value);
    void SigmaAVFormatChange(BYTE index);
    void InitI2CSocket();
    BOOL SendReadRequest(BYTE address, BYTE count);
    BOOL SendWriteRequest(BYTE address);
    static int GetTimeOfDay(int32_t &seconds, int32_t &microseconds);

    // What the engine knows, for the window and the tests.
    const VIDEO_FORMATS &VideoFormats() const { return m_VideoFormats; }
    int CaptureWidth() const { return m_iCaptureWidth; }
    int CaptureHeight() const { return m_iCaptureHeight; }
    int CaptureFrameRate() const { return m_iCaptureFrameRate; }
    BOOL IsServerStarted() const { return m_bRTSPServerStarted; }
    // Who holds the RTSP port, when the last start found it taken; empty
    // otherwise (or when the kernel could not be asked).
    const std::string &ServerPortTaken() const { return m_strServerPortTaken; }
    std::string ConnectingClientIP() const;
    std::string PrimarySinkIP() const;
    int ConnectedDeviceType() const;
    WDP_RTP_PORTS SinkRTPPorts() const;
    int SinkI2CPort() const;
    BOOL UIBCContinue() const { return m_bUIBCContinue.load(); }
    BOOL UIBCOffered() const { return m_bUIBCOffered.load(); }
    BOOL UIBCServerRunning() const { return m_bUIBCServerRunning.load(); }

    int m_iSigmaWidth = 0;
    int m_iSigmaHeight = 0;
    int m_iSigmaFrameRate = 0;
    int m_iSigmaNative = 0;
    BOOL m_bUseScreenCapture = TRUE;

private:
    struct Protocol {
#define QNWDP_FN(ret, name, params) PFN_##name name = nullptr;
#define WFD_FN(ret, name, params)
#define STREAM_FN(ret, name, params)
#include "sdk/WdpLibFunctions.inc"
#undef QNWDP_FN
#undef WFD_FN
#undef STREAM_FN
    };
    struct Capture {
#define QNWDP_FN(ret, name, params)
#define WFD_FN(ret, name, params) PFN_##name name = nullptr;
#define STREAM_FN(ret, name, params)
#include "sdk/WdpLibFunctions.inc"
#undef QNWDP_FN
#undef WFD_FN
#undef STREAM_FN
    };

    static void Callback(int code, const char *text, void *unused, void *data);
    static HWND PostWindow();
    void DetectDisplayModes();
    void SetCaptureResolution(int width, int height);
    void ResetConnection();
    void StopUIBC();
    struct UIBCConnection;
    void ReceiveUIBCDataThread();
    BOOL HandleReceiveUIBCData(UIBCConnection &connection);
    BOOL SendI2CRequest(const std::vector<BYTE> &request);

    HMODULE m_hinstQnWDP = nullptr;
    Protocol m_Protocol;
    HMODULE m_hinstQnWMT = nullptr;
    Capture m_Capture;
    BOOL m_bCaptureLibraryMissing = FALSE;
    // A capture was started since the last stop.
    std::atomic<BOOL> m_bCaptureStarted{FALSE};

    VIDEO_FORMATS m_VideoFormats{};
    int m_iCaptureWidth = 0;
    int m_iCaptureHeight = 0;
    int m_iCaptureFrameRate = 30;
    BOOL m_bRTSPServerStarted = FALSE;
    std::string m_strServerPortTaken;
    BOOL m_bCaptureExtend = FALSE;
    int m_SI2C_SO = -1;
    int64_t m_iTimeBaseSeconds = 0;
    int64_t m_iTimeBaseMicroseconds = 0;

    // The picture the capture sends, as the back channel reads it (aligned
    // to be read and written whole without a lock).
    struct alignas(8) PictureSize {
        int width = 0;
        int height = 0;
    };
    std::atomic<PictureSize> m_picture{PictureSize{}};

    // The input back channel.
    std::atomic<BOOL> m_bUIBCOffered{FALSE};
    std::atomic<BOOL> m_bUIBCContinue{FALSE};
    std::atomic<BOOL> m_bUIBCServerRunning{FALSE};
    std::atomic<int> m_iLastZoom{0};
    std::mutex m_uibcMutex;
    std::thread m_uibcServer;
};
