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

TQnImage *NewButton(TFormWiFiDirectProfile *owner, const char *name, int left, int top)
{
    auto *button = new TQnImage(owner);
    button->Name = name;
    button->Parent = owner;
    button->SetBounds(left, top, 24, 26);
    button->ImageStyle = gsPushButton;
    button->ImageSource = gsrcImage;
    return button;
}

} // namespace

TFormWiFiDirectProfile::TFormWiFiDirectProfile(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormWiFiDirectProfile";

    BtnProfileAdd = NewButton(this, "BtnProfileAdd", 16, 186);
    BtnProfileDelete = NewButton(this, "BtnProfileDelete", 42, 186);
    BtnProfileDetail = NewButton(this, "BtnProfileDetail", 68, 186);
    BtnProfileActivate = NewButton(this, "BtnProfileActivate", 352, 186);
    SysBtnClose = NewButton(this, "SysBtnClose", 370, 8);
    SysBtnClose->SetBounds(370, 8, 20, 20);
    SysBtnClose->OnClick = Method(this, &TFormWiFiDirectProfile::SysBtnCloseClick);

    lvProfileList = new TListView(this);
    lvProfileList->Name = "lvProfileList";
    lvProfileList->Parent = this;
    lvProfileList->SetBounds(16, 40, 368, 130);
    lvProfileList->ViewStyle = vsReport;
    lvProfileList->ReadOnly = true;
    lvProfileList->RowSelect = true;
    lvProfileList->ShowColumnHeaders = false;
    for (int width : {20, 110, 110, 120})
        lvProfileList->Columns->Add()->Width = width;

    OnCreate = Method(this, &TFormWiFiDirectProfile::FormCreate);
    OnShow = Method(this, &TFormWiFiDirectProfile::FormShow);
}

TFormWiFiDirectProfile::~TFormWiFiDirectProfile()
{
    // The profile windows stay open while the application takes its windows down.
    if (FormWiFiDirect)
        FormWiFiDirect->m_bMainFormClosing = 1;
    if (FormWiFiDirectProfile == this)
        FormWiFiDirectProfile = nullptr;
}

void TFormWiFiDirectProfile::FormCreate(TObject *Sender)
{
    if (FormResource) {
        const TFormResource &r = *FormResource;
        ImgBackground->Picture->Assign(r.ImgWiFiDirectProfileForm->Picture);
        SysBtnClose->Image0 = r.ImgBtnWiFiDirectProfileFormClose_Normal;
        SysBtnClose->Image1 = r.ImgBtnWiFiDirectProfileFormClose_Down;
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
