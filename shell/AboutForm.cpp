#include "shell/AboutForm.h"

#include "core/DebugLog.h"
#include "ui/ResourceForm.h"

TFormAbout *FormAbout = nullptr;

TFormAbout::TFormAbout(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormAbout";
    Caption = "About";

    SysBtnClose = new TQnImage(this);
    SysBtnClose->Name = "SysBtnClose";
    SysBtnClose->Parent = this;
    SysBtnClose->SetBounds(375, 8, 15, 15);
    SysBtnClose->ImageStyle = gsPushButton;
    SysBtnClose->ImageSource = gsrcImage;
    SysBtnClose->ShowHint = true;
    if (FormResource) {
        SysBtnClose->Image0 = FormResource->ImgBtnAboutFormClose_Normal;
        SysBtnClose->Image1 = FormResource->ImgBtnAboutFormClose_Down;
    }
    SysBtnClose->OnClick = Method(this, &TFormAbout::SysBtnCloseClick);

    OnCreate = Method(this, &TFormAbout::FormCreate);
}

TFormAbout::~TFormAbout()
{
    if (FormAbout == this)
        FormAbout = nullptr;
}

void TFormAbout::FormCreate(TObject *Sender)
{
    DebugLog(3, "[QnUI] --> TFormAbout::FormCreate\n");
    if (FormResource)
        ImgBackground->Picture->Assign(FormResource->ImgAboutFormBG->Picture);
    TFormBase::FormCreate(Sender);
    if (lblCaptionText)
        lblCaptionText->Caption = UIStr(STR_BtnHintAbout);
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    SysBtnClose->SetImageIndex(QNIMAGE_NORMAL);
    DebugLog(3, "[QnUI] <-- TFormAbout::FormCreate\n");
}

void TFormAbout::SysBtnCloseClick(TObject *)
{
    Close();
}
