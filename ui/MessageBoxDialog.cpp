#include "ui/MessageBoxDialog.h"

#include "ui/ResourceForm.h"

TFormMessageBox *FormMessageBox = nullptr;

TFormMessageBox::TFormMessageBox(TComponent *AOwner) : TForm(AOwner)
{
    Name = "FormMessageBox";
    BorderStyle = bsSingle;
    BorderIcons = TBorderIcons{biSystemMenu};
    FormStyle = fsStayOnTop;
    Position = poDesktopCenter;
    ClientWidth = 314;
    ClientHeight = 121;
    Caption = UIStr(STR_QNUI_MESSAGE);

    ImgMessageIcon = new TImage(this);
    ImgMessageIcon->Name = "ImgMessageIcon";
    ImgMessageIcon->Parent = this;
    ImgMessageIcon->SetBounds(12, 16, 38, 32);
    ImgMessageIcon->AutoSize = true;
    if (FormResource)
        ImgMessageIcon->Picture->Assign(FormResource->ImgMessageBoxIcon->Picture);

    lblMessageText = new TLabel(this);
    lblMessageText->Name = "lblMessageText";
    lblMessageText->Parent = this;
    lblMessageText->AutoSize = false;
    lblMessageText->SetBounds(56, 8, 233, 68);
    lblMessageText->WordWrap = true;
    lblMessageText->Caption = "";

    PanelOK = new TPanel(this);
    PanelOK->Name = "PanelOK";
    PanelOK->Parent = this;
    PanelOK->SetBounds(60, 78, 213, 35);
    PanelOK->BevelOuter = bvNone;
    PanelOK->Caption = "";
    PanelOK->Visible = false;

    BtnOK = new TButton(this);
    BtnOK->Name = "BtnOK";
    BtnOK->Parent = PanelOK;
    BtnOK->SetBounds(62, 4, 75, 25);
    BtnOK->Caption = UIStr(STR_OK);
    BtnOK->Default = true;
    BtnOK->OnClick = Method(this, &TFormMessageBox::BtnOKClick);

    PanelOkCancel = new TPanel(this);
    PanelOkCancel->Name = "PanelOkCancel";
    PanelOkCancel->Parent = this;
    PanelOkCancel->SetBounds(60, 78, 213, 41);
    PanelOkCancel->BevelOuter = bvNone;
    PanelOkCancel->Caption = "";
    PanelOkCancel->Visible = false;

    BtnOK1 = new TButton(this);
    BtnOK1->Name = "BtnOK1";
    BtnOK1->Parent = PanelOkCancel;
    BtnOK1->SetBounds(20, 4, 75, 25);
    BtnOK1->Caption = "OK";
    BtnOK1->OnClick = Method(this, &TFormMessageBox::BtnOKClick);
    BtnOK1->Default = true;

    BtnCancel = new TButton(this);
    BtnCancel->Name = "BtnCancel";
    BtnCancel->Parent = PanelOkCancel;
    BtnCancel->SetBounds(120, 4, 75, 25);
    BtnCancel->Caption = "Cancel";
    BtnCancel->Cancel = true;
    BtnCancel->OnClick = Method(this, &TFormMessageBox::BtnCancelClick);

    OnShow = Method(this, &TFormMessageBox::FormShow);
}

TFormMessageBox::~TFormMessageBox()
{
    if (FormMessageBox == this)
        FormMessageBox = nullptr;
}

void TFormMessageBox::FormShow(TObject *Sender)
{
    lblMessageText->Caption = m_strMessage;
    PanelOK->Visible = false;
    PanelOkCancel->Visible = false;
    if (m_bOkCancel)
        PanelOkCancel->Visible = true;
    else
        PanelOK->Visible = true;
}

void TFormMessageBox::BtnOKClick(TObject *Sender)
{
    ModalResult = mrOk;
}

void TFormMessageBox::BtnCancelClick(TObject *Sender)
{
    ModalResult = mrCancel;
    Close();
}
