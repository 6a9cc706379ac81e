#pragma once
// The sink side of a Wi-Fi Display session: this computer shows the picture
// a source streams to it. Binds the player library beside the executable,
// starts the player for the source's RTSP address, turns the player's
// call-backs into messages for the Wi-Fi Display window, sends the user's
// input back to the source, and answers the source's I2C requests.
#include "platform/win32/Types.h"
#include "platform/win32/Window.h"
#include "sdk/WdpLibs.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

class WDPSink {
public:
    WDPSink();
    ~WDPSink();
    WDPSink(const WDPSink &) = delete;
    WDPSink &operator=(const WDPSink &) = delete;

    // The window the call-back posts to, and the window's peer IP text
    // (read by the back channel); both set once, before any session.
    void SetPostWindow(HWND hWnd);
    void SetPeerIP(const std::string *peerIP) { m_pPeerIP = peerIP; }

    // -1 (not possible now, or still opening), 0 (already playing or
    // paused), 1 (the player was started).
    int ConnectRTSPServer(const char *ip, int port, int role);
    void Stop();
    // The session's threads end, the player's and the responder's, as the
    // sink's own end ends them; nothing is told to the window.
    void EndThreads();
    void RTSPPlay();
    void RTSPPause();
    void RTSPIDRRequest();
    void SnStandby();
    void SnDoWork(int code);
    void SinkSetDefault();
    std::string GetPlayerStateText();
    // The player plays or is paused (FALSE when it cannot tell).
    BOOL IsPlayingOrPaused();
    // The player is neither playing nor on its way to it: never started,
    // stopped, ended or failed (FALSE when it cannot tell).
    BOOL IsPlayerDown();

    // The back channel to the source.
    int SnUIBC();
    void CloseUIBCSocket();
    BOOL SendMouseMoveUIBC(int type, int x, int y, int iData1, int iData2);
    void SendUIBCData(int type, int x, int y, int iData1, int iData2);
    void GetSourceResolution(int &width, int &height) const;
    void JudgeSourceResolution();

    // The I2C responder on port 13050: one connection, from the source the
    // player was last started for.
    BOOL CreateReceiveI2CDataThread();
    void TerminateI2CThread();

    // Input category the source announced: non-zero generic, 0 HID.
    int GenericCategory() const;
    // The session id the source gave, empty when none.
    std::string SessionID() const;
    // The player's window on the X11 display (its id), 0 while it shows none.
    unsigned long PlayerWindow() const;
    int UIBCPort() const;
    BOOL I2CResponderRunning() const { return m_bI2CRunning.load(); }

    BOOL m_bSupportPreferredDisplayMode = FALSE;

private:
    struct Player {
#define QNWDP_FN(ret, name, params)
#define WFD_FN(ret, name, params)
#define STREAM_FN(ret, name, params) PFN_STREAM_##name name = nullptr;
#include "sdk/WdpLibFunctions.inc"
#undef QNWDP_FN
#undef WFD_FN
#undef STREAM_FN
    };

    BOOL LoadStreamLibrary(const char *name);
    BOOL LoadFunction();
    void UseUIBCType(int type);
    // Connects the back channel to the source's port; the socket or 0.
    int ConnectUIBC();
    static void UISinkCallBack(int code, int reserved1, int reserved2, void *data);
    static HWND PostWindow();
    void ReceiveI2CDataThread();
    int ReceiveI2CRequest(int client);

    HMODULE m_hStream = nullptr;
    Player m_Player;
    BOOL m_bPlayerBound = FALSE;
    // The player was started since it last stopped.
    std::atomic<BOOL> m_bPlayerStarted{FALSE};
    const std::string *m_pPeerIP = nullptr;
    int m_SUIBC = -1;
    int m_iSourceWidth = 0;
    int m_iSourceHeight = 0;
    // Set for each session while the last session's I2C thread may still read it.
    std::atomic<int> m_iI2CPort{0};

    std::atomic<BOOL> m_bI2CRunning{FALSE};
    std::atomic<BOOL> m_bI2CStop{FALSE};
    std::mutex m_i2cMutex;
    int m_SI2Cclient = -1;
    std::thread m_i2cThread;
};
