#include "station/ProfileForm.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "core/Records.h"
#include "core/Text.h"
#include "ui/MainWindow.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <strings.h>

TFormProfile *FormProfile = nullptr;

namespace {

// More stored profiles than this are not listed.
constexpr ULONG kMaxProfiles = 1000;

std::string ActiveProfileName()
{
    char name[128] = {};
    QnCall(QNWLAPI.QNWL_ReadActiveProfileName, name);
    return std::string(qn::FieldText(name));
}

bool MayChangeProfiles()
{
    return QnCall(QNWLAPI.QNWL_DetectUserAdmin) != 0 || QnCall(QNWLAPI.QNWL_IsAllowStandardUserSetProfile) != 0;
}

} // namespace

TFormProfile::TFormProfile(TComponent *AOwner) : TFormBase(AOwner), m_ActivateProfile(std::make_unique<WLANPROFILE>())
{
    Name = "FormProfile";
    m_pActivateProfile = m_ActivateProfile.get();

    BtnProfileAdd = NewImageButton(this, "BtnProfileAdd", 16, 186, 24, 26, gsPushButton);
    BtnProfileDelete = NewImageButton(this, "BtnProfileDelete", 42, 186, 24, 26, gsPushButton);
    BtnProfileEdit = NewImageButton(this, "BtnProfileEdit", 68, 186, 24, 26, gsPushButton);
    BtnProfileImport = NewImageButton(this, "BtnProfileImport", 94, 186, 24, 26, gsPushButton);
    BtnProfileExport = NewImageButton(this, "BtnProfileExport", 120, 186, 24, 26, gsPushButton);
    BtnProfileWPS = NewImageButton(this, "BtnProfileWPS", 146, 186, 24, 26, gsPushButton);
    BtnProfileActivate = NewImageButton(this, "BtnProfileActivate", 344, 172, 40, 40, gsPushButton);
    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
    SysBtnClose->OnClick = Method(this, &TFormProfile::SysBtnCloseClick);

    lvProfileList = NewReportList(this, "lvProfileList", 16, 40, 368, 130, {20, 80, 200, 25, 30});
    lvProfileList->ShowColumnHeaders = false;
    lvProfileList->Color = kSkinBackgroundColor;

    TimerProfile = NewTimer(this, "TimerProfile", 3000, Method(this, &TFormProfile::TimerProfileTimer));

    OnCreate = Method(this, &TFormProfile::FormCreate);
    OnShow = Method(this, &TFormProfile::FormShow);
}

TFormProfile::~TFormProfile()
{
    ForgetInstance(FormProfile, this);
}

void TFormProfile::FormCreate(TObject *Sender)
{
    if (FormResource) {
        const TFormResource &r = *FormResource;
        SetSkinPictures(r.ImgProfileFormBG, SysBtnClose, r.ImgBtnProfileFormClose_Normal,
                        r.ImgBtnProfileFormClose_Down);
        SetImagePictures(BtnProfileAdd, r.ImgBtnProfileAdd_Normal, r.ImgBtnProfileAdd_Down,
                         r.ImgBtnProfileAdd_Disabled);
        SetImagePictures(BtnProfileDelete, r.ImgBtnProfileDelete_Normal, r.ImgBtnProfileDelete_Down,
                         r.ImgBtnProfileDelete_Disabled);
        SetImagePictures(BtnProfileEdit, r.ImgBtnProfileEdit_Normal, r.ImgBtnProfileEdit_Down,
                         r.ImgBtnProfileEdit_Disabled);
        SetImagePictures(BtnProfileImport, r.ImgBtnProfileImport_Normal, r.ImgBtnProfileImport_Down,
                         r.ImgBtnProfileImport_Disabled);
        SetImagePictures(BtnProfileExport, r.ImgBtnProfileExport_Normal, r.ImgBtnProfileExport_Down,
                         r.ImgBtnProfileExport_Disabled);
        SetImagePictures(BtnProfileWPS, r.ImgBtnProfileWPS_Normal, r.ImgBtnProfileWPS_Down,
                         r.ImgBtnProfileWPS_Disabled);
        SetImagePictures(BtnProfileActivate, r.ImgBtnProfileActivate_Normal, r.ImgBtnProfileActivate_Down,
                         r.ImgBtnProfileActivate_Disabled);
    }
    TFormBase::FormCreate(Sender);
    lblCaptionText->Caption = UIStr(STR_PROFILE_LIST);
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    BtnProfileAdd->Hint = UIStr(STR_BtnHintAdd);
    BtnProfileDelete->Hint = UIStr(STR_BtnHintDelete);
    BtnProfileEdit->Hint = UIStr(STR_BtnHintEdit);
    BtnProfileImport->Hint = UIStr(STR_BtnHintImport);
    BtnProfileExport->Hint = UIStr(STR_BtnHintExport);
    BtnProfileWPS->Hint = UIStr(STR_BtnHintWPS);
    BtnProfileActivate->Hint = UIStr(STR_BtnHintActivate);

    if (!MayChangeProfiles()) {
        for (TQnImage *button : {BtnProfileAdd, BtnProfileDelete, BtnProfileEdit, BtnProfileImport, BtnProfileExport})
            button->Enabled = false;
    }
    TimerProfile->Enabled = true;
}

