// The profile editor and the stored record: reading a stored profile into the
// editing state and the pages, and writing the editing state back.
#include "core/DebugLog.h"
#include "core/ListRead.h"
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "platform/win32/Window.h"
#include "station/ProfileEdit8021XPage.h"
#include "station/ProfileEditAdvancedPage.h"
#include "station/ProfileEditClientCertPage.h"
#include "station/ProfileEditCodes.h"
#include "station/ProfileEditControls.h"
#include "station/ProfileEditEAPFastPage.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileEditSSOPage.h"
#include "station/ProfileEditServerCertPage.h"
#include "station/ProfileEditWirelessPage.h"
#include "station/ProfileForm.h"
#include "ui/MainWindow.h"
#include "ui/MessageHelpers.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

using namespace profedit;

namespace {

// Taking the array by reference lets the compiler deduce N, so a plain pointer, whose field size
// would be unknown, does not compile here.
template <size_t N>
std::string Field(const char (&field)[N])
{
    return std::string(qn::FieldText(field));
}

// Texts longer than their field are cut to the field's size less one byte,
// on a character boundary: the field keeps its terminating zero.
template <size_t N>
void PutText(char (&field)[N], const std::string &text)
{
    qn::CopyToField(field, text);
}

// How much of a text fits `room` bytes: all of it when it fits (whatever
// its bytes), else a cut that splits no character.
size_t CutLength(const std::string &text, size_t room)
{
    // A text that fits skips the UTF-8 check because an SSID may hold arbitrary bytes: 32 raw
    // bytes into 32 stay whole. Callers copy exactly this many bytes and get no terminator.
    return text.size() <= room ? text.size() : qn::Utf8SafeLength(text.data(), room);
}

// A decimal integer at the start of the text (after blanks and a sign), as
// the C library reads one; false when there is none.
bool ReadDecimal(const std::string &text, long &value)
{
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over by
    // hand. It stops at the first character that is no digit: " +12abc" gives 12.
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    const char *first = text.data() + at;
    const char *last = text.data() + text.size();
    if (first < last && *first == '+')
        ++first;
    long long v = 0;
    const auto [end, ec] = std::from_chars(first, last, v);
    // Empty text, text without digits and numbers too large for long long all end here with value
    // untouched, so callers choose their own fallback.
    if (ec != std::errc() || end == first)
        return false;
    // Clamped to 32 bits before narrowing, so 5000000000 becomes 2147483647 instead of wrapping to
    // an unrelated number.
    value = static_cast<long>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
    return true;
}

void CopyBlob(QT_BLOB_KEY &to, const QT_BLOB_KEY &from)
{
    to = {};
    // The length comes with the data, so it is capped before it drives the copy. The two blobs
    // must be different objects: clearing the target first would empty a blob copied onto itself.
    to.BlobLength = std::min<ULONG>(from.BlobLength, QT_BLOB_KEY_MAX);
    std::memcpy(to.BlobData, from.BlobData, to.BlobLength);
}

// The record keeps an identity's length in one byte.
void PutIdentity(WAPI_CERT_IDENTITY &to, const WAPI_IDENTITY_BUFFER &from)
{
    to = {};
    // A longer identity loses its tail: 300 bytes are stored as the first 255. Without the cap the
    // cast would turn 300 into 44.
    to.Length = static_cast<UCHAR>(std::min<size_t>(from.Length, 255));
    std::memcpy(to.Identity, from.Identity, to.Length);
}

// The stored length is used as it is, so the editing buffer must have room for 255 bytes, the most
// a one-byte length can express.
WAPI_IDENTITY_BUFFER TakeIdentity(const WAPI_CERT_IDENTITY &from)
{
    WAPI_IDENTITY_BUFFER to{};
    to.Length = from.Length;
    std::memcpy(to.Identity, from.Identity, from.Length);
    return to;
}

} // namespace

