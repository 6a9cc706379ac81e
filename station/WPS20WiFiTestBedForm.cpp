#include "station/WPS20WiFiTestBedForm.h"

#include "ui/ResourceForm.h"

TFormWPS20WiFiTestBed *FormWPS20WiFiTestBed = nullptr;

TFormWPS20WiFiTestBed::TFormWPS20WiFiTestBed(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormWPS20WiFiTestBed";
    Caption = "WPS 2.0 Wi-Fi Test";

    m_btnSwitchWPSVersion = NewButton(this, "m_btnSwitchWPSVersion", 16, 40, 200, 25, "Switch to WPS version 1.0");

    GroupBox1 = new TGroupBox(this);
    GroupBox1->Name = "GroupBox1";
    GroupBox1->Parent = this;
    GroupBox1->SetBounds(16, 72, 368, 140);
    GroupBox1->Caption = "TestBed Advanced Options";

    const std::pair<TCheckBox **, const char *> boxes[] = {
        {&m_chkProtoExt, "Protocol extensibility"},  {&m_chkProbeReqTwoIE, "Probe request with two WSC IEs"},
        {&m_chkDisableRSNIE, "Disable RSN IE"},      {&m_chkEnableWSCIE, "Enable WSC IE"},
        {&m_chkEAPWSCFrag, "EAP-WSC fragmentation"},
    };
    const char *const names[] = {"m_chkProtoExt", "m_chkProbeReqTwoIE", "m_chkDisableRSNIE", "m_chkEnableWSCIE",
                                 "m_chkEAPWSCFrag"};
    int top = 18;
    for (size_t i = 0; i < std::size(boxes); ++i, top += 20) {
        auto *box = new TCheckBox(this);
        box->Name = names[i];
        box->Parent = GroupBox1;
        box->SetBounds(12, top, 250, 17);
        box->Caption = boxes[i].second;
        *boxes[i].first = box;
    }

    m_btnApply = new TButton(this);
    m_btnApply->Name = "m_btnApply";
    m_btnApply->Parent = GroupBox1;
    m_btnApply->SetBounds(280, 106, 75, 25);
    m_btnApply->Caption = "Apply";

    m_btnClose = NewImageButton(this, "m_btnClose", 370, 8, 20, 20, gsPushButton);
    m_btnClose->OnClick = Method(this, &TFormWPS20WiFiTestBed::m_btnCloseClick);

    OnCreate = Method(this, &TFormWPS20WiFiTestBed::FormCreate);
}

TFormWPS20WiFiTestBed::~TFormWPS20WiFiTestBed()
{
    ForgetInstance(FormWPS20WiFiTestBed, this);
}

void TFormWPS20WiFiTestBed::FormCreate(TObject *Sender)
{
    if (FormResource) {
        SetSkinPictures(FormResource->ImgAdvancedFormBG, m_btnClose, FormResource->ImgBtnAdvancedFormClose_Normal,
                        FormResource->ImgBtnAdvancedFormClose_Down);
    }
    TFormBase::FormCreate(Sender);
    lblCaptionText->Caption = "WPS 2.0 Wi-Fi Test";
}

void TFormWPS20WiFiTestBed::m_btnCloseClick(TObject *Sender)
{
    Close();
}
