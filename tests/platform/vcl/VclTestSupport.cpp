#include "VclTestSupport.h"
#include "platform/vcl/qt/QtBridge.h"
#include "tests/support/WaitUntil.h"

#include <QWidget>

void VclTest::SetUp()
{
    folder.Adopt();
    Application->Initialize();
    SetDialogHook(&dialogs);
    // No key typed yet in this test.
    vclqt::NoteInputByKey(false);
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

bool VclTest::ShowActive(TCustomForm *form)
{
    form->Show();
    if (WaitFor([form] { return form->Active; }, std::chrono::milliseconds(500)))
        return true;
    // The offscreen platform keeps a hidden window as the focus window, so
    // showing it again activates nothing: another window in between does.
    QWidget other;
    other.show();
    other.activateWindow();
    if (!WaitFor([&other] { return other.isActiveWindow(); }, std::chrono::seconds(30))) {
        ADD_FAILURE() << "a window of the test's own never became the active one";
        return false;
    }
    other.hide();
    form->BringToFront();
    return WaitFor([form] { return form->Active; });
}
