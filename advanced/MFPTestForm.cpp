#include "advanced/MFPTestForm.h"

#include "core/DebugLog.h"
#include "ui/ResourceForm.h"

TFormMFPTest *FormMFPTest = nullptr;

TFormMFPTest::TFormMFPTest(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormMFPTest";
    Caption = "MFP Test";

    SysBtnClose = new TQnImage(this);
    SysBtnClose->Name = "SysBtnClose";
    SysBtnClose->Parent = this;
    SysBtnClose->SetBounds(370, 8, 20, 20);
    SysBtnClose->ImageStyle = gsPushButton;
    SysBtnClose->ImageSource = gsrcImage;
    SysBtnClose->OnClick = Method(this, &TFormMFPTest::SysBtnCloseClick);

    grpBoxMFPCapability = new TGroupBox(this);
    grpBoxMFPCapability->Name = "grpBoxMFPCapability";
    grpBoxMFPCapability->Parent = this;
    grpBoxMFPCapability->SetBounds(16, 48, 368, 90);
    grpBoxMFPCapability->Caption = "MFP Capability";

    BtnApply = new TButton(this);
    BtnApply->Name = "BtnApply";
    BtnApply->Parent = grpBoxMFPCapability;
    BtnApply->SetBounds(280, 56, 75, 25);
    BtnApply->Caption = "Apply";

    btnDisassociate = new TButton(this);
    btnDisassociate->Name = "btnDisassociate";
    btnDisassociate->Parent = this;
    btnDisassociate->SetBounds(16, 146, 120, 25);
    btnDisassociate->Caption = "Disassociate";

    btnSilentLinkdown = new TButton(this);
    btnSilentLinkdown->Name = "btnSilentLinkdown";
    btnSilentLinkdown->Parent = this;
    btnSilentLinkdown->SetBounds(144, 146, 120, 25);
    btnSilentLinkdown->Caption = "Silent Link Down";

    grpBoxInject = new TGroupBox(this);
    grpBoxInject->Name = "grpBoxInject";
    grpBoxInject->Parent = this;
    grpBoxInject->SetBounds(16, 180, 368, 150);

    BtnInject = new TButton(this);
    BtnInject->Name = "BtnInject";
    BtnInject->Parent = grpBoxInject;
    BtnInject->SetBounds(280, 116, 75, 25);
    BtnInject->Caption = "Inject";

    OnCreate = Method(this, &TFormMFPTest::FormCreate);
}

TFormMFPTest::~TFormMFPTest()
{
    if (FormMFPTest == this)
        FormMFPTest = nullptr;
}

void TFormMFPTest::FormCreate(TObject *Sender)
{
    DebugLog(3, "[QnUI] --> TFormMFPTest::FormCreate\n");
    if (FormResource) {
        ImgBackground->Picture->Assign(FormResource->ImgAdvancedFormBG->Picture);
        SysBtnClose->Image0 = FormResource->ImgBtnAdvancedFormClose_Normal;
        SysBtnClose->Image1 = FormResource->ImgBtnAdvancedFormClose_Down;
    }
    TFormBase::FormCreate(Sender);
    lblCaptionText->Caption = "MFP Test";
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    DebugLog(3, "[QnUI] <-- TFormMFPTest::FormCreate\n");
}

void TFormMFPTest::SysBtnCloseClick(TObject *Sender)
{
    Close();
}
