/*
 * Chooses the WPS method, push button or PIN, and for PIN the access point to use, either from the
 * list or by automatic selection. The handlers write each choice straight into the editor, where
 * m_nWPSMode is 1 for PIN and 2 for push button. List items carry row numbers into the editor's
 * m_WPSApTable, and TakeSelectedRow turns the selected one into m_pWPSApList. OnEnterPage rebuilds
 * the controls from the editor's state, and OnLeavePage settles whether an access point is kept,
 * dropped or still needed.
 */
#include "station/ProfileEditWPSPage.h"

#include "core/DebugLog.h"
#include "core/MenuHelpers.h"
#include "core/QnwlLib.h"
#include "station/ProfileEditControls.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileEditWPSPinPage.h"
#include "station/WPS20WiFiTestBedForm.h"
#include "ui/ResourceForm.h"

#include <cstring>

using namespace profedit;

TFrameProfileEditWPS::TFrameProfileEditWPS(TFormProfileEdit *editor) : TFrameBase(editor), m_pEditor(editor)
{
    Name = "FrameProfileEditWPS";

    lblWPSVersionText = NewCaption(this, this, "lblWPSVersionText", 16, 4, 110, STR_WPS_VERSION);
    lblWPSVersionText->Alignment = taRightJustify;
    lblWPSVersion = NewTransparentLabel(this, this, "lblWPSVersion", 134, 7, 70, 15, "");
    m_btnWPS2WiFiTest = NewButton(this, "m_btnWPS2WiFiTest", 234, 4, 150, 22, "WPS 2.0 Wi-Fi Test");
    m_btnWPS2WiFiTest->OnClick = Method(this, &TFrameProfileEditWPS::BtnWPS2WiFiTestClick);

    lblWPSMethodText = NewCaption(this, this, "lblWPSMethodText", 16, 30, 110, STR_WPS_METHOD);
    lblWPSMethodText->Alignment = taRightJustify;
    rBtnPBC = NewRadioButton(this, this, "rBtnPBC", 134, 33, 60, STR_PBC);
    // Checked is set before OnClick is attached, so choosing the default cannot run rBtnPBCClick
    // while the page is still being built. The two IE boxes below follow the same order.
    rBtnPBC->Checked = true;
    rBtnPBC->OnClick = Method(this, &TFrameProfileEditWPS::rBtnPBCClick);
    rBtnPIN = NewRadioButton(this, this, "rBtnPIN", 196, 33, 60, STR_PIN);
    rBtnPIN->OnClick = Method(this, &TFrameProfileEditWPS::rBtnPINClick);
    chBoxExternalRegistrar = new TCheckBox(this);
    chBoxExternalRegistrar->Name = "chBoxExternalRegistrar";
    chBoxExternalRegistrar->Parent = this;
    chBoxExternalRegistrar->SetBounds(260, 33, 130, 17);
    chBoxExternalRegistrar->Caption = "External registrar";
    chBoxExternalRegistrar->OnClick = Method(this, &TFrameProfileEditWPS::OnClickExtReg);

    lblWPSApListText = NewCaption(this, this, "lblWPSApListText", 16, 56, 110, STR_WPS_APLIST);
    lblWPSApListText->Alignment = taRightJustify;
    cboxSSID = NewDropDownList(this, this, "cboxSSID", 134, 56, 250);
    cboxSSID->DropDownCount = 10;
    cboxSSID->OnChange = Method(this, &TFrameProfileEditWPS::cboxSSIDChange);

    chBoxAuto = NewCheckBox(this, this, "chBoxAuto", 134, 82, 250, STR_WPS_AUTO_SELECT);
    chBoxAuto->OnClick = Method(this, &TFrameProfileEditWPS::chBoxAutoClick);
    chBoxAssociateIE = NewCheckBox(this, this, "chBoxAssociateIE", 16, 110, 180, STR_WPS_ASSOCIATE_IE);
    chBoxAssociateIE->Checked = true;
    chBoxAssociateIE->OnClick = Method(this, &TFrameProfileEditWPS::chBoxAssociateIEClick);
    chBoxProbeIE = NewCheckBox(this, this, "chBoxProbeIE", 204, 110, 180, STR_WPS_PROBE_IE);
    chBoxProbeIE->Checked = true;
    chBoxProbeIE->OnClick = Method(this, &TFrameProfileEditWPS::chBoxProbeIEClick);

    chBoxAssociateIE->Visible = QNWLAPI.bAssociateIE == 1;
    chBoxProbeIE->Visible = QNWLAPI.bProbeIE == 1;
    chBoxExternalRegistrar->Visible = QNWLAPI.bExternalRegistrar != 0;
    chBoxAuto->Visible = QNWLAPI.bWPSAutoPIN == 1 && QNWLAPI.nWinOS < QNWL_WINOS_VISTA;
}

