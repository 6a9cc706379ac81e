/*
 * Edits a profile's name, SSID, network type and, for ad hoc networks, the channel. Entering shows
 * the editor's values; the radio buttons write the network type back at once, while name, SSID and
 * channel wait for SaveWireless. Leaving the page stores nothing by itself.
 */
#include "station/ProfileEditWirelessPage.h"

#include "core/QnwlLib.h"
#include "station/ProfileEditControls.h"
#include "station/ProfileEditForm.h"
#include "ui/ResourceForm.h"

using namespace profedit;

TFrameProfileEditWireless::TFrameProfileEditWireless(TFormProfileEdit *editor) : TFrameBase(editor), m_pEditor(editor)
{
    Name = "FrameProfileEditWireless";

    lblProfileNameText = NewCaption(this, this, "lblProfileNameText", 16, 12, 110, STR_PROFILE_NAME);
    lblProfileNameText->Alignment = taRightJustify;
    editProfileName = NewPageEdit(this, this, "editProfileName", 134, 12, 230);
    editProfileName->MaxLength = 32;
    // The record keeps the name in 127 bytes and its terminator.
    editProfileName->MaxBytes = sizeof(WLANPROFILE::strProfileName) - 1;
    editProfileName->OnKeyPress = Method(this, &TFrameProfileEditWireless::editProfileNameKeyPress);

    lblSSIDText = NewCaption(this, this, "lblSSIDText", 16, 12 + 28, 110, STR_SSID);
    lblSSIDText->Alignment = taRightJustify;
    cboxSSID = new TComboBox(this);
    cboxSSID->Name = "cboxSSID";
    cboxSSID->Parent = this;
    cboxSSID->SetBounds(134, 12 + 28, 230, 21);
    cboxSSID->Style = csDropDown;
    cboxSSID->Sorted = true;
    cboxSSID->MaxLength = 32;
    cboxSSID->MaxBytes = sizeof(NDIS_802_11_SSID::Ssid);
    cboxSSID->DropDownCount = 10;

    lblNetworkTypeText = NewCaption(this, this, "lblNetworkTypeText", 16, 12 + 56, 110, STR_NETWORK_TYPE);
    lblNetworkTypeText->Alignment = taRightJustify;
    rBtnInfrastructure = NewRadioButton(this, this, "rBtnInfrastructure", 134, 12 + 59, 110, STR_INFRA_NETWORK);
    rBtnInfrastructure->Checked = true;
    rBtnInfrastructure->OnClick = Method(this, &TFrameProfileEditWireless::rBtnInfrastructureClick);
    rBtnAdHoc = NewRadioButton(this, this, "rBtnAdHoc", 254, 12 + 59, 110, STR_ADHOC_NETWORK);
    rBtnAdHoc->OnClick = Method(this, &TFrameProfileEditWireless::rBtnAdHocClick);

    lblChannelText = NewCaption(this, this, "lblChannelText", 16, 12 + 84, 110, STR_CHANNEL);
    lblChannelText->Alignment = taRightJustify;
    cboxChannel = NewDropDownList(this, this, "cboxChannel", 134, 12 + 84, 80);
}

void TFrameProfileEditWireless::OnEnterPage(int)
{
    const int winOS = QNWLAPI.nWinOS;
    // From Windows 8 on, the network type and channel controls are hidden, leaving name and SSID.
    if (winOS >= QNWL_WINOS_WIN8) {
        for (TControl *c : std::initializer_list<TControl *>{lblNetworkTypeText, rBtnInfrastructure, rBtnAdHoc,
                                                             lblChannelText, cboxChannel})
            c->Visible = false;
    } else {
        // Ad hoc is disabled while the driver library reports operation mode 2. The tests on the
        // system come first, so the mode is not queried outside that range.
        const bool apClient = winOS >= QNWL_WINOS_HOSTED && winOS <= 50 && QnCall(QNWLAPI.QNWL_QueryOPMode) == 2;
        rBtnAdHoc->Enabled = !apClient;
    }
    cboxSSID->Text = m_pEditor->m_strSSID;
    m_pEditor->QueryStaConfigValue(m_pEditor->m_nStaConfigValue);
    m_pEditor->FillChannelList();
    if (winOS >= QNWL_WINOS_XP && winOS <= 50) {
        // Type 1 is infrastructure and any other value is shown as ad hoc, the one case in which
        // the channel is visible.
        if (m_pEditor->m_nNetworkType == 1) {
            rBtnInfrastructure->Checked = true;
            FocusIfPossible(rBtnInfrastructure);
            ShowChannel(false);
        } else {
            rBtnAdHoc->Checked = true;
            FocusIfPossible(rBtnAdHoc);
            ShowChannel(true);
        }
    }
}

bool TFrameProfileEditWireless::OnLeavePage(int)
{
    return true;
}

// Works from the button's state rather than from the click itself, so the result is right even if
// it is called while the button is off. Both type members must change together here, as in the ad
// hoc handler and SaveWireless.
void TFrameProfileEditWireless::rBtnInfrastructureClick(TObject *Sender)
{
    const bool infrastructure = rBtnInfrastructure->Checked;
    m_pEditor->m_nNetworkType = m_pEditor->m_nSecurityNetworkType = infrastructure ? 1 : 0;
    ShowChannel(!infrastructure);
}

void TFrameProfileEditWireless::rBtnAdHocClick(TObject *Sender)
{
    const bool adHoc = rBtnAdHoc->Checked;
    m_pEditor->m_nNetworkType = m_pEditor->m_nSecurityNetworkType = adHoc ? 0 : 1;
    ShowChannel(adHoc);
}

void TFrameProfileEditWireless::editProfileNameKeyPress(TObject *Sender, char &Key)
{
    // Profile names never hold "]".
    if (Key == ']')
        Key = 0;
}

// Commits the page to the editor and has to be called for that, since OnLeavePage does not do it.
// The network type is taken from the buttons again, so it is right even if neither was clicked.
void TFrameProfileEditWireless::SaveWireless()
{
    m_pEditor->m_strSSID = cboxSSID->Text;
    m_pEditor->m_strProfileName = editProfileName->Text;
    m_pEditor->m_nNetworkType = m_pEditor->m_nSecurityNetworkType = rBtnAdHoc->Checked ? 0 : 1;
    // Without a selected row the editor keeps its former channel. Otherwise the item's code is
    // stored as text, so code 6 becomes "6", whatever the row's caption says.
    if (cboxChannel->ItemIndex >= 0)
        m_pEditor->m_strChannel = std::to_string(CodeAt(cboxChannel, cboxChannel->ItemIndex, 0));
}

void TFrameProfileEditWireless::ShowChannel(bool show)
{
    lblChannelText->Visible = show;
    cboxChannel->Visible = show;
}
