#include "VclTestSupport.h"
#include "tests/support/WaitUntil.h"

void VclTest::SetUp()
{
    folder.Adopt();
    Application->Initialize();
    SetDialogHook(&dialogs);
}

void VclTest::TearDown()
{
    Application->DestroyForms();
    Application->OnException = nullptr;
    SetDialogHook(nullptr);
}

bool VclTest::WaitFor(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    testsupport::WaitOptions options;
    options.poll = std::chrono::milliseconds(0);
    options.between = [&] {
        Application->ProcessMessages();
        if (done())
            return;
        // Sleep on the event loop until something happens (a timer, a posted message).
        TTimer guard(nullptr);
        guard.Interval = 20;
        bool fired = false;
        guard.OnTimer = [&](TObject *) { fired = true; };
        while (!fired && !done())
            Application->HandleMessage();
    };
    return testsupport::WaitUntil(done, timeout, options);
}
