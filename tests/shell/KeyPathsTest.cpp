// Windows reached by keys alone after other windows were used: the keys go
// where the desktop sends them, to the active window's focus.
#include "ProgramFixture.h"

#include "direct/WiFiDirectForm.h"
#include "display/WiFiDisplayWarning.h"
#include "hotspot/HotSpotForm.h"
#include "hotspot/HotSpotMainFrame.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Vcl.h"
#include "shell/LinkInfoForm.h"
#include "shell/MainForm.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileForm.h"
#include "tools/tour/TabWalk.h"
#include "tools/tour/WindowWalk.h"
#include "ui/MessageBoxDialog.h"
#include "ui/ProgressMsgForm.h"
#include "ui/QnImage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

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
    std::vector<std::string> log;
};

TEST_F(KeyPaths, HotspotWindowOffAfterOtherWindowsTabReachesTheSwitch)
{
    Start(shelltest::ShippedScenario());
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(Pump([] { return !std::string(FormMain->lblSSID->Caption).empty(); }, 30s));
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
// shows its focus, and every tab it shows opens a page of its own or looks
// disabled and says why. The tour walks the same.
TEST_F(KeyPaths, EveryWindowAsUsersMeetIt)
{
    settings = "[Advance]\nSupportCCX=1\nSupportWMM=1\nShowTestDialog=1\n";
    Start(shelltest::ShippedScenario());
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(Pump([] { return !std::string(FormMain->lblSSID->Caption).empty(); }, 30s));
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
