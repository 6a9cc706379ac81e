// The advanced window, its pages and the radio test dialogs on the simulated
// adapter: the settings they write change what the world does.
#include "AdvancedFixture.h"

#include "advanced/ASManagementDialog.h"
#include "advanced/AddBlockAckPage.h"
#include "advanced/AdvancedForm.h"
#include "advanced/DeleteBlockAckPage.h"
#include "advanced/MFPTestForm.h"
#include "advanced/WapiCertRows.h"
#include "advanced/nSettingForm.h"
#include "advanced/nSettingPage.h"
#include "core/QnwlLib.h"
#include "shell/MainForm.h"
#include "station/ProfileEditForm.h"
#include "station/SiteSurveyForm.h"
#include "ui/ResourceForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QToolTip>
#include <QWidget>
#include <Qt>

#include <algorithm>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Scenarios built here share WinOS=51 and a RetryMs of 100, and the `world` lines are added after
// WinOS. A test that needs other values for these two, as the ad hoc one does, calls ScenarioText
// itself.
std::string Scenario(const std::string &adapter, const std::string &networks, const std::string &world = "")
{
    return shelltest::ScenarioText("WinOS=51\n" + world, "RetryMs=100\n", adapter, networks);
}

// An 802.11n home network on channel 6 with 40 MHz, and its profile.
const std::string kHome = "[AP.Home]\nSSID=Home\nBSSID=00:11:22:33:44:55\nChannel=6\nSignal=-40\n"
                          "Security=WPA2PSK\nCipher=AES\nKey=home-secret-1\nStandard=n\nWidth=40\n"
                          "[Profile.Home]\nSSID=Home\nSecurity=WPA2PSK\nCipher=AES\nKey=home-secret-1\n";

TEST(AdvancedTexts, SerialsRegionRangesAndPeerAddressesReadAsShown)
{
    struct Serial {
        std::vector<UCHAR> bytes;
        ULONG length;
        const char *text;
    };
    const Serial serials[] = {
        {{0x01, 0x02, 0x0A, 0x00}, 4, "01020A"}, // a trailing zero byte is left out
        {{0x7F}, 1, "7F"},
        {{}, 0, ""},
        {std::vector<UCHAR>(40, 0xAB), 40, "ABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABAB"},
    };
    for (const Serial &c : serials) {
        SCOPED_TRACE(c.text);
        // Each serial is copied into a zeroed 256-byte field, so whatever lies past its length
        // reads as zero and not as stray memory, and the expected text depends on the row alone.
        std::vector<UCHAR> field(256, 0);
        std::copy(c.bytes.begin(), c.bytes.end(), field.begin());
        EXPECT_EQ(WapiSerialText(field.data(), c.length), c.text);
    }

    struct Range {
        const char *text;
        bool found;
        int first, last;
    };
    // The number before the colon is the region and never a channel. "5: MKK, CH14" names a single
    // channel, so first and last are both 14; "7: CH5-13" has no region name and still gives 5 and
    // 13. "12" has no CH and so is no range, although it is a number.
    const Range ranges[] = {
        {"0: FCC, CH1-11", true, 1, 11},
        {"5: MKK, CH14", true, 14, 14},
        {"7: CH5-13", true, 5, 13},
        {"12", false, 0, 0},
    };
    for (const Range &r : ranges) {
        SCOPED_TRACE(r.text);
        int first = 0, last = 0;
        ASSERT_EQ(TFrameAdvancedWireless::ParseRegionChannelRange(r.text, first, last), r.found);
        // For a text without a range only the result counts. The zeros in that row are fillers and
        // are not compared with first and last.
        if (r.found) {
            EXPECT_EQ(first, r.first);
            EXPECT_EQ(last, r.last);
        }
    }

    BYTE mac[6];
    TForm80211nSetting::MacTextToBytes("00-0C-43-30-52-7F", mac);
    EXPECT_EQ(std::vector<BYTE>(mac, mac + 6), (std::vector<BYTE>{0x00, 0x0C, 0x43, 0x30, 0x52, 0x7F}));
    // The array still holds 30 52 7F in its last three bytes from the first call. Expecting zeros
    // there shows that a short text clears the bytes it does not name, so no part of an earlier
    // address can mix into a new one.
    TForm80211nSetting::MacTextToBytes("00-0C-43", mac);
    EXPECT_EQ(std::vector<BYTE>(mac, mac + 6), (std::vector<BYTE>{0x00, 0x0C, 0x43, 0, 0, 0}));
}

// Shared steps of the window tests: opening a page, waiting for a link, reading the survey list.
// They work on the global forms, so a scenario must have been started first;
// PageWithOneCertificate is the exception and starts its own.
class AdvancedWindow : public advtest::AdvancedTest {
protected:
    TFrameAdvancedWireless *Wireless() const { return FormAdvanced->FrameAdvancedWireless; }

    // The advanced window on its wireless page, as the hidden tab opens it.
    void OpenWireless()
    {
        // The wireless tab stays hidden, so its click handler is called directly. Show has to come
        // first: it puts the window on the certificate page and would undo a tab chosen earlier.
        FormAdvanced->Show();
        FormAdvanced->TabBtnWirelessClick(FormAdvanced->TabBtnWireless);
        // A failed ASSERT returns from this helper only; the test that called it runs on, with the
        // failure recorded.
        ASSERT_EQ(FormAdvanced->m_pCurrentPage, Wireless());
    }

    bool Connected(const char *ssid)
    {
        // The link counts as up only when it has an IP address too and carries the asked SSID, so
        // a link still waiting for its address, or one to another network, keeps the poll going.
        // The SSID is built from its length because an SSID need not end in a zero byte.
        return Pump([&] {
            const WLAN_STATUS st = WorldStatus();
            return st.status == QnStatus_Connected && st.localIP[0] != 0 &&
                   std::string(reinterpret_cast<const char *>(st.ssid.Ssid), st.ssid.SsidLength) == ssid;
        });
    }

    // The SSIDs the site survey lists.
    static std::vector<std::string> SurveySsids()
    {
        std::vector<std::string> out;
        TListView *list = FormSiteSurvey->lvApList;
        for (int i = 0; i < list->Items->Count; ++i) {
            TListItem *item = list->Items->Item[i];
            if (item->SubItems->Count > 0)
                out.push_back(item->SubItems->Strings[0]);
        }
        // Sorted, so tests compare what is listed and not the order of the rows; this is why
        // expected lists are written alphabetically, Edge before Near. Duplicates are kept, and a
        // network listed twice makes such a comparison fail.
        std::sort(out.begin(), out.end());
        return out;
    }

    // The certificate page, active, with one WAPI certificate installed and
    // no row chosen.
    TFrameAdvancedCertManagement *PageWithOneCertificate()
    {
        QNWLAPI.bSupportWAPI = 1;
        Start(Scenario("", ""));
        FormAdvanced->Show();
        EXPECT_TRUE(Activate(FormAdvanced));
        TFrameAdvancedCertManagement *page = FormAdvanced->FrameAdvancedCertManagement;
        // The pickers take paths from the front, so the order here must be that of the two Browse
        // clicks: the user certificate first, then the AS certificate.
        files.files = {Certificate("UserMY/Carol.pem"), Certificate("ROOT/QuenorTestCA.pem")};
        page->BtnSTACertBrowseClick(page->BtnSTACertBrowse);
        page->BtnASCertBrowseClick(page->BtnASCertBrowse);
        page->BtnInstallClick(page->BtnInstall);
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        // Callers therefore check the count again with ASSERT before they rely on the row.
        EXPECT_EQ(page->lvCertManagementList->Items->Count, 1);
        // Drops any choice the installation may have left, so the keyboard tests start from an
        // ItemIndex of -1.
        page->lvCertManagementList->Selected = nullptr;
        return page;
    }
};