// Fills the editing members from one library record. The SSO page is the one page touched here;
// the others get their values from LoadProfileToPages, which works from these members and so has
// to run afterwards.
void TFormProfileEdit::ReadProfileFromLibrary()
{
    WLANPROFILE p{};
    char name[128] = {};
    PutText(name, m_strProfileName);
    QnCall(QNWLAPI.QNWL_ReadProfileData, &p, name);

    // An SSID is counted, not terminated, and may contain zero bytes, so it is built from its
    // length, with 32 as the upper bound.
    m_strSSID.assign(reinterpret_cast<const char *>(p.SSID.Ssid), std::min<ULONG>(p.SSID.SsidLength, 32));
    m_nNetworkType = m_nSecurityNetworkType = p.enumNetworkType;
    // The record holds a frequency while the editor works with channel numbers as text;
    // BuildProfileRecord converts back.
    m_strChannel = std::to_string(QnCall(QNWLAPI.QNWL_FrequencyToChannel, static_cast<ULONG>(p.lFreq)));
    m_strProfileID = std::to_string(p.nProfileID);
    long id = 0;
    m_nProfileID = ReadDecimal(m_strProfileID, id) ? static_cast<int>(id) : 0;

    // Stored modes of 2 and above are folded into 1, so saving such a profile writes 1 back.
    m_nPSMode = p.enumPSMode >= 2 ? 1 : p.enumPSMode;
    m_nTxPower = p.lTxPower;
    m_bACCam = p.bACCam;
    // Two states are kept: stored 0 becomes 1, anything else 0. BuildProfileRecord turns these
    // into 0 and 2, so a stored 1 is saved as 2.
    m_nPreamble = p.enumPreamType == 0 ? 1 : 0;
    m_bUseRTS = p.bUseRTSThre;
    // With the threshold unused, the stored number is replaced by kRtsOff, and that is what a
    // later save writes. Fragmentation below follows the same rule, with kFragMin as its lower
    // bound.
    m_nRTSThreshold = p.bUseRTSThre ? std::clamp<LONG>(p.lRtsThre, 0, kRtsOff) : kRtsOff;
    m_bUseFrag = p.bUseFragThre;
    m_nFragThreshold = p.bUseFragThre ? std::clamp<LONG>(p.lFragThre, kFragMin, kFragOff) : kFragOff;
    m_bUseDiagnostic = p.bUseDiagnostic;

    // The 802.1X flag is passed along because the record keeps it apart from the authentication
    // mode, while the editor has AUTH_8021X as a mode of its own.
    m_nAuthMode = AuthOfRecord(p.enumAuthenMode, p.enumEncryStatus, p.b8021X);
    m_nEncryption = EncryFromRecord(p.enumEncryStatus);

    m_nWepDefaultKey = p.wepDefaultKey;
    const LONG types[] = {p.WEPKey1Type, p.WEPKey2Type, p.WEPKey3Type, p.WEPKey4Type};
    const std::string keys[] = {Field(p.WEPKey1), Field(p.WEPKey2), Field(p.WEPKey3), Field(p.WEPKey4)};
    for (int i = 0; i < 4; ++i) {
        m_nWepKeyType[i] = types[i];
        m_strWepKey[i] = keys[i];
    }
    m_nPskKeyType = p.nPskKeyType;
    // A full-length key has no terminator, so the search for one stops at the stored length or the
    // end of the field. A negative length becomes a huge size_t and is clamped to the field size.
    m_strPSK.assign(p.chPskKey, strnlen(p.chPskKey, std::clamp<size_t>(p.nPskKeyLen, 0, sizeof p.chPskKey)));

    _WPA_INFO &w = m_WpaInfo;
    // The record has one tunnel field and the editor two. The method decides which member receives
    // it, and the other keeps its earlier value; BuildProfileRecord makes the same choice in
    // reverse.
    w.nEAPMethod = p.enumAuthenProtocol;
    if (p.enumAuthenProtocol == EAP_TTLS)
        w.nTTLSTunnel = p.enumTunnel;
    else
        w.nTunnel = p.enumTunnel;
    w.nProvisioningTunnel = p.enumProvisioningTunnel;
    w.nIDModeIndex = p.nIDModeIndex;
    w.strIdentity = w.strIdentity2 = Field(p.chID);
    w.strPassword = w.strPassword2 = Field(p.chPassword);
    w.strDomainName = Field(p.chDomainName);
    w.nSessionResumption = p.nSessionResumption;
    w.nPasswordMode = p.nPasswordMode;
    w.bClientCert = p.bClientCert;
    w.bServerCert = p.bServerCert;
    w.bPAC = p.bPAC;
    w.bProvision = p.bProvision;
    w.strPACFilePath = Field(p.chPACfilepath);
    CopyBlob(w.UserCert, p.user_cert);
    CopyBlob(w.CACert, p.CA_cert);
    w.strServerName = Field(p.chServerName);
    w.nServerNameRule = p.nServerNameRule;
    w.bIntermediateCert = p.bIntermediateCert;
    w.bClientCertInSmartCard = p.bClientCertInSmartCard;

    qn::ListAnswer pacs;
    w.PACList = qn::ReadList<PAC_ENTRY>(
        "QNWL_ReadPACList",
        [&name](PAC_ENTRY *entries, ULONG &count) { return QnCall(QNWLAPI.QNWL_ReadPACList, entries, &count, name); },
        &pacs);
    // Entries that arrive with a failing result are dropped, so a partial list is not taken for
    // the stored one. The count below is taken after this and becomes 0.
    if (!w.PACList.empty() && pacs.result != QNWL_ERROR_SUCCESS)
        w.PACList.clear();
    w.nPACCount = static_cast<int>(w.PACList.size());

    // The SSO choices have no editing member: the page's controls hold them until
    // BuildProfileRecord collects them. Setting the controls can run handlers that read the
    // authentication mode, encryption and client certificate, so this comes after those are
    // loaded.
    FrameProfileEditSSO->LoadSsoBits(p.ssoInfo.Flags);

    m_bCacheUserInfo = p.bCacheUserInfo;
    m_strUserCertPath = Field(p.chUserCertPath);
    m_strASCertPath = Field(p.chASCertPath);
    m_nWAPICertSelectMode = p.nWAPICertSelectMode;
    m_UserCertIdentity = TakeIdentity(p.UserCertIdentity);
    m_ASCertIdentity = TakeIdentity(p.ASCertIdentity);
}

