// The keyboard: Tab walks the tab stops in reading order, Enter and Escape
// press the window's Default and Cancel buttons, a dialog closes on Escape,
// and hints show on hover. Keys are sent through Qt as a user types them.
#include "VclTestSupport.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolTip>
#include <QWidget>

namespace {

// Sends synthetic key events into forms built in each test and checks which control ends up
// focused and which handlers ran. A test shows a form with ShowActive, drives it with Type, then
// reads the focus by name or compares the joined calls of a Recorder that the OnClick handlers
// write to. Where a modal loop blocks the test body, a timer started beforehand does the typing
// from inside the loop. Events reach widgets synchronously, so most results can be read right
// after a key, while window activation has to be waited for.
class KeysTest : public VclTest {
protected:
    // A key pressed and let go where the keyboard focus is, as the desktop
    // delivers it (the window itself when no control has the focus).
    static void Type(TCustomForm *form, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
    {
        // The widget pointer is used again after the press, so a handler run by the key may hide
        // the form but must not destroy it.
        QWidget *window = form->Widget();
        QWidget *target = window->focusWidget() ? window->focusWidget() : window;
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(target, &press);
        // The press may have moved the focus, as Tab does, so the target is looked up again. The
        // release then goes to the newly focused control, as it would when a user lets go of the
        // key.
        target = window->focusWidget() ? window->focusWidget() : window;
        QKeyEvent release(QEvent::KeyRelease, key, mods, text);
        QApplication::sendEvent(target, &release);
    }
    // The "(none)" stands for a null FocusedControl, so a test can compare that state as a plain
    // string, and a failure prints names instead of pointers.
    static std::string FocusName(TCustomForm *form)
    {
        TControl *c = form->FocusedControl();
        return c ? std::string(c->Name) : std::string("(none)");
    }
};

// Owner and parent are separate here: the form always owns the control, which is what lets
// FindComponent find it by name, while the parent may be a frame, panel or group box. The bounds
// count from the parent's corner, so Parent is set before SetBounds.
template <class T>
T *Make(TForm *form, TWinControl *parent, const char *name, int left, int top, int width, int height)
{
    auto *c = new T(form);
    c->Name = name;
    c->Parent = parent;
    c->SetBounds(left, top, width, height);
    return c;
}

// A small dialog: two rows of fields, a memo, OK (Default) and Cancel (Cancel).
class TFormLogin : public TForm {
public:
    // The click handlers write through this reference, so the Recorder has to outlive every click
    // on the form.
    Recorder &log;
    TEdit *editUser, *editPassword;
    TCheckBox *chkRemember;
    TMemo *memoNote;
    TButton *BtnOK, *BtnCancel;

