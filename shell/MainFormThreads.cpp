// The Wi-Fi Direct and Wi-Fi Display event threads, the Wi-Fi Direct start-up
// and the main-window timers tied to Wi-Fi Direct.
#include "shell/MainForm.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "direct/ExtendedAPSharing.h"
#include "direct/WiFiDirectForm.h"
#include "display/WiFiDisplayForm.h"
#include "platform/vcl/MainThread.h"
#include "platform/win32/Sync.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"
#include "ui/ResourceForm.h"

#include <atomic>
#include <string>

namespace {

// How long a start waits for the previous thread of the same event to end.
constexpr DWORD kStoppingWaitMs = 2000;

// One named driver event and the thread that waits on it and tells its
// window. Both run alike; they differ in names and in when the stop flag is
// looked at.
struct EventThread {
    const char *logPrefix;  // "[QnUI]"
    const char *kind;       // "WIFI_DIRECT", in the start and stop lines
    const char *eventName;  // the named event the driver signals
    const char *threadName; // in the thread's own lines
    const char *message;    // the message posted to the window, in the log
    // The Wi-Fi Display thread looks at its stop flag after each wake-up and
    // posts nothing more; the Wi-Fi Direct one before each wait.
    bool stopOnWake;
    // Posts the message to the window, from the main thread.
    void (*post)();
    std::atomic<HANDLE> handle{nullptr};
    std::atomic<BOOL> stop{0};

