// Windows reached by keys alone after other windows were used: the keys go
// where the desktop sends them, to the active window's focus.
#include "ProgramFixture.h"

#include "direct/ExtendedAPForm.h"
#include "direct/WiFiDirectForm.h"
#include "direct/WiFiDirectSettingForm.h"
#include "display/WiFiDisplayForm.h"
#include "display/WiFiDisplayWarning.h"
#include "hotspot/HotSpotForm.h"
#include "hotspot/HotSpotMainFrame.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Vcl.h"
#include "shell/LinkInfoForm.h"
#include "shell/MainForm.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileEditWPSConnectPage.h"
#include "station/ProfileEditWPSPage.h"
#include "station/ProfileEditWPSPinPage.h"
#include "station/ProfileForm.h"
#include "tests/support/RunProgram.h"
#include "tools/tour/TabWalk.h"
#include "tools/tour/WindowWalk.h"
#include "ui/MessageBoxDialog.h"
#include "ui/ProgressMsgForm.h"
#include "ui/QnImage.h"
#include "ui/ResourceForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace keypaths {

using namespace std::chrono_literals;

// The window the desktop sends keys to.
TCustomForm *ActiveWindow()
{
    return Screen->ActiveForm;
}

std::string NameOf(const TControl *c)
{
    return c ? qntour::PathOf(c) : std::string("(none)");
}

class KeyPaths : public shelltest::ProgramTest {
protected:
    // A key pressed and let go where the desktop sends it: the focused
    // control of the active window, else that window.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        ASSERT_NE(target, nullptr) << "no window is active";
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent e(type, key, mods);
            QApplication::sendEvent(target, &e);
        }
        Settle(30ms);
    }
    // Tab in the active window until `control` has the focus, then Enter.
    void TabToAndEnter(TControl *control)
    {
        TCustomForm *form = control->GetParentForm();
        ASSERT_TRUE(TakesTheKeys(form));
        for (size_t press = 0; press <= form->TabStops().size() + 1 && form->FocusedControl() != control; ++press)
            Key(Qt::Key_Tab);
        ASSERT_EQ(form->FocusedControl(), control) << "Tab never reaches " << NameOf(control);
        Key(Qt::Key_Return);
    }
    // Opens the window from the main window's button by Tab and Enter, and
    // closes it with Escape.
    void UseAndClose(TControl *button, TCustomForm *window)
    {
        TabToAndEnter(button);
        ASSERT_TRUE(Pump([window] { return window->Visible; })) << window->Name() << " did not open";
        AnswerReminder();
        if (HasFatalFailure())
            return;
        log.push_back(window->Name() + " opened on " + NameOf(window->FocusedControl()));
        ASSERT_TRUE(TakesTheKeys(window));
        Key(Qt::Key_Tab);
        Key(Qt::Key_Right);
        Key(Qt::Key_Escape);
        ASSERT_TRUE(Pump([window] { return !window->Visible; })) << window->Name() << " did not close";
    }
    // The Wi-Fi Display reminder the Wi-Fi Direct window's button shows over
    // it, as it opens, is answered by Enter once it has the keys.
    void AnswerReminder()
    {
        if (!WiFiDisplayWaning->Visible)
            return;
        log.push_back("reminder");
        ASSERT_TRUE(TakesTheKeys(WiFiDisplayWaning));
        Key(Qt::Key_Return);
        ASSERT_TRUE(Pump([] { return !WiFiDisplayWaning->Visible; })) << "the reminder does not close on Enter";
    }
    // The window is the active one, where the keys go, by itself.
    bool TakesTheKeys(TCustomForm *form)
    {
        if (Pump([form] { return ActiveWindow() == form; }))
            return true;
        ADD_FAILURE() << form->Name() << " does not take the keys; they go to "
                      << (ActiveWindow() ? ActiveWindow()->Name() : std::string("no window")) << " after "
                      << testing::PrintToString(log);
        return false;
    }
    // Opens the Wi-Fi Direct window from the main window by the keys, turns
    // Wi-Fi Direct on and scans from this computer's menu on its switch,
    // until the television, the phone and the printer are drawn.
    void OpenWiFiDirectWithItsDevices()
    {
        StartLinked();
        if (HasFatalFailure())
            return;
        FormMain->Show();
        ASSERT_TRUE(Activate(FormMain));
        TFormWiFiDirect &w = *FormWiFiDirect;
        // Switching on asks this computer's name: Enter keeps it.
        Watch(10ms, [this, answering = false]() mutable {
            if (answering || !FormWiFiDirectSetting->Visible || !FormWiFiDirectSetting->IsModal() ||
                ActiveWindow() != FormWiFiDirectSetting)
                return;
            answering = true;
            Key(Qt::Key_Return);
            answering = false;
        });
        TabToAndEnter(FormMain->BtnWiFiDirect);
        ASSERT_TRUE(Pump([&w] { return w.Visible; }, 10s));
        // The warning about Wi-Fi Display, shown with the window, or the window
        // itself takes the keys.
        ASSERT_TRUE(Pump(
            [&w] {
                const TCustomForm *active = ActiveWindow();
                return active == &w || (WiFiDisplayWaning->Visible && active == WiFiDisplayWaning);
            },
            10s))
            << "neither the window nor its warning takes the keys";
        if (WiFiDisplayWaning->Visible && ActiveWindow() == WiFiDisplayWaning) {
            Key(Qt::Key_Return);
            ASSERT_TRUE(Pump([] { return !WiFiDisplayWaning->Visible; }, 10s));
        }
        ASSERT_TRUE(TakesTheKeys(&w));
        if (!w.m_bEnableWiFiDirect) {
            ASSERT_EQ(w.FocusedControl(), w.ImgWiFiDirectOff);
            Key(Qt::Key_Return);
            ASSERT_TRUE(Pump([&w] { return w.m_bEnableWiFiDirect != 0; }, 30s)) << "Wi-Fi Direct did not come on";
            ASSERT_TRUE(TakesTheKeys(&w));
        }
        // Scan, from this computer's menu on its switch.
        for (size_t press = 0; press <= w.TabStops().size() && w.FocusedControl() != w.ImgWiFiDirectOn; ++press)
            Key(Qt::Key_Tab);
        ASSERT_EQ(w.FocusedControl(), w.ImgWiFiDirectOn);
        dialogs.choose = UIStr(STR_WIFIDIRECT_SCAN);
        Key(Qt::Key_Menu);
        ASSERT_TRUE(Pump([&w] { return w.ShownDevices().size() == 3; }, 30s))
            << "the television, the phone and the printer";
        dialogs.choose.clear();
    }
    std::vector<std::string> log;
};

