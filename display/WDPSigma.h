#pragma once
// The certification test mode of the Wi-Fi Display window: a test bed drives
// the device through the driver's Wi-Fi Display events. This unit holds the
// handlers and the test-mode state; the window hands each status record to
// DoWDPSigmaEvent and offers its own operations through IWDPSigmaWindow.
#include "display/WDPSink.h"
#include "display/WDPSource.h"
#include "platform/win32/Types.h"
#include "sdk/QnWLAPI.h"

#include <string>

// What the handlers ask of the Wi-Fi Display window (and, through it, of
// the main window and the Wi-Fi Direct window).
class IWDPSigmaWindow {
public:
    virtual ~IWDPSigmaWindow() = default;
    // The role of m_WDPConfig.DevInfo bits 0-1: 0 source, 1 and 2 sinks.
    virtual int Role() = 0;
    virtual void ShowStatus(const std::string &text) = 0;
    virtual void SetConnectedMac(const std::string &mac) = 0; // m_strWDPConnectedMac
    virtual BOOL SetStatusConnect(int type, const std::string &mac) = 0;
    virtual BOOL QueryWDPTable() = 0;
    virtual BOOL StartWDPConnect() = 0;
    virtual void BtnWDPTeardownClick() = 0;
    virtual void SetUIDeviceType(int type) = 0;
    // m_WDPConfig.ConfigMode and DevInfo, then SetWDPConfigToDriver(1).
    virtual void WriteTestConfig(UCHAR configMode, USHORT devInfo) = 0;
    virtual void SetWDPEventHandleToDriver() = 0;
    // m_iWDPConnectedPort 0, m_strWDPConnectedIP empty.
    virtual void ForgetPeerAddress() = 0;
    // TimerConnectRTSPServer, TimerRTSPRetry and TimerKeepalive off.
    virtual void StopSessionTimers() = 0;
    virtual void GetUpdateDiscovery() = 0;
    // The operator's aids of the input tests: a text editor to type into, and
    // a question with Yes and No.
    virtual void OpenTextEditor() = 0;
    virtual void AskOperator(const std::string &text, const std::string &caption) = 0;
    // Blocks the calling (main) thread, as the input tests do.
    virtual void Pause(DWORD ms) = 0;
    virtual void TurnOnWiFiDirect() = 0;
    virtual void ShowWiFiDisplayButton() = 0;
};

class WDPSigma {
public:
    WDPSigma(IWDPSigmaWindow &window, WDPSource &source, WDPSink &sink)
        : m_window(window), m_Source(source), m_Sink(sink)
    {}

    void DoWDPSigmaEvent(WDP_STATUS_RECORD status);
    void DoWDPSigmaSetParameterEvent(int setParameter, BYTE apReNesotiateParam);
    void DoWDPSigmaRTSPEvent(int rtspMsgType);
    void DoWDPSigmaAction(int action, int uibcType, int uibcPrepare, int inputVideoType);
    void DoPresetTestParameter(TEST_PARAMETERS parameters);
    void QueryVideoarray();
    // The start-up check, 5000 ms after the window was built.
    void TimerCheckIfWDPSogmaRun();

    // The masks a video list makes: entry i from 2 to 19 sets CEA bit i-2,
    // 20 to 50 VESA bit i-20, 51 to 82 HH bit i-51; the list ends at 0.
    static void VideoListMasks(const BYTE (&list)[WDP_VIDEO_ARRAY_SIZE], ULONG &cea, ULONG &vesa, ULONG &hh);

    BOOL m_bIsWDPSigma = FALSE;
    BYTE m_chTDLS = 0;
    TEST_PARAMETERS m_TestParameters{};
    BYTE m_VideoList[WDP_VIDEO_ARRAY_SIZE] = {};

private:
    IWDPSigmaWindow &m_window;
    WDPSource &m_Source;
    WDPSink &m_Sink;
};
