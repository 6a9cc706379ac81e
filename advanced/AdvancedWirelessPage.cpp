/*
 * Builds the advanced wireless page, loads it from the stored configuration or the adapter, and
 * applies the user's choices. Entering the page fills the lists, reads settings into members, sets
 * the controls from them and remembers the region and mode as entry values. Most handlers only
 * update members or other controls; Apply gathers the values again, writes them through QNWLAPI
 * and joins the network again if region, mode, bandwidth or the 11n switch changed. Mode texts are
 * turned into PHY codes that depend on 11n support and the 11n box, and those codes decide which
 * controls are shown. A repeating timer keeps the HT panel in step with the mode.
 */
#include "advanced/AdvancedWirelessPage.h"

#include "advanced/AdapterSteps.h"
#include "advanced/PageControls.h"
#include "core/DebugLog.h"
#include "core/Helpers.h"
#include "core/QnwlLib.h"
#include "station/ProfileEditForm.h"
#include "station/SiteSurveyForm.h"
#include "ui/BaseForm.h"
#include "ui/MainWindow.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace {

// PHY mode codes of the three mode texts.
constexpr int kPhy24 = 0;
constexpr int kPhy5 = 2;
constexpr int kPhyDual = 3;
constexpr int kPhyDualN = 5;
constexpr int kPhy5N = 8;
constexpr int kPhy24N = 9;
constexpr int kPhyDualAC = 11;

// These codes have no fixed rate list: FillRateList adds nothing for them, and UpdateHTControls
// sets up the HT panel instead.
bool IsHTCode(int code)
{
    return code == kPhyDualN || code == kPhy5N || code == kPhy24N || code == kPhyDualAC;
}

// Region lists of device models 0 and 1.
constexpr const char *kRegions24Model01[] = {
    "0: FCC, CH1-11",     "1: IC (Canada), CH1-11", "2: ETSI, CH1-13",        "3: SPAIN, CH10-11",
    "4: FRANCE, CH10-13", "5: MKK, CH14",           "6: MKK1(TELEC), CH1-14", "7: ISRAEL, CH3-9",
};
// A row's position is the region value stored with its item, so rows must keep their order and any
// new row goes at the end.
constexpr const char *kRegions5Model01[] = {
    "0: CH 36, 40, 44, 48, 52, 56, 60, 64,149,153,157,161,165",
    "1: CH 36, 40, 44, 48, 52, 56, 60, 64,100,104,108,112,116,120,124,128,132,136,140",
    "2: CH 36, 40, 44, 48, 52, 56, 60, 64",
    "3: CH 52, 56, 60, 64,149,153,157,161",
    "4: CH 149,153,157,161,165",
    "5: CH 149,153,157,161",
    "6: CH 36, 40, 44, 48",
    "7: CH 36, 40, 44, 48, 52, 56, 60, 64,100,104,108,112,116,120,124,128,132,136,140,149,153,157,161,165,169,173",
    "8: CH 52, 56, 60, 64",
};
// Region lists of device models 2 to 8.
constexpr const char *kRegions24Model28[] = {
    "0: CH1-11", "1: CH1-13", "2: CH10-11", "3: CH10-13", "4: CH14", "5: CH1-14", "6: CH3-9", "7: CH5-13",
};
// Adjacent literals without a comma form one row, so row 7 spans two source lines. A comma between
// them would shift the value of each later row. The first nine rows are also used for models 2 and
// 3.
constexpr const char *kRegions5Model48[] = {
    "0:   CH   36,   40,   44,   48,   52,   56,   60,   64, 149, 153, 157, 161, 165",
    "1:   CH   36,   40,   44,   48,   52,   56,   60,   64, 100, 104, 108, 112, 116, 120, 124, 128, 132, 136, 140",
    "2:   CH   36,   40,   44,   48,   52,   56,   60,   64",
    "3:   CH   52,   56,   60,   64, 149, 153, 157, 161",
    "4:   CH 149, 153, 157, 161, 165",
    "5:   CH 149, 153, 157, 161",
    "6:   CH   36,   40,   44,   48",
    "7:   CH   36,   40,   44,   48,   52,   56,   60,   64, 100, 104, 108, 112, 116, 120, 124, 128, 132, 136, 140, "
    "149, 153, 157, 161, 165",
    "8:   CH   52,   56,   60,   64",
    "9:   CH   36,   40,   44,   48,   52,   56,   60,   64, 100, 104, 108, 112, 116, 132, 136, 140, 149, 153, 157, "
    "161, 165",
    "10: CH   36,   40,   44,   48, 149, 153, 157, 161, 165",
    "11: CH   36,   40,   44,   48,   52,   56,   60,   64, 100, 104, 108, 112, 116, 120, 149, 153, 157, 161",
    "12: CH   36,   40,   44,   48,   52,   56,   60,   64, 100, 104, 108, 112, 116, 120, 124, 128, 132, 136, 140",
    "13: CH   52,   56,   60,   64, 100, 104, 108, 112, 116, 120, 124, 128, 132, 136, 140, 149, 153, 157, 161",
    "14: CH   36,   40,   44,   48,   52,   56,   60,   64, 100, 104, 108, 112, 116, 136, 140, 149, 153, 157, 161, "
    "165",
    "15: CH  149, 153, 157, 161, 165, 169, 173",
    "16: CH   36,   40,   44,   48,   52,   56,   60,   64, 100, 104, 108, 112, 116, 120, 124, 128, 132, 136, 140, "
    "149, 153, 157, 161, 165, 169, 173",
};
// Models 2 and 3: the first nine rows above, then these two.
constexpr const char *kRegions5Model23Extra[] = {
    "9:   CH   34,   38,   42,   46",
    "10: CH   34,   36,   38,   40,   42,   44,   46,   48,   52,   56,   60,   64",
};

// Pairs a translatable text with the number stored beside it in a combo box, so the selection can
// be read back without parsing the shown text.
struct RateItem {
    TUIStrId text;
    int value;
};
constexpr RateItem kRates24[] = {
    {STR_AUTO, 0},    {STR_1MBPS, 1},   {STR_2MBPS, 2},   {STR_55MBPS, 55}, {STR_11MBPS, 11},
    {STR_6MBPS, 6},   {STR_9MBPS, 9},   {STR_12MBPS, 12}, {STR_18MBPS, 18}, {STR_24MBPS, 24},
    {STR_36MBPS, 36}, {STR_48MBPS, 48}, {STR_54MBPS, 54},
};
constexpr RateItem kRates5[] = {
    {STR_AUTO, 0},    {STR_6MBPS, 6},   {STR_9MBPS, 9},   {STR_12MBPS, 12}, {STR_18MBPS, 18},
    {STR_24MBPS, 24}, {STR_36MBPS, 36}, {STR_48MBPS, 48}, {STR_54MBPS, 54},
};
// The values equal the positions in the list. The protection handler and WriteAdvanceConfig use
// ItemIndex directly as the setting, so reordering these rows would change what gets written.
constexpr RateItem kProtection[] = {{STR_AUTO, 0}, {STR_ON, 1}, {STR_OFF, 2}};

// MCS items in list order; all 26 with three streams each way, else the first 18.
constexpr int kMcsValues[] = {TFrameAdvancedWireless::MCS_AUTO,
                              0,
                              1,
                              2,
                              3,
                              4,
                              5,
                              6,
                              7,
                              8,
                              9,
                              10,
                              11,
                              12,
                              13,
                              14,
                              15,
                              16,
                              17,
                              18,
                              19,
                              20,
                              21,
                              22,
                              23,
                              32};
constexpr int kMcsShortList = 18;

// Adds at most count rows and never reads past the table, giving each item its index as value.
// With count 6 and eight texts, the items carry the values 0 to 5.
void FillTexts(TComboBox *box, std::span<const char *const> texts, size_t count)
{
    for (size_t i = 0; i < count && i < texts.size(); ++i)
        AddValueItem(box, texts[i], static_cast<int>(i));
}

