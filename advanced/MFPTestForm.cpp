/*
 * Edits the driver's MFP test record through check boxes and sends link commands. FormShow loads
 * the boxes from a fresh query; after that a tick has no effect on the driver until a button is
 * pressed. Apply, Inject and Silent Link Down each query the record again, change their own fields
 * and write the whole record back, so the dialog keeps no copy between clicks. Disassociate
 * bypasses the record and calls QNWL_Disconnect.
 */
#include "advanced/MFPTestForm.h"

#include "advanced/PageControls.h"
#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "ui/ResourceForm.h"

TFormMFPTest *FormMFPTest = nullptr;

namespace {

// Gives a box as exactly 0 or 1, matching the test for 1 in FormShow.
UCHAR Flag(const TCheckBox *box)
{
    return box->Checked ? 1 : 0;
}

} // namespace

// Each group box must exist before the controls placed on it, whose positions are relative to the
// group: BtnInject at 280, 156 inside grpBoxInject at 16, 180 lands at 296, 336 on the form.
TFormMFPTest::TFormMFPTest(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormMFPTest";
    Caption = "MFP Test";
    ClientWidth = 400;
    ClientHeight = 380;

    SysBtnClose = NewImageButton(this, "SysBtnClose", 370, 8, 20, 20, gsPushButton);

    grpBoxMFPCapability = NewGroupBox(this, this, "grpBoxMFPCapability", 16, 48, 368, 90, "MFP Capability");
    chBoxMFP_Enable = NewCheckBox(this, grpBoxMFPCapability, "chBoxMFP_Enable", 12, 20, 160, "MFP_Enable");
    chBoxMFP_Required = NewCheckBox(this, grpBoxMFPCapability, "chBoxMFP_Required", 12, 42, 160, "MFP_Required");
    chBoxAKMwSHA256 = NewCheckBox(this, grpBoxMFPCapability, "chBoxAKMwSHA256", 12, 64, 160, "Force SHA256");
    BtnApply = NewPushButton(this, grpBoxMFPCapability, "BtnApply", 280, 56, 75, "Apply");

    btnDisassociate = NewPushButton(this, this, "btnDisassociate", 16, 146, 120, "Disassociate");
    btnSilentLinkdown = NewPushButton(this, this, "btnSilentLinkdown", 144, 146, 120, "Silent Link Down");

    grpBoxInject = NewGroupBox(this, this, "grpBoxInject", 16, 180, 368, 190, "");
    grpBoxFrameType = NewGroupBox(this, grpBoxInject, "grpBoxFrameType", 10, 12, 170, 140, "Frame Type");
    chBoxDisassoc = NewCheckBox(this, grpBoxFrameType, "chBoxDisassoc", 10, 20, 150, "Disassociation");
    chBoxDeauth = NewCheckBox(this, grpBoxFrameType, "chBoxDeauth", 10, 42, 150, "Deauthentication");
    chBoxAssoc = NewCheckBox(this, grpBoxFrameType, "chBoxAssoc", 10, 64, 150, "Association");
    chBoxReassoc = NewCheckBox(this, grpBoxFrameType, "chBoxReassoc", 10, 86, 150, "Reassociation");
    chBoxSAQuery = NewCheckBox(this, grpBoxFrameType, "chBoxSAQuery", 10, 108, 150, "SA Query");
    grpBoxInjectType = NewGroupBox(this, grpBoxInject, "grpBoxInjectType", 188, 12, 170, 80, "Injection Type");
    chBoxIncorrectKey = NewCheckBox(this, grpBoxInjectType, "chBoxIncorrectKey", 10, 20, 150, "Incorrect Key");
    chBoxUnprotected = NewCheckBox(this, grpBoxInjectType, "chBoxUnprotected", 10, 42, 150, "Unprotected");
    BtnInject = NewPushButton(this, grpBoxInject, "BtnInject", 280, 156, 75, "Inject");

    SysBtnClose->OnClick = Method(this, &TFormMFPTest::SysBtnCloseClick);
    MarkCloseButton(SysBtnClose);
    BtnApply->OnClick = Method(this, &TFormMFPTest::BtnApplyClick);
    BtnApply->Default = true;
    btnDisassociate->OnClick = Method(this, &TFormMFPTest::btnDisassociateClick);
    btnSilentLinkdown->OnClick = Method(this, &TFormMFPTest::btnSilentLinkDownClick);
    // Both end the link: never where the window opens or a focus is handed.
    btnDisassociate->NeverFirstFocus = true;
    btnSilentLinkdown->NeverFirstFocus = true;
    BtnInject->OnClick = Method(this, &TFormMFPTest::btnInjectClick);
    OnCreate = Method(this, &TFormMFPTest::FormCreate);
    OnShow = Method(this, &TFormMFPTest::FormShow);
}