void TFormProfile::FormShow(TObject *Sender)
{
    TimerProfile->Enabled = true;
    RefreshProfileList();
}

void TFormProfile::SysBtnCloseClick(TObject *Sender)
{
    TimerProfile->Enabled = false;
    Close();
}

void TFormProfile::TimerProfileTimer(TObject *Sender)
{
    // The connected mark of the rows comes with the profile subsystem.
}

void TFormProfile::RefreshProfileList()
{
    m_vecProfiles.clear();
    m_strProfile = ActiveProfileName();

    ULONG count = 0;
    QnCall(QNWLAPI.QNWL_ReadProfileList, static_cast<WLANPROFILE *>(nullptr), &count);
    if (count > 0) {
        ULONG capacity = std::min(count, kMaxProfiles);
        std::vector<WLANPROFILE> records(capacity);
        ULONG read = capacity;
        if (QnCall(QNWLAPI.QNWL_ReadProfileList, records.data(), &read) == QNWL_ERROR_SUCCESS) {
            records.resize(std::min(read, capacity));
            m_vecProfiles = std::move(records);
        }
    }

    bool anyActive = false;
    for (const WLANPROFILE &p : m_vecProfiles)
        anyActive = anyActive || strcasecmp(qn::FieldText(p.strProfileName).data(), m_strProfile.c_str()) == 0;
    if (!m_vecProfiles.empty() && !anyActive)
        m_strProfile.clear();
    const bool any = !m_vecProfiles.empty();
    for (TQnImage *button : {BtnProfileDelete, BtnProfileEdit, BtnProfileActivate, BtnProfileExport})
        button->Enabled = any;
    if (!MayChangeProfiles()) {
        for (TQnImage *button : {BtnProfileAdd, BtnProfileDelete, BtnProfileEdit, BtnProfileImport, BtnProfileExport})
            button->Enabled = false;
    }
    FillProfileList();
}

void TFormProfile::FillProfileList()
{
    lvProfileList->Items->Clear();
    for (const WLANPROFILE &p : m_vecProfiles) {
        TListItem *item = lvProfileList->Items->Add();
        item->Caption = "";
        const std::string name(qn::FieldText(p.strProfileName));
        item->SubItems->Add(name);
        const size_t ssidLength = std::min<size_t>(p.SSID.SsidLength, sizeof(p.SSID.Ssid));
        item->SubItems->Add(std::string(reinterpret_cast<const char *>(p.SSID.Ssid), ssidLength));
        item->SubItems->Add("");
        item->SubItems->Add("");
        if (strcasecmp(name.c_str(), m_strProfile.c_str()) == 0)
            item->ImageIndex = 1;
    }
}

void TFormProfile::SetOidFromReg(BOOL bSetAdvance)
{
    m_ActivateAction.nType = ACTION_PROFILE;
    *m_pActivateProfile = WLANPROFILE{};
    m_ActivateAction.ulData = reinterpret_cast<uintptr_t>(m_pActivateProfile);
    m_bActiveProfile = 0;

    QnCall(QNWLAPI.QNWL_ReadCCX2Cont, &m_pActivateProfile->ccx2Control);
    m_pActivateProfile->bSetAdvance = 0;

    // The station side stays idle while Wi-Fi Direct runs alone.
    BOOL wifiDirectOn = 0;
    QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &wifiDirectOn);
    if (wifiDirectOn && QnCall(QNWLAPI.QNWL_QueryOPMode) != static_cast<int>(OP_MODE_STA_WIFI_DIRECT))
        return;

    m_bActiveProfile = 1;
    const std::string name = ActiveProfileName();
    QnCall(QNWLAPI.QNWL_ReadProfileData, m_pActivateProfile, name.c_str());
    if (QNWLAPI.nWinOS < QNWL_WINOS_VISTA && !(m_pActivateProfile->ssoInfo.Flags & PROF_SSO_USE_SSO))
        QnCall(QNWLAPI.QNWL_ResetSSOFeature);
    DebugLog(3, "[QnUI] Insert action at PageProfileDlg SetOidFromReg \n");
    if (IMainWindow *main = MainWindow())
        main->InsertAction(m_ActivateAction.nType, m_ActivateAction.ulData);
}