void TFrameProfileEditWPS::OnEnterPage(int)
{
    TFormProfileEdit &ed = *m_pEditor;
    // Version 1 is assumed when the library has no such function, and put back when the query
    // returns 0, since a failed call might have changed the variable.
    ULONG version = WPS_VERSION_1;
    if (QNWLAPI.QNWL_QueryWPSVersion && QNWLAPI.QNWL_QueryWPSVersion(&version) == 0) {
        DebugLog(1, "[QnUI] QNWL_QueryWPSVersion() return FALSE\n");
        version = WPS_VERSION_1;
    }
    ed.m_dwWPSVersion = version;
    lblWPSVersion->Caption = version == WPS_VERSION_1 ? "1.0" : version == WPS_VERSION_2 ? "2.0" : "Unknown";
    m_btnWPS2WiFiTest->Visible = QNWLAPI.bWPS2WiFiTestDialog == 1;

    const bool empty = cboxSSID->Items->Count == 0;
    for (TControl *c : std::initializer_list<TControl *>{cboxSSID, lblWPSApListText, rBtnPBC, rBtnPIN, chBoxAssociateIE,
                                                         chBoxProbeIE, chBoxAuto})
        c->Enabled = !empty;
    // Without a single access point there is nothing to run against, so Next is disabled and the
    // editor's selection is left as it was.
    if (empty) {
        ed.BtnProfileNext->Enabled = false;
        return;
    }
    ed.BtnProfileNext->Enabled = true;
    // The remembered item may date from a longer list: item 5 of a list that now has 3 falls back
    // to the first.
    if (ed.m_nCurSelItem < 0 || ed.m_nCurSelItem >= cboxSSID->Items->Count)
        cboxSSID->ItemIndex = 0;
    else
        cboxSSID->ItemIndex = ed.m_nCurSelItem;
    ed.m_nWPSApCount = cboxSSID->Items->Count;
    TakeSelectedRow();

    if (ed.m_nWPSMode == 1) {
        rBtnPIN->Checked = true;
        FocusIfPossible(rBtnPIN);
        chBoxAuto->Enabled = true;
        chBoxAuto->Checked = ed.m_bAutoSelect != 0;
        EnableApList(!ed.m_bAutoSelect);
        // An external registrar overrides what the PIN settings just enabled, so this has to come
        // after them. Under version 1 it also rules out push button.
        if (chBoxExternalRegistrar->Checked) {
            cboxSSID->Enabled = false;
            lblWPSApListText->Enabled = false;
            chBoxAuto->Enabled = false;
            if (ed.m_dwWPSVersion == WPS_VERSION_1)
                rBtnPBC->Enabled = false;
        }
    } else {
        rBtnPBC->Checked = true;
        FocusIfPossible(rBtnPBC);
        chBoxAuto->Enabled = false;
        chBoxAuto->Checked = false;
        EnableApList(false);
    }
    chBoxAssociateIE->Checked = ed.m_bAssociateIE != 0;
    chBoxProbeIE->Checked = ed.m_bProbeReqIE != 0;
}

bool TFrameProfileEditWPS::OnLeavePage(int)
{
    TFormProfileEdit &ed = *m_pEditor;
    // PIN without automatic selection needs a definite access point, and the result is false when
    // the selected item leads to no table row. The other cases need none, so the remembered one is
    // dropped, unless the external registrar box is checked.
    if (!rBtnPBC->Checked && !chBoxAuto->Checked) {
        ed.m_nCurSelItem = cboxSSID->ItemIndex;
        if (!ed.m_pWPSApList && ed.m_nCurSelItem < 0)
            return false;
        TakeSelectedRow();
        return ed.m_pWPSApList != nullptr;
    }
    if (!chBoxExternalRegistrar->Checked) {
        ed.m_pWPSApList = nullptr;
        ed.m_nCurSelItem = -1;
    }
    return true;
}

// Sets m_pWPSApList from the selected item, or to null when nothing is selected or the row lies
// outside the table. The pointer leads into the vector itself, so refilling or growing
// m_WPSApTable invalidates it and this must run again. m_WPSBssid is written only on success and
// otherwise keeps its previous address.
void TFrameProfileEditWPS::TakeSelectedRow()
{
    TFormProfileEdit &ed = *m_pEditor;
    const int index = cboxSSID->ItemIndex;
    int row = -1;
    if (index >= 0)
        ComboGetItemData(cboxSSID, index, &row);
    if (row < 0 || row >= static_cast<int>(ed.m_WPSApTable.size())) {
        ed.m_pWPSApList = nullptr;
        return;
    }
    ed.m_pWPSApList = &ed.m_WPSApTable[static_cast<size_t>(row)];
    std::memcpy(ed.m_WPSBssid, ed.m_pWPSApList->bssid, 6);
}

