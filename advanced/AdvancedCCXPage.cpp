/*
 * Shows and edits the CCX option word, sends admission-control commands and runs a diagnostic test
 * against a stored profile. Entering the page loads the word into the boxes, lists the profiles,
 * then sets which controls are visible and enabled. Apply goes the other way: BuildCCXWord merges
 * the boxes into the word the library currently holds, and the result is written to the registry
 * and then handed to the adapter. The diagnostic part has its own state, m_bDiagRunning, which
 * decides whether Cancel has a test to stop. It takes a different library route before Vista than
 * from Vista on.
 */
#include "advanced/AdvancedCCXPage.h"

#include "advanced/AdapterSteps.h"
#include "advanced/PageControls.h"
#include "core/DebugLog.h"
#include "core/Helpers.h"
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "station/ProfileForm.h"
#include "ui/BaseForm.h"
#include "ui/MainWindow.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <algorithm>
#include <charconv>
#include <memory>

namespace {

// The edit's text and the number below have to stay equal: the edit shows this one, and
// BuildCCXWord stores the other when CCX is off.
constexpr const char *kDefaultMeasureTime = "250";
constexpr unsigned kDefaultTuLimit = 250;

// The measure time as a number in 1..1023; false otherwise.
bool MeasureTime(const std::string &text, unsigned &value)
{
    if (text.empty())
        return false;
    // When the text is not a number, value keeps what the caller put in it. A number outside the
    // range is still stored, although the result is false.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The parse must reach the end of the text, so "12a" fails at the letter. "0" and "1024" parse
    // but are out of range. 1023 is the largest value that fits the ten bits BuildCCXWord keeps.
    return error == std::errc() && end == text.data() + text.size() && value >= 1 && value <= 1023;
}

bool Bit(DWORD word, QnBitField f)
{
    return QnGetBits(word, f) != 0;
}

} // namespace