// An integer as the class library reads one: optional sign and digits only.
bool ParseInt(const std::string &text, int &value)
{
    if (text.empty())
        return false;
    const char *first = text.data();
    const char *last = first + text.size();
    // std::from_chars accepts a minus but no plus sign, so a plus has to be stepped over first.
    if (*first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    // The end check refuses trailing characters: "-70" gives -70, while "-70x" and "-70 " fail. A
    // number too large for int fails through the error code.
    return error == std::errc() && end == last;
}

} // namespace

// Creates the controls, sets their first states, and attaches the handlers only after that. The
// order matters: an initial Checked value must not run a handler that marks HT settings as changed
// or alters QNWLAPI flags.
TFrameAdvancedWireless::TFrameAdvancedWireless(TComponent *AOwner) : TFrameBase(AOwner)
{
    Name = "FrameAdvancedWireless";

    grpCountryRegion = NewGroupBox(this, this, "grpCountryRegion", 10, 4, 380, 68, UIStr(STR_COUNTRY_REGION));
    lbl24GHzTxt = NewCaptionLabel(this, grpCountryRegion, "lbl24GHzTxt", 10, 20, 66, UIStr(STR_24GHZ));
    cBox24GHz = NewListBox(this, grpCountryRegion, "cBox24GHz", 80, 17, 290);
    lbl5GHzTxt = NewCaptionLabel(this, grpCountryRegion, "lbl5GHzTxt", 10, 44, 66, UIStr(STR_5GHZ));
    cBox5GHz = NewListBox(this, grpCountryRegion, "cBox5GHz", 80, 41, 290);

    lblWirelessModeTxt = NewCaptionLabel(this, this, "lblWirelessModeTxt", 10, 80, 100, UIStr(STR_WIRELESS_MODE));
    cBoxWirelessMode = NewListBox(this, this, "cBoxWirelessMode", 120, 77, 140);
    // The mode box overlaps the protection box and stays hidden, but its selection is still used:
    // cBoxWirelessModeChange reads the mode from it.
    lblWirelessModeTxt->Visible = false;
    cBoxWirelessMode->Visible = false;
    lblBGProtectionTxt = NewCaptionLabel(this, this, "lblBGProtectionTxt", 10, 80, 100, UIStr(STR_BGPROTECTION));
    cBoxBGProtection = NewListBox(this, this, "cBoxBGProtection", 112, 77, 80);
    lblTxRateTxt = NewCaptionLabel(this, this, "lblTxRateTxt", 206, 80, 84, UIStr(STR_TX_RATE));
    cBoxTxRate = NewListBox(this, this, "cBoxTxRate", 290, 77, 100);

    chBoxTXBurst = NewCheckBox(this, this, "chBoxTXBurst", 10, 106, 180, UIStr(STR_ENABLE_TX_BURST));
    chBoxTCPWindowSize =
        NewCheckBox(this, this, "chBoxTCPWindowSize", 200, 106, 190, UIStr(STR_ENABLE_TCP_WINDOW_SIZE));
    chBoxFastRoaming = NewCheckBox(this, this, "chBoxFastRoaming", 10, 128, 150, UIStr(STR_FAST_ROAMING));
    editDbm = NewEdit(this, "editDbm", 164, 126, 40);
    editDbm->MaxLength = 3;
    lblDbmTxt = NewCaptionLabel(this, this, "lblDbmTxt", 210, 129, 40, UIStr(STR_DBM));
    chBoxAuthenticationStatus =
        NewCheckBox(this, this, "chBoxAuthenticationStatus", 200, 150, 190, UIStr(STR_SHOW_AUTH_STATUS));
    chBox11NMode = NewCheckBox(this, this, "chBox11NMode", 10, 150, 180, UIStr(STR_ENABLE11NMODE));

    panelHTSettings = NewGroupPanel(this, this, "panelHTSettings", 10, 172, 380, 124);
    lblHTPhyModeTxt = NewCaptionLabel(this, panelHTSettings, "lblHTPhyModeTxt", 0, 0, 370, UIStr(STR_HT_PHYSICAL_MODE));
    // Gives each HT setting a panel of its own and returns panel and label through the references.
    // Radio buttons exclude each other within one parent, so a shared panel would let a bandwidth
    // choice clear the guard interval choice.
    const auto htRow = [this](const char *panel, const char *label, TUIStrId labelText, int top, TPanel *&p,
                              TLabel *&l) {
        p = NewGroupPanel(this, panelHTSettings, panel, 0, top, 380, 20);
        l = NewCaptionLabel(this, p, label, 10, 2, 90, UIStr(labelText));
    };
    htRow("panelHTMode", "lblHTModeTxt", STR_HT_MODE, 18, panelHTMode, lblHTModeTxt);
    rBtnHTModeMM = NewRadioButton(this, panelHTMode, "rBtnHTModeMM", 104, 1, 120, UIStr(STR_MM));
    rBtnHTModeGF = NewRadioButton(this, panelHTMode, "rBtnHTModeGF", 230, 1, 120, UIStr(STR_GF));
    htRow("panelBW", "lblBWTxt", STR_BW, 38, panelBW, lblBWTxt);
    rBtnBW20 = NewRadioButton(this, panelBW, "rBtnBW20", 104, 1, 120, UIStr(STR_BW20));
    rBtnBWAuto = NewRadioButton(this, panelBW, "rBtnBWAuto", 230, 1, 120, UIStr(STR_AUTO));
    htRow("panelGI", "lblGITxt", STR_GI, 58, panelGI, lblGITxt);
    rBtnGILong = NewRadioButton(this, panelGI, "rBtnGILong", 104, 1, 120, UIStr(STR_LONG));
    rBtnGIAuto = NewRadioButton(this, panelGI, "rBtnGIAuto", 230, 1, 120, UIStr(STR_AUTO));
    htRow("panelSTBC", "lblSTBCTxt", STR_STBC, 78, panelSTBC, lblSTBCTxt);
    rBtnSTBCNone = NewRadioButton(this, panelSTBC, "rBtnSTBCNone", 104, 1, 120, UIStr(STR_NONE));
    rBtnSTBCAuto = NewRadioButton(this, panelSTBC, "rBtnSTBCAuto", 230, 1, 120, UIStr(STR_AUTO));
    lblMCSTxt = NewCaptionLabel(this, panelHTSettings, "lblMCSTxt", 10, 102, 90, UIStr(STR_MCS));
    cBoxMCS = NewListBox(this, panelHTSettings, "cBoxMCS", 104, 99, 90);

    BtnApply = NewPushButton(this, this, "BtnApply", 310, 302, 80, UIStr(STR_APPLY));

    // The states of a freshly built page; no handler runs for them.
    chBoxTXBurst->Checked = true;
    chBoxAuthenticationStatus->Visible = false;
    chBox11NMode->Visible = false;
    char dbm[16];
    std::snprintf(dbm, sizeof dbm, "%i", m_nRoamDbm);
    editDbm->Text = dbm;
    // The threshold can be edited only after fast roaming is ticked; see chBoxFastRoamingClick.
    editDbm->Enabled = false;
    rBtnHTModeMM->Checked = true;
    rBtnBWAuto->Checked = true;
    rBtnGIAuto->Checked = true;
    rBtnSTBCAuto->Checked = true;
    m_strWirelessMode = UIStr(STR_24GHZ);
    m_strPrevWirelessMode = UIStr(STR_24GHZ5GHZ);
    // The page owns this buffer through the unique_ptr, and m_pProfileBuf is only a view of it.
    // OnApplyNowForXP puts its address into a queued action, so the buffer must not be freed or
    // replaced while an action may still use it.
    m_ProfileBuf = std::make_unique<WLANPROFILE>();
    m_pProfileBuf = m_ProfileBuf.get();

    cBoxWirelessMode->OnChange = Method(this, &TFrameAdvancedWireless::cBoxWirelessModeChange);
    cBoxBGProtection->OnChange = Method(this, &TFrameAdvancedWireless::cBoxBGProtectionChange);
    cBoxTxRate->OnChange = Method(this, &TFrameAdvancedWireless::cBoxTxRateChange);
    cBox24GHz->OnChange = Method(this, &TFrameAdvancedWireless::cBox24GHzChange);
    chBoxTXBurst->OnClick = Method(this, &TFrameAdvancedWireless::chBoxTXBurstClick);
    chBoxTCPWindowSize->OnClick = Method(this, &TFrameAdvancedWireless::chBoxTCPWindowSizeClick);
    chBoxFastRoaming->OnClick = Method(this, &TFrameAdvancedWireless::chBoxFastRoamingClick);
    chBoxAuthenticationStatus->OnClick = Method(this, &TFrameAdvancedWireless::chBoxAuthenticationStatusClick);
    chBox11NMode->OnClick = Method(this, &TFrameAdvancedWireless::chBox11NModeClick);
    rBtnHTModeMM->OnClick = Method(this, &TFrameAdvancedWireless::rBtnHTModeMMClick);
    rBtnHTModeGF->OnClick = Method(this, &TFrameAdvancedWireless::rBtnHTModeGFClick);
    rBtnBW20->OnClick = Method(this, &TFrameAdvancedWireless::rBtnBW20Click);
    rBtnBWAuto->OnClick = Method(this, &TFrameAdvancedWireless::rBtnBWAutoClick);
    rBtnGILong->OnClick = Method(this, &TFrameAdvancedWireless::rBtnGILongClick);
    rBtnGIAuto->OnClick = Method(this, &TFrameAdvancedWireless::rBtnGIAutoClick);
    rBtnSTBCNone->OnClick = Method(this, &TFrameAdvancedWireless::rBtnSTBCNoneClick);
    rBtnSTBCAuto->OnClick = Method(this, &TFrameAdvancedWireless::rBtnSTBCAutoClick);
    BtnApply->OnClick = Method(this, &TFrameAdvancedWireless::BtnApplyClick);
    // Makes the Enter key press Apply.
    BtnApply->Default = true;

    TimerAdvancedScan =
        NewTimer(this, "TimerAdvancedScan", 1000, Method(this, &TFrameAdvancedWireless::TimerAdvancedScanTimer));
    // Keeps the HT panel in step with the mode from creation on, shown or not.
    TimerAdvancedEnable80211N = NewTimer(this, "TimerAdvancedEnable80211N", 1000,
                                         Method(this, &TFrameAdvancedWireless::TimerAdvancedEnable80211NTimer));
    TimerAdvancedEnable80211N->Enabled = true;
}

