/*
 * Runs a multi-page dialog for a wireless profile: the form owns the pages, the navigation
 * buttons, the WPS timers and the m_ fields that hold the profile being edited. One of three entry
 * paths prepares it: an empty profile, one seeded from a scan entry, or a WPS session. Each path
 * starts with ResetProfileFields, names the profile through StartNamed and then fills page
 * controls, so the constructor must have built the pages first. FormShow afterwards picks the
 * opening page from the mode flags. Filling of lists that live on a page is mostly forwarded to
 * that page.
 */
#include "station/ProfileEditForm.h"

#include "core/BssidRepository.h"
#include "core/DebugLog.h"
#include "core/MenuHelpers.h"
#include "core/QnwlLib.h"
#include "station/ProfileEdit8021XPage.h"
#include "station/ProfileEditAdvancedPage.h"
#include "station/ProfileEditClientCertPage.h"
#include "station/ProfileEditCodes.h"
#include "station/ProfileEditControls.h"
#include "station/ProfileEditEAPFastPage.h"
#include "station/ProfileEditExtregWPSProfilePage.h"
#include "station/ProfileEditKeyPage.h"
#include "station/ProfileEditSSOPage.h"
#include "station/ProfileEditSecurityPage.h"
#include "station/ProfileEditServerCertPage.h"
#include "station/ProfileEditWAPICertPage.h"
#include "station/ProfileEditWPSPinPage.h"
#include "station/ProfileEditWPSProfilePage.h"
#include "station/ProfileEditWirelessPage.h"
#include "station/ProfileForm.h"
#include "ui/MainWindow.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>

using namespace profedit;

TFormProfileEdit *FormProfileEdit = nullptr;

namespace {

// Pages end above the Back, Next and Cancel buttons.
constexpr int kPageHeight = 140;

// Modes other than 1 and 2 give an empty prefix, so callers can prepend the result without testing
// the mode.
std::string WpsPrefix(int nWPSMode)
{
    return nWPSMode == 1 ? "PIN - " : nWPSMode == 2 ? "PBC - " : "";
}

} // namespace

// Looks up only the low byte of the status, so 0x0134 and 0x34 give the same text. A code that is
// not in the table yields just the mode prefix, for example "PIN - " for mode 1, and an empty
// string for mode 0. A known code gets the prefix only if its row is marked as prefixed.
std::string ExtRegWpsStatusText(int nStatus, int nWPSMode)
{
    const wps::ExtRegRow *entry = wps::FindExtRegCode(nStatus & 0xFF);
    if (!entry)
        return WpsPrefix(nWPSMode);
    return (entry->prefixed ? WpsPrefix(nWPSMode) : std::string()) + UIStr(entry->text);
}