TEST_F(KeyPaths, HotspotWindowOffAfterOtherWindowsTabReachesTheSwitch)
{
    StartLinked();
    if (HasFatalFailure())
        return;
    FormMain->Show();
    // The user starts where the program opened.
    ASSERT_TRUE(Activate(FormMain));
    for (auto [button, window] : {std::pair<TControl *, TCustomForm *>{FormMain->BtnLinkInfo, FormLinkInfo},
                                  {FormMain->BtnProfile, FormProfile},
                                  {FormMain->BtnWiFiDirect, FormWiFiDirect}}) {
        UseAndClose(button, window);
        if (HasFatalFailure())
            return;
    }
    TabToAndEnter(FormMain->BtnHotSpot);
    ASSERT_TRUE(Pump([] { return FormHotSpot->Visible; })) << "FormHotSpot did not open";
    ASSERT_TRUE(TakesTheKeys(FormHotSpot));
    TFrameHotSpotMain &main = *FormHotSpot->FrameHotSpotMain;
    ASSERT_TRUE(main.rBtnDisableHS20->Checked);
    std::vector<std::string> walked{NameOf(FormHotSpot->FocusedControl())};
    for (int press = 0; press < 4 && FormHotSpot->FocusedControl() != main.rBtnDisableHS20; ++press) {
        Key(Qt::Key_Tab);
        walked.push_back(NameOf(FormHotSpot->FocusedControl()));
    }
    ASSERT_EQ(FormHotSpot->FocusedControl(), main.rBtnDisableHS20)
        << "Tab went " << testing::PrintToString(walked) << " after " << testing::PrintToString(log);
    Key(Qt::Key_Up);
    EXPECT_TRUE(Pump([&main] { return main.m_bHS20Enabled; }, 10s));
    EXPECT_TRUE(FormHotSpot->TabBtnHotSpotAddCredential->Visible);
}

// Profiles, WPS, Right (PIN), Enter: the PIN page opens where Enter goes on,
// never on the buttons that draw a new PIN. The user types the PIN shown
// into the router and presses Enter, then Enter on Start PIN: the run takes
// that PIN and joins.
TEST_F(KeyPaths, EnterOnTheWpsPinPageGoesOnWithThePinShown)
{
    StartLinked();
    if (HasFatalFailure())
        return;
    FormMain->Show();
    ASSERT_TRUE(Activate(FormMain));
    TabToAndEnter(FormMain->BtnProfile);
    ASSERT_TRUE(Pump([] { return FormProfile->Visible; }, 10s)) << "the profile list did not open";
    TFormProfileEdit &ed = *FormProfileEdit;
    TFrameProfileEditWPSPin &pinPage = *ed.FrameProfileEditWPSPin;
    struct Seen {
        std::string page, focus, pin;
    };
    std::vector<Seen> seen;
    const auto look = [&] {
        seen.push_back({ed.m_pCurrentPage ? ed.m_pCurrentPage->Name() : "(none)", NameOf(ed.FocusedControl()),
                        pinPage.editPinCode->Text});
    };
    std::string runPin, status;
    bool driven = false;
    // The editor is modal: the keys go to it from inside its loop.
    Watch(10ms, [&] {
        if (driven || !ed.Visible || !ed.IsModal() || ActiveWindow() != &ed ||
            ed.m_pCurrentPage != ed.FrameProfileEditWPS)
            return;
        driven = true;
        Key(Qt::Key_Right);
        EXPECT_TRUE(ed.FrameProfileEditWPS->rBtnPIN->Checked) << "Right chose " << NameOf(ed.FocusedControl());
        Key(Qt::Key_Return);
        look();
        // The PIN shown, typed into the router.
        EXPECT_EQ(SimCtl({"ap", "set", "Home", "WPSPin=" + seen.back().pin}), 0);
        Key(Qt::Key_Return);
        look();
        runPin = ed.m_strPinCode;
        if (ed.m_pCurrentPage != ed.FrameProfileEditWPSConnect) {
            ed.ModalResult = mrCancel;
            return;
        }
        Key(Qt::Key_Return);
        // A run with the PIN the router holds ends with the editor closed.
        if (!Pump([&ed] { return ed.ModalResult != mrNone || !ed.Visible; }, 120s)) {
            status = ed.FrameProfileEditWPSConnect->editWPSStatus->Text;
            ed.ModalResult = mrCancel;
        }
    });
    TabToAndEnter(FormProfile->BtnProfileWPS);
    ASSERT_TRUE(Pump([&] { return driven && !ed.Visible; }, 120s)) << "the editor never opened on its WPS page";
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].page, "FrameProfileEditWPSPin");
    EXPECT_TRUE(seen[0].focus == NameOf(pinPage.cBoxConfigMode) || seen[0].focus == NameOf(ed.BtnProfileNext))
        << "opened on " << seen[0].focus;
    EXPECT_EQ(seen[0].pin.size(), 8u);
    EXPECT_EQ(seen[1].page, "FrameProfileEditWPSConnect") << "Enter went on";
    EXPECT_EQ(seen[1].pin, seen[0].pin) << "Enter drew a new PIN";
    EXPECT_EQ(runPin, seen[0].pin) << "the run's PIN is the one shown";
    EXPECT_TRUE(status.empty()) << "the run did not join: " << status;
    EXPECT_TRUE(Pump([this] {
        const WLAN_STATUS st = WorldStatus();
        return st.status == QnStatus_Connected;
    }));
}

