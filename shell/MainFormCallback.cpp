// The library's status call-back and the main window's credential prompts.
//
// The call-back runs on the library's thread. It answers the two questions
// that need an answer at once (the current password, the PAC file) from
// CallbackAnswers, and hands everything that touches a window, the working
// profile or the queue to the main thread, in the order it was called.
#include "shell/MainForm.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "hotspot/HotSpotForm.h"
#include "hotspot/HotSpotMainFrame.h"
#include "platform/vcl/MainThread.h"
#include "shell/CallbackAnswers.h"
#include "station/CredentialText.h"
#include "station/InvalidIdPwdForm.h"
#include "station/PeapIdPwdForm.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileForm.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

namespace {

// No identity failure pending (the others: IMainWindow::INVALID_ID_*).
constexpr int kReasonNone = 3;
constexpr int kIdentityRetries = 3;

struct CodeName {
    DWORD code;
    const char *name;
};

constexpr CodeName kCodeNames[] = {
    {QS_CBS_FAST_SAVE_PAC, "QS_CBS_FAST_SAVE_PAC"},
    {QS_CBS_CHANGE_PASSWORD_SUCCESS, "QS_CBS_CHANGE_PASSWORD_SUCCESS"},
    {QS_CBS_AU_STATUS_LINK_DOWN, "QS_CBS_AU_STATUS_LINK_DOWN"},
    {QS_CBS_AU_STATUS_START, "QS_CBS_AU_STATUS_START"},
    {QS_CBS_AU_STATUS_LINK_UP, "QS_CBS_AU_STATUS_LINK_UP"},
    {QS_CBS_AU_STATUS_AUTHENTICATING, "QS_CBS_AU_STATUS_AUTHENTICATING"},
    {QS_CBS_AU_STATUS_AUTHENTICATED, "QS_CBS_AU_STATUS_AUTHENTICATED"},
    {QS_CBS_AU_STATUS_FAST_PROVISIONING_SUCCESS, "QS_CBS_AU_STATUS_FAST_PROVISIONING_SUCCESS"},
    {QS_CBS_AU_STATUS_CLIENT_IDENTITY_REJECTED, "QS_CBS_AU_STATUS_CLIENT_IDENTITY_REJECTED"},
    {QS_CBS_AU_STATUS_AUTH_TIMEOUT, "QS_CBS_AU_STATUS_AUTH_TIMEOUT"},
    {QS_CBS_CHANGE_PASSWORD_REQUEST, "QS_CBS_CHANGE_PASSWORD_REQUEST"},
    {QS_CBS_FAST_PAC_AID_INFO, "QS_CBS_FAST_PAC_AID_INFO"},
    {QS_CBS_FAST_INVALID_PAC_OPAQUE, "QS_CBS_FAST_INVALID_PAC_OPAQUE"},
    {QS_CBS_FAST_LOAD_PAC, "QS_CBS_FAST_LOAD_PAC"},
    {QS_CCX_DIAG_PROFILE, "QS_CCX_DIAG_PROFILE"},
    {QS_CCX_AIRONET_MSG_STR, "QS_CCX_AIRONET_MSG_STR"},
    {QS_CBS_AU_STATUS_MEDIA_CONNECT, "QS_CBS_AU_STATUS_MEDIA_CONNECT"},
    {QS_CBS_AU_STATUS_MEDIA_DISCONNECT, "QS_CBS_AU_STATUS_MEDIA_DISCONNECT"},
    {QS_CBS_ICV_ERROR, "QS_CBS_ICV_ERROR"},
    {QS_CBS_PORT_SECURED, "QS_CBS_PORT_SECURED"},
};

const char *CodeNameOf(DWORD event)
{
    for (const CodeName &c : kCodeNames)
        if (c.code == event)
            return c.name;
    return nullptr;
}

bool IsExternalRegistrarCode(DWORD event)
{
    return (event >= QC_STATUS_WPS_EAP_M1_RECEIVED && event <= QC_STATUS_WPS_EAP_M8_SENT) ||
           (event >= QC_STATUS_WPS_EAP_FAILED && event <= QC_STATUS_WPS_EAP_DEVICE_NOT_FOUND) ||
           (event >= QC_STATUS_WPS_EAP_WSC_DONE_RECEIVED && event <= QC_STATUS_WPS_EAP_PROBREQ_RECEIVED);
}

// Work for the main window, run there after what was handed over before it.
void HandOver(std::function<void(TFormMain &)> work)
{
    RunOnMainThread([work = std::move(work)] {
        if (FormMain)
            work(*FormMain);
    });
}

// The message reaches the main window's dispatcher at its turn among the
// work handed over, so its effect keeps the order of the call-backs.
void PostToMain(UINT msg)
{
    HandOver([msg](TFormMain &main) { SendMessageA(main.Handle, msg, 0, 0); });
}

// The Hotspot 2.0 entry whose link the library was setting up, when it runs
// one: the working profile is not the one refused then.
std::string HotspotEntryUnderWay()
{
    if (!FormHotSpot || !FormHotSpot->FrameHotSpotMain || !FormHotSpot->FrameHotSpotMain->m_bHS20Enabled)
        return {};
    HS20_CONNECTED_PARAMETERS params{};
    if (QnCall(QNWLAPI.HS20_Get_Connected_Parameters, &params) != 1 || params.bConnected)
        return {};
    return std::string(qn::FieldText(params.Name));
}

// Codes 16 and 17: leave the link and ask the user, unless the profile is
// bound to a BSSID or may rotate to another one. A Hotspot 2.0 entry's link
// asks for the entry's identity and password; the library goes on with its
// entries, and back to the link it left, meanwhile.
void AnswerAuthenticationFailure(TFormMain &main, int reason)
{
    if (const std::string entry = HotspotEntryUnderWay(); !entry.empty()) {
        main.AskHotspotEntryLogin(entry);
        return;
    }
    const WLANPROFILE *working = main.m_pProfData;
    if (!working || working->bBssid || QnGetBits(working->ccx2Control.word, CCX2_RotateProfile))
        return;
    main.m_bReConnect = 0;
    QnCall(QNWLAPI.QNWL_Disconnect);
    main.m_nInvalidIdPwdReason = reason;
    SendMessageA(main.Handle, TFormMain::MSG_IDENTITY_REJECTED, 0, 0);
}

void SavePac(const void *data)
{
    if (!data) {
        DebugLog(1, "[QnUI][qsCallBackFunc] no PAC data to save\n");
        return;
    }
    FAST_PAC_DATA block{};
    std::memcpy(&block, data, sizeof block);
    char file[sizeof szPacFile];
    char aid[sizeof szPacAID];
    CallbackAnswers::Instance().PacFileAndAuthority(file, aid);
    QnCall(QNWLAPI.QNWL_FastPacSave, &block, file, aid);
    // The key material leaves no copy on the stack.
    volatile char *p = reinterpret_cast<char *>(&block);
    for (size_t i = 0; i < sizeof block; ++i)
        p[i] = 0;
}

void KeepPacAuthority(const void *data)
{
    if (data)
        CallbackAnswers::Instance().KeepPacAuthority(static_cast<const char *>(data));
}

void AnswerPacFile(char *out)
{
    std::array<char, 128> identity = CallbackAnswers::Instance().PacIdentity();
    char file[256] = {};
    QnCall(QNWLAPI.QNWL_FastPacLoad, file, static_cast<ULONG>(sizeof file), identity.data(), 1u);
    file[sizeof file - 1] = '\0';
    CallbackAnswers::Instance().KeepPacFile(file, out);
}

// The rejected-identity dialog's identity becomes the working one when the
// tunnel prompt holds an identity too.
void TakeDialogIdentity(TFormMain &main)
{
    if (!main.m_pProfData || !FormInvalidIdPwd || !FormInvalidIdPwd->m_pProfile || !FormPeapIdPwd ||
        FormPeapIdPwd->m_strIdentity.empty())
        return;
    std::memcpy(main.m_pProfData->chID, FormInvalidIdPwd->m_pProfile->chID, sizeof main.m_pProfData->chID);
    main.ShareCallbackAnswers();
}

} // namespace

