#include "direct/WiFiDirectForm.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "direct/WiFiDirectMediaSharingForm.h"
#include "direct/WiFiDirectProfileForm.h"
#include "direct/WiFiDirectSettingForm.h"
#include "ui/MainWindow.h"
#include "ui/ProgressMsgForm.h"
#include "ui/ResourceForm.h"
#include "ui/ShellNotify.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

TFormWiFiDirect *FormWiFiDirect = nullptr;

namespace {

TImage *NewSwitchImage(TFormWiFiDirect *owner, const char *name)
{
    auto *image = new TImage(owner);
    image->Name = name;
    image->Parent = owner;
    image->SetBounds(24, 150, 60, 60);
    image->AutoSize = true;
    image->Cursor = crHandPoint;
    return image;
}

// Every "%s", in any case, becomes a line break.
std::string HintWithBreaks(std::string text)
{
    for (size_t at = 0; (at = text.find('%', at)) != std::string::npos;) {
        if (at + 1 < text.size() && (text[at + 1] == 's' || text[at + 1] == 'S'))
            text.replace(at, 2, "\n");
        else
            ++at;
    }
    return text;
}

} // namespace

TFormWiFiDirect::TFormWiFiDirect(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormWiFiDirect";

    ImgWiFiDirectOff = NewSwitchImage(this, "ImgWiFiDirectOff");
    ImgWiFiDirectOn = NewSwitchImage(this, "ImgWiFiDirectOn");
    ImgWiFiDirectOff->OnDblClick = Method(this, &TFormWiFiDirect::ImgWiFiDirectOffDblClick);
    ImgWiFiDirectOn->OnDblClick = Method(this, &TFormWiFiDirect::ImgWiFiDirectOnDblClick);

    lblHintToEnable = NewFixedLabel(this, "lblHintToEnable", 100, 160, 280, 40);
    lblHintToEnable->WordWrap = true;
    lblHintToEnable->Transparent = true;

    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
    SysBtnClose->OnClick = Method(this, &TFormWiFiDirect::SysBtnCloseClick);

    TimerPopMsg = NewTimer(this, "TimerPopMsg", 1000, Method(this, &TFormWiFiDirect::TimerPopMsgTimer));
    TimerShowProgressBar =
        NewTimer(this, "TimerShowProgressBar", 1000, Method(this, &TFormWiFiDirect::TimerShowProgressBarTimer));
    TimerCheckICS = NewTimer(this, "TimerCheckICS", 1000, nullptr);
    TimerCheckConnectStatus = NewTimer(this, "TimerCheckConnectStatus", 1000, nullptr);
    TimerDisableScan = NewTimer(this, "TimerDisableScan", 5000, Method(this, &TFormWiFiDirect::TimerDisableScanTimer));

    m_vecTopology.clear();
    m_bAutoReconnect = 1;

    OnCreate = Method(this, &TFormWiFiDirect::FormCreate);
    OnShow = Method(this, &TFormWiFiDirect::FormShow);
    SetWiFiDirectWindow(this);
}

TFormWiFiDirect::~TFormWiFiDirect()
{
    if (WiFiDirectWindow() == this)
        SetWiFiDirectWindow(nullptr);
    ForgetInstance(FormWiFiDirect, this);
}

void TFormWiFiDirect::FormCreate(TObject *Sender)
{
    if (QNWLAPI.bWiFiDirectStandAlone)
        Position = poDesktopCenter;
    if (FormResource) {
        SetSkinPictures(FormResource->ImgWiFiDirectFormBG, SysBtnClose, FormResource->ImgBtnWiFiDirectFormClose_Normal,
                        FormResource->ImgBtnWiFiDirectFormClose_Down);
    }
    TFormBase::FormCreate(Sender);
    ArrangeResource();
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    lblCaptionText->Caption = UIStr(STR_BtnHintWiFiDirect);
}

