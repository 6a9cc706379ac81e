// The Wi-Fi Direct and Wi-Fi Display event threads, the Wi-Fi Direct start-up
// and the main-window timers tied to Wi-Fi Direct.
#include "shell/MainForm.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "direct/WiFiDirectForm.h"
#include "display/WiFiDisplayForm.h"
#include "platform/win32/Sync.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"
#include "shell/MainThreadQueue.h"
#include "ui/ResourceForm.h"

#include <atomic>
#include <string>

namespace {

std::atomic<HANDLE> m_hWiFiDirectStatusEvent{nullptr};
std::atomic<BOOL> m_bStopWiFiDirectThread{0};
std::atomic<HANDLE> m_hWiFiDisplayStatusEvent{nullptr};
// Set only at shut-down.
std::atomic<BOOL> m_bStopWiFiDisplayThread{0};

// How long a start waits for the previous thread of the same event to end.
constexpr DWORD kStoppingWaitMs = 2000;

// The whole title is looked up, however long it is.
std::string MainTitle()
{
    return UIStr(STR_QUENOR_CONFIG_TITLE);
}

// The windows are created and destroyed on the main thread; the message is
// posted from there, to a window that still exists.
void PostToWiFiDirectWindow()
{
    RunOnMainThread([] {
        if (FormWiFiDirect)
            PostMessageA(FormWiFiDirect->Handle, MSG_WIFIDIRECT_EVENET, 0, 0);
    });
}

void PostToWiFiDisplayWindow()
{
    RunOnMainThread([] {
        if (FormWiFiDisplay)
            PostMessageA(FormWiFiDisplay->Handle, MSG_WIFIDISPLAY_EVENET, 0, 0);
    });
}

DWORD WiFiDirectDlgThread(LPVOID)
{
    DebugLog(3, "[QnUI] --> WiFiDirectDlgThread\n");
    const std::string title = MainTitle();
    const HANDLE event = m_hWiFiDirectStatusEvent.load();
    DebugLog(3, "[QnUI] MAIN->Caption \"%s\" \n", title.c_str());
    while (!m_bStopWiFiDirectThread) {
        const DWORD wait = WaitForSingleObject(event, INFINITE);
        if (wait == WAIT_OBJECT_0) {
            if (FindWindowA(nullptr, title.c_str())) {
                PostToWiFiDirectWindow();
                DebugLog(3, "[QnUI] WiFiDirectDlgThread:: PostMessage MSG_WIFIDIRECT_EVENET, event %p\n", event);
            } else {
                DebugLog(1, "[QnUI] WiFiDirectDlgThread:: FindWindow \"%s\" failed !! \n", title.c_str());
            }
        } else {
            DebugLog(1, "[QnUI] WiFiDirectDlgThread:: WaitForSingleObject() return %d\n", wait);
            // A handle that cannot be waited on would spin.
            if (wait == WAIT_FAILED)
                break;
        }
        ResetEvent(event);
    }
    CloseHandle(event);
    m_hWiFiDirectStatusEvent = nullptr;
    DebugLog(3, "[QnUI] <-- WiFiDirectDlgThread\n");
    return 0;
}

DWORD WiFiDisplayDlgThread(LPVOID)
{
    DebugLog(3, "[QnUI][WDP] --> WiFiDisplayDlgThread\n");
    const std::string title = MainTitle();
    const HANDLE event = m_hWiFiDisplayStatusEvent.load();
    DebugLog(3, "[QnUI][WDP] MAIN->Caption \"%s\" \n", title.c_str());
    for (;;) {
        const DWORD wait = WaitForSingleObject(event, INFINITE);
        // The windows are going: nothing is posted any more.
        if (m_bStopWiFiDisplayThread)
            break;
        if (wait == WAIT_OBJECT_0) {
            if (FindWindowA(nullptr, title.c_str())) {
                PostToWiFiDisplayWindow();
                DebugLog(3, "[QnUI][WDP] WiFiDisplayDlgThread:: PostMessage MSG_WIFIDISPLAY_EVENET, event %p\n", event);
            } else {
                DebugLog(1, "[QnUI][WDP] WiFiDisplayDlgThread:: FindWindow \"%s\" failed !! \n", title.c_str());
            }
        } else {
            DebugLog(1, "[QnUI][WDP] WiFiDisplayDlgThread:: WaitForSingleObject() return %d\n", wait);
            if (wait == WAIT_FAILED)
                break;
        }
        ResetEvent(event);
    }
    CloseHandle(event);
    m_hWiFiDisplayStatusEvent = nullptr;
    DebugLog(3, "[QnUI][WDP] <-- WiFiDisplayDlgThread\n");
    return 0;
}

// A start that comes while the previous thread of the event is still ending
// lets it end first, for a short while.
void WaitWhileStopping(const std::atomic<HANDLE> &handle, const std::atomic<BOOL> &stop)
{
    for (DWORD waited = 0; handle.load() && stop.load() && waited < kStoppingWaitMs; waited += 10)
        Sleep(10);
}

DWORD InitWiFidirectThread(LPVOID parameter)
{
    auto *main = static_cast<TFormMain *>(parameter);
    DebugLog(3, "[QnUI] ---> InitWiFidirectThread\n");
    main->InitWiFidirect(main->m_bEnableWiFiDirectAfterInit);
    DebugLog(3, "[QnUI] <--- InitWiFidirectThread\n");
    main->CheckAndInitWiFiDisplay();
    return 0;
}

} // namespace