TFrameAdvancedWireless::~TFrameAdvancedWireless() = default;

// ---- Page entry ----

void TFrameAdvancedWireless::OnEnterPage(int)
{
    // Loads the page in a fixed order: region flags first, then the lists, then the settings, then
    // the selections. ReadConfigData needs the region flags, and SelectValue can only find items
    // that are already in the lists.
    DebugLog(3, "[QnUI] --> TFrameAdvancedWireless::OnEnterPage\n");
    QnCall(QNWLAPI.QNWL_QueryCountryRegion, &m_nRegionPacked, &m_b5GHzRegionSettable, &m_b24GHzRegionSettable);
    m_bApplying = 0;

    lblWirelessModeTxt->Visible = false;
    cBoxWirelessMode->Visible = false;
    // Without a main window the mode text left from before stays in use.
    if (IMainWindow *main = MainWindow())
        m_strWirelessMode = main->WirelessMode();

    if (QNWLAPI.nWinOS >= QNWL_WINOS_VISTA)
        chBoxAuthenticationStatus->Visible = false;
    else if (QNWLAPI.nWinOS < 11)
        chBoxAuthenticationStatus->Enabled = false;

    const bool n = Supports11n();
    // Has to be set before any mode text is converted, since Uses11n reads this box when the 11n
    // choice is offered.
    chBox11NMode->Checked = n;
    chBox11NMode->Visible = n && QNWLAPI.bSelect11nDialog == 1;

    const bool bandA = QnCall(QNWLAPI.QNWL_Is80211ASupport) != 0;
    // A region list can be changed only if the adapter lets that band be set and the country
    // region option is on. Otherwise it is greyed but still shows the region in force.
    const bool show24 = m_b24GHzRegionSettable != 0 && QNWLAPI.bShowCountryRegion;
    const bool show5 = m_b5GHzRegionSettable != 0 && QNWLAPI.bShowCountryRegion;
    lbl24GHzTxt->Enabled = show24;
    cBox24GHz->Enabled = show24;
    lbl5GHzTxt->Enabled = show5;
    cBox5GHz->Enabled = show5;
    lbl5GHzTxt->Visible = bandA;
    cBox5GHz->Visible = bandA;

    if (!n || !chBox11NMode->Checked)
        panelHTSettings->Visible = false;

    // An adapter without 11n shows the protection setting in any case; with 11n the bBgProtection
    // option decides. UpdateHTControls repeats this rule and must be kept the same.
    const bool protection = QNWLAPI.bBgProtection == 1 || !n;
    lblBGProtectionTxt->Visible = protection;
    cBoxBGProtection->Visible = protection;

    chBoxTXBurst->Visible = QNWLAPI.bTxBurst != 0;
    chBoxTCPWindowSize->Visible = QNWLAPI.bTCPWindowSize != 0;
    chBoxFastRoaming->Visible = QNWLAPI.bFastRoaming != 0;
    lblDbmTxt->Visible = QNWLAPI.bFastRoaming != 0;
    editDbm->Visible = QNWLAPI.bFastRoaming != 0;

    cBoxWirelessMode->Items->Clear();
    // The item values 0, 1 and 2 are the mode indexes used in m_nModeIndex. Without 5 GHz support
    // only 0 is offered.
    AddValueItem(cBoxWirelessMode, UIStr(STR_24GHZ), 0);
    cBoxWirelessMode->ItemIndex = 0;
    if (bandA) {
        AddValueItem(cBoxWirelessMode, UIStr(STR_24GHZ5GHZ), 1);
        AddValueItem(cBoxWirelessMode, UIStr(STR_5GHZ), 2);
        cBoxWirelessMode->ItemIndex = 1;
    }

    BuildCountryRegionLists();

    // Fills the members from the stored configuration. The HT radio buttons are not touched there,
    // so SetHTButtonsFromMembers has to follow.
    ReadConfigData();
    SetHTButtonsFromMembers();

    // A standard user who may not change advanced settings sees the adapter's current mode, burst,
    // protection and regions. This runs after ReadConfigData so that these values replace the
    // stored ones.
    if (QnCall(QNWLAPI.QNWL_DetectUserAdmin) == 0 && QnCall(QNWLAPI.QNWL_IsAllowStandardUserSetAdvance) == 0)
        ReadDefaultConfig();

    // A region the adapter fixed beyond the list is shown as its number.
    const auto appendFixed = [](TComboBox *box, int region) {
        // Item values equal their positions, so a region below Count is already listed. With eight
        // rows, region 9 is appended as an item reading "9" with the value 9.
        if (region >= box->Items->Count)
            AddValueItem(box, std::to_string(region), region);
    };
    if (m_b24GHzRegionSettable == 0)
        appendFixed(cBox24GHz, m_nCountryRegion);
    if (m_b5GHzRegionSettable == 0)
        appendFixed(cBox5GHz, m_nCountryRegionABand);

    // A settable region that is not in the list falls back to the first row; -1 means no selection
    // in an empty list.
    if (!SelectValue(cBox24GHz, m_nCountryRegion))
        cBox24GHz->ItemIndex = cBox24GHz->Items->Count > 0 ? 0 : -1;
    if (!SelectValue(cBox5GHz, m_nCountryRegionABand))
        cBox5GHz->ItemIndex = cBox5GHz->Items->Count > 0 ? 0 : -1;

    // A text that matches neither of the first two counts as 5 GHz. If the adapter does not offer
    // the resulting index, the first mode is selected instead.
    m_nModeIndex = m_strWirelessMode == UIStr(STR_24GHZ) ? 0 : m_strWirelessMode == UIStr(STR_24GHZ5GHZ) ? 1 : 2;
    if (!SelectValue(cBoxWirelessMode, m_nModeIndex))
        cBoxWirelessMode->ItemIndex = 0;

    cBoxBGProtection->Items->Clear();
    for (const RateItem &p : kProtection)
        AddValueItem(cBoxBGProtection, UIStr(p.text), p.value);
    if (!SelectValue(cBoxBGProtection, m_nBGProtection))
        cBoxBGProtection->ItemIndex = 0;

    FillMCSList();
    // The text is still empty when no MCS was read, for example on an adapter without 11n, and
    // Auto then stands in.
    if (m_strMCS.empty())
        m_strMCS = McsToText(MCS_AUTO);
    // IndexOf gives -1 for a stored MCS outside the list, such as 20 when the short list is shown,
    // and the box then has no selection.
    cBoxMCS->ItemIndex = cBoxMCS->Items->IndexOf(m_strMCS);

    // Run by hand to fill the rate list and show the bands of the selected mode. It copies the MCS
    // text from its box, so the MCS list must be filled and selected before this.
    cBoxWirelessModeChange(cBoxWirelessMode);

    // Apply compares with these; they are the values the boxes show.
    m_nEntryRegion = SelectedValue(cBox24GHz);
    m_nEntryRegionABand = SelectedValue(cBox5GHz);
    m_nEntryModeIndex = SelectedValue(cBoxWirelessMode);
    // Apply turns this text into the old PHY code when it flushes the network list.
    m_strPrevWirelessMode = m_strWirelessMode;
    TimerAdvancedEnable80211N->Enabled = true;
    DebugLog(3, "[QnUI] <-- TFrameAdvancedWireless::OnEnterPage\n");
}