// The Hotspot 2.0 switch by the arrows, as any radio group: Left on Disable
// turns it on with the focus on Enable, Tab goes on into the page it
// opened, Shift+Tab comes back, and Right turns it off again with the focus
// on Disable.
TEST_F(KeyPaths, TheHotspotSwitchKeepsTheFocusThroughItsChange)
{
    StartLinked();
    if (HasFatalFailure())
        return;
    FormMain->Show();
    ASSERT_TRUE(Activate(FormMain));
    TabToAndEnter(FormMain->BtnHotSpot);
    ASSERT_TRUE(Pump([] { return FormHotSpot->Visible; }, 10s));
    ASSERT_TRUE(TakesTheKeys(FormHotSpot));
    TFrameHotSpotMain &main = *FormHotSpot->FrameHotSpotMain;
    ASSERT_FALSE(main.m_bHS20Enabled);
    for (size_t press = 0;
         press <= FormHotSpot->TabStops().size() && FormHotSpot->FocusedControl() != main.rBtnDisableHS20; ++press)
        Key(Qt::Key_Tab);
    ASSERT_EQ(FormHotSpot->FocusedControl(), main.rBtnDisableHS20);

    Key(Qt::Key_Left);
    ASSERT_TRUE(Pump([&main] { return main.m_bHS20Enabled; }, 10s)) << "Left did not turn Hotspot 2.0 on";
    EXPECT_EQ(NameOf(FormHotSpot->FocusedControl()), NameOf(main.rBtnEnableHS20));
    EXPECT_TRUE(main.rBtnEnableHS20->Widget()->hasFocus());
    Key(Qt::Key_Tab);
    EXPECT_EQ(NameOf(FormHotSpot->FocusedControl()), NameOf(main.lvConnSettingTable)) << "Tab goes on down the page";
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(NameOf(FormHotSpot->FocusedControl()), NameOf(main.rBtnEnableHS20));

    Key(Qt::Key_Right);
    ASSERT_TRUE(Pump([&main] { return !main.m_bHS20Enabled; }, 10s)) << "Right did not turn Hotspot 2.0 off";
    EXPECT_EQ(NameOf(FormHotSpot->FocusedControl()), NameOf(main.rBtnDisableHS20));
    EXPECT_TRUE(main.rBtnDisableHS20->Widget()->hasFocus());
}

