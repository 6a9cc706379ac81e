/*
 * Builds the WPS 2.0 test dialog in code and fills it from the library. Showing the form asks for
 * the adapter's WPS version and test-bed switches and sets the button's caption and the check
 * boxes from them. The switch button reads the version again, sets the other one, reads it back,
 * and only then updates its caption and the profile editor's WPS page.
 */
#include "station/WPS20WiFiTestBedForm.h"

#include "core/DebugLog.h"
#include "core/QnwlLib.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileEditWPSPage.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

TFormWPS20WiFiTestBed *FormWPS20WiFiTestBed = nullptr;

namespace {

constexpr ULONG kVersion1 = 0x10;
constexpr ULONG kVersion2 = 0x20;
// Some drivers answer this for 1.0.
constexpr ULONG kVersion1Other = 0x57;

const char kSwitchTo1[] = "Switch to WPS version 1.0";
const char kSwitchTo2[] = "Switch to WPS version 2.0";
const char kSwitchFailed[] = "Switch WPS version failed!";

// The version now, or false when the library cannot say.
bool QueryVersion(ULONG &version)
{
    // Cleared first, so a failed query does not hand the caller's old value back.
    version = 0;
    return QnCall(QNWLAPI.QNWL_QueryWPSVersion, &version) != 0;
}

} // namespace

TFormWPS20WiFiTestBed::TFormWPS20WiFiTestBed(TComponent *AOwner) : TFormBase(AOwner)
{
    Name = "FormWPS20WiFiTestBed";
    Caption = "WPS 2.0 Wi-Fi Test";

    // Below the title band of the background it shares with the tabbed windows.
    m_btnSwitchWPSVersion = NewButton(this, "m_btnSwitchWPSVersion", 16, 52, 200, 25, kSwitchTo1);
    m_btnSwitchWPSVersion->OnClick = Method(this, &TFormWPS20WiFiTestBed::BtnSwitchWPSVersionClick);

    GroupBox1 = new TGroupBox(this);
    GroupBox1->Name = "GroupBox1";
    GroupBox1->Parent = this;
    GroupBox1->SetBounds(16, 84, 368, 140);
    GroupBox1->Caption = "TestBed Advanced Options";

    // Each row holds the address of a member pointer, so the loop that creates a box also fills
    // the member. FormShow writes to all five without a null test.
    struct Box {
        TCheckBox **box;
        const char *name;
        const char *caption;
    };
    const Box boxes[] = {
        {&m_chkProtoExt, "m_chkProtoExt", "Protocol extensibility"},
        {&m_chkProbeReqTwoIE, "m_chkProbeReqTwoIE", "Probe request with two WSC IEs"},
        {&m_chkDisableRSNIE, "m_chkDisableRSNIE", "Disable RSN IE"},
        {&m_chkEnableWSCIE, "m_chkEnableWSCIE", "Enable WSC IE"},
        {&m_chkEAPWSCFrag, "m_chkEAPWSCFrag", "EAP-WSC fragmentation"},
    };
    // The boxes stand 20 apart, at 18, 38, 58, 78 and 98, inside a group 140 high.
    int top = 18;
    for (const Box &b : boxes) {
        auto *box = new TCheckBox(this);
        box->Name = b.name;
        box->Parent = GroupBox1;
        box->SetBounds(12, top, 250, 17);
        box->Caption = b.caption;
        *b.box = box;
        top += 20;
    }

    m_btnApply = new TButton(this);
    m_btnApply->Name = "m_btnApply";
    m_btnApply->Parent = GroupBox1;
    m_btnApply->SetBounds(280, 106, 75, 25);
    m_btnApply->Caption = "Apply";
    m_btnApply->OnClick = Method(this, &TFormWPS20WiFiTestBed::BtnApplyClick);
    m_btnApply->Default = true;

    m_btnClose = NewImageButton(this, "m_btnClose", 370, 8, 20, 20, gsPushButton);
    m_btnClose->OnClick = Method(this, &TFormWPS20WiFiTestBed::m_btnCloseClick);
    MarkCloseButton(m_btnClose);

    OnCreate = Method(this, &TFormWPS20WiFiTestBed::FormCreate);
    OnShow = Method(this, &TFormWPS20WiFiTestBed::FormShow);
}

TFormWPS20WiFiTestBed::~TFormWPS20WiFiTestBed()
{
    ForgetInstance(FormWPS20WiFiTestBed, this);
}

void TFormWPS20WiFiTestBed::FormCreate(TObject *Sender)
{
    // Without the resource form the skin is skipped, but the base creation and the title still
    // follow.
    if (FormResource) {
        SetSkinPictures(FormResource->ImgAdvancedFormBG, m_btnClose, FormResource->ImgBtnAdvancedFormClose_Normal,
                        FormResource->ImgBtnAdvancedFormClose_Down);
    }
    TFormBase::FormCreate(Sender);
    lblCaptionText->Caption = "WPS 2.0 Wi-Fi Test";
}

