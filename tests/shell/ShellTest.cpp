// The shell's windows in this process, on the simulated library.
#include "ProgramFixture.h"

#include "advanced/ASManagementDialog.h"
#include "advanced/AdvancedForm.h"
#include "advanced/MFPTestForm.h"
#include "advanced/nSettingForm.h"
#include "core/QnwlLib.h"
#include "direct/ExtendedAPForm.h"
#include "direct/ExtendedAPIdPwdForm.h"
#include "direct/WiFiDirectForm.h"
#include "direct/WiFiDirectMediaSharingForm.h"
#include "direct/WiFiDirectProfileForm.h"
#include "direct/WiFiDirectSettingForm.h"
#include "display/WDPTDLSProgressMsg.h"
#include "display/WDPUIBCForm.h"
#include "display/WFADispDevDetailInfoForm.h"
#include "display/WiFiDisplayForm.h"
#include "display/WiFiDisplayWarning.h"
#include "hotspot/HotSpotForm.h"
#include "platform/vcl/TrayIcon.h"
#include "platform/vcl/Vcl.h"
#include "platform/win32/Window.h"
#include "shell/AboutForm.h"
#include "shell/HideForm.h"
#include "shell/LinkInfoForm.h"
#include "shell/MainForm.h"
#include "shell/SelectCardDialog.h"
#include "shell/WinMain.h"
#include "station/HiddenSsidForm.h"
#include "station/InvalidIdPwdForm.h"
#include "station/PeapIdPwdForm.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileForm.h"
#include "station/SelEnrolleeForm.h"
#include "station/SiteSurveyForm.h"
#include "station/WPS20WiFiTestBedForm.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxDialog.h"
#include "ui/ProgressMsgForm.h"
#include "ui/ResourceForm.h"
#include "ui/ShellNotify.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The windows on a world of one adapter; the tray menu is recorded as it
// pops up and nothing is chosen.
class ShellWindows : public shelltest::ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        Start("[World]\nWinOS=51\nWinType=51\nAdmin=1\n"
              "[Adapter]\nDescription=Simulated Wireless LAN Adapter\n");
    }

    TTrayIcon *Tray() const { return QnNotifyIcon(FormMain->Handle, TFormMain::TRAY_ICON_ID); }
};

TEST_F(ShellWindows, WindowsAreCreatedInTheFixedOrderWithTheirInstancesSet)
{
    const std::vector<TComponent *> expected = {
        FormHide,
        FormResource,
        FormSelectCard,
        FormProgressMsg,
        FormSiteSurvey,
        FormWiFiDirectSetting,
        FormWiFiDirectProfile,
        FormWiFiDirectMediaSharing,
        FormWiFiDirect,
        FormMFPTest,
        Form80211nSetting,
        FormAdvanced,
        FormMessageBox,
        FormProfile,
        FormProfileEdit,
        FormPeapIdPwd,
        FormExtendedAP,
        FormAbout,
        FormHiddenSsid,
        FormExtendedAPIdPwd,
        FormInvalidIdPwd,
        FormASManagement,
        FormWPS20WiFiTestBed,
        FormSelEnrollee,
        FormLinkInfo,
        WDPUIBCControlPanelForm,
        FormWDPTDLSProgressMsg,
        FormWiFiDisplay,
        FormWFADispDevDetailInfo,
        FormHotSpot,
        WiFiDisplayWaning,
        FormMain,
    };
    ASSERT_EQ(Application->ComponentCount, 32);
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_NE(expected[i], nullptr);
        EXPECT_EQ(Application->Components[i], expected[i]);
    }
    // The hidden form is the application's main form and is never shown.
    EXPECT_EQ(Application->MainForm, FormHide);
    EXPECT_FALSE(FormHide->Visible);
    // The other windows reach the main window through its interface.
    EXPECT_EQ(MainWindow(), static_cast<IMainWindow *>(FormMain));
}