void qsCallBackFunc(DWORD code, void *data, char *out)
{
    DebugLog(3, "[QnUI][qsCallBackFunc] --> qsCallBackFunc\n");
    const DWORD event = code & 0xFF;
    if (const char *name = CodeNameOf(event))
        DebugLog(3, "[QnUI][qsCallBackFunc] >>%s<<\n", name);
    switch (event) {
    case QS_CBS_FAST_SAVE_PAC: SavePac(data); break;
    case QS_CBS_AU_STATUS_CLIENT_IDENTITY_REJECTED:
        HandOver([](TFormMain &main) { AnswerAuthenticationFailure(main, TFormMain::INVALID_ID_REJECTED); });
        break;
    case QS_CBS_AU_STATUS_AUTH_TIMEOUT:
        HandOver([](TFormMain &main) { AnswerAuthenticationFailure(main, TFormMain::INVALID_ID_TIMEOUT); });
        break;
    case QS_CBS_CHANGE_PASSWORD_REQUEST:
        PostToMain(TFormMain::MSG_CHANGE_PASSWORD_REQUEST);
        CallbackAnswers::Instance().AnswerPassword(out);
        break;
    case QS_CBS_FAST_PAC_AID_INFO: KeepPacAuthority(data); break;
    case QS_CBS_FAST_LOAD_PAC:
        AnswerPacFile(out);
        HandOver(TakeDialogIdentity);
        break;
    case QS_CCX_DIAG_PROFILE: {
        DWORD flag = 0;
        if (data)
            std::memcpy(&flag, data, sizeof flag);
        if (flag)
            HandOver([](TFormMain &) {
                if (FormProfile)
                    FormProfile->SetOidFromReg(FALSE);
            });
        break;
    }
    case QS_CBS_AU_STATUS_MEDIA_CONNECT: {
        WLAN_STATUS status{};
        QnCall(QNWLAPI.QNWL_QueryWLANStatus, &status, WLAN_STATUS_SELECT{{0, 1, 0, 0, 0}});
        PostToMain(TFormMain::MSG_MEDIA_CONNECT);
        break;
    }
    case QS_CBS_ICV_ERROR: PostToMain(TFormMain::MSG_ICV_ERROR); break;
    default:
        if (IsExternalRegistrarCode(event)) {
            DebugLog(3, "[QnUI][qsCallBackFunc] >>QC_STATUS_WPS_EAP<<\n");
            HandOver([event](TFormMain &) {
                if (FormProfileEdit)
                    FormProfileEdit->OnExtRegWpsMessage(static_cast<int>(event));
            });
        }
        break;
    }
    DebugLog(3, "[QnUI][qsCallBackFunc] <-- qsCallBackFunc\n");
}