void TFormWiFiDirect::ArrangeResource()
{
    if (FormResource) {
        ImgWiFiDirectOff->Picture->Assign(FormResource->ImgWiFiDirectOff->Picture);
        ImgWiFiDirectOn->Picture->Assign(FormResource->ImgWiFiDirectOn->Picture);
    }
    ImgWiFiDirectOff->Hint = HintWithBreaks(UIStr(STR_WIFIDIRECT_ON));
    ImgWiFiDirectOn->Hint = HintWithBreaks(UIStr(STR_WIFIDIRECT_OFF));
    lblHintToEnable->Font->Color = static_cast<TColor>(0x6F5300);
    InitializeVariablesAndStatus(TRUE);
}

void TFormWiFiDirect::FormShow(TObject *Sender)
{
    ShowSwitchState();
}

void TFormWiFiDirect::ShowSwitchState()
{
    ImgWiFiDirectOn->Visible = m_bEnableWiFiDirect != 0;
    ImgWiFiDirectOff->Visible = m_bEnableWiFiDirect == 0;
    lblHintToEnable->Visible = m_bEnableWiFiDirect == 0;
}

void TFormWiFiDirect::SysBtnCloseClick(TObject *Sender)
{
    Close();
}

void TFormWiFiDirect::ImgWiFiDirectOffDblClick(TObject *Sender)
{
    EnableOrDisableWiFiDirect(TRUE, TRUE, TRUE, TRUE);
}

void TFormWiFiDirect::ImgWiFiDirectOnDblClick(TObject *Sender)
{
    EnableOrDisableWiFiDirect(FALSE, FALSE, FALSE, TRUE);
}

void TFormWiFiDirect::TurnOnWiFiDirect()
{
    EnableOrDisableWiFiDirect(TRUE, TRUE, TRUE, TRUE);
}

void TFormWiFiDirect::InitializeVariablesAndStatus(BOOL bRebuildMenus)
{
    m_ulMyRule = WIFI_DIRECT_IS_DEVICE;
    m_WiFiDirectQnstatus = static_cast<int>(QnStatus_Disconnected);
    m_vecTopology.clear();
    MyDeviceData = _DEVICE_ENTRY{};
    MyDeviceData.nRule = WIFI_DIRECT_IS_DEVICE;
    m_nSetIntentIndex = 0;
    m_strGroupSSID.clear();
    m_strMykey.clear();
    m_strMyWiFiDirectIPAddress = "0.0.0.0";
    m_bEnableAutonomousGO = 0;
    m_bDisableScan = 0;
    ShowSwitchState();
}

