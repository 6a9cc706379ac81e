/*
 * Shows the stored Wi-Fi Direct profiles and deletes, opens or activates the chosen one.
 * RefreshProfileList reads the profiles into m_pProfileList and builds one list item per row in
 * the same order, so one index serves both, and each item also points at its row. The delete,
 * detail and activate buttons find their row through RowForButton and pass on the profile's name,
 * by which the library or the wizard looks up the full record. Activation loads that record into
 * FormWiFiDirectSetting, which applies it, and FormWiFiDirect may then show progress. Either of
 * those windows can be null, so each use is guarded.
 */
#include "direct/WiFiDirectProfileForm.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "core/Settings.h"
#include "core/Text.h"
#include "direct/WiFiDirectForm.h"
#include "direct/WiFiDirectSettingForm.h"
#include "direct/WiFiDirectSettingPages.h"
#include "platform/vcl/ImgList.h"
#include "ui/LabelFit.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cstring>

TFormWiFiDirectProfile *FormWiFiDirectProfile = nullptr;

TFormWiFiDirectProfile::TFormWiFiDirectProfile(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormWiFiDirectProfile";
    ClientWidth = 400;
    ClientHeight = 218;

    BtnProfileAdd = NewImageButton(this, "BtnProfileAdd", 16, 188, 24, 26, gsPushButton);
    BtnProfileDelete = NewImageButton(this, "BtnProfileDelete", 42, 188, 24, 26, gsPushButton);
    BtnProfileDetail = NewImageButton(this, "BtnProfileDetail", 68, 188, 24, 26, gsPushButton);
    // The size of its pictures, beside the information box's corner.
    BtnProfileActivate = NewImageButton(this, "BtnProfileActivate", 344, 172, 40, 40, gsPushButton);
    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
    SysBtnClose->OnClick = Method(this, &TFormWiFiDirectProfile::SysBtnCloseClick);
    MarkCloseButton(SysBtnClose);
    BtnProfileDelete->OnClick = Method(this, &TFormWiFiDirectProfile::BtnProfileDeleteClick);
    BtnProfileDelete->NeverFirstFocus = true;
    BtnProfileDetail->OnClick = Method(this, &TFormWiFiDirectProfile::BtnProfileDetailClick);
    BtnProfileActivate->OnClick = Method(this, &TFormWiFiDirectProfile::BtnProfileActivateClick);

    // The narrow first column holds only the connected mark; its text stays empty. The other three
    // take name, device and SSID.
    lvProfileList = NewReportList(this, "lvProfileList", 16, 40, 368, 80, {20, 150, 150, 120});
    lvProfileList->ShowColumnHeaders = false;
    lvProfileList->OnSelectItem = Method(this, &TFormWiFiDirectProfile::lvProfileListSelectItem);
    // Owned by the form, which frees it; InitializeVariablesAndStatus attaches it to the list.
    ImageProfileList = new TImageList(this);
    ImageProfileList->Name = "ImageProfileList";

    grpProfileInfo = new TGroupBox(this);
    grpProfileInfo->Name = "grpProfileInfo";
    grpProfileInfo->Parent = this;
    grpProfileInfo->SetBounds(16, 122, 324, 62);
    const auto label = [this](const char *name, int left, int top, int width) {
        // The group box is the parent, so positions count from its corner: a label at 90, 16
        // stands at 106, 138 in the form, as the box is at 16, 122.
        return NewTransparentLabel(this, grpProfileInfo, name, left, top, width, 16);
    };
    lblProfileNameText = label("lblProfileNameText", 8, 16, 80);
    lblProfileName = label("lblProfileName", 90, 16, 78);
    lblSSIDText = label("lblSSIDText", 172, 16, 60);
    lblSSID = label("lblSSID", 234, 16, 82);
    lblAuthenticationText = label("lblAuthenticationText", 8, 38, 80);
    lblAuthentication = label("lblAuthentication", 90, 38, 78);
    lblEncryptionText = label("lblEncryptionText", 172, 38, 60);
    lblEncryption = label("lblEncryption", 234, 38, 82);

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
    // Pictures, texts and start values are set before the base class's step runs.
    ArrangeResource();
    TFormBase::FormCreate(Sender);
}

