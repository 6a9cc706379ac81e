// The main window's adapter manager: detection and selection, card
// initialisation and the stored profile.
#include "shell/MainForm.h"

#include "core/DebugLog.h"
#include "core/Dumps.h"
#include "core/Helpers.h"
#include "core/ListRead.h"
#include "core/QnwlLib.h"
#include "core/Records.h"
#include "core/Settings.h"
#include "core/Text.h"
#include "direct/ExtendedAPSharing.h"
#include "direct/WiFiDirectForm.h"
#include "shell/SelectCardDialog.h"
#include "station/ProfileForm.h"

#include <cstring>
#include <vector>

namespace {

// More adapters than anyone plugs in; a larger count from the library is not believed.
constexpr ULONG kMaxAdapters = 64;

// Entries start right after the fixed header, so the cast is applied past it and the index counts
// whole ADAPTER_INFO records. The index is not checked here; callers keep it below the reported
// count. The pointer goes stale as soon as the vector is reassigned.
ADAPTER_INFO *AdapterAt(std::vector<BYTE> &list, ULONG index)
{
    return reinterpret_cast<ADAPTER_INFO *>(list.data() + ADAPTER_LIST_HEADER_SIZE) + index;
}

size_t ListBytes(ULONG capacity)
{
    return ADAPTER_LIST_HEADER_SIZE + static_cast<size_t>(capacity) * sizeof(ADAPTER_INFO);
}

// Reads the control block afresh on each call. The block starts zeroed, so a read that fills
// nothing in reports "off". Callers that must tell "off" from "could not be read" pass result and
// compare it with 1.
bool WiFiDirectEnabledInDriver(int *result = nullptr)
{
    WIFIDIRECT_CONTROL control{};
    const int r = QnCall(QNWLAPI.QNWL_ReadWifiDirectControl, &control);
    if (result)
        *result = r;
    return QnGetBits(control.Flags, WIFIDIRECT_CONTROL_Enable) != 0;
}

} // namespace

// Fills QNWLAPI.selectedAdapter and opens it in the library. The return value is the number of
// adapters found, but 0 also stands for a selection the library refused, so a caller cannot tell
// the two apart from the result.
int TFormMain::DetectAdapter()
{
    // Room for one adapter first, the usual case; the count is in the list's header.
    std::vector<BYTE> buffer;
    const qn::ListAnswer answer =
        qn::ReadSizedList("QNWL_GetAvailableAdapters", 1, kMaxAdapters, [&buffer](ULONG room, ULONG &count) {
            // The buffer is rebuilt for each attempt at the size asked for. Zeroing it means the
            // count read back below is 0 if the library writes nothing.
            buffer.assign(ListBytes(room), 0);
            auto *asked = reinterpret_cast<ADAPTER_LIST *>(buffer.data());
            const int r = QnCall(QNWLAPI.QNWL_GetAvailableAdapters, asked, room);
            count = asked->ulCount;
            return r;
        });
    // Taken only now because every attempt above may have moved the buffer; a pointer kept from
    // inside the lambda could dangle.
    auto *list = reinterpret_cast<ADAPTER_LIST *>(buffer.data());
    const int count = answer.ok ? static_cast<int>(answer.count) : 0;

    if (count < 1) {
        ClearAdapterTexts(QNWLAPI.selectedAdapter);
        return count;
    }
    if (count == 1) {
        QNWLAPI.selectedAdapter = *AdapterAt(buffer, 0);
    } else {
        int chosen = 0;
        DebugLog(3, "[QnUI] TFormMain::DetectAdapter: %d adapters, asking which one\n", count);
        if (FormSelectCard) {
            // The dialog borrows the local buffer for as long as it is shown. Both fields are
            // reset after it closes, since the buffer dies with this method.
            FormSelectCard->m_pAdapterList = list;
            FormSelectCard->m_nAdapterCount = count;
            // ShowModal keeps dispatching messages, so other handlers can run before it returns;
            // the flag tells them that no adapter has been settled on yet.
            m_bSelectingAdapter = 1;
            if (!FormSelectCard->Visible)
                FormSelectCard->ShowModal();
            m_bSelectingAdapter = 0;
            chosen = FormSelectCard->m_nSelectedIndex;
            FormSelectCard->m_pAdapterList = nullptr;
            FormSelectCard->m_nAdapterCount = 0;
        }
        // An index outside the list falls back to the first adapter: with 3 adapters, both -1 and
        // 3 become 0. AdapterAt relies on this check.
        if (chosen < 0 || chosen >= count)
            chosen = 0;
        QNWLAPI.selectedAdapter = *AdapterAt(buffer, static_cast<ULONG>(chosen));
    }
    // From here on the library may call qsCallBackFunc on its own thread. selectedAdapter has
    // already been overwritten when this fails, so the 0 returned is the sole sign that the
    // adapter is not open.
    if (QnCall(QNWLAPI.QNWL_AdapterSelect, &QNWLAPI.selectedAdapter, &qsCallBackFunc, Application->Handle) != 1)
        return 0;
    return count;
}