TEST_F(AdvancedWindow, TabsAreOfferedBySwitchAndAdapterAndPackedFromTheHiddenWirelessTab)
{
    Start(Scenario("", ""));
    struct Case {
        const char *name;
        BOOL wapi, ccx, wmm, test;
        ULONG generation;
        std::vector<TQnImage * TFormAdvanced::*> shown; // left to right
    };
    // The second row has the WAPI switch on but chip generation 3, and expects no certificate tab:
    // the switch alone is not enough. CCX in the same row shows that the generation does not hold
    // back the other tabs.
    const Case cases[] = {
        {"nothing offered", 0, 0, 0, 0, 4, {}},
        {"WAPI on an older adapter", 1, 1, 0, 0, 3, {&TFormAdvanced::TabBtnCCX}},
        {"everything",
         1,
         1,
         1,
         1,
         4,
         {&TFormAdvanced::TabBtnCertCenter, &TFormAdvanced::TabBtnCCX, &TFormAdvanced::TabBtnWMM,
          &TFormAdvanced::TabBtnTest}},
        {"the test tab alone", 0, 0, 0, 1, 4, {&TFormAdvanced::TabBtnTest}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QNWLAPI.bSupportWAPI = c.wapi;
        QNWLAPI.bSupportCCX = c.ccx;
        QNWLAPI.bSupportWMM = c.wmm;
        QNWLAPI.bShowTestDialog = c.test;
        QNWLAPI.selectedAdapter.nChipGeneration = c.generation;
        // The tabs are worked out when the window is shown. Without hiding it first, the second
        // and later cases would still have the tabs of the case before.
        FormAdvanced->Hide();
        FormAdvanced->Show();
        EXPECT_FALSE(FormAdvanced->TabBtnWireless->Visible);
        EXPECT_EQ(FormAdvanced->m_pCurrentPage, FormAdvanced->FrameAdvancedCertManagement);
        const int width = FormAdvanced->TabBtnWireless->Width;
        std::vector<TQnImage *> visible;
        for (TQnImage *tab : {FormAdvanced->TabBtnCertCenter, FormAdvanced->TabBtnCCX, FormAdvanced->TabBtnWMM,
                              FormAdvanced->TabBtnTest})
            if (tab->Visible)
                visible.push_back(tab);
        ASSERT_EQ(visible.size(), c.shown.size());
        for (size_t i = 0; i < c.shown.size(); ++i) {
            EXPECT_EQ(visible[i], FormAdvanced->*c.shown[i]);
            // The hidden wireless tab keeps the first slot at 8, so the first visible tab starts
            // one width further on. With a width of 100 the tabs would stand at 108, 208, 308 and
            // 408. A tab that is not offered leaves no gap: the test tab alone stands at 108.
            EXPECT_EQ((FormAdvanced->*c.shown[i])->Left, 8 + width * static_cast<int>(i + 1));
        }
    }
    // Closing the window closes the test dialogs with it.
    Form80211nSetting->Show();
    FormAdvanced->SysBtnCloseClick(FormAdvanced->SysBtnClose);
    EXPECT_FALSE(FormAdvanced->Visible);
    EXPECT_FALSE(Form80211nSetting->Visible);
}

TEST_F(AdvancedWindow, ANarrowerRegionTakesItsChannelsOutOfTheSiteSurvey)
{
    // Near on channel 1 is allowed by both regions and shows that the later scan still finds
    // networks; Edge on channel 13 is allowed only by the wider one and has to go.
    Start(Scenario("Bands=bg\n", "[AP.Near]\nSSID=Near\nBSSID=00:11:22:33:44:01\nChannel=1\n"
                                 "[AP.Edge]\nSSID=Edge\nBSSID=00:11:22:33:44:13\nChannel=13\n"));
    ASSERT_TRUE(Pump([] { return SurveySsids() == std::vector<std::string>{"Edge", "Near"}; }));
    QNWLAPI.bShowCountryRegion = 1;
    OpenWireless();
    TFrameAdvancedWireless *page = Wireless();
    EXPECT_TRUE(page->cBox24GHz->Enabled);
    ASSERT_EQ(page->cBox24GHz->Items->Count, 8);
    EXPECT_EQ(std::string(page->cBox24GHz->Text), "2: ETSI, CH1-13") << "the adapter's own region";
    EXPECT_FALSE(page->cBox5GHz->Visible) << "a 2.4 GHz adapter";

    // The mark is the journal's end before the action. Searching from it keeps radio lines written
    // earlier from satisfying the wait below. The other tests use their marks in the same way.
    const size_t mark = Mark();
    page->cBox24GHz->UserSelected(0); // FCC, channels 1 to 11
    page->BtnApply->Click();
    // The blank after the 0 ends the region number, so the prefix cannot match a longer number
    // that starts with 0. The wait also makes index 0 valid in the line after it.
    ASSERT_TRUE(WaitForLine("radio mode 802.11b/g/n regions 0 ", mark));
    EXPECT_NE(Lines("radio mode", mark)[0].find("channels 1 2 3 4 5 6 7 8 9 10 11"), std::string::npos);
    // The page's scan a second later lists only what the region allows.
    EXPECT_TRUE(Pump([] { return SurveySsids() == std::vector<std::string>{"Near"}; }));
}

TEST_F(AdvancedWindow, TheWirelessModeDecidesWhetherA5GHzNetworkJoins)
{
    Start(Scenario("Bands=abg\n", "[AP.Five]\nSSID=Five\nBSSID=00:11:22:33:44:44\nChannel=44\nStandard=n\n"
                                  "[Profile.Five]\nSSID=Five\nSecurity=Open\n"));
    ASSERT_TRUE(Connected("Five"));
    // The main window's mode is 2.4 GHz: applying it leaves the 5 GHz band.
    FormMain->m_strWirelessMode = UIStr(STR_24GHZ);
    // The page takes the mode from the main window when its tab is clicked, so the mode string has
    // to be set before this call.
    OpenWireless();
    size_t mark = Mark();
    Wireless()->BtnApply->Click();
    ASSERT_TRUE(WaitForLine("radio mode 802.11b/g/n regions ", mark));
    // Looked at once and not polled: by the time the radio line is in the journal the link must be
    // down already.
    EXPECT_NE(WorldStatus().status, QnStatus_Connected) << "the link's channel is gone";
    // An empty list alone could be a moment in the middle of a scan. Waiting for m_bRescan to be
    // off as well makes sure that the scan has ended and really found nothing.
    EXPECT_TRUE(Pump([] { return !FormSiteSurvey->m_bRescan && SurveySsids().empty(); }))
        << "the rescan after Apply finds nothing on 2.4 GHz";
    // The profile for Five is still stored, so the link is looked at a second time to be sure that
    // it did not join again while the rescan ran.
    EXPECT_NE(WorldStatus().status, QnStatus_Connected);

    FormMain->m_strWirelessMode = UIStr(STR_24GHZ5GHZ);
    // The window is on this page already; the click is repeated so that the page takes over the
    // mode just set, which Apply then writes.
    FormAdvanced->TabBtnWirelessClick(FormAdvanced->TabBtnWireless);
    mark = Mark();
    Wireless()->BtnApply->Click();
    ASSERT_TRUE(WaitForLine("radio mode 802.11a/b/g/n ", mark));
    EXPECT_TRUE(Connected("Five"));
}

TEST_F(AdvancedWindow, HTOptionsChangeTheLinkRate)
{
    Start(Scenario("Bands=bg\nAntennas=2\n", kHome));
    ASSERT_TRUE(Connected("Home"));
    // 300 Mbps is the top rate of two streams at 40 MHz with the short guard interval. The steps
    // below build on each other and take away one factor at a time: 20 MHz gives 144.4, the long
    // guard interval then 130.0, and MCS 7, which is a single stream, 65.0. Changing their order
    // changes the expected rates.
    EXPECT_DOUBLE_EQ(WorldStatus().txRate, 300.0);
    QNWLAPI.bHTSetting = 1;
    OpenWireless();
    TFrameAdvancedWireless *page = Wireless();
    EXPECT_TRUE(page->panelHTSettings->Visible);
    EXPECT_TRUE(page->rBtnBWAuto->Checked);
    EXPECT_FALSE(page->cBoxTxRate->Visible) << "11n modes choose no legacy rate";
    ASSERT_EQ(page->cBoxMCS->Items->Count, 18) << "a two-stream adapter offers Auto and MCS 0 to 16";

    size_t mark = Mark();
    page->rBtnBW20->UserClicked();
    page->BtnApply->Click();
    // This join is waited for before the rate is read, because the old link could still be
    // reported as connected.
    ASSERT_TRUE(WaitForLine("QNWL_WlanConnect(", mark)) << "a bandwidth change joins the network again";
    EXPECT_TRUE(Pump([this] { return WorldStatus().status == QnStatus_Connected && WorldStatus().txRate == 144.4; }));

    // A new mark, so the join caused by the bandwidth change is not counted against the guard
    // interval, which must not cause one.
    mark = Mark();
    page->rBtnGILong->UserClicked();
    page->BtnApply->Click();
    EXPECT_TRUE(Pump([this] { return WorldStatus().txRate == 130.0; }));
    EXPECT_TRUE(Lines("QNWL_WlanConnect(", mark).empty()) << "the guard interval alone needs no new join";
    EXPECT_TRUE(Pump([] { return std::string(FormMain->lblTxRate->Caption) == "130.0 Mbps"; }))
        << "the main window shows the new rate";

    // A fixed MCS the adapter can send is the link's rate.
    page->cBoxMCS->UserSelected(page->cBoxMCS->Items->IndexOf("7"));
    page->BtnApply->Click();
    EXPECT_TRUE(Pump([this] { return WorldStatus().txRate == 65.0; }));
}

TEST_F(AdvancedWindow, AnInvalidRoamingThresholdIsRefusedAndNothingIsWritten)
{
    Start(Scenario("", ""));
    QNWLAPI.bFastRoaming = 1;
    OpenWireless();
    TFrameAdvancedWireless *page = Wireless();
    page->chBoxFastRoaming->Checked = true;
    // The first two texts are numbers outside the accepted range, the other two are no numbers at
    // all; all four must be refused in the same way.
    for (const char *text : {"-95", "-30", "abc", ""}) {
        SCOPED_TRACE(text);
        const size_t mark = Mark();
        // Cleared in each round, as LastBox would otherwise pass on the message of the round
        // before even if no box came up.
        boxes.clear();
        page->editDbm->Text = text;
        page->BtnApply->Click();
        EXPECT_EQ(LastBox(), UIStr(STR_INVALID_DBM));
        EXPECT_TRUE(Calls("QNWL_WriteAdvanceCfgData(", mark).empty());
    }
    const size_t mark = Mark();
    // A valid value from the same page shows that the refusals above came from the texts and not
    // from a page that never writes.
    page->editDbm->Text = "-60";
    page->BtnApply->Click();
    ASSERT_FALSE(Calls("QNWL_WriteAdvanceCfgData(", mark).empty());
    CCX2_CONTROL word{};
    QnCall(QNWLAPI.QNWL_ReadCCX2Cont, &word);
    EXPECT_EQ(QnGetBits(word.word, CCX2_FastRoamEnable), 1u);
    // The threshold is stored without its sign: "-60" in the field becomes 60 in the control word,
    // beside the enable bit.
    EXPECT_EQ(QnGetBits(word.word, CCX2_dBmToRoam), 60u);
}

TEST_F(AdvancedWindow, ABlockAckSessionAddedAndDeletedInTheDialogShowsInItsTable)
{
    QNWLAPI.bShowTestDialog = 1;
    Start(Scenario("Bands=bg\n", kHome));
    ASSERT_TRUE(Connected("Home"));
    Form80211nSetting->Show();
    TFrame80211nSetting *settings = Form80211nSetting->Frame80211nSetting;
    ASSERT_EQ(Form80211nSetting->m_pCurrentPage, settings);
    // The driver sets sessions up by itself: TID 0 both ways.
    ASSERT_TRUE(Pump([&] { return settings->lvOriginatorList->Items->Count == 1; }));
    EXPECT_TRUE(settings->rBtnAuto->Checked);
    EXPECT_FALSE(settings->btnAddOrigi->Enabled) << "sessions are added by hand only in manual set-up";

    settings->rBtnManual->UserClicked();
    settings->btnApply->Click();
    // The driver's own session has to be gone before one is added by hand; otherwise the single
    // row expected later could be the old one.
    ASSERT_TRUE(Pump([&] { return settings->lvOriginatorList->Items->Count == 0; }));
    ASSERT_TRUE(settings->btnAddOrigi->Enabled);

    settings->btnAddOrigi->Click();
    TFrameAddBlockAck *add = Form80211nSetting->FrameAddBlockAck;
    ASSERT_EQ(Form80211nSetting->m_pCurrentPage, add);
    // With no BSSID chosen, OK must only show its message. The page has to stay open with its
    // fields usable, since the next steps go on from here.
    add->btnOK->Click();
    EXPECT_EQ(LastBox(), "Please choose BSSID");
    ASSERT_EQ(add->lvAvailBssidList->Items->Count, 1);
    EXPECT_EQ(std::string(add->lvAvailBssidList->Items->Item[0]->Caption), "00-11-22-33-44-55");
    add->lvAvailBssidList->ItemIndex = 0;
    add->cBoxTID->UserSelected(3);
    add->editLimitBAWindowSize->Text = "300"; // sent as its low eight bits, 44
    // Closing the add page returns to the settings page at once, but the table is filled a little
    // later, so the page is checked directly and the row is polled for.
    add->btnOK->Click();
    EXPECT_EQ(Form80211nSetting->m_pCurrentPage, settings);
    ASSERT_TRUE(Pump([&] { return settings->lvOriginatorList->Items->Count == 1; }));
    TListItem *row = settings->lvOriginatorList->Items->Item[0];
    EXPECT_EQ(std::string(row->Caption), "00-11-22-33-44-55");
    std::vector<std::string> tids;
    for (int i = 0; i < row->SubItems->Count; ++i)
        tids.push_back(row->SubItems->Strings[i]);
    // One column for each TID from 0 to 7, holding the session's window size or a dash. TID 3 is
    // the fourth column, and 44 is what is left of 300 after 256 is cut off.
    EXPECT_EQ(tids, (std::vector<std::string>{"-", "-", "-", "44", "-", "-", "-", "-"}));
    // The session was added on the originator side only, so the other direction must stay empty.
    EXPECT_EQ(settings->lvRecipientList->Items->Count, 0);

    settings->btnDeleteOrigi->Click();
    TFrameDeleteBlockAck *del = Form80211nSetting->FrameDeleteBlockAck;
    ASSERT_EQ(Form80211nSetting->m_pCurrentPage, del);
    EXPECT_TRUE(del->cBoxTID->Enabled);
    // The delete page has a list and a TID box of its own, and nothing chosen on the add page is
    // relied on here: the peer and the TID are chosen again.
    del->lvAvailBssidList->ItemIndex = 0;
    del->cBoxTID->UserSelected(3);
    const size_t mark = Mark();
    del->BtnOK->Click();
    // The logged bytes begin with 00, go on with the peer's address 00 11 22 33 44 55 and then 03,
    // the TID. The text stops there, which leaves the rest of the 14 bytes open.
    EXPECT_FALSE(Calls("QNWL_OIDSetInfo(0xFF8C0027, 14 bytes:0000112233445503", mark).empty());
    EXPECT_TRUE(Pump([&] { return settings->lvOriginatorList->Items->Count == 0; }));
    // Window 44 in the radio line ties the deletion to the session added above, not to the one the
    // driver had set up by itself.
    EXPECT_FALSE(Lines("radio ba delete originator 00:11:22:33:44:55 tid 3 window 44", mark).empty());
}

// Down in the certificate list with no row chosen chooses the first, and
// the page shows it as it shows a row clicked.
TEST_F(AdvancedWindow, DownInTheCertificateListChoosesItsFirstRow)
{
    TFrameAdvancedCertManagement *page = PageWithOneCertificate();
    ASSERT_EQ(page->lvCertManagementList->Items->Count, 1);
    ASSERT_EQ(page->lvCertManagementList->ItemIndex, -1);
    FormAdvanced->FocusByKey(page->lvCertManagementList);
    shelltest::PressKey(FormAdvanced, Qt::Key_Down);
    EXPECT_EQ(page->lvCertManagementList->ItemIndex, 0);
    // The page keeps an index of its own beside that of the list. Checking both, and the Delete
    // button, shows that the key ran the page's selection handling and did not just move the
    // highlight.
    EXPECT_EQ(page->m_nSelIndex, 0);
    EXPECT_TRUE(page->BtnDelete->Enabled);
}

// The AS certificates dialog opened by the keys and closed with Escape: the
// keyboard comes back to the page's button that opened it, the row still
// chosen, and Enter opens the dialog again.
TEST_F(AdvancedWindow, EscapeFromTheAsDialogGivesTheFocusBackToItsButton)
{
    TFrameAdvancedCertManagement *page = PageWithOneCertificate();
    ASSERT_EQ(page->lvCertManagementList->Items->Count, 1);
    FormAdvanced->FocusByKey(page->lvCertManagementList);
    shelltest::PressKey(FormAdvanced, Qt::Key_Down);
    ASSERT_EQ(page->lvCertManagementList->ItemIndex, 0);
    // Tab is pressed at most once more than there are tab stops. A button the keys cannot reach
    // thus ends the loop and fails the assertion after it, where an open-ended loop would hang.
    for (size_t press = 0;
         press <= FormAdvanced->TabStops().size() && FormAdvanced->FocusedControl() != page->BtnInstallAS; ++press)
        shelltest::PressKey(FormAdvanced, Qt::Key_Tab);
    ASSERT_EQ(FormAdvanced->FocusedControl(), page->BtnInstallAS);

    int opened = 0;
    // The dialog is modal: the Enter press further down returns only when it has closed, so Escape
    // has to come from this poll, set up beforehand. It waits until the dialog is active, and the
    // ModalResult check keeps a dialog that is already closing from being counted twice.
    Watch(20ms, [&] {
        if (!FormASManagement->Visible || !FormASManagement->Active || FormASManagement->ModalResult != mrNone)
            return;
        ++opened;
        shelltest::PressKey(FormASManagement, Qt::Key_Escape);
    });
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        shelltest::PressKey(FormAdvanced, Qt::Key_Return);
        // The count must equal the round exactly, so both an Enter that opens nothing and one that
        // opens the dialog twice fail here.
        ASSERT_EQ(opened, round) << "Enter did not open the dialog";
        EXPECT_FALSE(FormASManagement->Visible);
        TControl *focus = FormAdvanced->FocusedControl();
        EXPECT_EQ(focus, page->BtnInstallAS) << "the focus went to " << (focus ? focus->Name() : "no control");
        // The row must survive the dialog: the second round starts from the same choice without
        // making it again.
        EXPECT_EQ(page->lvCertManagementList->ItemIndex, 0);
    }
}

