// The Wi-Fi Direct window's device commands, its answers to the driver's
// negotiation, WPS and connection-request events, the progress box,
// persistent groups with the automatic rejoin, and the link's address.
#include "core/DebugLog.h"
#include "core/Dumps.h"
#include "core/Helpers.h"
#include "core/MenuHelpers.h"
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "direct/ExtendedAPSharing.h"
#include "direct/WiFiDirectForm.h"
#include "direct/WiFiDirectMediaSharingForm.h"
#include "direct/WiFiDirectProfileForm.h"
#include "direct/WiFiDirectSettingForm.h"
#include "platform/win32/Time.h"
#include "ui/MainWindow.h"
#include "ui/MessageHelpers.h"
#include "ui/ProgressMsgForm.h"
#include "ui/ResourceForm.h"
#include "ui/ShellNotify.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// A companion window opens to the right of the Wi-Fi Direct window when that
// stands alone, else below the main window.
void ShowBeside(TCustomForm *window, const TCustomForm &wifiDirect)
{
    if (!window)
        return;
    if (QNWLAPI.bWiFiDirectStandAlone) {
        window->Top = wifiDirect.Top;
        window->Left = wifiDirect.Left + wifiDirect.Width;
    } else if (TCustomForm *main = TFormBase::MainForm()) {
        window->Top = main->Top + main->Height;
        window->Left = main->Left;
    }
    window->Show();
}

// The driver's answer goes to the log and no further. A caller that has to act on a refusal calls
// the library itself, as BringAutonomousGroupBack does.
void SetConfig(const WIFIDIRECT_WPSE_PROFILE &record, const char *what)
{
    const int r = QnCall(QNWLAPI.QNWL_SetWifiDirectWpseConfig, &record);
    DebugLog(3, "[QnUI] %s: QNWL_SetWifiDirectWpseConfig(%u) return %d\n", what,
             static_cast<unsigned>(record.ConfigMode), r);
}

// One peer in the record's lists.
void PutPeer(WIFIDIRECT_WPSE_PROFILE &record, const _DEVICE_ENTRY &device)
{
    // A longer name is cut to the field. The callers pass a zeroed record, so a shorter one is
    // followed by zeros.
    const ULONG length = std::min<ULONG>(device.ulStringLen, sizeof record.PeerName[0]);
    std::memcpy(record.PeerName[0], device.chDeviceName, length);
    record.PeerNameCount = 1;
    std::memcpy(record.PeerMac[0], device.chMacAddr, sizeof record.PeerMac[0]);
    record.PeerMacCount = 1;
}

// The name of the first stored profile whose first peer is `mac`.
std::string ProfileOfPeer(const UCHAR *mac)
{
    // Profiles are compared by their first peer address and the first match in stored order wins.
    // An empty result means no match, on which the persistence methods below do nothing.
    for (const WIFIDIRECT_WPSE_PROFILE &p : qn::ReadWpseProfiles())
        if (std::memcmp(p.PeerMac[0], mac, 6) == 0)
            return RecordText(p.ProfileName, sizeof p.ProfileName);
    return {};
}

} // namespace

// ShowModal returns when the wizard has closed, so callers read m_bOK right after this as the
// user's answer.
void TFormWiFiDirect::RunWizard(int action)
{
    if (!FormWiFiDirectSetting)
        return;
    FormWiFiDirectSetting->m_enumActionTpye = action;
    FormWiFiDirectSetting->Left = Left + Width / 2;
    FormWiFiDirectSetting->Top = Top + Height / 4;
    FormWiFiDirectSetting->ShowModal();
}

// Sends the scan request under this computer's name, then blocks the menu's scan entry until
// TimerDisableScan fires. OnDisconnect also ends here, so leaving a group starts a new scan.
void TFormWiFiDirect::OnScan(TObject *Sender)
{
    WIFIDIRECT_WPSE_PROFILE record{};
    record.ConfigMode = CONFIG_MODE_SCAN;
    record.DeviceNameLength = std::min<ULONG>(MyDeviceData.ulStringLen, sizeof record.DeviceName);
    std::memcpy(record.DeviceName, MyDeviceData.chDeviceName, record.DeviceNameLength);
    SetConfig(record, "OnScan");
    // The scan entry is taken to be the first of the menu; the count is checked because the menu
    // may still be empty.
    if (MyPopupMenu->Items->Count > 0)
        MyPopupMenu->Items->Items[0]->Enabled = false;
    m_bDisableScan = 1;
    TimerDisableScan->Enabled = true;
}

// One tick for each scan: it switches itself off, allows scanning again and then drops the peers
// that the scan did not confirm.
void TFormWiFiDirect::TimerDisableScanTimer(TObject *Sender)
{
    TimerDisableScan->Enabled = false;
    m_bDisableScan = 0;
    if (MyPopupMenu->Items->Count > 0)
        MyPopupMenu->Items->Items[0]->Enabled = true;
    ForgetUnconfirmedPeers();
}

// A toggle: with the group on, the same command takes the way of OnDisconnect, which also records
// the end of the group in the store.
void TFormWiFiDirect::OnAutonomousGO(TObject *Sender)
{
    if (m_bEnableAutonomousGO) {
        OnDisconnect(Sender);
        return;
    }
    // A group started by hand belongs to no Wi-Fi Display request, so one left from earlier must
    // not be tied to it.
    m_WiFiDisplayRequest = {};
    RunWizard(ACTION_AUTONOMOUSGO);
    // Only a confirmed wizard marks the group as on. The record the wizard filled is stored, so
    // that BringAutonomousGroupBack can send the same set-up later.
    if (m_bOK) {
        m_bEnableAutonomousGO = 1;
        if (FormWiFiDirectSetting)
            extap::AutonomousGroupStarted(FormWiFiDirectSetting->m_data_WIFIDIRECT_WPSE_Profile);
    }
}