TFormProfileEdit::TFormProfileEdit(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormProfileEdit";
    // The OS number counts only if QNWL_GetWinOS is present; otherwise the larger size is taken.
    // That gives 32768 before Windows XP and 65536 elsewhere. FillSsidList never copies more than
    // this, and m_ulWPSBssidListSize below is chosen by the same test, so change both together.
    m_ScanCopy.assign(QNWLAPI.QNWL_GetWinOS && QNWLAPI.nWinOS < QNWL_WINOS_XP ? 0x8000 : 0x10000, 0);

    // Every page is created up front and lives as long as the form. The entry paths write into
    // page controls before the form is shown, so none of them can be created on demand without
    // changing those paths.
    FrameProfileEditWireless = PlacePage(new TFrameProfileEditWireless(this), kPageHeight);
    FrameProfileEditSecurity = PlacePage(new TFrameProfileEditSecurity(this), kPageHeight);
    FrameProfileEditKey = PlacePage(new TFrameProfileEditKey(this), kPageHeight);
    FrameProfileEdit8021X = PlacePage(new TFrameProfileEdit8021X(this), kPageHeight);
    FrameProfileEditClientCert = PlacePage(new TFrameProfileEditClientCert(this), kPageHeight);
    FrameProfileEditServerCert = PlacePage(new TFrameProfileEditServerCert(this), kPageHeight);
    FrameProfileEditEAPFast = PlacePage(new TFrameProfileEditEAPFast(this), kPageHeight);
    FrameProfileEditWAPICert = PlacePage(new TFrameProfileEditWAPICert(this), kPageHeight);
    FrameProfileEditSSO = PlacePage(new TFrameProfileEditSSO(this), kPageHeight);
    FrameProfileEditAdvanced = PlacePage(new TFrameProfileEditAdvanced(this), kPageHeight);
    FrameProfileEditWPS = PlacePage(new TFrameProfileEditWPS(this), kPageHeight);
    FrameProfileEditWPSConnect = PlacePage(new TFrameProfileEditWPSConnect(this), kPageHeight);
    FrameProfileEditWPSPin = PlacePage(new TFrameProfileEditWPSPin(this), kPageHeight);
    FrameProfileEditWPSProfile = PlacePage(new TFrameProfileEditWPSProfile(this), kPageHeight);
    FrameProfileEditExtregWPSProfile = PlacePage(new TFrameProfileEditExtregWPSProfile(this), kPageHeight);

    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
    SysBtnClose->OnClick = Method(this, &TFormProfileEdit::SysBtnCloseClick);
    MarkCloseButton(SysBtnClose);
    BtnProfileCancel = NewImageButton(this, "BtnProfileCancel", 300, 186, 24, 26, gsPushButton);
    // Cancel shares the close button's handler, so both ways out go through the same WPS
    // disconnect check.
    BtnProfileCancel->OnClick = Method(this, &TFormProfileEdit::SysBtnCloseClick);
    BtnProfileCancel->Cancel = true;
    BtnProfileBack = NewImageButton(this, "BtnProfileBack", 326, 186, 24, 26, gsPushButton);
    BtnProfileBack->OnClick = Method(this, &TFormProfileEdit::BtnProfileBackClick);
    BtnProfileNext = NewImageButton(this, "BtnProfileNext", 352, 186, 24, 26, gsPushButton);
    BtnProfileNext->OnClick = Method(this, &TFormProfileEdit::BtnProfileNextClick);
    BtnProfileNext->Default = true;

    TimerWPSStatus = NewTimer(this, "TimerWPSStatus", 200, Method(this, &TFormProfileEdit::TimerWPSStatusTimer));
    TimerWPSTwoMin = NewTimer(this, "TimerWPSTwoMin", 120000, Method(this, &TFormProfileEdit::TimerWPSTwoMinTimer));
    TimerWPSNDISMediaDisconnected = NewTimer(this, "TimerWPSNDISMediaDisconnected", 5000,
                                             Method(this, &TFormProfileEdit::TimerWPSNDISMediaDisconnectedTimer));
    TimerWPSHWPBC = NewTimer(this, "TimerWPSHWPBC", 1000, Method(this, &TFormProfileEdit::TimerWPSHWPBCTimer));
    TimerWPSConnectStatus =
        NewTimer(this, "TimerWPSConnectStatus", 2000, Method(this, &TFormProfileEdit::TimerWPSConnectStatusTimer));
    m_ulWPSBssidListSize = QNWLAPI.QNWL_GetWinOS && QNWLAPI.nWinOS < QNWL_WINOS_XP ? 0x8000 : 0x10000;

    // Gives the fields defined values even if no entry path has run yet. It also asks the library
    // for the power-save mode, so it is more than a plain clearing of members.
    ResetProfileFields();
    m_nProfileID = 1;

    OnCreate = Method(this, &TFormProfileEdit::FormCreate);
    OnShow = Method(this, &TFormProfileEdit::FormShow);
    OnDestroy = Method(this, &TFormProfileEdit::FormDestroy);
}

TFormProfileEdit::~TFormProfileEdit()
{
    // Has to happen in the destructor body: members are destroyed only after it ends, so the table
    // still exists while its certificates are cleared.
    QnCall(QNWLAPI.QnCertMgr_ClearCert, &m_WAPICertTable);
    ForgetInstance(FormProfileEdit, this);
}

