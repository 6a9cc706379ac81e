/*
 * Builds the page's controls and carries settings between them and the editor behind m_pEditor.
 * The two Fill methods load a list and select the editor's value in it, while OnEnterPage picks
 * what is visible, sets the power-save buttons and brings the sliders in line with their check
 * boxes. It does not load the lists, the check boxes or the slider positions, so these must be set
 * before OnLeavePage copies them back over the editor's values. Power-save clicks reach the editor
 * at once; the other settings wait for OnLeavePage.
 */
#include "station/ProfileEditAdvancedPage.h"

#include "core/QnwlLib.h"
#include "station/ProfileEditControls.h"
#include "station/ProfileEditForm.h"
#include "ui/ResourceForm.h"

using namespace profedit;

TFrameProfileEditAdvanced::TFrameProfileEditAdvanced(TFormProfileEdit *editor) : TFrameBase(editor), m_pEditor(editor)
{
    Name = "FrameProfileEditAdvanced";

    lblTxPowerTxt = NewCaption(this, this, "lblTxPowerTxt", 16, 4, 110, STR_TX_POWER);
    cboxTxPower = NewDropDownList(this, this, "cboxTxPower", 134, 4, 120);

    // This panel and PanelAdHoc take the same rectangle, so only one may be visible at a time;
    // OnEnterPage chooses by network type.
    PanelInfrastructure = NewPagePanel(this, this, "PanelInfrastructure", 0, 28, 400, 44);
    lblPowerSave = NewCaption(this, PanelInfrastructure, "lblPowerSave", 16, 0, 116, STR_POWER_SAVE_MODE);
    rBtnCAM = NewRadioButton(this, PanelInfrastructure, "rBtnCAM", 134, 2, 250, STR_CAM);
    rBtnCAM->OnClick = Method(this, &TFrameProfileEditAdvanced::rBtnCAMClick);
    rBtnPSM = NewRadioButton(this, PanelInfrastructure, "rBtnPSM", 134, 22, 250, STR_PSM);
    rBtnPSM->OnClick = Method(this, &TFrameProfileEditAdvanced::rBtnPSMClick);
    rBtnCAM->Checked = true;

    PanelAdHoc = NewPagePanel(this, this, "PanelAdHoc", 0, 28, 400, 44);
    lblPreambleTxt = NewCaption(this, PanelAdHoc, "lblPreambleTxt", 16, 0, 110, STR_PREAMBLE);
    cboxPreamble = NewDropDownList(this, PanelAdHoc, "cboxPreamble", 134, 0, 120);

    // The rows end above the editor's buttons, at the page's 140 pixels.
    chBoxDiagnosticCapability = NewCheckBox(this, this, "chBoxDiagnosticCapability", 16, 72, 260, STR_PROF_DIAGNOSTIC);

    chboxRTS = NewCheckBox(this, this, "chboxRTS", 16, 94, 130, STR_RTS_THRESHOLD);
    chboxRTS->OnClick = Method(this, &TFrameProfileEditAdvanced::chboxRTSClick);
    trackBarRTS = new TTrackBar(this);
    trackBarRTS->Name = "trackBarRTS";
    trackBarRTS->Parent = this;
    trackBarRTS->SetBounds(150, 90, 180, 24);
    // The top of the range is the "off" value itself, so a slider pushed to 2347 stores the same
    // threshold as a cleared check box.
    trackBarRTS->Max = kRtsOff;
    trackBarRTS->Min = 0;
    trackBarRTS->Position = 0;
    trackBarRTS->TickStyle = tsNone;
    trackBarRTS->PositionToolTip = ptTop;
    trackBarRTS->OnChange = Method(this, &TFrameProfileEditAdvanced::trackBarRTSChange);
    lblRTS = NewTransparentLabel(this, this, "lblRTS", 336, 94, 48, 15, "0");

    chboxFragment = NewCheckBox(this, this, "chboxFragment", 16, 118, 130, STR_FRAG_THRESHOLD);
    chboxFragment->OnClick = Method(this, &TFrameProfileEditAdvanced::chboxFragmentClick);
    trackBarFragment = new TTrackBar(this);
    trackBarFragment->Name = "trackBarFragment";
    trackBarFragment->Parent = this;
    trackBarFragment->SetBounds(150, 114, 180, 24);
    // Max is raised before Min is set, so the minimum of 256 never stands above the maximum.
    trackBarFragment->Max = kFragOff;
    trackBarFragment->Min = kFragMin;
    trackBarFragment->Position = kFragMin;
    trackBarFragment->TickStyle = tsNone;
    trackBarFragment->PositionToolTip = ptTop;
    trackBarFragment->OnChange = Method(this, &TFrameProfileEditAdvanced::trackBarFragmentChange);
    // The text is written out to match the starting position of 256, because the slider was
    // positioned before its change handler was attached.
    lblFragment = NewTransparentLabel(this, this, "lblFragment", 336, 118, 48, 15, "256");
}