// Sends the stored set-up of the user's group to the driver again. m_bAutonomousGroupDropped says
// whether a try is still owed: it stays set while the radio is unusable, is cleared once a try is
// made or there is nothing to bring back, and is set again if the radio goes during the try.
void TFormWiFiDirect::BringAutonomousGroupBack()
{
    WIFIDIRECT_WPSE_PROFILE record{};
    if (!m_bEnableWiFiDirect || !extap::AutonomousGroupOn() || !extap::AutonomousGroupSetUp(record)) {
        m_bAutonomousGroupDropped = 0;
        return;
    }
    // The flag is left as it is here, so a drop noted earlier still makes BringDroppedGroupBack
    // try when the radio is back.
    if (!qn::RadioUsable())
        return;
    m_bAutonomousGroupDropped = 0;
    // An address query that succeeds is taken as proof of a running group, and sending the set-up
    // then would disturb it.
    WIFIDIRECT_IP_INFO info{};
    if (QnCall(QNWLAPI.QNWL_GetWifiDirectIP, &info) == QNWL_ERROR_SUCCESS) {
        DebugLog(3, "[QnUI] BringAutonomousGroupBack: this computer is in a group\n");
        return;
    }
    // The stored record keeps the SSID, key and channel; the mode is set anew so that the driver
    // treats it as a connect request.
    record.ConfigMode = CONFIG_MODE_CONNECT;
    const int r = QnCall(QNWLAPI.QNWL_SetWifiDirectWpseConfig, &record);
    DebugLog(3, "[QnUI] BringAutonomousGroupBack: QNWL_SetWifiDirectWpseConfig return %d\n", r);
    if (r != QNWL_ERROR_SUCCESS && !qn::RadioUsable()) {
        // The radio went again meanwhile: the group waits for it.
        m_bAutonomousGroupDropped = 1;
        return;
    }
    // Refused although the radio is usable: the dropped flag stays cleared, so
    // BringDroppedGroupBack does not repeat the try and the balloon is shown once for it.
    if (r != QNWL_ERROR_SUCCESS) {
        DebugLog(1, "[QnUI] BringAutonomousGroupBack: the autonomous group stays off the air\n");
        extap::SayStaysOff(kGroupNotBackMessage, UIStr(STR_BtnHintWiFiDirect));
        return;
    }
    // The wizard did not run here, so the window's own state is set from the record: the group as
    // on, its intent and its SSID, which is cut to the field's size.
    m_bEnableAutonomousGO = 1;
    m_nSetIntentIndex = static_cast<int>(record.GoIntentIdx);
    m_strGroupSSID.assign(reinterpret_cast<const char *>(record.Ssid),
                          std::min<size_t>(record.SsidLength, sizeof record.Ssid));
    ShowMyInfo();
}

// The driver ended the group, not the user. So AutonomousGroupEnded is not called, the store still
// says on, and the group can be brought back, unlike after OnDisconnect.
void TFormWiFiDirect::AutonomousGroupDropped()
{
    // The window shows what the driver has: no group of this computer's.
    m_bEnableAutonomousGO = 0;
    m_strGroupSSID.clear();
    if (extap::AutonomousGroupOn()) {
        DebugLog(3, "[QnUI] The driver ended the autonomous group the user started\n");
        m_bAutonomousGroupDropped = 1;
    }
    // The window is refreshed before the try, so it shows no group if the try has to wait or is
    // refused; a successful one refreshes it again.
    ShowMyInfo();
    BringDroppedGroupBack();
}

// Does nothing unless a drop was noted, so it can be called at each change of the radio without
// starting a group nobody lost.
void TFormWiFiDirect::BringDroppedGroupBack()
{
    if (m_bAutonomousGroupDropped)
        BringAutonomousGroupBack();
}

// The user's own end of a link or group: the driver is told first, then sharing, the progress box
// and the window's state follow.
void TFormWiFiDirect::OnDisconnect(TObject *Sender)
{
    WIFIDIRECT_WPSE_PROFILE record{};
    record.ConfigMode = CONFIG_MODE_DISCONNECT;
    SetConfig(record, "OnDisconnect");
    m_WiFiDisplayRequest = {};
    // The DHCP and sharing set-up must not outlive the group it served; the query avoids a
    // switch-off when sharing is not on.
    if (QnCall(QNWLAPI.QNWL_IsEnableICS))
        QnCall(QNWLAPI.QNWL_DisableICS);
    m_WiFiDirectQnstatus = static_cast<int>(QnStatus_Disconnected);
    StartWiFiDirectProgress(FALSE, 0);
    m_bEnableAutonomousGO = 0;
    // Marks the group as ended in the store. Without it the next return of the radio would put
    // back a group the user has just left.
    extap::AutonomousGroupEnded();
    OnScan(Sender);
}

// The new setting is the opposite of what the library reports, not of a copy kept here. The
// query's variable starts at 0, so if nothing is written to it, persistence is switched on.
void TFormWiFiDirect::OnP2PPersistEnableDisable(TObject *Sender)
{
    BOOL persist = 0;
    QnCall(QNWLAPI.QNWL_QueryP2PPersistState, &persist);
    if (FormWiFiDirectSetting)
        FormWiFiDirectSetting->FrameWiFiDirectSettingWPS->m_bPersist = persist;
    QnCall(QNWLAPI.QNWL_SetAndWriteP2PPersist, persist ? FALSE : TRUE);
    if (FormWiFiDirectProfile)
        FormWiFiDirectProfile->RefreshProfileList();
}

