// The keyboard on a bare X server of the test's own: no window manager and
// no notification area, nothing but the program to hand the keyboard from
// window to window. Keys are sent as the keyboard sends them (XTest) and go
// where the server's focus is; the mouse lies away from every window, so
// that no key reaches a window only because the pointer is over it.
#include "BareProgram.h"

#include "direct/WiFiDirectForm.h"
#include "display/WiFiDisplayForm.h"
#include "platform/vcl/MainThread.h"
#include "platform/vcl/TrayIcon.h"
#include "platform/vcl/Vcl.h"
#include "shell/MainForm.h"
#include "tools/tour/WindowWalk.h"
#include "ui/BaseForm.h"
#include "ui/MessageBoxDialog.h"
#include "ui/ResourceForm.h"

#include <memory>

namespace {

using namespace std::chrono_literals;

// Started before any test, before Qt is: the whole program runs there.
class OwnDisplayEnvironment : public ::testing::Environment {
public:
    void SetUp() override { bare::UseOwnDisplay(); }
};
const auto *const kOwnDisplay = ::testing::AddGlobalTestEnvironment(new OwnDisplayEnvironment);

std::string NameOf(const TControl *c)
{
    return c ? qntour::PathOf(c) : std::string("(none)");
}

class NoWindowManager : public bare::ProgramTest {
protected:
    // The program's window that has the server's keyboard focus, by name;
    // what the server says otherwise.
    std::string KeyboardOwner() const
    {
        const unsigned long focus = desk->Focus();
        if (focus == 0)
            return "no window";
        if (focus == 1 || focus == desk->Root())
            return "the window under the mouse";
        for (int i = 0; i < Screen->FormCount; ++i)
            if (XWindowOf(Screen->Forms[i]) == focus)
                return Screen->Forms[i]->Name();
        return "another window";
    }
    bool HasTheKeyboard(TCustomForm *form) const { return desk->Focus() == XWindowOf(form); }
    // The mouse to a corner of the screen no window of the program covers.
    void PointerAway()
    {
        const TRect screen = Screen->DesktopRect;
        for (const TPoint corner : {TPoint{screen.Right - 1, screen.Bottom - 1}, TPoint{screen.Left, screen.Bottom - 1},
                                    TPoint{screen.Right - 1, screen.Top}, TPoint{screen.Left, screen.Top}}) {
            bool covered = false;
            for (int i = 0; i < Screen->FormCount; ++i) {
                TCustomForm *f = Screen->Forms[i];
                const TRect r = f->BoundsRect;
                covered = covered || (f->Visible && corner.X >= r.Left && corner.X < r.Right && corner.Y >= r.Top &&
                                      corner.Y < r.Bottom);
            }
            if (!covered) {
                desk->MovePointer(corner.X, corner.Y);
                return;
            }
        }
        ADD_FAILURE() << "every corner of the screen lies under a window";
    }
    // Tab, sent to the server, moves the focus inside `form`: its keys reach it.
    void ExpectKeysReach(TCustomForm *form)
    {
        PointerAway();
        TControl *before = form->FocusedControl();
        desk->Key("Tab");
        EXPECT_TRUE(Pump([&] { return form->FocusedControl() != before; }, 10s))
            << "Tab did not reach " << form->Name() << ": its focus stays on " << NameOf(before)
            << ", the keyboard is with " << KeyboardOwner();
    }

    // Tab, sent to the server, until `control` has the focus of its window.
    void TabTo(TControl *control)
    {
        TCustomForm *form = control->GetParentForm();
        for (size_t press = 0; press <= form->TabStops().size() && form->FocusedControl() != control; ++press) {
            TControl *before = form->FocusedControl();
            desk->Key("Tab");
            ASSERT_TRUE(Pump([&] { return form->FocusedControl() != before; }, 10s))
                << "Tab did not reach " << form->Name() << "; the keyboard is with " << KeyboardOwner();
        }
        ASSERT_EQ(form->FocusedControl(), control) << "Tab never reaches " << NameOf(control);
    }

    // A message box as it came: its text and where it opened.
    struct Box {
        std::string text;
        TRect bounds;
    };
    // Answers each box shown from here on by Enter once it has the
    // keyboard, as a user does.
    void AnswerBoxesByEnter(std::vector<Box> &boxes)
    {
        TFormMessageBox *box = FormMessageBox;
        ASSERT_NE(box, nullptr);
        // A box shown right after another closed is the same window again.
        box->OnShow = [this, own = box->OnShow](TObject *sender) {
            own(sender);
            ++shown;
        };
        Watch(20ms, [this, &boxes] {
            TFormMessageBox *box = FormMessageBox;
            if (!box || !box->Visible || boxes.size() >= shown || !HasTheKeyboard(box))
                return;
            boxes.push_back(Box{box->m_strMessage, box->BoundsRect});
            desk->Key("Return");
        });
    }
    // Where a box opened, against where it opens centred over `opener`
    // (kept inside the screen); empty when it is there.
    static std::string PlacedOver(const Box &box, TCustomForm *opener)
    {
        const TRect over = CentredRect(opener->BoundsRect, box.bounds, Screen->WorkAreaRect);
        if (over == box.bounds)
            return "";
        return "opened at " + std::to_string(box.bounds.Left) + "," + std::to_string(box.bounds.Top) +
               ", centred over " + opener->Name() + " at " + std::to_string(over.Left) + "," + std::to_string(over.Top);
    }