void TFormMain::ShareCallbackAnswers()
{
    const bool dialogIdentity =
        FormInvalidIdPwd && FormInvalidIdPwd->m_pProfile && FormPeapIdPwd && !FormPeapIdPwd->m_strIdentity.empty();
    CallbackAnswers::Instance().Share(m_pProfData, dialogIdentity ? FormInvalidIdPwd->m_pProfile->chID : nullptr);
}

int TFormMain::AskPeapIdPassword()
{
    DebugLog(3, "[QnUI] --> TFormMain::AskPeapIdPassword\n");
    m_bReConnect = 0;
    if (!FormPeapIdPwd || FormPeapIdPwd->Visible || !m_pProfData)
        return 2;
    if (m_nInvalidIdPwdReason < kReasonNone) {
        // The identity was just given in the rejected-identity dialog.
        m_nInvalidIdPwdReason = kReasonNone;
        return 0;
    }
    FormPeapIdPwd->m_strIdentity = std::string(qn::FieldText(m_pProfData->chID));
    FormPeapIdPwd->m_strPassword.clear();
    CopyProfileData(FormPeapIdPwd->m_pProfile, m_pProfData);
    const int result = FormPeapIdPwd->ShowModal();
    ShareCallbackAnswers();
    if (result != mrOk)
        return 2;
    m_bReConnect = 1;
    if (m_pProfData) {
        qn::CopyToField(m_pProfData->chID, FormPeapIdPwd->m_strIdentity);
        qn::CopyToField(m_pProfData->chPassword, FormPeapIdPwd->m_strPassword);
    }
    ShareCallbackAnswers();
    return result;
}