// Names the selected device as the one peer of the record. Unlike a connect it neither opens the
// wizard nor starts the progress box.
void TFormWiFiDirect::OnProvision(TObject *Sender)
{
    WIFIDIRECT_WPSE_PROFILE record{};
    record.ConfigMode = CONFIG_MODE_PROVISION;
    PutPeer(record, m_SeleteDeviceEntry);
    SetConfig(record, "OnProvision");
}

void TFormWiFiDirect::OnDisconnectDevice(TObject *Sender)
{
    // A copy, because the message box below keeps handling events and the selection may change
    // while it is open. The device the user was asked about is the one disconnected.
    const _DEVICE_ENTRY device = m_SeleteDeviceEntry;
    const std::string text = ReplaceEveryS(UIStr(STR_MSG_CONFIRM_DISCONNECT), WiFiDirectDeviceName(device));
    // The question comes before the link is checked, so a device that is not connected to us is
    // asked about as well but then left alone.
    if (ShowMessageBox(text, 1) != 1 || !device.bConnectToMe)
        return;
    const int r = QnCall(QNWLAPI.QNWL_DisConnectWifiDirectPerDevice, device.chMacAddr);
    DebugLog(3, "[QnUI] OnDisconnectDevice: QNWL_DisConnectWifiDirectPerDevice(%s) return %d\n",
             WiFiDirectMacText(device.chMacAddr).c_str(), r);
    // Only a peer that owns the group has its stored profile updated; for a client leaving our
    // group the profile stays as it is.
    if (device.nRule == WIFI_DIRECT_IS_GO)
        UpdatePersistForDisconnect(device.chMacAddr);
}

// Connects without the wizard: the record carries the peer and the mode, and its other fields stay
// zero.
void TFormWiFiDirect::SendConnectRecord(const _DEVICE_ENTRY &device)
{
    WIFIDIRECT_WPSE_PROFILE record{};
    record.ConfigMode = CONFIG_MODE_CONNECT;
    PutPeer(record, device);
    SetConfig(record, "connect");
}

// TRUE means that the request went out or the wizard was confirmed, not that a link exists; that
// is reported later by the driver's events. FALSE means the user declined.
BOOL TFormWiFiDirect::ConnectSelected(const std::string &warningName)
{
    const _DEVICE_ENTRY &device = m_SeleteDeviceEntry;
    // A plain device is chosen while we count as a plain device ourselves but our group has more
    // than one entry. The user is warned first, and on consent the record is sent without the
    // wizard.
    if (device.nRule == WIFI_DIRECT_IS_DEVICE && m_nNumOfMyGroup > 1 && MyDeviceData.nRule == WIFI_DIRECT_IS_DEVICE) {
        if (ShowMessageBox(ReplaceEveryS(UIStr(STR_MSG_WARNING_CONFIG_GO), warningName), 1) == 1) {
            SendConnectRecord(device);
            return TRUE;
        }
        DebugLog(3, "[QnUI] connect: the user kept the group\n");
        return FALSE;
    }
    RunWizard(ACTION_CONNECT);
    if (!m_bOK)
        return FALSE;
    // The text has to be set before the progress starts: the box opens from a timer, which reads
    // m_strProgressMsg at that moment.
    m_strProgressMsg = UIStr(STR_WIFIDIRECT_CONNECT_WAIT);
    StartWiFiDirectProgress(TRUE, kProgressTimeOutMs);
    return TRUE;
}

void TFormWiFiDirect::OnConnectDevice(TObject *Sender)
{
    // A link the user makes here is no Wi-Fi Display Connect's.
    m_WiFiDisplayRequest = {};
    // Kept apart from the selection, which a later click or a connection request overwrites.
    m_SeleteDeviceEntryForConnect = m_SeleteDeviceEntry;
    if (!Connectable(m_SeleteDeviceEntry)) {
        DebugLog(3, "[QnUI] OnConnectDevice: %s cannot be connected\n",
                 WiFiDirectDeviceName(m_SeleteDeviceEntry).c_str());
        return;
    }
    ConnectSelected(WiFiDirectDeviceName(m_SeleteDeviceEntry));
}

