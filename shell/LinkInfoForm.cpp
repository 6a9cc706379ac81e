#include "shell/LinkInfoForm.h"

#include "core/DebugLog.h"
#include "ui/ResourceForm.h"

TFormLinkInfo *FormLinkInfo = nullptr;

TFormLinkInfo::TFormLinkInfo(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormLinkInfo";
    Caption = "Link Information";
    ClientWidth = 400;
    ClientHeight = 218;

    SysBtnClose = new TQnImage(this);
    SysBtnClose->Name = "SysBtnClose";
    SysBtnClose->Parent = this;
    SysBtnClose->SetBounds(375, 8, 15, 15);
    SysBtnClose->ImageStyle = gsPushButton;
    SysBtnClose->ImageSource = gsrcImage;
    SysBtnClose->ShowHint = true;
    if (FormResource) {
        SysBtnClose->Image0 = FormResource->ImgBtnLinkInfoFormClose_Normal;
        SysBtnClose->Image1 = FormResource->ImgBtnLinkInfoFormClose_Down;
    }
    SysBtnClose->OnClick = Method(this, &TFormLinkInfo::SysBtnCloseClick);

    TimerLinkInfo = new TTimer(this);
    TimerLinkInfo->Name = "TimerLinkInfo";
    TimerLinkInfo->Interval = 2000;
    TimerLinkInfo->Enabled = true;
    TimerLinkInfo->OnTimer = Method(this, &TFormLinkInfo::TimerLinkInfoTimer);

    OnCreate = Method(this, &TFormLinkInfo::FormCreate);
}

TFormLinkInfo::~TFormLinkInfo()
{
    if (FormLinkInfo == this)
        FormLinkInfo = nullptr;
}

void TFormLinkInfo::FormCreate(TObject *Sender)
{
    if (FormResource)
        ImgBackground->Picture->Assign(FormResource->ImgLinkInfoFormBG->Picture);
    TFormBase::FormCreate(Sender);
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    SysBtnClose->SetImageIndex(QNIMAGE_NORMAL);
}

void TFormLinkInfo::SysBtnCloseClick(TObject *)
{
    Close();
}

void TFormLinkInfo::TimerLinkInfoTimer(TObject *)
{
    // The status display is written here.
}