TFrameAdvancedCCX::TFrameAdvancedCCX(TComponent *AOwner) : TFrameBase(AOwner)
{
    Name = "FrameAdvancedCCX";

    chBoxEnableCCX = NewCheckBox(this, this, "chBoxEnableCCX", 10, 8, 280, UIStr(STR_ENABLE_CCX));
    chBoxEnableRadioMeasurement =
        NewCheckBox(this, this, "chBoxEnableRadioMeasurement", 26, 28, 280, UIStr(STR_RADIO_MEASURE));
    chBoxNonServingChannelMeasurement = NewCheckBox(this, this, "chBoxNonServingChannelMeasurement", 42, 48, 340,
                                                    UIStr(STR_NON_SERVING_CHANNEL_MEASURE));
    editMeasureTime = NewEdit(this, "editMeasureTime", 60, 68, 50);
    // Four digits are enough for 1023 but also allow 9999, so BtnApplyClick still checks the
    // range.
    editMeasureTime->MaxLength = 4;
    editMeasureTime->Text = kDefaultMeasureTime;
    lblMeasureTimeTxt = NewCaptionLabel(this, this, "lblMeasureTimeTxt", 116, 71, 200, UIStr(STR_MEASURE_TIME_UNIT));
    chBoxRFRoaming = NewCheckBox(this, this, "chBoxRFRoaming", 26, 94, 280, UIStr(STR_RF_ROAM_ENABLE));
    chBoxVoiceDrasticRoaming = NewCheckBox(this, this, "chBoxVoiceDrasticRoaming", 26, 114, 280, UIStr(STR_VOICE_RATE));
    BtnApply = NewPushButton(this, this, "BtnApply", 310, 110, 80, UIStr(STR_APPLY));

    lblCACTxt = NewCaptionLabel(this, this, "lblCACTxt", 10, 146, 118, UIStr(STR_ENABLE_CAC));
    cBoxCAC = NewListBox(this, this, "cBoxCAC", 130, 143, 120);
    // The order matters: BtnSetClick sends the item's index plus one as the command, so these are
    // commands 1, 2 and 3.
    for (TUIStrId id : {STR_ADDTS, STR_DELTS, STR_RESET})
        cBoxCAC->Items->Add(UIStr(id));
    cBoxCAC->ItemIndex = 0;
    BtnSet = NewPushButton(this, this, "BtnSet", 310, 141, 80, UIStr(STR_CAC_APPLY));

    // The group ends clear of the window's bottom edge.
    grpBoxDiagnostic = NewGroupBox(this, this, "grpBoxDiagnostic", 10, 174, 380, 146, UIStr(STR_DIAGNOSTIC_CONNECT));
    lblSelectProfileText =
        NewCaptionLabel(this, grpBoxDiagnostic, "lblSelectProfileText", 10, 24, 100, UIStr(STR_SELECT_PROFILE));
    cBoxProfile = NewListBox(this, grpBoxDiagnostic, "cBoxProfile", 112, 21, 166);
    BtnDiagnostic = NewPushButton(this, grpBoxDiagnostic, "BtnDiagnostic", 286, 19, 84, UIStr(STR_DIAGNOSTIC));
    // Takes the same place as BtnDiagnostic. The handlers show one and hide the other.
    BtnCancel = NewPushButton(this, grpBoxDiagnostic, "BtnCancel", 286, 19, 84, UIStr(STR_CANCEL));
    BtnCancel->Visible = false;
    lblProfileInformationText =
        NewCaptionLabel(this, grpBoxDiagnostic, "lblProfileInformationText", 10, 50, 360, UIStr(STR_PROFILE_INFOR));
    // Builds one caption and value pair and stores both labels in the members passed by reference.
    const auto row = [this](const char *caption, const char *value, TUIStrId text, int top, TLabel *&c, TLabel *&v,
                            TUIStrId initial) {
        c = NewCaptionLabel(this, grpBoxDiagnostic, caption, 20, top, 150, UIStr(text));
        v = NewCaptionLabel(this, grpBoxDiagnostic, value, 176, top, 194, UIStr(initial));
        v->ShowHint = true;
        // Profile names and SSIDs may contain an ampersand, which the label would otherwise take
        // as an accelerator mark and not show.
        v->ShowAccelChar = false;
    };
    row("lblProfileNameText", "lblProfileName", STR_PROFILE_NAME, 68, lblProfileNameText, lblProfileName, STR_NONE);
    row("lblSSIDText", "lblSSID", STR_SSID, 86, lblSSIDText, lblSSID, STR_NONE);
    row("lblDiagnosticCapabilityText", "lblDiagnosticCapability", STR_DIAGNOSTIC_CAPABILITY, 104,
        lblDiagnosticCapabilityText, lblDiagnosticCapability, STR_NO);
    lblEventLog = NewCaptionLabel(this, grpBoxDiagnostic, "lblEventLog", 10, 124, 360, "Event Log");

    // Setting the key to 0 drops it. Codes below 0x20, such as backspace, pass. The unsigned cast
    // keeps bytes from 0x80 up from counting as negative, so they are dropped as well.
    editMeasureTime->OnKeyPress = [](TObject *, char &key) {
        // Digits and editing keys only.
        if (static_cast<unsigned char>(key) >= 0x20 && (key < '0' || key > '9'))
            key = 0;
    };
    chBoxEnableCCX->OnClick = Method(this, &TFrameAdvancedCCX::chBoxEnableCCXClick);
    chBoxEnableRadioMeasurement->OnClick = Method(this, &TFrameAdvancedCCX::chBoxEnableRadioMeasurementClick);
    chBoxNonServingChannelMeasurement->OnClick =
        Method(this, &TFrameAdvancedCCX::chBoxNonServingChannelMeasurementClick);
    BtnApply->OnClick = Method(this, &TFrameAdvancedCCX::BtnApplyClick);
    BtnApply->Default = true;
    BtnSet->OnClick = Method(this, &TFrameAdvancedCCX::BtnSetClick);
    BtnDiagnostic->OnClick = Method(this, &TFrameAdvancedCCX::BtnDiagnosticClick);
    BtnCancel->OnClick = Method(this, &TFrameAdvancedCCX::BtnCancelClick);
    cBoxProfile->OnChange = Method(this, &TFrameAdvancedCCX::cBoxProfileChange);
}

