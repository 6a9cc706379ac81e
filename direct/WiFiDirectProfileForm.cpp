#include "direct/WiFiDirectProfileForm.h"

#include "core/QnwlLib.h"
#include "core/Text.h"
#include "direct/WiFiDirectForm.h"
#include "ui/ResourceForm.h"

#include <algorithm>

TFormWiFiDirectProfile *FormWiFiDirectProfile = nullptr;

namespace {

// More stored Wi-Fi Direct profiles than this are not listed.
constexpr ULONG kMaxProfiles = 256;

} // namespace

TFormWiFiDirectProfile::TFormWiFiDirectProfile(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormWiFiDirectProfile";

    BtnProfileAdd = NewImageButton(this, "BtnProfileAdd", 16, 186, 24, 26, gsPushButton);
    BtnProfileDelete = NewImageButton(this, "BtnProfileDelete", 42, 186, 24, 26, gsPushButton);
    BtnProfileDetail = NewImageButton(this, "BtnProfileDetail", 68, 186, 24, 26, gsPushButton);
    BtnProfileActivate = NewImageButton(this, "BtnProfileActivate", 352, 186, 24, 26, gsPushButton);
    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
    SysBtnClose->OnClick = Method(this, &TFormWiFiDirectProfile::SysBtnCloseClick);

    lvProfileList = NewReportList(this, "lvProfileList", 16, 40, 368, 130, {20, 110, 110, 120});
    lvProfileList->ShowColumnHeaders = false;

    OnCreate = Method(this, &TFormWiFiDirectProfile::FormCreate);
    OnShow = Method(this, &TFormWiFiDirectProfile::FormShow);
}

TFormWiFiDirectProfile::~TFormWiFiDirectProfile()
{
    // The profile windows stay open while the application takes its windows down.
    if (FormWiFiDirect)
        FormWiFiDirect->m_bMainFormClosing = 1;
    ForgetInstance(FormWiFiDirectProfile, this);
}

void TFormWiFiDirectProfile::FormCreate(TObject *Sender)
{
    if (FormResource) {
        const TFormResource &r = *FormResource;
        SetSkinPictures(r.ImgWiFiDirectProfileForm, SysBtnClose, r.ImgBtnWiFiDirectProfileFormClose_Normal,
                        r.ImgBtnWiFiDirectProfileFormClose_Down);
    }
    lblCaptionText->Caption = UIStr(STR_WIFIDIRECT_PROFILE);
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    BtnProfileAdd->Visible = false;
    if (QnCall(QNWLAPI.QNWL_DetectUserAdmin) == 0 && QnCall(QNWLAPI.QNWL_IsAllowStandardUserSetProfile) == 0) {
        BtnProfileAdd->Enabled = false;
        BtnProfileDelete->Enabled = false;
    }
    TFormBase::FormCreate(Sender);
}

void TFormWiFiDirectProfile::FormShow(TObject *Sender)
{
    RefreshProfileList();
}

void TFormWiFiDirectProfile::SysBtnCloseClick(TObject *Sender)
{
    Close();
}

void TFormWiFiDirectProfile::RefreshProfileList()
{
    m_vecProfiles.clear();
    ULONG count = 0;
    QnCall(QNWLAPI.QNWL_ReadWifiDirectWpseProfileList, static_cast<WIFIDIRECT_WPSE_PROFILE *>(nullptr), &count);
    if (count > 0) {
        const ULONG capacity = std::min(count, kMaxProfiles);
        std::vector<WIFIDIRECT_WPSE_PROFILE> records(capacity);
        ULONG read = capacity;
        if (QnCall(QNWLAPI.QNWL_ReadWifiDirectWpseProfileList, records.data(), &read) == QNWL_ERROR_SUCCESS) {
            records.resize(std::min(read, capacity));
            m_vecProfiles = std::move(records);
        }
    }
    lvProfileList->Items->Clear();
    for (const WIFIDIRECT_WPSE_PROFILE &p : m_vecProfiles) {
        TListItem *item = lvProfileList->Items->Add();
        item->Caption = "";
        item->SubItems->Add(std::string(qn::FieldText(p.ProfileName)));
        const size_t nameLength = std::min<size_t>(p.DeviceNameLength, sizeof p.DeviceName);
        item->SubItems->Add(std::string(p.DeviceName, qn::Utf8SafeLength(p.DeviceName, nameLength)));
        const size_t ssidLength = std::min<size_t>(p.SsidLength, sizeof p.Ssid);
        item->SubItems->Add(std::string(reinterpret_cast<const char *>(p.Ssid), ssidLength));
    }
}