    TFormLogin(TComponent *owner, Recorder &r) : TForm(owner), log(r)
    {
        Name = "FormLogin";
        BorderStyle = bsDialog;
        SetBounds(100, 100, 320, 240);
        // Built out of reading order on purpose.
        BtnCancel = Make<TButton>(this, this, "BtnCancel", 200, 200, 75, 25);
        BtnCancel->Cancel = true;
        BtnCancel->OnClick = [this](TObject *) { log("Cancel"); };
        // The top is 202 against 200 for BtnCancel, yet this button is expected first. Sorting
        // strictly by top would put BtnCancel before it; the small difference has to count as one
        // row, read from left to right by 110 and 200.
        BtnOK = Make<TButton>(this, this, "BtnOK", 110, 202, 75, 25);
        BtnOK->Default = true;
        BtnOK->OnClick = [this](TObject *) { log("OK"); };
        memoNote = Make<TMemo>(this, this, "memoNote", 10, 80, 280, 100);
        editPassword = Make<TEdit>(this, this, "editPassword", 100, 40, 150, 21);
        // Again two pixels lower than its neighbour, 42 against 40 for editPassword, and to the
        // right of it, so it follows that field within the same row.
        chkRemember = Make<TCheckBox>(this, this, "chkRemember", 260, 42, 50, 17);
        editUser = Make<TEdit>(this, this, "editUser", 100, 12, 150, 21);
        // The label lies left of editUser in the first row, but takes no focus and so must not
        // turn up in the Tab walk.
        auto *label = Make<TLabel>(this, this, "lblUser", 10, 15, 80, 13);
        label->Caption = "User";
    }
};

TEST_F(KeysTest, TabWalksTheStopsInReadingOrderAndShiftTabBack)
{
    Recorder log;
    auto *f = NewForm<TFormLogin>(Application, log);
    ASSERT_TRUE(ShowActive(f));
    EXPECT_EQ(FocusName(f), "editUser") << "a window opens with the focus on its first stop";
    std::vector<std::string> walk;
    // The form has six stops. Starting on editUser, five presses reach the others, the sixth wraps
    // round to editUser and the seventh shows that the walk goes on from there.
    for (int i = 0; i < 7; ++i) {
        Type(f, Qt::Key_Tab);
        walk.push_back(FocusName(f));
    }
    EXPECT_EQ(walk, (std::vector<std::string>{"editPassword", "chkRemember", "memoNote", "BtnOK", "BtnCancel",
                                              "editUser", "editPassword"}));
    // Tab in the memo moves on; it does not type a tab.
    EXPECT_EQ(std::string(f->memoNote->Text), "");
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier still set.
    // The first press goes from editPassword to editUser, the second wraps backwards to the last
    // stop.
    Type(f, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(FocusName(f), "editUser");
    Type(f, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(FocusName(f), "BtnCancel");

    // Disabled, hidden and TabStop-less controls are passed by; a TabOrder of
    // their own reorders the controls that have one among their places.
    f->editPassword->Enabled = false;
    f->chkRemember->TabStop = false;
    f->memoNote->Visible = false;
    // Reading order leaves editUser, BtnOK, BtnCancel. The two buttons with a TabOrder share out
    // the second and third places by their numbers, so BtnCancel with 0 comes before BtnOK with 1,
    // while editUser has none and keeps the first place.
    f->BtnOK->TabOrder = 1;
    f->BtnCancel->TabOrder = 0;
    walk.clear();
    // Asks for the computed list of stops directly, so this part does not depend on where the
    // focus is after its control was disabled or hidden.
    for (auto *c : f->TabStops())
        walk.push_back(c->Name);
    EXPECT_EQ(walk, (std::vector<std::string>{"editUser", "BtnCancel", "BtnOK"}));
}

TEST_F(KeysTest, EnterAndEscapeActOnTheWindowButNotWhereTheControlKeepsThem)
{
    // One key press on the login form: focus names the control that gets the key, and clicked is
    // the whole expected log, with an empty string meaning that no button was pressed.
    struct Case {
        const char *name;
        const char *focus;
        int key;
        bool okEnabled;
        const char *clicked;
    };
    const Case cases[] = {
        {"Enter in a field presses the default button", "editUser", Qt::Key_Return, true, "OK"},
        {"keypad Enter too", "chkRemember", Qt::Key_Enter, true, "OK"},
        {"Enter on a button presses that button", "BtnCancel", Qt::Key_Return, true, "Cancel"},
        {"Enter in a memo starts a line", "memoNote", Qt::Key_Return, true, ""},
        {"a disabled default button is not pressed", "editUser", Qt::Key_Return, false, ""},
        {"Escape presses the cancel button", "editPassword", Qt::Key_Escape, true, "Cancel"},
        {"Escape in a memo too", "memoNote", Qt::Key_Escape, true, "Cancel"},
    };
    Recorder log;
    auto *f = NewForm<TFormLogin>(Application, log);
    ASSERT_TRUE(ShowActive(f));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.calls.clear();
        f->memoNote->Text = "";
        // Set in every round, so the case with the disabled button does not carry over into the
        // Escape cases after it.
        f->BtnOK->Enabled = c.okEnabled;
        // The cast is unchecked, so each focus name in the table must belong to a windowed control
        // owned by the form.
        static_cast<TWinControl *>(f->FindComponent(c.focus))->SetFocus();
        Type(f, c.key);
        EXPECT_EQ(log.Joined(), c.clicked);
        // Neither button sets a ModalResult, and Escape is used up by the cancel button, so no
        // case may close the window.
        EXPECT_TRUE(f->Visible);
    }
    // The memo is emptied at the start of each round, so this looks at the last case only, Escape
    // with the focus in the memo.
    EXPECT_EQ(std::string(f->memoNote->Text), "") << "Escape types nothing";
    f->memoNote->SetFocus();
    // The carriage return is the text a real Return key carries. Looking only for a line feed
    // afterwards accepts a line break stored as either one or two characters.
    Type(f, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_NE(std::string(f->memoNote->Text).find('\n'), std::string::npos);
}

TEST_F(KeysTest, EnterOnAListDoesWhatItsDoubleClickDoes)
{
    Recorder log;
    auto *f = NewForm<TFormLogin>(Application, log);
    auto *list = Make<TListView>(f, f, "lvNetworks", 10, 80, 280, 100);
    // The list is placed on exactly the memo's rectangle, so the memo is hidden to keep the two
    // from covering each other.
    f->memoNote->Visible = false;
    ASSERT_TRUE(ShowActive(f));
    list->SetFocus();
    Type(f, Qt::Key_Return);
    EXPECT_EQ(log.Joined(), "OK") << "a list without a row action leaves Enter to the window";
    log.calls.clear();
    // With a double-click handler the list uses up Enter itself: the log holds "connect" alone,
    // without an "OK" from the default button.
    list->OnDblClick = [&](TObject *) { log("connect"); };
    Type(f, Qt::Key_Return);
    EXPECT_EQ(log.Joined(), "connect");
}

TEST_F(KeysTest, KeyGoesToTheFocusedControlOnceAndNoFurther)
{
    Recorder log;
    auto *f = NewForm<TFormLogin>(Application, log);
    // The handler gets the key by reference, as a Windows virtual key code. F5 therefore arrives
    // as 116, not as Qt's own number for that key.
    f->OnKeyDown = [&](TObject *, WORD &key, TShiftState) { log("form " + std::to_string(key)); };
    f->editUser->OnKeyDown = [&](TObject *, WORD &key, TShiftState) { log("edit " + std::to_string(key)); };
    ASSERT_TRUE(ShowActive(f));
    Type(f, Qt::Key_F5);
    EXPECT_EQ(log.Joined(), "edit 116") << "a key the edit leaves is not handed to its window";
    log.calls.clear();
    // With KeyPreview on, the form sees the key first and the focused edit second. Both entries
    // appear once, in that order, since the form's handler leaves the key unchanged.
    f->KeyPreview = true;
    Type(f, Qt::Key_F5);
    EXPECT_EQ(log.Joined(), "form 116, edit 116");
    // A form that takes Escape itself keeps it from the cancel button.
    log.calls.clear();
    // Setting the key to 0 marks it as used up. The edit's handler is still in place and would log
    // the key, so the empty log shows that neither the edit nor the cancel button got it.
    f->OnKeyDown = [&](TObject *, WORD &key, TShiftState) {
        if (key == VK_ESCAPE)
            key = 0;
    };
    Type(f, Qt::Key_Escape);
    EXPECT_EQ(log.Joined(), "");
}

TEST_F(KeysTest, EscapeClosesADialogWithoutCancelButtonButNotAnyWindow)
{
    Recorder log;
    auto *f = NewForm<TFormLogin>(Application, log);
    // The button stays on the form but no longer answers Escape, so any "Cancel" in the log would
    // mean it was pressed all the same.
    f->BtnCancel->Cancel = false;
    // Shown modally: Escape ends it as its close button does, and the modal
    // dialog takes the keyboard focus when it opens.
    TControl *focusInLoop = nullptr;
    // ShowModal does not return until the dialog ends, so the key has to come from a timer that
    // fires inside its loop.
    TTimer timer(nullptr);
    timer.Interval = 10;
    timer.OnTimer = [&](TObject *) {
        if (!f->Visible)
            return;
        // Ticks before the dialog is visible are let pass. Once it is, the timer stops itself
        // before typing, so Escape is sent only once.
        timer.Enabled = false;
        // Kept in a variable and compared after the loop, because the focus at this moment is what
        // counts and the dialog is closed by the next line.
        focusInLoop = f->FocusedControl();
        Type(f, Qt::Key_Escape);
    };
    timer.Enabled = true;
    EXPECT_EQ(f->ShowModal(), mrCancel);
    EXPECT_EQ(focusInLoop, f->editUser);
    EXPECT_EQ(log.Joined(), "");

    // A dialog's border closes it too; a plain window stays.
    ASSERT_TRUE(ShowActive(f));
    Type(f, Qt::Key_Escape);
    EXPECT_FALSE(f->Visible);
    // The same form with only the border changed, so the different answer to Escape can come from
    // nothing but BorderStyle.
    f->BorderStyle = bsSizeable;
    ASSERT_TRUE(ShowActive(f));
    Type(f, Qt::Key_Escape);
    EXPECT_TRUE(f->Visible);
}

TEST_F(KeysTest, PagesStackedOverControlsHideThemFromTabAndTheButtons)
{
    Recorder log;
    auto *f = NewForm<TForm>(Application);
    f->SetBounds(100, 100, 300, 200);
    auto *back = Make<TFrame>(f, f, "PageBack", 0, 0, 300, 150);
    // Both frames cover the same 300 by 150 area, and the one made later lies in front. BtnOutside
    // starts at 160, below both, and so stays reachable whichever page is on top.
    auto *front = Make<TFrame>(f, f, "PageFront", 0, 0, 300, 150);
    auto *hidden = Make<TEdit>(f, back, "editBehind", 10, 10, 100, 21);
    auto *behindOK = Make<TButton>(f, back, "BtnBehind", 10, 40, 75, 25);
    behindOK->Default = true;
    behindOK->OnClick = [&](TObject *) { log("behind"); };
    Make<TEdit>(f, front, "editFront", 10, 10, 100, 21);
    auto *outside = Make<TButton>(f, f, "BtnOutside", 10, 160, 75, 25);
    outside->OnClick = [&](TObject *) { log("outside"); };
    ASSERT_TRUE(ShowActive(f));
    std::vector<std::string> walk;
    for (auto *c : f->TabStops())
        walk.push_back(c->Name);
    EXPECT_EQ(walk, (std::vector<std::string>{"editFront", "BtnOutside"}));
    // BtnOutside is reachable but not a default button, so Enter in the front page's edit must
    // press nothing at all, neither it nor the covered BtnBehind.
    Type(f, Qt::Key_Return);
    EXPECT_EQ(log.Joined(), "") << "a default button behind a page is out of reach";
    // Swapping the stacking order alone makes the other page's controls reachable; no Visible or
    // Enabled setting changes.
    back->BringToFront();
    walk.clear();
    for (auto *c : f->TabStops())
        walk.push_back(c->Name);
    EXPECT_EQ(walk, (std::vector<std::string>{"editBehind", "BtnBehind", "BtnOutside"}));
    hidden->SetFocus();
    Type(f, Qt::Key_Return);
    EXPECT_EQ(log.Joined(), "behind");
}

TEST_F(KeysTest, TabMarksTheFocusedControl)
{
    Recorder log;
    auto *f = NewForm<TFormLogin>(Application, log);
    ASSERT_TRUE(ShowActive(f));
    const auto shot = [](TControl *c) { return c->Widget()->grab().toImage(); };
    // The focus given on opening shows no mark until the keyboard moves it.
    for (TControl *c : std::vector<TControl *>{f->editPassword, f->chkRemember, f->BtnOK}) {
        SCOPED_TRACE(std::string(c->Name));
        // Taken before the control has the focus. The three follow the Tab order, so none is
        // focused too early. BtnOK has its default look already while a field is focused, so the
        // difference found below is the focus mark and not that look.
        const QImage before = shot(c);
        // Tabs on until the control is reached, which ends only if every control in the list is a
        // tab stop.
        while (f->FocusedControl() != c)
            Type(f, Qt::Key_Tab);
        EXPECT_TRUE(c->Widget()->hasFocus());
        EXPECT_NE(shot(c), before) << "no focus mark drawn";
    }
}

TEST_F(KeysTest, TheRadioButtonsOfAParentAreOneTabStopAndTheArrowsChooseWithinIt)
{
    Recorder log;
    auto *f = NewForm<TForm>(Application);
    f->SetBounds(100, 100, 320, 240);
    auto *edit = Make<TEdit>(f, f, "editName", 10, 10, 150, 21);
    auto *group = Make<TGroupBox>(f, f, "grpMode", 10, 40, 200, 100);
    TRadioButton *radios[3];
    const char *const names[] = {"rBtnA", "rBtnB", "rBtnC"};
    for (int i = 0; i < 3; ++i) {
        radios[i] = Make<TRadioButton>(f, group, names[i], 10, 20 + 24 * i, 100, 17);
        // The index and the array of names are copied into the handler, since it runs long after
        // the loop variable is gone; only the log is shared by reference.
        radios[i]->OnClick = [&log, i, names](TObject *) { log(names[i]); };
    }
    auto *ok = Make<TButton>(f, f, "BtnOK", 10, 160, 75, 25);
    radios[1]->Checked = true;
    // Drops anything recorded while the starting choice was set, so the log compared later holds
    // only what the keys caused.
    log.calls.clear();
    ASSERT_TRUE(ShowActive(f));
    const auto stops = [f] {
        std::vector<std::string> names;
        for (TControl *c : f->TabStops())
            names.push_back(c->Name);
        return names;
    };
    // The group gives one stop for its three buttons. It is rBtnB although rBtnA is read first,
    // because the checked button takes precedence.
    EXPECT_EQ(stops(), (std::vector<std::string>{"editName", "rBtnB", "BtnOK"}))
        << "the checked button stands for its group";

    edit->SetFocus();
    Type(f, Qt::Key_Tab);
    EXPECT_EQ(FocusName(f), "rBtnB");
    // The arrows move the choice with the focus, round the group.
    Type(f, Qt::Key_Down);
    EXPECT_EQ(FocusName(f), "rBtnC");
    Type(f, Qt::Key_Right);
    EXPECT_EQ(FocusName(f), "rBtnA");
    EXPECT_TRUE(radios[0]->Checked);
    EXPECT_FALSE(radios[2]->Checked);
    // Goes backwards past the first button to the last. Each of the three arrows logged exactly
    // one click, and arriving on rBtnB by Tab logged none, as it was checked already.
    Type(f, Qt::Key_Up);
    EXPECT_EQ(FocusName(f), "rBtnC");
    EXPECT_EQ(log.Joined(), "rBtnC, rBtnA, rBtnC");
    // Tab leaves the group; Shift+Tab comes back to its choice.
    Type(f, Qt::Key_Tab);
    EXPECT_EQ(FocusName(f), "BtnOK");
    Type(f, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(FocusName(f), "rBtnC");
    Type(f, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(FocusName(f), "editName");

    // Nothing chosen: the group's first button; one disabled is passed by.
    radios[2]->Checked = false;
    radios[0]->Enabled = false;
    EXPECT_EQ(stops(), (std::vector<std::string>{"editName", "rBtnB", "BtnOK"}));
    ok->SetFocus();
    // Shift+Tab enters the group at rBtnB, the first button that is enabled. Down then goes to
    // rBtnC, and the next Down wraps past the disabled rBtnA back to rBtnB.
    Type(f, Qt::Key_Backtab, Qt::ShiftModifier);
    Type(f, Qt::Key_Down);
    Type(f, Qt::Key_Down);
    EXPECT_EQ(FocusName(f), "rBtnB") << "round the two that can be chosen";
    EXPECT_TRUE(radios[1]->Checked);
}

// The buttons of a page's bottom row in a wizard's order: Cancel, Back, Next;
// a button read before the page's field, hidden unless a case shows it.
class TFormWizard : public TForm {
public:
    // Held by reference, so the Recorder must live as long as the form's buttons can be clicked.
    Recorder &log;
    TCheckBox *chkOption;
    TButton *BtnRenew, *BtnCancel, *BtnBack, *BtnNext;

    TFormWizard(TComponent *owner, Recorder &r) : TForm(owner), log(r)
    {
        Name = "FormWizard";
        SetBounds(100, 100, 320, 240);
        // At left 10 in the same row as chkOption at left 80, so it is read before the field once
        // it is shown.
        BtnRenew = Make<TButton>(this, this, "BtnRenew", 10, 16, 60, 25);
        BtnRenew->Visible = false;
        chkOption = Make<TCheckBox>(this, this, "chkOption", 80, 20, 200, 17);
        // The leftmost button of the bottom row, and so the first one there in reading order.
        // Opening on the first button found would land on Cancel, which the rule under test has to
        // avoid.
        BtnCancel = Make<TButton>(this, this, "BtnCancel", 70, 200, 75, 25);
        BtnCancel->Cancel = true;
        BtnBack = Make<TButton>(this, this, "BtnBack", 150, 200, 75, 25);
        BtnNext = Make<TButton>(this, this, "BtnNext", 230, 200, 75, 25);
        for (TButton *b : {BtnRenew, BtnCancel, BtnBack, BtnNext})
            b->OnClick = [this, b](TObject *) { log(b->Name); };
    }
};

// A button whose press throws away what the window shows (one that draws a
// new PIN) says so, and the window never opens on it either.
TEST_F(KeysTest, AWindowOpensOnItsFirstFieldElseItsDefaultButtonButNeverOnCancel)
{
    // The state of BtnRenew in a case: not shown, shown as an ordinary button, or shown with
    // NeverFirstFocus set.
    enum Renew { Hidden, Shown, ThrowsAway };
    // The first four values after the name set up the form; focus is where it must open, and
    // byEnter is the button that Enter must press from there, or empty for none.
    struct Case {
        const char *name;
        bool fieldEnabled, nextDefault, backShown;
        Renew renew;
        const char *focus;
        const char *byEnter;
    };
    const Case cases[] = {
        {"its first field", true, true, true, Hidden, "chkOption", "BtnNext"},
        {"its only field disabled: the default button", false, true, true, Hidden, "BtnNext", "BtnNext"},
        {"no default button: the first other one", false, false, true, Hidden, "BtnBack", "BtnBack"},
        {"only a cancel button: the window itself", false, false, false, Hidden, "(none)", ""},
        {"a button read before its first field", true, true, true, Shown, "BtnRenew", "BtnRenew"},
        {"a button that throws away, before its first field: the field", true, true, true, ThrowsAway, "chkOption",
         "BtnNext"},
        {"a button that throws away and a cancel button: the window itself", false, false, false, ThrowsAway, "(none)",
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recorder log;
        auto *f = NewForm<TFormWizard>(Application, log);
        f->chkOption->Enabled = c.fieldEnabled;
        f->BtnNext->Default = c.nextDefault;
        // BtnNext is shown only in the cases where it is the default button. In the third case it
        // is therefore gone, and with Cancel passed over BtnBack is the first button left.
        f->BtnNext->Visible = c.nextDefault;
        f->BtnBack->Visible = c.backShown;
        f->BtnRenew->Visible = c.renew != Hidden;
        f->BtnRenew->NeverFirstFocus = c.renew == ThrowsAway;
        ASSERT_TRUE(ShowActive(f));
        EXPECT_EQ(FocusName(f), c.focus);
        Type(f, Qt::Key_Return);
        EXPECT_EQ(log.Joined(), c.byEnter) << "Enter from where the window opened";
        log.calls.clear();
        // Escape has to reach the cancel button in every case, also where the window opened with
        // no control focused.
        Type(f, Qt::Key_Escape);
        EXPECT_EQ(log.Joined(), "BtnCancel");
        // The handlers refer to the Recorder of this round, which ends with the loop body, so the
        // form is removed first.
        delete f;
    }
}

TEST_F(KeysTest, APictureTakesTheFocusWhereItActsAndEnterOrSpaceDoesWhatItsDoubleClickDoes)
{
    Recorder log;
    auto *f = NewForm<TForm>(Application);
    f->SetBounds(100, 100, 320, 240);
    auto *onOff = Make<TImage>(f, f, "ImgSwitch", 10, 10, 30, 30);
    onOff->TabStop = true;
    onOff->OnDblClick = [&](TObject *) { log("switch"); };
    auto *device = Make<TImage>(f, f, "ImgDevice", 60, 10, 30, 30);
    device->TabStop = true;
    // Has both handlers, to tell them apart: the keys must log "connect" from the double click and
    // never "chosen" from the single one.
    device->OnClick = [&](TObject *) { log("chosen"); };
    device->OnDblClick = [&](TObject *) { log("connect"); };
    auto *menu = new TPopupMenu(f);
    auto *withMenu = Make<TImage>(f, f, "ImgMenu", 110, 10, 30, 30);
    withMenu->TabStop = true;
    // TabStop is set here as well, but without a handler or a menu that is not enough to make the
    // picture a stop.
    auto *inert = Make<TImage>(f, f, "ImgPicture", 160, 10, 30, 30);
    inert->TabStop = true;
    ASSERT_TRUE(ShowActive(f));
    std::vector<std::string> walk;
    for (TControl *c : f->TabStops())
        walk.push_back(c->Name);
    EXPECT_EQ(walk, (std::vector<std::string>{"ImgSwitch", "ImgDevice"})) << "a picture that does nothing is no stop";
    // The picture was left out of the walk above while it had no menu. Setting one changes the
    // answer at once, so whether it is a stop is not fixed when the form is shown.
    withMenu->PopupMenu = menu;
    EXPECT_TRUE(withMenu->IsTabStop()) << "a picture with a menu takes the focus";

    f->FocusByKey(onOff);
    Type(f, Qt::Key_Return);
    Type(f, Qt::Key_Space);
    Type(f, Qt::Key_Tab);
    EXPECT_EQ(FocusName(f), "ImgDevice");
    Type(f, Qt::Key_Return);
    Type(f, Qt::Key_Space);
    EXPECT_EQ(log.Joined(), "switch, switch, connect, connect");
}

TEST_F(KeysTest, TheMenuKeyAndShiftF10OpenTheFocusedControlsMenuAtItsFocusedItem)
{
    auto *f = NewForm<TForm>(Application);
    f->SetBounds(100, 100, 320, 240);
    auto *list = Make<TListView>(f, f, "lvDevices", 10, 10, 200, 120);
    list->ViewStyle = vsReport;
    list->Columns->Add()->Width = 180;
    for (const char *name : {"Television", "Phone", "Printer"})
        list->Items->Add()->Caption = name;
    auto *listMenu = new TPopupMenu(f);
    listMenu->Name = "ListMenu";
    TMenuItem *connect = NewItem("Connect", nullptr, f);
    listMenu->Items->Add(connect);
    list->PopupMenu = listMenu;
    auto *picture = Make<TImage>(f, f, "ImgDevice", 230, 10, 40, 40);
    picture->TabStop = true;
    auto *pictureMenu = new TPopupMenu(f);
    pictureMenu->Name = "PictureMenu";
    picture->PopupMenu = pictureMenu;
    auto *edit = Make<TEdit>(f, f, "editName", 10, 150, 150, 21);
    // What one menu opening was given: the menu's name, the screen position, and the control it
    // was opened for.
    struct Opened {
        std::string menu;
        TPoint at;
        TComponent *from;
    };
    std::vector<Opened> opened;
    TMenuItem *choose = nullptr;
    // Takes the place of showing the menu: it records the opening and returns the item to be
    // chosen, where null means that the menu was left without a choice.
    dialogs.popup = [&](TPopupMenu &menu, int x, int y) {
        opened.push_back({menu.Name, TPoint{x, y}, menu.PopupComponent});
        return choose;
    };
    ASSERT_TRUE(ShowActive(f));

    // The list's menu opens at the row the focus is on.
    list->SetFocus();
    list->ItemFocused = list->Items->Item[0];
    list->Selected = list->Items->Item[0];
    // Moves the focus off the row set by code, so the menu position has to follow the keyboard and
    // not the first row.
    Type(f, Qt::Key_Down);
    ASSERT_EQ(list->ItemFocused, list->Items->Item[1]);
    const TRect row = list->ItemRect(list->Items->Item[1]);
    const TPoint rowTopLeft = list->ClientToScreen(TPoint{row.Left, row.Top});
    // ItemRect counts from the list's corner while the menu is opened in screen coordinates, so
    // the row's corner is converted and its size kept. The checks below include the left and top
    // edges and leave out the right and bottom ones.
    const TRect rowOnScreen = Bounds(rowTopLeft.X, rowTopLeft.Y, row.Width(), row.Height());
    Type(f, Qt::Key_Menu);
    Type(f, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(opened.size(), 2u);
    for (const Opened &o : opened) {
        EXPECT_EQ(o.menu, "ListMenu");
        EXPECT_EQ(o.from, list);
        EXPECT_TRUE(o.at.X >= rowOnScreen.Left && o.at.X < rowOnScreen.Left + rowOnScreen.Width() &&
                    o.at.Y >= rowOnScreen.Top && o.at.Y < rowOnScreen.Top + rowOnScreen.Height())
            << o.at.X << "," << o.at.Y << " outside the focused row";
    }
    // An item chosen in it runs.
    bool connected = false;
    connect->OnClick = [&](TObject *) { connected = true; };
    choose = connect;
    Type(f, Qt::Key_Menu);
    EXPECT_TRUE(connected);
    choose = nullptr;

    // A picture's menu opens at its middle; a control without one opens none.
    opened.clear();
    f->FocusByKey(picture);
    Type(f, Qt::Key_Menu);
    edit->SetFocus();
    Type(f, Qt::Key_Menu);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].menu, "PictureMenu");
    // The picture is 40 by 40, so its middle is 20,20 in its own coordinates.
    const TPoint middle = picture->ClientToScreen(TPoint{20, 20});
    EXPECT_EQ(opened[0].at.X, middle.X);
    EXPECT_EQ(opened[0].at.Y, middle.Y);
    // A menu that does not open by itself is not opened by the keys either.
    pictureMenu->AutoPopup = false;
    f->FocusByKey(picture);
    Type(f, Qt::Key_Menu);
    // Still the single entry from before, so the key opened nothing new.
    EXPECT_EQ(opened.size(), 1u);
    // The function refers to local variables of this test, so it is taken out before they go.
    dialogs.popup = nullptr;
}

TEST_F(KeysTest, AfterAModalWindowTheFocusIsWhereItWasAndTheWindowWasItsOpener)
{
    Recorder log;
    auto *f = NewForm<TFormLogin>(Application, log);
    ASSERT_TRUE(ShowActive(f));
    f->editPassword->SetFocus();
    auto *box = NewForm<TForm>(Application);
    box->SetBounds(0, 0, 200, 100);
    auto *boxOK = Make<TButton>(box, box, "BtnOK", 60, 60, 75, 25);
    boxOK->Default = true;
    // Pressing this button is what ends the modal loop, with mrOk as the result ShowModal returns.
    boxOK->ModalResult = mrOk;
    TCustomForm *opener = nullptr;
    TControl *focusInside = nullptr;
    TTimer timer(nullptr);
    timer.Interval = 10;
    timer.OnTimer = [&](TObject *) {
        if (!box->Visible)
            return;
        timer.Enabled = false;
        // Both values are read while the box is open, since the form below gets its focus back
        // once the loop has ended.
        opener = box->ModalOpener();
        focusInside = f->FocusedControl();
        Type(box, Qt::Key_Return);
    };
    timer.Enabled = true;
    EXPECT_EQ(box->ShowModal(), mrOk);
    EXPECT_EQ(opener, f);
    EXPECT_EQ(focusInside, nullptr) << "the window below is disabled meanwhile";
    EXPECT_EQ(FocusName(f), "editPassword");
    Type(f, Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_EQ(std::string(f->editPassword->Text), "a") << "typing goes where it went before";

    // Shown again at once, before the desktop made the window active again
    // (a second message right after the first): it answers the same window.
    opener = nullptr;
    timer.Enabled = true;
    EXPECT_EQ(box->ShowModal(), mrOk);
    // The handler switched the timer off in the previous run. Without starting it again nothing
    // would press the button, and ShowModal would not return.
    timer.Enabled = true;
    EXPECT_EQ(box->ShowModal(), mrOk);
    EXPECT_EQ(opener, f) << "the second box answers " << (opener ? std::string(opener->Name) : "no window");
    // Activation comes from the desktop some time after the box closes, so it is waited for and
    // not checked at once.
    EXPECT_TRUE(WaitFor([f] { return QApplication::activeWindow() == f->Widget(); }))
        << "the window is not active again";
    EXPECT_EQ(FocusName(f), "editPassword");
}

// A page whose only fields show and take nothing (a read-only status line, a
// progress bar) opens on the button that acts; the progress bar is no stop,
// and of buttons stacked in one place only the one in front is.
TEST_F(KeysTest, AWindowOpensOnWhatActsNotOnAReadOnlyLineOrAProgressBar)
{
    Recorder log;
    auto *f = NewForm<TForm>(Application);
    f->SetBounds(100, 100, 400, 200);
    auto *status = Make<TEdit>(f, f, "editStatus", 10, 10, 300, 21);
    // Being read-only keeps the edit from getting the focus on opening, but it stays in the list
    // of stops below, so it can still be reached with Tab.
    status->ReadOnly = true;
    Make<TProgressBar>(f, f, "pbRun", 10, 40, 300, 17);
    auto *start = Make<TButton>(f, f, "BtnStart", 300, 100, 90, 25);
    auto *finish = Make<TButton>(f, f, "BtnFinish", 300, 100, 90, 25);
    for (TButton *b : {start, finish})
        b->OnClick = [&log, b](TObject *) { log(b->Name); };
    // BtnFinish was made later on the same rectangle and lies in front until this call. Without it
    // BtnStart would be the covered button and no stop.
    start->BringToFront();
    ASSERT_TRUE(ShowActive(f));
    EXPECT_EQ(FocusName(f), "BtnStart");
    std::vector<std::string> stops;
    for (TControl *c : f->TabStops())
        stops.push_back(c->Name);
    EXPECT_EQ(stops, (std::vector<std::string>{"editStatus", "BtnStart"}));
    Type(f, Qt::Key_Return);
    EXPECT_EQ(log.Joined(), "BtnStart");
}

// Among push buttons the default look goes with the focus, where Enter
// presses: on Cancel after Tab, back on OK from a field; a control that
// takes Enter itself (a multi-line edit) leaves it on none.
TEST_F(KeysTest, TheButtonEnterPressesIsTheOneThatLooksDefault)
{
    Recorder log;
    auto *f = NewForm<TFormLogin>(Application, log);
    ASSERT_TRUE(ShowActive(f));
    // Reads the state from the Qt widget itself; the cast relies on a TButton being shown by a
    // QPushButton.
    const auto looks = [](TButton *b) { return static_cast<QPushButton *>(b->Widget())->isDefault(); };
    const auto shot = [](TButton *b) { return b->Widget()->grab().toImage(); };
    EXPECT_TRUE(looks(f->BtnOK));
    EXPECT_FALSE(looks(f->BtnCancel));
    const QImage okDefault = shot(f->BtnOK);
    f->BtnCancel->SetFocus();
    // Goes back to BtnOK and forward again, so the focus arrives on BtnCancel by the keyboard and
    // not by SetFocus.
    Type(f, Qt::Key_Backtab, Qt::ShiftModifier);
    Type(f, Qt::Key_Tab);
    ASSERT_EQ(FocusName(f), "BtnCancel");
    EXPECT_TRUE(looks(f->BtnCancel));
    EXPECT_FALSE(looks(f->BtnOK));
    // BtnOK had no focus in either picture, so the change can only be its default look going away.
    EXPECT_NE(shot(f->BtnOK), okDefault) << "the look is drawn";
    Type(f, Qt::Key_Return);
    EXPECT_EQ(log.Joined(), "Cancel");
    log.calls.clear();
    f->memoNote->SetFocus();
    EXPECT_FALSE(looks(f->BtnOK) || looks(f->BtnCancel)) << "the memo takes Enter";
    f->editUser->SetFocus();
    EXPECT_TRUE(looks(f->BtnOK));
    EXPECT_FALSE(looks(f->BtnCancel));
    Type(f, Qt::Key_Return);
    EXPECT_EQ(log.Joined(), "OK");
}

// A list with no row chosen: the arrows choose its first row, also where a
// row was chosen before and let go of.
TEST_F(KeysTest, TheArrowsInAListChooseARowWhenNoneIsChosen)
{
    auto *f = NewForm<TForm>(Application);
    f->SetBounds(100, 100, 300, 300);
    auto *view = Make<TListView>(f, f, "lvRows", 10, 10, 200, 100);
    view->ViewStyle = vsReport;
    view->RowSelect = true;
    view->Columns->Add()->Width = 150;
    auto *box = Make<TListBox>(f, f, "lbRows", 10, 150, 200, 100);
    for (const char *text : {"one", "two", "three"}) {
        view->Items->Add()->Caption = text;
        box->Items->Add(text);
    }
    ASSERT_TRUE(ShowActive(f));
    // All three keys must choose row 0 when nothing is chosen, even End, which would otherwise go
    // to the last row.
    for (int key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End}) {
        SCOPED_TRACE(key);
        // Chooses the last row and lets go of it again, so a position remembered from that row
        // would show up as a result other than 0.
        view->ItemIndex = 2;
        view->Selected = nullptr;
        ASSERT_EQ(view->Selected, nullptr);
        view->SetFocus();
        Type(f, key);
        EXPECT_EQ(view->ItemIndex, 0);
        box->ItemIndex = -1;
        box->SetFocus();
        Type(f, key);
        EXPECT_EQ(box->ItemIndex, 0);
    }
    // A chosen row moves on as ever.
    view->SetFocus();
    // The loop left row 0 chosen in the list view but the focus in the list box, so the focus is
    // moved back first. From row 0, Down then leads to row 1.
    Type(f, Qt::Key_Down);
    EXPECT_EQ(view->ItemIndex, 1);
}

// A window opened by a key shows its focus at once; one opened by a click
// shows it once the keyboard moves it.
TEST_F(KeysTest, AWindowOpenedByAKeyShowsWhereItsFocusIs)
{
    Recorder log;
    auto *f = NewForm<TFormLogin>(Application, log);
    auto *g = NewForm<TForm>(Application);
    g->SetBounds(150, 150, 240, 120);
    auto *check = Make<TCheckBox>(g, g, "chkAgain", 10, 10, 200, 17);
    f->BtnOK->OnClick = [g](TObject *) { g->Show(); };
    // Finds out whether a focus mark is drawn by comparing the control with and without the focus.
    // It takes the focus away for the second picture and gives it back, so the control must have
    // the focus when this is called.
    const auto marked = [](TControl *c) {
        QWidget *w = c->Widget();
        const QImage withFocus = w->grab().toImage();
        w->clearFocus();
        const QImage without = w->grab().toImage();
        w->setFocus(Qt::OtherFocusReason);
        return withFocus != without;
    };
    ASSERT_TRUE(ShowActive(f));
    f->BtnOK->SetFocus();
    Type(f, Qt::Key_Return);
    ASSERT_TRUE(g->Visible);
    ASSERT_TRUE(WaitFor([g] { return QApplication::activeWindow() == g->Widget(); }));
    EXPECT_EQ(g->FocusedControl(), check);
    EXPECT_TRUE(marked(check)) << "opened by Enter";
    delete g;

    g = NewForm<TForm>(Application);
    g->SetBounds(150, 150, 240, 120);
    check = Make<TCheckBox>(g, g, "chkAgain", 10, 10, 200, 17);
    // The earlier handler still holds the window just deleted, so it has to be replaced before
    // BtnOK is clicked again.
    f->BtnOK->OnClick = [g](TObject *) { g->Show(); };
    QWidget *ok = f->BtnOK->Widget();
    const QPoint middle(ok->width() / 2, ok->height() / 2);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // As Qt reports a click, the left button counts as held during the press and no longer at
        // the release, though it is the button that caused both events.
        QMouseEvent click(type, middle, ok->mapToGlobal(middle), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(ok, &click);
    }
    ASSERT_TRUE(g->Visible);
    ASSERT_TRUE(WaitFor([g] { return QApplication::activeWindow() == g->Widget(); }));
    EXPECT_FALSE(marked(check)) << "opened by a click";
    delete g;
}

// No window manager gives the keyboard back: the window that opened one
// takes it when that one closes, with its focus where it was.
TEST_F(KeysTest, AWindowClosedByEscapeGivesTheKeyboardBackToItsOpener)
{
    Recorder log;
    auto *f = NewForm<TFormLogin>(Application, log);
    // Makes the opener a plain window, which Escape does not close, so only the second window
    // reacts to the key by closing.
    f->BorderStyle = bsSizeable;
    auto *g = NewForm<TForm>(Application);
    g->BorderStyle = bsDialog;
    g->SetBounds(150, 150, 240, 120);
    Make<TEdit>(g, g, "editOther", 10, 10, 150, 21);
    ASSERT_TRUE(ShowActive(f));
    f->editPassword->SetFocus();
    g->Show();
    // Escape is sent only once the second window is active; otherwise the wait after it could be
    // met by a first window that had never lost the keyboard.
    ASSERT_TRUE(WaitFor([g] { return QApplication::activeWindow() == g->Widget(); }));
    Type(g, Qt::Key_Escape);
    EXPECT_FALSE(g->Visible);
    ASSERT_TRUE(WaitFor([f] { return QApplication::activeWindow() == f->Widget(); }))
        << "the opener is not active again";
    EXPECT_EQ(FocusName(f), "editPassword");
    Type(f, Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_EQ(std::string(f->editPassword->Text), "a");
}

TEST_F(KeysTest, HintsShowOnHoverWhereShowHintAllowsThem)
{
    auto *f = NewForm<TForm>(Application);
    f->SetBounds(100, 100, 300, 200);
    auto *panel = Make<TPanel>(f, f, "panel", 0, 0, 300, 100);
    auto *inPanel = Make<TButton>(f, panel, "BtnInPanel", 10, 10, 75, 25);
    inPanel->Hint = "Add a profile";
    auto *own = Make<TButton>(f, f, "BtnOwn", 10, 150, 75, 25);
    own->Hint = "Delete";
    ASSERT_TRUE(ShowActive(f));
    // The tip the control itself shows on hover (the event is taken when it does).
    const auto hover = [](TControl *c) {
        QWidget *w = c->Widget();
        const QPoint at(5, 5);
        QHelpEvent e(QEvent::ToolTip, at, w->mapToGlobal(at));
        QApplication::sendEvent(w, &e);
        return e.isAccepted() && QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    };
    EXPECT_EQ(hover(inPanel), "") << "ShowHint is off by default";
    f->ShowHint = true;
    EXPECT_EQ(hover(inPanel), "Add a profile") << "taken from the form through the panel";
    EXPECT_EQ(hover(own), "Delete");
    // A setting on the control itself wins over the one taken from the form, which stays on.
    own->ShowHint = false;
    EXPECT_EQ(hover(own), "");
    // The tip belongs to the whole application and not to this form, so it is hidden before the
    // next test.
    QToolTip::hideText();
}

} // namespace