// The Wi-Fi Direct window with the devices a scan finds around this
// computer, by the keys: Tab reads its drawing from the top down (the
// television, the phone, the printer, then the rotation buttons below
// them), then this computer's switch; never back up the window. A rotation
// button pressed keeps the focus among them.
TEST_F(KeyPaths, TheWiFiDirectDrawingTabsInReadingOrderAndKeepsTheFocusAsItTurns)
{
    OpenWiFiDirectWithItsDevices();
    if (HasFatalFailure())
        return;
    TFormWiFiDirect &w = *FormWiFiDirect;
    const std::vector<TControl *> drawing{w.ImgDevice[1],         w.ImgDevice[2],       w.ImgDevice[3],
                                          w.BtnRotationClockwise, w.BtnRotationCounter, w.ImgWiFiDirectOn};
    ASSERT_TRUE(Pump(
        [&] {
            const std::vector<TControl *> stops = w.TabStops();
            return std::all_of(drawing.begin(), drawing.end(), [&stops](TControl *c) {
                return std::find(stops.begin(), stops.end(), c) != stops.end();
            });
        },
        10s))
        << "the devices and the rotation buttons are not all Tab stops";

    std::vector<TControl *> round;
    for (size_t press = 0; press <= w.TabStops().size(); ++press) {
        Key(Qt::Key_Tab);
        round.push_back(w.FocusedControl());
        if (round.back() == w.ImgWiFiDirectOn || !round.back())
            break;
    }
    std::vector<std::string> names;
    for (const TControl *c : round)
        names.push_back(NameOf(c));
    std::vector<std::string> expected;
    for (const TControl *c : drawing)
        expected.push_back(NameOf(c));
    EXPECT_EQ(names, expected);
    for (size_t i = 1; i < round.size(); ++i) {
        if (round[i - 1] && round[i]) {
            EXPECT_GE(qntour::InWindow(round[i]).Top, qntour::InWindow(round[i - 1]).Top)
                << names[i - 1] << " -> " << names[i] << ": back up the window";
        }
    }

    // Enter on a rotation button turns the ring and leaves the focus on the
    // rotation buttons: on the one pressed while it is still shown, else on
    // the one that turns the ring back. Enter again turns it again; no box
    // comes up (the switch's offer to end every connection least of all).
    // Round the ring from each button, to each of its ends.
    std::vector<std::string> boxes;
    Watch(10ms, [&boxes] {
        if (FormMessageBox && FormMessageBox->Visible && FormMessageBox->ModalResult == mrNone) {
            boxes.push_back(FormMessageBox->m_strMessage);
            FormMessageBox->ModalResult = mrCancel;
        }
    });
    TQnImage *clockwise = w.BtnRotationClockwise, *counter = w.BtnRotationCounter;
    ASSERT_EQ(w.m_nIndexInVecForDevice0, -1) << "three devices start at ring position 1";
    struct Step {
        TQnImage *focus; // where the focus is after Enter
        int index;       // the element at ring position 0
    };
    struct Round {
        TQnImage *from;
        std::vector<Step> steps;
    };
    // Clockwise at ring position -1 turns to the ring's end, where it hides.
    const Round rounds[] = {
        {clockwise, {{counter, -2}, {counter, -1}, {clockwise, 0}, {clockwise, -1}}},
        {counter, {{clockwise, 0}, {clockwise, -1}, {counter, -2}, {counter, -1}}},
    };
    for (const Round &turns : rounds) {
        SCOPED_TRACE("from " + NameOf(turns.from));
        ASSERT_TRUE(TakesTheKeys(&w));
        for (size_t press = 0; press <= w.TabStops().size() && w.FocusedControl() != turns.from; ++press)
            Key(Qt::Key_Tab);
        ASSERT_EQ(w.FocusedControl(), turns.from);
        for (const Step &step : turns.steps) {
            Key(Qt::Key_Return);
            EXPECT_EQ(w.m_nIndexInVecForDevice0, step.index) << "Enter did not turn the ring";
            ASSERT_EQ(NameOf(w.FocusedControl()), NameOf(step.focus));
            EXPECT_TRUE(step.focus->Widget()->hasFocus());
        }
    }
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxes);
    EXPECT_TRUE(w.m_bEnableWiFiDirect);
}

// Eats Tab where it is installed, as a control that keeps the key would.
class EatsTab : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *e) override
    {
        return e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Tab;
    }
};

// The tour's key walk on small windows: a focus on a read-only field, a stop
// that draws no focus (a panel that takes it), a control that keeps Tab;
// none of these in a window that has none.
TEST_F(KeyPaths, TheTourFindsTrapsInertFirstFocusAndStopsWithoutAFocusMark)
{
    const auto place = [](TCustomForm *f, TControl *c, const char *name, int top) {
        c->Name = name;
        c->Parent = f;
        c->SetBounds(10, top, 120, 21);
        return c;
    };
    auto *f = NewForm<TForm>(Application);
    f->Name = "FormKeyWalk";
    f->SetBounds(100, 100, 300, 200);
    auto *status = static_cast<TEdit *>(place(f, new TEdit(f), "editStatus", 10));
    status->ReadOnly = true;
    auto *bar = static_cast<TPanel *>(place(f, new TPanel(f), "panelPlain", 40));
    bar->TabStop = true;
    bar->Widget()->setFocusPolicy(Qt::StrongFocus);
    auto *name = place(f, new TEdit(f), "editName", 70);
    f->Show();
    ASSERT_TRUE(Activate(f));
    status->SetFocus();
    EXPECT_EQ(qntour::InertFocus(f), status);
    qntour::KeyWalk walk = qntour::WalkKeys(f);
    EXPECT_TRUE(walk.traps.empty()) << testing::PrintToString(walk.traps);
    EXPECT_EQ(walk.unmarked, std::vector<TControl *>{bar});
    EXPECT_EQ(f->FocusedControl(), status) << "the walk leaves the focus where it was";

    EatsTab eats;
    name->Widget()->installEventFilter(&eats);
    name->SetFocus();
    walk = qntour::WalkKeys(f);
    ASSERT_EQ(walk.traps.size(), 1u) << testing::PrintToString(walk.traps);
    EXPECT_NE(walk.traps.front().find("Tab stays on FormKeyWalk.editName"), std::string::npos) << walk.traps.front();
    name->Widget()->removeEventFilter(&eats);

    status->ReadOnly = false;
    bar->TabStop = false;
    status->SetFocus();
    EXPECT_EQ(qntour::InertFocus(f), nullptr);
    walk = qntour::WalkKeys(f);
    EXPECT_TRUE(walk.traps.empty());
    EXPECT_TRUE(walk.unmarked.empty());
}