void TFormWiFiDirectProfile::ArrangeResource()
{
    if (FormResource) {
        const TFormResource &r = *FormResource;
        SetSkinPictures(r.ImgWiFiDirectProfileForm, SysBtnClose, r.ImgBtnWiFiDirectProfileFormClose_Normal,
                        r.ImgBtnWiFiDirectProfileFormClose_Down);
        // The pictures the skin's own section of this window reaches.
        SetImagePictures(BtnProfileAdd, r.ImgBtnWiFiDirectProfileAdd_Normal, r.ImgBtnWiFiDirectProfileAdd_Down,
                         r.ImgBtnWiFiDirectProfileAdd_Disabled);
        SetImagePictures(BtnProfileDelete, r.ImgBtnWiFiDirectProfileDelete_Normal, r.ImgBtnWiFiDirectProfileDelete_Down,
                         r.ImgBtnWiFiDirectProfileDelete_Disabled);
        SetImagePictures(BtnProfileDetail, r.ImgBtnWiFiDirectProfileDetail_Normal, r.ImgBtnWiFiDirectProfileDetail_Down,
                         r.ImgBtnWiFiDirectProfileDetail_Disabled);
        SetImagePictures(BtnProfileActivate, r.ImgBtnWiFiDirectProfileActivate_Normal,
                         r.ImgBtnWiFiDirectProfileActivate_Down, r.ImgBtnWiFiDirectProfileActivate_Disabled);
    }
    lblCaptionText->Caption = UIStr(STR_WIFIDIRECT_PROFILE);
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    BtnProfileAdd->Hint = UIStr(STR_BtnHintAdd);
    BtnProfileDelete->Hint = UIStr(STR_BtnHintDelete);
    BtnProfileDetail->Hint = UIStr(STR_BTN_DETAIL);
    BtnProfileActivate->Hint = UIStr(STR_BtnHintActivate);
    const char *const section = "WiFiDirectProfileForm";
    PlaceFromSkin(SysBtnClose, section, "SysBtnClosePos");
    PlaceFromSkin(BtnProfileAdd, section, "BtnProfileAddPos");
    PlaceFromSkin(BtnProfileDelete, section, "BtnProfileDeletePos");
    PlaceFromSkin(BtnProfileDetail, section, "BtnProfileDetailPos");
    PlaceFromSkin(BtnProfileActivate, section, "BtnProfileActivatePos");
    // Add is never shown by this window, and the constructor gives it no click handler.
    BtnProfileAdd->Visible = false;
    // Only a user who is neither an administrator nor covered by the standard-user permission
    // loses these buttons; one nonzero answer is enough to keep them. EnableButtons repeats the
    // test, because each refresh would otherwise switch Delete back on.
    if (QnCall(QNWLAPI.QNWL_DetectUserAdmin) == 0 && QnCall(QNWLAPI.QNWL_IsAllowStandardUserSetProfile) == 0) {
        BtnProfileAdd->Enabled = false;
        BtnProfileDelete->Enabled = false;
    }
    InitializeVariablesAndStatus();
}

void TFormWiFiDirectProfile::InitializeVariablesAndStatus()
{
    m_strActivateSSID.clear();
    m_strActivateName.clear();
    m_bActiveProfile = 0;
    grpProfileInfo->Caption = UIStr(STR_PROFILE_INFORMATION);
    lblProfileNameText->Caption = UIStr(STR_PROFILE_NAME);
    lblSSIDText->Caption = UIStr(STR_SSID);
    lblAuthenticationText->Caption = UIStr(STR_AUTHENTICATION);
    // Authentication and encryption are fixed texts. Selecting a row changes only the name and the
    // SSID.
    lblAuthentication->Caption = UIStr(STR_WPA2PSK);
    lblEncryptionText->Caption = UIStr(STR_ENCRYPTION);
    lblEncryption->Caption = UIStr(STR_AES);
    lblProfileName->Caption = "";
    lblSSID->Caption = "";
    // List items keep plain pointers to these rows. At creation there are no items yet; anywhere
    // else the items must be cleared first, as RefreshProfileList does.
    m_pProfileList.clear();
    lvProfileList->SmallImages = ImageProfileList;
    // TColor holds blue, green and red from the high byte down, so this is red 0xE8, green 0xF3
    // and blue 0xF9, a pale blue.
    lvProfileList->Color = static_cast<TColor>(0xF9F3E8);
    if (lvProfileList->Columns->Count >= 3) {
        lvProfileList->Columns->Items[0]->Caption = "";
        lvProfileList->Columns->Items[1]->Caption = UIStr(STR_PROFILE_NAME);
        lvProfileList->Columns->Items[2]->Caption = UIStr(STR_SSID);
    }
}