// Shows the editing members in the pages. Assigning to controls can run their handlers, which may
// change the page selections again, so the order of the steps matters.
void TFormProfileEdit::LoadProfileToPages()
{
    m_bFromSiteSurvey = 0;
    if (FormProfile)
        FormProfile->m_bWPSButton = 0;
    m_bRegistrarProfile = 0;
    FrameProfileEditWireless->editProfileName->Text = m_strProfileName;

    FillSsidList(false);
    TComboBox *ssids = FrameProfileEditWireless->cboxSSID;
    // IndexOf gives a negative index for a name that is not listed. The stored SSID is then added,
    // so a network absent from the list can still be shown as selected.
    int at = ssids->Items->IndexOf(m_strSSID);
    if (at < 0)
        at = ssids->Items->Add(m_strSSID);
    ssids->ItemIndex = at;

    if (m_nNetworkType == 1)
        SetInfrastructure();
    else
        SetAdHoc();
    FillAuthenticationList();
    FillWepKeyControls();
    FillPskKeyControls();
    FillTxPowerList();
    FillPreambleList();
    QueryStaConfigValue(m_nStaConfigValue);
    FillChannelList();

    TFrameProfileEditAdvanced &adv = *FrameProfileEditAdvanced;
    adv.chBoxDiagnosticCapability->Checked = m_bUseDiagnostic != 0;
    adv.chboxRTS->Checked = m_bUseRTS != 0;
    // An unused threshold puts the slider at 0, not at the kRtsOff that ReadProfileFromLibrary
    // stored in the member.
    adv.trackBarRTS->Position = m_bUseRTS == 1 ? m_nRTSThreshold : 0;
    adv.chboxFragment->Checked = m_bUseFrag != 0;
    adv.trackBarFragment->Position = m_bUseFrag == 1 ? m_nFragThreshold : 0;

    // The page state first, so the 802.1X page's layout shows the stored
    // choices.
    const _WPA_INFO &w = m_WpaInfo;
    TFrameProfileEdit8021X &dot1x = *FrameProfileEdit8021X;
    m_nEAPMethodSel = w.nEAPMethod;
    m_nPEAPTunnelSel = w.nTunnel;
    m_nTTLSTunnelSel = w.nTTLSTunnel;
    m_nSessionResumptionSel = w.nSessionResumption;
    m_nPasswordModeSel = w.nPasswordMode;
    dot1x.OnEnterPage(0);
    Fill8021XPage();
    SelectCodeOrFirst(dot1x.cBoxAuthenID, w.nIDModeIndex);
    dot1x.editAuthenID->Text = w.strIdentity;
    dot1x.editAuthenPassword->Text = w.strPassword;
    dot1x.chBoxShowPassword->Checked = false;
    dot1x.chBoxCacheUserInfo->Checked = m_bCacheUserInfo != 0;
    dot1x.cBoxAuthenIDChange(dot1x.cBoxAuthenID);
    // The identity-source change may empty the edits; what the profile holds
    // stays where the controls allow it.
    if (dot1x.editAuthenID->Enabled && dot1x.editAuthenID->GetText().empty())
        dot1x.editAuthenID->Text = w.strIdentity;
    if (dot1x.editAuthenPassword->Enabled && dot1x.editAuthenPassword->GetText().empty())
        dot1x.editAuthenPassword->Text = w.strPassword;

    // The same stored flag drives a radio button from Vista on and a check box on older systems.
    TFrameProfileEditClientCert &client = *FrameProfileEditClientCert;
    if (QNWLAPI.nWinOS >= QNWL_WINOS_VISTA)
        client.rBtnUseClientCert->Checked = w.bClientCert != 0;
    else
        client.chBoxUseClientCert->Checked = w.bClientCert != 0;
    client.UpdateCertControls(w.nEAPMethod, w.nTunnel);
    if (w.bClientCertInSmartCard)
        client.rBtnUseSmartCard->Checked = true;
    client.SelectStoredCertificate(w.UserCert);

    TFrameProfileEditServerCert &server = *FrameProfileEditServerCert;
    server.chBoxEnableServerCert->Checked = w.bServerCert != 0;
    server.chBoxIntermidiateCert->Checked = w.bIntermediateCert != 0;
    // The name rule is shown as stored, so saving keeps it.
    if (w.nServerNameRule != 0)
        server.rBtnDomainName->Checked = true;
    else
        server.rBtnServerName->Checked = true;
    // Called directly because assigning Checked the value it already has raises no click, and the
    // dependent controls would then not follow the loaded state.
    server.chBoxEnableServerCertClick(server.chBoxEnableServerCert);

    // Repeats the assignment made before OnEnterPage, so that for GTC the stored mode stands
    // whatever the page calls in between did to it.
    if (w.nTunnel == INNER_GTC || w.nProvisioningTunnel == INNER_GTC)
        m_nPasswordModeSel = w.nPasswordMode;
    m_strPACPathSel = w.strPACFilePath;

    TFrameProfileEditEAPFast &fast = *FrameProfileEditEAPFast;
    // A negative count would turn into a huge ULONG, hence the floor of 0.
    fast.SetPacTable(w.PACList, static_cast<ULONG>(std::max(w.nPACCount, 0)));
    m_bProvisionSel = w.bProvision;
    fast.chBoxProvisionMode->Checked = m_bProvisionSel != 0;
    m_bUsePACSel = w.bPAC;
    fast.chBoxUsePAC->Checked = m_bUsePACSel != 0;
    fast.BtnImport->Enabled = m_bUsePACSel != 0;
    fast.BtnRemove->Enabled = m_bUsePACSel != 0;
    // Translates the stored tunnel code into a selection index. A code outside these three leaves
    // the earlier selection in place.
    switch (w.nProvisioningTunnel) {
    case INNER_GTC: m_nProvTunnelSel = 2; break;
    case INNER_TLS: m_nProvTunnelSel = 1; break;
    case INNER_MSCHAPV2: m_nProvTunnelSel = 0; break;
    default: break;
    }
    // The table must have been handed to the page before this. nPACCount keeps its value, so it
    // can exceed the list size from here on; WriteBackProfileToRegistry takes the smaller of the
    // two.
    m_WpaInfo.PACList.clear();
}