// The tour's walk of the keys that change a stop in place, on a small
// window: a check box whose change drops the focus is found, by the key and
// by the one that takes the change back; a switch of two radio buttons
// whose change disables their group box meanwhile, and a drop-down list,
// keep it; a check box whose change asks a question first changes nothing
// in place (the question is answered) and is not counted. Afterwards every
// choice and the focus are as they were.
TEST_F(KeyPaths, TheTourFindsAFocusLostAfterAChange)
{
    auto *f = NewForm<TForm>(Application);
    f->Name = "FormChangeWalk";
    f->SetBounds(100, 100, 320, 240);
    const auto place = [](TWinControl *parent, TControl *c, const char *name, int left, int top, int width) {
        c->Name = name;
        c->Parent = parent;
        c->SetBounds(left, top, width, 21);
        return c;
    };
    auto *drops = static_cast<TCheckBox *>(place(f, new TCheckBox(f), "chkDrops", 10, 10, 120));
    drops->OnClick = [drops](TObject *) { drops->Widget()->clearFocus(); };
    auto *group = static_cast<TGroupBox *>(place(f, new TGroupBox(f), "grpSwitch", 10, 40, 280));
    group->Height = 50;
    auto *on = static_cast<TRadioButton *>(place(group, new TRadioButton(f), "rBtnOn", 10, 20, 100));
    auto *off = static_cast<TRadioButton *>(place(group, new TRadioButton(f), "rBtnOff", 130, 20, 100));
    off->Checked = true;
    for (TRadioButton *r : {on, off})
        r->OnClick = [group](TObject *) {
            group->Enabled = false;
            group->Enabled = true;
        };
    auto *mode = static_cast<TComboBox *>(place(f, new TComboBox(f), "cboxMode", 10, 100, 120));
    mode->Style = csDropDownList;
    for (const char *item : {"Auto", "Fast", "Slow"})
        mode->Items->Add(item);
    mode->ItemIndex = 0;
    auto *asks = static_cast<TCheckBox *>(place(f, new TCheckBox(f), "chkAsks", 10, 130, 120));
    int asked = 0;
    asks->OnClick = [&asked, asks](TObject *) {
        if (!asks->Checked)
            return;
        auto *question = NewForm<TForm>(Application);
        question->SetBounds(150, 150, 200, 100);
        ++asked;
        if (question->ShowModal() != mrOk)
            asks->Checked = false;
        question->Release();
    };
    auto *name = place(f, new TEdit(f), "editName", 10, 160, 120);
    f->Show();
    ASSERT_TRUE(Activate(f));
    name->SetFocus();

    const std::vector<std::string> lost = qntour::FocusLostOnChange(f);
    EXPECT_EQ(lost, (std::vector<std::string>{"FormChangeWalk.chkDrops: Space", "FormChangeWalk.chkDrops: Space"}));
    EXPECT_EQ(asked, 1) << "the question came up once, and was answered";
    EXPECT_FALSE(drops->Checked);
    EXPECT_TRUE(off->Checked);
    EXPECT_EQ(mode->ItemIndex, 0);
    EXPECT_FALSE(asks->Checked);
    EXPECT_EQ(f->FocusedControl(), name) << "the walk leaves the focus where it was";
    for (TCustomForm *form : qntour::CreatedForms())
        EXPECT_TRUE(form == f || !form->Visible || form == FormMain) << form->Name() << " left open";

    drops->OnClick = nullptr;
    EXPECT_TRUE(qntour::FocusLostOnChange(f).empty());
}

// The tour's walk of the push buttons, on a small window: a button whose
// press brings up a field and puts the focus there while it stays is found
// (a window without pages has no page to turn to); one
// whose press redraws it, one that hides itself, one that asks a question
// first (answered), and the window's Default and Cancel buttons are not. The
// button that connects elsewhere is never pressed. Afterwards the focus is
// where it was.
TEST_F(KeyPaths, TheTourFindsAFocusMovedByAPress)
{
    auto *f = NewForm<TForm>(Application);
    f->Name = "FormPressWalk";
    f->SetBounds(100, 100, 420, 200);
    std::vector<std::string> pressed;
    const auto button = [&](const char *name, int left, std::function<void(TButton *)> press) {
        auto *b = new TButton(f);
        b->Name = name;
        b->Parent = f;
        b->SetBounds(left, 10, 60, 25);
        b->OnClick = [&pressed, b, press](TObject *) {
            pressed.push_back(b->Name);
            if (press)
                press(b);
        };
        return b;
    };
    auto *name = new TEdit(f);
    name->Name = "editName";
    name->Parent = f;
    name->SetBounds(10, 60, 200, 21);
    auto *more = new TEdit(f);
    more->Name = "editMore";
    more->Parent = f;
    more->SetBounds(220, 60, 150, 21);
    more->Visible = false;
    button("BtnMoves", 10, [more](TButton *) {
        more->Visible = true;
        more->SetFocus();
    });
    button("BtnRedraws", 75, [](TButton *b) {
        b->Visible = false;
        b->Visible = true;
    });
    button("BtnGoes", 140, [](TButton *b) { b->Visible = false; });
    button("BtnAsks", 205, [](TButton *) {
        auto *question = NewForm<TForm>(Application);
        question->SetBounds(150, 150, 200, 100);
        question->ShowModal();
        question->Release();
    });
    TButton *connect = button("BtnConnect", 270, nullptr);
    connect->NeverFirstFocus = true;
    button("BtnOK", 335, nullptr)->Default = true;
    TButton *cancel = button("BtnCancel", 335, nullptr);
    cancel->Cancel = true;
    cancel->Top = 140;
    f->Show();
    ASSERT_TRUE(Activate(f));
    name->SetFocus();

    EXPECT_EQ(qntour::FocusMovedByPress(f),
              std::vector<std::string>{"FormPressWalk.BtnMoves -> FormPressWalk.editMore"});
    EXPECT_EQ(pressed, (std::vector<std::string>{"BtnMoves", "BtnRedraws", "BtnGoes", "BtnAsks"}));
    EXPECT_EQ(f->FocusedControl(), name) << "the walk leaves the focus where it was";
    for (TCustomForm *form : qntour::CreatedForms())
        EXPECT_TRUE(form == f || !form->Visible || form == FormMain) << form->Name() << " left open";
}

