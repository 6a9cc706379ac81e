/*
 * Scans for networks, lists them and connects to the selected one. A finished scan sets
 * m_bSurveyComplete; the next survey timer tick reads the library's list into m_pBssidList, merges
 * it into the repository and calls RefreshApList, which copies the repository back, sorts it and
 * builds one row per entry. Rows hold offsets into that buffer, so a selection is copied out to
 * m_pSelectedBssid and a connection to m_ConnectEntry. Connect goes straight to LoadProfile for an
 * open network, and through the profile editor and SecurityConnection for a secured one;
 * LoadProfile fills the profile record that the main window is given.
 */
#include "station/SiteSurveyForm.h"

#include "core/BssidRepository.h"
#include "core/DebugLog.h"
#include "core/Helpers.h"
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "platform/vcl/MainThread.h"
#include "platform/win32/Window.h"
#include "station/HiddenSsidForm.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileForm.h"
#include "station/SiteSurveyModel.h"
#include "ui/LabelFit.h"
#include "ui/MainWindow.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

TFormSiteSurvey *FormSiteSurvey = nullptr;
// Raised by FuncScanFinished and polled by TimerSiteSurveyTimer. RefreshApList and a failed query
// lower it, so one finished scan is read once.
std::atomic<BOOL> m_bSurveyComplete{0};
// Ticks of the connected access point missing from the list.
static ULONG m_nRescanDelayCount = 0;

namespace {

// Images of ImageAPList.
constexpr int kImgConnected = 0;
constexpr int kImgAdhoc = 2;
constexpr int kImgAccessPoint = 3;
constexpr int kImgA = 4;
constexpr int kImgB = 5;
constexpr int kImgG = 6;
constexpr int kImgN = 7;
constexpr int kImgKey = 8;
constexpr int kImgPadlock = 9;
constexpr int kImgWps = 10;
constexpr int kImgAc = 11;
// One past the last loaded picture: twelve are loaded, with indexes 0 to 11, so index 12 shows
// nothing.
constexpr int kImgBlank = 12;
constexpr int kApListImages = 12;

void SetEnabledIfChanged(TControl *control, bool enabled)
{
    // ButtonShowHide runs on every survey tick, so a state that has not changed is not written
    // again.
    if (control->Enabled != enabled)
        control->Enabled = enabled;
}

// Pictures of the skin's built-in image lists ("ImageAPList_0", ...).
void LoadImageList(TImageList *list, const char *prefix, int count)
{
    // The kImg constants are positions in this list, so the pictures have to be added in numeric
    // order.
    for (int i = 0; i < count; ++i) {
        TPicture picture;
        try {
            const std::vector<uint8_t> bytes = ReadFileBytes(std::string(":/skin/") + prefix + std::to_string(i));
            picture.LoadFromData(TGraphicKind::Png, bytes.data(), bytes.size());
            list->Add(picture.Graphic);
        } catch (const std::exception &e) {
            DebugLog(1, "[QnUI] %s%d: %s\n", prefix, i, e.what());
        }
    }
}

IE_INFO ParseElements(const NDIS_WLAN_BSSID_EX *entry)
{
    // Cleared first, so whatever the parser does not fill reads as zero, which the callers take as
    // no authentication, no cipher and no WPS.
    IE_INFO ie;
    std::memset(&ie, 0, sizeof ie);
    QnCall(QNWLAPI.QNWL_ParseInfoElement, entry, &ie);
    return ie;
}

int ChannelOf(ULONG dsConfig)
{
    // -1 stands for "no channel"; RefreshApList shows an empty text for it.
    return QnCallOr(-1, QNWLAPI.QNWL_FrequencyToChannel, dsConfig);
}

bool WpaFamily(ULONG authMask)
{
    // IE_AUTH_WPA_NONE counts only when it is the whole mask, while the other four count as soon
    // as one of their bits is set, alone or with others.
    return authMask == IE_AUTH_WPA_NONE ||
           (authMask & (IE_AUTH_WPA | IE_AUTH_WPA_PSK | IE_AUTH_WPA2 | IE_AUTH_WPA2_PSK)) != 0;
}

// Places a window directly below the main window.
void PlaceBelowMainWindow(TCustomForm *form)
{
    if (TCustomForm *main = TFormBase::MainForm()) {
        form->Top = main->Top + main->Height;
        form->Left = main->Left;
    }
}

} // namespace

TFormSiteSurvey::TFormSiteSurvey(TComponent *AOwner)
    : TFormBase(AOwner), m_ConnectProfile(std::make_unique<WLANPROFILE>())
{
    Name = "FormSiteSurvey";
    Caption = "Wireless Network";
    m_pConnectProfile = m_ConnectProfile.get();
    // The small buffer is used only when the Windows version can be asked for and is older than
    // XP. This is a starting size: QueryScanList and RefreshApList may both replace the buffer by
    // a larger one, after which m_pBssidList has to be taken again.
    m_ulBssidListSize =
        QNWLAPI.QNWL_GetWinOS && QNWLAPI.nWinOS < QNWL_WINOS_XP ? QNWL_SCAN_BUFFER_SMALL : QNWL_SCAN_BUFFER_LARGE;
    m_BssidBuffer = std::make_unique<BYTE[]>(m_ulBssidListSize);
    m_pBssidList = m_BssidBuffer.get();

    BtnSiteSurveyRescan = NewImageButton(this, "BtnSiteSurveyRescan", 16, 186, 24, 26, gsPushButton);
    BtnSiteSurveyAdd2Prof = NewImageButton(this, "BtnSiteSurveyAdd2Prof", 42, 186, 24, 26, gsPushButton);
    BtnSiteSurveyConnect = NewImageButton(this, "BtnSiteSurveyConnect", 344, 172, 40, 40, gsPushButton);
    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
    BtnSiteSurveyRescan->OnClick = Method(this, &TFormSiteSurvey::BtnSiteSurveyRescanClick);
    BtnSiteSurveyAdd2Prof->OnClick = Method(this, &TFormSiteSurvey::BtnSiteSurveyAdd2ProfClick);
    BtnSiteSurveyConnect->OnClick = Method(this, &TFormSiteSurvey::BtnSiteSurveyConnectClick);
    SysBtnClose->OnClick = Method(this, &TFormSiteSurvey::SysBtnCloseClick);
    MarkCloseButton(SysBtnClose);
    BtnSiteSurveyConnect->Default = true;
    // Connecting to another network ends the link there is: never where the
    // window opens or a focus is handed.
    BtnSiteSurveyConnect->NeverFirstFocus = true;

    ImageAPList = new TImageList(this);
    ImageAPList->Name = "ImageAPList";
    LoadImageList(ImageAPList, "ImageAPList_", kApListImages);

    SortByPopupMenu = new TPopupMenu(this);
    SortByPopupMenu->Name = "SortByPopupMenu";
    const auto sortItem = [this](const char *name, TUIStrId caption, void (TFormSiteSurvey::*handler)(TObject *)) {
        auto *item = new TMenuItem(this);
        item->Name = name;
        item->Caption = UIStr(caption);
        item->OnClick = Method(this, handler);
        SortByPopupMenu->Items->Add(item);
        return item;
    };
    ID_TRAY_SSID = sortItem("ID_TRAY_SSID", STR_SORTED_BY_SSID, &TFormSiteSurvey::OnSortBySSID);
    ID_TRAY_CHANNEL = sortItem("ID_TRAY_CHANNEL", STR_SORTED_BY_CHANNEL, &TFormSiteSurvey::OnSortByChannel);
    ID_TRAY_SIGNAL = sortItem("ID_TRAY_SIGNAL", STR_SORTED_BY_SIGNAL, &TFormSiteSurvey::OnSortBySignal);
    ID_TRAY_SSID->Checked = true;

    // The list ends above the Connect button.
    lvApList = NewReportList(this, "lvApList", 16, 40, 368, 130, {20, 115, 30, 30, 20, 20, 20, 20, 20, 50});
    lvApList->PopupMenu = SortByPopupMenu;
    SkinReportList(lvApList, ImageAPList,
                   {UIStr(STR_SSID), UIStr(STR_NETWORK_TYPE), UIStr(STR_CHANNEL), UIStr(STR_WIRELESS_MODE),
                    UIStr(STR_WIRELESS_MODE), UIStr(STR_WIRELESS_MODE), UIStr(STR_WIRELESS_MODE),
                    UIStr(STR_AUTHENTICATION), UIStr(STR_SIGNAL_STRENGTH)});
    lvApList->OnSelectItem = [this](TObject *s, TListItem *item, bool selected) {
        lvApListSelectItem(s, item, selected);
    };
    lvApList->OnDblClick = Method(this, &TFormSiteSurvey::BtnSiteSurveyConnectClick);

    grpBoxApDetailInfo = NewInfoGroup(this, "grpBoxApDetailInfo", 16, 220, 368, 150, UIStr(STR_AP_INFORMATION));
    const auto row = [this](const InfoRow &r, TLabel *&caption, TLabel *&value) {
        NewInfoRow(this, grpBoxApDetailInfo, r, caption, value);
    };
    row({"lblSSIDText", "lblSSID", UIStr(STR_SSID), 12, 24, 120, 140, 216}, lblSSIDText, lblSSID);
    row({"lblMACAddressText", "lblMACAddress", UIStr(STR_MAC_ADDRESS), 12, 54, 120, 140, 216}, lblMACAddressText,
        lblMACAddress);
    row({"lblAuthenticationText", "lblAuthentication", UIStr(STR_AUTHENTICATION), 12, 84, 120, 140, 216},
        lblAuthenticationText, lblAuthentication);
    row({"lblEncryptionText", "lblEncryption", UIStr(STR_ENCRYPTION), 12, 114, 120, 140, 216}, lblEncryptionText,
        lblEncryption);

    TimerSiteSurvey = NewTimer(this, "TimerSiteSurvey", 2000, Method(this, &TFormSiteSurvey::TimerSiteSurveyTimer));
    TimerReScanOn = NewTimer(this, "TimerReScanOn", 3000, Method(this, &TFormSiteSurvey::TimerReScanOnTimer));

    lblCaptionText->Caption = UIStr(STR_RESCANNING);
    lblCaptionText->Caption = UIStr(STR_BtnHintSiteSurvey);

    OnCreate = Method(this, &TFormSiteSurvey::FormCreate);
    OnShow = Method(this, &TFormSiteSurvey::FormShow);
    OnDestroy = Method(this, &TFormSiteSurvey::FormDestroy);
}

