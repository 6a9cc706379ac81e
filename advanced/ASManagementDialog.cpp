#include "advanced/ASManagementDialog.h"

#include "ui/BaseForm.h"

TFormASManagement *FormASManagement = nullptr;

TFormASManagement::TFormASManagement(TComponent *AOwner) : TForm(AOwner)
{
    Name = "FormASManagement";
    Caption = "AS Certificate";
    BorderStyle = bsDialog;
    Position = poDesktopCenter;
    ClientWidth = 360;
    ClientHeight = 160;

    BtnOK = NewButton(this, "BtnOK", 190, 124, 75, 25, "OK");
    BtnOK->OnClick = Method(this, &TFormASManagement::BtnOKClick);
    BtnCancel = NewButton(this, "BtnCancel", 274, 124, 75, 25, "Cancel");
    BtnCancel->OnClick = Method(this, &TFormASManagement::BtnCancelClick);
}

TFormASManagement::~TFormASManagement()
{
    ForgetInstance(FormASManagement, this);
}

void TFormASManagement::BtnOKClick(TObject *Sender)
{
    ModalResult = mrOk;
}

void TFormASManagement::BtnCancelClick(TObject *Sender)
{
    ModalResult = mrCancel;
}