void TFrameProfileEditAdvanced::OnEnterPage(int)
{
    const TFormProfileEdit &ed = *m_pEditor;
    PanelInfrastructure->Visible = ed.m_nNetworkType != 0;
    PanelAdHoc->Visible = ed.m_nNetworkType == 0;
    // Power-save choices are shown only before Windows Vista. The hidden buttons still take the
    // editor's mode below, so leaving the page writes that choice back and does not reset it.
    const bool powerSave = QNWLAPI.nWinOS < QNWL_WINOS_VISTA;
    lblPowerSave->Visible = powerSave;
    rBtnCAM->Visible = powerSave;
    rBtnPSM->Visible = powerSave;
    chBoxDiagnosticCapability->Visible = QNWLAPI.bSupportCCX != 0;
    if (ed.m_nPSMode != 0)
        rBtnPSM->Checked = true;
    else
        rBtnCAM->Checked = true;
    // The click handlers are called directly so that each slider is enabled or disabled to match
    // its check box even if no click has happened since the values were loaded.
    chboxRTSClick(chboxRTS);
    chboxFragmentClick(chboxFragment);
}

// Both lists are committed whichever network type is shown, hidden controls included. Nothing is
// validated here, so the page never refuses to be left.
bool TFrameProfileEditAdvanced::OnLeavePage(int)
{
    TFormProfileEdit &ed = *m_pEditor;
    ed.m_nTxPower = SelectedCode(cboxTxPower, 0);
    ed.m_nPreamble = SelectedCode(cboxPreamble, 0);
    ed.m_nPSMode = rBtnCAM->Checked ? 0 : 1;
    ed.m_bUseDiagnostic = chBoxDiagnosticCapability->Checked ? 1 : 0;
    ed.m_bUseRTS = chboxRTS->Checked ? 1 : 0;
    // With the box cleared, the slider's position is ignored and the "off" value is stored: a
    // slider at 500 gives 500 when ticked and 2347 when not. Fragmentation works the same way with
    // 2346.
    ed.m_nRTSThreshold = chboxRTS->Checked ? trackBarRTS->Position : kRtsOff;
    ed.m_bUseFrag = chboxFragment->Checked ? 1 : 0;
    ed.m_nFragThreshold = chboxFragment->Checked ? trackBarFragment->Position : kFragOff;
    return true;
}

void TFrameProfileEditAdvanced::chboxRTSClick(TObject *Sender)
{
    trackBarRTS->Enabled = chboxRTS->Checked;
}

void TFrameProfileEditAdvanced::chboxFragmentClick(TObject *Sender)
{
    trackBarFragment->Enabled = chboxFragment->Checked;
}

void TFrameProfileEditAdvanced::trackBarRTSChange(TObject *Sender)
{
    lblRTS->Caption = std::to_string(trackBarRTS->Position);
}

void TFrameProfileEditAdvanced::trackBarFragmentChange(TObject *Sender)
{
    lblFragment->Caption = std::to_string(trackBarFragment->Position);
}

void TFrameProfileEditAdvanced::rBtnCAMClick(TObject *Sender)
{
    // The mode is 0 for CAM and 1 for PSM, the same coding OnLeavePage uses.
    m_pEditor->m_nPSMode = rBtnCAM->Checked ? 0 : 1;
}

void TFrameProfileEditAdvanced::rBtnPSMClick(TObject *Sender)
{
    m_pEditor->m_nPSMode = rBtnPSM->Checked ? 1 : 0;
}

void TFrameProfileEditAdvanced::FillTxPowerList()
{
    cboxTxPower->Clear();
    AddCodes(cboxTxPower, kTxPowers);
    // The stored code serves directly as the row number, which works only while the codes in
    // kTxPowers run from 0 in table order. Code 3 selects the fourth row, 50 percent; a code of 7
    // is past the seven rows and selects nothing. Items->Count is read after the rows are added,
    // so the check needs the list filled first.
    cboxTxPower->ItemIndex =
        m_pEditor->m_nTxPower >= 0 && m_pEditor->m_nTxPower < cboxTxPower->Items->Count ? m_pEditor->m_nTxPower : -1;
}

void TFrameProfileEditAdvanced::FillPreambleList()
{
    cboxPreamble->Clear();
    AddCodes(cboxPreamble, kPreambles);
    // Here too the code is the row number: 0 and 1 select the two rows of kPreambles, and a value
    // outside them leaves the list without a selection.
    cboxPreamble->ItemIndex = m_pEditor->m_nPreamble >= 0 && m_pEditor->m_nPreamble < cboxPreamble->Items->Count
                                  ? m_pEditor->m_nPreamble
                                  : -1;
}