    size_t shown = 0;
};

// The box a start without a notification area shows, over the main window
// shown just before it and not yet taking keys: closed by Enter, it gives the
// keyboard to the main window.
TEST_F(NoWindowManager, TheStartUpBoxGivesTheKeyboardToTheMainWindow)
{
    Start(shelltest::ShippedScenario());
    if (HasFatalFailure())
        return;
    SetSystemTrayProbe([] { return false; });
    PointerAway();
    std::vector<Box> boxes;
    AnswerBoxesByEnter(boxes);
    // As the program starts: the main window shown, the box once the loop runs.
    FormMain->Show();
    RunOnMainThread([] { FormMain->KeepReachableWithoutTray(true); });
    ASSERT_TRUE(Pump([&] { return !boxes.empty() && !FormMessageBox->Visible; }, 30s))
        << "the box never took the keyboard, or Enter did not close it; the keyboard is with " << KeyboardOwner();
    EXPECT_NE(boxes.front().text.find("cannot wait in the notification area"), std::string::npos) << boxes.front().text;
    EXPECT_EQ(PlacedOver(boxes.front(), FormMain), "");
    EXPECT_TRUE(Pump([this] { return HasTheKeyboard(FormMain); }, 10s)) << "the keyboard is with " << KeyboardOwner();
    ExpectKeysReach(FormMain);
}

// Rescan in the Wi-Fi Display window with Wi-Fi Direct off, linked to an ad
// hoc network: the box asking for Wi-Fi Direct, answered, brings at once the
// one saying it cannot connect. Both answer the Wi-Fi Display window: each
// opens over it, and the keyboard comes back to it after the second.
TEST_F(NoWindowManager, TwoBoxesInARowGiveTheKeyboardBackToTheWindowTheyAnswer)
{
    settings = "[WiFiDisplay]\nSupportWiFiDisplay=1\n";
    Start(shelltest::ScenarioText("WinOS=21\nAdmin=1\nSignalJitter=0\n", "RetryMs=200\n", "Bands=abg\n",
                                  "[AP.Games]\nSSID=GameNight\nBSSID=02:AA:BB:CC:DD:02\nChannel=10\nSignal=-70\n"
                                  "Mode=AdHoc\nSecurity=WPANone\nCipher=TKIP\nKey=game-night-key\nDhcp=0\n"
                                  "[Profile.Party]\nSSID=GameNight\nMode=AdHoc\nSecurity=WPANone\nCipher=TKIP\n"
                                  "Key=game-night-key\nActive=1\n"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(Pump([this] {
        const WLAN_STATUS st = WorldStatus();
        return st.status == QnStatus_Connected && st.networkType == 0;
    })) << "never linked to the ad hoc network";
    ASSERT_FALSE(FormWiFiDirect->WiFiDirectEnabled());
    FormMain->Show();
    PointerAway();
    ASSERT_TRUE(Pump([this] { return HasTheKeyboard(FormMain); }, 10s)) << "the keyboard is with " << KeyboardOwner();
    TabTo(FormMain->BtnWiFiDisplay);
    if (HasFatalFailure())
        return;
    desk->Key("Return");
    TFormWiFiDisplay &display = *FormWiFiDisplay;
    ASSERT_TRUE(Pump([this, &display] { return HasTheKeyboard(&display); }, 10s))
        << "the keyboard is with " << KeyboardOwner();
    std::vector<Box> boxes;
    AnswerBoxesByEnter(boxes);
    TabTo(display.BtnWDPRescan);
    if (HasFatalFailure())
        return;
    desk->Key("Return");
    ASSERT_TRUE(Pump([&] { return boxes.size() == 2 && !FormMessageBox->Visible; }, 30s))
        << boxes.size() << " boxes answered; the keyboard is with " << KeyboardOwner();
    EXPECT_EQ(boxes[0].text, UIStr(STR_WDP_ENABLEP2PFIRST));
    EXPECT_EQ(boxes[1].text, UIStr(STR_MSG_ERRCODE_ADHOCON));
    for (const Box &box : boxes)
        EXPECT_EQ(PlacedOver(box, &display), "") << box.text;
    EXPECT_TRUE(Pump([this, &display] { return HasTheKeyboard(&display); }, 10s))
        << "the keyboard is with " << KeyboardOwner();
    ExpectKeysReach(&display);
}

} // namespace
