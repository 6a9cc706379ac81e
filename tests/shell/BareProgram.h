#pragma once
// The whole program on the test's own bare X server (tests/shell/BareDisplay.h),
// with a desk to look at its windows and reach them as a user's hands do.
// A test program that uses it makes the server its display before Qt
// starts (bare::UseOwnDisplay from a global test environment).
#include "tests/shell/BareDisplay.h"
#include "tests/shell/ProgramFixture.h"

#include "platform/vcl/Forms.h"

#include <QWidget>

#include <memory>

namespace bare {

class ProgramTest : public shelltest::ProgramTest {
protected:
    void SetUp() override
    {
        const OwnDisplay &own = UseOwnDisplay();
        if (own.name.empty())
            GTEST_SKIP() << "no X server can be started here: " << own.failure;
        shelltest::ProgramTest::SetUp();
        desk = std::make_unique<Desk>(own.name);
        ASSERT_TRUE(desk->Open());
    }

    // The server's id of the form's own X window; 0 while it is not shown.
    static unsigned long XWindowOf(TCustomForm *form)
    {
        QWidget *w = form ? form->ExistingWidget() : nullptr;
        return w && w->isVisible() ? static_cast<unsigned long>(w->winId()) : 0;
    }

    std::unique_ptr<Desk> desk;
};

} // namespace bare