// Brings the driver in line with the stored settings, in a fixed order: who manages the
// connection, then the operating mode, the country region, the radio, and last the Wi-Fi Display
// event. The mode step may start a relaunch of the program.
void TFormMain::InitCard(BOOL)
{
    DebugLog(3, "[QnUI] --> InitCard\n");
    const int winOS = QNWLAPI.nWinOS;

    if (winOS >= 21) {
        // Preset to 1 and passed by address, so the library can change the choice. It is acted on
        // only when the call does not return success. A value of 0 switches to Zero Config unless
        // QNWL_IsZeroConfig already answers 2; any other value switches back only if it does
        // answer 2.
        ULONG configTool = 1;
        if (QnCall(QNWLAPI.QNWL_RunOnceInitConfigTool, &configTool) != QNWL_ERROR_SUCCESS) {
            DebugLog(3, "[QnUI] QNWL_RunOnceInitConfigTool() return not QNWL_ERROR_SUCCESS\n");
            if (configTool == 0) {
                if (QnCall(QNWLAPI.QNWL_IsZeroConfig) != 2) {
                    DebugLog(3, "[QnUI] ConfigToolSelect is 0, call OnTraySwitchZeroConfig()\n");
                    OnTraySwitchZeroConfig(this);
                }
            } else if (QnCall(QNWLAPI.QNWL_IsZeroConfig) == 2) {
                DebugLog(3, configTool == 1
                                ? "[QnUI] ConfigToolSelect is 1, call OnTraySwitchQnconfig()\n"
                                : "[QnUI] ConfigToolSelect is neither 0 nor 1, call OnTraySwitchQnconfig()\n");
                OnTraySwitchQnconfig(this);
            }
        }
    }

    // Asked again rather than remembered, because the switch above may have changed the answer.
    if (winOS < 31 && QnCall(QNWLAPI.QNWL_IsZeroConfig) == 2 && QnCall(QNWLAPI.QNWL_IsWpaCapable) != 0) {
        DebugLog(3, "[QnUI] Is ZeroConfig, call QNWL_Release()\n");
        QnCall(QNWLAPI.QNWL_Release);
    }

    QnCall(QNWLAPI.QNWL_RunOnceInitConfigTxBurst);
    QNWLAPI.bAllowBW40InBGBand = QnCall(QNWLAPI.QNWL_CheckIfAllowBW40InBGBand);
    QNWLAPI.bAllowBW40InABand = QnCall(QNWLAPI.QNWL_CheckIfAllowBW40InABand);

    int mode = QnCall(QNWLAPI.QNWL_QueryOPMode);
    DebugLog(3, "[QnUI] InitCard:: QNWL_QueryOPMode() return value = %d\n", mode);

    // Below 41 station mode is the sole mode accepted at start, so any other is overwritten and
    // the stored mode is not consulted. Connection sharing is turned off even if the mode could
    // not be set.
    if (winOS < 41) {
        if (mode == static_cast<int>(OP_MODE_STATION)) {
            DebugLog(3, "[QnUI] InitCard:: QNWL_QueryOPMode() is OP_MODE_STATION\n");
        } else {
            DebugLog(3, "[QnUI] InitCard:: QNWL_QueryOPMode() is not OP_MODE_STATION, call "
                        "QNWL_SetAndWriteOPMode(OP_MODE_STATION)\n");
            const BOOL set = QnCall(QNWLAPI.QNWL_SetAndWriteOPMode, OP_MODE_STATION);
            QnCall(QNWLAPI.QNWL_DisableICS);
            if (!set)
                DebugLog(3, "[QnUI] InitCard:: QNWL_SetAndWriteOPMode() return FALSE\n");
        }
    } else {
        // Kept unchanged through the switch below: mode says where the driver ended up, stored
        // says where it was meant to be. Comparing the two shows which leftovers need clearing.
        const int stored = QnCall(QNWLAPI.QNWL_ReadOpMode);
        DebugLog(3, "[QnUI] InitCard:: QNWL_ReadOpMode() return value = %d\n", stored);
        if (mode != stored) {
            DebugLog(3,
                     "[QnUI] InitCard:: QNWL_ReadOpMode()= %d and QNWL_QueryOPMode() = %d, call "
                     "QNWL_SetAndWriteOPMode()\n",
                     stored, mode);
            QnCall(QNWLAPI.QNWL_SetAndWriteOPMode, static_cast<ULONG>(stored));
            // Queried again because the driver may not have taken the stored mode; the switch must
            // follow the mode really in force.
            mode = QnCall(QNWLAPI.QNWL_QueryOPMode);
            DebugLog(3, "[QnUI] InitCard:: QNWL_QueryOPMode() = %d <--- QNWL_SetAndWriteOPMode()\n", mode);
        }
        switch (mode) {
        case static_cast<int>(OP_MODE_STATION):
            DebugLog(3, "[QnUI] InitCard:: Driver OP Mode is OP_MODE_STATION\n");
            DebugLog(3, "[QnUI] InitCard:: Set m_bHideAPButton as TRUE\n");
            m_bHideAPButton = 1;
            // A non-zero stored mode here means the driver stayed in station mode despite the
            // write above. With stored = 2, for example, the hosted network is stopped, then the
            // DHCP server and any connection sharing, and the program relaunches itself. With
            // stored = 3 the Wi-Fi Direct group owner is stopped instead of the hosted network.
            if (stored == 1 || stored == 2) {
                DebugLog(3, "[QnUI] InitCard:: call QNWL_HostedNetworkStopUsing()\n");
                QnCall(QNWLAPI.QNWL_HostedNetworkStopUsing);
            } else if (stored == 3) {
                if (FormWiFiDirect)
                    FormWiFiDirect->EnableOrDisableWiFiDirect(FALSE, FALSE, FALSE, FALSE);
                DebugLog(3, "[QnUI] InitCard:: call QNWL_StopWifiDirectGO()\n");
                QnCall(QNWLAPI.QNWL_StopWifiDirectGO);
            }
            if (stored != 0) {
                DebugLog(3, "[QnUI] InitCard:: call QNWL_DisableDhcpServer()\n");
                QnCall(QNWLAPI.QNWL_DisableDhcpServer);
                if (QnCall(QNWLAPI.QNWL_IsEnableICS))
                    QnCall(QNWLAPI.QNWL_DisableICS);
                RelaunchSelf();
            }
            break;
        // Plain access point mode is not kept on this path: its services are stopped, station mode
        // is written, the Windows profiles are deleted and the relaunch tool is started. The
        // result of the mode change is only logged, so the later steps run either way.
        case static_cast<int>(OP_MODE_AP): {
            DebugLog(3, "[QnUI] InitCard:: Driver OP Mode is OP_MODE_AP\n");
            DebugLog(3, "[QnUI] InitCard:: call QNWL_DisableDhcpServer()\n");
            QnCall(QNWLAPI.QNWL_DisableDhcpServer);
            if (QnCall(QNWLAPI.QNWL_IsEnableICS))
                QnCall(QNWLAPI.QNWL_DisableICS);
            const BOOL r = QnCall(QNWLAPI.QNWL_SetAndWriteOPMode, OP_MODE_STATION);
            DebugLog(3, "[QnUI] InitCard:: ---> QNWL_SetAndWriteOPMode(OP_MODE_STATION) = 0x%x\n", r);
            QnCall(QNWLAPI.QNWL_WlanDeleteAllWindowsProfiles);
            StartRelaunchTool({});
            break;
        }
        case static_cast<int>(OP_MODE_APCLIENT):
            DebugLog(3, "[QnUI] InitCard:: Driver OP Mode is OP_MODE_APCLIENT\n");
            m_bHideAPButton = 0;
            extap::NoteAccessPointAtStart();
            // With the radio off the DHCP server waits for the access point,
            // which comes back with it.
            if (QnCall(QNWLAPI.QNWL_IsEnableICS) && qn::RadioUsable())
                ::StartEnableDHCPThread();
            break;
        // Sharing left on from an earlier mode is switched off here, and the access point button
        // stays hidden.
        case static_cast<int>(OP_MODE_STA_WIFI_DIRECT):
            DebugLog(3, "[QnUI] InitCard:: Driver OP Mode is OP_MODE_STA_WIFI_DIRECT\n");
            if (QnCall(QNWLAPI.QNWL_IsEnableICS))
                QnCall(QNWLAPI.QNWL_DisableICS);
            m_bHideAPButton = 1;
            break;
        // An unlisted mode leaves m_bHideAPButton as it was.
        default: break;
        }
    }

    DebugLog(3, "[QnUI] InitCard --> QNWL_VerifyCountryRegion\n");
    QnCall(QNWLAPI.QNWL_VerifyCountryRegion);
    DebugLog(3, "[QnUI] InitCard <-- QNWL_VerifyCountryRegion\n");

    // QNWL_ReadRadioStatus is the software switch alone. The XP driver is
    // handed it again at each start, but not while the hardware switch is off:
    // the user's switches are then left exactly as they are.
    const int radio = QnCall(QNWLAPI.QNWL_ReadRadioStatus);
    // Both start as "on", so a query that fills nothing in does not look like a switch turned off.
    ULONG hw = 1, sw = 1;
    QnCall(QNWLAPI.QNWL_QueryHWAndSWRadioState, &hw, &sw);
    // From 31 upwards the write happens only on a mismatch: stored 0 with a driver state of 1
    // writes 0, while 1 and 1 writes nothing. Below 31 the stored value is written whenever the
    // hardware switch is on, matching or not.
    if (winOS < 31 ? hw != 0 : static_cast<ULONG>(radio) != sw) {
        DebugLog(3, "[QnUI] QNWL_ReadRadioStatus() return %d, call QNWL_SetAndWriteRadioState(%d)\n", radio, radio);
        QnCall(QNWLAPI.QNWL_SetAndWriteRadioState, radio);
    }

    // Comes after the radio write, so the check sees the final state.
    CheckRadioStatus();
    CreateWDPEvent(1);
    DebugLog(3, "[QnUI] <-- InitCard\n");
}