// Never holds the user on the page, even when changes have not been applied.
bool TFrameAdvancedWireless::OnLeavePage(int)
{
    return true;
}

// ---- Handlers ----

void TFrameAdvancedWireless::cBoxWirelessModeChange(TObject *Sender)
{
    // Starts from an empty rate list and a hidden HT panel, then brings back what the selected
    // mode needs. The MCS text is saved first so m_strMCS matches the box.
    m_strMCS = cBoxMCS->Text;
    cBoxTxRate->Items->Clear();
    panelHTSettings->Visible = false;
    rBtnBWAuto->Visible = false;

    m_nModeIndex = SelectedValue(cBoxWirelessMode);
    m_strWirelessMode = m_nModeIndex == 0   ? UIStr(STR_24GHZ)
                        : m_nModeIndex == 1 ? UIStr(STR_24GHZ5GHZ)
                                            : UIStr(STR_5GHZ);
    const int code = ModeTextToPhyMode(m_strWirelessMode);

    // The codes of both bands pass both tests, so a dual mode shows both region lists; a
    // single-band code hides the other band's list.
    const bool has24 = code != kPhy5 && code != kPhy5N;
    const bool has5 = code != kPhy24 && code != kPhy24N;
    lbl24GHzTxt->Visible = has24;
    cBox24GHz->Visible = has24;
    lbl5GHzTxt->Visible = has5;
    cBox5GHz->Visible = has5;

    FillRateList(code);
    // Protection concerns the 2.4 GHz band, so a mode with 5 GHz alone and no 11n resets it to
    // Auto.
    if (code == kPhy5)
        m_nBGProtection = 0;

    if (IsHTCode(code))
        UpdateHTControls(QNWLAPI.bHTSetting == 1, code);

    // A rate the new mode lacks falls back to the first item, Auto. Going from 2.4 GHz at 11 to 5
    // GHz without 11n, for example, finds no 11 in kRates5 and sets m_nTxRate to 0. With an HT
    // code the list is empty, so nothing is selected and the rate also becomes 0.
    if (!SelectValue(cBoxTxRate, m_nTxRate)) {
        cBoxTxRate->ItemIndex = cBoxTxRate->Items->Count > 0 ? 0 : -1;
        m_nTxRate = 0;
    }
}

// The index can be stored as it is because the kProtection values equal their positions.
void TFrameAdvancedWireless::cBoxBGProtectionChange(TObject *Sender)
{
    m_nBGProtection = cBoxBGProtection->ItemIndex;
}

void TFrameAdvancedWireless::cBoxTxRateChange(TObject *Sender)
{
    m_nTxRate = SelectedValue(cBoxTxRate);
}

// Stores the choice without touching the adapter; WriteAdvanceConfig sends it when Apply is
// pressed.
void TFrameAdvancedWireless::chBoxTXBurstClick(TObject *Sender)
{
    m_bTxBurst = chBoxTXBurst->Checked ? 1 : 0;
}

void TFrameAdvancedWireless::chBoxTCPWindowSizeClick(TObject *Sender)
{
    m_bTcpWindowSize = chBoxTCPWindowSize->Checked ? 1 : 0;
}

void TFrameAdvancedWireless::chBoxFastRoamingClick(TObject *Sender)
{
    if (chBoxFastRoaming->Checked) {
        editDbm->Enabled = true;
        m_bFastRoaming = 1;
    } else {
        // Apply checks the threshold even while fast roaming is off and would refuse an empty box,
        // so a valid value is filled in before the box is disabled.
        if (editDbm->GetText().empty())
            editDbm->Text = "-70";
        editDbm->Enabled = false;
        m_bFastRoaming = 0;
    }
}

void TFrameAdvancedWireless::chBoxAuthenticationStatusClick(TObject *Sender)
{
    m_bShowAuthStatus = chBoxAuthenticationStatus->Checked ? 1 : 0;
}

// Picks the bandwidth button that suits the newly chosen 2.4 GHz region. A label without a channel
// range, such as a region shown only as its number, leaves the buttons as they are.
void TFrameAdvancedWireless::cBox24GHzChange(TObject *Sender)
{
    int first = 0, last = 0;
    if (!ParseRegionChannelRange(cBox24GHz->Text, first, last))
        return;
    LONG mode = 0;
    QnCall(QNWLAPI.QNWL_QueryWirelessMode, &mode);
    // The mode comes from the adapter here and not from the page, so the 40 MHz permission is
    // checked for the band actually in use.
    const bool fortyNotAllowed = ((mode == 7 || mode == kPhy24N) && QNWLAPI.bAllowBW40InBGBand == 0) ||
                                 (mode == kPhy5N && QNWLAPI.bAllowBW40InABand == 0);
    int bw = 1;
    // A 40 MHz pair needs channels four numbers apart. "3: CH10-13" spans 13 - 10 = 3 and gets 20
    // MHz, "4: CH14" spans 0, and "6: CH3-9" spans 6 and passes this test.
    if (fortyNotAllowed || last - first < 4) {
        bw = 0;
    } else if (QNWLAPI.bSelect11nDialog == 1) {
        // The stored bandwidth is consulted only when the 11n choice is offered. Otherwise, or if
        // the read fails, Auto is preferred.
        ADVANCE_CONFIG_DATA stored{};
        if (QnCall(QNWLAPI.QNWL_ReadConfigData, &stored) == 1)
            bw = static_cast<int>(QnGetBits(stored.TransmitSetting, TRANSMIT_BW));
    }
    // A band too narrow for a 40 MHz channel pair shows 20 MHz at once.
    if (bw == 0)
        rBtnBW20->Checked = true;
    else if (rBtnBWAuto->Enabled)
        rBtnBWAuto->Checked = true;
}

// Stores 0 for this button and 1 for the GF button. The values 2 and 3 are legacy modes that come
// from the stored configuration and have no button of their own.
void TFrameAdvancedWireless::rBtnHTModeMMClick(TObject *Sender)
{
    if (rBtnHTModeMM->Checked)
        m_nHTMode = 0;
}

void TFrameAdvancedWireless::rBtnHTModeGFClick(TObject *Sender)
{
    if (rBtnHTModeGF->Checked)
        m_nHTMode = 1;
}

void TFrameAdvancedWireless::rBtnBW20Click(TObject *Sender)
{
    if (rBtnBW20->Checked)
        m_nBW = 0;
    // Makes the next Apply go on to reconnect even when region and mode are unchanged, since the
    // bandwidth takes part in the connection.
    m_bHTChanged = 1;
}

void TFrameAdvancedWireless::rBtnBWAutoClick(TObject *Sender)
{
    if (rBtnBWAuto->Checked)
        m_nBW = 1;
    m_bHTChanged = 1;
}

// Unlike the bandwidth handlers, this does not set m_bHTChanged: a new guard interval alone is
// written by Apply without joining the network again.
void TFrameAdvancedWireless::rBtnGILongClick(TObject *Sender)
{
    if (rBtnGILong->Checked)
        m_nShortGI = 0;
}

