/*
 * Polls the wireless link on a two-second timer and spreads the result over this window's three
 * pages and the main window. The constructor builds the tabs, the timer and the pages; each tick
 * takes one status snapshot and either blanks the display through ShowDisconnected or fills it
 * through the Display methods. Several of those leave their text in member strings, which the tick
 * copies to labels and which later steps may read, so their order matters. Byte counters and full
 * bar widths carry over from tick to tick.
 */
#include "shell/LinkInfoForm.h"

#include "core/BssidRepository.h"
#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "hotspot/HotSpotForm.h"
#include "shell/MainForm.h"
#include "ui/LabelFit.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

TFormLinkInfo *FormLinkInfo = nullptr;

namespace {

// The first connected tick only records the byte counters.
bool m_bFirstTick = true;

// Full widths of the five bars, taken the first time each is drawn (drawing
// a bar changes its width) and kept for the life of the process.
struct BarWidths {
    // -1 means not measured yet; FullWidth replaces it at the first call.
    int mainQuality = -1;
    int pageQuality = -1;
    int signal[3] = {-1, -1, -1};
};
BarWidths s_barWidths;

// Must be called before the bar's width is first changed, or the shortened width would be kept as
// the full one. A 100-pixel bar drawn at 40 is 40 wide, yet the next tick must again scale from
// 100.
int FullWidth(int &kept, const TControl *bar)
{
    if (kept < 0)
        kept = bar->Width;
    return kept;
}

// Declared apart from its definition to carry the attribute that lets the compiler check the
// arguments against the format string.
std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *format, ...)
{
    // Longer results are cut to 511 characters; vsnprintf still terminates them.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Expects at least four bytes, in the order in which they are displayed.
std::string AddressText(const UCHAR *a)
{
    return Format("%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
}

std::string NetworkTypeText(ULONG type)
{
    switch (type) {
    case Ndis802_11IBSS: return UIStr(STR_IBSS);
    case Quenor802_11NetworkTypeP2P: return "Peer to Peer";
    default: return UIStr(STR_INFRA);
    }
}

// A mode without a case of its own is shown as an open system.
std::string AuthModeText(ULONG mode)
{
    switch (mode) {
    case Ndis802_11AuthModeShared: return UIStr(STR_SHARED);
    case Ndis802_11AuthModeWPA: return UIStr(STR_WPA);
    case Ndis802_11AuthModeWPAPSK: return UIStr(STR_WPAPSK);
    case Ndis802_11AuthModeWPANone: return UIStr(STR_WPANONE);
    case Ndis802_11AuthModeWPA2: return UIStr(STR_WPA2);
    case Ndis802_11AuthModeWPA2PSK: return UIStr(STR_WPA2PSK);
    case Ndis802_11AuthModeWAPIPSK: return UIStr(STR_WAPIPSK);
    case Ndis802_11AuthModeWAPICert: return UIStr(STR_WAPICA);
    case Ndis802_11AuthModeCCKM: return UIStr(STR_CCKM);
    default: return UIStr(STR_OPENSYSTEM);
    }
}

// A key-absent state shares the text of its enabled state for TKIP and AES. States without a case,
// such as disabled WEP or a missing WEP key, read as no encryption.
std::string EncryptText(ULONG status)
{
    switch (status) {
    case Ndis802_11WEPEnabled: return UIStr(STR_WEP);
    case Ndis802_11WEPNotSupported: return "WEP Not Supported";
    case Ndis802_11Encryption2Enabled:
    case Ndis802_11Encryption2KeyAbsent: return UIStr(STR_TKIP);
    case Ndis802_11Encryption3Enabled:
    case Ndis802_11Encryption3KeyAbsent: return UIStr(STR_AES);
    case Ndis802_11EncryptionSMS4Enabled: return UIStr(STR_SMS4);
    case Ndis802_11EncryptionTKIPMFP: return UIStr(STR_TKIP) + "(MFP)";
    case Ndis802_11EncryptionAESMFP: return UIStr(STR_AES) + "(MFP)";
    default: return UIStr(STR_NONE);
    }
}

// 100 and values above 6 are shown as they are, so 50 gives "50%"; 6 and below give "Lowest".
std::string PowerText(ULONG txPower)
{
    if (txPower == 100)
        return "100%";
    if (txPower > 6)
        return Format("%u%%", txPower);
    return "Lowest";
}

std::string PercentText(ULONG percent)
{
    return Format("%u %%", percent);
}

// Tabs differ only in name, left edge and pictures. With left edges at 8, 33 and 58 and a starting
// width of 24, one pixel stays free between neighbours.
TQnImage *MakeTab(TFormLinkInfo *form, const char *name, int left, TImage *normal, TImage *down)
{
    auto *tab = new TQnImage(form);
    tab->Name = name;
    tab->Parent = form;
    tab->SetBounds(left, 19, 24, 26);
    tab->ImageStyle = gsTabButton;
    tab->ImageSource = gsrcImage;
    tab->AutoSize = true;
    tab->ShowHint = true;
    tab->Image0 = normal;
    tab->Image1 = down;
    return tab;
}

// Each page gets the same rectangle, from 46 down to 46 + 172 = 218, the form's client height. The
// pages therefore cover one another, and the tabs choose which one is seen.
template <class Page>
Page *MakePage(TFormLinkInfo *form)
{
    auto *page = new Page(form);
    page->Parent = form;
    page->SetBounds(0, 46, 400, 172);
    return page;
}

} // namespace

TFormLinkInfo::TFormLinkInfo(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormLinkInfo";
    Caption = "Link Information";
    ClientWidth = 400;
    ClientHeight = 218;

    // The shared pictures may not exist; the buttons are then created with null images.
    const TFormResource *r = FormResource;
    SysBtnClose = NewCloseButton(this, r ? r->ImgBtnLinkInfoFormClose_Normal : nullptr,
                                 r ? r->ImgBtnLinkInfoFormClose_Down : nullptr);
    SysBtnClose->OnClick = Method(this, &TFormLinkInfo::SysBtnCloseClick);

    TabBtnWireless = MakeTab(this, "TabBtnWireless", 8, r ? r->ImgBtnLinkInfoWireless_Normal : nullptr,
                             r ? r->ImgBtnLinkInfoWireless_Down : nullptr);
    TabBtnThroughput = MakeTab(this, "TabBtnThroughput", 33, r ? r->ImgBtnLinkInfoThroughput_Normal : nullptr,
                               r ? r->ImgBtnLinkInfoThroughput_Down : nullptr);
    TabBtnStatistic = MakeTab(this, "TabBtnStatistic", 58, r ? r->ImgBtnLinkInfoStatistic_Normal : nullptr,
                              r ? r->ImgBtnLinkInfoStatistic_Down : nullptr);
    // Tied to the mouse going down, so the page changes on the press and not on the release.
    TabBtnWireless->OnMouseDown = Method(this, &TFormLinkInfo::TabBtnWirelessMouseDown);
    TabBtnThroughput->OnMouseDown = Method(this, &TFormLinkInfo::TabBtnThroughputMouseDown);
    TabBtnStatistic->OnMouseDown = Method(this, &TFormLinkInfo::TabBtnStatisticMouseDown);

    // The poller runs from creation on, whether the window is shown or not.
    TimerLinkInfo = new TTimer(this);
    TimerLinkInfo->Name = "TimerLinkInfo";
    TimerLinkInfo->Interval = 2000;
    TimerLinkInfo->Enabled = true;
    TimerLinkInfo->OnTimer = Method(this, &TFormLinkInfo::TimerLinkInfoTimer);

    FrameLinkInfoStatistic = MakePage<TFrameLinkInfoStatistic>(this);
    FrameLinkInfoThroughput = MakePage<TFrameLinkInfoThroughput>(this);
    FrameLinkInfoWireless = MakePage<TFrameLinkInfoWireless>(this);

    // The position in this list is the link state code that GetLinkStateText looks up: code 2, for
    // example, gives the STR_HW_RADIO_OFF text. Reordering the list would attach the wrong texts
    // to the codes.
    const TUIStrId linkStates[] = {
        STR_GENERAL_LINK_UP,  STR_GENERAL_LINK_DOWN,     STR_HW_RADIO_OFF, STR_SW_RADIO_OFF,
        STR_AUTH_FAIL,        STR_AUTH_FAIL_KEYS,        STR_ASSOC_FAIL,   STR_EAP_MIC_FAILURE,
        STR_EAP_4WAY_TIMEOUT, STR_EAP_GROUP_KEY_TIMEOUT, STR_EAP_SUCCESS};
    // The table's size drives the loop, so the list above needs at least as many entries, or the
    // loop reads past its end.
    for (size_t i = 0; i < m_LinkStateTable.size(); ++i)
        m_LinkStateTable[i] = LinkStateEntry{static_cast<ULONG>(i), UIStr(linkStates[i])};
    // The flag lives at file level and outlasts a form, so a newly created form must set it again
    // to take a fresh baseline for the byte counters.
    m_bFirstTick = true;

    OnCreate = Method(this, &TFormLinkInfo::FormCreate);
    OnShow = Method(this, &TFormLinkInfo::FormShow);
}

TFormLinkInfo::~TFormLinkInfo()
{
    ForgetInstance(FormLinkInfo, this);
}

void TFormLinkInfo::FormCreate(TObject *Sender)
{
    DebugLog(3, "[QnUI] --> TFormLinkInfo::FormCreate()\n");
    if (FormResource)
        ImgBackground->Picture->Assign(FormResource->ImgLinkInfoFormBG->Picture);
    TFormBase::FormCreate(Sender);
    lblCaptionText->Caption = UIStr(STR_BtnHintLinkInfo);
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    TabBtnWireless->Hint = UIStr(STR_BtnHintWireless);
    TabBtnThroughput->Hint = UIStr(STR_BtnHintThroughput);
    TabBtnStatistic->Hint = UIStr(STR_BtnHintStatistic);
    SysBtnClose->SetImageIndex(QNIMAGE_NORMAL);
    // Wireless starts pressed to agree with the page that FormShow opens.
    TabBtnWireless->SetImageIndex(QNIMAGE_PRESSED);
    TabBtnThroughput->SetImageIndex(QNIMAGE_NORMAL);
    TabBtnStatistic->SetImageIndex(QNIMAGE_NORMAL);
    DebugLog(3, "[QnUI] <-- TFormLinkInfo::FormCreate()\n");
}

void TFormLinkInfo::FormShow(TObject *)
{
    TimerLinkInfo->Enabled = true;
    TabBtnWireless->SetImageIndex(QNIMAGE_PRESSED);
    TabBtnThroughput->SetImageIndex(QNIMAGE_NORMAL);
    TabBtnStatistic->SetImageIndex(QNIMAGE_NORMAL);
    // Each showing starts on the wireless page, whichever page was open before. Null stands where
    // SelectTab passes the current page.
    ShowPage(nullptr, FrameLinkInfoWireless);
    // Makes its own query, so the antenna rows need not wait up to two seconds for the next tick.
    UpdateAntennaRows();
}

void TFormLinkInfo::SysBtnCloseClick(TObject *)
{
    // Hiding only: the poller keeps running.
    Hide();
}

void TFormLinkInfo::SelectTab(TQnImage *tab, TFrameBase *page)
{
    // Tabs sitting on the window release each other here.
    for (TQnImage *t : {TabBtnWireless, TabBtnThroughput, TabBtnStatistic})
        if (t != tab)
            t->SetImageIndex(QNIMAGE_NORMAL);
    tab->SetImageIndex(QNIMAGE_PRESSED);
    ShowPage(m_pCurrentPage, page);
}

void TFormLinkInfo::TabBtnWirelessMouseDown(TObject *, TMouseButton, TShiftState, int, int)
{
    SelectTab(TabBtnWireless, FrameLinkInfoWireless);
}

void TFormLinkInfo::TabBtnThroughputMouseDown(TObject *, TMouseButton, TShiftState, int, int)
{
    SelectTab(TabBtnThroughput, FrameLinkInfoThroughput);
}

void TFormLinkInfo::TabBtnStatisticMouseDown(TObject *, TMouseButton, TShiftState, int, int)
{
    SelectTab(TabBtnStatistic, FrameLinkInfoStatistic);
}

// ---- The status poller ----

void TFormLinkInfo::TimerLinkInfoTimer(TObject *)
{
    // The code below uses FormMain without further checks, so a tick without a main window must
    // end here.
    if (!FormMain)
        return;
    // Done before the status is examined, so it also happens on ticks that find no connection.
    FormMain->ShoworHideSTAButton();

    // Starts zeroed: if the query fills nothing in, status stays 0 and the tick takes the
    // disconnected path.
    WLAN_STATUS st{};
    const WLAN_STATUS_SELECT select{{1, 1, 1, 1, 1}};
    DebugLog(3, "TFormLinkInfo::TimerLinkInfoTimer --> call QNWLAPI.QNWL_QueryWLANStatus\n");
    QnCall(QNWLAPI.QNWL_QueryWLANStatus, &st, select);
    DebugLog(3, "TFormLinkInfo::TimerLinkInfoTimer <-- call QNWLAPI.QNWL_QueryWLANStatus\n");

    TFrameLinkInfoWireless *wireless = FrameLinkInfoWireless;
    TFrameLinkInfoThroughput *throughput = FrameLinkInfoThroughput;
    TFrameLinkInfoStatistic *statistic = FrameLinkInfoStatistic;

    int radioOff = 0;
    GetLinkStateText(st.linkState, radioOff);
    // Holds just for part of the tick: ShowDisconnected blanks this label, and the connected path
    // later writes it again with the transmit power added.
    wireless->lblExtraInfo->Caption = m_strLinkState;
    if (st.status == 0 || radioOff) {
        ShowDisconnected(st.status != 0, radioOff != 0);
        return;
    }
    // An address of six zero bytes counts as not connected, even when the status says connected.
    static const UCHAR kNoBssid[6] = {};
    if (st.status != QnStatus_Connected || std::memcmp(st.apBssid, kNoBssid, sizeof kNoBssid) == 0) {
        ShowDisconnected(true, false);
        return;
    }

    DisplayAPStatus(m_strAPStatus, m_strAPAddress, st);
    if (FormHotSpot) {
        // The whole target is cleared before the copy, so bytes beyond the address hold zero.
        std::memset(FormHotSpot->bssid, 0, sizeof FormHotSpot->bssid);
        std::memcpy(FormHotSpot->bssid, st.apBssid, sizeof st.apBssid);
    }
    wireless->lblStatus->Caption = m_strAPStatus;
    wireless->lblStatus2->Caption = m_strAPAddress;

    // The main window's label holds what the driver was last told.
    m_strIPAddress = AddressText(st.localIP);
    m_strIPMask = AddressText(st.localMask);
    // Must run before the label is updated below. With the order reversed the two texts would be
    // equal at this point and the driver would not be told of a new address.
    if (m_strIPAddress != FormMain->lblIPAddress->Caption)
        SetLocalIPToDriver(st.localIP);
    FormMain->lblIPAddress->Caption = m_strIPAddress;
    FormMain->lblIPMask->Caption = m_strIPMask;

    DisplaySecurity(m_strNetworkType, m_strAuthen, m_strEncrypt, st);
    wireless->lblNetworkType->Caption = m_strNetworkType;
    wireless->lblAuthen->Caption = m_strAuthen;
    wireless->lblEncrypt->Caption = m_strEncrypt;

    // Both conditions are needed: open authentication with WEP enabled still counts as encrypted
    // and shows the key picture.
    const bool unencrypted = st.authMode == static_cast<ULONG>(Ndis802_11AuthModeOpen) &&
                             (st.encryptStatus == static_cast<ULONG>(Ndis802_11WEPDisabled) ||
                              st.encryptStatus == static_cast<ULONG>(Ndis802_11WEPKeyAbsent));
    FormMain->ImgKeyEnable->Visible = !unencrypted;

    DebugLog(3, "TFormLinkInfo::TimerLinkInfoTimer --> call DisplayChannel\n");
    // Has to come before DisplayCentralChannel, which reads m_strChannel to decide whether to show
    // its row.
    DisplayChannel(m_strChannel, st);
    DebugLog(3, "TFormLinkInfo::TimerLinkInfoTimer <-- call DisplayChannel\n");
    DebugLog(3, "TFormLinkInfo::TimerLinkInfoTimer ::DisplayChannel : m_strChannel = %s\n", m_strChannel.c_str());
    FormMain->lblChannel->Caption = m_strChannel;

    m_strRxRate = Format("%.1f Mbps", st.rxRate);
    throughput->lblRxLinkSpeed->Caption = m_strRxRate;
    m_strTxRate = Format("%.1f Mbps", st.txRate);
    throughput->lblTxLinkSpeed->Caption = m_strTxRate;
    FormMain->lblTxRate->Caption = m_strTxRate;

    DisplayCentralChannel(st);

    // The flag is cleared right after this call, so the next connected tick has earlier counters
    // to compare with.
    DisplayThroughput(m_bFirstTick, st);
    m_bFirstTick = false;
    throughput->lblTxThroughput->Caption = m_strTxThroughput;
    throughput->lblRxThroughput->Caption = m_strRxThroughput;

    DisplayLinkQuality(&st);
    DisplaySignalStrength(st.signal[0].percent, st.signal[1].percent, st.signal[2].percent, st.signal[0].rssi,
                          st.signal[1].rssi, st.signal[2].rssi);

    wireless->lblExtraInfo->Caption =
        m_strLinkState + Format("  [%s:%s]", UIStr(STR_TX_POWER).c_str(), PowerText(st.txPower).c_str());

    const NDIS_802_11_STATISTICS &s = st.statistics;
    m_strCounters[CNT_TX_OK] = Format("%lld", static_cast<long long>(s.TransmittedFragmentCount));
    m_strCounters[CNT_TX_RETRY_OK] = Format("%lld", static_cast<long long>(s.RetryCount));
    m_strCounters[CNT_TX_ALL_RETRY_OK] = Format("%lld", static_cast<long long>(s.FailedCount));
    // At 31 and above the 64-bit counter is used; below that, the 32-bit one.
    m_strCounters[CNT_RX_OK] = QNWLAPI.nWinOS >= 31 ? Format("%llu", static_cast<unsigned long long>(st.rxOkCount64))
                                                    : Format("%u", st.rxOkCount);
    m_strCounters[CNT_RX_CRC] = Format("%lld", static_cast<long long>(s.FCSErrorCount));
    m_strCounters[CNT_RX_DROP] = Format("%u", st.rxNoBufferCount);
    m_strCounters[CNT_RX_DUPLICATE] = Format("%lld", static_cast<long long>(s.FrameDuplicateCount));
    statistic->lblTxOK->Caption = m_strCounters[CNT_TX_OK];
    statistic->lblTxRetryOK->Caption = m_strCounters[CNT_TX_RETRY_OK];
    statistic->lblTxAllRetryOK->Caption = m_strCounters[CNT_TX_ALL_RETRY_OK];
    statistic->lblRxOK->Caption = m_strCounters[CNT_RX_OK];
    statistic->lblRxCRC->Caption = m_strCounters[CNT_RX_CRC];
    statistic->lblRxDrop->Caption = m_strCounters[CNT_RX_DROP];
    statistic->lblRxDuplicate->Caption = m_strCounters[CNT_RX_DUPLICATE];
}

// Sets m_strLinkState and radioOff together. A code missing from the table leaves the text empty
// and radioOff at 0, and of the known codes just the hardware one sets radioOff; the software
// radio-off code supplies text alone.
void TFormLinkInfo::GetLinkStateText(ULONG code, int &radioOff)
{
    radioOff = 0;
    m_strLinkState.clear();
    for (const LinkStateEntry &e : m_LinkStateTable) {
        if (e.code != code)
            continue;
        m_strLinkState = e.text;
        radioOff = code == QN_LINK_STATE_HW_RADIO_OFF ? 1 : 0;
        return;
    }
}

// Chooses one status text, then blanks the pages and the main window. The tests run in order and
// the first match wins, so where nWinOS is 31 or more a reported radio-off takes precedence over a
// missing status. The other branch does not look at radioOff but asks for the station
// configuration instead.
void TFormLinkInfo::ShowDisconnected(bool haveStatus, bool radioOff)
{
    std::string status;
    if (QNWLAPI.nWinOS >= 31) {
        if (radioOff)
            status = UIStr(STR_RADIOOFF);
        else if (!haveStatus)
            status = UIStr(QnCall(QNWLAPI.QNWL_CheckMSConfigService) == 0 ? STR_AUTOCONFIG_DISABLE : STR_DRIVER_NOTOK);
        else if (QnCall(QNWLAPI.QNWL_ReadRadioStatus) == 0)
            status = UIStr(STR_RADIOOFF);
        else if (QnCall(QNWLAPI.QNWL_IsWAPIConnecting) == 1)
            status =
                Format("%s <--> %d %%", UIStr(STR_PROCESSING_CONNECTION).c_str(), QnCall(QNWLAPI.QNWL_GetWAPIProgress));
        else
            status = UIStr(STR_DISCONNECTED);
    } else {
        // Starts zeroed, and 0 in HwRadioStatus reads as radio off, so that is the text shown if
        // the query writes nothing.
        QT_802_11_STA_CONFIG config{};
        if (!haveStatus) {
            status = UIStr(STR_DRIVER_NOTOK);
        } else if (QnCall(QNWLAPI.QNWL_ReadRadioStatus) == 0) {
            status = UIStr(STR_RADIOOFF);
        } else {
            QnCall(QNWLAPI.QNWL_QuerySTAConfig, &config);
            status = UIStr(config.HwRadioStatus == 0 ? STR_RADIOOFF : STR_DISCONNECTED);
        }
    }

    TFrameLinkInfoWireless *wireless = FrameLinkInfoWireless;
    wireless->lblStatus->Caption = status;
    for (TLabel *l : {wireless->lblStatus2, wireless->lblExtraInfo, wireless->lblAuthen, wireless->lblEncrypt,
                      wireless->lblNetworkType, wireless->lblCentralChannel})
        l->Caption = "";
    ShowCentralChannelRow(false);

    TFrameLinkInfoThroughput *throughput = FrameLinkInfoThroughput;
    for (TLabel *l : {throughput->lblTxLinkSpeed, throughput->lblTxThroughput, throughput->lblRxLinkSpeed,
                      throughput->lblRxThroughput, throughput->lblLinkQuality, throughput->lblSignalStrength1,
                      throughput->lblSignalStrength2, throughput->lblSignalStrength3})
        l->Caption = "";
    for (TImage *i : {throughput->ImgLinkQuality, throughput->ImgSignalStrength1, throughput->ImgSignalStrength2,
                      throughput->ImgSignalStrength3})
        i->Visible = false;

    if (!FormMain)
        return;
    FormMain->lblSSID->Caption = "";
    // The driver gets the zero address only while the label still shows one. The label is blanked
    // just below, so later disconnected ticks do not send it again.
    if (!std::string(FormMain->lblIPAddress->Caption).empty()) {
        DebugLog(3, "[QnUI][WDP] clean local IP \n");
        static const BYTE kNoAddress[4] = {};
        SetLocalIPToDriver(kNoAddress);
    }
    for (TLabel *l : {FormMain->lblIPAddress, FormMain->lblIPMask, FormMain->lblChannel, FormMain->lblTxRate})
        l->Caption = "";
    FormMain->ImgLinkQuality->Visible = false;
    FormMain->ImgLinkQualityDiabled->Visible = false;
    // Swaps the pictures: the disconnected one replaces the two quality ones until
    // DisplayLinkQuality swaps them back.
    FormMain->ImgLinkQualityDisconnected->Visible = true;
    FormMain->ImgKeyEnable->Visible = false;
    FormMain->ImgLinkQuality->Hint = "";
    FormMain->ImgLinkQualityDiabled->Hint = "";
    FormMain->ImgLinkQualityDisconnected->Hint = "";
}

// Fills status and address for the caller, and sets the hints, the visibility of the address row
// and the main window's network name itself.
void TFormLinkInfo::DisplayAPStatus(std::string &status, std::string &address, const WLAN_STATUS &st)
{
    AP_IP_ADDRESS ap{};
    // An answer of four zero bytes counts as having no address, the same as a failed query.
    const bool hasAddress = QnCall(QNWLAPI.QNWL_QueryAPIPAddress, &ap) != 0 &&
                            (ap.IpAddress[0] | ap.IpAddress[1] | ap.IpAddress[2] | ap.IpAddress[3]) != 0;

    // The reported length is limited to the array, since an SSID carries a length and no
    // terminator.
    const size_t ssidLength = std::min<size_t>(st.ssid.SsidLength, sizeof st.ssid.Ssid);
    const std::string ssid(reinterpret_cast<const char *>(st.ssid.Ssid), ssidLength);
    // With an empty SSID, status and address keep the text they came with, and the labels handled
    // below are not touched.
    if (ssid.empty())
        return;

    const UCHAR *b = st.apBssid;
    // Serves for both the full and the shortened text, so shortening affects the name while the
    // access point's hardware address stays whole.
    const auto statusText = [b](const std::string &name) {
        return Format("%s <--> %02X-%02X-%02X-%02X-%02X-%02X ", name.c_str(), b[0], b[1], b[2], b[3], b[4], b[5]);
    };
    status = statusText(ssid);
    // The hint takes the full text before status is replaced by the fitted one.
    FrameLinkInfoWireless->lblStatus->Hint = status;
    // One line: a name of more than 20 characters, or too wide for the
    // line, shows its first characters and "..".
    status = FitOnOneLine(FrameLinkInfoWireless->lblStatus, ssid, 20, 20, statusText);

    TFrameLinkInfoWireless *wireless = FrameLinkInfoWireless;
    if (!hasAddress) {
        address.clear();
        wireless->lblAPStatusText->Visible = false;
        wireless->lblStatus2->Visible = false;
    } else {
        // The name may fill its whole field without a terminator, so its length is bounded by the
        // field size.
        const std::string name(ap.Name, strnlen(ap.Name, sizeof ap.Name));
        address = "[" + AddressText(ap.IpAddress) + "]";
        if (!name.empty())
            address += " - (" + name + ")";
        wireless->lblAPStatusText->Visible = true;
        wireless->lblStatus2->Visible = true;
    }
    wireless->lblStatus2->Hint = address;

    if (FormMain) {
        FormMain->lblSSID->Caption = FitOnOneLine(FormMain->lblSSID, ssid);
        FormMain->lblSSID->Hint = ssid;
    }
}

void TFormLinkInfo::DisplaySecurity(std::string &networkType, std::string &authen, std::string &encrypt,
                                    const WLAN_STATUS &st)
{
    networkType = NetworkTypeText(st.networkType);
    authen = AuthModeText(st.authMode);
    encrypt = EncryptText(st.encryptStatus);
    // The additions below are made only where nWinOS is below 31; otherwise the plain texts stand.
    if (QNWLAPI.nWinOS >= 31)
        return;

    CCX2_CONTROL ccx{};
    QnCall(QNWLAPI.QNWL_ReadCCX2Cont, &ccx);
    if (QnCall(QNWLAPI.QNWL_QueryCCXInfo, &ccx) != 0 && QnGetBits(ccx.word, CCX2_CCKMEnable))
        authen += "+" + UIStr(STR_CCKM);
    // Relies on the numeric order of the enumeration: the range runs from TKIP enabled to AES key
    // absent, so WEP and no encryption do not get the suffix.
    if (st.encryptStatus >= static_cast<ULONG>(Ndis802_11Encryption2Enabled) &&
        st.encryptStatus <= static_cast<ULONG>(Ndis802_11Encryption3KeyAbsent) && QnGetBits(ccx.word, CCX2_MFP))
        encrypt += "(MFP)";
}

// Turns the frequency into a channel text: 2437000 divided by 1000 gives the "(2437 MHz)" part,
// after the channel number from the library. A frequency of 0 or a result of -1 gives an empty
// text, which DisplayCentralChannel takes as no known channel.
void TFormLinkInfo::DisplayChannel(std::string &channel, const WLAN_STATUS &st)
{
    const ULONG frequency = st.phyConfig.DSConfig;
    DebugLog(3, "[QnUI] --> TFormLinkInfo::DisplayChannel\n");
    DebugLog(3, "[QnUI] TFormLinkInfo::DisplayChannel wLanStatus.phyConfig.DSConfig=%d\n", frequency);
    std::string text;
    if (frequency != 0) {
        const int number = QnCallOr(-1, QNWLAPI.QNWL_FrequencyToChannel, frequency);
        if (number != -1)
            text = Format("%u (%d MHz)", static_cast<unsigned>(number), static_cast<int>(frequency / 1000));
    }
    channel = text;
    DebugLog(3, "[QnUI] <-- TFormLinkInfo::DisplayChannel\n");
}

void TFormLinkInfo::ShowCentralChannelRow(bool visible)
{
    FrameLinkInfoWireless->lblCentralChannelText->Visible = visible;
    FrameLinkInfoWireless->lblCentralChannel->Visible = visible;
}

// Shows the central channel row after a chain of tests: 802.11n support in the adapter, a wireless
// mode of at least 5, a scan list entry for the connected access point that announces 802.11n, an
// HT mode of 2 or 3, and a known channel.
void TFormLinkInfo::DisplayCentralChannel(const WLAN_STATUS &st)
{
    if (QnCall(QNWLAPI.QNWL_Is80211NSupport) == 0) {
        DebugLog(3, "enumWirelessMode <= PHY_11ABGN_MIXED\n");
        ShowCentralChannelRow(false);
        return;
    }
    LONG wirelessMode = 0;
    QnCall(QNWLAPI.QNWL_QueryWirelessMode, &wirelessMode);
    if (wirelessMode < 5) {
        ShowCentralChannelRow(false);
        return;
    }
    // A missing list, or a buffer too small for its header, ends the method with the row left as
    // it was; so does an empty list below.
    if (!QNWLAPI.pRepositBssidList || QNWLAPI.ulRepositBufSize < NDIS_802_11_BSSID_LIST_HEADER_SIZE)
        return;
    const auto repository = std::make_unique<qn::BssidListView>(QNWLAPI.pRepositBssidList, QNWLAPI.ulRepositBufSize);
    if (repository->ClaimedCount() == 0)
        return;
    const BYTE *entry = nullptr;
    // The condition on entry stops the loop at the first hardware address that matches.
    for (ULONG i = 0; i < repository->Count() && !entry; ++i)
        if (std::memcmp(repository->Fixed(i).MacAddress, st.apBssid, 6) == 0)
            entry = repository->Data(i);
    if (!entry) {
        ShowCentralChannelRow(false);
        return;
    }

    // Starts zeroed, so if the parser finds nothing b80211n stays 0 and the row is hidden.
    IE_INFO ie{};
    QnCall(QNWLAPI.QNWL_ParseInfoElement, reinterpret_cast<const NDIS_WLAN_BSSID_EX *>(entry), &ie);
    const DWORD htMode = QnGetBits(st.HTSetting, WLAN_STATUS_HT_MODE);
    if (ie.ie80211N.b80211n != 0 && (htMode == 2 || htMode == 3)) {
        if (!m_strChannel.empty()) {
            DebugLog(3, "m_strChannel is not NULL!!!\n");
            ShowCentralChannelRow(true);
            FrameLinkInfoWireless->lblCentralChannelText->Caption = UIStr(STR_CENTRAL_CHANNEL);
            FrameLinkInfoWireless->lblCentralChannel->Caption = Format("%d", st.centralChannel);
        } else {
            DebugLog(3, "m_strChannel is NULL!!!\n");
            ShowCentralChannelRow(false);
        }
        return;
    }
    DebugLog(3, "ieInfo.ie80211N.b80211n = %d\n", ie.ie80211N.b80211n);
    DebugLog(3, "wLanStatus.HTSetting.HT_field.MODE = %d\n", htMode);
    ShowCentralChannelRow(false);
}

// address must point to four bytes, first number first; the length passed to the driver is fixed
// at 4.
void TFormLinkInfo::SetLocalIPToDriver(const BYTE *address)
{
    QnCall(QNWLAPI.QNWL_OIDSetInfo, QT_OID_SET_LOCAL_IP, static_cast<const void *>(address), 4u);
    DebugLog(3, "[TFormLinkInfo][SetLocalIPToDriver] SetIP=%d.%d.%d.%d\n", address[0], address[1], address[2],
             address[3]);
}

// ---- Link quality, signal and throughput ----

void TFormLinkInfo::DisplayThroughput(bool firstTick, const WLAN_STATUS &st)
{
    DebugLog(3, "[QnUI] LinkStatus.TxByteCount is %d\n", st.TxByteCount);
    DebugLog(3, "[QnUI] m_lTxCount is %d\n", m_lTxCount);
    // The references let one loop handle both directions while it writes the previous counters and
    // texts straight into the members.
    const struct {
        ULONG counter;
        ULONG &previous;
        std::string &text;
        const char *log;
    } ways[] = {
        {st.TxByteCount, m_lTxCount, m_strTxThroughput, "[QnUI] Tx is %.3f\n"},
        {st.RxByteCount, m_lRxCount, m_strRxThroughput, "[QnUI] Rx is %.3f\n"},
    };
    for (const auto &w : ways) {
        if (!firstTick) {
            // Bytes times 8 bits over the 2-second tick, in millions; a
            // counter that wrapped shows 0 for this tick.
            const ULONG bytes = w.counter - w.previous;
            const double rate = w.counter < w.previous ? 0.0 : bytes / 250000.0;
            // 500000 bytes in a tick give 2.0 and show as "2.000 Mbps"; 25000 give 0.1 and show as
            // "100.000 Kbps".
            w.text = rate >= 1.0 ? Format("%.3f Mbps", rate) : Format("%.3f Kbps", rate * 1000);
            DebugLog(3, w.log, rate);
        }
        // Stored on the first tick too, where it is the only effect besides logging: that tick
        // sets the baseline and leaves the texts alone.
        w.previous = w.counter;
    }
}

void TFormLinkInfo::DisplayLinkQuality(const WLAN_STATUS *st)
{
    const ULONG q = st->linkQuality;
    TQnImage *mainBar = FormMain ? FormMain->ImgLinkQuality : nullptr;
    TImage *pageBar = FrameLinkInfoThroughput->ImgLinkQuality;

    if (mainBar) {
        const int full = FullWidth(s_barWidths.mainQuality, mainBar);
        // The main window's bar moves in steps of a fifth, and even quality 0 shows one. Quality
        // 50 gives three fifths, so a 100-pixel bar becomes 60 wide.
        const int fifths = q <= 20 ? 1 : q <= 40 ? 2 : q <= 60 ? 3 : q <= 80 ? 4 : 5;
        mainBar->Width = full * fifths / 5;
    }
    // The bar never outgrows its background.
    const int pageFull = FullWidth(s_barWidths.pageQuality, pageBar);
    // Proportional, unlike the main bar: quality 55 on a 200-pixel bar gives 110. The product is
    // formed in 64 bits so that it cannot overflow.
    pageBar->Width = static_cast<int>(static_cast<unsigned long long>(pageFull) * std::min<ULONG>(q, 100) / 100);

    const std::string text = q > 100 ? std::string("100 %") : PercentText(q);
    pageBar->Hint = text;
    FrameLinkInfoThroughput->lblLinkQuality->Caption = text;
    pageBar->Visible = true;
    if (FormMain) {
        FormMain->ImgLinkQuality->Hint = text;
        FormMain->ImgLinkQualityDiabled->Hint = text;
        // Reverses the picture swap that ShowDisconnected made.
        FormMain->ImgLinkQuality->Visible = true;
        FormMain->ImgLinkQualityDiabled->Visible = true;
        FormMain->ImgLinkQualityDisconnected->Visible = false;
    }
}

// Updates the three antenna rows from their percentages and strengths, first making the captions,
// bars and backgrounds visible and then letting UpdateAntennaRows hide the rows that do not apply.
void TFormLinkInfo::DisplaySignalStrength(ULONG percent1, ULONG percent2, ULONG percent3, LONG rssi1, LONG rssi2,
                                          LONG rssi3)
{
    TFrameLinkInfoThroughput *page = FrameLinkInfoThroughput;
    const struct {
        ULONG percent;
        LONG rssi;
        TLabel *caption;
        TImage *bar;
        TImage *background;
        TLabel *value;
    } rows[] = {
        {percent1, rssi1, page->lblSignalStrength1Txt, page->ImgSignalStrength1, page->ImgSignalStrength1BG,
         page->lblSignalStrength1},
        {percent2, rssi2, page->lblSignalStrength2Txt, page->ImgSignalStrength2, page->ImgSignalStrength2BG,
         page->lblSignalStrength2},
        {percent3, rssi3, page->lblSignalStrength3Txt, page->ImgSignalStrength3, page->ImgSignalStrength3BG,
         page->lblSignalStrength3},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto &row = rows[i];
        // -200 dBm: the chain was not measured.
        const ULONG p = row.rssi == -200 ? 0 : std::min<ULONG>(row.percent, 100);
        // Read before the width is set below, as FullWidth keeps what it sees at the first call.
        // At 40 percent, a 150-pixel bar becomes 60 wide.
        const int full = FullWidth(s_barWidths.signal[i], row.bar);
        row.bar->Hint = PercentText(p);
        row.value->Caption = Format("%d dBm", static_cast<int>(row.rssi));
        row.bar->Width = full * static_cast<int>(p) / 100;
    }
    for (const auto &row : rows) {
        row.caption->Visible = true;
        row.bar->Visible = true;
        row.background->Visible = true;
    }
    // Must follow the loop above, which would otherwise show the hidden rows again.
    UpdateAntennaRows();
}

void TFormLinkInfo::UpdateAntennaRows()
{
    WLAN_STATUS st{};
    // Asks for one group of the status, where the timer asks for all five. If nothing is filled
    // in, nextChain stays 0 and rows 2 and 3 are hidden.
    QnCall(QNWLAPI.QNWL_QueryWLANStatus, &st, WLAN_STATUS_SELECT{{0, 0, 1, 0, 0}});
    TFrameLinkInfoThroughput *page = FrameLinkInfoThroughput;
    const auto showRow = [](bool visible, TLabel *caption, TImage *bar, TImage *background, TLabel *value) {
        caption->Visible = visible;
        bar->Visible = visible;
        background->Visible = visible;
        value->Visible = visible;
    };
    const auto row2 = [&](bool visible) {
        showRow(visible, page->lblSignalStrength2Txt, page->ImgSignalStrength2, page->ImgSignalStrength2BG,
                page->lblSignalStrength2);
    };
    const auto row3 = [&](bool visible) {
        showRow(visible, page->lblSignalStrength3Txt, page->ImgSignalStrength3, page->ImgSignalStrength3BG,
                page->lblSignalStrength3);
    };
    // nextChain links one antenna entry to the next, and 0 ends the chain. 0 in the first entry
    // hides rows 2 and 3; 1 followed by 0 shows row 2 and hides row 3. Other values change
    // nothing, so after DisplaySignalStrength the bars of all three rows stay visible.
    if (st.signal[0].nextChain == 0) {
        row2(false);
        row3(false);
    } else if (st.signal[0].nextChain == 1 && st.signal[1].nextChain == 0) {
        row2(true);
        row3(false);
    }
}