// The desktop's menus stood in for by the recorded dialogs: the item picked by
// its caption, the captions of the items shown enabled.
class RecordedMenuUser : public qntour::MenuUser {
public:
    explicit RecordedMenuUser(shelltest::RecordedDialogs &dialogs) : m_dialogs(dialogs) {}
    void Next(const std::string &pick) override
    {
        m_dialogs.choose = pick;
        m_before = m_dialogs.menus.size();
    }
    bool Shown(std::vector<std::string> &captions) override
    {
        m_dialogs.choose.clear();
        captions.clear();
        if (m_dialogs.menus.size() == m_before)
            return false;
        captions = m_dialogs.menus.back().shown;
        return true;
    }

private:
    shelltest::RecordedDialogs &m_dialogs;
    size_t m_before = 0;
};

// What the menu walks count as a change asked of the adapter, on lines of the
// world's journal: a call that asks for one, not a reading, a sum the library
// does for a window's timer, an outcome, or the word that an event was read.
TEST(TourMenuWalk, CountsOnlyTheCallsThatAskTheAdapterForAChange)
{
    struct Line {
        const char *line;
        bool change;
    };
    const Line lines[] = {
        {"QNWL_SetAndWriteP2PPersist(1)", true},
        {"QNWL_SiteSurveyScan(callback)", true},
        {"QNWL_OIDSetInfo(0xFFF101D6, 4 bytes:00000000, 4)", true},
        {"QNWL_OIDSetInfo(0xFFF10601, 8 bytes:0000000000000000, 8)", true},
        {"QNWL_QueryOPMode()", false},
        {"QNWL_SiteSurveyQuery(out, 65536)", false},
        {"QNWL_RssiToPercent(-45)", false},
        {"QNWL_FrequencyToChannel(2437000)", false},
        {"QNWL_ConvertPhyModeToAdHocMode(5, out)", false},
        {"QNWL_SetAndWriteP2PPersist -> 1", false},
        {"QNWL_QueryWifiDirectStatus event 2", false},
        {"QNWL_OIDSetInfo(0xFFF101D6, 4 bytes:01000000, 4)", false},
        {"QNWL_OIDSetInfo(0x0DF101D6, 4 bytes:01000000, 4)", false},
        {"wfd event 4", false},
    };
    for (const Line &l : lines)
        EXPECT_EQ(qntour::AsksAChange(l.line), l.change) << l.line;
}

// Each item of each menu of a window's controls is picked by the keys: one
// that does nothing is found; one that changes what the window shows, asks
// the adapter for a change or brings up a window is not. What a pick brought
// up is closed, and a change is taken back by the item offered in its place.
TEST_F(KeyPaths, TheTourFindsAMenuItemThatDoesNothing)
{
    auto *f = NewForm<TForm>(Application);
    f->Name = "FormMenuWalk";
    f->SetBounds(100, 100, 300, 200);
    auto *picture = new TImage(f);
    picture->Name = "ImgMenu";
    picture->Parent = f;
    picture->SetBounds(10, 10, 40, 40);
    picture->TabStop = true;
    auto *menu = new TPopupMenu(f);
    picture->PopupMenu = menu;
    auto *label = new TLabel(f);
    label->Name = "lblState";
    label->Parent = f;
    label->SetBounds(60, 10, 200, 20);
    size_t asked = 0;
    bool on = false;
    std::vector<std::string> picked;
    const auto item = [&](const std::string &caption, std::function<void()> does) {
        menu->Items->Add(NewItem(
            caption,
            [&picked, caption, does](TObject *) {
                picked.push_back(caption);
                if (does)
                    does();
            },
            f));
    };
    std::function<void()> build = [&] {
        menu->Items->Clear();
        item("Shows", [&] { label->Caption = label->Caption + "x"; });
        item("Nothing", nullptr);
        item(on ? "Disable" : "Enable", [&] {
            ++asked;
            on = !on;
            build();
        });
        item("Opens", [] {
            auto *other = NewForm<TForm>(Application);
            other->SetBounds(150, 150, 100, 80);
            other->Show();
        });
    };
    build();
    f->Show();
    ASSERT_TRUE(Activate(f));
    RecordedMenuUser user(dialogs);
    const qntour::MenuWalk walk = qntour::WalkMenus(f, user, [&] { return asked; });
    EXPECT_EQ(walk.idle, std::vector<std::string>{"FormMenuWalk.ImgMenu: Nothing"});
    EXPECT_TRUE(walk.unopened.empty());
    EXPECT_EQ(walk.picked, 4);
    EXPECT_EQ(picked, (std::vector<std::string>{"Shows", "Nothing", "Enable", "Disable", "Opens"}));
    EXPECT_FALSE(on) << "the change taken back";
    for (TCustomForm *form : qntour::CreatedForms())
        EXPECT_TRUE(form == f || !form->Visible || form == FormMain) << form->Name() << " left open";
}