TEST_F(ShellWindows, TrayIconRefusesStatesThatWouldHideALink)
{
    struct Row {
        const char *name;
        int nowType, nowIcon, type, icon;
        int result; // 0 refused, 1 unchanged, 2 changed
    };
    const Row rows[] = {
        {"DirectDoesNotReplaceStationSignal", 0, 4, 1, 3, 0}, {"StationLostDoesNotReplaceDirectLink", 1, 3, 0, 1, 0},
        {"StationSignalReplacesDirectLink", 1, 3, 0, 2, 2},   {"SameStateTwiceIsUnchanged", 0, 3, 0, 3, 1},
        {"DirectReplacesStationLost", 0, 1, 1, 3, 2},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        FormMain->m_nNowIconType = r.nowType;
        FormMain->m_nNowIcon = r.nowIcon;
        const int result = FormMain->ModifyTrayIcon(r.type, r.icon);
        if (r.result == 2) {
            EXPECT_NE(result, 0);
            EXPECT_EQ(FormMain->m_nNowIconType, r.type);
            EXPECT_EQ(FormMain->m_nNowIcon, r.icon);
        } else {
            EXPECT_EQ(result, r.result);
            EXPECT_EQ(FormMain->m_nNowIconType, r.nowType);
            EXPECT_EQ(FormMain->m_nNowIcon, r.nowIcon);
        }
    }
}

// The device check at creation shows the icon before the create step adds
// it: from the start the tray shows the state the window keeps, and the idle
// link's once-a-second update reaches the tooltip.
TEST_F(ShellWindows, TheTrayShowsTheKeptStateFromTheStart)
{
    ASSERT_NE(Tray(), nullptr);
    EXPECT_EQ(std::string(Tray()->Hint), FormMain->GetTrayTipText(FormMain->m_nNowIcon));
    EXPECT_EQ(FormMain->m_nNowIcon, TFormMain::TRAY_LOST);
    EXPECT_TRUE(Pump([&] { return std::string(Tray()->Hint) == UIStr(STR_QUENOR_LOST); })) << std::string(Tray()->Hint);
    EXPECT_EQ(FormMain->m_nNowIconType, TFormMain::TRAY_TYPE_STATION);
}

TEST_F(ShellWindows, UnknownTrayStateShowsLostWithoutTooltipAndNoBalloonWithoutAdapter)
{
    ASSERT_NE(Tray(), nullptr);
    FormMain->m_nNowIconType = 0;
    FormMain->m_nNowIcon = 1;
    ASSERT_NE(FormMain->ModifyTrayIcon(0, 7), 0);
    EXPECT_EQ(Tray()->Hint, "");
    EXPECT_EQ(FormMain->GetTrayIconHandle(7), FormMain->GetTrayIconHandle(TFormMain::TRAY_LOST));

    NOTIFYICONDATAA balloon{};
    std::snprintf(balloon.szInfo, sizeof balloon.szInfo, "%s", "A peer asks to connect");
    FormMain->m_nNowIcon = TFormMain::TRAY_NOEXIST;
    const int shown = Tray()->BalloonShowCount();
    EXPECT_EQ(FormMain->PopUpMsgTrayIcon(&balloon), 0);
    EXPECT_EQ(Tray()->BalloonShowCount(), shown);
    FormMain->m_nNowIcon = TFormMain::TRAY_LOST;
    EXPECT_NE(FormMain->PopUpMsgTrayIcon(&balloon), 0);
    EXPECT_EQ(Tray()->BalloonShowCount(), shown + 1);
    EXPECT_EQ(Tray()->BalloonHint, "A peer asks to connect");
}