TFormSiteSurvey::~TFormSiteSurvey()
{
    ForgetInstance(FormSiteSurvey, this);
}

void TFormSiteSurvey::FormCreate(TObject *Sender)
{
    if (FormResource) {
        const TFormResource &r = *FormResource;
        SetSkinPictures(r.ImgSiteSurveyFormBG, SysBtnClose, r.ImgBtnSiteSurveyFormClose_Normal,
                        r.ImgBtnSiteSurveyFormClose_Down);
        SetImagePictures(BtnSiteSurveyRescan, r.ImgBtnSiteSurveyRescan_Normal, r.ImgBtnSiteSurveyRescan_Down,
                         r.ImgBtnSiteSurveyRescan_Disabled);
        SetImagePictures(BtnSiteSurveyConnect, r.ImgBtnSiteSurveyConnect_Normal, r.ImgBtnSiteSurveyConnect_Down,
                         r.ImgBtnSiteSurveyConnect_Disabled);
        SetImagePictures(BtnSiteSurveyAdd2Prof, r.ImgBtnSiteSurveyAdd2Prof_Normal, r.ImgBtnSiteSurveyAdd2Prof_Down,
                         r.ImgBtnSiteSurveyAdd2Prof_Disabled);
    }
    TFormBase::FormCreate(Sender);
    BtnSiteSurveyRescan->Hint = UIStr(STR_BtnHintRescan);
    BtnSiteSurveyAdd2Prof->Hint = UIStr(STR_BtnHintAddToProfile);
    BtnSiteSurveyConnect->Hint = UIStr(STR_BtnHintConnect);
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);

    lvApList->Items->Clear();
    // An empty row stands in until a list has been read; FillApList clears it. It carries no Data,
    // so selecting it does nothing.
    lvApList->Items->Add();
    ForceUpdateBssidList();
    // Starts the first real scan 3 s from now. The call above only reads what the library already
    // has.
    TimerReScanOn->Enabled = true;
    ButtonShowHide();
}

void TFormSiteSurvey::FormShow(TObject *Sender)
{
    ForceUpdateBssidList();
}

void TFormSiteSurvey::FormDestroy(TObject *Sender)
{
    TimerSiteSurvey->Enabled = false;
    TimerReScanOn->Enabled = false;
}

void TFormSiteSurvey::SysBtnCloseClick(TObject *Sender)
{
    // This cancels the pending one-shot rescan only; TimerSiteSurvey is not touched here.
    TimerReScanOn->Enabled = false;
    Close();
}

// ---------------------------------------------------------------------------
// Scanning

void TFormSiteSurvey::BtnSiteSurveyRescanClick(TObject *Sender)
{
    // Keeps Rescan, Connect and Add to profile disabled through ButtonShowHide until the scan is
    // over. It falls again in FuncScanFinished, in RefreshApList, when a query fails, or while a
    // WAPI connection is being made.
    m_bRescan = 1;
    if (QNWLAPI.nWinOS >= QNWL_WINOS_VISTA) {
        QnCall(QNWLAPI.QNWL_SiteSurveyScan, &TFormSiteSurvey::FuncScanFinished);
    } else if (QnCall(QNWLAPI.QNWL_IsZeroConfig) == QNWL_ZERO_CONFIG_OWNS_ADAPTER) {
        // Windows owns the adapter here, so no scan is requested and the library's present list is
        // just read again.
        ForceUpdateBssidList();
    } else {
        QnCall(QNWLAPI.QNWL_SiteSurveyScan, &TFormSiteSurvey::FuncScanFinished);
        // Before Vista the list is also read at once, without waiting for the callback. When that
        // succeeds, RefreshApList lowers m_bRescan, so the buttons are usable again straight away.
        ForceUpdateBssidList();
    }
    ButtonShowHide();
}

void TFormSiteSurvey::FuncScanFinished()
{
    // A scan that ends during a WAPI connection is not reported. ButtonShowHide makes up for it by
    // starting a new scan once that connection attempt is over.
    if (QnCall(QNWLAPI.QNWL_IsWAPIConnecting) != 0)
        return;
    // On the library's thread the survey may be going away: its flags are
    // set on the main thread, where it is created and destroyed.
    auto complete = [] {
        // Only flags change here; the list itself is read by the next tick of TimerSiteSurvey, up
        // to 2 s later.
        m_bSurveyComplete = 1;
        if (FormSiteSurvey)
            FormSiteSurvey->m_bRescan = 0;
    };
    if (IsMainThread())
        complete();
    else
        RunOnMainThread(complete);
}

// Replaces the contents of m_pBssidList, and possibly the buffer itself. The rows still hold
// offsets into the previous contents afterwards, so a caller that gets true has to go on to
// RefreshApList before a row is used.
bool TFormSiteSurvey::QueryScanList()
{
    // A list larger than the buffer is asked for again with the size the
    // library needs.
    const int result = qn::QueryScanList(QNWLAPI, m_BssidBuffer, m_ulBssidListSize);
    // Taken again before the result is looked at, because the query may have replaced the buffer
    // even when it fails.
    m_pBssidList = m_BssidBuffer.get();
    if (result != QNWL_ERROR_SUCCESS) {
        DebugLog(1, "[QnUI] QNWL_SiteSurveyQuery() fail, return value = %d\n", result);
        // A failure also ends the scan: the buttons come back, and with m_bSurveyComplete down the
        // timer does not repeat the query every 2 s.
        m_bRescan = 0;
        m_bSurveyComplete = 0;
        ButtonShowHide();
        return false;
    }
    const qn::BssidListView list(m_pBssidList, m_ulBssidListSize);
    DebugLog(3, "[QnUI] QNWL_SiteSurveyQuery() NumberOfItems = %u\n", list.ClaimedCount());
    if (DebugLogEnabled(3))
        for (ULONG i = 0; i < list.Count(); ++i) {
            const NDIS_WLAN_BSSID_EX entry = list.Fixed(i);
            const UCHAR *m = entry.MacAddress;
            DebugLog(3, "[QnUI] %02X:%02X:%02X:%02X:%02X:%02X\n", m[0], m[1], m[2], m[3], m[4], m[5]);
        }
    return true;
}

void TFormSiteSurvey::MergeIntoRepository()
{
    // RefreshApList builds the rows from the repository and not from this buffer, so a scan result
    // that is not merged here would not show up in the list.
    if (m_pBssidList)
        QNWLAPI.UpdateRepositBssidList(m_pBssidList, m_ulBssidListSize);
}