void TFormWPS20WiFiTestBed::FormShow(TObject *Sender)
{
    ULONG version = 0;
    if (!QueryVersion(version)) {
        DebugLog(1, "[QnUI] TFormWPS20WiFiTestBed::FormShow(): QNWL_QueryWPSVersion() return FALSE\n");
        // A failed query is shown as 1.0: the button then offers 2.0, and the three boxes that
        // need 2.0 are disabled.
        version = kVersion1;
    }
    m_btnSwitchWPSVersion->Caption = version == kVersion2 ? kSwitchTo1 : kSwitchTo2;
    // Starts at zero, so every box is shown clear if the call leaves the value untouched.
    ULONG switches = 0;
    QnCall(QNWLAPI.QNWL_QueryWPS20TestBed, &switches);
    m_chkProtoExt->Checked = (switches & WPS20_TESTBED_PROTOCOL_EXTENSIBILITY) != 0;
    m_chkProbeReqTwoIE->Checked = (switches & WPS20_TESTBED_PROBE_REQ_TWO_IE) != 0;
    m_chkDisableRSNIE->Checked = (switches & WPS20_TESTBED_DISABLE_RSN_IE) != 0;
    m_chkEnableWSCIE->Checked = (switches & WPS20_TESTBED_ENABLE_WSC_IE) != 0;
    m_chkEAPWSCFrag->Checked = (switches & WPS20_TESTBED_EAP_WSC_FRAGMENTATION) != 0;
    EnableVersion2Boxes(version != kVersion1);
}

void TFormWPS20WiFiTestBed::EnableVersion2Boxes(bool enable)
{
    // The RSN IE and WSC IE boxes are left out, so a version change does not affect whether they
    // can be used.
    for (TCheckBox *box : {m_chkProtoExt, m_chkProbeReqTwoIE, m_chkEAPWSCFrag})
        box->Enabled = enable;
}

void TFormWPS20WiFiTestBed::ShowVersionOnMethodPage(const char *text, ULONG version)
{
    if (!FormProfileEdit)
        return;
    FormProfileEdit->FrameProfileEditWPS->lblWPSVersion->Caption = text;
    // Zero stands for an unknown version: the label changes, but the editor keeps the version it
    // had.
    if (version != 0)
        FormProfileEdit->m_dwWPSVersion = version;
}

void TFormWPS20WiFiTestBed::BtnSwitchWPSVersionClick(TObject *Sender)
{
    EnableVersion2Boxes(true);
    ULONG current = 0;
    if (!QueryVersion(current)) {
        ShowMessageBox(kSwitchFailed, 0);
        return;
    }
    // A switch counts only when the set call succeeds and the version read back is the one asked
    // for: after asking for 0x20, an answer of 0x10 is logged and returned as a failure.
    const auto switchTo = [](ULONG wanted) {
        ULONG now = 0;
        if (QnCall(QNWLAPI.QNWL_SetWPSVersion, wanted) == 0 || !QueryVersion(now))
            return false;
        if (now != wanted) {
            DebugLog(1, "[QnUI] Check set WPS version failed!\n");
            return false;
        }
        return true;
    };
    // Both answers for 1.0 lead to 2.0. The caption and the editor change only after switchTo has
    // succeeded, so a failure leaves them showing the old version.
    if (current == kVersion1 || current == kVersion1Other) {
        if (!switchTo(kVersion2)) {
            ShowMessageBox(kSwitchFailed, 0);
            return;
        }
        m_btnSwitchWPSVersion->Caption = kSwitchTo1;
        ShowVersionOnMethodPage("2.0", kVersion2);
    } else if (current == kVersion2) {
        if (!switchTo(kVersion1)) {
            ShowMessageBox(kSwitchFailed, 0);
            return;
        }
        ShowVersionOnMethodPage("1.0", kVersion1);
        m_btnSwitchWPSVersion->Caption = kSwitchTo2;
        // The top of this handler enabled the three boxes; under 1.0 they are disabled again and
        // also cleared, so no old tick stays visible.
        EnableVersion2Boxes(false);
        for (TCheckBox *box : {m_chkProtoExt, m_chkProbeReqTwoIE, m_chkEAPWSCFrag})
            box->Checked = false;
    } else {
        // For any other answer, such as 0x30, no version is set on the adapter; the user is told
        // and only the editor's label changes.
        ShowMessageBox("Query unknown WPS version!", 0);
        ShowVersionOnMethodPage("Unknown", 0);
    }
}

void TFormWPS20WiFiTestBed::BtnApplyClick(TObject *Sender)
{
    // The switches are shown, never sent.
}

void TFormWPS20WiFiTestBed::m_btnCloseClick(TObject *Sender)
{
    Close();
}