// Decides whether Wi-Fi Direct is offered at all and restarts it if the driver has it enabled. It
// sets m_bHideWiFiDirect, which CheckAndInitWiFiDisplay reads, so it has to run before that
// method.
void TFormMain::CheckAndInitWiFiDirect()
{
    DebugLog(3, "[QnUI] --> TFormMain::CheckAndInitWiFiDirect()\n");
    ++m_nWiFiDirectChecks;
    int mode = QnCall(QNWLAPI.QNWL_QueryOPMode);
    const int stored = QnCall(QNWLAPI.QNWL_ReadOpMode);
    // The mode can have drifted from the stored one since InitCard, so it is aligned again and
    // re-read before the decision below depends on it.
    if (mode != stored) {
        const BOOL r = QnCall(QNWLAPI.QNWL_SetAndWriteOPMode, static_cast<ULONG>(stored));
        DebugLog(3, "[QnUI] InitCard:: QNWL_SetAndWriteOPMode() return value = %d\n", r);
        mode = QnCall(QNWLAPI.QNWL_QueryOPMode);
    }

    // The library is asked about support last, and only if the mode and the Windows type already
    // allow the feature.
    const bool offered =
        (mode == 0 || mode == 3) && QNWLAPI.nWinType != 14 && QnCall(QNWLAPI.QNWL_IsSupportWiFiDirect) != 0;
    if (!offered) {
        DebugLog(1,
                 "[QnUI] TFormMain::InitWiFidirect: ulDrvOpmode = %d ; QNWLAPI.nWinType =%d--->  hide  WiFi "
                 "Direct tab\n",
                 mode, QNWLAPI.nWinType);
        m_bHideWiFiDirect = 1;
        // With stored mode 2 the access point button is shown even though the Wi-Fi Direct tab is
        // hidden.
        if (QnCall(QNWLAPI.QNWL_ReadOpMode) == 2)
            m_bHideAPButton = 0;
        DebugLog(3, "[QnUI] <-- TFormMain::CheckAndInitWiFiDirect()\n");
        return;
    }

    m_bHideWiFiDirect = 0;
    int result = 0;
    const bool enabled = WiFiDirectEnabledInDriver(&result);
    DebugLog(3, "[QnUI] InitCard:: QNWLAPI.QNWL_ReadWifiDirectControl dwResult = %d\n", result);
    if (result == 1) {
        DebugLog(3, "[QnUI] InitCard:: WiFiDirectSetting.WiFiDirectControl.field.Enable = %d\n", enabled ? 1 : 0);
        if (enabled) {
            DebugLog(3, "[QnUI] InitCard:: ---> InitWiFidirectThread()\n");
            // Turned off before the thread starts, so that initialisation begins from a disabled
            // state. The flag is cleared first because its value is what the thread is started
            // with.
            QnCall(QNWLAPI.QNWL_DisableWifiDirect);
            m_bEnableWiFiDirectAfterInit = 0;
            StartInitWiFidirectThread(m_bEnableWiFiDirectAfterInit);
            DebugLog(3, "[QnUI] InitCard:: <--- InitWiFidirectThread()\n");
        }
    }
    DebugLog(3, "[QnUI] <-- TFormMain::CheckAndInitWiFiDirect()\n");
}