TEST_F(AdvancedWindow, WapiCertificatesAreInstalledListedCheckedAndDeleted)
{
    QNWLAPI.bSupportWAPI = 1;
    Start(Scenario("", ""));
    FormAdvanced->Show();
    TFrameAdvancedCertManagement *page = FormAdvanced->FrameAdvancedCertManagement;
    ASSERT_EQ(FormAdvanced->m_pCurrentPage, page);
    EXPECT_EQ(page->lvCertManagementList->Items->Count, 0);
    EXPECT_FALSE(page->BtnDelete->Enabled);

    // Refusals show their message and leave the store empty.
    const std::string damaged = (dir / "damaged.cer").string();
    // The file has a correct PEM frame and only its body is wrong, so looking at the header and
    // footer is not enough to refuse it.
    std::ofstream(damaged) << "-----BEGIN CERTIFICATE-----\nnot base64 at all\n-----END CERTIFICATE-----\n";
    struct Refusal {
        const char *name;
        std::string user, as;
        TUIStrId message;
    };
    // The fault lies in the user file in the first two rows and in the AS file in the last two,
    // with a good certificate in the other field. Each message can therefore be traced to one
    // file. The third row's AS file exists and is a certificate; its message concerns issuer and
    // subject, while the missing file gets the general AS message.
    const Refusal refusals[] = {
        {"a damaged user certificate", damaged, Certificate("ROOT/QuenorTestCA.pem"), STR_MSG_INSTALL_CERT_STA_ERR},
        {"an authority as the user certificate", Certificate("ROOT/QuenorTestCA.pem"),
         Certificate("ROOT/QuenorTestCA.pem"), STR_MSG_INSTALL_CERT_STA_ERR},
        {"a server certificate as the AS", Certificate("UserMY/Carol.pem"), Certificate("Server/RadiusOffice.pem"),
         STR_MSG_INSTALL_CERT_AS_ISSUER_SUBJECT},
        {"a missing AS file", Certificate("UserMY/Carol.pem"), (dir / "none.cer").string(),
         STR_MSG_INSTALL_CERT_AS_ERR},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.name);
        // Assigning replaces the whole queue, so a path left over from one round cannot slip into
        // the next.
        files.files = {r.user, r.as};
        page->BtnSTACertBrowseClick(page->BtnSTACertBrowse);
        page->BtnASCertBrowseClick(page->BtnASCertBrowse);
        page->BtnInstallClick(page->BtnInstall);
        EXPECT_EQ(LastBox(), UIStr(r.message));
        EXPECT_EQ(page->lvCertManagementList->Items->Count, 0);
    }

    files.files = {Certificate("UserMY/Carol.pem"), Certificate("ROOT/QuenorTestCA.pem")};
    page->BtnSTACertBrowseClick(page->BtnSTACertBrowse);
    page->BtnASCertBrowseClick(page->BtnASCertBrowse);
    EXPECT_EQ(std::string(page->editSTACert->Text), Certificate("UserMY/Carol.pem"));
    page->BtnInstallClick(page->BtnInstall);
    ASSERT_EQ(page->lvCertManagementList->Items->Count, 1);
    TListItem *row = page->lvCertManagementList->Items->Item[0];
    // Both names are in slash form, the AS's in the first column and the user's in the second.
    // They are compared as whole texts, so the order of their parts counts as well.
    EXPECT_EQ(std::string(row->SubItems->Strings[0]), "/CN=Quenor Test CA/O=Quenor Test/C=US");
    EXPECT_EQ(std::string(row->SubItems->Strings[1]), "/CN=carol@quenor.example/O=Quenor Test/C=US");
    EXPECT_EQ(std::string(row->SubItems->Strings[2]), "Dec 31 23:59:59 2044 GMT");
    EXPECT_FALSE(std::string(row->Caption).empty());
    // The same pair again is already installed.
    files.files = {Certificate("UserMY/Carol.pem"), Certificate("ROOT/QuenorTestCA.pem")};
    page->BtnSTACertBrowseClick(page->BtnSTACertBrowse);
    page->BtnASCertBrowseClick(page->BtnASCertBrowse);
    page->BtnInstallClick(page->BtnInstall);
    EXPECT_EQ(LastBox(), UIStr(STR_MSG_INSTALL_CERT_EXIST));

    // Setting the index from code runs the selection handling too; the labels and buttons are read
    // straight after it, with no pumping in between.
    page->lvCertManagementList->ItemIndex = 0;
    EXPECT_EQ(page->m_nSelIndex, 0);
    EXPECT_EQ(std::string(page->lblVersion->Caption), "V3");
    EXPECT_EQ(std::string(page->lblType->Caption), "X509");
    EXPECT_EQ(std::string(page->lblSubject->Caption), "/CN=carol@quenor.example/O=Quenor Test/C=US");
    EXPECT_TRUE(page->BtnDelete->Enabled);
    EXPECT_FALSE(page->BtnUp->Enabled) << "one row moves nowhere";

    // The AS dialog lists the pair's AS certificate and refuses one that is
    // not self-issued.
    std::vector<int> asRows;
    // BtnInstallASClick below runs the dialog modally, so all work inside it is done by this poll.
    // The first count is pushed before anything else: from then on asRows is not empty, and a poll
    // that fires again while the message box is up returns at once. The OK click at the end lets
    // the modal call return.
    Watch(50ms, [&] {
        if (!FormASManagement->Visible || !asRows.empty())
            return;
        asRows.push_back(FormASManagement->lvASCertList->Items->Count);
        files.files = {Certificate("Server/RadiusOffice.pem")};
        FormASManagement->BtnASCertBrowseClick(FormASManagement->BtnASCertBrowse);
        FormASManagement->BtnInstallClick(FormASManagement->BtnInstall);
        asRows.push_back(FormASManagement->lvASCertList->Items->Count);
        FormASManagement->BtnOKClick(FormASManagement->BtnOK);
    });
    page->BtnInstallASClick(page->BtnInstallAS);
    // One row before the refused installation and one after it: the refusal added nothing and took
    // nothing away.
    EXPECT_EQ(asRows, (std::vector<int>{1, 1}));
    EXPECT_EQ(LastBox(), UIStr(STR_MSG_INSTALL_CERT_AS_ISSUER_SUBJECT2));

    // Deleting the last row has to leave no trace of it: the page's index goes back to -1 and its
    // labels are emptied.
    page->BtnDeleteClick(page->BtnDelete);
    EXPECT_EQ(page->lvCertManagementList->Items->Count, 0);
    EXPECT_EQ(page->m_nSelIndex, -1);
    EXPECT_EQ(std::string(page->lblSubject->Caption), "");
    // The profile editor has a table of its own for these certificates. It must be empty too, or
    // the editor would go on holding a deleted certificate.
    EXPECT_EQ(FormProfileEdit->m_WAPICertTable.Count, 0u);
}

