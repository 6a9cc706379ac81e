/*
 * Shows the adapter's WMM and power-save settings as nested check boxes and writes each change to
 * the adapter straight away. The boxes themselves hold the page's state: OnEnterPage fills them
 * from the library, and the click handlers build a fresh WMM_SETTING from them. Setting Checked in
 * code runs the same handlers as a user's click, so one change can set off several writes. After a
 * write to the WMM switch or the access categories, Rejoin renews the connection if its encryption
 * calls for it.
 */
#include "advanced/AdvancedWMMPage.h"

#include "advanced/AdapterSteps.h"
#include "advanced/PageControls.h"
#include "core/QnwlLib.h"
#include "station/SiteSurveyForm.h"
#include "ui/ResourceForm.h"

TFrameAdvancedWMM::TFrameAdvancedWMM(TComponent *AOwner) : TFrameBase(AOwner)
{
    Name = "FrameAdvancedWMM";

    chBoxWMM = NewCheckBox(this, this, "chBoxWMM", 10, 10, 200, "WMM Enable");
    panelWMMEnable = NewGroupPanel(this, this, "panelWMMEnable", 26, 32, 360, 130);
    chBoxPowerSaveEnable = NewCheckBox(this, panelWMMEnable, "chBoxPowerSaveEnable", 0, 0, 200, "Power Save Enable");
    panelPowerSaveEnable = NewGroupPanel(this, panelWMMEnable, "panelPowerSaveEnable", 16, 22, 340, 100);
    chBoxAC_BK = NewCheckBox(this, panelPowerSaveEnable, "chBoxAC_BK", 0, 0, 200, UIStr(STR_AC_BK));
    chBoxAC_BE = NewCheckBox(this, panelPowerSaveEnable, "chBoxAC_BE", 0, 22, 200, UIStr(STR_AC_BE));
    chBoxAC_VI = NewCheckBox(this, panelPowerSaveEnable, "chBoxAC_VI", 0, 44, 200, UIStr(STR_AC_VI));
    chBoxAC_VO = NewCheckBox(this, panelPowerSaveEnable, "chBoxAC_VO", 0, 66, 200, UIStr(STR_AC_VO));
    // Changes take effect at once; the page has nothing to apply.
    BtnApply = NewPushButton(this, this, "BtnApply", 310, 302, 80, UIStr(STR_APPLY));
    BtnApply->Visible = false;

    chBoxWMM->OnClick = Method(this, &TFrameAdvancedWMM::chBoxWMMClick);
    chBoxPowerSaveEnable->OnClick = Method(this, &TFrameAdvancedWMM::chBoxPowerSaveEnableClick);
    chBoxAC_BE->OnClick = Method(this, &TFrameAdvancedWMM::OnCheckAcBe);
    chBoxAC_BK->OnClick = Method(this, &TFrameAdvancedWMM::OnCheckAcBk);
    chBoxAC_VI->OnClick = Method(this, &TFrameAdvancedWMM::OnCheckAcVi);
    chBoxAC_VO->OnClick = Method(this, &TFrameAdvancedWMM::OnCheckAcVo);
    BtnApply->OnClick = Method(this, &TFrameAdvancedWMM::BtnApplyClick);
    BtnApply->Default = true;
}

void TFrameAdvancedWMM::OnEnterPage(int)
{
    // Starts zeroed, so a query that fills in nothing loads every box as off.
    WMM_SETTING s{};
    QnCall(QNWLAPI.QNWL_QueryAndReadWMMCapability, &s);
    // Each box that differs from the adapter runs its click, as a user's would.
    chBoxPowerSaveEnable->Checked = s.bAPSDEnable != 0;
    // The power-save box is loaded before this one because chBoxWMMClick sends both states; in the
    // other order it would send the old power-save state. The values in s were read before any
    // click ran, so writes by the handlers do not alter what the remaining boxes load.
    chBoxWMM->Checked = s.bWMMEnable != 0;
    chBoxAC_BE->Checked = s.bAPSD_AC_BE != 0;
    chBoxAC_BK->Checked = s.bAPSD_AC_BK != 0;
    chBoxAC_VI->Checked = s.bAPSD_AC_VI != 0;
    chBoxAC_VO->Checked = s.bAPSD_AC_VO != 0;

    // A box that already matched the adapter ran no click, so the enabled states are set here in
    // any case.
    const bool wmm = chBoxWMM->Checked;
    panelWMMEnable->Enabled = wmm;
    chBoxPowerSaveEnable->Enabled = wmm;
    const bool powerSave = chBoxPowerSaveEnable->Checked;
    panelPowerSaveEnable->Enabled = powerSave;
    EnableAccessCategories(powerSave);
}

bool TFrameAdvancedWMM::OnLeavePage(int)
{
    return true;
}