void TFrameAdvancedWireless::rBtnGIAutoClick(TObject *Sender)
{
    if (rBtnGIAuto->Checked)
        m_nShortGI = 1;
}

void TFrameAdvancedWireless::rBtnSTBCNoneClick(TObject *Sender)
{
    if (rBtnSTBCNone->Checked)
        m_nSTBC = 0;
}

void TFrameAdvancedWireless::rBtnSTBCAutoClick(TObject *Sender)
{
    if (rBtnSTBCAuto->Checked)
        m_nSTBC = 1;
}

// Switches between HT settings and fixed rates by changing flags in the shared QNWLAPI, so the
// effect reaches beyond this page's members. Ticking hides the rate box, and the HT panel appears
// on a later timer tick. Unticking hides the panel at once and also clears bHTSetting, so the
// timer does not bring it back.
void TFrameAdvancedWireless::chBox11NModeClick(TObject *Sender)
{
    m_bHTChanged = 1;
    if (chBox11NMode->Checked) {
        QNWLAPI.bTxRate = 0;
        lblTxRateTxt->Visible = false;
        cBoxTxRate->Visible = false;
    } else {
        QNWLAPI.bTxRate = 1;
        QNWLAPI.bHTSetting = 0;
        lblTxRateTxt->Visible = true;
        cBoxTxRate->Visible = true;
    }
    if (!Supports11n() || !chBox11NMode->Checked)
        panelHTSettings->Visible = false;
}

void TFrameAdvancedWireless::TimerAdvancedEnable80211NTimer(TObject *Sender)
{
    // The timer is stopped during the update and started again at the end, so a tick cannot begin
    // while the previous one is still at work.
    TimerAdvancedEnable80211N->Enabled = false;
    const int code = ModeTextToPhyMode(m_strWirelessMode);
    // The panel also shows when the user has ticked the offered 11n box, even if bHTSetting is not
    // 1. For codes without HT the tick changes nothing.
    if (IsHTCode(code))
        UpdateHTControls(QNWLAPI.bHTSetting == 1 || (QNWLAPI.bSelect11nDialog == 1 && chBox11NMode->Checked), code);
    TimerAdvancedEnable80211N->Enabled = true;
}

void TFrameAdvancedWireless::TimerAdvancedScanTimer(TObject *Sender)
{
    // Turned off before the rescan, so each time Apply starts this timer it causes one scan.
    TimerAdvancedScan->Enabled = false;
    if (FormSiteSurvey)
        FormSiteSurvey->BtnSiteSurveyRescanClick(FormSiteSurvey);
}

// Checks the threshold, gathers the choices, writes them, and then reconnects only if something
// that affects the connection changed. The reconnect differs by system: before Vista the page
// drives it itself, later systems go through the WLAN service or the action queue.
void TFrameAdvancedWireless::BtnApplyClick(TObject *Sender)
{
    m_bApplying = 0;
    m_strMCS = cBoxMCS->Text;

    int dbm = 0;
    // Accepts whole numbers from -90 to -40 inclusive, whether or not fast roaming is on. A
    // refusal comes before anything is written, so the stored configuration stays as it was.
    if (!ParseInt(editDbm->Text, dbm) || dbm < -90 || dbm > -40) {
        ShowMessageBox(UIStr(STR_INVALID_DBM), 0);
        return;
    }
    m_nRoamDbm = dbm;

    m_nCountryRegion = SelectedValue(cBox24GHz);
    m_nCountryRegionABand = SelectedValue(cBox5GHz);

    // The main window's mode counts here, not the hidden mode box, since the mode may have been
    // changed there after this page was entered.
    if (IMainWindow *main = MainWindow())
        m_strWirelessMode = main->WirelessMode();
    m_nModeIndex = m_strWirelessMode == UIStr(STR_24GHZ) ? 0 : m_strWirelessMode == UIStr(STR_24GHZ5GHZ) ? 1 : 2;
    DebugLog(3, "[QnUI] TFrameAdvancedWireless::BtnApplyClick() m_strWirelessMode = %s\n", m_strWirelessMode.c_str());

    // The old code must be worked out before m_strPrevWirelessMode takes the new text, or both
    // codes would be the same.
    const int oldCode = ModeTextToPhyMode(m_strPrevWirelessMode);
    const int newCode = ModeTextToPhyMode(m_strWirelessMode);
    m_strPrevWirelessMode = m_strWirelessMode;

    // The buttons are read again here, so what is written matches what the user sees even if a
    // member was changed by something other than a click.
    m_nHTMode = rBtnHTModeMM->Checked ? 0 : 1;
    m_nBW = rBtnBW20->Checked ? 0 : 1;
    m_nShortGI = rBtnGILong->Checked ? 0 : 1;
    m_nSTBC = rBtnSTBCNone->Checked ? 0 : 1;

    // Both steps come before the test for a reconnect: rate, burst, protection and roaming must be
    // saved even when the connection is left alone.
    WriteAdvanceConfig();
    ApplyCountryRegion();

    // The entry values are those of the last page entry or the last Apply that went past this
    // point. Changing only the TX rate, for example, stops here, with the setting written and the
    // link undisturbed.
    if (m_nModeIndex == m_nEntryModeIndex && m_nCountryRegion == m_nEntryRegion &&
        m_nCountryRegionABand == m_nEntryRegionABand && m_bHTChanged != 1)
        return;

    // OnApplyNowForXP does nothing unless this is 1, so it must be set before that call.
    m_bApplying = 1;
    m_bHTChanged = 0;
    // Passes the codes of the mode before and after the change. Going from 2.4 GHz to both bands
    // with 11n in use but no 802.11ac passes 9 and 5.
    QnCall(QNWLAPI.QNWL_FlushBSSIDList, static_cast<LONG>(oldCode), static_cast<LONG>(newCode));

    if (QNWLAPI.nWinOS < QNWL_WINOS_VISTA) {
        OnApplyNowForXP();
        if (FormSiteSurvey)
            FormSiteSurvey->BtnSiteSurveyRescanClick(FormSiteSurvey);
    } else {
        const WLAN_STATUS status = QueryLinkStatus();
        if (status.status == QnStatus_Connected) {
            ReconnectThroughService(status);
        } else {
            DebugLog(3, "[QnUI] wLanStatus.status is not QnStatus_Connected\n");
            // Both flags start at 0, so without an answer from the library the profile is queued
            // as usual.
            ULONG wps = 0;
            BOOL wifiDirect = 0;
            QnCall(QNWLAPI.QNWL_ReadWPSFlag, &wps);
            QnCall(QNWLAPI.QNWL_ReadWifiDirectFlag, &wifiDirect);
            // With the WPS and Wi-Fi Direct flags both set and the adapter not in station Wi-Fi
            // Direct mode, no profile is queued, so that activity is not interrupted.
            const bool keep = wps != 0 && wifiDirect != 0 &&
                              QnCall(QNWLAPI.QNWL_QueryOPMode) != static_cast<int>(OP_MODE_STA_WIFI_DIRECT);
            if (!keep) {
                DebugLog(3, "[QnUI] WPS flag is FALSE\n");
                if (IMainWindow *main = MainWindow()) {
                    WLANPROFILE *working = main->WorkingProfile();
                    working->bSetAdvance = 0;
                    m_Action.nType = ACTION_PROFILE;
                    // The action carries the address of the main window's working profile as an
                    // integer, so the profile must stay in place until the action has run.
                    m_Action.ulData = reinterpret_cast<uintptr_t>(working);
                    main->InsertAction(m_Action.nType, m_Action.ulData);
                }
            }
        }
        // Concerns only an adapter that is station and access point at once. The function pointer
        // is tested because it is called directly further down, not through QnCall.
        if (QNWLAPI.nWinOS >= QNWL_WINOS_HOSTED &&
            QnCall(QNWLAPI.QNWL_QueryOPMode) == static_cast<int>(OP_MODE_APCLIENT) &&
            QNWLAPI.QNWL_HostedNetworkStopUsingAndSetup) {
            SOFTAP_CONFIG config{};
            QnCall(QNWLAPI.QNWL_ReadExtAPConfig, &config);
            // The hosted network is restarted with its stored configuration. A failure is only
            // logged, and the rest of Apply goes on.
            if (QNWLAPI.QNWL_HostedNetworkStopUsingAndSetup(config) != 1)
                DebugLog(3, "[QnUI] Stop and Start Host Fail!\n");
        }
        // The rescan waits one timer interval so that the reconnect started above gets a head
        // start.
        TimerAdvancedScan->Enabled = true;
    }

    // The applied values become the new reference, so pressing Apply again without a change ends
    // at the comparison above.
    m_nEntryRegion = m_nCountryRegion;
    m_nEntryRegionABand = m_nCountryRegionABand;
    m_nEntryModeIndex = m_nModeIndex;
}