// Returns a table whose bytes are all zero, as anonymous mappings start out that way, and whose
// pages take up memory only once touched. The memory does not come from the heap, so it must be
// released by FreeTable and never by free or delete.
WAPI_CERT_TABLE *TFormProfileEdit::NewZeroedCertTable()
{
    // A mapping of its own: calloc may take it from heap the start has already
    // touched and then has to clear it, page by page.
    void *table = ::mmap(nullptr, sizeof(WAPI_CERT_TABLE), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure with MAP_FAILED, which is not a null pointer, so a null test would miss
    // it.
    if (table == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<WAPI_CERT_TABLE *>(table);
}

void TFormProfileEdit::FreeTable::operator()(WAPI_CERT_TABLE *table) const
{
    // munmap needs the length that was mapped, so this size must stay the same as the one in
    // NewZeroedCertTable.
    if (table)
        ::munmap(table, sizeof(WAPI_CERT_TABLE));
}

void TFormProfileEdit::FormCreate(TObject *Sender)
{
    DebugLog(3, "[QnUI] --> TFormProfileEdit::FormCreate()\n");
    // Without a loaded resource form the pictures are skipped, and the captions, hints and WPS
    // version below are still set.
    if (FormResource) {
        const TFormResource &r = *FormResource;
        SetSkinPictures(r.ImgProfileFormBG, SysBtnClose, r.ImgBtnProfileEditFormClose_Normal,
                        r.ImgBtnProfileEditFormClose_Down);
        SetImagePictures(BtnProfileNext, r.ImgBtnProfileNext_Normal, r.ImgBtnProfileNext_Down,
                         r.ImgBtnProfileNext_Disabled);
        SetImagePictures(BtnProfileBack, r.ImgBtnProfileBack_Normal, r.ImgBtnProfileBack_Down,
                         r.ImgBtnProfileBack_Disabled);
        SetImagePictures(BtnProfileCancel, r.ImgBtnProfileCancel_Normal, r.ImgBtnProfileCancel_Down,
                         r.ImgBtnProfileCancel_Diabled);
        FrameProfileEditWAPICert->SetPictures();
        FrameProfileEditWPSConnect->SetPictures();
        FrameProfileEditWPSPin->SetPictures();
    }
    TFormBase::FormCreate(Sender);
    lblCaptionText->Caption = UIStr(STR_BtnHintProfile);
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    BtnProfileNext->Hint = UIStr(STR_BtnHintNext);
    BtnProfileBack->Hint = UIStr(STR_BtnHintBack);
    BtnProfileCancel->Hint = UIStr(STR_BtnHintCancel);
    DebugLog(3, "[QnUI] Start TimerWPSHWPBC Timer : 1sec\n");
    m_nSecCount = 0;
    m_bHwPbcPressed = 0;
    // Version 1 is the fallback. It stays if the library lacks the query or the query returns 0;
    // only a nonzero return replaces it with the reported version.
    m_dwWPSVersion = WPS_VERSION_1;
    if (QNWLAPI.QNWL_QueryWPSVersion) {
        ULONG version = 0;
        if (QNWLAPI.QNWL_QueryWPSVersion(&version) == 0)
            DebugLog(1, "[QnUI] QNWL_QueryWPSVersion() return FALSE\n");
        else
            m_dwWPSVersion = version;
    }
    DebugLog(3, "[QnUI] WPS version = 0x%X\n", static_cast<unsigned>(m_dwWPSVersion));
    DebugLog(3, "[QnUI] <-- TFormProfileEdit::FormCreate()\n");
}

void TFormProfileEdit::FormShow(TObject *Sender)
{
    BtnProfileBack->Enabled = false;
    BtnProfileNext->Enabled = true;
    // Editing and creating open on the wireless page, or on the WPS page if the profile list has
    // its WPS button flag at 1. With neither flag set the dialog starts at the security page. A
    // missing FormProfile counts as no WPS. The cast is needed because the two page classes are
    // different pointer types and the conditional needs a common one.
    if (m_bEditProfile || m_bNewProfile)
        ShowFirstPage(FormProfile && FormProfile->m_bWPSButton == 1 ? static_cast<TFrameBase *>(FrameProfileEditWPS)
                                                                    : FrameProfileEditWireless);
    else
        ShowFirstPage(FrameProfileEditSecurity);
}

void TFormProfileEdit::FormDestroy(TObject *Sender)
{
    // The timers call methods of this form, so they are switched off before it goes away.
    StopWpsTimers();
    TimerWPSHWPBC->Enabled = false;
    TimerWPSTwoMin->Enabled = false;
    TimerWPSConnectStatus->Enabled = false;
}

void TFormProfileEdit::SysBtnCloseClick(TObject *Sender)
{
    // The WPS flag has to be tested before it is cleared further down. A disconnect is issued only
    // from the WPS connect page and only if the library reports a running session; running starts
    // at 0, so a call that writes nothing counts as not running.
    if (FormProfile && FormProfile->m_bWPSButton == 1 && m_pCurrentPage == FrameProfileEditWPSConnect) {
        ULONG running = 0;
        QnCall(QNWLAPI.QNWL_ReadWPSFlag, &running);
        if (running == 1)
            OnWpsDisconnect();
    }
    // Cleared on every close, so a later ordinary opening does not land on the WPS page in
    // FormShow.
    if (FormProfile)
        FormProfile->m_bWPSButton = 0;
    Close();
}

void TFormProfileEdit::ShowFirstPage(TFrameBase *page)
{
    // A new opening leaves nothing of the last one's page to commit.
    ShowPage(nullptr, page);
}

// ---------------------------------------------------------------------------
// Entry paths

void TFormProfileEdit::ResetProfileFields()
{
    m_strProfileName.clear();
    m_strProfileID = "0";
    m_strSSID.clear();
    // 1 stands for infrastructure and 0 for ad hoc, the values SetInfrastructure and SetAdHoc
    // store.
    m_nNetworkType = 1;
    m_nSecurityNetworkType = 1;
    m_strChannel.clear();
    m_nAuthMode = AUTH_OPEN;
    m_nEncryption = ENC_NONE;
    m_nWepDefaultKey = 1;
    for (int i = 0; i < 4; ++i) {
        m_nWepKeyType[i] = 0;
        m_strWepKey[i].clear();
    }
    m_nPskKeyType = 1;
    m_strPSK.clear();
    m_WpaInfo = _WPA_INFO{};
    // Stays 0 if the library does not fill it in, so m_nPSMode is never taken from an
    // uninitialised variable.
    LONG psMode = 0;
    QnCall(QNWLAPI.QNWL_ReadPSMode, &psMode);
    m_nPSMode = static_cast<int>(psMode);
    m_bACCam = 0;
    m_nTxPower = 0;
    m_nPreamble = 0;
    m_bUseRTS = 0;
    m_nRTSThreshold = kRtsOff;
    m_bUseFrag = 0;
    m_nFragThreshold = kFragOff;
    m_bUseDiagnostic = 0;
    m_strUserCertPath.clear();
    m_strASCertPath.clear();
    m_nWAPICertSelectMode = 0;
    m_UserCertIdentity = {};
    m_ASCertIdentity = {};
    // -1 means that no certificate is selected, as 0 would be a valid index.
    m_nCertSelIndex = -1;
    // The WPS records and the WPS AP table.
    m_profileWps = WPS_PROFILE{};
    m_strPinCode.clear();
    m_WPSApTable.clear();
    m_pWPSBssidList.clear();
    m_pWPSApList = nullptr;
    m_bRegistrarProfile = 0;
}

// Must follow ResetProfileFields, which empties the name and puts the ID back to "0". The name is
// stored twice so that the original is still known after the user edits it.
void TFormProfileEdit::StartNamed(const std::string &name, const std::string &profileId)
{
    m_strProfileName = m_strOrigProfileName = name;
    FrameProfileEditWireless->editProfileName->Text = name;
    // An ID of "0" becomes "1"; others, such as "5", are kept as given.
    m_strProfileID = profileId == "0" ? "1" : profileId;
}

void TFormProfileEdit::InitNewProfile(const std::string &name, const std::string &profileId)
{
    ResetProfileFields();
    if (FormProfile)
        FormProfile->m_bWPSButton = 0;
    m_bFromSiteSurvey = 0;
    StartNamed(name, profileId);
    // Passing false leaves ad hoc networks out on Windows 8 and later. The index of -1 set next
    // means the user starts with no network chosen.
    FillSsidList(false);
    FrameProfileEditWireless->cboxSSID->ItemIndex = -1;
    SetInfrastructure();
    FillAuthenticationList();
    FrameProfileEditKey->ClearKeys();
    FillWepKeyControls();
    FillPskKeyControls();
    ResetThresholdControls();
    FillTxPowerList();
    FillPreambleList();
    // SetInfrastructure has already filled the channel list, but with the m_nStaConfigValue left
    // from before. The value is queried here and the list filled again, so this order matters.
    QueryStaConfigValue(m_nStaConfigValue);
    FillChannelList();
    ResetLaterPages(false);
}

// The check boxes mirror the use flags, which are 0 when this runs after ResetProfileFields, so
// both start unchecked.
void TFormProfileEdit::ResetThresholdControls()
{
    TFrameProfileEditAdvanced &adv = *FrameProfileEditAdvanced;
    adv.chboxRTS->Checked = m_bUseRTS != 0;
    adv.trackBarRTS->Position = 0;
    adv.chboxFragment->Checked = m_bUseFrag != 0;
    adv.trackBarFragment->Position = 0;
}

// Puts the 802.1X, EAP-FAST, certificate, SSO and advanced pages back to their starting choices.
// The flag affects only the 802.1X check boxes: a scanned network starts with user caching on and
// the password hidden, while a new profile takes caching from m_WpaInfo.
void TFormProfileEdit::ResetLaterPages(bool fromSiteSurvey)
{
    TFrameProfileEdit8021X &dot1x = *FrameProfileEdit8021X;
    // The selection fields are set before Fill8021XPage is called, so the page is filled with the
    // defaults already in place.
    m_nSessionResumptionSel = 1;
    m_nEAPMethodSel = EAP_PEAP;
    m_nPEAPTunnelSel = INNER_MSCHAPV2;
    m_nTTLSTunnelSel = TTLS_CHAP;
    Fill8021XPage();
    dot1x.editAuthenID->Text = "";
    dot1x.editAuthenPassword->Text = "";
    m_nPasswordModeSel = PWD_STATIC;
    if (fromSiteSurvey) {
        dot1x.chBoxShowPassword->Checked = false;
        dot1x.chBoxCacheUserInfo->Checked = true;
        m_bCacheUserInfo = 1;
    } else {
        dot1x.chBoxCacheUserInfo->Checked = m_WpaInfo.bCacheUserInfo != 0;
        m_bCacheUserInfo = m_WpaInfo.bCacheUserInfo;
    }

    TFrameProfileEditEAPFast &fast = *FrameProfileEditEAPFast;
    m_strPACPathSel.clear();
    fast.chBoxProvisionMode->Checked = true;
    m_bProvisionSel = 1;
    fast.chBoxUsePAC->Checked = true;
    m_bUsePACSel = 1;
    m_nProvTunnelSel = 0;
    fast.LoadPacList();

    FrameProfileEditClientCert->ResetChoice();
    FrameProfileEditServerCert->ResetChoice();
    FrameProfileEditSSO->ResetChoices();
    FrameProfileEditAdvanced->chBoxDiagnosticCapability->Checked = false;
    FrameProfileEditAdvanced->chboxFragment->Checked = false;
}

// Seeds a new profile from a scanned network. The entry may be null: the SSID and channel then
// stay empty and the network type keeps its reset value, while security is still derived from the
// other arguments.
void TFormProfileEdit::InitProfileFromSiteSurvey(const NDIS_WLAN_BSSID_EX *entry, const std::string &name,
                                                 const std::string &profileId, int securityClass, int secured,
                                                 const std::string &cipher)
{
    ResetProfileFields();
    m_bFromSiteSurvey = 1;
    if (FormProfile)
        FormProfile->m_bWPSButton = 0;
    StartNamed(name, profileId);

    // The entry may sit unaligned in a scan buffer: its fixed fields are copied.
    NDIS_WLAN_BSSID_EX fixed{};
    if (entry) {
        std::memcpy(&fixed, entry, NDIS_WLAN_BSSID_EX_FIXED_SIZE);
        // The length comes from the scan data and is limited to the array size: a claimed length
        // of 40 reads only the 32 bytes that are there. Assigning by length also keeps zero bytes
        // inside the SSID.
        const size_t length = std::min<size_t>(fixed.Ssid.SsidLength, sizeof fixed.Ssid.Ssid);
        m_strSSID.assign(reinterpret_cast<const char *>(fixed.Ssid.Ssid), length);
        // Only mode 1 is treated as infrastructure; every other value becomes ad hoc. The raw mode
        // is kept separately in m_nSecurityNetworkType.
        if (fixed.InfrastructureMode == 1)
            SetInfrastructure();
        else
            SetAdHoc();
        m_nSecurityNetworkType = static_cast<int>(fixed.InfrastructureMode);
    }
    // Ad hoc entries are included here, unlike for a new profile, since the scanned network may
    // itself be one and must be found by IndexOf.
    FillSsidList(true);
    const int at = FrameProfileEditWireless->cboxSSID->Items->IndexOf(m_strSSID);
    FrameProfileEditWireless->cboxSSID->ItemIndex = at;

    // A mixed "TKIP+AES" network is set to AES. A cipher name that matches nothing falls through
    // to WEP.
    if (secured == 1) {
        // Compared with the literal as well, whatever the language file says.
        if (cipher == UIStr(STR_AES) || cipher == "AES" || cipher == "TKIP+AES")
            m_nEncryption = ENC_AES;
        else if (cipher == UIStr(STR_TKIP) || cipher == "TKIP")
            m_nEncryption = ENC_TKIP;
        else if (cipher == UIStr(STR_SMS4) || cipher == "SMS4")
            m_nEncryption = ENC_SMS4;
        else
            m_nEncryption = ENC_WEP;
        // For an OS number below 11 the WPA2 classes are stored as their WPA counterparts: class 5
        // gives AUTH_WPAPSK at 10 and AUTH_WPA2PSK at 11. The encryption found above is not
        // changed by this.
        const bool old = QNWLAPI.nWinOS < 11;
        switch (securityClass) {
        case 1: m_nAuthMode = AUTH_WPA; break;
        case 2: m_nAuthMode = AUTH_WPAPSK; break;
        case 3: m_nAuthMode = AUTH_WPANONE; break;
        case 4: m_nAuthMode = old ? AUTH_WPA : AUTH_WPA2; break;
        case 5: m_nAuthMode = old ? AUTH_WPAPSK : AUTH_WPA2PSK; break;
        case 6: m_nAuthMode = AUTH_WAPIPSK; break;
        case 7: m_nAuthMode = AUTH_WAPICERT; break;
        case 8: m_nAuthMode = AUTH_CCKM; break;
        // An unlisted class overrides the cipher too: class 0 with "AES" ends as open
        // authentication with WEP.
        default:
            m_nAuthMode = AUTH_OPEN;
            m_nEncryption = ENC_WEP;
            break;
        }
    } else {
        m_nAuthMode = AUTH_OPEN;
        m_nEncryption = ENC_NONE;
    }

    // Runs after the switch so that the authentication and encryption modes are already decided
    // when the list is built.
    FillAuthenticationList();
    FrameProfileEditKey->ClearKeys();
    FillWepKeyControls();
    ResetThresholdControls();
    FillPskKeyControls();
    FillTxPowerList();
    FillPreambleList();
    QueryStaConfigValue(m_nStaConfigValue);
    FillChannelList();
    if (entry) {
        // Comes after FillChannelList, which clears the list and, with m_strChannel still empty,
        // picks its first entry. Selecting the network's channel any earlier would be undone by
        // that refill.
        const int channel = QnCall(QNWLAPI.QNWL_FrequencyToChannel, fixed.Configuration.DSConfig);
        m_strChannel = std::to_string(static_cast<unsigned>(channel));
        SelectCode(FrameProfileEditWireless->cboxChannel, channel);
    }
    ResetLaterPages(true);
}

// Prepares the WPS pages from the stored WPS profile and returns the result of UpdateWPSAPList.
// Unlike the other two entry paths it leaves m_bWPSButton alone, because FormShow needs that flag
// to open the WPS page.
int TFormProfileEdit::InitWpsPages(const std::string &name, const std::string &profileId)
{
    ResetProfileFields();
    FrameProfileEditKey->ClearKeys();
    // The WEP keys a registrar's profile takes are typed on the key page,
    // which keeps them through the walk back and forth.
    FillWepKeyControls();
    m_bFromSiteSurvey = 0;
    StartNamed(name, profileId);
    // ResetProfileFields does not cover this name, so it is cleared here.
    m_strExtRegProfileName.clear();
    // Both records start out zeroed, so a read that fills nothing leaves empty values instead of
    // those of an earlier session.
    WPS_MODE mode{};
    m_profileWps = WPS_PROFILE{};
    QnCall(QNWLAPI.QNWL_ReadWPSProfile, &mode, &m_profileWps);
    wps::BoundProfile(m_profileWps);
    // A PIN is kept as its digits: leading zeros count.
    m_strPinCode = wps::StoredPin(mode);
    return UpdateWPSAPList();
}

// Lists the SSIDs of the last scan. With everyEntry false, ad hoc networks are left out on Windows
// 8 and later. Without a scan buffer the list is simply left empty.
void TFormProfileEdit::FillSsidList(bool everyEntry)
{
    TComboBox *list = FrameProfileEditWireless->cboxSSID;
    list->Clear();
    if (!QNWLAPI.pRepositBssidList)
        return;
    // Works on a copy limited to the smaller of the two sizes: a scan buffer of 0x20000 with a
    // copy of 0x10000 gives 0x10000. The view gets the same size, so it is bounded by what was
    // really copied.
    const size_t size = std::min<size_t>(QNWLAPI.ulRepositBufSize, m_ScanCopy.size());
    std::copy_n(QNWLAPI.pRepositBssidList, size, m_ScanCopy.begin());
    const qn::BssidListView view(m_ScanCopy.data(), size);
    for (ULONG i = 0; i < view.Count(); ++i) {
        if (!everyEntry && QNWLAPI.nWinOS >= QNWL_WINOS_WIN8 && view.Fixed(i).InfrastructureMode == 0)
            continue;
        // The number stored with an item is its index in the scan, not its place in the list. If
        // entry 1 of three is skipped, the items at places 0 and 1 carry 0 and 2.
        ComboAddItem(list, std::string(view.Ssid(i)).c_str(), static_cast<int>(i));
    }
}

// The config starts zeroed, so value becomes 0 if the library fills nothing in.
void TFormProfileEdit::QueryStaConfigValue(int &value)
{
    QT_802_11_STA_CONFIG config{};
    QnCall(QNWLAPI.QNWL_QuerySTAConfig, &config);
    value = static_cast<int>(config.AdhocMode);
}

void TFormProfileEdit::SetInfrastructure()
{
    m_nNetworkType = 1;
    FrameProfileEditWireless->rBtnInfrastructure->Checked = true;
    FillChannelList();
    FillPreambleList();
}

// Changes the type, the radio button and the channel list, but does not refill the preamble list
// as SetInfrastructure does.
void TFormProfileEdit::SetAdHoc()
{
    m_nNetworkType = 0;
    FrameProfileEditWireless->rBtnAdHoc->Checked = true;
    FillChannelList();
}

// This and the short methods like it forward to the page that owns the controls, so the entry
// paths can call the form without knowing which page holds a list.
void TFormProfileEdit::FillTxPowerList()
{
    FrameProfileEditAdvanced->FillTxPowerList();
}

void TFormProfileEdit::FillPreambleList()
{
    FrameProfileEditAdvanced->FillPreambleList();
}

// Rebuilds the channel list for the current PHY mode and m_nStaConfigValue, so call it again after
// either changes. Without a main window the PHY mode is taken as 0.
void TFormProfileEdit::FillChannelList()
{
    UCHAR channels[64] = {};
    ULONG count = 0;
    const int phyMode = MainWindow() ? MainWindow()->PhyMode() : 0;
    QnCall(QNWLAPI.QNWL_GetAvailableChannels, 1UL, static_cast<LONG>(phyMode), static_cast<LONG>(m_nStaConfigValue),
           channels, &count, 1UL);
    TComboBox *list = FrameProfileEditWireless->cboxChannel;
    list->Clear();
    // The reported count is limited to the array: 80 would still visit only 64 entries.
    for (ULONG i = 0; i < std::min<ULONG>(count, sizeof channels); ++i) {
        const int channel = channels[i];
        // These 5 GHz channels are only ever parts of 40 MHz pairs.
        if (channel == 34 || channel == 38 || channel == 42 || channel == 46)
            continue;
        ComboAddItem(list, std::to_string(channel).c_str(), channel);
    }
    // SelectCode runs only if a channel is stored, and makes the selection itself when it finds
    // it. With "36" stored but not offered, the first entry is selected; an empty list gets -1.
    // m_strChannel is not changed here.
    if (m_strChannel.empty() || !SelectCode(list, std::atoi(m_strChannel.c_str())))
        list->ItemIndex = list->Items->Count > 0 ? 0 : -1;
}

void TFormProfileEdit::FillAuthenticationList()
{
    FrameProfileEditSecurity->FillAuthenticationList();
}

void TFormProfileEdit::FillWepKeyControls()
{
    FrameProfileEditKey->FillWepKeyControls();
}

void TFormProfileEdit::FillPskKeyControls()
{
    FrameProfileEditKey->FillPskKeyControls();
}

void TFormProfileEdit::Fill8021XPage()
{
    FrameProfileEdit8021X->Fill8021XPage();
}

// Passes on the key page's own verdict unchanged, so the rules for valid keys belong in that page.
bool TFormProfileEdit::CheckKeySetting()
{
    return FrameProfileEditKey->CheckKeySetting();
}