// A picked file the certificate library cannot read is refused with the
// page's message, and the log names the file and says why.
TEST_F(AdvancedWindow, ARefusedCertificateFileIsNamedInTheLogWithWhy)
{
    QNWLAPI.bSupportWAPI = 1;
    Start(Scenario("", ""));
    // The program's own log, errors only, names the refusal as well.
    QNWLAPI.nDebugMode = 1;
    FormAdvanced->Show();
    TFrameAdvancedCertManagement *page = FormAdvanced->FrameAdvancedCertManagement;
    const std::string user = Certificate("UserMY/Carol.pem"), as = Certificate("ROOT/QuenorTestCA.pem");
    // The program's line carries a code in brackets: the calls below expect 1 for the user
    // certificate and 2 for the AS certificate. The line feed at the end makes the reason match in
    // full, so a longer reason with the same start does not pass.
    const auto programSays = [](const std::string &log, const std::string &path, int code, const std::string &why) {
        return log.find("the certificate " + path + " was refused (" + std::to_string(code) + "): " + why + "\n") !=
               std::string::npos;
    };

    const std::filesystem::path pipe = dir / "pipe.cer", huge = dir / "huge.cer", locked = dir / "locked.cer";
    // Opening a pipe for reading normally blocks until somebody opens it for writing, and nobody
    // does here. Code that just opened the path would hang the program, so the kind of file has to
    // be found out first.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::ofstream(huge).close();
    // 300u << 20 is 314572800 bytes, far above the 64 KiB the expected message names. Being
    // sparse, the file takes up hardly any disk space.
    std::filesystem::resize_file(huge, 300u << 20); // sparse
    // A copy of a good certificate, so once its permissions are removed they are the only possible
    // reason for a refusal.
    std::filesystem::copy_file(user, locked);
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    // A line feed is legal in a file name. The log is expected to show it as a question mark;
    // written as it is, it would split the message and let the rest of the name pose as a log
    // line.
    const std::filesystem::path twoLines = dir / "two\nlines.cer";
    std::ofstream(twoLines) << "not a certificate\n";
    struct Bad {
        const char *name;
        std::string path;
        std::string why;
        std::string logged; // the path as the log line shows it
    };
    std::vector<Bad> bad = {
        {"a pipe", pipe.string(), "not a readable file (it is a named pipe (FIFO))", pipe.string()},
        {"a 300 MB file", huge.string(), "too large for a certificate (it is larger than 64 KiB)", huge.string()},
        {"a name that would break the log line", twoLines.string(), "not an X.509 certificate",
         (dir / "two?lines.cer").string()},
    };
    // Whoever may read anything reads it.
    if (::access(locked.c_str(), R_OK) != 0)
        bad.push_back(
            {"an unreadable file", locked.string(), "not a readable file (Permission denied)", locked.string()});

    // Only the Install click is captured, so the returned text holds what this one attempt logged
    // and nothing from the pickers. The capture is ended within the same call because only one can
    // be open at a time.
    const auto install = [&](const std::string &userFile, const std::string &asFile) {
        files.files = {userFile, asFile};
        page->BtnSTACertBrowseClick(page->BtnSTACertBrowse);
        page->BtnASCertBrowseClick(page->BtnASCertBrowse);
        ::testing::internal::CaptureStderr();
        page->BtnInstallClick(page->BtnInstall);
        return ::testing::internal::GetCapturedStderr();
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.name);
        // Each bad file is tried twice, first as the user certificate and then as the AS
        // certificate, with a good file in the other place. That checks the message, the code and
        // the wording for both roles.
        std::string log = install(b.path, as);
        EXPECT_EQ(LastBox(), UIStr(STR_MSG_INSTALL_CERT_STA_ERR));
        EXPECT_NE(log.find("QnCertMgr.dll refuses the user certificate " + b.logged + ": " + b.why + "\n"),
                  std::string::npos)
            << log;
        EXPECT_TRUE(programSays(log, b.logged, 1, b.why)) << log;
        log = install(user, b.path);
        EXPECT_EQ(LastBox(), UIStr(STR_MSG_INSTALL_CERT_AS_ERR));
        EXPECT_NE(log.find("QnCertMgr.dll refuses the AS certificate " + b.logged + ": " + b.why + "\n"),
                  std::string::npos)
            << log;
        EXPECT_TRUE(programSays(log, b.logged, 2, b.why)) << log;
    }
    // Looked at once after all attempts: not one of them may have left a row behind.
    EXPECT_EQ(page->lvCertManagementList->Items->Count, 0);

    // The AS dialog's picker the same.
    install(user, as);
    ASSERT_EQ(page->lvCertManagementList->Items->Count, 1);
    page->lvCertManagementList->ItemIndex = 0;
    std::string log;
    Watch(50ms, [&] {
        if (!FormASManagement->Visible || !log.empty())
            return;
        // Only one path is queued, as this dialog has a single picker; the user certificate plays
        // no part in it.
        files.files = {pipe.string()};
        FormASManagement->BtnASCertBrowseClick(FormASManagement->BtnASCertBrowse);
        ::testing::internal::CaptureStderr();
        FormASManagement->BtnInstallClick(FormASManagement->BtnInstall);
        log = ::testing::internal::GetCapturedStderr();
        FormASManagement->BtnOKClick(FormASManagement->BtnOK);
    });
    page->BtnInstallASClick(page->BtnInstallAS);
    EXPECT_EQ(LastBox(), UIStr(STR_MSG_INSTALL_CERT_AS_ERR));
    // bad[0] is the pipe, the very file picked in the dialog, so its reason is the one expected.
    // The pipe has to stay first in that table.
    EXPECT_NE(log.find("QnCertMgr.dll refuses the AS certificate " + pipe.string() + ": " + bad[0].why + "\n"),
              std::string::npos)
        << log;
    // The dialog reports the same code 2 as the page does for its AS field.
    EXPECT_TRUE(programSays(log, pipe.string(), 2, bad[0].why)) << log;
}

