#include "station/HiddenSsidForm.h"

#include "ui/BaseForm.h"
#include "ui/ResourceForm.h"

TFormHiddenSsid *FormHiddenSsid = nullptr;

TFormHiddenSsid::TFormHiddenSsid(TComponent *AOwner) : TForm(AOwner)
{
    Name = "FormHiddenSsid";
    BorderStyle = bsDialog;
    Position = poDesktopCenter;
    ClientWidth = 300;
    ClientHeight = 100;
    Caption = UIStr(STR_QNUI_MESSAGE);

    lblSSIDText = NewLabel(this, "lblSSIDText", 16, 20, 60, 13);
    lblSSIDText->Caption = UIStr(STR_SSID);
    editSSID = NewEdit(this, "editSSID", 84, 16, 200);
    editSSID->MaxLength = 32;

    BtnOK = NewButton(this, "BtnOK", 128, 64, 75, 25, UIStr(STR_OK));
    BtnOK->Default = true;
    BtnOK->OnClick = Method(this, &TFormHiddenSsid::BtnOKClick);
    BtnCancel = NewButton(this, "BtnCancel", 209, 64, 75, 25, UIStr(STR_CANCEL));
    BtnCancel->OnClick = Method(this, &TFormHiddenSsid::BtnCancelClick);

    OnShow = Method(this, &TFormHiddenSsid::FormShow);
}

TFormHiddenSsid::~TFormHiddenSsid()
{
    ForgetInstance(FormHiddenSsid, this);
}

void TFormHiddenSsid::FormShow(TObject *Sender)
{
    editSSID->Text = m_strSSID;
}

void TFormHiddenSsid::BtnOKClick(TObject *Sender)
{
    m_strSSID = editSSID->Text;
    ModalResult = mrOk;
}

void TFormHiddenSsid::BtnCancelClick(TObject *Sender)
{
    ModalResult = mrCancel;
}