void TFrameAdvancedCCX::OnEnterPage(int)
{
    // Loaded first, because UpdateControls works out the enabled states from the check boxes.
    LoadCCXSetting();
    FillProfileList();
    UpdateControls();
}

bool TFrameAdvancedCCX::OnLeavePage(int)
{
    return true;
}

// ---- Handlers ----

void TFrameAdvancedCCX::BtnApplyClick(TObject *Sender)
{
    unsigned time = 0;
    // Checked before anything is written, since BuildCCXWord parses the text again without looking
    // at the result. With CCX switched off the edit has been reset to the default, which passes.
    if (!MeasureTime(editMeasureTime->Text, time)) {
        ShowMessageBox(UIStr(STR_INVALID_MEASURE_TIME), 0);
        return;
    }
    // Registry first, then adapter. Each step builds its own word from the same boxes.
    SaveCCX2Control();
    ApplyCCXSetting();
}

void TFrameAdvancedCCX::chBoxEnableCCXClick(TObject *Sender)
{
    // Switching CCX on also ticks the two measurement boxes and leaves roaming for the user to
    // choose. Switching it off clears all four dependent boxes and restores the default time.
    if (chBoxEnableCCX->Checked) {
        chBoxEnableRadioMeasurement->Checked = true;
        chBoxNonServingChannelMeasurement->Checked = true;
        chBoxRFRoaming->Checked = false;
        chBoxVoiceDrasticRoaming->Checked = false;
    } else {
        chBoxEnableRadioMeasurement->Checked = false;
        chBoxNonServingChannelMeasurement->Checked = false;
        chBoxRFRoaming->Checked = false;
        chBoxVoiceDrasticRoaming->Checked = false;
        editMeasureTime->Text = kDefaultMeasureTime;
    }
    UpdateControls();
}

void TFrameAdvancedCCX::chBoxEnableRadioMeasurementClick(TObject *Sender)
{
    // Non-serving channel measurement depends on radio measurement, so it is cleared along with
    // it. Ticking this box again does not tick the other one.
    if (!chBoxEnableRadioMeasurement->Checked) {
        chBoxNonServingChannelMeasurement->Checked = false;
        editMeasureTime->Text = kDefaultMeasureTime;
    }
    UpdateControls();
}

void TFrameAdvancedCCX::chBoxNonServingChannelMeasurementClick(TObject *Sender)
{
    // The time applies to this option, so clearing the box drops a typed value in favour of the
    // default.
    if (!chBoxNonServingChannelMeasurement->Checked)
        editMeasureTime->Text = kDefaultMeasureTime;
}

void TFrameAdvancedCCX::BtnSetClick(TObject *Sender)
{
    ACM_CMD command{};
    // Commands count from 1. The third item, index 2, sends 3, and no selection (-1) is raised to
    // index 0 and sends 1.
    command.Command = static_cast<USHORT>(std::max(cBoxCAC->GetItemIndex(), 0) + 1);
    command.Param = 1;
    QnCall(QNWLAPI.QNWL_SetACMCmd, command);
}