// Rewrites the stored Wi-Fi Display settings and applies them. It stops early if Wi-Fi Direct is
// hidden, if a successful read says it is disabled, or if the display mode is not enabled. A
// failed read of the control block does not stop it.
void TFormMain::CheckAndInitWiFiDisplay()
{
    DebugLog(3, "[QnUI][WDP] --> TFormMain::CheckAndInitWiFiDisplay()\n");
    if (m_bHideWiFiDirect) {
        DebugLog(3, "[QnUI][WDP] --> m_bHideWiFiDirect=%d, don't enable return\n", m_bHideWiFiDirect.load());
        return;
    }
    int result = 0;
    const bool enabled = WiFiDirectEnabledInDriver(&result);
    DebugLog(3, "[QnUI][WDP] QNWLAPI.QNWL_ReadWifiDirectControl dwResult = %d\n", result);
    if (result == 1) {
        DebugLog(3, "[QnUI][WDP] InitCard:: WiFiDirectSetting.WiFiDirectControl.field.Enable = %d\n", enabled ? 1 : 0);
        if (!enabled) {
            DebugLog(3, "[QnUI][WDP] WiFiDirectControl.field.Enable =%d, return don't enable Wi-Fi display\n", 0);
            return;
        }
    }

    WDP_CONFIG config{};
    QnCall(QNWLAPI.QNWL_ReadWDPConfig, &config);
    if (config.ConfigMode != CONFIG_MODE_WDP_ENABLED)
        return;
    config.ControlPort = 7236;
    // Only the bits named below change; the rest keep their stored values. Starting from 0x03FD,
    // the steps give 0x03F1, 0x03D1, 0x0391 and 0x0091, and the TDLS bit then leaves 0x0091 when
    // on or 0x0011 when off.
    USHORT devInfo = config.DevInfo;
    devInfo &= static_cast<USHORT>(~(0x0004 | 0x0008));          // no coupled sink
    // Session availability is a two-bit field, so both bits are cleared before the new value goes
    // in; a stored 0x0020 would otherwise turn into 0x0030.
    devInfo = static_cast<USHORT>((devInfo & ~0x0030) | 0x0010); // session available
    devInfo &= static_cast<USHORT>(~0x0040);                     // no service discovery
    devInfo &= static_cast<USHORT>(~(0x0100 | 0x0200));          // no content protection, no time sync
    const std::string tdls = ReadINIStr(IniKeys::TDLS);
    // atoi gives 0 for text that does not start with a number, so TDLS stays off unless the
    // setting is a non-zero number.
    const int useTDLS = std::atoi(tdls.c_str());
    DebugLog(3, "[QnUI][WDP] iUseTDLS=%d\n", useTDLS);
    devInfo = static_cast<USHORT>(useTDLS ? (devInfo | 0x0080) : (devInfo & ~0x0080));
    config.DevInfo = devInfo;
    // Sets the low four bits and keeps the others, so 0x20 becomes 0x2F.
    config.Capability |= 0x0F;
    DebugLog(4, "[QnUI][WDP] CONFIG_MODE_WDP_ENABLED\n");
    const int r = QnCall(QNWLAPI.QNWL_WriteAndSetWDPConfig, &config, 1u);
    DebugLog(3,
             "[QnUI][WDP] Call QNWL_WriteAndSetWDPConfig: ConfigMode = %d, DevInfo = 0x%X, ControlPort = %d. "
             "Ret = %d\n",
             config.ConfigMode, config.DevInfo, config.ControlPort, r);
}

