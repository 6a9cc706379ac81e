/*
 * Asks for a hidden network's name and, on OK, writes it into FormSiteSurvey's m_HiddenSsid as a
 * length and raw bytes. FormShow empties the edit for each showing, BtnOKClick trims and stores
 * the name, and the modal result tells the caller which button ended the dialog. Cancelling leaves
 * m_HiddenSsid as it was.
 */
#include "station/HiddenSsidForm.h"

#include "station/SiteSurveyForm.h"
#include "ui/BaseForm.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cstring>

TFormHiddenSsid *FormHiddenSsid = nullptr;

namespace {

// An 802.11 SSID is at most 32 bytes, not 32 characters.
constexpr int kMaxSsid = 32;

// Cuts blanks and tabs off both ends and keeps those inside; text of nothing but blanks gives an
// empty string.
std::string TrimBlanks(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

TFormHiddenSsid::TFormHiddenSsid(TComponent *AOwner) : TForm(AOwner)
{
    Name = "FormHiddenSsid";
    BorderStyle = bsDialog;
    Position = poDesktopCenter;
    ClientWidth = 300;
    ClientHeight = 100;
    Caption = UIStr(STR_QNUI_MESSAGE);

    lblSSIDTxt = NewLabel(this, "lblSSIDTxt", 16, 12, 268, 13);
    lblSSIDTxt->Caption = UIStr(STR_HIDDEN_TEXT);
    editPassword = NewEdit(this, "editPassword", 16, 32, 268);

    BtnOK = NewButton(this, "BtnOK", 128, 64, 75, 25, UIStr(STR_OK));
    BtnOK->Default = true;
    BtnOK->OnClick = Method(this, &TFormHiddenSsid::BtnOKClick);
    BtnCancel = NewButton(this, "BtnCancel", 209, 64, 75, 25, UIStr(STR_CANCEL));
    BtnCancel->ModalResult = mrCancel;
    BtnCancel->OnClick = Method(this, &TFormHiddenSsid::BtnCancelClick);
    BtnCancel->Cancel = true;

    OnShow = Method(this, &TFormHiddenSsid::FormShow);
}

TFormHiddenSsid::~TFormHiddenSsid()
{
    ForgetInstance(FormHiddenSsid, this);
}

void TFormHiddenSsid::FormShow(TObject *Sender)
{
    editPassword->MaxLength = kMaxSsid;
    editPassword->MaxBytes = kMaxSsid;
    editPassword->Text = "";
    editPassword->PasswordChar = '\0';
}

void TFormHiddenSsid::BtnOKClick(TObject *Sender)
{
    const std::string typed = editPassword->Text;
    if (typed.empty()) {
        ShowMessageBox(UIStr(STR_HIDDEN_TEXT), 0);
        return;
    }
    const std::string ssid = TrimBlanks(typed);
    if (FormSiteSurvey) {
        NDIS_802_11_SSID &hidden = FormSiteSurvey->m_HiddenSsid;
        // Zeroing first keeps the tail of a longer earlier name out of the bytes past SsidLength.
        std::memset(&hidden, 0, sizeof hidden);
        // At most 32 bytes, never a character cut in two.
        size_t n = std::min<size_t>(ssid.size(), kMaxSsid);
        // Backs up while the first dropped byte is a UTF-8 continuation byte. With 31 ASCII
        // letters and a two-byte character, n goes from 32 to 31.
        while (n > 0 && n < ssid.size() && (static_cast<unsigned char>(ssid[n]) & 0xC0) == 0x80)
            --n;
        hidden.SsidLength = static_cast<ULONG>(n);
        std::memcpy(hidden.Ssid, ssid.data(), n);
    }
    ModalResult = mrOk;
}

void TFormHiddenSsid::BtnCancelClick(TObject *Sender)
{
    ModalResult = mrCancel;
}
