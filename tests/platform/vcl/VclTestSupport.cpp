#include "VclTestSupport.h"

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
    auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        Application->ProcessMessages();
        if (done())
            return true;
        // Sleep on the event loop until something happens (a timer, a posted message).
        TTimer guard(nullptr);
        guard.Interval = 20;
        bool fired = false;
        guard.OnTimer = [&](TObject *) { fired = true; };
        while (!fired && !done())
            Application->HandleMessage();
    }
    return true;
}