void TFrameAdvancedCCX::BtnDiagnosticClick(TObject *Sender)
{
    if (cBoxProfile->ItemIndex < 0) {
        ShowMessageBox(UIStr(STR_PLZ_SELECT_PROFILE), 0);
        return;
    }
    // Before Vista the library's own test is started without looking at the chosen profile. From
    // Vista on the profile is checked first and its name is passed along.
    if (QNWLAPI.nWinOS < QNWL_WINOS_VISTA) {
        BtnCancel->Visible = true;
        BtnDiagnostic->Visible = false;
        if (IMainWindow *main = MainWindow())
            main->SetReConnect(0);
        QnCall(QNWLAPI.QNWL_StartDiagTest);
        // BtnCancelClick stops a test only while this is 1.
        m_bDiagRunning = 1;
        return;
    }
    const std::string name = cBoxProfile->Text;
    // The row supplies the diagnostic flag that FillProfileList read earlier, so the library is
    // not asked for it again here.
    const DiagRow *row = FindRow(name);
    if (!row)
        return;
    // The library asks with a 64-byte name: a longer one cannot be a profile it knows.
    char windowsName[64] = {};
    // Strictly less, to leave a byte for the terminator: 63 bytes fit and 64 do not.
    const bool fits = name.size() < sizeof windowsName;
    if (fits)
        qn::CopyToField(windowsName, name);
    // A name that did not fit was never copied. Testing fits first keeps the library from being
    // asked about an empty name.
    if (!fits || QnCall(QNWLAPI.QNWL_WlanIsWindowsProfileExist, static_cast<const char *>(windowsName)) == 0) {
        ShowMessageBox(UIStr(STR_PLZ_DIAGNOSTIC_PROFILE), 0);
        return;
    }
    if (!row->capable) {
        ShowMessageBox(UIStr(STR_PLZ_ENABLE_DIAGNOSTIC), 0);
        return;
    }
    m_bDiagRunning = 1;
    BtnCancel->Visible = true;
    BtnDiagnostic->Visible = false;
    // The name is under 64 bytes here, and UTF-8 text never needs more UTF-16 units than it has
    // bytes, so 1024 units are ample. The array starts zeroed.
    auto wide = std::make_unique<WCHAR[]>(1024);
    qn::Utf8ToUtf16(name, wide.get(), 1024);
    QnCall(QNWLAPI.QNWL_WlanSendS64Start, static_cast<const WCHAR *>(wide.get()));
}

void TFrameAdvancedCCX::BtnCancelClick(TObject *Sender)
{
    // The buttons are swapped back whether or not a test is marked as running.
    BtnDiagnostic->Visible = true;
    BtnCancel->Visible = false;
    if (m_bDiagRunning == 1) {
        // Must take the same branch as BtnDiagnosticClick, so that the stop call matches the start
        // call.
        if (QNWLAPI.nWinOS < QNWL_WINOS_VISTA) {
            QnCall(QNWLAPI.QNWL_StopDiagTest);
            if (FormProfile)
                FormProfile->SetOidFromReg(0);
        } else {
            QnCall(QNWLAPI.QNWL_WlanSendClientAbort);
        }
    }
    // Cleared after the stop calls, which depend on it. UpdateControls hides BtnDiagnostic for as
    // long as it is 1.
    m_bDiagRunning = 0;
    BtnDiagnostic->Enabled = true;
}

void TFrameAdvancedCCX::cBoxProfileChange(TObject *Sender)
{
    // With no profiles stored, the labels show the same placeholders the constructor gave them.
    if (m_aDiagRows.empty()) {
        ShowRow(UIStr(STR_NONE), UIStr(STR_NONE), UIStr(STR_NO));
        return;
    }
    // A name that matches no row leaves the labels unchanged.
    if (const DiagRow *row = FindRow(cBoxProfile->Text))
        ShowRow(row->name, row->ssid, UIStr(row->capable ? STR_YES : STR_NO));
}

// ---- The word ----

