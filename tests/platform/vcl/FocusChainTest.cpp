// Tab never stays where it is: a stop whose widget the toolkit keeps from
// the focus (disabled under a control the class layer has enabled) is passed
// by, forwards and back. A part disabled while a choice in it takes effect
// gives the focus back as it is enabled again. A press leaves the focus where
// it was: on its button while that is shown, else on one of its kind, else
// on the next control in reading order that is no threat.
#include "VclTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <functional>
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
    end->NeverHandedFocus = true;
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

} // namespace