void TFormSiteSurvey::ForceUpdateBssidList()
{
    // On failure the rows on screen stay as they were.
    if (!QueryScanList())
        return;
    MergeIntoRepository();
    RefreshApList();
}

void TFormSiteSurvey::TimerSiteSurveyTimer(TObject *Sender)
{
    if (m_bSurveyComplete) {
        if (QueryScanList()) {
            // The editor gets the raw scan result here, before RefreshApList overwrites this
            // buffer with the sorted repository.
            if (FormProfileEdit)
                FormProfileEdit->OnWpsScanCompleted(m_pBssidList, m_ulBssidListSize);
            MergeIntoRepository();
            RefreshApList();
            // An action that was held back until a scan had finished. The flag falls before the
            // action is queued, so it is queued once and not again after the next scan.
            if (m_bConnectAfterScan == 1) {
                m_bConnectAfterScan = 0;
                if (IMainWindow *main = MainWindow())
                    main->InsertAction(m_AfterScanAction.nType, m_AfterScanAction.ulData);
            }
            if (FormProfileEdit)
                FormProfileEdit->OnWpsRescanCompleted();
        } else {
            // QueryScanList has already updated the buttons on its way out, so only the connected
            // mark misses this tick.
            return;
        }
    }
    // Ticks without a finished scan come here as well. This is how the buttons and the connected
    // mark follow changes of radio, link and WAPI state.
    ButtonShowHide();
    UpdateConnectStatus();
}

void TFormSiteSurvey::TimerReScanOnTimer(TObject *Sender)
{
    // The timer works as a one-shot: it stops itself, and StartReScanOnTimer arms it again.
    TimerReScanOn->Enabled = false;
    if (m_bRescan)
        return;
    // Both start as "on", so switches that the query leaves unreported do not hold back the scan.
    ULONG hardware = 1;
    ULONG software = 1;
    QnCall(QNWLAPI.QNWL_QueryHWAndSWRadioState, &hardware, &software);
    if (hardware && software)
        BtnSiteSurveyRescanClick(this);
}

void TFormSiteSurvey::StartReScanOnTimer()
{
    TimerReScanOn->Interval = 3000;
    TimerReScanOn->Enabled = true;
}

void TFormSiteSurvey::ShowRescanningRow()
{
    // The row put in here has no Data, so lvApListSelectItem ignores it. m_pSiteSurveyList keeps
    // its entries, which means the view and the vector can differ in length until the next
    // FillApList.
    lvApList->Items->Clear();
    TListItem *item = lvApList->Items->Add();
    item->Caption = "";
    item->ImageIndex = kImgBlank;
    item->SubItems->Add(UIStr(STR_RESCANNING));
}

// ---------------------------------------------------------------------------
// The list

void TFormSiteSurvey::SortApList()
{
    // Sorts the entries inside the buffer, so it has to run before RefreshApList notes their
    // offsets. ChannelOf is passed in because an entry holds a frequency and not a channel number.
    survey::SortBssidList(m_pBssidList, m_ulBssidListSize, m_nSortType, ChannelOf);
}

void TFormSiteSurvey::RefreshApList()
{
    m_pSiteSurveyList.clear();
    // It points into the vector just cleared. Selecting a row sets it again; if the new list is
    // empty it stays null, and Connect then reports that nothing is selected.
    m_pSelectedInfo = nullptr;
    m_bSurveyComplete = 0;
    m_bRescan = 0;
    if (QNWLAPI.pRepositBssidList && QNWLAPI.ulRepositBufSize > 0) {
        // The buffer grows to hold the repository and is not made smaller again. Replacing it
        // makes earlier pointers into it invalid, which is why rows keep offsets.
        if (QNWLAPI.ulRepositBufSize > m_ulBssidListSize) {
            m_ulBssidListSize = QNWLAPI.ulRepositBufSize;
            m_BssidBuffer = std::make_unique<BYTE[]>(m_ulBssidListSize);
            m_pBssidList = m_BssidBuffer.get();
        }
        // Clears the bytes behind the copied repository, so nothing of a longer, earlier list
        // stays there.
        std::memset(m_pBssidList, 0, m_ulBssidListSize);
        std::memcpy(m_pBssidList, QNWLAPI.pRepositBssidList, std::min(QNWLAPI.ulRepositBufSize, m_ulBssidListSize));
    } else {
        // A zeroed header is a count of 0, so the code below builds no rows and the view ends up
        // empty.
        std::memset(m_pBssidList, 0, m_ulBssidListSize);
    }
    SortApList();

    const qn::BssidListView list(m_pBssidList, m_ulBssidListSize);
    m_pSiteSurveyList.reserve(list.Count());
    for (ULONG i = 0; i < list.Count(); ++i) {
        const NDIS_WLAN_BSSID_EX entry = list.Fixed(i);
        // The information elements follow the fixed record, so the parser needs the entry where it
        // lies in the buffer; the copy above holds only the fixed part.
        const auto *inBuffer = reinterpret_cast<const NDIS_WLAN_BSSID_EX *>(list.Data(i));
        const IE_INFO ie = ParseElements(inBuffer);
        _SITE_SURVEY_INFO_EX row;
        row.InfrastructureMode = entry.InfrastructureMode;
        row.NetworkTypeInUse = entry.NetworkTypeInUse;
        // The remainder keeps the magnitude at 100 or below; FillApList has the library turn the
        // value into a percentage.
        row.nSignal = entry.Rssi % 101;
        row.strSSID = std::string(list.Ssid(i));
        const int channel = ChannelOf(entry.Configuration.DSConfig);
        row.strChannel = channel == -1 ? std::string() : std::to_string(static_cast<unsigned>(channel));
        // The privacy bit alone is enough, and so is any authentication or cipher named by the
        // elements.
        row.bSecured = entry.Privacy || ie.authMask || ie.cipherMask ? 1 : 0;
        row.bWPS = ie.bWPS;
        row.b80211n = ie.ie80211N.b80211n;
        // FillApList uses this to leave out the B picture: a network that demands an OFDM rate
        // shuts out 802.11b stations.
        row.bOfdmBasicRate = survey::OfdmBasicRate(entry) ? 1 : 0;
        row.nWAPIType = row.bSecured ? survey::WapiType(ie.authMask) : 0;
        row.b80211ac = ie.b80211ac;
        row.nEntryOffset = list.Offset(i);
        m_pSiteSurveyList.push_back(std::move(row));
    }
    FillApList();
}

