/*
 * Prepares a WPS run and hands the start buttons' clicks to the editor, which does the connecting.
 * Entering resets the status display, brings the button for the current mode to the front, and,
 * unless the editor is configuring the station, rebuilds the credential in m_profileWps and has it
 * written to the registry. Next is disabled on entry, and here only the Finish button enables it
 * again.
 */
#include "station/ProfileEditWPSConnectPage.h"

#include "station/ProfileEditForm.h"
#include "station/ProfileEditKeyPage.h"
#include "ui/BaseForm.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <cstring>

TFrameProfileEditWPSConnect::TFrameProfileEditWPSConnect(TFormProfileEdit *editor)
    : TFrameBase(editor), m_pEditor(editor)
{
    Name = "FrameProfileEditWPSConnect";

    editWPSStatus = NewEdit(this, "editWPSStatus", 16, 16, 368);
    editWPSStatus->ReadOnly = true;
    editWPSStatus->Text = UIStr(STR_WPS_STATUS_NOT_USED);

    ImgWPSStatusBG = new TImage(this);
    ImgWPSStatusBG->Name = "ImgWPSStatusBG";
    ImgWPSStatusBG->Parent = this;
    ImgWPSStatusBG->SetBounds(16, 56, 300, 22);
    ImgWPSStatusBG->Stretch = true;
    // Given the same bounds as the background and hidden until progress is to be shown.
    ImgWPSStatus = new TImage(this);
    ImgWPSStatus->Name = "ImgWPSStatus";
    ImgWPSStatus->Parent = this;
    ImgWPSStatus->SetBounds(16, 56, 300, 22);
    ImgWPSStatus->Stretch = true;
    ImgWPSStatus->Visible = false;
    lblPersent = NewTransparentLabel(this, this, "lblPersent", 324, 60, 60, 15, "0 %");

    // All three buttons share one rectangle, so BringToFront alone decides which can be seen and
    // clicked.
    BtnPBC = NewButton(this, "BtnPBC", 294, 100, 90, 25, UIStr(STR_START_PBC));
    BtnPBC->OnClick = Method(this, &TFrameProfileEditWPSConnect::BtnPBCClick);
    BtnPIN = NewButton(this, "BtnPIN", 294, 100, 90, 25, UIStr(STR_START_PIN));
    BtnPIN->OnClick = Method(this, &TFrameProfileEditWPSConnect::BtnPINClick);
    BtnFinish = NewButton(this, "BtnFinish", 294, 100, 90, 25, UIStr(STR_FINISH));
    BtnFinish->OnClick = Method(this, &TFrameProfileEditWPSConnect::BtnFinishClick);
}

void TFrameProfileEditWPSConnect::SetPictures()
{
    if (!FormResource)
        return;
    ImgWPSStatusBG->Picture->Assign(FormResource->ImgProgressBarBack->Picture);
    ImgWPSStatus->Picture->Assign(FormResource->ImgProgressBar->Picture);
}

void TFrameProfileEditWPSConnect::OnEnterPage(int)
{
    TFormProfileEdit &ed = *m_pEditor;
    ed.BtnProfileNext->Enabled = false;
    ImgWPSStatus->Visible = false;
    lblPersent->Caption = "0 %";
    editWPSStatus->Text = UIStr(STR_WPS_STATUS_NOT_USED);
    // With m_bConfigSTA set, only the button is chosen; the credential and the registry stay
    // untouched.
    if (ed.m_bConfigSTA) {
        (ed.m_nWPSMode == 1 ? BtnPIN : BtnPBC)->BringToFront();
        return;
    }
    if (ed.m_nWPSMode == 1) {
        BtnPIN->BringToFront();
        // The credential handed out: the key the key page holds.
        WPS_CREDENTIAL &c = ed.m_profileWps.Profile[0];
        c.KeyIndex = 1;
        std::memset(c.Key, 0, sizeof c.Key);
        c.KeyLength = 0;
        std::string key;
        if (c.EncrType == WPS_ENCRTYPE_WEP) {
            // The default key number counts from 1 while the array counts from 0. A stored 0 is
            // clamped to 1 and takes m_strWepKey[0]; a stored 3 takes m_strWepKey[2] with KeyIndex
            // 3.
            const int index = std::clamp(ed.m_nWepDefaultKey, 1, 4);
            key = ed.m_strWepKey[index - 1];
            c.KeyIndex = static_cast<ULONG>(index);
        } else {
            key = ed.m_strPSK;
        }
        // KeyLength carries the size, because a key that fills the whole buffer leaves no
        // terminating zero. Anything longer is cut to the buffer.
        c.KeyLength = static_cast<ULONG>(std::min(key.size(), sizeof c.Key));
        std::memcpy(c.Key, key.data(), c.KeyLength);
    } else {
        BtnPBC->BringToFront();
        // Push button starts from an empty profile, so no credential from an earlier PIN entry is
        // written back.
        ed.m_profileWps = WPS_PROFILE{};
    }
    ed.WriteBackWpsProfiletoRegistry();
}

bool TFrameProfileEditWPSConnect::OnLeavePage(int)
{
    return true;
}

void TFrameProfileEditWPSConnect::BtnPBCClick(TObject *Sender)
{
    m_pEditor->OnPbcConnect();
}

void TFrameProfileEditWPSConnect::BtnPINClick(TObject *Sender)
{
    m_pEditor->OnPinConnect();
}

void TFrameProfileEditWPSConnect::BtnFinishClick(TObject *Sender)
{
    // Both navigation buttons are released before closing.
    m_pEditor->BtnProfileBack->Enabled = true;
    m_pEditor->BtnProfileNext->Enabled = true;
    m_pEditor->SysBtnCloseClick(this);
}