// Looks the address up among the listed devices and their members, then either starts the session
// over the existing group, refuses with a reason, or connects. The address has to be written as
// WiFiDirectMacText writes it with ':', since the comparison is by text.
void TFormWiFiDirect::WiFiDisplayConnectDevice(const std::string &deviceName, const std::string &deviceMac)
{
    // Whatever keeps the device from being connected is told: the user
    // chose it in another window, which cannot see why.
    const std::string name = deviceName.empty() ? deviceMac : deviceName;
    const auto refuse = [&](const char *text, const char *why) {
        DebugLog(3, "[QnUI] WiFiDisplayConnectDevice: %s %s\n", deviceMac.c_str(), why);
        ShowMessageBox(ReplaceEveryS(text, name), 0);
    };
    for (size_t i = 0; i < m_vecTopology.size(); ++i) {
        const _WIFI_DIRECT_TOPOPOGY &element = m_vecTopology[i];
        // In this computer's group already (the group outlives a session
        // the peer ended): there is nothing to connect, the session starts
        // over the group's link. A member of the group this computer joined
        // is listed under its owner.
        const auto inOurGroup = [&] {
            DebugLog(3, "[QnUI] WiFiDisplayConnectDevice: %s is in the group\n", deviceMac.c_str());
            if (IWiFiDisplayWindow *display = WiFiDisplayWindow())
                display->StartSessionInGroup(deviceName, deviceMac);
        };
        if (WiFiDirectMacText(element.chMacAddr, ':') != deviceMac) {
            // The entry itself is not the device, but may own the group it is in. A member can be
            // reached only if that owner is linked to us; otherwise the user is told it is in
            // another group.
            for (const _DEVICE_ENTRY &member : element.vecSubDeviceList) {
                if (WiFiDirectMacText(member.chMacAddr, ':') != deviceMac)
                    continue;
                if (element.bConnectToMe)
                    inOurGroup();
                else
                    refuse(kInAnotherGroupMessage, "is a member of another group");
                return;
            }
            continue;
        }
        // The index and the selection are set as if the user had clicked the device, because
        // ConnectSelected and the wizard work on the selection.
        m_nIndexInVecForDevice0 = static_cast<int>(i);
        m_SeleteDeviceEntry = element;
        if (m_SeleteDeviceEntry.bConnectToMe) {
            inOurGroup();
            return;
        }
        // The reasons go from special to general: a legacy device first, then a member of another
        // group, and what remains is an owner that cannot be joined because of our own group.
        if (!Connectable(m_SeleteDeviceEntry)) {
            if (m_SeleteDeviceEntry.EntryStatus & ENTRYSTATUS_LEGACY)
                refuse(kNotWiFiDirectMessage, "is no Wi-Fi Direct device");
            else if (m_SeleteDeviceEntry.nRule == WIFI_DIRECT_IS_CLIENT)
                refuse(kInAnotherGroupMessage, "is a member of another group");
            else
                refuse(kOwnsAGroupMessage, "owns a group, and so do we or we are in one");
            return;
        }
        // The link completes later, perhaps while the wizard still closes:
        // whether a session can run over it is known then, and a group
        // formed for it goes again if none can.
        m_WiFiDisplayRequest = {deviceName, deviceMac, m_nNumOfMyGroup <= 1};
        // A declined warning or a cancelled wizard drops the request, or the next link, made for
        // something else, would be taken as the display's.
        if (!ConnectSelected(deviceName))
            m_WiFiDisplayRequest = {};
        return;
    }
    refuse(kNotFoundMessage, "is not in the topology");
}

void TFormWiFiDirect::OnMediaSharing(TObject *Sender)
{
    ShowBeside(FormWiFiDirectMediaSharing, *this);
}

void TFormWiFiDirect::OnOpenProfile(TObject *Sender)
{
    ShowBeside(FormWiFiDirectProfile, *this);
}

// Turns the result of the group owner negotiation into a WPS run: method, PIN, SSID and peer
// address are taken from the driver's event, and the role follows from who became the owner.
void TFormWiFiDirect::TriggerWPS()
{
    // Before Vista the running authentication and connection are ended here first, so they do not
    // get in the way of the WPS exchange.
    if (QNWLAPI.nWinOS < QNWL_WINOS_VISTA) {
        QnCall(QNWLAPI.QNWL_SetAuthMode, 0);
        QnCall(QNWLAPI.QNWL_StopAuth);
        QnCall(QNWLAPI.QNWL_Disconnect);
    }
    const WIFIDIRECT_GO_NEGO_DONE &nego = m_WiFiDirectStatus.GoNegoDone;
    WPS_MODE mode{};
    mode.WpsMode = nego.WpsMethod;
    // The PIN is copied for the three PIN methods; for others, such as push button, the field
    // stays zero.
    if (nego.WpsMethod == WIFI_DIRECT_WPSE_PIN_MODE_DEFAULT || nego.WpsMethod == WIFI_DIRECT_WPSE_PIN_MODE_USER_SPEC ||
        nego.WpsMethod == WIFI_DIRECT_WPSE_PIN_MODE_REGISTRA_SPEC)
        std::memcpy(mode.PIN, nego.PIN, sizeof mode.PIN);
    // Keeps the build from passing if the SSID's length and bytes no longer have the same sizes in
    // both structures, as the copy below takes the whole array.
    static_assert(sizeof mode.SsidLength + sizeof mode.WpsSSID == sizeof nego.Ssid);
    mode.SsidLength = std::min<ULONG>(nego.Ssid.SsidLength, sizeof mode.WpsSSID);
    std::memcpy(mode.WpsSSID, nego.Ssid.Ssid, sizeof mode.WpsSSID);
    std::memcpy(mode.Bssid, nego.PeerMac, sizeof mode.Bssid);
    UCHAR channel = 0;
    QnCall(QNWLAPI.QNWL_QueryWPSAPChannel, &channel);
    mode.Channel = channel;
    // The group owner hands out the credentials and is the registrar; the other side receives them
    // as enrollee.
    mode.ConfigMode = nego.bIsGO == 1 ? WPS_CONFIG_REGISTRAR : WPS_CONFIG_ENROLLEE;
    DumpWPSMode(&mode);
    DebugLog(3, "[QnUI] TriggerWPS: QNWL_SetWPSMode return %d\n", QnCall(QNWLAPI.QNWL_SetWPSMode, mode));
}

// Passes the credential from a finished WPS run to the main window's action queue, then starts the
// timer that waits for the link and fetches its address.
void TFormWiFiDirect::ConnectWiFiDirectCredential()
{
    const WIFIDIRECT_WPS_DONE &done = m_WiFiDirectStatus.WpsDone;
    DebugLog(3, "[QnUI] ConnectWiFiDirectCredential: persistent %u, valid %u\n", done.bIsPersistent,
             done.WpsDoneContent.bValid);
    IMainWindow *main = MainWindow();
    if (main && main->InsertAction(ACTION_WIFIDIRECT_CREDENTIAL, reinterpret_cast<uintptr_t>(&done))) {
        const NDIS_802_11_SSID &ssid = done.WpsDoneContent.Ssid;
        // The group's name is shown only if the action was accepted. The length comes from the
        // driver, so it is limited to the 32 bytes an SSID can have.
        m_strGroupSSID.assign(reinterpret_cast<const char *>(ssid.Ssid), std::min<size_t>(ssid.SsidLength, 32));
    } else {
        DebugLog(1, "[QnUI] ConnectWiFiDirectCredential: the action queue did not run at once\n");
    }
    // Started in both cases, and left alone when it already runs so that its current interval is
    // not restarted.
    if (!TimerCheckConnectStatus->Enabled)
        TimerCheckConnectStatus->Enabled = true;
}