void TFormWiFiDirectProfile::FormShow(TObject *Sender)
{
    RefreshProfileList();
}

void TFormWiFiDirectProfile::SysBtnCloseClick(TObject *Sender)
{
    Close();
}

void TFormWiFiDirectProfile::EnableButtons(bool any)
{
    // Activate is set here only by whether there are rows. lvProfileListSelectItem narrows it by
    // the radio's mode when a row is selected.
    BtnProfileDelete->Enabled = any;
    BtnProfileDetail->Enabled = any;
    BtnProfileActivate->Enabled = any;
    if (QnCall(QNWLAPI.QNWL_DetectUserAdmin) == 0 && QnCall(QNWLAPI.QNWL_IsAllowStandardUserSetProfile) == 0)
        BtnProfileDelete->Enabled = false;
}

void TFormWiFiDirectProfile::RefreshProfileList()
{
    // Set even when no profile is found, so ListLoaded tells that a read took place, not that
    // there are rows.
    m_bLoaded = true;
    // The items go before the rows, since each item's Data points into a row that the next line
    // destroys.
    lvProfileList->Items->Clear();
    m_pProfileList.clear();
    for (const WIFIDIRECT_WPSE_PROFILE &p : qn::ReadWpseProfiles()) {
        auto row = std::make_unique<_WIFIDIRECT_PROFILE_LIST_EX>();
        row->strProfileName = RecordText(p.ProfileName, sizeof p.ProfileName);
        // Only the first peer of a profile is kept, here and for the MAC address below, so the
        // connected mark knows no other peer.
        row->strDeviceName = RecordText(p.PeerName[0], sizeof p.PeerName[0]);
        // The SSID is counted, not terminated, and may contain any byte. The smaller of the stated
        // length and the field's size keeps a wrong length from reading past the field.
        row->strSSID.assign(reinterpret_cast<const char *>(p.Ssid), std::min<size_t>(p.SsidLength, sizeof p.Ssid));
        std::memcpy(row->PeerMac.data(), p.PeerMac[0], 6);
        m_pProfileList.push_back(std::move(row));
    }
    // Done before the first row is selected, so that it does not overwrite the choice the
    // selection handler makes for Activate.
    EnableButtons(!m_pProfileList.empty());
    for (const auto &row : m_pProfileList) {
        TListItem *item = lvProfileList->Items->Add();
        item->Caption = "";
        item->SubItems->Add(row->strProfileName);
        item->SubItems->Add(row->strDeviceName);
        item->SubItems->Add(row->strSSID);
        // The pointer stays valid until the next refresh: the row lives on the heap behind a
        // unique_ptr, whatever the vector does.
        item->Data = row.get();
    }
    if (lvProfileList->Items->Count > 0)
        lvProfileList->ItemIndex = 0;
    // Has to follow the filling loop, because it reaches the list items by row index.
    MarkConnectedProfiles(*this);
}

void MarkConnectedProfiles(TFormWiFiDirectProfile &form)
{
    // Marks appear on systems before Vista, or when ActiveProfileIcon is 1. Otherwise the helper
    // below does nothing and nConnected keeps its initial -1.
    const bool shown = QNWLAPI.nWinOS < QNWL_WINOS_VISTA || ReadINIInt("Advance", "ActiveProfileIcon", 0) == 1;
    const auto mark = [&](int index, int value) {
        if (!shown)
            return;
        form.m_pProfileList[static_cast<size_t>(index)]->nConnected = value;
        TListItem *item = form.lvProfileList->Items->Item[index];
        item->Caption = "";
        // The values run against intuition: 0 means connected and shows image 0, while -1 means
        // not connected and shows no image.
        item->ImageIndex = value == 0 ? 0 : -1;
    };
    for (size_t i = 0; i < form.m_pProfileList.size(); ++i) {
        const _WIFIDIRECT_PROFILE_LIST_EX &row = *form.m_pProfileList[i];
        // Each row is cleared first, so a peer that has left loses its mark, and without
        // FormWiFiDirect all rows stay unmarked.
        mark(static_cast<int>(i), -1);
        if (!FormWiFiDirect)
            continue;
        for (const _WIFI_DIRECT_TOPOPOGY &t : FormWiFiDirect->m_vecTopology) {
            // A topology entry counts only if it is connected to this device and has the same
            // six-byte MAC address. The first such entry decides: the break below ends the search
            // even if the names differ.
            if (!t.bConnectToMe || std::memcmp(t.chMacAddr, row.PeerMac.data(), 6) != 0)
                continue;
            // Names are compared by their first six bytes, with shorter ones padded by zeros.
            // "Living-TV" and "Living-PC" both become "Living" and match, while "TV" and "TV1"
            // differ in the third byte.
            char a[6] = {}, b[6] = {};
            std::memcpy(a, t.chDeviceName, std::min<size_t>({t.ulStringLen, sizeof t.chDeviceName, sizeof a}));
            std::memcpy(b, row.strDeviceName.data(), std::min(row.strDeviceName.size(), sizeof b));
            if (std::memcmp(a, b, sizeof a) == 0)
                mark(static_cast<int>(i), 0);
            break;
        }
    }
}