// ---- Apply steps ----

void TFrameAdvancedWireless::WriteAdvanceConfig()
{
    // Collects the page's settings into one structure and writes it in a single call. The members
    // must already hold the region, mode and HT choices, which BtnApplyClick sees to; the rate,
    // MCS and protection are read from their boxes here.
    m_strMCS = cBoxMCS->Text;
    m_nTxRate = SelectedValue(cBoxTxRate);
    const int code = ModeTextToPhyMode(m_strWirelessMode);
    // Protection is written as 0 for 5 GHz without 11n. Otherwise the list position is the value,
    // and a box without a selection (-1) becomes 0, Auto.
    if (code == kPhy5 && QnCall(QNWLAPI.QNWL_Is80211ASupport) != 0)
        m_nBGProtection = 0;
    else
        m_nBGProtection = std::max(cBoxBGProtection->GetItemIndex(), 0);

    const CCX2_CONTROL word = RoamingWord();
    ADVANCE_CONFIG_DATA cfg{};
    // The flags are refreshed just before they decide which regions may be written.
    QnCall(QNWLAPI.QNWL_QueryCountryRegion, &m_nRegionPacked, &m_b5GHzRegionSettable, &m_b24GHzRegionSettable);
    cfg.BGProtection = static_cast<ULONG>(m_nBGProtection);
    cfg.CCX2Control = word;
    // A band whose region is fixed by the adapter is stored as 0. ReadConfigData ignores that 0
    // and takes such a region from the adapter's packed value.
    cfg.CountryRegion = m_b24GHzRegionSettable ? static_cast<ULONG>(m_nCountryRegion) : 0;
    cfg.CountryRegionABand = m_b5GHzRegionSettable ? static_cast<ULONG>(m_nCountryRegionABand) : 0;
    cfg.ShowAuthStatus = static_cast<ULONG>(m_bShowAuthStatus);
    cfg.TransRate = static_cast<ULONG>(m_nTxRate);
    cfg.TXBurst = static_cast<ULONG>(m_bTxBurst);
    cfg.WirelessMode = static_cast<ULONG>(code);
    cfg.EnableTcpWindowSize = static_cast<ULONG>(m_bTcpWindowSize);
    // Without 11n support the transmit word stays 0.
    if (Supports11n()) {
        DWORD t = 0;
        t = QnSetBits(t, TRANSMIT_PhyMode, static_cast<DWORD>(code));
        t = QnSetBits(t, TRANSMIT_MCS, static_cast<DWORD>(TextToMcs(m_strMCS)));
        t = QnSetBits(t, TRANSMIT_BW, static_cast<DWORD>(m_nBW));
        t = QnSetBits(t, TRANSMIT_ShortGI, static_cast<DWORD>(m_nShortGI));
        t = QnSetBits(t, TRANSMIT_STBC, static_cast<DWORD>(m_nSTBC));
        t = QnSetBits(t, TRANSMIT_TRANSNO, 2);
        t = QnSetBits(t, TRANSMIT_EXTCHA, static_cast<DWORD>(m_nExtCha));
        // One member feeds two fields: 0 and 1 go to HTMODE, 2 and 3 to LEGACYMODE, with the other
        // field set to 0. A member of 3, for instance, gives HTMODE 0 and LEGACYMODE 3, and
        // ReadConfigData turns that back into 3.
        const bool legacy = m_nHTMode == 2 || m_nHTMode == 3;
        t = QnSetBits(t, TRANSMIT_HTMODE, legacy ? 0 : static_cast<DWORD>(m_nHTMode));
        t = QnSetBits(t, TRANSMIT_LEGACYMODE, legacy ? static_cast<DWORD>(m_nHTMode) : 0);
        cfg.TransmitSetting = t;
    }
    QnCall(QNWLAPI.QNWL_WriteAdvanceCfgData, cfg);
}

void TFrameAdvancedWireless::ApplyCountryRegion()
{
    // Has the adapter check its region and then hands over the roaming word. BtnApplyClick calls
    // this after WriteAdvanceConfig, so the new region is already stored when the check runs.
    m_strMCS = cBoxMCS->Text;
    const CCX2_CONTROL word = RoamingWord();
    QnCall(QNWLAPI.QNWL_QueryCountryRegion, &m_nRegionPacked, &m_b5GHzRegionSettable, &m_b24GHzRegionSettable);
    QnCall(QNWLAPI.QNWL_VerifyCountryRegion);
    HandOverCCXWord(word);
}

void TFrameAdvancedWireless::OnApplyNowForXP()
{
    // Lets the disconnect below happen only during an Apply that has found a change to the
    // connection.
    if (m_bApplying != 1)
        return;
    DebugLog(3, "[QnUI] OnApplyNowForXP:  Set OID_802_11_DISASSOCIATE\n");
    QnCall(QNWLAPI.QNWL_Disconnect);
    if (IMainWindow *main = MainWindow()) {
        WLANPROFILE *working = main->WorkingProfile();
        // Leaves the adapter a moment after the disconnect before the next join is prepared.
        DelayMs(100);
        // When Windows' zero configuration does not own the adapter, the whole profile is joined
        // again. When it does, only the BSSID or SSID is passed on.
        if (QnCall(QNWLAPI.QNWL_IsZeroConfig) != QNWL_ZERO_CONFIG_OWNS_ADAPTER) {
            // Cleared before the copy so that the page's buffer, which the action points to,
            // carries the cleared flag too.
            working->bSetAdvance = 0;
            main->CopyProfileData(m_pProfileBuf, working);
            m_Action.nType = ACTION_PROFILE;
            m_Action.ulData = reinterpret_cast<uintptr_t>(m_pProfileBuf);
            // A profile tied to one BSSID has to be found again by a scan after the region or mode
            // changed; one that goes by name can be queued at once.
            if (working->bBssid != 0) {
                if (FormSiteSurvey) {
                    // The survey queues the action once its scan has seen the BSSID.
                    FormSiteSurvey->m_AfterScanAction = m_Action;
                    // The action and this flag must be in place before the rescan starts, or the
                    // scan could end without connecting.
                    FormSiteSurvey->m_bConnectAfterScan = 1;
                    DebugLog(3, "[QnUI] Switch country region, do scan before connect BSSID!\n");
                    FormSiteSurvey->BtnSiteSurveyRescanClick(FormSiteSurvey);
                }
            } else {
                main->InsertAction(m_Action.nType, m_Action.ulData);
            }
        } else {
            // An address of all zero bytes counts as not set, so the BSSID join needs both the
            // flag and at least one nonzero byte.
            const bool bssidSet =
                std::any_of(std::begin(working->BSSID), std::end(working->BSSID), [](UCHAR b) { return b != 0; });
            if (working->bBssid != 0 && bssidSet) {
                m_Action.nType = ACTION_BSSID;
                m_Action.ulData = reinterpret_cast<uintptr_t>(working->BSSID);
                main->InsertAction(m_Action.nType, m_Action.ulData);
            } else if (working->bBssid == 0 && working->SSID.SsidLength != 0) {
                m_Action.nType = ACTION_SSID;
                m_Action.ulData = reinterpret_cast<uintptr_t>(&working->SSID);
                main->InsertAction(m_Action.nType, m_Action.ulData);
            } else {
                // Reached when neither a usable BSSID nor an SSID is known, including a set BSSID
                // flag with an all-zero address. A zero-filled name of 32 bytes, the longest an
                // SSID may be, is set in place of a real network.
                NDIS_802_11_SSID none{};
                none.SsidLength = 32;
                QnCall(QNWLAPI.QNWL_SetSSID, none);
                CCX2_CONTROL word{};
                // The CCX word is set again only if it could be read, so a failed read does not
                // overwrite the adapter's value with zeros.
                if (QnCall(QNWLAPI.QNWL_ReadCCX2Cont, &word) != 0)
                    QnCall(QNWLAPI.QNWL_SetCCXInfo, 1, word);
            }
        }
    }
    // An open profile editor reads the station configuration again, since Apply may have changed
    // what it shows.
    if (FormProfileEdit)
        FormProfileEdit->QueryStaConfigValue(FormProfileEdit->m_nStaConfigValue);
}