// Builds an open, unencrypted profile from the driver's pseudo ad hoc event and queues it like a
// profile the user chose, with the SSID as its name.
void TFormWiFiDirect::GenerateSeudoWiFiDirectProfile()
{
    const WIFIDIRECT_PSEUDO_ADHOC &pseudo = m_WiFiDirectStatus.PseudoAdhoc;
    WLANPROFILE profile{};
    profile.enumNetworkType = Quenor802_11NetworkTypeP2P;
    profile.enumAuthenMode = Ndis802_11AuthModeOpen;
    profile.enumEncryStatus = Ndis802_11WEPDisabled;
    profile.SSID = pseudo.Ssid;
    // Limited before it is used as a copy length, and in the profile itself, so the receiver of
    // the record gets a valid length too.
    profile.SSID.SsidLength = std::min<ULONG>(profile.SSID.SsidLength, sizeof profile.SSID.Ssid);
    // One byte less than the field: the profile starts zeroed, so the name stays terminated.
    std::memcpy(profile.strProfileName, profile.SSID.Ssid,
                std::min<size_t>(profile.SSID.SsidLength, sizeof profile.strProfileName - 1));
    profile.lFreq = QnCall(QNWLAPI.QNWL_ChannelToFrequency, static_cast<LONG>(pseudo.Channel));
    profile.lRtsThre = 2347;
    profile.lFragThre = 2346;
    profile.enumPreamType = 2;
    profile.enumTunnel = 26;
    profile.enumProvisioningTunnel = 26;
    // The queue copies the record before this returns.
    IMainWindow *main = MainWindow();
    const BOOL r = main ? main->InsertAction(ACTION_PROFILE, reinterpret_cast<uintptr_t>(&profile)) : FALSE;
    DebugLog(r ? 3 : 1, "[QnUI] GenerateSeudoWiFiDirectProfile: InsertAction return %d\n", r);
}

// Answers a peer's connection request: notes the peer as the selected device, shows a balloon and
// opens the wizard. If the wizard is already open it is closed, and TimerPopMsg opens it again for
// this request.
void TFormWiFiDirect::PopMsgAndInitSetting()
{
    const UCHAR event = m_WiFiDirectStatus.WifiDirectStatus;
    const WIFIDIRECT_CONNECT_REQUEST &request = m_WiFiDirectStatus.ConnectRequest;
    // When a PIN is asked for in the middle of WPS, the device is already selected and keeps its
    // name and role. Any other event starts from an empty entry with the name from the request.
    if (event != WIFIDIRECTEVENT_CONFIRM_ENTER_PIN_FORM_WPS_M2) {
        m_SeleteDeviceEntry = _DEVICE_ENTRY{};
        m_SeleteDeviceEntry.ulStringLen = std::min<ULONG>(request.DeviceNameLength, 32);
        std::memcpy(m_SeleteDeviceEntry.chDeviceName, request.DeviceName, m_SeleteDeviceEntry.ulStringLen);
    }
    std::memcpy(m_SeleteDeviceEntry.chMacAddr, request.PeerMac, 6);
    m_SeleteDeviceEntry.ConfigMethod = request.ConfigMethod;
    // Set before the check for a repeat: if the same peer asks again while the countdown runs, the
    // next tick still opens the wizard, without a second balloon.
    m_bPopWiFiDirectSettingWindows = 1;
    const std::string peer = WiFiDirectMacText(request.PeerMac);
    if (m_nPopWiFiDirectSettingWindows != 0 && m_strConnectMac == peer) {
        DebugLog(1, "[QnUI] PopMsgAndInitSetting: %s asked again\n", peer.c_str());
        return;
    }
    TimerPopMsg->Enabled = false;
    m_strConnectMac = peer;

    std::string text = UIStr(STR_TRAY_WIFIDIRECT_CONNECT_REQ);
    // Has to come before the device name is put in, which would take the "%s" of "%sn" as its
    // place. The text "a%snb" becomes "a" and "b" on two lines.
    for (size_t at = 0; (at = text.find("%sn", at)) != std::string::npos; ++at)
        text.replace(at, 3, "\n");
    text = ReplaceEveryS(text, WiFiDirectDeviceName(m_SeleteDeviceEntry));
    NOTIFYICONDATAA data{};
    data.uTimeout = 15000;
    qn::CopyToField(data.szInfo, sizeof data.szInfo, text);
    qn::CopyToField(data.szInfoTitle, sizeof data.szInfoTitle, UIStr(STR_TRAY_WIFIDIRECT_MSG_TITLE));
    if (IMainWindow *main = MainWindow()) {
        const BOOL r = main->PopUpMsgTrayIcon(&data);
        DebugLog(3, "[QnUI] PopMsgAndInitSetting: balloon return %d, last error %lu\n", r,
                 static_cast<unsigned long>(GetLastError()));
    }
    // Counted in ticks of TimerPopMsg. While it is above zero, a request from the same address
    // counts as a repeat.
    m_nPopWiFiDirectSettingWindows = 15;
    TimerPopMsg->Enabled = true;
    if (FormWiFiDirectSetting && FormWiFiDirectSetting->Visible) {
        // The next tick opens it again for this request.
        FormWiFiDirectSetting->Close();
        return;
    }
    // The wizard is opened right here, so the mark is taken back, or the next tick would open it a
    // second time.
    m_bPopWiFiDirectSettingWindows = 0;
    OnPopupConnectSetting();
}