TEST_F(ShellWindows, TrayMenuFollowsTheWindowsEditionAndConfiguration)
{
    const std::string launch = FormMain->ID_TRAY_LAUNCH->Caption, exitText = FormMain->ID_TRAY_EXIT->Caption;
    const std::string about = UIStr(STR_TRAY_ABOUT), help = UIStr(STR_TRAY_HELP);
    struct Row {
        const char *name;
        int winOS, winType;
        BOOL standAlone;
        std::vector<std::string> items;
    };
    const Row rows[] = {
        {"StarterEditionHasOnlyLaunchAndExit", 41, 14, 0, {launch, "-", exitText}},
        {"StarterEditionEvenWiFiDirectOnly", 51, 14, 1, {launch, "-", exitText}},
        {"WiFiDirectOnlyOffersAboutAndHelp", 51, 51, 1, {launch, about, help, "-", exitText}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        QNWLAPI.nWinOS = r.winOS;
        QNWLAPI.nWinType = r.winType;
        QNWLAPI.bWiFiDirectStandAlone = r.standAlone;
        FormMain->ShowPopMenu();
        EXPECT_EQ(dialogs.menuCaptions, r.items);
        // Opening again with nothing changed gives the same menu.
        FormMain->ShowPopMenu();
        EXPECT_EQ(dialogs.menuCaptions, r.items);
    }
}

// With a notification area the close button hides the main window into it;
// without one the window is minimised instead and stays in the task bar. Either
// way the tray's Launch brings it back.
TEST_F(ShellWindows, CloseButtonHidesIntoTheTrayOrMinimisesWithoutOne)
{
    m_bMinimizeToTray = 1; // as the start sets it
    for (const bool tray : {true, false}) {
        SCOPED_TRACE(tray ? "tray" : "no tray");
        SetSystemTrayProbe([tray] { return tray; });
        FormMain->Show();
        FormMain->SysBtnCloseClick(FormMain->SysBtnClose);
        EXPECT_EQ(FormMain->Visible(), !tray);
        EXPECT_EQ(FormMain->WindowState(), tray ? wsNormal : wsMinimized);
        FormMain->OnTrayLaunch(nullptr);
        EXPECT_TRUE(FormMain->Visible());
        EXPECT_EQ(FormMain->WindowState(), wsNormal);
    }
    SetSystemTrayProbe(nullptr);
}

// A start on a desktop without a notification area says so once and leaves the
// main window on the screen, also a start with -s, which would have waited in
// the notification area; the desktop's close request ends the program as the
// tray menu's Exit would.
TEST_F(ShellWindows, StartWithoutTrayTellsOnceAndKeepsTheWindowOnTheScreen)
{
    SetSystemTrayProbe([] { return false; });
    std::vector<std::string> boxes;
    Watch(10ms, [&] {
        if (FormMessageBox->Visible && FormMessageBox->ModalResult == mrNone) {
            boxes.push_back(FormMessageBox->m_strMessage);
            FormMessageBox->ModalResult = mrOk;
        }
    });
    struct Case {
        const char *name;
        bool shown; // by the start itself: not silent, adapter present
        TWindowState state;
    };
    for (const Case &c : {Case{"SilentOrNoAdapter", false, wsNormal}, Case{"Shown", true, wsNormal}}) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        FormMain->Hide();
        FormMain->WindowState = wsNormal;
        if (c.shown)
            FormMain->Show();
        FormMain->KeepReachableWithoutTray(c.shown);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(UIStr(STR_QUENOR_CONFIG_TITLE)), std::string::npos) << boxes[0];
        EXPECT_TRUE(FormMain->Visible());
        EXPECT_EQ(FormMain->WindowState(), c.state);
    }
    EXPECT_FALSE(Application->Terminated);
    FormMain->UserClose();
    EXPECT_TRUE(Application->Terminated);
    SetSystemTrayProbe(nullptr);
}

TEST(ShellCommandLine, OnlyExactlyDashSInAnyCaseIsSilent)
{
    const std::pair<const char *, bool> rows[] = {
        {"-s", true}, {"-S", true}, {" -s", false}, {"-s ", false}, {"-silent", false}, {"", false}, {nullptr, false},
    };
    for (const auto &[text, silent] : rows) {
        SCOPED_TRACE(text ? text : "(null)");
        EXPECT_EQ(IsSilentStart(text), silent);
    }
    char a0[] = "QnUI", a1[] = "-s", a2[] = "x";
    char *argv[] = {a0, a1, a2};
    EXPECT_EQ(CommandLineText(3, argv), "-s x");
}

} // namespace