// The pickers offer every kind of certificate file the shipped stores hold
// (.pem and .der), and all files.
TEST_F(AdvancedWindow, CertificatePickersOfferEveryShippedCertificate)
{
    QNWLAPI.bSupportWAPI = 1;
    Start(Scenario("", ""));
    TFrameAdvancedCertManagement *page = FormAdvanced->FrameAdvancedCertManagement;
    // No paths are queued, so both pickers are cancelled. That is enough here, because the filter
    // is recorded before the queue is looked at.
    page->BtnSTACertBrowseClick(page->BtnSTACertBrowse);
    page->BtnASCertBrowseClick(page->BtnASCertBrowse);
    ASSERT_EQ(files.filters.size(), 2u);
    for (const std::string &filter : files.filters) {
        SCOPED_TRACE(filter);
        // "description|patterns|description|patterns", patterns split by ';'.
        std::vector<std::string> parts;
        // Splits at each bar. After the last one find returns npos, which as a length means the
        // rest of the text, so the last part is kept before the loop ends. "A|*.pem;*.der|B|*" is
        // cut at starts 0, 2, 14 and 16 and gives four parts.
        for (size_t start = 0;;) {
            const size_t bar = filter.find('|', start);
            parts.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            if (bar == std::string::npos)
                break;
            start = bar + 1;
        }
        // Two pairs of description and patterns at least; this also makes parts[1] valid below.
        ASSERT_GE(parts.size(), 4u);
        std::vector<std::string> certificatePatterns;
        // The same split, at semicolons, on the first pair's patterns only. The shipped files must
        // match there: tested against the last pair, which is the bare star, any name would pass.
        for (size_t start = 0;;) {
            const size_t semi = parts[1].find(';', start);
            certificatePatterns.push_back(
                parts[1].substr(start, semi == std::string::npos ? std::string::npos : semi - start));
            if (semi == std::string::npos)
                break;
            start = semi + 1;
        }
        int certificates = 0;
        for (const auto &entry :
             std::filesystem::recursive_directory_iterator(std::string(QN_SOURCE_DIR) + "/resources/Certificates")) {
            const std::string name = entry.path().filename().string();
            const std::string ext = entry.path().extension().string();
            // The folder may hold other things, such as directories, which the filter need not
            // offer.
            if (!entry.is_regular_file() || (ext != ".pem" && ext != ".der"))
                continue;
            ++certificates;
            // One matching pattern is enough; fnmatch returns 0 for a match.
            EXPECT_TRUE(std::any_of(certificatePatterns.begin(), certificatePatterns.end(), [&](const std::string &p) {
                return fnmatch(p.c_str(), name.c_str(), 0) == 0;
            })) << name;
        }
        // With too few files found, the loop above would pass without having tested much, so a
        // minimum is asked for.
        EXPECT_GE(certificates, 4);
        EXPECT_EQ(parts.back(), "*") << "all files";
    }
}