void TFormWiFiDirectProfile::lvProfileListSelectItem(TObject *Sender, TListItem *Item, bool Selected)
{
    // Deselections are ignored, so the details of the last selected row stay until another is
    // selected.
    if (!Selected || !Item || !Item->GetData())
        return;
    const auto &row = *static_cast<_WIFIDIRECT_PROFILE_LIST_EX *>(Item->GetData());
    // make_unique zeroes the record. If the read leaves it untouched, SsidLength is 0 and the SSID
    // shows empty.
    auto record = std::make_unique<WIFIDIRECT_WPSE_PROFILE>();
    char name[128] = {};
    qn::CopyToField(name, sizeof name, row.strProfileName);
    // The read itself is made in the log's arguments, so removing this statement would also remove
    // the read.
    DebugLog(3, "[QnUI] profiles: QNWL_ReadWifiDirectWpseProfile(%s) return %d\n", name,
             QnCall(QNWLAPI.QNWL_ReadWifiDirectWpseProfile, record.get(), name));
    // The caption may be shortened to fit, so the hint carries the full text.
    lblProfileName->Caption = FitOnOneLine(lblProfileName, row.strProfileName);
    lblProfileName->Hint = row.strProfileName;
    const std::string ssid(reinterpret_cast<const char *>(record->Ssid),
                           std::min<size_t>(record->SsidLength, sizeof record->Ssid));
    lblSSID->Caption = FitOnOneLine(lblSSID, ssid);
    lblSSID->Hint = ssid;
    const int mode = QnCall(QNWLAPI.QNWL_QueryOPMode);
    // Activation is offered only with Wi-Fi Direct enabled and the adapter in mode 0 or in
    // combined station and Wi-Fi Direct mode. BtnProfileActivateClick asks for the mode again,
    // since it can change after the selection.
    BtnProfileActivate->Enabled = FormWiFiDirect && FormWiFiDirect->m_bEnableWiFiDirect &&
                                  (mode == 0 || mode == static_cast<int>(OP_MODE_STA_WIFI_DIRECT));
}

int TFormWiFiDirectProfile::RowForButton(const std::string &noSelection)
{
    const int count = lvProfileList->Items->Count;
    if (count == 0)
        return -2;
    // A single row is used even when it is not selected. Only with two or more rows and no
    // selection does the message appear; an empty list is passed over silently. Callers need only
    // test for a negative result.
    if (count == 1)
        return 0;
    const int index = lvProfileList->ItemIndex;
    if (index < 0) {
        ShowMessageBox(noSelection, 0);
        return -1;
    }
    return index;
}

void TFormWiFiDirectProfile::BtnProfileDeleteClick(TObject *Sender)
{
    // The service check applies from Vista on; older systems skip it and go straight to the
    // deletion.
    if (QNWLAPI.nWinOS >= QNWL_WINOS_VISTA && QnCall(QNWLAPI.QNWL_CheckMSConfigService) == 0)
        return;
    const int index = RowForButton(UIStr(STR_NOSELECTEDITEM));
    if (index < 0)
        return;
    // The name is copied out because the refresh below destroys the row it comes from.
    char name[128] = {};
    qn::CopyToField(name, sizeof name, m_pProfileList[static_cast<size_t>(index)]->strProfileName);
    // As with the read above, the deletion happens inside the log's arguments. Its result is only
    // logged; the refreshed list shows what is really stored.
    DebugLog(3, "[QnUI] profiles: QNWL_DeleteWifiDirectWpseProfile(%s) return %d\n", name,
             QnCall(QNWLAPI.QNWL_DeleteWifiDirectWpseProfile, name));
    RefreshProfileList();
    const int count = lvProfileList->Items->Count;
    // With no row left to select, the details of the deleted profile have to be blanked here.
    if (count == 0) {
        EnableButtons(false);
        lblSSID->Caption = "";
        lblProfileName->Caption = "";
        lblAuthentication->Caption = "";
        lblEncryption->Caption = "";
        return;
    }
    // The refresh selected row 0, so the old place is restored. Deleting row 2 of 3 leaves a count
    // of 2 and selects row 1; deleting row 0 selects the row that moved up.
    lvProfileList->ItemIndex = index < count ? index : count - 1;
}