void TFrameAdvancedCCX::LoadCCXSetting()
{
    CCX2_CONTROL c{};
    // A zero result counts as a failed read, and the controls then keep what they show.
    if (QnCall(QNWLAPI.QNWL_ReadCCX2Cont, &c) == 0)
        return;
    const DWORD word = c.word;
    chBoxEnableCCX->Checked = Bit(word, CCX2_Enable);
    // The dependent bits are read only with CCX on. With it off the boxes are cleared even if the
    // word still has some of those bits set.
    if (chBoxEnableCCX->Checked) {
        chBoxEnableRadioMeasurement->Checked = Bit(word, CCX2_RMEnable);
        chBoxRFRoaming->Checked = Bit(word, CCX2_RFRoamEnable);
        chBoxVoiceDrasticRoaming->Checked = Bit(word, CCX2_VoiceRate);
        // The same nesting one level down: the channel bit and the time count only with radio
        // measurement on.
        if (chBoxEnableRadioMeasurement->Checked) {
            chBoxNonServingChannelMeasurement->Checked = Bit(word, CCX2_DCRMEnable);
            // A stored limit of 0 is shown as "250", while 1 to 1023 are shown as they are. The
            // edit therefore starts with a value MeasureTime accepts.
            const DWORD limit = QnGetBits(word, CCX2_TuLimit);
            editMeasureTime->Text =
                limit < 1 || limit > 1023 ? std::string(kDefaultMeasureTime) : std::to_string(limit);
        } else {
            chBoxNonServingChannelMeasurement->Checked = false;
            editMeasureTime->Text = kDefaultMeasureTime;
        }
    } else {
        chBoxEnableRadioMeasurement->Checked = false;
        chBoxNonServingChannelMeasurement->Checked = false;
        chBoxRFRoaming->Checked = false;
        chBoxVoiceDrasticRoaming->Checked = false;
        editMeasureTime->Text = kDefaultMeasureTime;
    }
}

// Changes the current word instead of composing a new one, so bits that neither branch sets keep
// their value. It writes nothing back; the callers do that.
CCX2_CONTROL TFrameAdvancedCCX::BuildCCXWord()
{
    CCX2_CONTROL c{};
    // If the word cannot be read, building starts from zero.
    if (QnCall(QNWLAPI.QNWL_ReadCCX2Cont, &c) == 0)
        c.word = 0;
    DWORD w = c.word;
    if (chBoxEnableCCX->Checked) {
        unsigned time = 0;
        // The result is not tested, because BtnApplyClick has already refused invalid text.
        MeasureTime(editMeasureTime->Text, time);
        // This branch sets the fields that have a control on the page. Others, such as
        // CCX2_CCKMEnable, stay as they were read.
        w = QnSetBits(w, CCX2_Enable, 1);
        w = QnSetBits(w, CCX2_RMEnable, chBoxEnableRadioMeasurement->Checked);
        w = QnSetBits(w, CCX2_DCRMEnable, chBoxNonServingChannelMeasurement->Checked);
        w = QnSetBits(w, CCX2_RFRoamEnable, chBoxRFRoaming->Checked);
        // 0x3FF keeps ten bits, which hold 1023, the upper bound in MeasureTime. The default 250
        // (0xFA) passes unchanged.
        w = QnSetBits(w, CCX2_TuLimit, time & 0x3FF);
        w = QnSetBits(w, CCX2_VoiceRate, chBoxVoiceDrasticRoaming->Checked);
    } else {
        // Switching off also clears flags that have no box here, such as CCX2_MFP and
        // CCX2_NetworkEAP. Switching CCX on again does not bring them back.
        for (QnBitField f : {CCX2_Enable, CCX2_CCKMEnable, CCX2_RMEnable, CCX2_DCRMEnable, CCX2_CACEnable,
                             CCX2_NetworkEAP, CCX2_RotateProfile, CCX2_MFP, CCX2_RFRoamEnable})
            w = QnSetBits(w, f, 0);
        // The limit goes to the default instead of 0, matching what the edit shows with CCX off.
        w = QnSetBits(w, CCX2_TuLimit, kDefaultTuLimit);
    }
    c.word = w;
    return c;
}

void TFrameAdvancedCCX::ApplyCCXSetting()
{
    HandOverCCXWord(BuildCCXWord());
}

void TFrameAdvancedCCX::SaveCCX2Control()
{
    const CCX2_CONTROL c = BuildCCXWord();
    const DWORD word = c.word;
    // A zero result is a failed write. It is only logged, and BtnApplyClick still goes on to hand
    // the word to the adapter.
    if (QnCall(QNWLAPI.QNWL_WriteRegValue, "CCX2Control", ULONG{4}, static_cast<const void *>(&word), ULONG{4}) == 0)
        DebugLog(3, "[QnUI] To write \"CCX2Control\" registry is failed!\n");
}

// ---- Profiles and controls ----

