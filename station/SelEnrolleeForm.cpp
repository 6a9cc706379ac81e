#include "station/SelEnrolleeForm.h"

#include "ui/ResourceForm.h"

TFormSelEnrollee *FormSelEnrollee = nullptr;

TFormSelEnrollee::TFormSelEnrollee(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormSelEnrollee";

    m_lvEnrolleeList = new TListView(this);
    m_lvEnrolleeList->Name = "m_lvEnrolleeList";
    m_lvEnrolleeList->Parent = this;
    m_lvEnrolleeList->SetBounds(16, 40, 368, 130);
    m_lvEnrolleeList->ViewStyle = vsReport;
    m_lvEnrolleeList->RowSelect = true;
    m_lvEnrolleeList->ReadOnly = true;
    const std::pair<const char *, int> columns[] = {
        {"MAC address", 150}, {"Device Password ID", 150}, {"Model Name", 200}};
    for (const auto &[caption, width] : columns) {
        TListColumn *column = m_lvEnrolleeList->Columns->Add();
        column->Caption = caption;
        column->Width = width;
    }

    BtnRefreshList = new TButton(this);
    BtnRefreshList->Name = "BtnRefreshList";
    BtnRefreshList->Parent = this;
    BtnRefreshList->SetBounds(200, 180, 90, 25);
    BtnRefreshList->Caption = "Refresh list";

    BtnOK = new TButton(this);
    BtnOK->Name = "BtnOK";
    BtnOK->Parent = this;
    BtnOK->SetBounds(300, 180, 80, 25);
    BtnOK->Caption = "OK";

    SysBtnClose = new TQnImage(this);
    SysBtnClose->Name = "SysBtnClose";
    SysBtnClose->Parent = this;
    SysBtnClose->SetBounds(370, 8, 20, 20);
    SysBtnClose->ImageStyle = gsPushButton;
    SysBtnClose->ImageSource = gsrcImage;
    SysBtnClose->OnClick = Method(this, &TFormSelEnrollee::SysBtnCloseClick);

    TimerSelEnrollee = new TTimer(this);
    TimerSelEnrollee->Name = "TimerSelEnrollee";
    TimerSelEnrollee->Enabled = false;
    TimerSelEnrollee->Interval = 5000;

    OnCreate = Method(this, &TFormSelEnrollee::FormCreate);
}

TFormSelEnrollee::~TFormSelEnrollee()
{
    if (FormSelEnrollee == this)
        FormSelEnrollee = nullptr;
}

void TFormSelEnrollee::FormCreate(TObject *Sender)
{
    if (FormResource) {
        ImgBackground->Picture->Assign(FormResource->ImgProfileFormBG->Picture);
        SysBtnClose->Image0 = FormResource->ImgBtnProfileFormClose_Normal;
        SysBtnClose->Image1 = FormResource->ImgBtnProfileFormClose_Down;
    }
    TFormBase::FormCreate(Sender);
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
}

void TFormSelEnrollee::SysBtnCloseClick(TObject *Sender)
{
    TimerSelEnrollee->Enabled = false;
    Close();
}
