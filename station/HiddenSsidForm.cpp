#include "station/HiddenSsidForm.h"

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

    lblSSIDText = new TLabel(this);
    lblSSIDText->Name = "lblSSIDText";
    lblSSIDText->Parent = this;
    lblSSIDText->SetBounds(16, 20, 60, 13);
    lblSSIDText->Caption = UIStr(STR_SSID);

    editSSID = new TEdit(this);
    editSSID->Name = "editSSID";
    editSSID->Parent = this;
    editSSID->SetBounds(84, 16, 200, 21);
    editSSID->MaxLength = 32;

    BtnOK = new TButton(this);
    BtnOK->Name = "BtnOK";
    BtnOK->Parent = this;
    BtnOK->SetBounds(128, 64, 75, 25);
    BtnOK->Caption = UIStr(STR_OK);
    BtnOK->Default = true;
    BtnOK->OnClick = Method(this, &TFormHiddenSsid::BtnOKClick);

    BtnCancel = new TButton(this);
    BtnCancel->Name = "BtnCancel";
    BtnCancel->Parent = this;
    BtnCancel->SetBounds(209, 64, 75, 25);
    BtnCancel->Caption = UIStr(STR_CANCEL);
    BtnCancel->OnClick = Method(this, &TFormHiddenSsid::BtnCancelClick);

    OnShow = Method(this, &TFormHiddenSsid::FormShow);
}

TFormHiddenSsid::~TFormHiddenSsid()
{
    if (FormHiddenSsid == this)
        FormHiddenSsid = nullptr;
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