void TFrameAdvancedCCX::FillProfileList()
{
    // Rows and combo box are cleared together and filled in the same loop, which keeps them in the
    // same order.
    m_aDiagRows.clear();
    cBoxProfile->Items->Clear();
    for (const WLANPROFILE &p : qn::ReadStoredProfiles()) {
        DiagRow row;
        row.name = std::string(qn::FieldText(p.strProfileName));
        // An SSID is counted, not zero-terminated, so the length is passed explicitly. It is
        // capped at 32, the longest an SSID can be, whatever the stored length says.
        row.ssid.assign(reinterpret_cast<const char *>(p.SSID.Ssid), std::min<ULONG>(p.SSID.SsidLength, 32));
        char name[128] = {};
        qn::CopyToField(name, row.name);
        // Asked once per profile and kept in the row, so choosing another profile needs no library
        // call.
        row.capable = QnCall(QNWLAPI.QNWL_WlanIsCCXDiagnosticProfile, static_cast<const char *>(name)) == 1;
        m_aDiagRows.push_back(row);
        cBoxProfile->Items->Add(row.name);
    }
    if (!m_aDiagRows.empty()) {
        cBoxProfile->ItemIndex = 0;
        // Setting ItemIndex from code does not raise OnChange, so the first profile's details are
        // shown directly.
        const DiagRow &first = m_aDiagRows.front();
        ShowRow(first.name, first.ssid, UIStr(first.capable ? STR_YES : STR_NO));
    }
}

void TFrameAdvancedCCX::UpdateControls()
{
    // Decides visibility alone. Whether a visible control can be used depends on the CCX box
    // further down.
    const bool generation4 = IsAdapterTypeAtLeast4() != 0;
    // The list serves two loops, one for Visible and one for Enabled, so a control added here
    // follows both rules.
    TControl *const newer[] = {chBoxRFRoaming,
                               chBoxVoiceDrasticRoaming,
                               lblCACTxt,
                               cBoxCAC,
                               BtnSet,
                               BtnDiagnostic,
                               grpBoxDiagnostic,
                               lblSelectProfileText,
                               lblProfileInformationText,
                               lblProfileNameText,
                               lblProfileName,
                               lblSSIDText,
                               lblSSID,
                               lblDiagnosticCapabilityText,
                               lblDiagnosticCapability,
                               cBoxProfile};
    for (TControl *c : newer)
        c->Visible = generation4;
    // Cancel stands where Diagnostic does while a test runs.
    if (m_bDiagRunning == 1)
        BtnDiagnostic->Visible = false;

    const bool ccx = chBoxEnableCCX->Checked;
    const bool rm = chBoxEnableRadioMeasurement->Checked;
    chBoxEnableRadioMeasurement->Enabled = ccx;
    // Needs both boxes above it in the chain, as do the time and its label. With CCX on and radio
    // measurement off, all three are greyed.
    chBoxNonServingChannelMeasurement->Enabled = ccx && rm;
    editMeasureTime->Enabled = ccx && rm;
    lblMeasureTimeTxt->Enabled = ccx && rm;
    for (TControl *c : newer)
        c->Enabled = ccx;
    // Stays enabled with CCX off too, as otherwise switching CCX off could not be applied.
    BtnApply->Enabled = true;
}

// The hint repeats the caption, so a text too long for its label can still be read in full.
void TFrameAdvancedCCX::ShowRow(const std::string &name, const std::string &ssid, const std::string &capability)
{
    lblProfileName->Caption = name;
    lblProfileName->Hint = name;
    lblSSID->Caption = ssid;
    lblSSID->Hint = ssid;
    lblDiagnosticCapability->Caption = capability;
    lblDiagnosticCapability->Hint = capability;
}

// Compares the exact name and returns the first match, or null. The pointer refers into
// m_aDiagRows, so it must not be kept across FillProfileList, which clears and refills that
// vector.
const TFrameAdvancedCCX::DiagRow *TFrameAdvancedCCX::FindRow(const std::string &name) const
{
    for (const DiagRow &row : m_aDiagRows)
        if (row.name == name)
            return &row;
    return nullptr;
}