void TFormWiFiDirectProfile::BtnProfileDetailClick(TObject *Sender)
{
    const int index = RowForButton(UIStr(STR_NOSELECTEDITEM));
    if (index < 0 || !FormWiFiDirectSetting)
        return;
    TFormWiFiDirectSetting &wizard = *FormWiFiDirectSetting;
    // Name and action must be set before ShowModal, which does not return until the wizard closes.
    wizard.m_strProfileName = m_pProfileList[static_cast<size_t>(index)]->strProfileName;
    wizard.m_enumActionTpye = ACTION_Profile_DETAIL;
    if (FormWiFiDirect) {
        // Places the wizard a quarter down and halfway across the main window: top 100 and height
        // 400 give 200, left 50 and width 600 give 350.
        wizard.Top = FormWiFiDirect->Top + FormWiFiDirect->Height / 4;
        wizard.Left = FormWiFiDirect->Left + FormWiFiDirect->Width / 2;
    }
    wizard.ShowModal();
}

void TFormWiFiDirectProfile::BtnProfileActivateClick(TObject *Sender)
{
    const int mode = QnCall(QNWLAPI.QNWL_QueryOPMode);
    const bool mayConfigure = QnCall(QNWLAPI.QNWL_CheckMSConfigService) != 0 || QNWLAPI.nWinOS < QNWL_WINOS_VISTA;
    // Any failed condition ends the click without a message, before a row is looked up.
    if (!mayConfigure || !qn::RadioUsable() || (mode != 0 && mode != static_cast<int>(OP_MODE_STA_WIFI_DIRECT)))
        return;
    const int index = RowForButton(UIStr(STR_NOPROFSELECTED));
    if (index < 0)
        return;
    // Copied into members because ActiveProfile refreshes the list, which destroys this row.
    m_strActivateName = m_pProfileList[static_cast<size_t>(index)]->strProfileName;
    m_strActivateSSID = m_pProfileList[static_cast<size_t>(index)]->strSSID;
    ActiveProfile(index);
}

void TFormWiFiDirectProfile::ActiveProfile(int index)
{
    // Works from m_strActivateName, which the caller must have set.
    char name[128] = {};
    qn::CopyToField(name, sizeof name, m_strActivateName);
    // The active name is stored even when there is no wizard window; only applying the profile
    // needs that window.
    QnCall(QNWLAPI.QNWL_WriteActiveWifiDirectWpseProfileName, name);
    if (!FormWiFiDirectSetting)
        return;
    WIFIDIRECT_WPSE_PROFILE &record = FormWiFiDirectSetting->m_data_WIFIDIRECT_WPSE_Profile;
    // Emptied first, so that nothing of the previously loaded profile remains if the read fails.
    record = WIFIDIRECT_WPSE_PROFILE{};
    QnCall(QNWLAPI.QNWL_ReadWifiDirectWpseProfile, &record, name);
    m_bActiveProfile = m_strActivateName.empty() ? 0 : 1;
    // Must follow the read, which fills the wizard's own record through the reference.
    FormWiFiDirectSetting->SetWifiDirectWpseConfig();
    RefreshProfileList();
    // The record is still the activated one, since the selection handler reads into a record of
    // its own during the refresh. An autonomous group owner forms its group without negotiating
    // with a peer, so it gets no connection progress.
    if (FormWiFiDirect && FormWiFiDirect->m_bOK && record.GoIntentIdx != kAutonomousGoIntent) {
        FormWiFiDirect->m_strProgressMsg = UIStr(STR_WIFIDIRECT_CONNECT_WAIT);
        FormWiFiDirect->StartWiFiDirectProgress(TRUE, TFormWiFiDirect::kProgressTimeOutMs);
    }
}