int TFormMain::CheckSSOAndAskIdPassword()
{
    SSO_SETTING sso{};
    QnCall(QNWLAPI.QNWL_ReadSSOStatus, &sso);
    if (sso.bUseSSO == 1 && qn::FieldText(sso.chStatus) == "2")
        return AskPeapIdPassword();
    return 0;
}

void TFormMain::AskHotspotEntryLogin(const std::string &entry)
{
    DebugLog(3, "[QnUI] --> TFormMain::AskHotspotEntryLogin(%s)\n", entry.c_str());
    if (!FormInvalidIdPwd || FormInvalidIdPwd->Visible)
        return;
    FormInvalidIdPwd->m_strHotspotEntry = entry;
    FormInvalidIdPwd->m_applyToEntry = [entry](const std::string &identity, const std::string &password) {
        if (!FormHotSpot || !FormHotSpot->FrameHotSpotMain)
            return std::string("Hotspot 2.0 is off: the entry ") + entry + " cannot be changed.";
        return FormHotSpot->FrameHotSpotMain->ChangeEntryLogin(entry, identity, password);
    };
    FormInvalidIdPwd->ShowModal();
    if (FormInvalidIdPwd) {
        FormInvalidIdPwd->m_strHotspotEntry.clear();
        FormInvalidIdPwd->m_applyToEntry = nullptr;
    }
}

int TFormMain::ShowInvalidIdPwd()
{
    DebugLog(3, "[QnUI] --> TFormMain::ShowInvalidIdPwd\n");
    if (!FormInvalidIdPwd || !FormInvalidIdPwd->m_pProfile)
        return 1;
    std::memset(FormInvalidIdPwd->m_pProfile, 0, sizeof(WLANPROFILE));
    CopyProfileData(FormInvalidIdPwd->m_pProfile, m_pProfData);
    ShareCallbackAnswers();
    if (!FormInvalidIdPwd->Visible)
        FormInvalidIdPwd->ShowModal();
    ShareCallbackAnswers();
    return 1;
}

void TFormMain::OnIdentityFailure()
{
    DebugLog(3, "[QnUI] --> TFormMain::OnIdentityFailure\n");
    if (m_nInvalidIdPwdReason == INVALID_ID_REJECTED || m_nIdentityRetryCount >= kIdentityRetries) {
        m_nIdentityRetryCount = 0;
        ShowInvalidIdPwd();
    } else {
        ++m_nIdentityRetryCount;
        DebugLog(3, "[QnUI] TFormMain::OnIdentityFailure : retry %d with the working profile\n", m_nIdentityRetryCount);
        // The profile in use, not the one read at start-up: activating a
        // profile later does not refresh that one.
        if (m_pProfData)
            QnCall(QNWLAPI.QNWL_SetWLANProfile, m_pProfData);
    }
    DebugLog(3, "[QnUI] <-- TFormMain::OnIdentityFailure\n");
}

int TFormMain::OnChangePasswordRequest()
{
    DebugLog(3, "[QnUI] --> TFormMain::OnChangePasswordRequest\n");
    m_bReConnect = 0;
    if (!FormPeapIdPwd || FormPeapIdPwd->Visible)
        return 2;
    FormPeapIdPwd->m_strIdentity = m_pProfData ? std::string(qn::FieldText(m_pProfData->chID)) : std::string();
    FormPeapIdPwd->m_strPassword.clear();
    if (FormPeapIdPwd->ShowModal() != mrOk) {
        ShareCallbackAnswers();
        return 2;
    }
    m_bReConnect = 1;
    if (m_pProfData) {
        qn::CopyToField(m_pProfData->chID, FormPeapIdPwd->m_strIdentity);
        qn::CopyToField(m_pProfData->chPassword, FormPeapIdPwd->m_strPassword);
    }
    const CredentialField noIdentity{};
    const CredentialField password = CredentialBuffer(FormPeapIdPwd->m_strPassword);
    QnCall(QNWLAPI.QNWL_WriteIDnPasswd, noIdentity.data(), password.data());
    ShareCallbackAnswers();
    DebugLog(3, "[QnUI] <-- TFormMain::OnChangePasswordRequest\n");
    return 1;
}
