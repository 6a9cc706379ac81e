#include "advanced/ASManagementDialog.h"

TFormASManagement *FormASManagement = nullptr;

TFormASManagement::TFormASManagement(TComponent *AOwner) : TForm(AOwner)
{
    Name = "FormASManagement";
    Caption = "AS Certificate";
    BorderStyle = bsDialog;
    Position = poDesktopCenter;
    ClientWidth = 360;
    ClientHeight = 160;

    BtnOK = new TButton(this);
    BtnOK->Name = "BtnOK";
    BtnOK->Parent = this;
    BtnOK->SetBounds(190, 124, 75, 25);
    BtnOK->Caption = "OK";
    BtnOK->OnClick = Method(this, &TFormASManagement::BtnOKClick);

    BtnCancel = new TButton(this);
    BtnCancel->Name = "BtnCancel";
    BtnCancel->Parent = this;
    BtnCancel->SetBounds(274, 124, 75, 25);
    BtnCancel->Caption = "Cancel";
    BtnCancel->OnClick = Method(this, &TFormASManagement::BtnCancelClick);
}

TFormASManagement::~TFormASManagement()
{
    if (FormASManagement == this)
        FormASManagement = nullptr;
}

void TFormASManagement::BtnOKClick(TObject *Sender)
{
    ModalResult = mrOk;
}

void TFormASManagement::BtnCancelClick(TObject *Sender)
{
    ModalResult = mrCancel;
}
