#include "advanced/MFPTestForm.h"

#include "core/DebugLog.h"
#include "ui/ResourceForm.h"

TFormMFPTest *FormMFPTest = nullptr;

TFormMFPTest::TFormMFPTest(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormMFPTest";
    Caption = "MFP Test";

    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);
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

    btnDisassociate = NewButton(this, "btnDisassociate", 16, 146, 120, 25, "Disassociate");
    btnSilentLinkdown = NewButton(this, "btnSilentLinkdown", 144, 146, 120, 25, "Silent Link Down");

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
    ForgetInstance(FormMFPTest, this);
}

void TFormMFPTest::FormCreate(TObject *Sender)
{
    DebugLog(3, "[QnUI] --> TFormMFPTest::FormCreate\n");
    if (FormResource) {
        SetSkinPictures(FormResource->ImgAdvancedFormBG, SysBtnClose, FormResource->ImgBtnAdvancedFormClose_Normal,
                        FormResource->ImgBtnAdvancedFormClose_Down);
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