// Where each window opens, in each state a user finds it in, Enter and Space
// change nothing stored, linked or running: no window opens on a control
// that ends something (the radio switch, the Wi-Fi Direct switch, a
// disconnect or delete button). What a key opens is answered as a user's
// Enter answers it: the program's message with OK, other dialogs cancelled.
// The radio switch pressed by Space keeps the focus through both its faces.
TEST_F(KeyPaths, EnterOrSpaceWhereAWindowOpensEndsNothingInAnyState)
{
    OpenWiFiDirectWithItsDevices();
    if (HasFatalFailure())
        return;
    // The group owner's wizard, once, is answered with Next.
    bool startingGroup = false;
    Watch(10ms, [&startingGroup] {
        for (TCustomForm *f : qntour::CreatedForms())
            if (f->Visible && f->IsModal() && f->ModalResult == mrNone) {
                if (startingGroup && f == FormWiFiDirectSetting) {
                    startingGroup = false;
                    FormWiFiDirectSetting->BtnWiFiDirectNextClick(nullptr);
                } else {
                    f->ModalResult = f == FormMessageBox ? mrOk : mrCancel;
                }
            }
    });
    TFormWiFiDirect &direct = *FormWiFiDirect;
    const auto P2pStatus = [] {
        return testsupport::QnsimctlAnswer({"p2p", "status"}, [] { Application->ProcessMessages(); });
    };
    const auto held = [&direct] {
        // The link's own comings and goings (a reconnection while idle) are
        // the world's; what ends it is in the calls below. So are the
        // devices the window shows, laid out anew each time it opens: a peer
        // cut off is a call below.
        return "radio " + std::to_string(FormMain->m_bRadio) + ", Wi-Fi Direct " +
               std::to_string(direct.m_bEnableWiFiDirect) + ", Hotspot 2.0 " +
               std::to_string(FormHotSpot->FrameHotSpotMain->m_bHS20Enabled);
    };
    const auto check = [&](TCustomForm *form, const std::string &state) {
        SCOPED_TRACE(form->Name() + " " + state);
        for (int key : {Qt::Key_Return, Qt::Key_Space}) {
            if (form == FormMain) {
                ASSERT_TRUE(Activate(form));
                form->SelectFirst(form->FocusScope());
            } else {
                form->Hide();
                form->Show();
                ASSERT_TRUE(Activate(form));
            }
            const TControl *first = form->FocusedControl();
            EXPECT_TRUE(!first || !first->NeverFirstFocus) << "opens on " << NameOf(first);
            std::set<TCustomForm *> shown;
            for (TCustomForm *f : qntour::CreatedForms())
                if (f->Visible)
                    shown.insert(f);
            const std::string before = held();
            const size_t mark = Mark();
            Key(key);
            EXPECT_EQ(held(), before) << NameOf(first) << " pressed";
            for (const char *call :
                 {"QNWL_SetAndWriteRadioState(", "QNWL_Disconnect(", "QNWL_WlanDisconnect", "QNWL_DisableWifiDirect(",
                  "QNWL_StopWifiDirectGO(", "QNWL_UpdateWifiDirectWpseProfileForDisconnect(",
                  "QNWL_DeleteWifiDirectWpseProfile(", "QNWL_StopMediaServer(", "HS20_Del"})
                EXPECT_TRUE(Calls(call, mark).empty()) << NameOf(first) << " pressed: " << call;
            for (TCustomForm *f : qntour::CreatedForms())
                if (f->Visible && !shown.count(f) && !f->IsModal())
                    f->Hide();
        }
    };
    check(&direct, "on, with its devices");
    check(FormMain, "linked");
    check(FormHotSpot, "Hotspot 2.0 off");
    FormHotSpot->FrameHotSpotMain->rBtnEnableHS20->Checked = true;
    ASSERT_TRUE(FormHotSpot->FrameHotSpotMain->m_bHS20Enabled);
    check(FormHotSpot, "Hotspot 2.0 on");
    for (TRadioButton *role : {FormWiFiDisplay->rbSource, FormWiFiDisplay->rbPSink, FormWiFiDisplay->rbSSink}) {
        role->Checked = true;
        check(FormWiFiDisplay, std::string("as ") + role->Name());
    }
    startingGroup = true;
    direct.OnAutonomousGO(nullptr);
    ASSERT_TRUE(direct.m_bOK) << "the wizard never started the group";
    ASSERT_TRUE(Pump([&P2pStatus] { return P2pStatus().find("role=owner") != std::string::npos; }))
        << "this computer never owned its group";
    check(&direct, "a group owner of its own");
    EXPECT_NE(P2pStatus().find("role=owner"), std::string::npos) << "a key ended the group";

    FormMain->m_bHideAPButton = 0;
    FormMain->ShoworHideSTAButton();
    FormMain->BtnExtendedAPClick(nullptr);
    ASSERT_TRUE(Pump([] { return FormExtendedAP->Visible; })) << "the soft access point's window never showed";
    check(FormExtendedAP, "the soft access point");
    for (TCustomForm *f : {static_cast<TCustomForm *>(FormWiFiDisplay), static_cast<TCustomForm *>(FormHotSpot),
                           static_cast<TCustomForm *>(&direct), static_cast<TCustomForm *>(FormExtendedAP)})
        f->Hide();
    ASSERT_EQ(SimCtl({"ap", "remove", "Home"}), 0);
    ASSERT_TRUE(Pump([this] { return WorldStatus().status != QnStatus_Connected; })) << "the link never went";
    check(FormMain, "idle");

    FormMain->ImgRadioOnClick(nullptr);
    ASSERT_TRUE(FormMain->ImgRadioOff->Visible);
    // The radio's own watch has seen it off and ended what goes with it.
    ASSERT_TRUE(Pump([] { return FormMain->m_bIsSoftwareRadioOff != 0; })) << "the radio never read off";
    check(FormMain, "radio off");
    ASSERT_TRUE(Activate(FormMain));
    FormMain->FocusByKey(FormMain->ImgRadioOff);
    for (const bool on : {true, false}) {
        Key(Qt::Key_Space);
        EXPECT_EQ(FormMain->m_bRadio != 0, on);
        EXPECT_EQ(NameOf(FormMain->FocusedControl()), NameOf(on ? static_cast<TControl *>(FormMain->ImgRadioOn)
                                                                : static_cast<TControl *>(FormMain->ImgRadioOff)))
            << "the switch pressed keeps the focus";
    }
}