void TFormWiFiDirect::TimerPopMsgTimer(TObject *Sender)
{
    // The countdown ends the timer, but a mark still set on this last tick is handled below all
    // the same.
    if (--m_nPopWiFiDirectSettingWindows <= 0) {
        m_nPopWiFiDirectSettingWindows = 0;
        TimerPopMsg->Enabled = false;
    }
    // Cleared before the call, because the wizard may run modally and the timer can tick again
    // while it is open.
    if (m_bPopWiFiDirectSettingWindows) {
        m_bPopWiFiDirectSettingWindows = 0;
        OnPopupConnectSetting();
    }
}

// Opens the wizard for the driver's last event, choosing its page from that event, and starts the
// progress box if the user agreed.
void TFormWiFiDirect::OnPopupConnectSetting()
{
    if (!FormWiFiDirectSetting)
        return;
    TFormWiFiDirectSetting &wizard = *FormWiFiDirectSetting;
    const UCHAR event = m_WiFiDirectStatus.WifiDirectStatus;
    if (wizard.Visible) {
        DebugLog(1, "[QnUI] OnPopupConnectSetting: the settings window is already showing\n");
        return;
    }
    // The page follows the event: a PIN to enter, WPS for an autonomous group, or else the
    // question whether to accept the peer.
    wizard.m_enumActionTpye = event == WIFIDIRECTEVENT_CONFIRM_ENTER_PIN_FORM_WPS_M2      ? ACTION_CONFIRM_ENTER_PIN
                              : event == WIFIDIRECTEVENT_POPUP_SETTING_WINDOWS_FOR_AUTOGO ? ACTION_WPS
                                                                                          : ACTION_GET_CONNECT_REQUEST;
    if (Visible) {
        wizard.Left = Left + Width / 2;
        wizard.Top = Top + Height / 4;
    } else if (TCustomForm *main = TFormBase::MainForm()) {
        wizard.Left = main->Left + main->Width;
        wizard.Top = main->Top;
    }
    const ULONG map = QnCall(QNWLAPI.QNWL_ConvertWpsConfigMethodToWpsCapabilityMap,
                             static_cast<ULONG>(m_SeleteDeviceEntry.ConfigMethod), 0UL);
    // With the PIN coming from the registrar and no dialog for it, the wizard is shown without
    // waiting and its Next button is pressed by code, skipping the page the user would have
    // confirmed.
    if (!QNWLAPI.bSupportWPSDisplayPinDialog && (map & WIFI_DIRECT_WPSE_PIN_MODE_REGISTRA_SPEC)) {
        wizard.Show();
        wizard.BtnWiFiDirectNextClick(nullptr);
    } else {
        wizard.ShowModal();
    }
    if (m_bOK) {
        m_strProgressMsg = UIStr(STR_WIFIDIRECT_CONNECT_WAIT);
        StartWiFiDirectProgress(TRUE, kProgressTimeOutMs);
    }
}

void TFormWiFiDirect::OnDisplayPIN()
{
    if (!FormWiFiDirectSetting)
        return;
    TFormWiFiDirectSetting &wizard = *FormWiFiDirectSetting;
    wizard.m_enumActionTpye = ACTION_DISPLAY_PIN;
    if (TCustomForm *main = TFormBase::MainForm()) {
        wizard.Left = main->Left + main->Width;
        wizard.Top = main->Top;
    }
    // An open wizard is closed so that it can start over on the PIN page. Closing may not take
    // effect at once, hence the second look at Visible; showing it then would mix two pages.
    if (wizard.Visible)
        wizard.Close();
    if (wizard.Visible) {
        DebugLog(1, "[QnUI] OnDisplayPIN: the settings window is still showing\n");
        return;
    }
    // Not modal: the PIN has to stay readable while the driver's events go on being handled.
    wizard.Show();
}

// Starting does not show the box but arms TimerShowProgressBar, so the caller is not held by a
// modal window. Stopping takes back whatever is pending: the timer, the box, the request countdown
// and the text.
void TFormWiFiDirect::StartWiFiDirectProgress(BOOL bStartWiFiDirect, ULONG ulProgressTimeOut)
{
    if (bStartWiFiDirect) {
        // The PIN is written to the log as asterisks of the same number, so 8 digits appear as
        // "********".
        DebugLog(3, "[QnUI] StartWiFiDirectProgress: %s, PIN %s\n", m_strProgressMsg.c_str(),
                 std::string(m_strDisplayPIN.size(), '*').c_str());
        if (FormProgressMsg) {
            // A time-out lets the box run for that long. Without one it stays until it is closed,
            // and a box already open is left as it is.
            if (ulProgressTimeOut != 0) {
                FormProgressMsg->m_nDuration = ulProgressTimeOut;
                FormProgressMsg->m_bUseTimer = 1;
            } else {
                FormProgressMsg->m_bUseTimer = 0;
                if (FormProgressMsg->Visible)
                    return;
            }
        }
        TimerShowProgressBar->Enabled = true;
        return;
    }
    // The timer goes first; otherwise a box that was armed but not yet shown would open after the
    // stop.
    TimerShowProgressBar->Enabled = false;
    if (FormProgressMsg && FormProgressMsg->Visible)
        FormProgressMsg->Close();
    // With the countdown at zero, a new request from the same peer is treated as a first one and
    // gets its balloon again.
    if (TimerPopMsg->Enabled) {
        TimerPopMsg->Enabled = false;
        m_nPopWiFiDirectSettingWindows = 0;
    }
    m_strProgressMsg.clear();
}