TFormMFPTest::~TFormMFPTest()
{
    ForgetInstance(FormMFPTest, this);
}

void TFormMFPTest::FormCreate(TObject *Sender)
{
    DebugLog(3, "[QnUI] --> TFormMFPTest::FormCreate\n");
    // Without the resource form the skin pictures are skipped and the rest of the setup still
    // runs.
    if (FormResource) {
        SetSkinPictures(FormResource->ImgAdvancedFormBG, SysBtnClose, FormResource->ImgBtnAdvancedFormClose_Normal,
                        FormResource->ImgBtnAdvancedFormClose_Down);
    }
    TFormBase::FormCreate(Sender);
    lblCaptionText->Caption = "MFP Test";
    SysBtnClose->Hint = UIStr(STR_BtnHintClose);
    DebugLog(3, "[QnUI] <-- TFormMFPTest::FormCreate\n");
}

void TFormMFPTest::FormShow(TObject *Sender)
{
    const MFP_CTRL c = QueryRecord();
    // Pairs each box with its record byte so that one loop sets them all; a new switch needs an
    // entry here and a line in the handler that writes it. Only a value of 1 ticks a box.
    const std::pair<TCheckBox *, UCHAR> boxes[] = {
        {chBoxMFP_Enable, c.bMFPEnable},    {chBoxMFP_Required, c.bMFPRequired}, {chBoxAKMwSHA256, c.bForceSHA256},
        {chBoxDisassoc, c.bInjectDisassoc}, {chBoxDeauth, c.bInjectDeauth},      {chBoxAssoc, c.bInjectAssoc},
        {chBoxReassoc, c.bInjectReassoc},   {chBoxSAQuery, c.bInjectSAQuery},    {chBoxIncorrectKey, c.bIncorrectKey},
        {chBoxUnprotected, c.bUnprotected},
    };
    for (const auto &[box, value] : boxes)
        box->Checked = value == 1;
}

void TFormMFPTest::BtnApplyClick(TObject *Sender)
{
    // Querying first keeps the fields this button does not own, such as the injection choices, as
    // the driver reports them; a record built from zero would clear them.
    MFP_CTRL c = QueryRecord();
    c.bMFPEnable = Flag(chBoxMFP_Enable);
    c.bMFPRequired = Flag(chBoxMFP_Required);
    c.bForceSHA256 = Flag(chBoxAKMwSHA256);
    QnCall(QNWLAPI.QNWL_SetMFPCtrl, c);
}

// Sets a single flag in the queried record, so ticks not yet applied in the dialog are not sent.
void TFormMFPTest::btnSilentLinkDownClick(TObject *Sender)
{
    MFP_CTRL c = QueryRecord();
    c.bSilentLinkDown = 1;
    QnCall(QNWLAPI.QNWL_SetMFPCtrl, c);
}

// Sends the injection choices and the bInject flag in one write. The capability boxes are left
// out: ticking MFP_Required without Apply and then pressing Inject sends bMFPRequired as queried,
// not as ticked.
void TFormMFPTest::btnInjectClick(TObject *Sender)
{
    MFP_CTRL c = QueryRecord();
    c.bInjectDisassoc = Flag(chBoxDisassoc);
    c.bInjectDeauth = Flag(chBoxDeauth);
    c.bInjectAssoc = Flag(chBoxAssoc);
    c.bInjectReassoc = Flag(chBoxReassoc);
    c.bInjectSAQuery = Flag(chBoxSAQuery);
    c.bIncorrectKey = Flag(chBoxIncorrectKey);
    c.bUnprotected = Flag(chBoxUnprotected);
    c.bInject = 1;
    QnCall(QNWLAPI.QNWL_SetMFPCtrl, c);
}

void TFormMFPTest::btnDisassociateClick(TObject *Sender)
{
    QnCall(QNWLAPI.QNWL_Disconnect);
}

void TFormMFPTest::SysBtnCloseClick(TObject *Sender)
{
    Close();
}

MFP_CTRL TFormMFPTest::QueryRecord()
{
    // The zeroed start gives defined bytes for whatever the query does not fill in, which matters
    // because callers write the whole record back.
    MFP_CTRL c{};
    QnCall(QNWLAPI.QNWL_QueryMFPCtrl, &c);
    return c;
}