void TFormSiteSurvey::FillApList()
{
    // UpdateConnectStatus does nothing while this is set, so every way out of this function has to
    // clear it again.
    m_bFillingList = 1;
    // The selection and the scroll position survive the refill.
    const TListItem *top = lvApList->TopItem;
    const int topIndex = top ? top->Index : 0;
    lvApList->Items->BeginUpdate();
    lvApList->Items->Clear();
    const qn::BssidListView list(m_pBssidList, m_ulBssidListSize);
    if (list.ClaimedCount() == 0 || m_pSiteSurveyList.empty()) {
        lvApList->Items->EndUpdate();
        m_bFillingList = 0;
        return;
    }
    // Row 0 is selected when nothing was selected before or when the old network is no longer in
    // the list.
    int nCurSelectedAp = 0;
    // The old selection is recognised by MAC address, because a sort or a new scan can move it to
    // another row.
    const BYTE *selectedMac = m_pSelectedBssid.size() >= NDIS_WLAN_BSSID_EX_FIXED_SIZE
                                  ? m_pSelectedBssid.data() + offsetof(NDIS_WLAN_BSSID_EX, MacAddress)
                                  : nullptr;
    for (size_t r = 0; r < m_pSiteSurveyList.size(); ++r) {
        _SITE_SURVEY_INFO_EX &row = m_pSiteSurveyList[r];
        TListItem *item = lvApList->Items->Add();
        item->Caption = "";
        item->ImageIndex = row.bConnected == 1 ? kImgConnected : kImgBlank;
        item->SubItems->Add(row.strSSID);
        item->SubItems->Add("");
        // SubItemImages[n] belongs to SubItems[n], which is column n + 1 since Caption is column
        // 0. Picture columns get an empty text first so that the numbering holds.
        item->SubItemImages[1] = row.InfrastructureMode == 1 ? kImgAccessPoint : kImgAdhoc;
        item->SubItems->Add(row.strChannel);
        item->SubItems->Add("");
        item->SubItemImages[3] = row.NetworkTypeInUse == 2 ? kImgA : -1;
        item->SubItems->Add("");
        // NetworkTypeInUse 3 with no OFDM basic rate shows both B and G; with an OFDM basic rate
        // it shows G alone. Types 0 and 1 show B, type 2 shows only A.
        item->SubItemImages[4] = row.bOfdmBasicRate                                       ? -1
                                 : row.NetworkTypeInUse <= 1 || row.NetworkTypeInUse == 3 ? kImgB
                                                                                          : -1;
        item->SubItems->Add("");
        item->SubItemImages[5] = row.NetworkTypeInUse == 3 ? kImgG : -1;
        item->SubItems->Add("");
        // One column serves both: a network that offers 802.11ac and 802.11n gets the ac picture.
        item->SubItemImages[6] = row.b80211ac == 1 ? kImgAc : row.b80211n == 1 ? kImgN : -1;
        item->SubItems->Add("");
        // On a secured network WAPI comes before WPS, and WPS before the plain key. An open
        // network shows the WPS picture or none.
        if (row.bSecured)
            item->SubItemImages[7] = row.nWAPIType >= 1 ? kImgPadlock : row.bWPS == 1 ? kImgWps : kImgKey;
        else
            item->SubItemImages[7] = row.bWPS == 1 ? kImgWps : -1;
        char signal[16];
        // The number is padded to five places so that the column lines up: 75 becomes three spaces
        // and "75%", six characters in all.
        std::snprintf(signal, sizeof signal, "%5d%%", QnCall(QNWLAPI.QNWL_RssiToPercent, row.nSignal));
        item->SubItems->Add(signal);
        // Points into m_pSiteSurveyList, so the vector must not grow or be cleared while the rows
        // exist; RefreshApList refills both together.
        item->Data = &row;
        if (selectedMac && std::memcmp(m_pBssidList + row.nEntryOffset + offsetof(NDIS_WLAN_BSSID_EX, MacAddress),
                                       selectedMac, 6) == 0)
            nCurSelectedAp = static_cast<int>(r);
    }
    lvApList->Items->EndUpdate();
    // Selecting the row runs lvApListSelectItem, which copies the entry out of the buffer and
    // fills in the details below the list.
    lvApList->ItemIndex = nCurSelectedAp;
    // The old top row may be past the end of a shorter list: top index 12 with 8 rows left becomes
    // 7. The selected row is brought into view afterwards, so it wins when both do not fit.
    if (TListItem *keep = lvApList->Items->Item[std::min(topIndex, lvApList->Items->Count - 1)])
        keep->MakeVisible(false);
    if (TListItem *selected = lvApList->Items->Item[nCurSelectedAp])
        selected->MakeVisible(true);
    m_bFillingList = 0;
}

// The pointer leads into m_pSelectedBssid and is good until the next TakeSelectedEntry. It is null
// before a first selection, and not null directly after TakeSelectedEntry.
const NDIS_WLAN_BSSID_EX *TFormSiteSurvey::SelectedEntry() const
{
    if (m_pSelectedBssid.size() < NDIS_WLAN_BSSID_EX_FIXED_SIZE)
        return nullptr;
    return reinterpret_cast<const NDIS_WLAN_BSSID_EX *>(m_pSelectedBssid.data());
}

// Copies a row's whole entry, elements included, into m_pSelectedBssid, so that it outlives the
// next refill of the buffer, and returns its parsed elements. The row must be a valid index into
// m_pSiteSurveyList; the callers check that.
IE_INFO TFormSiteSurvey::TakeSelectedEntry(int row)
{
    const _SITE_SURVEY_INFO_EX &info = m_pSiteSurveyList[static_cast<size_t>(row)];
    ULONG length = 0;
    std::memcpy(&length, m_pBssidList + info.nEntryOffset, sizeof length);
    // The entry passed the list's walk: its Length lies inside the buffer.
    length = std::min<ULONG>(length, m_ulBssidListSize - static_cast<ULONG>(info.nEntryOffset));
    m_pSelectedBssid.assign(m_pBssidList + info.nEntryOffset, m_pBssidList + info.nEntryOffset + length);
    // The copy is at least the fixed record long, so the fields can be read.
    if (m_pSelectedBssid.size() < sizeof(NDIS_WLAN_BSSID_EX))
        m_pSelectedBssid.resize(sizeof(NDIS_WLAN_BSSID_EX), 0);
    return ParseElements(SelectedEntry());
}

void TFormSiteSurvey::SetDetail(TLabel *label, const std::string &text, size_t most, size_t keep)
{
    // The hint carries the full text, since the caption may be shortened to fit.
    label->Hint = text;
    label->Caption = FitOnOneLine(label, text, most, keep);
}

void TFormSiteSurvey::ClearDetails()
{
    for (TLabel *l : {lblSSID, lblMACAddress, lblAuthentication, lblEncryption}) {
        l->Caption = "";
        l->Hint = "";
    }
}