void TFormWiFiDirect::TimerShowProgressBarTimer(TObject *Sender)
{
    // Switched off before ShowModal, during which timers still run; a second tick would otherwise
    // come while the box is open.
    TimerShowProgressBar->Enabled = false;
    if (!FormProgressMsg || FormProgressMsg->Visible)
        return;
    FormProgressMsg->m_strMessage = m_strProgressMsg;
    FormProgressMsg->m_strPIN = m_strDisplayPIN;
    FormProgressMsg->ShowModal();
}

// ---------------------------------------------------------------------------
// Persistent groups

std::string TFormWiFiDirect::GetWiFiDirectPersistProfileByMac(const UCHAR *mac)
{
    return ProfileOfPeer(mac);
}

// Tells the library that the profile of this peer was left on purpose. A peer without a stored
// profile needs no update.
void TFormWiFiDirect::UpdatePersistForDisconnect(const UCHAR *mac)
{
    const std::string name = ProfileOfPeer(mac);
    if (name.empty())
        return;
    char field[128] = {};
    qn::CopyToField(field, sizeof field, name);
    DebugLog(3, "[QnUI] UpdatePersistForDisconnect(%s) return %d\n", name.c_str(),
             QnCall(QNWLAPI.QNWL_UpdateWifiDirectWpseProfileForDisconnect, field));
}

// A persistent group that the driver reports as failed loses its stored profile, found by the peer
// address in the event.
void TFormWiFiDirect::DeletePersistProfileOnFail()
{
    const std::string name = ProfileOfPeer(m_WiFiDirectStatus.PersistentFail.PeerMac);
    if (name.empty())
        return;
    char field[128] = {};
    qn::CopyToField(field, sizeof field, name);
    DebugLog(3, "[QnUI] DeletePersistProfileOnFail(%s) return %d\n", name.c_str(),
             QnCall(QNWLAPI.QNWL_DeleteWifiDirectWpseProfile, field));
}

// Writes m_szLastActiveMacAddr only if an active profile is named, can be read and is not marked
// as disconnected. Otherwise the old value stays, so the caller clears it first.
void TFormWiFiDirect::GetActiveProfileMacAddr()
{
    char name[128] = {};
    QnCall(QNWLAPI.QNWL_ReadActiveWifiDirectWpseProfileName, name);
    if (name[0] == '\0')
        return;
    auto record = std::make_unique<WIFIDIRECT_WPSE_PROFILE>();
    if (QnCall(QNWLAPI.QNWL_ReadWifiDirectWpseProfile, record.get(), name) == QNWL_ERROR_SUCCESS &&
        record->bDisconnect == 0)
        std::memcpy(m_szLastActiveMacAddr.data(), record->PeerMac[0], 6);
}

// All conditions have to hold for a rejoin: persistence on, a usable last peer, no present link
// and no Windows profile available that could connect instead.
BOOL TFormWiFiDirect::CheckOKForAutoReconnect()
{
    BOOL persist = 0;
    QnCall(QNWLAPI.QNWL_QueryP2PPersistState, &persist);
    if (!persist)
        return FALSE;
    // Zeroed before the read, because all zeros afterwards is how a missing or disconnected
    // profile is recognised.
    m_szLastActiveMacAddr.fill(0);
    GetActiveProfileMacAddr();
    if (std::all_of(m_szLastActiveMacAddr.begin(), m_szLastActiveMacAddr.end(), [](UCHAR b) { return b == 0; }))
        return FALSE;
    WLAN_STATUS status{};
    QnCall(QNWLAPI.QNWL_QueryWLANStatus, &status, WLAN_STATUS_SELECT{});
    if (status.status != static_cast<ULONG>(QnStatus_Disconnected))
        return FALSE;
    return QnCall(QNWLAPI.QNWL_WlanNumOfAvailableWindowsProfile) == 0;
}

// Rejoins the last group if the stored entry gives this computer the plain device role. The active
// profile is loaded into the wizard's record, since SetWifiDirectWpseConfig is called on the
// wizard.
void TFormWiFiDirect::CheckAndAutoReconnectWithPersist(const UCHAR *mac)
{
    WIFIDIRECT_PERSIST_ENTRY entry{};
    if (QnCall(QNWLAPI.QNWL_ReadWifiDirectWpsePerstEntry, &entry, mac) == QNWL_ERROR_SUCCESS &&
        entry.MyRule == WIFI_DIRECT_IS_DEVICE && FormWiFiDirectSetting) {
        char name[128] = {};
        QnCall(QNWLAPI.QNWL_ReadActiveWifiDirectWpseProfileName, name);
        WIFIDIRECT_WPSE_PROFILE &record = FormWiFiDirectSetting->m_data_WIFIDIRECT_WPSE_Profile;
        record = WIFIDIRECT_WPSE_PROFILE{};
        QnCall(QNWLAPI.QNWL_ReadWifiDirectWpseProfile, &record, name);
        DebugLog(3, "[QnUI] CheckAndAutoReconnectWithPersist: rejoining %s\n", WiFiDirectMacText(mac).c_str());
        // An old link to the peer is ended first, and the driver gets 100 ms before the new
        // request follows.
        QnCall(QNWLAPI.QNWL_DisConnectWifiDirectPerDevice, mac);
        DelayMs(100);
        FormWiFiDirectSetting->SetWifiDirectWpseConfig();
    }
    // Cleared whether or not a rejoin was sent, so one request for a rejoin leads to one try.
    m_bAutoReconnect = 0;
}

// ---------------------------------------------------------------------------
// Addressing