// Builds the record from the editing members and the SSO page without changing either. The record
// starts zeroed, so a field that is not assigned here is stored as zero or empty; a new field
// needs handling here and in ReadProfileFromLibrary.
void TFormProfileEdit::BuildProfileRecord(WLANPROFILE &p) const
{
    p = {};
    const size_t ssidLength = CutLength(m_strSSID, sizeof p.SSID.Ssid);
    p.SSID.SsidLength = static_cast<ULONG>(ssidLength);
    std::memcpy(p.SSID.Ssid, m_strSSID.data(), ssidLength);
    p.enumNetworkType = m_nNetworkType;
    p.enumPreamType = m_nPreamble == 1 ? 0 : 2;
    p.lRtsThre = m_nRTSThreshold;
    p.lFragThre = m_nFragThreshold;
    p.enumAuthenMode = AuthToRecord(m_nAuthMode);
    p.enumEncryStatus = EncryToRecord(m_nEncryption);
    p.lTxPower = m_nTxPower;
    PutText(p.WEPKey1, m_strWepKey[0]);
    PutText(p.WEPKey2, m_strWepKey[1]);
    PutText(p.WEPKey3, m_strWepKey[2]);
    PutText(p.WEPKey4, m_strWepKey[3]);
    p.WEPKey1Type = m_nWepKeyType[0];
    p.WEPKey2Type = m_nWepKeyType[1];
    p.WEPKey3Type = m_nWepKeyType[2];
    p.WEPKey4Type = m_nWepKeyType[3];
    p.wepDefaultKey = m_nWepDefaultKey;
    p.enumPSMode = m_nPSMode;
    p.bACCam = m_bACCam;
    long channel = 0;
    // A channel text without a number leaves the frequency at zero.
    if (ReadDecimal(m_strChannel, channel))
        p.lFreq = QnCall(QNWLAPI.QNWL_ChannelToFrequency, static_cast<LONG>(channel));
    p.bUseDiagnostic = m_bUseDiagnostic;
    // 802.1X with WEP sets the flag on either network type, while WPA, WPA2 and CCKM need network
    // type 1. The pre-shared key modes leave it clear.
    p.b8021X =
        (m_nAuthMode == AUTH_8021X && m_nEncryption == ENC_WEP) ||
        (p.enumNetworkType == 1 && (m_nAuthMode == AUTH_WPA || m_nAuthMode == AUTH_WPA2 || m_nAuthMode == AUTH_CCKM));

    const _WPA_INFO &w = m_WpaInfo;
    p.enumAuthenProtocol = w.nEAPMethod;
    p.enumTunnel = w.nEAPMethod == EAP_TTLS ? w.nTTLSTunnel : w.nTunnel;
    p.enumProvisioningTunnel = w.nProvisioningTunnel;
    p.nSessionResumption = w.nSessionResumption;
    p.bClientCert = w.bClientCert;
    p.bServerCert = w.bServerCert;
    p.bPAC = w.bPAC;
    p.bProvision = w.bProvision;
    PutText(p.chPACfilepath, w.strPACFilePath);
    p.bIntermediateCert = w.bIntermediateCert;
    p.nServerNameRule = w.nServerNameRule;
    PutText(p.chID, w.strIdentity);
    PutText(p.chPassword, w.strPassword);
    PutText(p.chServerName, w.strServerName);
    PutText(p.chDomainName, w.strDomainName);
    // A 64-character key fills the field without a terminator.
    const size_t pskLength = CutLength(m_strPSK, sizeof p.chPskKey);
    // PutText would give up the last byte to a terminator and shorten such a key, so the bytes are
    // copied directly. nPskKeyLen below must carry the same length, since the reader relies on it.
    std::memcpy(p.chPskKey, m_strPSK.data(), pskLength);
    p.nIDModeIndex = w.nIDModeIndex;
    p.nPskKeyLen = static_cast<LONG>(pskLength);
    p.nPskKeyType = m_nPskKeyType;
    p.nPasswordMode = w.nPasswordMode;
    CopyBlob(p.CA_cert, w.CACert);
    CopyBlob(p.user_cert, w.UserCert);
    p.ssoInfo.Flags = FrameProfileEditSSO->SsoBits();
    p.bUseFragThre = m_bUseFrag;
    p.bUseRTSThre = m_bUseRTS;
    PutText(p.strProfileName, m_strProfileName);
    long id = 0;
    // An ID text without a number is stored as 1, whereas ReadProfileFromLibrary falls back to 0
    // for its numeric copy.
    p.nProfileID = ReadDecimal(m_strProfileID, id) ? id : 1;
    p.bCacheUserInfo = m_bCacheUserInfo;
    p.nWAPICertSelectMode = m_nWAPICertSelectMode;
    PutIdentity(p.UserCertIdentity, m_UserCertIdentity);
    PutIdentity(p.ASCertIdentity, m_ASCertIdentity);
}

