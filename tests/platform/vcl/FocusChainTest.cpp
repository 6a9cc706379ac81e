// Tab never stays where it is: a stop whose widget the toolkit keeps from
// the focus (disabled under a control the class layer has enabled) is passed
// by, forwards and back.
#include "VclTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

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

} // namespace