void TFormMain::OnMainThread(std::function<void()> work)
{
    if (IsMainThread())
        work();
    else
        RunOnMainThread(std::move(work));
}

bool TFormMain::WiFiDisplayEventExists() const
{
    return m_hWiFiDisplayStatusEvent.load() != nullptr;
}

HANDLE TFormMain::WiFiDisplayEvent() const
{
    return m_hWiFiDisplayStatusEvent.load();
}

BOOL TFormMain::CreateMyDACL(SECURITY_ATTRIBUTES *attributes)
{
    // Named events are reachable only by this user's processes; the
    // descriptor itself is not interpreted.
    if (!attributes)
        return FALSE;
    attributes->nLength = sizeof(SECURITY_ATTRIBUTES);
    attributes->lpSecurityDescriptor = nullptr;
    attributes->bInheritHandle = FALSE;
    return TRUE;
}

DWORD TFormMain::CreateEventAndStartThread(int type)
{
    DebugLog(4, "[QnUI] ---> TFormMain::CreateEventAndStartThread\n");
    DWORD result = 1;
    auto start = [&](const char *name, std::atomic<HANDLE> &handle, std::atomic<BOOL> &stop,
                     LPTHREAD_START_ROUTINE routine, const char *createLog, const char *okLog, const char *failLog) {
        WaitWhileStopping(handle, stop);
        if (handle.load())
            return;
        DebugLog(3, createLog);
        SECURITY_ATTRIBUTES attributes{};
        const BOOL secured = CreateMyDACL(&attributes);
        const HANDLE event = CreateEventA(secured ? &attributes : nullptr, FALSE, FALSE, name);
        if (!event) {
            result = GetLastError();
            DebugLog(1, failLog, result);
            return;
        }
        handle = event;
        DebugLog(3, okLog, static_cast<unsigned>(reinterpret_cast<uintptr_t>(GetHandle())));
        stop = 0;
        if (HANDLE thread = CreateThread(nullptr, 0, routine, nullptr, 0, nullptr))
            CloseHandle(thread);
    };
    switch (type) {
    case 0:
        start("WDStatusEvent", m_hWiFiDirectStatusEvent, m_bStopWiFiDirectThread, &WiFiDirectDlgThread,
              "[QnUI]>>WIFI_DIRECT create event<<\n",
              "[QnUI] CreateEvent \"WDStatusEvent\" successfully!!( hwnd= 0x%x)\n",
              "[QnUI] CreateEvent \"WDStatusEvent\" fail error = %d\n");
        break;
    case 1:
        DebugLog(3, "[QnUI]>>WIFI_DIRECT stop event<<\n");
        if (HANDLE event = m_hWiFiDirectStatusEvent.load()) {
            const ULONG oid = QNWLAPI.nWinOS < 31 ? SET_P2P_EVENT_READY_XP : SET_P2P_EVENT_READY;
            const ULONG value = 0;
            const int r = QnCall(QNWLAPI.QNWL_OIDSetInfo, oid, &value, static_cast<ULONG>(sizeof value));
            DebugLog(3, "[QnUI] ---> set SET_P2P_EVENT_READY (%x , 0) return %d\n", oid, r);
            m_bStopWiFiDirectThread = 1;
            SetEvent(event);
        }
        break;
    case 2:
        start("WDPStatusEvent", m_hWiFiDisplayStatusEvent, m_bStopWiFiDisplayThread, &WiFiDisplayDlgThread,
              "[QnUI][WDP]>>WIFI_DISPLAY create event<<\n",
              "[QnUI][WDP] CreateEvent \"WDPStatusEvent\" successfully!!( hwnd= 0x%x)\n",
              "[QnUI][WDP] CreateEvent \"WDPStatusEvent\" fail error = %d\n");
        break;
    default:
        DebugLog(4, "[QnUI] ---> dwResult = QNWL_ERROR_FAILURE\n");
        result = 0;
        break;
    }
    DebugLog(4, "[QnUI] ---> TFormMain::CreateEventAndStartThread\n");
    return result;
}