// Stores the record under the original name while the record itself carries the current one, which
// is how a rename reaches the library. A refused write returns early, leaving the PAC list in
// memory and the stored PACs untouched.
bool TFormProfileEdit::WriteBackProfileToRegistry()
{
    DebugLog(3, "[QnUI] --> TFormProfileEdit::WriteBackProfileToRegistry\n");
    WLANPROFILE record{};
    BuildProfileRecord(record);
    char stored[128] = {};
    PutText(stored, m_strOrigProfileName);
    DebugLog(3, "[QnUI] --> TFormProfileEdit::WriteBackProfileToRegistry: szProfile = %s\n", stored);
    if (QnCall(QNWLAPI.QNWL_WriteProfile, stored, &record) != QNWL_ERROR_SUCCESS) {
        DebugLog(1, "[QnUI] TFormProfileEdit::WriteBackProfileToRegistry: QNWL_WriteProfile(%s) refused\n", stored);
        return false;
    }

    _WPA_INFO &w = m_WpaInfo;
    // The PACs go under the new name, so they follow the profile write. If nPACCount is 3 but the
    // list was emptied, the minimum gives 0 entries with a null pointer.
    if (w.nEAPMethod == EAP_FAST) {
        const PAC_LIST list{static_cast<ULONG>(std::min<size_t>(std::max(w.nPACCount, 0), w.PACList.size())),
                            w.PACList.empty() ? nullptr : w.PACList.data()};
        QnCall(QNWLAPI.QNWL_WritePACList, &list, record.strProfileName);
    }
    // PAC_LIST points into this vector, so it can be emptied only after the call. Another save
    // needs the list filled again first.
    w.PACList.clear();

    // Decided from the codes just written, not from the editor's modes. Open authentication counts
    // only together with the 802.1X flag.
    const LONG auth = record.enumAuthenMode;
    const bool dot1x = auth == Ndis802_11AuthModeWPA || auth == Ndis802_11AuthModeWPA2 ||
                       auth == Ndis802_11AuthModeCCKM || (auth == Ndis802_11AuthModeOpen && record.b8021X);
    if (dot1x && w.nEAPMethod == EAP_FAST && QNWLAPI.nWinOS >= QNWL_WINOS_VISTA) {
        if (IMainWindow *main = MainWindow())
            PostMessageA(main->WindowHandle(), IMainWindow::MSG_UI_ENABLE, 0, 0);
        // The result is ignored: the profile is already stored, so a failure here does not turn
        // the save into a failed one.
        QnCall(QNWLAPI.QNWL_StartEapHostPeerInvokeConfigUI, static_cast<const char *>(record.strProfileName),
               static_cast<ULONG *>(nullptr), static_cast<UCHAR *>(nullptr));
    }
    DebugLog(3, "[QnUI] --> TFormProfileEdit::WriteBackProfileToRegistry\n");
    return true;
}

bool TFormProfileEdit::SaveProfileAndClose()
{
    char stored[128] = {};
    PutText(stored, m_strOrigProfileName);
    char active[128] = {};
    QnCall(QNWLAPI.QNWL_ReadActiveProfileName, active);
    // Worked out before the write, which may itself change the stored names. With "Home" active,
    // renaming it to "Office" gives true; saving it under its old name gives false.
    const bool activeRenamed = std::strcmp(stored, active) == 0 && m_strProfileName != m_strOrigProfileName;
    // The settings are reset once the renamed profile is stored, so that a
    // refused write leaves the connection as it was.
    const bool written = WriteBackProfileToRegistry();
    if (written && activeRenamed)
        QnCall(QNWLAPI.QNWL_ResetToDefaultConnecctionSetting);
    // Refreshed after a refused write too, and before the message, so the list is already current
    // while the message box is open.
    if (FormProfile)
        FormProfile->RefreshProfileList();
    if (!written)
        ShowMessageBox(ProfileNotStoredText(m_strProfileName), 0);
    return written;
}