void TFormSiteSurvey::lvApListSelectItem(TObject *Sender, TListItem *Item, bool Selected)
{
    // The event also comes for the row that loses the selection; that one is ignored.
    if (!Selected || !Item)
        return;
    m_pSelectedInfo = static_cast<const _SITE_SURVEY_INFO_EX *>(Item->GetData());
    if (!m_pSelectedInfo)
        return;
    m_nSelectedIndex = Item->Index;
    if (m_nSelectedIndex == -1 || m_pSiteSurveyList.empty() ||
        static_cast<size_t>(m_nSelectedIndex) >= m_pSiteSurveyList.size())
        return;
    const IE_INFO ie = TakeSelectedEntry(m_nSelectedIndex);
    const NDIS_WLAN_BSSID_EX &entry = *SelectedEntry();
    // The class and the mode have to be set before the ButtonShowHide call at the end, which
    // decides from them whether this network can be connected to. If a scan is running or the
    // radio is off, that same call clears the details again.
    m_nSecurityClass = survey::SecurityClass(ie.authMask);
    m_nInfraMode = entry.InfrastructureMode;

    // SsidLength comes from the network's entry, so it is cut to the 32 bytes an SSID can have.
    const std::string ssid(reinterpret_cast<const char *>(entry.Ssid.Ssid), std::min<ULONG>(entry.Ssid.SsidLength, 32));
    SetDetail(lblSSID, ssid, 16, 15);
    char mac[24];
    const UCHAR *m = entry.MacAddress;
    std::snprintf(mac, sizeof mac, "%02X-%02X-%02X-%02X-%02X-%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
    lblMACAddress->Caption = mac;
    lblMACAddress->Hint = mac;
    SetDetail(lblAuthentication, survey::AuthenticationText(ie.authMask, ie.bCCKM), 16, 16);
    const std::string encryption = survey::EncryptionText(ie.cipherMask, entry.Privacy);
    lblEncryption->Caption = encryption;
    lblEncryption->Hint = encryption;
    ButtonShowHide();
}

void TFormSiteSurvey::OnSortBySSID(TObject *Sender)
{
    ID_TRAY_SSID->Checked = true;
    ID_TRAY_CHANNEL->Checked = false;
    ID_TRAY_SIGNAL->Checked = false;
    // Changing the order needs no new scan: RefreshApList copies the repository again and sorts it
    // by the new type. The selection follows its MAC address to the new row.
    m_nSortType = survey::SortBySsid;
    RefreshApList();
}

void TFormSiteSurvey::OnSortByChannel(TObject *Sender)
{
    ID_TRAY_SSID->Checked = false;
    ID_TRAY_CHANNEL->Checked = true;
    ID_TRAY_SIGNAL->Checked = false;
    m_nSortType = survey::SortByChannel;
    RefreshApList();
}

void TFormSiteSurvey::OnSortBySignal(TObject *Sender)
{
    ID_TRAY_SSID->Checked = false;
    ID_TRAY_CHANNEL->Checked = false;
    ID_TRAY_SIGNAL->Checked = true;
    m_nSortType = survey::SortBySignal;
    RefreshApList();
}

// ---------------------------------------------------------------------------
// Buttons and the connected mark

void TFormSiteSurvey::ButtonShowHide()
{
    // Tells whether this program may control the adapter: from Vista on the configuration service
    // is asked, before that Windows' zero configuration must not own the adapter.
    const bool managed = QNWLAPI.nWinOS >= QNWL_WINOS_VISTA
                             ? QnCall(QNWLAPI.QNWL_CheckMSConfigService) != 0
                             : QnCall(QNWLAPI.QNWL_IsZeroConfig) != QNWL_ZERO_CONFIG_OWNS_ADAPTER;
    const int wapi = QnCall(QNWLAPI.QNWL_IsWAPIConnecting);
    // A scan mark left over from before the WAPI connection is dropped, because FuncScanFinished
    // does not report while one is running.
    if (wapi == 1)
        m_bRescan = 0;
    // m_bWAPIConnecting still holds the value of the previous call, so this is true just once, on
    // the change from 1 to 0. With 0 before and 0 now, no scan is started.
    if (m_bWAPIConnecting == 1 && wapi == 0) {
        m_bRescan = 1;
        QnCall(QNWLAPI.QNWL_SiteSurveyScan, &TFormSiteSurvey::FuncScanFinished);
    }
    m_bWAPIConnecting = wapi;

    // Either switch off: nothing can scan or connect.
    const bool radio = qn::RadioUsable();
    // Scanning needs a usable radio and no scan under way. Connect and Add to profile build on
    // this and add their own conditions.
    const bool ready = radio && !m_bRescan;
    SetEnabledIfChanged(BtnSiteSurveyRescan, ready);
    if (ready) {
        lblCaptionText->Caption = UIStr(STR_BtnHintSiteSurvey);
    } else {
        // With the radio off the normal title is kept, even if a scan was marked as running,
        // because nothing is being scanned.
        lblCaptionText->Caption = UIStr(radio ? STR_RESCANNING : STR_BtnHintSiteSurvey);
        ClearDetails();
    }

    bool canConnect = ready && managed && lvApList->Items->Count > 0;
    const int cls = m_nSecurityClass;
    // Security classes 1 to 5 need an adapter that can do WPA.
    if (QnCall(QNWLAPI.QNWL_IsWpaCapable) == 0 && cls >= 1 && cls <= 5)
        canConnect = false;
    // Classes 6 and 7 need WAPI support in the library and an adapter type of at least 4.
    if ((cls == 6 || cls == 7) && !(QNWLAPI.bSupportWAPI && IsAdapterTypeAtLeast4()))
        canConnect = false;
    if (QNWLAPI.nWinOS >= QNWL_WINOS_VISTA && cls == 3)
        canConnect = false;
    // Where hosted networks exist, an ad hoc network (mode 0) can be joined only in one of the two
    // station modes.
    if (QNWLAPI.nWinOS >= QNWL_WINOS_HOSTED) {
        const int mode = QnCall(QNWLAPI.QNWL_QueryOPMode);
        if (mode != static_cast<int>(OP_MODE_STATION) && mode != static_cast<int>(OP_MODE_STA_WIFI_DIRECT) &&
            m_nInfraMode == 0)
            canConnect = false;
    }
    SetEnabledIfChanged(BtnSiteSurveyConnect, canConnect);
    // Storing a profile asks for more than connecting: the user must be an administrator, or
    // standard users must be allowed to set profiles.
    SetEnabledIfChanged(BtnSiteSurveyAdd2Prof, canConnect && (QnCall(QNWLAPI.QNWL_DetectUserAdmin) != 0 ||
                                                              QnCall(QNWLAPI.QNWL_IsAllowStandardUserSetProfile) == 1));
    // From Windows 8 on, the button is hidden, not just disabled, while an ad hoc network is
    // selected.
    if (QNWLAPI.nWinOS >= QNWL_WINOS_WIN8)
        BtnSiteSurveyAdd2Prof->Visible = m_nInfraMode != 0;
}

void TFormSiteSurvey::UpdateConnectStatus()
{
    if (m_bFillingList) {
        DebugLog(3, "[QnUI] Is running FillAPList() Return\n");
        return;
    }
    const qn::BssidListView list(m_pBssidList, m_ulBssidListSize);
    if (lvApList->Items->Count == 0 || list.Count() == 0)
        return;

    // Stays true unless a row is found that matches the connection in address, mode, frequency and
    // name; it then leads to the rescan at the end.
    bool rescanTemp = true;
    int connectedRow = -1;
    WLAN_STATUS st{};
    QnCall(QNWLAPI.QNWL_QueryWLANStatus, &st, WLAN_STATUS_SELECT{{0, 1, 0, 0, 0}});
    int wifiDirect = 0;
    QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &wifiDirect);
    const bool connected = st.status == QnStatus_Connected;
    const bool radioOn = QnCall(QNWLAPI.QNWL_ReadRadioStatus) != 0;
    if (wifiDirect && !connected)
        if (IMainWindow *main = MainWindow())
            main->ModifyTrayIcon(IMainWindow::TRAY_TYPE_WIFIDIRECT, IMainWindow::TRAY_NORMAL);

    const std::string statusSsid(reinterpret_cast<const char *>(st.ssid.Ssid), std::min<ULONG>(st.ssid.SsidLength, 32));
    if (connected && radioOn) {
        ULONG wps = 0;
        QnCall(QNWLAPI.QNWL_ReadWPSFlag, &wps);
        const WLANPROFILE *working = MainWindow() ? MainWindow()->WorkingProfile() : nullptr;
        // The view and the vector can differ in length, for example while the "rescanning" row is
        // shown, so the walk stops at the shorter one.
        const int rows = std::min<int>(lvApList->Items->Count, static_cast<int>(m_pSiteSurveyList.size()));
        for (int r = 0; r < rows; ++r) {
            const _SITE_SURVEY_INFO_EX &row = m_pSiteSurveyList[static_cast<size_t>(r)];
            NDIS_WLAN_BSSID_EX entry;
            std::memcpy(&entry, m_pBssidList + row.nEntryOffset, NDIS_WLAN_BSSID_EX_FIXED_SIZE);
            // The address has to match, and the network mode too, except that a reported network
            // type of 7 accepts either mode.
            if (std::memcmp(entry.MacAddress, st.apBssid, 6) != 0 ||
                (entry.InfrastructureMode != st.networkType && st.networkType != 7))
                continue;
            // Noted before the frequency and name are checked. A row that fails those is still
            // marked as connected, but rescanTemp stays true, so the list is scanned again.
            connectedRow = r;
            if (entry.Configuration.DSConfig != st.phyConfig.DSConfig)
                continue;
            bool confirmed;
            // In these cases the name reported with the link is the one to compare: the profile is
            // bound to an address, or the link came from WPS or runs beside Wi-Fi Direct.
            // Otherwise the row is compared with the stored active profile.
            if ((working && working->bBssid == 1) || wps == 1 || wifiDirect) {
                confirmed = survey::SameSsid(row.strSSID, statusSsid);
            } else {
                char name[128] = {};
                QnCall(QNWLAPI.QNWL_ReadActiveProfileName, name);
                WLANPROFILE active{};
                QnCall(QNWLAPI.QNWL_ReadProfileData, &active, name);
                const std::string profileSsid(reinterpret_cast<const char *>(active.SSID.Ssid),
                                              std::min<ULONG>(active.SSID.SsidLength, 32));
                // There is nothing to compare when the row hides its SSID or the profile has none,
                // so the address match is enough. The same goes for an ad hoc profile in operating
                // mode 2.
                if ((QNWLAPI.nWinOS >= QNWL_WINOS_HOSTED && QnCall(QNWLAPI.QNWL_QueryOPMode) == 2 &&
                     active.enumNetworkType == 0) ||
                    row.strSSID.empty() || profileSsid.empty())
                    confirmed = true;
                else
                    confirmed = survey::SameSsid(row.strSSID, profileSsid);
            }
            if (confirmed) {
                rescanTemp = false;
                break;
            }
        }
    }

    // Only the rows whose mark changes are redrawn: the list is refreshed
    // every tick while the window is open.
    const bool marked = connected && connectedRow >= 0 && connectedRow < lvApList->Items->Count;
    for (int r = 0; r < lvApList->Items->Count; ++r) {
        TListItem *item = lvApList->Items->Item[r];
        const bool mark = marked && r == connectedRow;
        item->Caption = "";
        item->ImageIndex = mark ? kImgConnected : kImgBlank;
        if (static_cast<size_t>(r) < m_pSiteSurveyList.size())
            m_pSiteSurveyList[static_cast<size_t>(r)].bConnected = mark ? 1 : 0;
    }

    // An all-zero address means the status names no access point yet, and then nothing can be
    // missing from the list.
    const bool bssidSet = std::any_of(st.apBssid, st.apBssid + 6, [](UCHAR b) { return b != 0; });
    if (connected && radioOn && bssidSet) {
        if (rescanTemp) {
            // The connected access point is missing from the list: look
            // again, about every 14 seconds.
            if (m_nRescanDelayCount <= 5) {
                // Six ticks take the count from 0 to 6. The seventh finds it above 5, resets it
                // and scans: 7 ticks of 2 s are the 14 s.
                ++m_nRescanDelayCount;
            } else {
                m_nRescanDelayCount = 0;
                BtnSiteSurveyRescanClick(this);
            }
        }
    }
    // ButtonShowHide needs at least one row for Connect, so emptying the view also keeps that
    // button disabled.
    if (!radioOn)
        lvApList->Items->Clear();
}