void TFormMain::StopWiFiDisplayEventThread()
{
    if (HANDLE event = m_hWiFiDisplayStatusEvent.load()) {
        DebugLog(3, "[QnUI][WDP]>>WIFI_DISPLAY stop event<<\n");
        m_bStopWiFiDisplayThread = 1;
        SetEvent(event);
    }
}

void TFormMain::StartInitWiFidirectThread()
{
    if (HANDLE thread = CreateThread(nullptr, 0, &InitWiFidirectThread, this, 0, nullptr))
        CloseHandle(thread);
}

void TFormMain::InitWiFidirect(BOOL bEnable)
{
    DebugLog(3, "[QnUI] TFormMain::InitWiFidirect() ---> CreateWiFiDirectStatusEvent\n");
    // Library calls and waits stay on the calling thread; window steps run on the main thread.
    DWORD r = CreateEventAndStartThread(0);

    ULONG hw = 1, sw = 1;
    QnCall(QNWLAPI.QNWL_QueryHWAndSWRadioState, &hw, &sw);
    sw = static_cast<ULONG>(QnCall(QNWLAPI.QNWL_ReadRadioStatus));
    const bool radioOn = hw != 0 && sw != 0;

    LONG wirelessMode = 0;
    QnCall(QNWLAPI.QNWL_QueryWirelessMode, &wirelessMode);
    LONG regions = 0, aBand = 0, bgBand = 0;
    QnCall(QNWLAPI.QNWL_QueryCountryRegion, &regions, &aBand, &bgBand);
    const LONG region24 = regions & 0x7F;
    DebugLog(1, "[QnUI] TFormMain::InitWiFidirect: wireless mode = %d, 2.4 GHz region = %d\n", wirelessMode, region24);

    auto switchOff = [this] {
        OnMainThread([] {
            if (FormWiFiDirect)
                FormWiFiDirect->EnableOrDisableWiFiDirect(FALSE, FALSE, FALSE, TRUE);
        });
        if (QnCall(QNWLAPI.QNWL_QueryOPMode) == static_cast<int>(OP_MODE_STA_WIFI_DIRECT))
            QnCall(QNWLAPI.QNWL_StopWifiDirectGO);
        CreateEventAndStartThread(1);
    };

    if (wirelessMode == 2 || wirelessMode == 8 || region24 == 4) {
        BOOL flag = 0;
        QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &flag);
        if (flag == 1)
            switchOff();
        return;
    }
    if (!radioOn) {
        DebugLog(1, "[QnUI] TFormMain::InitWiFidirect: radio is off, switch Wi-Fi Direct off\n");
        switchOff();
        return;
    }

    if (r == 1) {
        const HANDLE event = m_hWiFiDirectStatusEvent.load();
        m_nCountWaitInit = 0;
        r = static_cast<DWORD>(qn::RetryWhileNotReady(
            [&] { return QnCallOr(QNWL_ERROR_FAILURE, QNWLAPI.QNWL_InitWifiDirect, event); },
            [&](int result, int retries) {
                m_nCountWaitInit = retries;
                DebugLog(3, "[QnUI] After retry QNWL_InitWifiDirect(), dwResult = %d m_nCountWaitInit = %d \n", result,
                         retries);
            }));
        m_nCountWaitInit = 0;
        const int mode = QnCall(QNWLAPI.QNWL_QueryOPMode);
        if (mode != QnCall(QNWLAPI.QNWL_ReadOpMode))
            QnCall(QNWLAPI.QNWL_WriteOPMode, static_cast<ULONG>(mode));
    } else {
        DebugLog(1, "[QnUI] TFormMain::InitWiFidirect <--- CreateWiFiDirectStatusEvent() return %d\n", r);
    }

    const int mode = QnCall(QNWLAPI.QNWL_QueryOPMode);
    if (static_cast<int>(r) != QNWL_ERROR_SUCCESS) {
        if (mode == 0 && QNWLAPI.nWinType != 14)
            DebugLog(1, "[QnUI] TFormMain::InitWiFidirect: QNWL_InitWifiDirect() return %d\n", r);
        return;
    }
    if (mode == static_cast<int>(OP_MODE_STA_WIFI_DIRECT)) {
        QnCall(QNWLAPI.QNWL_DisableDhcpServer);
        if (QnCall(QNWLAPI.QNWL_IsEnableICS))
            QnCall(QNWLAPI.QNWL_DisableICS);
    }
    OnMainThread([bEnable] {
        if (!FormWiFiDirect)
            return;
        if (bEnable) {
            FormWiFiDirect->StartWiFiDirectProgress(FALSE, 0);
            FormWiFiDirect->EnableOrDisableWiFiDirect(TRUE, TRUE, TRUE, TRUE);
        } else {
            FormWiFiDirect->EnableOrDisableWiFiDirect(FALSE, TRUE, FALSE, FALSE);
        }
    });
}