void TFormWiFiDirect::EnableOrDisableWiFiDirect(BOOL bWiFiDirect, BOOL bReadWiFiDirectFlag, BOOL bPopDeviceNameSetting,
                                                BOOL bWriteWiFiDirectFlag)
{
    DebugLog(3, "[QnUI] --> EnableOrDisableWiFiDirect(%d, %d, %d, %d)\n", bWiFiDirect, bReadWiFiDirectFlag,
             bPopDeviceNameSetting, bWriteWiFiDirectFlag);
    bool on = bWiFiDirect != 0;
    WIFIDIRECT_CONTROL control{};
    if (bReadWiFiDirectFlag) {
        if (QnCall(QNWLAPI.QNWL_ReadWifiDirectControl, &control) != QNWL_ERROR_SUCCESS)
            on = false;
        else if (QnGetBits(control.Flags, WIFIDIRECT_CONTROL_Enable))
            on = true;
    }

    if (on) {
        m_nDefaultIntentIndex = static_cast<int>(QnGetBits(control.Flags, WIFIDIRECT_CONTROL_Intent));
        const size_t ssidLength = std::min<size_t>(control.VendorSsidLength, sizeof control.VendorSsid);
        m_strVenderSSID.assign(control.VendorSsid, ssidLength);
        char name[64] = {};
        QnCall(QNWLAPI.QNWL_ReadWiFiDirectDeviceName, name);
        m_strMyDeviceName = std::string(qn::FieldText(name));

        WIFIDIRECT_WPSE_PROFILE config{};
        config.ConfigMode = CONFIG_MODE_ENABLE;
        const size_t nameLength = qn::CopyToField(config.DeviceName, sizeof config.DeviceName, m_strMyDeviceName);
        config.DeviceNameLength = static_cast<ULONG>(nameLength);
        config.GoIntentIdx = static_cast<ULONG>(m_nDefaultIntentIndex);
        const int result = QnCall(QNWLAPI.QNWL_SetWifiDirectWpseConfig, &config);
        DebugLog(3, "[QnUI] QNWL_SetWifiDirectWpseConfig(CONFIG_MODE_ENABLE) = %d\n", result);
        QnCall(QNWLAPI.QNWL_WriteWifiDirectFlag, TRUE);
        m_bEnableWiFiDirect = 1;
        ShowSwitchState();
        if (IMainWindow *main = MainWindow()) {
            main->StartZeroConfigService(0);
            main->ModifyTrayIcon(IMainWindow::TRAY_TYPE_WIFIDIRECT, IMainWindow::TRAY_NORMAL);
        }
        return;
    }

    BOOL storedOn = 0;
    QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &storedOn);
    if (storedOn && QnCall(QNWLAPI.QNWL_QueryOPMode) != static_cast<int>(OP_MODE_STA_WIFI_DIRECT)) {
        QnCall(QNWLAPI.QNWL_DisableDhcpServer);
        if (QnCall(QNWLAPI.QNWL_IsEnableICS))
            QnCall(QNWLAPI.QNWL_DisableICS);
    }
    QnCall(QNWLAPI.QNWL_DisableWifiDirect);
    QnCall(QNWLAPI.QNWL_StopMediaServer);
    QnCall(QNWLAPI.QNWL_SetMediaServerStartupType, FALSE);
    if (bWriteWiFiDirectFlag)
        QnCall(QNWLAPI.QNWL_WriteWifiDirectFlag, FALSE);
    StartWiFiDirectProgress(FALSE, 0);
    m_bEnableWiFiDirect = 0;
    InitializeVariablesAndStatus(TRUE);
    if (!m_bMainFormClosing) {
        if (FormWiFiDirectSetting && FormWiFiDirectSetting->Visible)
            FormWiFiDirectSetting->Close();
        if (FormWiFiDirectProfile && FormWiFiDirectProfile->Visible)
            FormWiFiDirectProfile->Close();
        if (FormWiFiDirectMediaSharing && FormWiFiDirectMediaSharing->Visible)
            FormWiFiDirectMediaSharing->Close();
    }
    if (IMainWindow *main = MainWindow())
        main->ModifyTrayIcon(IMainWindow::TRAY_TYPE_WIFIDIRECT, IMainWindow::TRAY_LOST);
}

void TFormWiFiDirect::Dispatch(TMessage &Message)
{
    switch (Message.Msg) {
    case MSG_WIFIDIRECT_EVENET: {
        GetWiFiDirectWpseStatus();
        const ULONG ready = 1;
        const ULONG oid = QNWLAPI.nWinOS >= QNWL_WINOS_VISTA ? SET_P2P_EVENT_READY : SET_P2P_EVENT_READY_XP;
        QnCall(QNWLAPI.QNWL_OIDSetInfo, oid, &ready, static_cast<ULONG>(sizeof ready));
        break;
    }
    default: TFormBase::Dispatch(Message); break;
    }
}