    void Log(int level, const std::string &text, auto... args) const
    {
        DebugLog(level, (logPrefix + text).c_str(), args...);
    }
};

// The windows are created and destroyed on the main thread; the message is
// posted from there, to a window that still exists.
EventThread s_wiFiDirectThread{
    "[QnUI]", "WIFI_DIRECT", "WDStatusEvent", "WiFiDirectDlgThread", "MSG_WIFIDIRECT_EVENET", false, [] {
        RunOnMainThread([] {
            if (FormWiFiDirect)
                PostMessageA(FormWiFiDirect->Handle, MSG_WIFIDIRECT_EVENET, 0, 0);
        });
    }};
// Its stop flag is set only at shut-down.
EventThread s_wiFiDisplayThread{
    "[QnUI][WDP]", "WIFI_DISPLAY", "WDPStatusEvent", "WiFiDisplayDlgThread", "MSG_WIFIDISPLAY_EVENET", true, [] {
        RunOnMainThread([] {
            if (FormWiFiDisplay)
                PostMessageA(FormWiFiDisplay->Handle, MSG_WIFIDISPLAY_EVENET, 0, 0);
        });
    }};

// The whole title is looked up, however long it is.
std::string MainTitle()
{
    return UIStr(STR_QUENOR_CONFIG_TITLE);
}

DWORD EventThreadRoutine(LPVOID parameter)
{
    EventThread &t = *static_cast<EventThread *>(parameter);
    const std::string name = t.threadName;
    t.Log(3, " --> " + name + "\n");
    const std::string title = MainTitle();
    const HANDLE event = t.handle.load();
    t.Log(3, " MAIN->Caption \"%s\" \n", title.c_str());
    for (;;) {
        if (!t.stopOnWake && t.stop)
            break;
        const DWORD wait = WaitForSingleObject(event, INFINITE);
        // Cleared before the window hears of the event: its answer lets the
        // driver signal the next one at once, which a reset after the post
        // would lose, and the window would wait for ever.
        ResetEvent(event);
        // The windows are going: nothing is posted any more.
        if (t.stopOnWake && t.stop)
            break;
        if (wait == WAIT_OBJECT_0) {
            if (FindWindowA(nullptr, title.c_str())) {
                t.post();
                t.Log(3, " " + name + ":: PostMessage " + t.message + ", event %p\n", event);
            } else {
                t.Log(1, " " + name + ":: FindWindow \"%s\" failed !! \n", title.c_str());
            }
        } else {
            t.Log(1, " " + name + ":: WaitForSingleObject() return %d\n", wait);
            // A handle that cannot be waited on would spin.
            if (wait == WAIT_FAILED)
                break;
        }
    }
    CloseHandle(event);
    t.Log(3, " <-- " + name + "\n");
    // Last: whoever waits for the thread to end may go on from here.
    t.handle = nullptr;
    return 0;
}

// A start that comes while the previous thread of the event is still ending
// lets it end first, for a short while.
void WaitWhileStopping(const EventThread &t)
{
    for (DWORD waited = 0; t.handle.load() && t.stop.load() && waited < kStoppingWaitMs; waited += 10)
        Sleep(10);
}

// What the start-up thread works with, taken when it is started: the main
// thread may change the form's flag while the thread runs.
struct StartUpArgument {
    TFormMain *main;
    BOOL enable;
};

DWORD InitWiFidirectThread(LPVOID parameter)
{
    const StartUpArgument argument = *static_cast<StartUpArgument *>(parameter);
    delete static_cast<StartUpArgument *>(parameter);
    TFormMain *main = argument.main;
    DebugLog(3, "[QnUI] ---> InitWiFidirectThread\n");
    main->InitWiFidirect(argument.enable);
    DebugLog(3, "[QnUI] <--- InitWiFidirectThread\n");
    if (!main->StartUpCancelled())
        main->CheckAndInitWiFiDisplay();
    // Last: the form may go from here on.
    main->StartUpThreadEnded();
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
    return s_wiFiDisplayThread.handle.load() != nullptr;
}

HANDLE TFormMain::WiFiDisplayEvent() const
{
    return s_wiFiDisplayThread.handle.load();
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
    auto start = [&](EventThread &t) {
        WaitWhileStopping(t);
        if (t.handle.load())
            return;
        t.Log(3, std::string(">>") + t.kind + " create event<<\n");
        SECURITY_ATTRIBUTES attributes{};
        const BOOL secured = CreateMyDACL(&attributes);
        const HANDLE event = CreateEventA(secured ? &attributes : nullptr, FALSE, FALSE, t.eventName);
        if (!event) {
            result = GetLastError();
            t.Log(1, std::string(" CreateEvent \"") + t.eventName + "\" fail error = %d\n", result);
            return;
        }
        t.handle = event;
        t.Log(3, std::string(" CreateEvent \"") + t.eventName + "\" successfully!!( hwnd= 0x%x)\n",
              static_cast<unsigned>(reinterpret_cast<uintptr_t>(GetHandle())));
        t.stop = 0;
        if (HANDLE thread = CreateThread(nullptr, 0, &EventThreadRoutine, &t, 0, nullptr))
            CloseHandle(thread);
    };
    switch (type) {
    case 0: start(s_wiFiDirectThread); break;
    case 1:
        DebugLog(3, "[QnUI]>>WIFI_DIRECT stop event<<\n");
        if (HANDLE event = s_wiFiDirectThread.handle.load()) {
            const ULONG oid = QNWLAPI.nWinOS < 31 ? SET_P2P_EVENT_READY_XP : SET_P2P_EVENT_READY;
            const ULONG value = 0;
            const int r = QnCall(QNWLAPI.QNWL_OIDSetInfo, oid, &value, static_cast<ULONG>(sizeof value));
            DebugLog(3, "[QnUI] ---> set SET_P2P_EVENT_READY (%x , 0) return %d\n", oid, r);
            s_wiFiDirectThread.stop = 1;
            SetEvent(event);
        }
        break;
    case 2: start(s_wiFiDisplayThread); break;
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
    if (HANDLE event = s_wiFiDisplayThread.handle.load()) {
        DebugLog(3, "[QnUI][WDP]>>WIFI_DISPLAY stop event<<\n");
        s_wiFiDisplayThread.stop = 1;
        SetEvent(event);
    }
}

void TFormMain::WaitForEventThreadsToEnd()
{
    WaitWhileStopping(s_wiFiDirectThread);
    WaitWhileStopping(s_wiFiDisplayThread);
}

void TFormMain::EndThreads()
{
    EndStartUpThreads();
    for (EventThread *t : {&s_wiFiDirectThread, &s_wiFiDisplayThread}) {
        if (HANDLE event = t->handle.load()) {
            t->stop = 1;
            SetEvent(event);
        }
    }
}

void TFormMain::StartInitWiFidirectThread(BOOL enable)
{
    {
        std::lock_guard<std::mutex> lock(m_startUpMutex);
        if (m_bStartUpCancelled)
            return;
        ++m_nStartUpThreads;
    }
    auto *argument = new StartUpArgument{this, enable};
    if (HANDLE thread = CreateThread(nullptr, 0, &InitWiFidirectThread, argument, 0, nullptr)) {
        CloseHandle(thread);
    } else {
        delete argument;
        StartUpThreadEnded();
    }
}

void TFormMain::StartUpThreadEnded()
{
    std::lock_guard<std::mutex> lock(m_startUpMutex);
    --m_nStartUpThreads;
    m_startUpEnded.notify_all();
}

void TFormMain::EndStartUpThreads()
{
    std::unique_lock<std::mutex> lock(m_startUpMutex);
    m_bStartUpCancelled = true;
    m_startUpEnded.wait(lock, [this] { return m_nStartUpThreads == 0; });
}

void TFormMain::EnableOrDisableWiFiDirect(BOOL bWiFiDirect, BOOL bReadWiFiDirectFlag, BOOL bPopDeviceNameSetting,
                                          BOOL bWriteWiFiDirectFlag)
{
    if (FormWiFiDirect)
        FormWiFiDirect->EnableOrDisableWiFiDirect(bWiFiDirect, bReadWiFiDirectFlag, bPopDeviceNameSetting,
                                                  bWriteWiFiDirectFlag);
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

    // Off in the driver only: the stored switch is the user's, and comes
    // back on with the radio or where the mode and region allow it again.
    auto switchOff = [this] {
        OnMainThread([] {
            if (FormWiFiDirect)
                FormWiFiDirect->EnableOrDisableWiFiDirect(FALSE, FALSE, FALSE, FALSE);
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
        const HANDLE event = s_wiFiDirectThread.handle.load();
        m_nCountWaitInit = 0;
        // A form that goes stops the waiting for the library.
        r = static_cast<DWORD>(qn::RetryWhileNotReady(
            [&] {
                return StartUpCancelled() ? QNWL_ERROR_FAILURE
                                          : QnCallOr(QNWL_ERROR_FAILURE, QNWLAPI.QNWL_InitWifiDirect, event);
            },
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
    if (mode == static_cast<int>(OP_MODE_STA_WIFI_DIRECT))
        extap::StopGroupSharing();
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
            SwitchOffWiFiDirectRuledOut();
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

void TFormMain::SwitchOffWiFiDirectRuledOut()
{
    BOOL flag = 0;
    QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &flag);
    // Once, while it runs, and only on the readings of a radio that works.
    if (flag == 1 && FormWiFiDirect && FormWiFiDirect->m_bEnableWiFiDirect && qn::RadioUsable())
        FormWiFiDirect->EnableOrDisableWiFiDirect(FALSE, FALSE, FALSE, FALSE);
}

void TFormMain::TimerWiFiDirectWakeUpControlTimer(TObject *)
{
    DebugLog(3, "[QnUI] TimerWiFiDirectWakeUpControlTimer()\n");
    WiFiDirectWakeUpControlTimer->Enabled = false;
    m_bAsleep = false;
    if (QNWLAPI.nWinOS >= 41)
        CheckAndInitWiFiDirect();
    extap::BringAccessPointBack();
}

void TFormMain::TimerCheckCardTimer(TObject *)
{
    DebugLog(3, "[QnUI] --> TFormMain::TimerCheckCardTimer\n");
    TimerCheckCard->Enabled = false;
    OnDeviceChange(0);
    DebugLog(3, "[QnUI] <-- TFormMain::TimerCheckCardTimer\n");
}