// Enabling a list that has items but no selection picks the first, so an enabled list does not
// stand empty. Disabling leaves the selection in place.
void TFrameProfileEditWPS::EnableApList(bool enable)
{
    cboxSSID->Enabled = enable;
    lblWPSApListText->Enabled = enable;
    if (enable && cboxSSID->ItemIndex < 0 && cboxSSID->Items->Count > 0)
        cboxSSID->ItemIndex = 0;
}

void TFrameProfileEditWPS::cboxSSIDChange(TObject *Sender)
{
    TFormProfileEdit &ed = *m_pEditor;
    if (ed.m_nWPSMode == 1 && ed.m_bAutoSelect)
        return;
    ed.m_nWPSApCount = cboxSSID->Items->Count;
    ed.m_nCurSelItem = cboxSSID->ItemIndex;
    // The row is followed only if one is already held. After OnLeavePage has dropped it, the new
    // item is merely remembered, and OnEnterPage or OnLeavePage looks up the row later.
    if (ed.m_pWPSApList)
        TakeSelectedRow();
}

// Reads the button's state rather than taking a click to mean checked. Automatic selection belongs
// to PIN, so its box is cleared and disabled here; rBtnPINClick enables it again.
void TFrameProfileEditWPS::rBtnPBCClick(TObject *Sender)
{
    TFormProfileEdit &ed = *m_pEditor;
    ed.m_nConfigMode = 0;
    if (rBtnPBC->Checked) {
        ed.m_nWPSMode = 2;
        EnableApList(false);
    } else {
        ed.m_nWPSMode = 1;
        EnableApList(true);
    }
    chBoxAuto->Enabled = false;
    chBoxAuto->Checked = false;
}

void TFrameProfileEditWPS::rBtnPINClick(TObject *Sender)
{
    TFormProfileEdit &ed = *m_pEditor;
    if (rBtnPIN->Checked) {
        ed.m_nWPSMode = 1;
        // While the external registrar box is checked, the list and the automatic box stay
        // disabled, so switching to PIN must not enable them.
        if (!chBoxExternalRegistrar->Checked)
            EnableApList(true);
    } else {
        ed.m_nWPSMode = 2;
        EnableApList(false);
    }
    if (!chBoxExternalRegistrar->Checked)
        chBoxAuto->Enabled = true;
}

// Automatic selection and the list exclude each other: checking the box disables the list, and
// clearing it enables the list, selecting the first item if none is.
void TFrameProfileEditWPS::chBoxAutoClick(TObject *Sender)
{
    TFormProfileEdit &ed = *m_pEditor;
    ed.m_nConfigMode = 0;
    ed.m_bAutoSelect = chBoxAuto->Checked ? 1 : 0;
    EnableApList(!chBoxAuto->Checked);
}

void TFrameProfileEditWPS::chBoxAssociateIEClick(TObject *Sender)
{
    m_pEditor->m_bAssociateIE = chBoxAssociateIE->Checked ? 1 : 0;
}

void TFrameProfileEditWPS::chBoxProbeIEClick(TObject *Sender)
{
    m_pEditor->m_bProbeReqIE = chBoxProbeIE->Checked ? 1 : 0;
}

void TFrameProfileEditWPS::OnClickExtReg(TObject *Sender)
{
    TFormProfileEdit &ed = *m_pEditor;
    if (chBoxExternalRegistrar->Checked) {
        ed.m_nConfigMode = 1;
        // Version 1 allows an external registrar only with PIN, so PIN is forced and push button
        // locked. Other versions leave the method as chosen.
        if (ed.m_dwWPSVersion == WPS_VERSION_1) {
            rBtnPBC->Enabled = false;
            rBtnPIN->Checked = true;
        }
        cboxSSID->Enabled = false;
        lblWPSApListText->Enabled = false;
        chBoxAuto->Enabled = false;
        return;
    }
    ed.m_nConfigMode = 0;
    // The PIN page may not exist yet. If it does, its choice returns to configuring the access
    // point, in step with the mode reset above.
    if (ed.FrameProfileEditWPSPin)
        ed.FrameProfileEditWPSPin->rBtnConfigAP->Checked = true;
    rBtnPBC->Enabled = true;
    chBoxAuto->Enabled = true;
    // The list becomes usable again only if PIN is the chosen method.
    EnableApList(!rBtnPBC->Checked);
}

void TFrameProfileEditWPS::BtnWPS2WiFiTestClick(TObject *Sender)
{
    if (FormWPS20WiFiTestBed) {
        // Placed over the form that holds this page before being shown modally, so the call
        // returns only after the dialog closes.
        CentreOnOpener(FormWPS20WiFiTestBed, ::GetParentForm(this));
        FormWPS20WiFiTestBed->ShowModal();
    }
}