// ---------------------------------------------------------------------------
// Connecting

void TFormSiteSurvey::BtnSiteSurveyConnectClick(TObject *Sender)
{
    // A double click on the list calls this handler as well and is not stopped by a disabled
    // button, so the state is checked here.
    if (!BtnSiteSurveyConnect->Enabled)
        return;
    // Clears what an earlier attempt or the selection left behind. Authentication mode 0 is what
    // LoadProfile sees for an open network, which does not pass through the editor.
    m_nSecurityClass = 0;
    m_nInfraMode = 1;
    m_bHiddenSsid = 0;
    m_nAuthMode = 0;
    if (QNWLAPI.nWinOS < QNWL_WINOS_VISTA && QnCall(QNWLAPI.QNWL_IsZeroConfig) == QNWL_ZERO_CONFIG_OWNS_ADAPTER)
        return;
    if (!m_pSelectedInfo || m_nSelectedIndex < 0) {
        ShowMessageBox(UIStr(STR_NOSELECTEDITEM), 0);
        return;
    }
    if (m_pSiteSurveyList.empty() || static_cast<size_t>(m_nSelectedIndex) >= m_pSiteSurveyList.size())
        return;
    ButtonShowHide();

    // The entry taken now is the one connected to, whatever the list does
    // while the editor or the prompt is open.
    const IE_INFO ie = TakeSelectedEntry(m_nSelectedIndex);
    m_ConnectEntry = m_pSelectedBssid;
    // A copy and not the pointer: the prompt and the editor below are modal, and a timer tick
    // during that time can select another row and replace m_pSelectedBssid.
    const NDIS_WLAN_BSSID_EX entry = *SelectedEntry();
    *m_pConnectProfile = WLANPROFILE{};
    // In the NDIS numbering, authentication 0 is open and encryption 1 is disabled. LoadProfile
    // writes these two unchanged for an open network.
    m_enumAuthenMode = 0;
    m_enumEncryStatus = 1;

    m_bSecured = 0;
    if (entry.Privacy || ie.authMask || ie.cipherMask) {
        m_strEncryption = survey::ConnectEncryptionText(ie.cipherMask);
        m_bSecured = 1;
    }
    // From Vista on, CCKM gets class 8 whatever else the authentication mask says.
    m_nSecurityClass = ie.bCCKM && QNWLAPI.nWinOS >= QNWL_WINOS_VISTA ? 8 : survey::SecurityClass(ie.authMask);
    m_nInfraMode = entry.InfrastructureMode;
    if (QnCall(QNWLAPI.QNWL_IsWpaCapable) == 0 && WpaFamily(ie.authMask))
        return;

    // An access point that hides its name sends an empty SSID. The user is asked for it, and
    // LoadProfile then uses m_HiddenSsid in place of the entry's SSID.
    if (entry.InfrastructureMode == 1 && entry.Ssid.SsidLength == 0) {
        if (FormHiddenSsid && !FormHiddenSsid->Visible) {
            m_bHiddenSsid = 1;
            if (FormHiddenSsid->ShowModal() == mrCancel)
                return;
        }
    }

    if (m_bSecured == 1) {
        if (!FormProfileEdit || !FormProfile)
            return;
        // The network is neither an edited nor a new stored profile, and the editor may still hold
        // these flags from an earlier use.
        FormProfileEdit->m_bEditProfile = 0;
        FormProfileEdit->m_bNewProfile = 0;
        FormProfileEdit->m_bRegistrarProfile = 0;
        FormProfileEdit->m_nSecurityNetworkType = static_cast<int>(entry.InfrastructureMode);
        FormProfileEdit->InitProfileFromSiteSurvey(reinterpret_cast<const NDIS_WLAN_BSSID_EX *>(m_ConnectEntry.data()),
                                                   FormProfile->MakeNewProfileName(), FormProfile->GetNextProfileId(),
                                                   m_nSecurityClass, m_bSecured, m_strEncryption);
        PlaceBelowMainWindow(FormProfileEdit);
        if (!FormProfileEdit->Visible)
            FormProfileEdit->ShowModal();
        return; // the editor's last page goes on with SecurityConnection
    }
    // An open network needs no further input, so it skips the editor and connects at once.
    LoadProfile();
}

void TFormSiteSurvey::BtnSiteSurveyAdd2ProfClick(TObject *Sender)
{
    if (!m_pSelectedInfo || m_nSelectedIndex < 0) {
        ShowMessageBox(UIStr(STR_NOSELECTEDITEM), 0);
        return;
    }
    if (m_pSiteSurveyList.empty() || static_cast<size_t>(m_nSelectedIndex) >= m_pSiteSurveyList.size())
        return;
    const IE_INFO ie = TakeSelectedEntry(m_nSelectedIndex);
    const NDIS_WLAN_BSSID_EX entry = *SelectedEntry();
    // The steps are those of Connect, except that m_ConnectEntry and the connect profile are left
    // alone: this only prefills the editor and starts no connection.
    m_bSecured = entry.Privacy || ie.authMask || ie.cipherMask ? 1 : 0;
    m_nSecurityClass = ie.bCCKM && QNWLAPI.nWinOS >= QNWL_WINOS_VISTA ? 8 : survey::SecurityClass(ie.authMask);
    m_nInfraMode = entry.InfrastructureMode;
    m_strEncryption = survey::AddToProfileEncryptionText(ie.cipherMask);
    if (!FormProfileEdit || !FormProfile)
        return;
    FormProfileEdit->InitProfileFromSiteSurvey(SelectedEntry(), FormProfile->MakeNewProfileName(),
                                               FormProfile->GetNextProfileId(), m_nSecurityClass, m_bSecured,
                                               m_strEncryption);
    FormProfileEdit->m_bNewProfile = 1;
    // The profile list is shown before the editor, because ShowModal does not return until the
    // editor is closed.
    if (!FormProfile->Visible) {
        PlaceBelowMainWindow(FormProfile);
        FormProfile->Show();
    }
    PlaceBelowMainWindow(FormProfileEdit);
    if (!FormProfileEdit->Visible)
        FormProfileEdit->ShowModal();
}

