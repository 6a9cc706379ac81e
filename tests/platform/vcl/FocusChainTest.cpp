// Tab never stays where it is: a stop whose widget the toolkit keeps from
// the focus (disabled under a control the class layer has enabled) is passed
// by, forwards and back. A part disabled while a choice in it takes effect
// gives the focus back as it is enabled again. A press leaves the focus where
// it was: on its button while that is shown, else on one of its kind, else
// on the next control in reading order that is no threat.
#include "VclTestSupport.h"

#include "platform/vcl/Dialogs.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

#include <functional>
#include <ostream>
#include <string>

namespace {

class FocusChain : public VclTest {};

void Press(TCustomForm *form, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QWidget *window = form->Widget();
        QKeyEvent e(type, key, mods);
        QApplication::sendEvent(window->focusWidget() ? window->focusWidget() : window, &e);
    }
}

TEST_F(FocusChain, TabPassesAStopWhoseWidgetRefusesTheFocus)
{
    auto *f = NewForm<TForm>(Application);
    f->SetBounds(100, 100, 300, 200);
    std::vector<TEdit *> edits;
    for (const char *name : {"editFirst", "editSecond", "editThird"}) {
        auto *e = new TEdit(f);
        e->Name = name;
        e->Parent = f;
        e->SetBounds(10, 10 + 40 * static_cast<int>(edits.size()), 120, 21);
        edits.push_back(e);
    }
    ASSERT_TRUE(ShowActive(f));
    edits[0]->SetFocus();
    edits[1]->Widget()->setEnabled(false);
    ASSERT_TRUE(edits[1]->CanFocus());
    Press(f, Qt::Key_Tab);
    EXPECT_EQ(f->FocusedControl(), edits[2]);
    Press(f, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(f->FocusedControl(), edits[0]);
    Press(f, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(f->FocusedControl(), edits[2]);
}

// A switch of two radio buttons whose change disables their group box while
// it takes effect, as a window does while a library starts: the focus goes
// with the arrows through the change, and the other arrow switches back.
// Where the change put the focus elsewhere, it stays there.
TEST_F(FocusChain, APartDisabledWhileAChoiceInItTakesEffectGivesTheFocusBack)
{
    auto *f = NewForm<TForm>(Application);
    f->SetBounds(100, 100, 300, 200);
    auto *edit = new TEdit(f);
    edit->Name = "editName";
    edit->Parent = f;
    edit->SetBounds(10, 10, 120, 21);
    auto *group = new TGroupBox(f);
    group->Name = "grpSwitch";
    group->Parent = f;
    group->SetBounds(10, 40, 260, 50);
    const auto radio = [f, group](const char *name, int left) {
        auto *r = new TRadioButton(f);
        r->Name = name;
        r->Parent = group;
        r->SetBounds(left, 20, 100, 17);
        return r;
    };
    TRadioButton *on = radio("rBtnOn", 10), *off = radio("rBtnOff", 130);
    off->Checked = true;
    bool elsewhere = false;
    for (TRadioButton *r : {on, off})
        r->OnClick = [&, group](TObject *) {
            group->Enabled = false;
            if (elsewhere)
                edit->SetFocus();
            group->Enabled = true;
        };
    ASSERT_TRUE(ShowActive(f));
    edit->SetFocus();
    Press(f, Qt::Key_Tab);
    ASSERT_EQ(f->FocusedControl(), off);
    Press(f, Qt::Key_Left);
    EXPECT_TRUE(on->Checked);
    EXPECT_EQ(f->FocusedControl(), on);
    Press(f, Qt::Key_Right);
    EXPECT_TRUE(off->Checked) << "the other arrow switches back";
    EXPECT_EQ(f->FocusedControl(), off);

    elsewhere = true;
    Press(f, Qt::Key_Left);
    EXPECT_TRUE(on->Checked);
    EXPECT_EQ(f->FocusedControl(), edit);
}

// A row of buttons whose presses redraw the row: two that turn a drawing
// each way (heirs of each other), one whose Enter would end what the user
// has, a Cancel button, and a field below them.
TEST_F(FocusChain, APressLeavesTheFocusOnItsButtonOrOneOfItsKind)
{
    auto *f = NewForm<TForm>(Application);
    f->SetBounds(100, 100, 400, 200);
    const auto button = [f](const char *name, int left) {
        auto *b = new TButton(f);
        b->Name = name;
        b->Parent = f;
        b->SetBounds(left, 10, 70, 25);
        return b;
    };
    TButton *back = button("BtnBack", 10), *on = button("BtnOn", 90), *end = button("BtnEnd", 170),
            *cancel = button("BtnCancel", 250);
    cancel->Cancel = true;
    end->NeverFirstFocus = true;
    back->FocusHeir = on;
    on->FocusHeir = back;
    auto *note = new TEdit(f);
    note->Name = "editNote";
    note->Parent = f;
    note->SetBounds(10, 60, 200, 21);
    // What a press does to the row.
    std::function<void(TButton *)> press;
    for (TButton *b : {back, on, end, cancel})
        b->OnClick = [&press, b](TObject *) { press(b); };
    ASSERT_TRUE(ShowActive(f));
    const auto name = [f] { return f->FocusedControl() ? std::string(f->FocusedControl()->Name) : "(none)"; };

    // Drawn anew: hidden and shown again, or disabled and enabled again.
    press = [](TButton *b) {
        b->Visible = false;
        b->Visible = true;
        b->Enabled = false;
        b->Enabled = true;
    };
    on->SetFocus();
    Press(f, Qt::Key_Return);
    EXPECT_EQ(name(), "BtnOn") << "a button shown again";
    Press(f, Qt::Key_Space);
    EXPECT_EQ(name(), "BtnOn");

    // Gone at the end of its turn: the other of its kind.
    press = [](TButton *b) { b->Visible = false; };
    Press(f, Qt::Key_Return);
    EXPECT_FALSE(on->Visible);
    EXPECT_EQ(name(), "BtnBack");
    // Neither of its kind left: on in reading order, past the one that
    // ends what the user has and the Cancel button.
    Press(f, Qt::Key_Return);
    EXPECT_EQ(name(), "editNote");

    // Disabled by what the press started, enabled when that ends, with no
    // key or click between: the focus goes on meanwhile and comes back.
    back->Visible = true;
    on->Visible = true;
    on->SetFocus();
    press = [](TButton *b) { b->Enabled = false; };
    Press(f, Qt::Key_Space);
    EXPECT_EQ(name(), "BtnBack");
    on->Enabled = true;
    EXPECT_EQ(name(), "BtnOn") << "back once enabled";
    // A key between: the focus stays where the user has it.
    Press(f, Qt::Key_Space);
    EXPECT_EQ(name(), "BtnBack");
    Press(f, Qt::Key_Tab);
    const std::string moved = name();
    on->Enabled = true;
    EXPECT_EQ(name(), moved);
}

// Enter or Space on a push button or a picture leaves the focus on it while
// it stays shown and enabled, whatever the press did elsewhere; a part the
// press brought into view, a message about a field, or the other face of a
// switch drawn as two pictures in one place may take it. One that went hands
// it on past the controls that end something.
struct PressRow {
    const char *name;
    int key;
    bool picture;
    const char *focusAfter;
};

void PrintTo(const PressRow &row, std::ostream *out)
{
    *out << row.name;
}

class KeyPress : public FocusChain, public testing::WithParamInterface<PressRow> {};

TEST_P(KeyPress, LeavesTheFocusOnThePressedControl)
{
    const PressRow &row = GetParam();
    auto *f = NewForm<TForm>(Application);
    f->SetBounds(100, 100, 400, 220);
    const auto place = [f](TControl *c, const char *name, TWinControl *parent, int left, int top, int width) {
        c->Name = name;
        c->Parent = parent;
        c->SetBounds(left, top, width, 25);
    };
    auto *img = new TImage(f), *other = new TImage(f);
    place(img, "ImgPress", f, 10, 10, 30);
    place(other, "ImgOther", f, 10, 10, 30);
    other->Visible = false;
    auto *btn = new TButton(f), *end = new TButton(f), *cancel = new TButton(f);
    place(btn, "BtnPress", f, 60, 10, 70);
    place(end, "BtnEnd", f, 140, 10, 70);
    place(cancel, "BtnCancel", f, 220, 10, 70);
    end->NeverFirstFocus = true;
    cancel->Cancel = true;
    auto *note = new TEdit(f);
    place(note, "editNote", f, 10, 60, 200);
    auto *page = new TPanel(f);
    place(page, "panelPage", f, 10, 100, 300);
    page->Height = 60;
    page->Visible = false;
    auto *onPage = new TEdit(f);
    place(onPage, "editOnPage", page, 10, 10, 150);
    TControl *pressed = row.picture ? static_cast<TControl *>(img) : btn;
    const std::string what = row.name;
    const auto press = [&](TObject *) {
        if (what == "FieldShownBefore")
            note->SetFocus();
        else if (what == "PageBroughtUp") {
            page->Visible = true;
            onPage->SetFocus();
        } else if (what == "MessageAboutAField") {
            note->SetFocus();
            MessageDlg("The name is too long.", mtWarning, TMsgDlgButtons{mbOK}, 0);
        } else if (what == "DisabledItself")
            pressed->Enabled = false;
        else if (what == "OtherFaceShown") {
            pressed->Visible = false;
            other->Visible = true;
        }
    };
    for (TControl *c : {static_cast<TControl *>(img), static_cast<TControl *>(other), static_cast<TControl *>(btn)}) {
        c->TabStop = true;
        c->OnClick = press;
    }
    ASSERT_TRUE(ShowActive(f));
    f->FocusByKey(pressed);
    ASSERT_EQ(f->FocusedControl(), pressed);
    Press(f, row.key);
    const TControl *now = f->FocusedControl();
    EXPECT_EQ(now ? std::string(now->Name) : "(none)", row.focusAfter);
}

INSTANTIATE_TEST_SUITE_P(FocusChain, KeyPress,
                         testing::Values(PressRow{"FieldShownBefore", Qt::Key_Return, false, "BtnPress"},
                                         PressRow{"FieldShownBefore", Qt::Key_Space, false, "BtnPress"},
                                         PressRow{"FieldShownBefore", Qt::Key_Return, true, "ImgPress"},
                                         PressRow{"FieldShownBefore", Qt::Key_Space, true, "ImgPress"},
                                         PressRow{"PageBroughtUp", Qt::Key_Return, false, "editOnPage"},
                                         PressRow{"PageBroughtUp", Qt::Key_Space, true, "editOnPage"},
                                         PressRow{"MessageAboutAField", Qt::Key_Return, false, "editNote"},
                                         PressRow{"MessageAboutAField", Qt::Key_Space, true, "editNote"},
                                         PressRow{"DisabledItself", Qt::Key_Return, false, "editNote"},
                                         PressRow{"DisabledItself", Qt::Key_Space, true, "BtnPress"},
                                         PressRow{"OtherFaceShown", Qt::Key_Return, true, "ImgOther"},
                                         PressRow{"OtherFaceShown", Qt::Key_Space, true, "ImgOther"}),
                         [](const testing::TestParamInfo<PressRow> &info) {
                             return std::string(info.param.name) +
                                    (info.param.key == Qt::Key_Return ? "Enter" : "Space") +
                                    (info.param.picture ? "Picture" : "Button");
                         });

// A window opens on a control that acts and ends nothing, its Default button
// too when that ends something; with nothing else the window keeps the
// focus. A picture that Enter presses shows where the focus is from the
// start, as a push button's default look does.
TEST_F(FocusChain, AWindowOpensOnAControlThatEndsNothingAndAPictureShowsItsFocus)
{
    auto *f = NewForm<TForm>(Application);
    f->SetBounds(100, 100, 400, 120);
    auto *off = new TButton(f);
    off->Name = "BtnTurnOff";
    off->Parent = f;
    off->SetBounds(10, 10, 70, 25);
    off->Default = true;
    off->NeverFirstFocus = true;
    off->OnClick = [](TObject *) {};
    auto *open = new TImage(f);
    open->Name = "ImgOpen";
    open->Parent = f;
    open->SetBounds(100, 10, 30, 30);
    open->TabStop = true;
    open->OnClick = [](TObject *) {};
    ASSERT_TRUE(ShowActive(f));
    f->SelectFirst();
    ASSERT_EQ(f->FocusedControl(), open);
    ASSERT_FALSE(f->Widget()->testAttribute(Qt::WA_KeyboardFocusChange)) << "no key moved the focus";
    QWidget *w = open->Widget();
    const QImage marked = w->grab().toImage();
    w->clearFocus();
    EXPECT_NE(marked, w->grab().toImage()) << "the picture Enter presses draws no focus mark";

    open->Visible = false;
    f->SelectFirst();
    EXPECT_EQ(f->FocusedControl(), nullptr) << "only a control that ends something is left";
}

} // namespace