// ---- HT controls ----

void TFrameAdvancedWireless::UpdateHTControls(bool on, int code)
{
    // Shows or hides the rate, protection and HT controls for an HT mode. It runs on mode changes
    // and on timer ticks, so it must give the same result when repeated. The rate list is emptied
    // because HT modes are set by MCS instead of by a fixed rate.
    cBoxTxRate->Items->Clear();
    const bool n = Supports11n();
    bool rate;
    // With bTxRate at 1 the rate box is hidden only when 11n is both supported and ticked;
    // otherwise it shows only on adapters without 11n.
    if (QNWLAPI.bTxRate == 1)
        rate = !(n && chBox11NMode->Checked);
    else
        rate = !n;
    lblTxRateTxt->Visible = rate;
    cBoxTxRate->Visible = rate;
    const bool protection = QNWLAPI.bBgProtection == 1 || !n;
    lblBGProtectionTxt->Visible = protection;
    cBoxBGProtection->Visible = protection;
    panelHTSettings->Visible = on;
    if (on) {
        rBtnBWAuto->Visible = true;
        const bool legacy = m_nHTMode == 2 || m_nHTMode == 3;
        // Auto bandwidth can be chosen unless the single band in use forbids 40 MHz or a legacy
        // mode is set. The dual codes 5 and 11 meet neither test and leave it enabled.
        bool enabled = true;
        if (code == 7 || code == kPhy24N)
            enabled = !(QNWLAPI.bAllowBW40InBGBand == 0 || legacy);
        else if (code == kPhy5N)
            enabled = !(QNWLAPI.bAllowBW40InABand == 0 || legacy);
        rBtnBWAuto->Enabled = enabled;
    } else {
        rBtnBWAuto->Visible = false;
    }
}

// The result depends on the 11n box as well as the text: 2.4 GHz gives 9 when 11n is in use and 0
// when it is not. Texts are compared with the translated strings, so the argument must come from
// UIStr in the current language. An unknown text gives 0, the 2.4 GHz code.
int TFrameAdvancedWireless::ModeTextToPhyMode(const std::string &text)
{
    const bool n = Uses11n();
    if (text == UIStr(STR_24GHZ))
        return n ? kPhy24N : kPhy24;
    if (text == UIStr(STR_5GHZ))
        return n ? kPhy5N : kPhy5;
    if (text == UIStr(STR_24GHZ5GHZ)) {
        if (!n)
            return kPhyDual;
        // 802.11ac is asked about only for the dual mode; 5 GHz alone gives the 11n code even on
        // an adapter with 802.11ac.
        return QnCall(QNWLAPI.QNWL_Is80211ACSupport) == 1 ? kPhyDualAC : kPhyDualN;
    }
    return 0;
}

// Drops the 11n part: 0 and 9 both become the 2.4 GHz text. Dual codes also become 2.4 GHz when
// the adapter has no 5 GHz support, and so do unknown codes.
std::string TFrameAdvancedWireless::PhyModeToModeText(int code)
{
    switch (code) {
    case kPhy5:
    case kPhy5N: return UIStr(STR_5GHZ);
    case kPhyDual:
    case kPhyDualN:
    case kPhyDualAC: return QnCall(QNWLAPI.QNWL_Is80211ASupport) != 0 ? UIStr(STR_24GHZ5GHZ) : UIStr(STR_24GHZ);
    default: return UIStr(STR_24GHZ);
    }
}

// ---- Lists and stored settings ----

void TFrameAdvancedWireless::BuildCountryRegionLists()
{
    // The lists of models 0 and 1 go in first, so they remain in place if the model cannot be read
    // or lies outside 2 to 8.
    cBox24GHz->Items->Clear();
    cBox5GHz->Items->Clear();
    FillTexts(cBox24GHz, kRegions24Model01, std::size(kRegions24Model01));
    FillTexts(cBox5GHz, kRegions5Model01, std::size(kRegions5Model01));

    LONG model = 0;
    if (QnCall(QNWLAPI.QNWL_GetCurrentDeviceModel, &model) == 0 || model < 2 || model > 8)
        return;
    LONG max24 = 0, max5 = 0;
    QnCall(QNWLAPI.QNWL_GetMaxCountryRegion, &max24, &max5);
    // The adapter reports the highest region number, so one is added to get a row count: 5 shows
    // the six rows 0 to 5. Zero or less, or a number beyond the table, shows all rows. Testing for
    // zero or less first also keeps a negative number out of the unsigned cast.
    const auto rows = [](LONG max, size_t length) {
        return max <= 0 || static_cast<size_t>(max) >= length ? length : static_cast<size_t>(max) + 1;
    };
    cBox24GHz->Items->Clear();
    cBox5GHz->Items->Clear();
    FillTexts(cBox24GHz, kRegions24Model28, rows(max24, std::size(kRegions24Model28)));
    if (model >= 4) {
        FillTexts(cBox5GHz, kRegions5Model48, rows(max5, std::size(kRegions5Model48)));
        return;
    }
    // Models 2 and 3: nine rows of the long list, then two of their own.
    const char *texts[std::size(kRegions5Model23Extra) + 9];
    size_t n = 0;
    for (size_t i = 0; i < 9; ++i)
        texts[n++] = kRegions5Model48[i];
    for (const char *extra : kRegions5Model23Extra)
        texts[n++] = extra;
    FillTexts(cBox5GHz, texts, rows(max5, n));
}

void TFrameAdvancedWireless::ReadConfigData()
{
    // Turns the stored configuration into members and sets some of the controls directly. If it
    // cannot be read, the adapter's own values are used, and members ReadDefaultConfig does not
    // set, such as the roaming threshold, keep their values.
    ADVANCE_CONFIG_DATA cfg{};
    if (QnCall(QNWLAPI.QNWL_ReadConfigData, &cfg) == 0) {
        ReadDefaultConfig();
        return;
    }
    std::string mainMode = m_strWirelessMode;
    if (IMainWindow *main = MainWindow())
        mainMode = main->WirelessMode();
    // Going from text to code and back corrects a mode the adapter cannot offer: both bands on an
    // adapter without 5 GHz support comes back as 2.4 GHz.
    const int code = ModeTextToPhyMode(mainMode);
    m_strWirelessMode = PhyModeToModeText(code);
    m_bTcpWindowSize = cfg.EnableTcpWindowSize != 0 ? 1 : 0;

    if (Supports11n()) {
        const DWORD t = cfg.TransmitSetting;
        // Where 40 MHz is not allowed in the single band in use, the stored bandwidth is overruled
        // and 20 MHz is taken.
        const bool no40 = (QNWLAPI.bAllowBW40InBGBand == 0 && (code == 7 || code == kPhy24N)) ||
                          (QNWLAPI.bAllowBW40InABand == 0 && code == kPhy5N);
        m_nBW = no40 ? 0 : static_cast<int>(QnGetBits(t, TRANSMIT_BW));
        m_nShortGI = static_cast<int>(QnGetBits(t, TRANSMIT_ShortGI));
        m_nSTBC = static_cast<int>(QnGetBits(t, TRANSMIT_STBC));
        m_nExtCha = static_cast<int>(QnGetBits(t, TRANSMIT_EXTCHA));
        m_strMCS = McsToText(static_cast<int>(QnGetBits(t, TRANSMIT_MCS)));
        // The reverse of the split in WriteAdvanceConfig: a legacy field of 2 or 3 wins, and any
        // other value means the HT mode field counts.
        const int legacy = static_cast<int>(QnGetBits(t, TRANSMIT_LEGACYMODE));
        m_nHTMode = legacy == 2 || legacy == 3 ? legacy : static_cast<int>(QnGetBits(t, TRANSMIT_HTMODE));
    }

    m_bTxBurst = cfg.TXBurst != 0 ? 1 : 0;
    chBoxTXBurst->Checked = m_bTxBurst != 0;
    m_nBGProtection = static_cast<int>(cfg.BGProtection);
    // The packed region holds the 2.4 GHz region in its low byte and the 5 GHz region in the next,
    // with the top bit of each masked off. 0x0701 gives region 1 for 2.4 GHz and region 7 for 5
    // GHz. The stored value counts only for a band that can be set.
    m_nCountryRegion =
        m_b24GHzRegionSettable ? static_cast<int>(cfg.CountryRegion & 0x7F) : static_cast<int>(m_nRegionPacked & 0x7F);
    m_nCountryRegionABand = m_b5GHzRegionSettable ? static_cast<int>(cfg.CountryRegionABand & 0x7F)
                                                  : static_cast<int>((m_nRegionPacked >> 8) & 0x7F);
    m_nTxRate = std::max(static_cast<int>(cfg.TransRate), 0);
    // The rate list may still be empty or belong to another mode here. OnEnterPage later runs
    // cBoxWirelessModeChange, which fills it and selects m_nTxRate again.
    SelectValue(cBoxTxRate, m_nTxRate);
    m_bShowAuthStatus = cfg.ShowAuthStatus != 0 ? 1 : 0;
    chBoxAuthenticationStatus->Checked = m_bShowAuthStatus != 0;

    const DWORD word = cfg.CCX2Control.word;
    m_bFastRoaming = QnGetBits(word, CCX2_FastRoamEnable) != 0 ? 1 : 0;
    chBoxFastRoaming->Checked = m_bFastRoaming != 0;
    // The word keeps the threshold without its sign: 65 is read as -65. A value outside the range
    // Apply accepts, such as 0 from a word never set, becomes -70.
    m_nRoamDbm = -static_cast<int>(QnGetBits(word, CCX2_dBmToRoam));
    if (m_nRoamDbm < -90 || m_nRoamDbm > -40)
        m_nRoamDbm = -70;
    char text[16];
    std::snprintf(text, sizeof text, "%i", m_nRoamDbm);
    editDbm->Text = text;
}