// Makes sure the status event and its thread exist, then hands the event to the driver, retrying
// while the driver is not ready. Nothing is returned: a failure shows up only in the log.
void TFormMain::CreateWDPEvent(BOOL isCreate)
{
    DebugLog(3, "[QnUI][WDP][CreateWDPEvent]-> isCreate=%d\n", isCreate);
    // An event that already exists counts as success, so repeated calls do not create a second
    // event and thread.
    const DWORD created = WiFiDisplayEventExists() ? 1 : CreateEventAndStartThread(2);
    if (created != 1) {
        DebugLog(1, "[QnUI][WDP] TFormMain::CreateWDPEvent <--- CreateWiFiDisplayStatusEvent() return %d\n", created);
        return;
    }
    const HANDLE event = WiFiDisplayEvent();
    m_nCountWaitInit = 0;
    const int res = qn::RetryWhileNotReady(
        [&] { return QnCallOr(QNWL_ERROR_FAILURE, QNWLAPI.QNWL_InitWifiDisplay, event); },
        [&](int result, int retries) {
            // Publishes the retry count while the wait is still going on; it is reset to 0 before
            // and after, so a non-zero value means a retry is under way.
            m_nCountWaitInit = retries;
            DebugLog(3, "[QnUI][WDP] After retry QNWL_InitWifiDisplay(), dwResult = %d m_nCountWaitInit = %d \n",
                     result, m_nCountWaitInit.load());
        });
    m_nCountWaitInit = 0;
    DebugLog(3,
             "[QnUI][WDP] TFormMain::CreateWDPEvent <--- QNWLAPI.QNWL_InitWifiDisplay() return %d; "
             "m_nCountWaitInit = %d\n",
             res, m_nCountWaitInit.load());
}