void TFormWiFiDirect::TimerCheckConnectStatusTimer(TObject *Sender)
{
    // In Wi-Fi Direct mode the link's state is the one this window tracks in m_WiFiDirectQnstatus;
    // in other modes it is asked of the driver at each tick.
    int state = 0;
    if (QnCall(QNWLAPI.QNWL_QueryOPMode) == static_cast<int>(OP_MODE_STA_WIFI_DIRECT)) {
        state = m_WiFiDirectQnstatus;
        DebugLog(5, "[QnUI] TimerCheckConnectStatus: Wi-Fi Direct link %d (%d)\n", state,
                 static_cast<int>(QnStatus_Connected));
    } else {
        WLAN_STATUS status{};
        QnCall(QNWLAPI.QNWL_QueryWLANStatus, &status, WLAN_STATUS_SELECT{{0, 1, 0, 0, 0}});
        state = static_cast<int>(status.status);
    }
    // The address is fetched for a connected link with the radio on, or whenever
    // m_bPollGroupAddress asks for it, even if the link does not count as connected.
    if ((state == static_cast<int>(QnStatus_Connected) && QnCall(QNWLAPI.QNWL_ReadRadioStatus)) ||
        m_bPollGroupAddress) {
        GetAndSetMyIP();
        return;
    }
    if (!qn::RadioUsable()) {
        DebugLog(3, "[QnUI] TimerCheckConnectStatus: the radio is off\n");
        StartWiFiDirectProgress(FALSE, 0);
    } else {
        DebugLog(5, "[QnUI] TimerCheckConnectStatus: link %d (%d)\n", state, static_cast<int>(QnStatus_Disconnected));
    }
    // Forgotten with the link, so that the next address counts as new and is set again, even when
    // it is the same as before.
    m_strMyWiFiDirectIPAddress.clear();
}

// Reads the link's address and hands it to the driver when it has changed.
// m_strMyWiFiDirectIPAddress holds the last one accepted and is what a new address is compared
// with.
void TFormWiFiDirect::GetAndSetMyIP()
{
    WIFIDIRECT_IP_INFO info{};
    const int r = QnCall(QNWLAPI.QNWL_GetWifiDirectIP, &info);
    // Four numbers of up to three digits and three dots are 15 characters, 16 with the terminator.
    char text[16];
    const UCHAR *ip = info.IpAddress;
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
    const int mode = QnCall(QNWLAPI.QNWL_QueryOPMode);
    // In Wi-Fi Direct mode the address is passed on even when the query reports an error; in other
    // modes it has to have succeeded.
    if (r == QNWL_ERROR_SUCCESS || mode == static_cast<int>(OP_MODE_STA_WIFI_DIRECT)) {
        if (text == m_strMyWiFiDirectIPAddress) {
            DebugLog(5, "[QnUI] GetAndSetMyIP: %s unchanged\n", text);
            return;
        }
        const int set = QnCall(QNWLAPI.QNWL_SetWifiDirectIP, static_cast<const UCHAR *>(info.IpAddress));
        // Remembered only once the driver has taken it, so a failed call is repeated at the next
        // tick.
        if (set == QNWL_ERROR_SUCCESS)
            m_strMyWiFiDirectIPAddress = text;
        else
            DebugLog(3, "[QnUI] GetAndSetMyIP: QNWL_SetWifiDirectIP(%s) return %d\n", text, set);
        return;
    }
    m_strMyWiFiDirectIPAddress = "0.0.0.0";
    DebugLog(3, "[QnUI] GetAndSetMyIP: mode %d, %s\n", mode, m_strMyWiFiDirectIPAddress.c_str());
    if (r == QNWL_ERROR_WIFIDIRECT_NO_IP) {
        DebugLog(3, "[QnUI] GetAndSetMyIP: no address yet\n");
    } else if (r == QNWL_ERROR_WIFIDIRECT_SUBNETMASK_NOT_MATCH) {
        const UCHAR *d = info.DhcpServer;
        DebugLog(3, "[QnUI] GetAndSetMyIP: not in the group's subnet\n");
        DebugLog(3, "[QnUI] GetAndSetMyIP: %s, DHCP server %d.%d.%d.%d\n", text, d[0], d[1], d[2], d[3]);
    } else {
        DebugLog(3, "[QnUI] GetAndSetMyIP: 0x%x, %s\n", static_cast<unsigned>(r), text);
    }
}

// Waits until sharing has reached the state expected in m_bEnableICSEvent, then sees to the DHCP
// server and tells the driver which state it is.
void TFormWiFiDirect::TimerCheckICSTimer(TObject *Sender)
{
    const BOOL sharing = QnCall(QNWLAPI.QNWL_IsEnableICS) ? 1 : 0;
    // Both sides are brought to 0 or 1, as a BOOL may hold any other value for true. On a mismatch
    // the timer stays on and looks again at the next tick.
    if (sharing != (m_bEnableICSEvent ? 1 : 0)) {
        DebugLog(3, "[QnUI] TimerCheckICS: sharing %d, expected %d\n", sharing, m_bEnableICSEvent);
        return;
    }
    TimerCheckICS->Enabled = false;
    WIFIDIRECT_WPSE_PROFILE record{};
    if (m_bEnableICSEvent) {
        // Started after sharing is seen to be on, not when it was asked for.
        StartEnableDHCPThread();
        record.ConfigMode = CONFIG_MODE_ICS_ENABLED;
    } else {
        // Without sharing, a group owner in Wi-Fi Direct mode still has to give its clients
        // addresses, so the server is started here too.
        if (MyDeviceData.nRule == WIFI_DIRECT_IS_GO &&
            QnCall(QNWLAPI.QNWL_QueryOPMode) == static_cast<int>(OP_MODE_STA_WIFI_DIRECT))
            StartEnableDHCPThread();
        else
            DebugLog(3, "[QnUI] TimerCheckICS: the DHCP server is not enabled\n");
        record.ConfigMode = CONFIG_MODE_ICS_DISABLED;
    }
    SetConfig(record, "TimerCheckICS");
}