void TFormWiFiDirect::GetWiFiDirectWpseStatus()
{
    m_WiFiDirectStatus = WIFIDIRECT_STATUS{};
    if (QnCall(QNWLAPI.QNWL_QueryWifiDirectStatus, &m_WiFiDirectStatus) != QNWL_ERROR_SUCCESS)
        return;
    const UCHAR event = m_WiFiDirectStatus.WifiDirectStatus;
    DebugLog(3, "[QnUI] Wi-Fi Direct event %u\n", event);
    switch (event) {
    case WIFIDIRECTEVENT_STATUS_GROUP_UPDATE:
        m_nNumOfMyGroup = std::min<int>(m_WiFiDirectStatus.Group.chGroupCount, WIFIDIRECT_MAX_GROUP_ENTRIES);
        RefreshWiFiDisplay();
        break;
    case WIFIDIRECTEVENT_STATUS_UPDATE_DISCOVERY: RefreshWiFiDisplay(); break;
    case WIFIDIRECTEVENT_CONNECT_COMPLETE:
        if (FormProgressMsg)
            FormProgressMsg->m_bSuccess = 1;
        m_WiFiDirectQnstatus = static_cast<int>(QnStatus_Connected);
        if (IWiFiDisplayWindow *display = WiFiDisplayAvailable()) {
            if (!display->IsWDPSigma())
                display->QueryWDPTable();
            if (display->SetStatusConnect(IWiFiDisplayWindow::CONNECT_TYPE_P2P, "") && !display->IsWDPSigma())
                display->StartWDPConnect();
        }
        break;
    case WIFIDIRECTEVENT_PROGRESS_CANCEL:
        if (FormProgressMsg)
            FormProgressMsg->BtnProgCancelClick(nullptr);
        break;
    case WIFIDIRECTEVENT_SWITCH_OPMODE_CONCURRENT:
    case WIFIDIRECTEVENT_SWITCH_OPMODE_STA:
        if (IMainWindow *main = MainWindow())
            main->ActionForSigma(event);
        break;
    default: break;
    }
}