// Hands over the existing event once, without creating it or retrying. The -1 for a missing event
// is returned before the library is called.
int TFormMain::SetWDPEventHandleToDriver()
{
    DebugLog(1, "[QnUI][WDP] SetWDPEventHandleToDriver->\n");
    if (!WiFiDisplayEventExists()) {
        DebugLog(1, "[QnUI][SetWDPEventHandleToDriver] m_hWiFiDisplayStatusEvent= %d error\n", 0);
        return -1;
    }
    DebugLog(1, "[QnUI][WDP] Call m_hWiFiDisplayStatusEvent\n");
    return QnCallOr(QNWL_ERROR_FAILURE, QNWLAPI.QNWL_InitWifiDisplay, WiFiDisplayEvent());
}

// Builds the stored profile in m_pRegProfData in layers: defaults, CCX2 control, optional advanced
// settings, then the active profile read by name. With bConnect equal to 1 the result is queued
// for connection. The order matters, because later reads are handed the same structure and may
// replace earlier values.
void TFormMain::InitCard_SetOidFromReg(BOOL bSetAdvance, BOOL bConnect)
{
    DebugLog(3, "[QnUI] --> TFormMain::InitCard_SetOidFromReg\n");
    // No result is requested here, so a control block that cannot be read counts as Wi-Fi Direct
    // being off and loading goes on.
    if (QNWLAPI.nWinOS < 31 && WiFiDirectEnabledInDriver()) {
        DebugLog(3, "[QnUI] <--  FormMain::InitCard_SetOidFromReg <-- P2P Enabled so dont set wlanprofile return \n");
        return;
    }
    // The credential prompts clear this flag while they wait for the user and set it again on OK,
    // so a stored profile does not get in the way of a login being typed.
    if (!m_bReConnect) {
        DebugLog(3, "[QnUI] m_bReConnect is FALSE!\n");
        DebugLog(3, "[QnUI] <-- TFormMain::InitCard_SetOidFromReg\n");
        return;
    }
    if (!m_pRegProfData)
        return;
    *m_pRegProfData = QNWLAPI.defaultProfile;
    // A reference, not a copy: each read below writes straight into the profile that is queued at
    // the end.
    WLANPROFILE &profile = *m_pRegProfData;

    DebugLog(3, "[QnUI] call QNWL_ReadCCX2Cont()\n");
    QnCall(QNWLAPI.QNWL_ReadCCX2Cont, &profile.ccx2Control);
    DebugLog(3, "[QnUI] QNWL_ReadCCX2Cont() return...\n");
    DumpCCX2Ctrl(&profile.ccx2Control);

    if (bSetAdvance) {
        DebugLog(3, "[QnUI] bSetAdvance is TRUE\n");
        ADVANCE_CONFIG_DATA config{};
        DebugLog(3, "[QnUI] call QNWL_ReadAdvanceCfgData()\n");
        QnCall(QNWLAPI.QNWL_ReadAdvanceCfgData, &config);
        DebugLog(3, "[QnUI] call QNWL_ReadAdvanceCfgData() return...\n");
        DumpAdvanceCfg(&config);
        ADVANCE_OID oid{};
        // The OID form is built for the dump; the library is handed config itself.
        BuildAdvanceOID(config, oid);
        DebugLog(3, "[QnUI] Before call QNWL_SetAdvanceSetting()...\n");
        DumpAdvanceOID(&oid);
        DebugLog(3, "[QnUI] call QNWL_SetAdvanceSetting()\n");
        QnCall(QNWLAPI.QNWL_SetAdvanceSetting, &config);
        // Queried after the advanced settings are applied, so the profile records the station
        // configuration that results from them.
        QnCall(QNWLAPI.QNWL_QuerySTAConfig, &profile.configSta);
        // The A band region goes in the high byte and the other region in the low one: 7 and 1
        // give 7 * 256 + 1 = 1793.
        profile.nCountryRegion = static_cast<LONG>(config.CountryRegionABand * 256 + config.CountryRegion);
    }

    if (FormProfile)
        FormProfile->m_bActiveProfile = 0;
    // Zeroed so that a failed read leaves an empty name, which is then reported as no active
    // profile.
    char name[128] = {};
    DebugLog(3, "[QnUI] call QNWL_ReadActiveProfileName()\n");
    QnCall(QNWLAPI.QNWL_ReadActiveProfileName, name);
    DebugLog(3, "[QnUI] call QNWL_ReadProfileData()\n");
    QnCall(QNWLAPI.QNWL_ReadProfileData, &profile, name);
    const std::string active(qn::FieldText(name));
    if (FormProfile) {
        FormProfile->m_bActiveProfile = active.empty() ? 0 : 1;
        FormProfile->m_strProfile = active;
        DebugLog(3, "[QnUI] FormProfile->m_bActiveProfile = %d, FormProfile->m_strProfile = %s\n",
                 FormProfile->m_bActiveProfile, active.c_str());
    }

    // Set after QNWL_ReadProfileData, which receives the whole structure and could overwrite it.
    profile.bSetAdvance = bSetAdvance;

    // Reconnecting would drop a link that single sign-on has already brought up, so a connected
    // SSO profile is loaded but not queued.
    if (QNWLAPI.nWinOS >= 31 && (profile.ssoInfo.Flags & PROF_SSO_USE_SSO)) {
        WLAN_STATUS status{};
        WLAN_STATUS_SELECT select{{0, 0, 0, 1, 0}};
        QnCall(QNWLAPI.QNWL_QueryWLANStatus, &status, select);
        if (status.status == QnStatus_Connected) {
            DebugLog(3, "[QnUI] wLanStatus.status = QnStatus_Connected and enable SSO feature on Vista later. "
                        "Don't reconnect the profile.\n");
            DebugLog(3, "[QnUI] <-- TFormMain::InitCard_SetOidFromReg\n");
            return;
        }
    }

    // Tests for exactly 1, so another non-zero BOOL loads the profile without connecting.
    if (bConnect == 1) {
        DebugLog(3, "[QnUI] bConnect is TRUE\n");
        DebugLog(3, "[QnUI] Insert profile type action!\n");
        // The action carries the profile's address as an integer, so every field has to be filled
        // in before this point.
        InsertAction(actionTypeProfile, reinterpret_cast<std::uintptr_t>(m_pRegProfData));
    }
    DebugLog(3, "[QnUI] <-- TFormMain::InitCard_SetOidFromReg\n");
}