void TFrameAdvancedWMM::chBoxWMMClick(TObject *Sender)
{
    if (chBoxWMM->Checked) {
        panelWMMEnable->Enabled = true;
        chBoxPowerSaveEnable->Enabled = true;
        const bool powerSave = chBoxPowerSaveEnable->Checked;
        panelPowerSaveEnable->Enabled = powerSave;
        EnableAccessCategories(powerSave);
    } else {
        panelWMMEnable->Enabled = false;
        // If the box was checked, this runs chBoxPowerSaveEnableClick, which turns APSD off in the
        // adapter before WMM itself is updated below.
        chBoxPowerSaveEnable->Checked = false;
        chBoxPowerSaveEnable->Enabled = false;
        // Still needed when power save was already off, as its click does not run then and the
        // category boxes would stay as they were.
        ClearAccessCategories();
    }
    WMM_SETTING s{};
    s.bWMMEnable = chBoxWMM->Checked ? 1 : 0;
    s.bAPSDEnable = chBoxPowerSaveEnable->Checked ? 1 : 0;
    QnCall(QNWLAPI.QNWL_UpdateWMMEnable, s);
    Rejoin();
    // The survey window may not exist; if it does, its list is rescanned after the reconnect.
    if (FormSiteSurvey)
        FormSiteSurvey->StartReScanOnTimer();
}

void TFrameAdvancedWMM::chBoxPowerSaveEnableClick(TObject *Sender)
{
    if (chBoxPowerSaveEnable->Checked) {
        panelPowerSaveEnable->Enabled = true;
        EnableAccessCategories(true);
        // Enabling the category boxes runs no click, so their current state has to be written
        // explicitly. In the other branch, unchecking them triggers the writes.
        ApplyAPSDSetting();
    } else {
        panelPowerSaveEnable->Enabled = false;
        ClearAccessCategories();
    }
    WMM_SETTING s{};
    s.bAPSDEnable = chBoxPowerSaveEnable->Checked ? 1 : 0;
    QnCall(QNWLAPI.QNWL_EnableAPSD, s);
}

void TFrameAdvancedWMM::OnCheckAcBe(TObject *Sender)
{
    ApplyAPSDSetting();
}

void TFrameAdvancedWMM::OnCheckAcBk(TObject *Sender)
{
    ApplyAPSDSetting();
}

void TFrameAdvancedWMM::OnCheckAcVi(TObject *Sender)
{
    ApplyAPSDSetting();
}

void TFrameAdvancedWMM::OnCheckAcVo(TObject *Sender)
{
    ApplyAPSDSetting();
}

void TFrameAdvancedWMM::BtnApplyClick(TObject *Sender)
{}

void TFrameAdvancedWMM::ApplyAPSDSetting()
{
    // All four categories go out together, so a click on one box also resends the other three.
    WMM_SETTING s{};
    s.bAPSD_AC_BE = chBoxAC_BE->Checked ? 1 : 0;
    s.bAPSD_AC_BK = chBoxAC_BK->Checked ? 1 : 0;
    s.bAPSD_AC_VI = chBoxAC_VI->Checked ? 1 : 0;
    s.bAPSD_AC_VO = chBoxAC_VO->Checked ? 1 : 0;
    QnCall(QNWLAPI.QNWL_SetAndWriteAPSDSetting, s);
    Rejoin();
}

void TFrameAdvancedWMM::ClearAccessCategories()
{
    for (TCheckBox *box : {chBoxAC_BK, chBoxAC_BE, chBoxAC_VI, chBoxAC_VO}) {
        // Unchecking a checked box runs its handler, so with two boxes checked the setting is
        // written twice, the second time with both off.
        box->Checked = false;
        box->Enabled = false;
    }
}

// Leaves the check marks alone, unlike ClearAccessCategories.
void TFrameAdvancedWMM::EnableAccessCategories(bool enabled)
{
    for (TCheckBox *box : {chBoxAC_BK, chBoxAC_BE, chBoxAC_VI, chBoxAC_VO})
        box->Enabled = enabled;
}

void TFrameAdvancedWMM::Rejoin()
{
    // The status is taken before the link is dropped, because its SSID is needed to join again.
    // Any encryption code not listed, such as 0, leaves the connection untouched.
    const WLAN_STATUS status = QueryLinkStatus();
    // NDIS TKIP and AES (on or key absent), and the library's two further codes.
    switch (status.encryptStatus) {
    case 4:
    case 5:
    case 6:
    case 7:
    case 10:
    case 11: break;
    default: return;
    }
    // From Vista on the service reconnects from the saved status; older systems disconnect and set
    // the SSID directly.
    if (QNWLAPI.nWinOS >= QNWL_WINOS_VISTA) {
        ReconnectThroughService(status);
        return;
    }
    QnCall(QNWLAPI.QNWL_Disconnect);
    QnCall(QNWLAPI.QNWL_SetSSID, status.ssid);
    // The CCX word is read back from the library and handed over again once the SSID has been set.
    CCX2_CONTROL word{};
    QnCall(QNWLAPI.QNWL_ReadCCX2Cont, &word);
    HandOverCCXWord(word);
}