void TFrameAdvancedWireless::ReadDefaultConfig()
{
    // Takes mode, burst, protection and both regions from the adapter's current state instead of
    // the stored configuration. HT, TX rate and roaming settings are left alone.
    LONG code = 0;
    QnCall(QNWLAPI.QNWL_QueryWirelessMode, &code);
    m_strWirelessMode = PhyModeToModeText(static_cast<int>(code));
    QT_802_11_STA_CONFIG sta{};
    QnCall(QNWLAPI.QNWL_QuerySTAConfig, &sta);
    m_bTxBurst = sta.EnableTxBurst != 0 ? 1 : 0;
    // The box shows what Apply will write.
    chBoxTXBurst->Checked = m_bTxBurst != 0;
    m_nBGProtection = static_cast<int>(sta.UseBGProtection);
    QnCall(QNWLAPI.QNWL_QueryCountryRegion, &m_nRegionPacked, &m_b5GHzRegionSettable, &m_b24GHzRegionSettable);
    // Both regions come from the packed value, even for a band that can be set, because no stored
    // value is used here.
    m_nCountryRegion = static_cast<int>(m_nRegionPacked & 0x7F);
    m_nCountryRegionABand = static_cast<int>((m_nRegionPacked >> 8) & 0x7F);
}

std::string TFrameAdvancedWireless::McsToText(int mcs)
{
    return mcs == MCS_AUTO ? UIStr(STR_AUTO) : std::to_string(mcs);
}

// The reverse of McsToText. An empty text, as from a box without a selection, counts as Auto, so a
// stored MCS missing from the list is written back as Auto.
int TFrameAdvancedWireless::TextToMcs(const std::string &text)
{
    if (text.empty() || text == UIStr(STR_AUTO))
        return MCS_AUTO;
    return std::atoi(text.c_str());
}

// Reads the channels after the first "CH" in a list label: "1: CH1-13" gives 1 and 13. A label
// without "CH", or without a number after it, returns false with both results untouched.
bool TFrameAdvancedWireless::ParseRegionChannelRange(const std::string &text, int &first, int &last)
{
    const size_t at = text.find("CH");
    if (at == std::string::npos)
        return false;
    const char *p = text.c_str() + at + 2;
    const char *end = text.c_str() + text.size();
    while (p < end && *p == ' ')
        ++p;
    auto [afterFirst, e1] = std::from_chars(p, end, first);
    if (e1 != std::errc())
        return false;
    // A label with one channel has the same first and last: "4: CH14" gives 14 and 14.
    last = first;
    if (afterFirst < end && *afterFirst == '-') {
        auto [afterLast, e2] = std::from_chars(afterFirst + 1, end, last);
        if (e2 != std::errc())
            return false;
    }
    return true;
}

// ---- Private helpers ----

bool TFrameAdvancedWireless::Supports11n()
{
    return QnCall(QNWLAPI.QNWL_Is80211NSupport) != 0;
}

// Tells whether 11n is in use, not just supported. When the 11n choice is offered the box decides;
// otherwise support alone is enough.
bool TFrameAdvancedWireless::Uses11n()
{
    return Supports11n() && (QNWLAPI.bSelect11nDialog != 1 || chBox11NMode->Checked);
}

void TFrameAdvancedWireless::FillMCSList()
{
    cBoxMCS->Items->Clear();
    UCHAR antennas = 0;
    // The two halves of the byte count the antennas for each direction, so only 0x33 gives the
    // full list. 0x23, or a failed query, gives the short one.
    const bool three =
        QnCall(QNWLAPI.QNWL_QueryAntennaNumber, &antennas) != 0 && (antennas & 0x0F) == 3 && (antennas >> 4) == 3;
    const size_t count = three ? std::size(kMcsValues) : kMcsShortList;
    for (size_t i = 0; i < count; ++i)
        AddValueItem(cBoxMCS, McsToText(kMcsValues[i]), kMcsValues[i]);
}

void TFrameAdvancedWireless::FillRateList(int code)
{
    // An HT code matches no branch and leaves this span empty, so the list gets no items.
    std::span<const RateItem> items;
    if (code == kPhy24 || code == kPhyDual)
        items = kRates24;
    else if (code == kPhy5)
        items = kRates5;
    for (const RateItem &r : items)
        AddValueItem(cBoxTxRate, UIStr(r.text), r.value);
}

void TFrameAdvancedWireless::SetHTButtonsFromMembers()
{
    (m_nSTBC != 0 ? rBtnSTBCAuto : rBtnSTBCNone)->Checked = true;
    (m_nBW != 0 ? rBtnBWAuto : rBtnBW20)->Checked = true;
    (m_nShortGI == 1 ? rBtnGIAuto : rBtnGILong)->Checked = true;
    (m_nHTMode == 0 ? rBtnHTModeMM : rBtnHTModeGF)->Checked = true;
    // Set here together with the HT buttons because ReadConfigData reads the TCP window setting
    // into its member but does not set the box.
    chBoxTCPWindowSize->Checked = m_bTcpWindowSize != 0;
}

// Starts from the adapter's current word and changes only the two roaming fields, so the other CCX
// bits survive when the word is written back.
CCX2_CONTROL TFrameAdvancedWireless::RoamingWord()
{
    CCX2_CONTROL word{};
    QnCall(QNWLAPI.QNWL_ReadCCX2Cont, &word);
    if (m_bFastRoaming) {
        word.word = QnSetBits(word.word, CCX2_FastRoamEnable, 1);
        // The field takes the threshold without its sign, so -65 is stored as 65; ReadConfigData
        // puts the sign back.
        word.word = QnSetBits(word.word, CCX2_dBmToRoam, static_cast<DWORD>(std::abs(m_nRoamDbm)));
    } else {
        word.word = QnSetBits(word.word, CCX2_FastRoamEnable, 0);
        // With roaming off, 70 is stored whatever the box shows, so the next page entry shows -70.
        word.word = QnSetBits(word.word, CCX2_dBmToRoam, 70);
    }
    return word;
}