TEST_F(AdvancedWindow, CcxPageKeepsBitsItDoesNotOwnAndChecksTheMeasureTime)
{
    QNWLAPI.bSupportCCX = 1;
    Start(Scenario("", "", "DiagnosticProfiles=Lab\n"));
    // CCX off with radio measurement, RF roaming, voice roaming and fast
    // roaming (threshold 75) left set in the word.
    DWORD stored = 0;
    // CCX2_Enable is left out on purpose: the word then says that CCX is off while settings that
    // depend on it are still set, and the page has to cope with that.
    for (QnBitField f : {CCX2_RMEnable, CCX2_RFRoamEnable, CCX2_VoiceRate, CCX2_FastRoamEnable})
        stored = QnSetBits(stored, f, 1);
    stored = QnSetBits(stored, CCX2_dBmToRoam, 75);
    // Written through the library before the window is shown, past the page's own code, so the
    // page finds bits that it did not set itself.
    ASSERT_EQ(QnCall(QNWLAPI.QNWL_WriteRegValue, "CCX2Control", ULONG{4}, static_cast<const void *>(&stored), ULONG{4}),
              QNWL_ERROR_SUCCESS);
    FormAdvanced->Show();
    FormAdvanced->TabBtnCCXClick(FormAdvanced->TabBtnCCX);
    TFrameAdvancedCCX *page = FormAdvanced->FrameAdvancedCCX;
    EXPECT_FALSE(page->chBoxEnableCCX->Checked);
    // The bit is set in the word, yet the box shows unchecked because CCX is off: the boxes show
    // what is in effect and not the raw bits.
    EXPECT_FALSE(page->chBoxEnableRadioMeasurement->Checked);
    EXPECT_FALSE(page->chBoxVoiceDrasticRoaming->Checked);
    EXPECT_EQ(std::string(page->editMeasureTime->Text), "250");
    EXPECT_FALSE(page->BtnSet->Enabled);

    // Apply with nothing changed shows which bits the page takes as its own. Radio measurement and
    // RF roaming are written as shown, thus cleared; fast roaming and its threshold of 75 pass
    // through untouched; and the time limit of 250 is written from the field, although nobody
    // typed it.
    page->BtnApplyClick(page->BtnApply);
    CCX2_CONTROL word{};
    QnCall(QNWLAPI.QNWL_ReadCCX2Cont, &word);
    EXPECT_EQ(QnGetBits(word.word, CCX2_RMEnable), 0u);
    EXPECT_EQ(QnGetBits(word.word, CCX2_RFRoamEnable), 0u);
    EXPECT_EQ(QnGetBits(word.word, CCX2_VoiceRate), 1u) << "voice roaming is kept while CCX is off";
    EXPECT_EQ(QnGetBits(word.word, CCX2_FastRoamEnable), 1u);
    EXPECT_EQ(QnGetBits(word.word, CCX2_dBmToRoam), 75u);
    EXPECT_EQ(QnGetBits(word.word, CCX2_TuLimit), 250u);

    // UserToggled acts as a user's click, so the handler runs and the dependent boxes follow.
    page->chBoxEnableCCX->UserToggled();
    EXPECT_TRUE(page->chBoxEnableRadioMeasurement->Checked);
    EXPECT_TRUE(page->chBoxNonServingChannelMeasurement->Checked);
    EXPECT_TRUE(page->editMeasureTime->Enabled);
    // 0 and 1024 lie just outside the accepted range of 1 to 1023, and the empty text is no
    // number.
    for (const char *text : {"0", "1024", ""}) {
        SCOPED_TRACE(text);
        const size_t mark = Mark();
        page->editMeasureTime->Text = text;
        page->BtnApplyClick(page->BtnApply);
        EXPECT_EQ(LastBox(), UIStr(STR_INVALID_MEASURE_TIME));
        // Refused means that nothing at all is written, not even the other settings on the page.
        EXPECT_TRUE(Calls("QNWL_WriteRegValue(", mark).empty());
    }
    // The highest accepted value, the counterpart of the refused 1024.
    page->editMeasureTime->Text = "1023";
    page->BtnApplyClick(page->BtnApply);
    QnCall(QNWLAPI.QNWL_ReadCCX2Cont, &word);
    EXPECT_EQ(QnGetBits(word.word, CCX2_Enable), 1u);
    EXPECT_EQ(QnGetBits(word.word, CCX2_TuLimit), 1023u);
    EXPECT_EQ(QnGetBits(word.word, CCX2_VoiceRate), 0u) << "switching CCX on clears voice roaming";
}