// Takes over what the user chose in the editor and goes on to LoadProfile. The settings are copied
// group by group, each only for the modes that use it, so fields of other modes keep their earlier
// values.
void TFormSiteSurvey::SecurityConnection()
{
    if (!FormProfileEdit)
        return;
    const TFormProfileEdit &ed = *FormProfileEdit;
    m_nAuthMode = ed.m_nAuthMode;
    m_nEncryption = ed.m_nEncryption;
    m_nWepDefaultKey = ed.m_nWepDefaultKey;
    const int auth = ed.m_nAuthMode;
    // Modes 3, 5 and 10 use the WPA settings only on an infrastructure network; modes 12 and 1
    // take them on either kind.
    if (QnCall(QNWLAPI.QNWL_IsWpaCapable) != 0 &&
        (((auth == 3 || auth == 5 || auth == 10) && ed.m_nSecurityNetworkType == 1) || auth == 12 || auth == 1)) {
        // The assignment below replaces the whole structure, so this form's own PAC list and its
        // count are set aside and put back.
        const std::vector<PAC_ENTRY> keepPacs = m_WpaInfo.PACList;
        const int keepCount = m_WpaInfo.nPACCount;
        m_WpaInfo = ed.m_WpaInfo;
        m_WpaInfo.PACList = keepPacs;
        m_WpaInfo.nPACCount = keepCount;
    }
    m_strUserCertPath = ed.m_strUserCertPath;
    m_strASCertPath = ed.m_strASCertPath;
    // The WEP keys matter for mode 1, for mode 0 with encryption 1, and for EAP-MD5.
    if (auth == 1 || (auth == 0 && ed.m_nEncryption == 1) || ed.m_WpaInfo.nEAPMethod == QN_EAP_MD5) {
        for (int i = 0; i < 4; ++i) {
            m_nWepKeyType[i] = ed.m_nWepKeyType[i];
            std::memset(m_chWepKey[i], 0, sizeof m_chWepKey[i]);
            // At most 63 characters are taken, which leaves room for a terminator in the 64-byte
            // key fields that LoadProfile writes.
            qn::CopyToField(m_chWepKey[i], ed.m_strWepKey[i].substr(0, 63));
        }
    }
    if (auth >= 3 && auth <= 8) {
        m_strPSK = ed.m_strPSK;
        m_nPskKeyType = ed.m_nPskKeyType;
    }
    if (m_ConnectEntry.size() < sizeof(NDIS_WLAN_BSSID_EX)) {
        // The editor was opened on a network without Connect here: the
        // network it names, found by its SSID.
        NDIS_WLAN_BSSID_EX entry{};
        // The record is only the fixed part, without elements. Its MAC address stays zero, so
        // LoadProfile leaves bBssid at 0 and the network is sought by its SSID alone.
        entry.Length = NDIS_WLAN_BSSID_EX_FIXED_SIZE;
        entry.Ssid.SsidLength = static_cast<ULONG>(std::min<size_t>(ed.m_strSSID.size(), 32));
        std::memcpy(entry.Ssid.Ssid, ed.m_strSSID.data(), entry.Ssid.SsidLength);
        entry.InfrastructureMode = static_cast<ULONG>(ed.m_nSecurityNetworkType);
        entry.Privacy = auth != 0 || ed.m_nEncryption != 0 ? 1 : 0;
        m_ConnectEntry.assign(reinterpret_cast<const BYTE *>(&entry),
                              reinterpret_cast<const BYTE *>(&entry) + sizeof entry);
        m_bHiddenSsid = 0;
    }
    LoadProfile();
}