void TFormMain::TimerShoworHideWiFiDirectLabelTimer(TObject *Sender)
{
    if (QNWLAPI.bSupportWiFiDirect == 1 && !m_bHideWiFiDirect) {
        const int phyMode = WirelessModeToPhyMode(m_strWirelessMode);
        LONG regions = 0, aBand = 0, bgBand = 0;
        QnCall(QNWLAPI.QNWL_QueryCountryRegion, &regions, &aBand, &bgBand);
        const LONG region24 = regions & 0x7F;
        if (phyMode == 2 || phyMode == 8 || region24 == 4) {
            if (BtnWiFiDirect->Visible) {
                BtnWiFiDirect->Visible = false;
                if (FormWiFiDirect)
                    FormWiFiDirect->SysBtnCloseClick(Sender);
            }
            if (BtnWiFiDisplay->Visible)
                BtnWiFiDisplay->Visible = false;
            BOOL flag = 0;
            QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &flag);
            if (flag == 1 && FormWiFiDirect)
                FormWiFiDirect->EnableOrDisableWiFiDirect(FALSE, FALSE, FALSE, TRUE);
        } else {
            if (!BtnWiFiDirect->Visible)
                BtnWiFiDirect->Visible = true;
            if (!QNWLAPI.QNWL_IsSupportWiFiDisplay)
                DebugLog(1, "[QnUI] QNWL_IsSupportWiFiDisplay=NULL\n");
            else if (!BtnWiFiDisplay->Visible && QNWLAPI.QNWL_IsSupportWiFiDisplay() &&
                     QNWLAPI.bSupportWiFiDisplay == 1)
                BtnWiFiDisplay->Visible = true;
        }
        return;
    }
    if (BtnWiFiDirect->Visible) {
        BtnWiFiDirect->Visible = false;
        if (FormWiFiDirect)
            FormWiFiDirect->SysBtnCloseClick(Sender);
    }
    if (BtnWiFiDisplay->Visible)
        BtnWiFiDisplay->Visible = false;
}

void TFormMain::TimerWiFiDirectWakeUpControlTimer(TObject *)
{
    DebugLog(3, "[QnUI] TimerWiFiDirectWakeUpControlTimer()\n");
    WiFiDirectWakeUpControlTimer->Enabled = false;
    QnCall(QNWLAPI.QNWL_WriteWifiDirectFlag, m_bWiFiDirectFlagAtSuspend);
    if (QNWLAPI.nWinOS >= 41)
        CheckAndInitWiFiDirect();
}

void TFormMain::TimerCheckCardTimer(TObject *)
{
    DebugLog(3, "[QnUI] --> TFormMain::TimerCheckCardTimer\n");
    TimerCheckCard->Enabled = false;
    OnDeviceChange(0);
    DebugLog(3, "[QnUI] <-- TFormMain::TimerCheckCardTimer\n");
}