bool HasVisibleControl(const TCustomForm *form)
{
    for (int i = 0; i < form->ControlCount; ++i)
        if (form->Controls[i]->Visible)
            return true;
    return false;
}

// Every window as a user meets it by the keys: in the state it first shows
// (Hotspot 2.0 off), opened from the main window's button by Tab and Enter
// where it has one, in the program's order and again the other way round,
// each after the others were used, then closed with Escape. It opens with
// the focus on what acts, Tab and Shift+Tab are never trapped, every stop
// shows its focus, every tab it shows opens a page of its own or looks
// disabled and says why, a key that changes a stop in place leaves the
// focus on a control, and a push button pressed by Enter keeps it while it
// is shown and enabled. The tour walks the same.
TEST_F(KeyPaths, EveryWindowAsUsersMeetIt)
{
    settings = "[Advance]\nSupportCCX=1\nSupportWMM=1\nShowTestDialog=1\n";
    StartLinked();
    if (HasFatalFailure())
        return;
    FormMain->Show();
    std::vector<TCustomForm *> forms;
    for (TCustomForm *form : qntour::CreatedForms())
        if (form != FormMain && form != FormMessageBox && form != FormProgressMsg && form != FormProfileEdit &&
            HasVisibleControl(form) && !form->Visible)
            forms.push_back(form);
    int walked = 0;
    const auto check = [&](TCustomForm *form, const char *round, bool byKeys) {
        SCOPED_TRACE(form->Name() + " " + round);
        // A window opened by the keys takes them by itself.
        ASSERT_TRUE(byKeys ? TakesTheKeys(form) : Activate(form));
        ++walked;
        const TControl *inert = qntour::InertFocus(form);
        EXPECT_EQ(inert, nullptr) << "opens with the focus on " << (inert == form ? "no control" : NameOf(inert));
        const qntour::KeyWalk walk = qntour::WalkKeys(form);
        EXPECT_TRUE(walk.traps.empty()) << testing::PrintToString(walk.traps);
        for (const TControl *c : walk.unmarked)
            ADD_FAILURE() << NameOf(c) << ": a Tab stop drawn without focus";
        for (const TQnImage *tab : qntour::DisabledTabsDrawnEnabled(form))
            ADD_FAILURE() << NameOf(tab) << ": disabled, drawn as enabled or saying nothing";
        for (const TQnImage *tab : qntour::TabsThatOpenNothing(form))
            ADD_FAILURE() << NameOf(tab) << ": its press opens no page";
        for (const std::string &lost : qntour::FocusLostOnChange(form))
            ADD_FAILURE() << lost << ": the change leaves the focus on no control";
        // The main window's buttons each open a window, which the walk opens
        // by them anyway.
        if (form != FormMain)
            for (const std::string &moved : qntour::FocusMovedByPress(form))
                ADD_FAILURE() << moved << ": the press moved the focus off its button";
    };
    const auto walk = [&](TCustomForm *form, const char *round) {
        // The soft access point's window, in station mode, is closed by the
        // program at its next status tick: no user meets it.
        if (!qntour::StaysOpen(form))
            return;
        TControl *button = qntour::MainButtonOf(form);
        const bool byKeys = button && button->Visible && button->Enabled;
        if (byKeys) {
            TabToAndEnter(button);
            if (HasFatalFailure())
                return;
        } else {
            form->Show();
        }
        ASSERT_TRUE(Pump([form] { return form->Visible; })) << form->Name() << " did not open";
        // The Wi-Fi Display reminder over the Wi-Fi Direct window is answered first.
        if (form != WiFiDisplayWaning)
            AnswerReminder();
        if (HasFatalFailure())
            return;
        check(form, round, byKeys);
        // Escape acts as it is pressed: it closes the window, or cancels a
        // dialog the program shows modally, which only its modal loop
        // closes. What is still shown then is hidden.
        if (form->Visible && ActiveWindow() == form)
            Key(Qt::Key_Escape);
        if (form->Visible)
            form->Hide();
    };
    check(FormMain, "as it starts", false);
    for (TCustomForm *form : forms) {
        walk(form, "as first met");
        if (HasFatalFailure())
            return;
    }
    for (auto at = forms.rbegin(); at != forms.rend(); ++at) {
        walk(*at, "after the others");
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(walked, 40);
}

} // namespace keypaths