// Turns m_ConnectEntry and the editor's choices into the profile record and hands it to the main
// window. Without a complete entry it does nothing. The authentication and encryption codes are
// collected in m_enumAuthenMode and m_enumEncryStatus, where later steps override earlier ones,
// and reach the record only near the end.
void TFormSiteSurvey::LoadProfile()
{
    if (m_ConnectEntry.size() < sizeof(NDIS_WLAN_BSSID_EX))
        return;
    NDIS_WLAN_BSSID_EX entry;
    std::memcpy(&entry, m_ConnectEntry.data(), sizeof entry);
    WLANPROFILE &p = *m_pConnectProfile;
    const bool infra = entry.InfrastructureMode == 1;
    p.b8021X = 0;

    const auto writeWepKeys = [&] {
        char *keys[] = {p.WEPKey1, p.WEPKey2, p.WEPKey3, p.WEPKey4};
        LONG *types[] = {&p.WEPKey1Type, &p.WEPKey2Type, &p.WEPKey3Type, &p.WEPKey4Type};
        for (int i = 0; i < 4; ++i) {
            // The whole field is cleared first, so a short key does not leave the end of a longer
            // one behind it.
            std::memset(keys[i], 0, 64);
            qn::CopyToField(keys[i], 64, qn::FieldText(m_chWepKey[i]));
            *types[i] = m_nWepKeyType[i];
        }
        p.wepDefaultKey = m_nWepDefaultKey;
    };
    // Gives the record's code for the editor's encryption number. Any number other than 2, 3 or 4
    // leaves the present status as it is.
    const auto encryOf = [this](int encryption) -> ULONG {
        switch (encryption) {
        case 2: return static_cast<ULONG>(Ndis802_11Encryption2Enabled);
        case 3: return static_cast<ULONG>(Ndis802_11Encryption3Enabled);
        case 4: return static_cast<ULONG>(Ndis802_11EncryptionSMS4Enabled);
        default: return m_enumEncryStatus;
        }
    };

    if (entry.Privacy == 1 || (m_nSecurityClass >= 1 && m_nSecurityClass <= 8)) {
        // The 802.1X modes: 3, 5 and 10 on an infrastructure network, 12 on either kind.
        if (QnCall(QNWLAPI.QNWL_IsWpaCapable) != 0 &&
            ((infra && (m_nAuthMode == 3 || m_nAuthMode == 5 || m_nAuthMode == 10)) || m_nAuthMode == 12)) {
            const _WPA_INFO &w = m_WpaInfo;
            p.b8021X = 1;
            p.enumAuthenProtocol = w.nEAPMethod;
            switch (w.nEAPMethod) {
            case QN_EAP_PEAP:
            case QN_EAP_FAST: p.enumTunnel = w.nTunnel; break;
            case QN_EAP_TTLS: p.enumTunnel = w.nTTLSTunnel; break;
            case QN_EAP_TLS:
            case QN_EAP_MD5:
                // TLS and MD5 have no tunnel to set. The two zeros are provisional: on an
                // infrastructure network, modes 3, 5 and 10 replace the authentication below, and
                // encryption 2 or 3 replaces the cipher.
                m_enumAuthenMode = 0;
                m_enumEncryStatus = 0;
                writeWepKeys();
                break;
            default: break;
            }
            p.nSessionResumption = w.nSessionResumption;
            p.enumProvisioningTunnel = w.nProvisioningTunnel;
            p.nIDModeIndex = w.nIDModeIndex;
            qn::CopyToField(p.chID, w.strIdentity);
            qn::CopyToField(p.chPassword, w.strPassword);
            qn::CopyToField(p.chDomainName, w.strDomainName);
            p.nPasswordMode = w.nPasswordMode;
            p.bClientCert = w.bClientCert;
            p.bClientCertInSmartCard = w.bClientCertInSmartCard;
            p.bCacheUserInfo = w.bCacheUserInfo;
            if (w.bClientCert) {
                // The length is cut first and the copy uses the cut value, so the stored length
                // and data agree.
                p.user_cert.BlobLength = std::min<ULONG>(w.UserCert.BlobLength, QT_BLOB_KEY_MAX);
                std::memcpy(p.user_cert.BlobData, w.UserCert.BlobData, p.user_cert.BlobLength);
            }
            p.bServerCert = w.bServerCert;
            // The issuer, the server name and its rule have a meaning only when the server's
            // certificate is checked, so they are copied only then.
            if (w.bServerCert) {
                p.bIntermediateCert = w.bIntermediateCert;
                p.nServerNameRule = w.nServerNameRule;
                qn::CopyToField(p.chServerName, w.strServerName);
                p.CA_cert.BlobLength = std::min<ULONG>(w.CACert.BlobLength, QT_BLOB_KEY_MAX);
                std::memcpy(p.CA_cert.BlobData, w.CACert.BlobData, p.CA_cert.BlobLength);
            }
            if (infra) {
                if (m_nAuthMode == 3)
                    m_enumAuthenMode = static_cast<ULONG>(Ndis802_11AuthModeWPA);
                else if (m_nAuthMode == 5)
                    m_enumAuthenMode = static_cast<ULONG>(Ndis802_11AuthModeWPA2);
                else if (m_nAuthMode == 10)
                    m_enumAuthenMode = static_cast<ULONG>(Ndis802_11AuthModeCCKM);
                if (m_nEncryption == 2 || m_nEncryption == 3)
                    m_enumEncryStatus = encryOf(m_nEncryption);
            }
            p.bPAC = w.bPAC;
            p.bProvision = w.bProvision;
            qn::CopyToField(p.chPACfilepath, w.strPACFilePath);
        }
        if (infra && m_nAuthMode == 9) {
            m_enumAuthenMode = static_cast<ULONG>(Ndis802_11AuthModeWAPICert);
            if (m_nEncryption == 4)
                m_enumEncryStatus = static_cast<ULONG>(Ndis802_11EncryptionSMS4Enabled);
            qn::CopyToField(p.chUserCertPath, m_strUserCertPath);
            qn::CopyToField(p.chASCertPath, m_strASCertPath);
            if (FormProfileEdit) {
                p.nWAPICertSelectMode = FormProfileEdit->m_nWAPICertSelectMode;
                // The length as one byte, then the identity bytes.
                const auto identity = [](WAPI_CERT_IDENTITY &to, const WAPI_IDENTITY_BUFFER &from) {
                    // The target keeps its length in one byte, so no more than 255 bytes are
                    // taken: a Length of 300 gives at most 255, and less if the source field is
                    // smaller.
                    const size_t n = std::min<size_t>({from.Length, sizeof from.Identity, 255});
                    to.Length = static_cast<UCHAR>(n);
                    std::memcpy(to.Identity, from.Identity, n);
                };
                identity(p.UserCertIdentity, FormProfileEdit->m_UserCertIdentity);
                identity(p.ASCertIdentity, FormProfileEdit->m_ASCertIdentity);
            }
        }
        // The modes that work with a passphrase or shared key: 4, 6 and 8 on an infrastructure
        // network, 6, 7 and 8 on an ad hoc one.
        const bool keyed = (infra && (m_nAuthMode == 4 || m_nAuthMode == 6 || m_nAuthMode == 8)) ||
                           (!infra && (m_nAuthMode == 6 || m_nAuthMode == 7 || m_nAuthMode == 8));
        if (keyed) {
            // Indexed by m_nAuthMode: 4 gives 4, 6 gives 7, 7 gives 5 and 8 gives 10. The zeros
            // belong to modes 0 to 3 and 5, which the test above does not let through. A new keyed
            // mode needs an entry here.
            static constexpr ULONG kRecordAuth[] = {0, 0, 0, 0, 4, 0, 7, 5, 10};
            m_enumAuthenMode = kRecordAuth[m_nAuthMode];
            if (m_nAuthMode == 8)
                p.nPskKeyType = m_nPskKeyType;
            const size_t n = std::min(m_strPSK.size(), sizeof p.chPskKey);
            std::memcpy(p.chPskKey, m_strPSK.data(), n);
            // A key as long as the field fills it without a terminator, so its end is known only
            // from this length.
            p.nPskKeyLen = static_cast<LONG>(n);
            m_enumEncryStatus = encryOf(m_nEncryption);
        } else if (m_nAuthMode == 1 || (m_nAuthMode == 0 && m_nEncryption == 1)) {
            m_enumAuthenMode = static_cast<ULONG>(m_nAuthMode);
            // The editor and the record number this the opposite way round: 0, no encryption,
            // becomes 1, and 1, WEP, becomes 0.
            m_enumEncryStatus = m_nEncryption == 0 ? 1 : 0;
            writeWepKeys();
        }
    }
    // Outside the block above, so mode 12 is handled even for an entry without privacy, and it
    // overrides what was set there: authentication 0, with encryption 0 becoming 1, 1 becoming 0
    // and other numbers keeping the status found so far.
    if (m_nAuthMode == 12) {
        m_enumAuthenMode = 0;
        m_enumEncryStatus = m_nEncryption == 0 ? 1 : m_nEncryption == 1 ? 0 : m_enumEncryStatus;
    }
    p.enumAuthenMode = static_cast<LONG>(m_enumAuthenMode);
    p.enumEncryStatus = static_cast<LONG>(m_enumEncryStatus);
    p.bDisassociate = 1;
    // UpdateConnectStatus reads the WPS flag to choose which SSID it compares, and this connection
    // does not come from WPS.
    QnCall(QNWLAPI.QNWL_WriteWPSFlag, FALSE);

    if (QnCall(QNWLAPI.QNWL_QueryOPMode) == static_cast<int>(OP_MODE_STA_WIFI_DIRECT)) {
        int wifiDirect = 0;
        QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &wifiDirect);
        IMainWindow *main = MainWindow();
        // An ad hoc network cannot run beside Wi-Fi Direct.
        if (wifiDirect && main && entry.InfrastructureMode == 0)
            main->EnableOrDisableWiFiDirect(FALSE, FALSE, FALSE, TRUE);
        else
            DebugLog(3, "[QnUI] TFormSiteSurvey::LoadProfile: station with Wi-Fi Direct, network type %u\n",
                     static_cast<unsigned>(entry.InfrastructureMode));
    }

    // With no name typed in, m_HiddenSsid is set to the entry's own SSID, so a name from an
    // earlier prompt does not linger.
    if (!m_bHiddenSsid) {
        m_HiddenSsid.SsidLength = std::min<ULONG>(entry.Ssid.SsidLength, 32);
        std::memcpy(m_HiddenSsid.Ssid, entry.Ssid.Ssid, 32);
    }
    // An ad hoc or hidden network is sought by name only. Any other is tied to the address of the
    // access point that was picked, so that another one with the same SSID is not taken instead.
    if (!infra || m_bHiddenSsid) {
        p.SSID = m_bHiddenSsid ? m_HiddenSsid : entry.Ssid;
        p.SSID.SsidLength = std::min<ULONG>(p.SSID.SsidLength, 32);
        p.bBssid = 0;
    } else {
        p.SSID = entry.Ssid;
        p.SSID.SsidLength = std::min<ULONG>(p.SSID.SsidLength, 32);
        std::memcpy(p.BSSID, entry.MacAddress, 6);
        // Never bound to an address the entry does not have.
        p.bBssid = std::any_of(entry.MacAddress, entry.MacAddress + 6, [](UCHAR b) { return b != 0; }) ? 1 : 0;
    }

    p.bSetAdvance = 0;
    p.bACCam = 0;
    QnCall(QNWLAPI.QNWL_ReadPSMode, &p.enumPSMode);
    // 2347 and 2346 are the usual upper limits of the two thresholds, which in practice leaves
    // RTS/CTS and fragmentation off.
    p.lRtsThre = 2347;
    p.lFragThre = 2346;
    p.enumPreamType = 2;
    p.enumNetworkType = static_cast<LONG>(entry.InfrastructureMode);
    p.lTxPower = 0;
    p.lFreq = static_cast<LONG>(entry.Configuration.DSConfig);

    m_ConnectAction.nType = ACTION_PROFILE;
    // The action carries a pointer and not a copy. The record belongs to this window, so the
    // window has to outlive the action, and the next connection rewrites the same record.
    m_ConnectAction.ulData = reinterpret_cast<uintptr_t>(m_pConnectProfile);

    // The last alternative, authentication 0 together with b8021X, is 802.1X without WPA, as mode
    // 12 produces it.
    const bool eapFastDialog =
        (p.enumAuthenMode == Ndis802_11AuthModeWPA || p.enumAuthenMode == Ndis802_11AuthModeWPA2 ||
         p.enumAuthenMode == Ndis802_11AuthModeCCKM || (p.enumAuthenMode == 0 && p.b8021X)) &&
        p.enumAuthenProtocol == QN_EAP_FAST && QNWLAPI.nWinOS >= QNWL_WINOS_VISTA;
    if (eapFastDialog) {
        if (IMainWindow *main = MainWindow())
            PostMessageA(main->WindowHandle(), IMainWindow::MSG_UI_ENABLE, 0, 0);
        QnCall(QNWLAPI.QNWL_StartEapHostPeerInvokeConfigUI, "", &p.dwLenEapFastConfigBlob, p.pEapFastConfigBlob);
    }

    char active[128] = {};
    QnCall(QNWLAPI.QNWL_ReadActiveProfileName, active);
    if (QNWLAPI.QNWL_WriteSSOProfileAndFunc)
        QNWLAPI.QNWL_WriteSSOProfileAndFunc(active, 1);

    if (FormProfile)
        FormProfile->m_bActiveProfile = 0;
    // From Vista on this reset is done only for an administrator; on older systems it is done for
    // everyone.
    if (QNWLAPI.nWinOS < QNWL_WINOS_VISTA || QnCall(QNWLAPI.QNWL_DetectUserAdmin) != 0)
        QnCall(QNWLAPI.QNWL_ResetToDefaultConnecctionSetting);

    // This return comes before the entry is cleared and before anything is queued, so
    // m_ConnectEntry and m_ConnectAction stay filled for the later request.
    if (QNWLAPI.nWinOS >= QNWL_WINOS_VISTA && p.enumAuthenProtocol == QN_EAP_FAST)
        return; // queued when the library asks for the connection (message 1036)
    if (FormProfile) {
        FormProfile->m_bActiveProfile = 0;
        // Tells the profile list that the link was started here and not by activating a stored
        // profile.
        FormProfile->m_bConnectRequest = 1;
    }
    const char empty[1] = {0};
    QnCall(QNWLAPI.QNWL_WriteRegValue, "CurProfile", 1u, empty, 0u);
    if (IMainWindow *main = MainWindow()) {
        main->SetReConnect(1);
        main->InsertAction(ACTION_PROFILE, reinterpret_cast<uintptr_t>(m_pConnectProfile));
    }
    // Emptied so that a later SecurityConnection without a new Connect builds its entry from the
    // editor's SSID and does not go back to this network.
    m_ConnectEntry.clear();
}
