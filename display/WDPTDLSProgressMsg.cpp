#include "display/WDPTDLSProgressMsg.h"

#include "ui/ResourceForm.h"

TFormWDPTDLSProgressMsg *FormWDPTDLSProgressMsg = nullptr;

TFormWDPTDLSProgressMsg::TFormWDPTDLSProgressMsg(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormWDPTDLSProgressMsg";
    ClientWidth = 280;
    ClientHeight = 80;

    ImgSandGlass = new TImage(this);
    ImgSandGlass->Name = "ImgSandGlass";
    ImgSandGlass->Parent = this;
    ImgSandGlass->SetBounds(8, 14, 47, 47);
    ImgSandGlass->AutoSize = true;

    BtnProgCancel = NewImageButton(this, "BtnProgCancel", 240, 46, 24, 26, gsPushButton);
    BtnProgCancel->OnClick = Method(this, &TFormWDPTDLSProgressMsg::BtnProgCancelClick);

    TimerProgress = NewTimer(this, "TimerProgress", 1000, Method(this, &TFormWDPTDLSProgressMsg::TimerProgressTimer));

    OnCreate = Method(this, &TFormWDPTDLSProgressMsg::FormCreate);
    OnShow = Method(this, &TFormWDPTDLSProgressMsg::FormShow);
}

TFormWDPTDLSProgressMsg::~TFormWDPTDLSProgressMsg()
{
    ForgetInstance(FormWDPTDLSProgressMsg, this);
}

void TFormWDPTDLSProgressMsg::FormCreate(TObject *Sender)
{
    Position = poDesktopCenter;
    if (FormResource) {
        const TFormResource &r = *FormResource;
        ImgBackground->Picture->Assign(r.ImgProgressMsgBox->Picture);
        SetImagePictures(BtnProgCancel, r.ImgBtnProgCancel_Normal, r.ImgBtnProgCancel_Down);
        TImage *const frames[kSandGlassFrames] = {r.ImgSG01, r.ImgSG02, r.ImgSG03, r.ImgSG04, r.ImgSG05,
                                                  r.ImgSG06, r.ImgSG07, r.ImgSG08, r.ImgSG09, r.ImgSG10};
        for (int i = 0; i < kSandGlassFrames; ++i)
            m_pSandGlass[i] = frames[i]->Picture;
        ImgSandGlass->Picture->Assign(r.ImgSG01->Picture);
    }
    TFormBase::FormCreate(Sender);
}

void TFormWDPTDLSProgressMsg::FormShow(TObject *Sender)
{
    m_nFrame = 0;
    m_nTicks = 0;
    TimerProgress->Enabled = true;
}

void TFormWDPTDLSProgressMsg::TimerProgressTimer(TObject *Sender)
{
    m_nFrame = (m_nFrame + 1) % kSandGlassFrames;
    if (m_pSandGlass[m_nFrame])
        ImgSandGlass->Picture->Assign(m_pSandGlass[m_nFrame]);
    ++m_nTicks;
}

void TFormWDPTDLSProgressMsg::BtnProgCancelClick(TObject *Sender)
{
    TimerProgress->Enabled = false;
    m_bFail = 1;
    ModalResult = mrCancel;
    Close();
}
