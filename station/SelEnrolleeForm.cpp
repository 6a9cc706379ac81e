#include "station/SelEnrolleeForm.h"

#include "ui/ResourceForm.h"

TFormSelEnrollee *FormSelEnrollee = nullptr;

TFormSelEnrollee::TFormSelEnrollee(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormSelEnrollee";

    m_lvEnrolleeList = NewReportList(this, "m_lvEnrolleeList", 16, 40, 368, 130, {150, 150, 200});
    const char *const captions[] = {"MAC address", "Device Password ID", "Model Name"};
    for (int i = 0; i < m_lvEnrolleeList->Columns->Count; ++i)
        m_lvEnrolleeList->Columns->Items[i]->Caption = captions[i];

    BtnRefreshList = NewButton(this, "BtnRefreshList", 200, 180, 90, 25, "Refresh list");
    BtnOK = NewButton(this, "BtnOK", 300, 180, 80, 25, "OK");

    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
    SysBtnClose->OnClick = Method(this, &TFormSelEnrollee::SysBtnCloseClick);

    TimerSelEnrollee = NewTimer(this, "TimerSelEnrollee", 5000, nullptr);

    OnCreate = Method(this, &TFormSelEnrollee::FormCreate);
}

TFormSelEnrollee::~TFormSelEnrollee()
{
    ForgetInstance(FormSelEnrollee, this);
}

void TFormSelEnrollee::FormCreate(TObject *Sender)
{
    if (FormResource) {
        SetSkinPictures(FormResource->ImgProfileFormBG, SysBtnClose, FormResource->ImgBtnProfileFormClose_Normal,
                        FormResource->ImgBtnProfileFormClose_Down);
    }
    TFormBase::FormCreate(Sender);
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
}

void TFormSelEnrollee::SysBtnCloseClick(TObject *Sender)
{
    TimerSelEnrollee->Enabled = false;
    Close();
}
