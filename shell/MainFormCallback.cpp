// The library's status call-back and the main window's credential prompts.
//
// The call-back runs on the library's thread. It answers the two questions
// that need an answer at once (the current password, the PAC file) from a
// copy of the credentials kept under a lock, and hands everything that
// touches a window, the working profile or the queue to the main thread, in
// the order it was called.
#include "shell/MainForm.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "shell/MainThreadQueue.h"
#include "station/CredentialText.h"
#include "station/InvalidIdPwdForm.h"
#include "station/PeapIdPwdForm.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileForm.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>

namespace {

// No identity failure pending (the others: IMainWindow::INVALID_ID_*).
constexpr int kReasonNone = 3;
constexpr int kIdentityRetries = 3;

// What the call-back answers with on the library's thread.
struct CallbackAnswers {
    std::mutex lock;
    BOOL bBssid = 0;
    char chID[128] = {};
    char chPassword[128] = {};
    // The identity of the rejected-identity dialog's profile, taken when the
    // tunnel prompt holds an identity as well.
    bool useDialogIdentity = false;
    char dialogID[128] = {};
};

// Never destroyed: the library may call back while the process ends.
CallbackAnswers &Answers()
{
    static auto *answers = new CallbackAnswers;
    return *answers;
}

void Wipe(char *field, size_t size)
{
    volatile char *p = field;
    for (size_t i = 0; i < size; ++i)
        p[i] = 0;
}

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

// Codes 16 and 17: leave the link and ask the user, unless the profile is
// bound to a BSSID or may rotate to another one.
void AnswerAuthenticationFailure(TFormMain &main, int reason)
{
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
    {
        std::lock_guard<std::mutex> guard(Answers().lock);
        std::memcpy(file, szPacFile, sizeof file);
        std::memcpy(aid, szPacAID, sizeof aid);
    }
    QnCall(QNWLAPI.QNWL_FastPacSave, &block, file, aid);
    Wipe(reinterpret_cast<char *>(&block), sizeof block);
}

void KeepPacAuthority(const void *data)
{
    if (!data)
        return;
    const auto *text = static_cast<const char *>(data);
    const size_t length = strnlen(text, QNWL_PAC_AID_SIZE);
    std::lock_guard<std::mutex> guard(Answers().lock);
    std::memset(szPacAID, 0, sizeof szPacAID);
    std::memcpy(szPacAID, text, std::min(length, sizeof szPacAID - 1));
}

void AnswerCurrentPassword(char *out)
{
    if (!out)
        return;
    std::lock_guard<std::mutex> guard(Answers().lock);
    const std::string_view password = qn::FieldText(Answers().chPassword);
    std::memset(out, 0, QNWL_CALLBACK_OUT_SIZE);
    std::memcpy(out, password.data(), std::min(password.size(), sizeof Answers().chPassword - 1));
}

void AnswerPacFile(char *out)
{
    char identity[128] = {};
    {
        CallbackAnswers &a = Answers();
        std::lock_guard<std::mutex> guard(a.lock);
        if (a.bBssid == 1)
            std::memcpy(identity, a.useDialogIdentity ? a.dialogID : a.chID, sizeof identity);
    }
    identity[sizeof identity - 1] = '\0';
    char file[256] = {};
    QnCall(QNWLAPI.QNWL_FastPacLoad, file, static_cast<ULONG>(sizeof file), identity, 1u);
    file[sizeof file - 1] = '\0';
    std::lock_guard<std::mutex> guard(Answers().lock);
    std::memset(szPacFile, 0, sizeof szPacFile);
    std::memcpy(szPacFile, file, std::strlen(file));
    if (out) {
        std::memset(out, 0, QNWL_CALLBACK_OUT_SIZE);
        std::memcpy(out, file, std::strlen(file));
    }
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
        AnswerCurrentPassword(out);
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
    CallbackAnswers &a = Answers();
    std::lock_guard<std::mutex> guard(a.lock);
    if (m_pProfData) {
        a.bBssid = m_pProfData->bBssid;
        std::memcpy(a.chID, m_pProfData->chID, sizeof a.chID);
        std::memcpy(a.chPassword, m_pProfData->chPassword, sizeof a.chPassword);
    } else {
        a.bBssid = 0;
        Wipe(a.chID, sizeof a.chID);
        Wipe(a.chPassword, sizeof a.chPassword);
    }
    a.useDialogIdentity =
        FormInvalidIdPwd && FormInvalidIdPwd->m_pProfile && FormPeapIdPwd && !FormPeapIdPwd->m_strIdentity.empty();
    if (a.useDialogIdentity)
        std::memcpy(a.dialogID, FormInvalidIdPwd->m_pProfile->chID, sizeof a.dialogID);
    else
        Wipe(a.dialogID, sizeof a.dialogID);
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
        DebugLog(3, "[QnUI] TFormMain::OnIdentityFailure : retry %d with the stored profile\n", m_nIdentityRetryCount);
        if (m_pRegProfData)
            QnCall(QNWLAPI.QNWL_SetWLANProfile, m_pRegProfData);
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