// One kind of link for the WMM test. The network and its profile are in the scenario text, and the
// name is used both for the test's name and in failure output.
struct WmmLink {
    const char *name;
    std::string network; // the AP and its profile, both named Home
    // Whether a change of WMM makes the link join again: expected for the WPA-class rows and not
    // for the open and WEP ones.
    bool rejoins;
};

// The test library finds this by the argument's type, so it has to be in the same namespace as
// WmmLink. Without it a failure would print the row as raw bytes.
void PrintTo(const WmmLink &link, std::ostream *os)
{
    *os << link.name;
}

// The window helpers come from the first base and the current row from the second, read with
// GetParam.
class WmmPage : public AdvancedWindow, public ::testing::WithParamInterface<WmmLink> {};

TEST_P(WmmPage, ClearingWmmClearsPowerSaveAndItsCategoriesInOrderAndJoinsAgainOnAWpaClassLink)
{
    QNWLAPI.bSupportWMM = 1;
    Start(Scenario("Bands=bg\n", GetParam().network));
    ASSERT_TRUE(Connected("Home"));
    WMM_SETTING on{};
    // Of the access categories only BE is switched on, so clearing WMM has exactly one category
    // box to clear and the expected sequence holds one category write.
    on.bWMMEnable = 1;
    on.bAPSDEnable = 1;
    on.bAPSD_AC_BE = 1;
    // Both settings go through the library before the tab is clicked, since the page fills its
    // boxes from what is stored when it is entered.
    ASSERT_EQ(QnCall(QNWLAPI.QNWL_UpdateWMMEnable, on), QNWL_ERROR_SUCCESS);
    ASSERT_EQ(QnCall(QNWLAPI.QNWL_SetAndWriteAPSDSetting, on), QNWL_ERROR_SUCCESS);
    FormAdvanced->Show();
    FormAdvanced->TabBtnWMMClick(FormAdvanced->TabBtnWMM);
    TFrameAdvancedWMM *page = FormAdvanced->FrameAdvancedWMM;
    ASSERT_TRUE(page->chBoxWMM->Checked);
    ASSERT_TRUE(page->chBoxAC_BE->Checked);
    EXPECT_FALSE(page->chBoxAC_VO->Checked);
    // Entering wrote each box back (and joined again); the link comes back.
    ASSERT_TRUE(Connected("Home"));

    // Taken only after the link is back, as entering the page makes calls of the same names, which
    // would otherwise be counted in the sequence.
    const size_t mark = Mark();
    page->chBoxWMM->UserToggled();
    std::vector<std::string> sequence, joins;
    // The journal is read straight after the click, without pumping, so these calls must be made
    // by the click itself and in this order.
    const std::vector<std::string> journal = Journal();
    for (size_t i = mark; i < journal.size(); ++i) {
        const std::string &line = journal[i];
        // The call's name is the text before the bracket. Where a line has no bracket, find
        // returns npos and the whole line is kept.
        const std::string name = line.substr(0, line.find('('));
        if (name == "QNWL_SetAndWriteAPSDSetting" || name == "QNWL_EnableAPSD" || name == "QNWL_UpdateWMMEnable") {
            sequence.push_back(line);
        } else if (name == "QNWL_WlanConnect") {
            // The arguments of a join differ from link to link, so the sequence holds only a fixed
            // word for it, and one expected list serves all rows that join. The full lines are
            // kept apart for the comparison below.
            sequence.push_back("join");
            joins.push_back(line);
        }
    }
    // Clearing AC_BE writes the categories and joins again; WMM going off
    // joins once more, while the first join is still making the link.
    const std::vector<std::string> expected =
        GetParam().rejoins ? std::vector<std::string>{"QNWL_SetAndWriteAPSDSetting(0, 0, 0, 0)", "join",
                                                      "QNWL_EnableAPSD(0)", "QNWL_UpdateWMMEnable(0, 0)", "join"}
                           : std::vector<std::string>{"QNWL_SetAndWriteAPSDSetting(0, 0, 0, 0)", "QNWL_EnableAPSD(0)",
                                                      "QNWL_UpdateWMMEnable(0, 0)"};
    EXPECT_EQ(sequence, expected);
    // Rows that do not join again have no lines to compare. A wrong number has failed the sequence
    // check already, and the size check keeps the index in range in that case.
    if (joins.size() == 2) {
        EXPECT_EQ(joins[1], joins[0]) << "the second join asks for the same profile, network and cipher";
    }
    EXPECT_TRUE(FormSiteSurvey->TimerReScanOn->Enabled) << "a rescan is armed";
    EXPECT_FALSE(page->chBoxPowerSaveEnable->Enabled);
    EXPECT_FALSE(Lines("radio wmm off apsd off be 0", mark).empty());
    EXPECT_TRUE(Connected("Home"));
}

// The function at the end turns the row's name into the last part of the test's name, so names
// must be unique and consist of letters and digits. The pairs differ in security and cipher only
// where it matters: AES and TKIP stand for the WPA class, Open and WEP for the rest.
INSTANTIATE_TEST_SUITE_P(
    Links, WmmPage,
    ::testing::Values(
        WmmLink{"Aes", kHome, true},
        WmmLink{"Tkip",
                "[AP.Home]\nSSID=Home\nChannel=6\nSignal=-40\nSecurity=WPAPSK\nCipher=TKIP\nKey=home-secret-1\n"
                "[Profile.Home]\nSSID=Home\nSecurity=WPAPSK\nCipher=TKIP\nKey=home-secret-1\n",
                true},
        WmmLink{
            "Open",
            "[AP.Home]\nSSID=Home\nChannel=6\nSignal=-40\nSecurity=Open\n[Profile.Home]\nSSID=Home\nSecurity=Open\n",
            false},
        WmmLink{"Wep",
                "[AP.Home]\nSSID=Home\nChannel=6\nSignal=-40\nSecurity=WEP\nKey=abcde\n"
                "[Profile.Home]\nSSID=Home\nSecurity=WEP\nKey=abcde\n",
                false}),
    [](const ::testing::TestParamInfo<WmmLink> &info) { return std::string(info.param.name); });