void TFormWiFiDirect::StartWiFiDirectProgress(BOOL bStartWiFiDirect, ULONG ulProgressTimeOut)
{
    if (bStartWiFiDirect) {
        if (FormProgressMsg) {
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
    TimerShowProgressBar->Enabled = false;
    if (FormProgressMsg && FormProgressMsg->Visible)
        FormProgressMsg->Close();
    TimerPopMsg->Enabled = false;
    m_strProgressMsg.clear();
}

void TFormWiFiDirect::TimerShowProgressBarTimer(TObject *Sender)
{
    TimerShowProgressBar->Enabled = false;
    if (!FormProgressMsg || FormProgressMsg->Visible)
        return;
    FormProgressMsg->m_strMessage = m_strProgressMsg;
    FormProgressMsg->m_strPIN = m_strDisplayPIN;
    FormProgressMsg->ShowModal();
}

void TFormWiFiDirect::TimerPopMsgTimer(TObject *Sender)
{
    // Answering a peer's connection request comes with the device commands.
    TimerPopMsg->Enabled = false;
}

void TFormWiFiDirect::GenerateSeudoWiFiDirectProfile()
{
    WLANPROFILE profile{};
    profile.enumNetworkType = Quenor802_11NetworkTypeP2P;
    profile.SSID = m_WiFiDirectStatus.PseudoAdhoc.Ssid;
    profile.SSID.SsidLength = std::min<ULONG>(profile.SSID.SsidLength, sizeof profile.SSID.Ssid);
    profile.enumAuthenMode = Ndis802_11AuthModeOpen;
    profile.enumEncryStatus = Ndis802_11WEPDisabled;
    // The queue copies the record before this returns.
    if (IMainWindow *main = MainWindow())
        main->InsertAction(ACTION_PROFILE, reinterpret_cast<uintptr_t>(&profile));
}

void TFormWiFiDirect::ConnectWiFiDirectCredential()
{
    if (IMainWindow *main = MainWindow())
        main->InsertAction(ACTION_WIFIDIRECT_CREDENTIAL, reinterpret_cast<uintptr_t>(&m_WiFiDirectStatus.WpsDone));
}

void TFormWiFiDirect::PopMsgAndInitSetting(const std::string &strMessage)
{
    NOTIFYICONDATAA data{};
    qn::CopyToField(data.szInfo, sizeof data.szInfo, strMessage);
    qn::CopyToField(data.szInfoTitle, sizeof data.szInfoTitle, UIStr(STR_TRAY_WIFIDIRECT_MSG_TITLE));
    if (IMainWindow *main = MainWindow())
        main->PopUpMsgTrayIcon(&data);
}

IWiFiDisplayWindow *TFormWiFiDirect::WiFiDisplayAvailable()
{
    IWiFiDisplayWindow *display = WiFiDisplayWindow();
    if (!display || !QnCall(QNWLAPI.QNWL_IsSupportWiFiDisplay) || !QNWLAPI.bSupportWiFiDisplay)
        return nullptr;
    return display;
}

void TFormWiFiDirect::RefreshWiFiDisplay()
{
    if (IWiFiDisplayWindow *display = WiFiDisplayAvailable())
        display->GetUpdateDiscovery();
}

void TFormWiFiDirect::OnScan()
{
    WIFIDIRECT_WPSE_PROFILE record{};
    record.ConfigMode = CONFIG_MODE_SCAN;
    const ULONG length = std::min<ULONG>(MyDeviceData.ulStringLen, sizeof record.DeviceName);
    std::memcpy(record.DeviceName, MyDeviceData.chDeviceName, length);
    record.DeviceNameLength = length;
    QnCall(QNWLAPI.QNWL_SetWifiDirectWpseConfig, &record);
    m_bDisableScan = 1;
    TimerDisableScan->Enabled = true;
}

void TFormWiFiDirect::TimerDisableScanTimer(TObject *Sender)
{
    TimerDisableScan->Enabled = false;
    m_bDisableScan = 0;
}

void TFormWiFiDirect::OnDisconnect()
{
    WIFIDIRECT_WPSE_PROFILE record{};
    record.ConfigMode = CONFIG_MODE_DISCONNECT;
    QnCall(QNWLAPI.QNWL_SetWifiDirectWpseConfig, &record);
    if (QnCall(QNWLAPI.QNWL_IsEnableICS))
        QnCall(QNWLAPI.QNWL_DisableICS);
    m_WiFiDirectQnstatus = static_cast<int>(QnStatus_Disconnected);
    StartWiFiDirectProgress(FALSE, 0);
    m_bEnableAutonomousGO = 0;
    OnScan();
}

void TFormWiFiDirect::WiFiDisplayConnectDevice(const std::string &deviceName, const std::string &deviceMac)
{
    const _WIFI_DIRECT_TOPOPOGY *found = nullptr;
    for (const _WIFI_DIRECT_TOPOPOGY &t : m_vecTopology) {
        char mac[18];
        const UCHAR *m = t.chMacAddr;
        std::snprintf(mac, sizeof mac, "%02X:%02X:%02X:%02X:%02X:%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
        if (deviceMac == mac) {
            found = &t;
            break;
        }
    }
    if (!found) {
        DebugLog(2, "[QnUI] WiFiDisplayConnectDevice: %s is not in the topology\n", deviceMac.c_str());
        return;
    }
    const _DEVICE_ENTRY &device = *found;
    WIFIDIRECT_WPSE_PROFILE record{};
    record.ConfigMode = CONFIG_MODE_CONNECT;
    const ULONG length = std::min<ULONG>(device.ulStringLen, sizeof record.PeerName[0]);
    std::memcpy(record.PeerName[0], device.chDeviceName, length);
    record.PeerNameCount = 1;
    std::memcpy(record.PeerMac[0], device.chMacAddr, sizeof record.PeerMac[0]);
    record.PeerMacCount = 1;
    DebugLog(3, "[QnUI] WiFiDisplayConnectDevice: %s %s\n", deviceName.c_str(), deviceMac.c_str());
    QnCall(QNWLAPI.QNWL_SetWifiDirectWpseConfig, &record);
}
