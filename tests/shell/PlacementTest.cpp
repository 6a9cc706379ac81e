// Where windows open and how their outline looks: a dialog without a place of
// its own opens centred on the window that opened it, a window placed beside
// the main window stays on the screen, and a framed window drawn on a skin
// background shows none of the background's key colour.
#include "ProgramFixture.h"

#include "advanced/AdvancedForm.h"
#include "advanced/AdvancedTestPage.h"
#include "advanced/MFPTestForm.h"
#include "advanced/nSettingForm.h"
#include "direct/WiFiDirectForm.h"
#include "display/WDPTDLSProgressMsg.h"
#include "display/WiFiDisplayWarning.h"
#include "platform/vcl/Vcl.h"
#include "shell/MainForm.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileEditWPSPage.h"
#include "station/WPS20WiFiTestBedForm.h"
#include "tests/support/NamedCases.h"

#include <QImage>
#include <QWidget>

#include <functional>

namespace {

using namespace std::chrono_literals;

std::string World()
{
    return shelltest::ScenarioText("WinOS=51\nAdmin=1\n", "", "Antennas=2\n", "");
}

TPoint Centre(const TRect &r)
{
    return TPoint{r.Left + r.Width() / 2, r.Top + r.Height() / 2};
}

struct OpenedDialog {
    const char *name;
    std::function<TCustomForm *()> opener;
    std::function<TCustomForm *()> dialog;
    // Opens the dialog as its opener's button does; a modal one is answered
    // by the watch.
    std::function<void()> open;
};
QN_CASE_PRINTS_ITS_NAME(OpenedDialog)

class DialogsOpen : public shelltest::ProgramTest, public ::testing::WithParamInterface<OpenedDialog> {};

TEST_P(DialogsOpen, CentredOnTheWindowThatOpenedThem)
{
    Start(World());
    if (HasFatalFailure())
        return;
    const OpenedDialog &d = GetParam();
    TCustomForm *opener = d.opener();
    TCustomForm *dialog = d.dialog();
    ASSERT_TRUE(opener && dialog);
    opener->SetBounds(700, 350, opener->Width, opener->Height);
    // The dialog's place once it shows, and its answer.
    TRect shown{};
    Watch(10ms, [&] {
        if (!dialog->Visible || shown.Width() > 0)
            return;
        shown = dialog->BoundsRect;
        if (dialog->IsModal())
            dialog->ModalResult = mrCancel;
    });
    d.open();
    ASSERT_TRUE(Pump([&] { return shown.Width() > 0; })) << "the dialog never showed";
    const TPoint expected = Centre(opener->BoundsRect), got = Centre(shown);
    EXPECT_LE(std::abs(got.X - expected.X), 1);
    EXPECT_LE(std::abs(got.Y - expected.Y), 1);
    dialog->Hide();
}

INSTANTIATE_TEST_SUITE_P(
    WithoutAPlaceOfTheirOwn, DialogsOpen,
    ::testing::Values(OpenedDialog{"MfpTest", [] { return static_cast<TCustomForm *>(FormAdvanced); },
                                   [] { return static_cast<TCustomForm *>(FormMFPTest); },
                                   [] { FormAdvanced->FrameAdvancedTest->btn80211WTestClick(nullptr); }},
                      OpenedDialog{"Settings80211n", [] { return static_cast<TCustomForm *>(FormAdvanced); },
                                   [] { return static_cast<TCustomForm *>(Form80211nSetting); },
                                   [] { FormAdvanced->FrameAdvancedTest->btn80211nSettingClick(nullptr); }},
                      OpenedDialog{"Wps20TestBed", [] { return static_cast<TCustomForm *>(FormProfileEdit); },
                                   [] { return static_cast<TCustomForm *>(FormWPS20WiFiTestBed); },
                                   [] { FormProfileEdit->FrameProfileEditWPS->BtnWPS2WiFiTestClick(nullptr); }}),
    testsupport::CaseName{});

class Placement : public shelltest::ProgramTest {};

// The warning goes over the Wi-Fi Direct window, which stands left of the
// main window; with the main window at the screen's left edge that is off
// the screen, and the warning moves in.
TEST_F(Placement, TheWiFiDisplayWarningStaysOnTheScreen)
{
    Start(World());
    if (HasFatalFailure())
        return;
    FormMain->Left = 0;
    FormMain->Top = 0;
    FormMain->BtnWiFiDisplay->Visible = true;
    FormMain->BtnWiFiDirectClick(FormMain->BtnWiFiDirect);
    ASSERT_TRUE(WiFiDisplayWaning->Visible);
    const TRect area = Screen->WorkAreaRect;
    const TRect r = WiFiDisplayWaning->BoundsRect;
    EXPECT_GE(r.Left, area.Left);
    EXPECT_GE(r.Top, area.Top);
    EXPECT_LE(r.Right, area.Right);
    EXPECT_LE(r.Bottom, area.Bottom);
    WiFiDisplayWaning->Hide();
}

// The TDLS progress window keeps its frame, so no outline is cut from its
// background: the background's key-red corners are not drawn either.
TEST_F(Placement, TheTdlsProgressWindowShowsNoKeyColour)
{
    Start(World());
    if (HasFatalFailure())
        return;
    TFormWDPTDLSProgressMsg *progress = FormWDPTDLSProgressMsg;
    progress->Show();
    const QImage shot = progress->Widget()->grab().toImage();
    progress->TimerProgress->Enabled = false;
    progress->Hide();
    ASSERT_FALSE(shot.isNull());
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            red += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
        }
    EXPECT_EQ(red, 0);
}

} // namespace