TEST_F(AdvancedWindow, MfpInjectionSendsTheChosenFramesAndTheDriverRunsIt)
{
    Start(Scenario("Bands=bg\n", kHome));
    ASSERT_TRUE(Connected("Home"));
    MFP_CTRL enabled{};
    enabled.bMFPEnable = 1;
    // Switched on before the form is shown, because the form reads the state when it opens and
    // sends it back with the injection.
    ASSERT_EQ(QnCall(QNWLAPI.QNWL_SetMFPCtrl, enabled), QNWL_ERROR_SUCCESS);
    FormMFPTest->Show();
    EXPECT_TRUE(FormMFPTest->chBoxMFP_Enable->Checked);
    EXPECT_FALSE(FormMFPTest->chBoxDeauth->Checked);
    FormMFPTest->chBoxDeauth->UserToggled();
    FormMFPTest->chBoxUnprotected->UserToggled();
    const size_t mark = Mark();
    FormMFPTest->BtnInject->Click();
    // Bytes 0 to 11: MFP on as read, deauthentication, unprotected, inject.
    EXPECT_FALSE(Calls("QNWL_SetMFPCtrl(100010000101)", mark).empty());
    EXPECT_FALSE(Lines("radio mfp inject deauth unprotected -> discarded", mark).empty());
    // The frame was discarded for being unprotected while MFP is on, so the deauthentication must
    // not have ended the link.
    EXPECT_EQ(WorldStatus().status, QnStatus_Connected);
    MFP_CTRL after{};
    QnCall(QNWLAPI.QNWL_QueryMFPCtrl, &after);
    EXPECT_EQ(after.bInject, 0) << "the trigger is cleared once run";

    FormMFPTest->btnSilentLinkdown->Click();
    // Unlike the injected frame, this button does end the link. The radio line proves it, as the
    // profile may have joined again before the status could be read.
    EXPECT_FALSE(Lines("radio mfp silent link down -> link ended", mark).empty());
    EXPECT_TRUE(Connected("Home")) << "the profile joins again";
    FormMFPTest->SysBtnCloseClick(FormMFPTest->SysBtnClose);
    EXPECT_FALSE(FormMFPTest->Visible);
}

// What fills a field where no text is: the inside of its right end.
QRgb FieldFill(TControl *field)
{
    // grab draws the widget at once, even one that is not on the screen, so there is no repaint to
    // wait for.
    const QImage shot = field->Widget()->grab().toImage();
    // Six pixels in from the right edge and at half height: inside the border, and clear of a
    // short or empty text that starts on the left.
    return shot.pixel(shot.width() - 6, shot.height() / 2);
}

// The certificate paths come from their pickers: the fields look read-only,
// not filled as a field that takes a typed text, drop what is typed (Install
// then asks for a certificate) and show the path picked.
TEST_F(AdvancedWindow, CertificatePathFieldsLookReadOnlyAndShowThePickedPath)
{
    QNWLAPI.bSupportWAPI = 1;
    Start(Scenario("", ""));
    FormAdvanced->Show();
    TFrameAdvancedCertManagement *page = FormAdvanced->FrameAdvancedCertManagement;
    // The third field is in the AS dialog, which this test never opens; it can be drawn all the
    // same.
    for (TEdit *field : {page->editSTACert, page->editASCert, FormASManagement->editASCert}) {
        SCOPED_TRACE(field->Name());
        ASSERT_TRUE(field->ReadOnly);
        // The same field is drawn read-only, editable and read-only again. Comparing it with
        // itself needs no fixed colour in the test, and the third drawing shows that ReadOnly
        // alone makes the difference. The flag must also be back for the typing below.
        const QRgb readOnly = FieldFill(field);
        field->ReadOnly = false;
        const QRgb editable = FieldFill(field);
        field->ReadOnly = true;
        EXPECT_NE(readOnly, editable) << "drawn as a field that takes typing";
        EXPECT_EQ(FieldFill(field), readOnly);
    }
    FormAdvanced->FocusByKey(page->editSTACert);
    shelltest::TypeText(FormAdvanced, "carol");
    EXPECT_EQ(std::string(page->editSTACert->Text), "");
    // The message asks for the user certificate, which shows that the typed letters reached
    // neither the field nor anything Install reads.
    page->BtnInstallClick(page->BtnInstall);
    EXPECT_EQ(LastBox(), UIStr(STR_SELECT_USER_CERT));
    files.files = {Certificate("UserMY/Carol.pem")};
    page->BtnSTACertBrowseClick(page->BtnSTACertBrowse);
    EXPECT_EQ(std::string(page->editSTACert->Text), Certificate("UserMY/Carol.pem"));
}

// The tip a control shows on hover, as the desktop asks for it.
std::string HoverTip(TControl *c)
{
    QWidget *w = c->Widget();
    const QPoint at(w->width() / 2, w->height() / 2);
    // The event is sent directly to the widget, aimed at its middle, so there is no pointer to
    // move and no hover delay to wait for.
    QHelpEvent e(QEvent::ToolTip, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &e);
    // Both conditions are needed: a tip left from elsewhere could still be visible, and an
    // accepted event need not have shown one. Without a tip the result is empty.
    return e.isAccepted() && QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
}

// Linked to an ad hoc network the WMM tab cannot open its page: it looks
// disabled, whatever tab the window opened on, and its hint says why.
TEST_F(AdvancedWindow, TheWmmTabOnAnAdHocLinkLooksDisabledAndSaysWhy)
{
    // Set before Start, so that the program comes up with WMM support already switched on.
    settings = "[Advance]\nSupportWMM=1\n";
    Start(shelltest::ScenarioText("WinOS=21\nAdmin=1\nSignalJitter=0\n", "RetryMs=200\n", "Bands=abg\n",
                                  "[AP.Games]\nSSID=GameNight\nBSSID=02:AA:BB:CC:DD:02\nChannel=10\nSignal=-70\n"
                                  "Mode=AdHoc\nSecurity=WPANone\nCipher=TKIP\nKey=game-night-key\nDhcp=0\n"
                                  "[Profile.Party]\nSSID=GameNight\nMode=AdHoc\nSecurity=WPANone\nCipher=TKIP\n"
                                  "Key=game-night-key\nActive=1\n"));
    ASSERT_TRUE(Pump([this] {
        const WLAN_STATUS st = WorldStatus();
        // networkType 0 is the ad hoc type. Checking it as well as the status makes sure that the
        // tab is judged on the right kind of link.
        return st.status == QnStatus_Connected && st.networkType == 0;
    })) << "never linked to the ad hoc network";
    TQnImage *tab = FormAdvanced->TabBtnWMM;
    ASSERT_TRUE(Pump([tab] {
        // The main window's own update is what disables the tab. The poll calls it repeatedly, as
        // the window may learn of the link later than the world does.
        FormMain->ShoworHideSTAButton();
        return !tab->Enabled;
    }));
    // Shown only after the tab has been disabled, so the checks that follow also prove that
    // opening the window does not enable it again.
    FormAdvanced->Show();
    ASSERT_TRUE(tab->Visible);
    EXPECT_FALSE(tab->Enabled);
    const QImage disabled = tab->Widget()->grab().toImage();
    // The tab is drawn enabled for comparison only and is put back at once, because the hint below
    // has to be that of the disabled tab.
    tab->Enabled = true;
    const QImage enabled = tab->Widget()->grab().toImage();
    tab->Enabled = false;
    EXPECT_NE(disabled, enabled) << "drawn as a tab that opens its page";
    const std::string why = HoverTip(tab);
    EXPECT_FALSE(why.empty());
    // The ordinary hint would also be a non-empty text, so it is ruled out before the reason is
    // looked for.
    EXPECT_NE(why, UIStr(STR_BtnHintWMM));
    EXPECT_NE(why.find("ad hoc"), std::string::npos) << why;
    // The tip belongs to the whole application. Left visible, it could be taken for the answer by
    // a later call of HoverTip.
    QToolTip::hideText();
}

} // namespace
