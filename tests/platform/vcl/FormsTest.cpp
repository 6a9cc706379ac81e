// Forms and the application: creation order, modal loops, window messages.
#include "VclTestSupport.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {
// The form classes below log through this pointer because CreateForm builds them from a global
// alone, with no argument for a log. It points at a Recorder local to the running test, so it must
// be set before the first CreateForm and stay set until DestroyForms has run the OnDestroy
// handlers.
Recorder *gLog = nullptr;

class TFormFirst;
class TFormFailing;
class TFormLast;
// CreateForm fills these in. The OnCreate handlers compare them with this, which shows whether the
// global already points at the form when its handler runs.
TFormFirst *FormFirst = nullptr;
TFormFailing *FormFailing = nullptr;
TFormLast *FormLast = nullptr;

class TFormFirst : public TForm {
public:
    TCheckBox *chkAuto;
    explicit TFormFirst(TComponent *owner) : TForm(owner)
    {
        chkAuto = new TCheckBox(this);
        chkAuto->Name = "chkAuto";
        // Attached before Checked is set, so that a click fired during building would reach the
        // log; the creation test expects no chkAutoClick there.
        chkAuto->OnClick = [](TObject *) { (*gLog)("chkAutoClick"); };
        chkAuto->Parent = this;
        chkAuto->Checked = true; // building: no event
        OnCreate = [this](TObject *) {
            (*gLog)(std::string("First.FormCreate global=") + (FormFirst == this ? "set" : "unset"));
        };
        OnDestroy = [](TObject *) { (*gLog)("First.FormDestroy"); };
    }
};

class TFormFailing : public TForm {
public:
    explicit TFormFailing(TComponent *owner) : TForm(owner)
    {
        OnCreate = [this](TObject *) {
            (*gLog)(std::string("Failing.FormCreate global=") + (FormFailing == this ? "set" : "unset"));
            // Thrown after the log entry, so the log shows the handler was entered. The exception
            // ends neither CreateForm nor the form: the message goes to the dialogs, the global
            // stays set and OnDestroy still runs later.
            throw Exception("Skin picture is damaged");
        };
        OnDestroy = [](TObject *) { (*gLog)("Failing.FormDestroy"); };
    }
};

class TFormLast : public TForm {
public:
    explicit TFormLast(TComponent *owner) : TForm(owner)
    {
        OnCreate = [](TObject *) { (*gLog)("Last.FormCreate"); };
        OnDestroy = [](TObject *) { (*gLog)("Last.FormDestroy"); };
    }
};

using FormsTest = VclTest;

TEST_F(FormsTest, CreateFormSetsGlobalsFirstFormIsMainAndDestroysInReverse)
{
    Recorder log;
    gLog = &log;
    Application->CreateForm(FormFirst);
    Application->CreateForm(FormFailing);
    Application->CreateForm(FormLast);
    EXPECT_EQ(Application->MainForm, FormFirst);
    ASSERT_NE(FormFailing, nullptr);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    // The message is shown with a full stop added to the text that was thrown.
    EXPECT_EQ(dialogs.errors[0], "Skin picture is damaged.");
    EXPECT_TRUE(FormFirst->chkAuto->Checked);
    // Called here and not left to the end of the test, because the destroy entries must be in the
    // log before it is compared.
    Application->DestroyForms();
    EXPECT_EQ(log.Joined(), "First.FormCreate global=set, Failing.FormCreate global=set, Last.FormCreate, "
                            "Last.FormDestroy, Failing.FormDestroy, First.FormDestroy");
    EXPECT_EQ(Application->MainForm, nullptr);
    // The Recorder dies with this test, so the pointer is cleared once no form is left to write to
    // it.
    gLog = nullptr;
}

TEST_F(FormsTest, ComponentNameIsTheQtObjectName)
{
    Recorder log;
    gLog = &log;
    Application->CreateForm(FormFirst);
    QCheckBox *box = FormFirst->Widget()->findChild<QCheckBox *>("chkAuto");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
    // FindComponent ignores case, while Qt's findChild above needs the exact name.
    EXPECT_EQ(FormFirst->FindComponent("CHKAUTO"), FormFirst->chkAuto);
    Application->DestroyForms();
    gLog = nullptr;
}

TEST_F(FormsTest, ShowModalReturnsResultKeepsTimersAndRestoresOtherWindows)
{
    auto *other = NewForm<TForm>(Application);
    other->Show();
    auto *dialog = NewForm<TForm>(Application);
    auto *ok = new TButton(dialog);
    ok->Parent = dialog;
    ok->ModalResult = mrOk;
    auto *timer = new TTimer(dialog);
    timer->Interval = 10;
    int ticks = 0;
    bool otherDisabledMeanwhile = false;
    // Tick 1 only records, tick 2 throws after counting, and tick 3 clicks the button whose
    // ModalResult ends the loop with mrOk. The count reaches 3 only if the exception stops neither
    // the timer nor the loop.
    timer->OnTimer = [&](TObject *) {
        ++ticks;
        otherDisabledMeanwhile = !other->Widget()->isEnabled();
        if (ticks == 2)
            throw Exception("tick failed"); // shown; the loop goes on
        if (ticks == 3)
            ok->Click();
    };
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(otherDisabledMeanwhile);
    EXPECT_TRUE(other->Widget()->isEnabled());
    EXPECT_FALSE(dialog->Visible);
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{"tick failed."});

    // Closing counts as Cancel, and so does the end of the application.
    timer->OnTimer = [&](TObject *) { dialog->Close(); };
    // The same dialog is shown again after ending with mrOk, so this also shows that the earlier
    // result does not carry over.
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    timer->OnTimer = [&](TObject *) { Application->Terminate(); };
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_TRUE(other->Widget()->isEnabled());
}

// Prompts are opened from timer ticks and posted messages; the prompt's own
// timers, started just before, must tick inside its loop.
TEST_F(FormsTest, ShowModalFromATimerTickKeepsTheDialogsTimersTicking)
{
    auto *owner = NewForm<TForm>(Application);
    auto *outer = new TTimer(owner);
    outer->Interval = 5;
    auto *dialog = NewForm<TForm>(Application);
    auto *inner = new TTimer(dialog);
    // Kept off until the outer tick starts it, so that it is started inside a running timer
    // handler, right before the modal loop.
    inner->Enabled = false;
    inner->Interval = 10;
    int innerTicks = 0;
    inner->OnTimer = [&](TObject *) {
        if (++innerTicks == 2)
            dialog->ModalResult = mrOk;
    };
    int result = -1;
    outer->OnTimer = [&](TObject *) {
        // Turned off first: the modal loop runs inside this handler, and another outer tick there
        // would call ShowModal on the same dialog again.
        outer->Enabled = false;
        inner->Enabled = true;
        result = dialog->ShowModal();
        Application->Terminate();
    };
    // A watchdog ends a hung loop instead of the test.
    auto *watchdog = new TTimer(owner);
    watchdog->Interval = 5000;
    // Ending with mrAbort makes the check for mrOk fail, where a dialog whose timer never ticked
    // would otherwise block for good.
    watchdog->OnTimer = [&](TObject *) { dialog->ModalResult = mrAbort; };
    Application->Run();
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(innerTicks, 2);
}

// A loop the end does not know of (here a bare one of the toolkit) does not
// hold the end up, and the next run's loop runs as usual.
TEST_F(FormsTest, TheEndLeavesANestedLoopOfAnyKind)
{
    auto *owner = NewForm<TForm>(Application);
    auto *timer = new TTimer(owner);
    timer->Interval = 5;
    bool left = false;
    timer->OnTimer = [&](TObject *) {
        timer->Enabled = false;
        QEventLoop unknown;
        // Queued before exec but run by it, so Terminate is called while the bare loop is the
        // innermost one.
        QTimer::singleShot(0, [] { Application->Terminate(); });
        unknown.exec();
        // Reached only when exec returns, which nothing here asks of that loop directly.
        left = true;
    };
    Application->Run();
    EXPECT_TRUE(left);

    Application->DestroyForms();
    auto *again = new TTimer(NewForm<TForm>(Application));
    again->Interval = 5;
    // Were the earlier Terminate still in force, the second Run would return before three ticks.
    int ticks = 0;
    again->OnTimer = [&](TObject *) {
        if (++ticks == 3)
            Application->Terminate();
    };
    Application->Run();
    EXPECT_EQ(ticks, 3);
}

// Records the WParam of one private message in order of arrival and leaves every other message to
// TForm. The vector has no lock, which holds only as long as Dispatch runs on the main thread; the
// flag, once set, stays set and so covers all deliveries.
class TFormListener : public TForm {
public:
    using TForm::TForm;
    std::vector<WPARAM> received;
    bool offMainThread = false;
    void Dispatch(TMessage &Message) override
    {
        switch (Message.Msg) {
        case WM_USER + 7:
            if (!IsMainThread())
                offMainThread = true;
            received.push_back(Message.WParam);
            Message.Result = 1;
            break;
        default: TForm::Dispatch(Message);
        }
    }
};

TEST_F(FormsTest, MessagesPostedFromAnotherThreadArriveInOrderOnTheMainThread)
{
    auto *form = NewForm<TFormListener>(Application);
    HWND h = form->Handle;
    // The thread gets the handle by value and never touches the form itself.
    std::thread poster([h] {
        for (WPARAM i = 0; i < 200; ++i)
            PostMessageA(h, WM_USER + 7, i, 0);
    });
    poster.join();
    ASSERT_TRUE(WaitFor([&] { return form->received.size() == 200; }));
    for (WPARAM i = 0; i < 200; ++i)
        ASSERT_EQ(form->received[i], i);
    EXPECT_FALSE(form->offMainThread);
    // Perform returns the Result that Dispatch sets. It also appends 5 to the received values, so
    // it comes after the check of the 200 posted ones.
    EXPECT_EQ(form->Perform(WM_USER + 7, 5), 1);
    // The caption is the title FindWindowA matches.
    form->Caption = "Quenor WLAN Utility test window";
    EXPECT_EQ(FindWindowA(nullptr, "Quenor WLAN Utility test window"), h);
}

TEST_F(FormsTest, FrameBuiltInFormFiresNothingUntilCreated)
{
    struct TFramePage : TFrame {
        TTrackBar *trackBar;
        explicit TFramePage(TComponent *owner, Recorder &log) : TFrame(owner)
        {
            trackBar = new TTrackBar(this);
            trackBar->Parent = this;
            trackBar->Max = 100;
            // Attached before Position becomes 40, so that an event during building would be
            // logged.
            trackBar->OnChange = [&log](TObject *) { log("trackBarChange"); };
            trackBar->Position = 40;
        }
    };
    struct TFormPaged : TForm {
        TFramePage *page;
        TFormPaged(TComponent *owner, Recorder &log) : TForm(owner)
        {
            page = new TFramePage(this, log);
            page->Parent = this;
            page->Align = alClient;
            // Moves the position from 40 to 50, a real change, which accounts for the single entry
            // expected in the log.
            OnCreate = [this](TObject *) { page->trackBar->Position = 50; };
        }
    };
    Recorder log;
    auto *form = NewForm<TFormPaged>(Application, log);
    EXPECT_EQ(log.Joined(), "trackBarChange");
    EXPECT_EQ(form->page->Width, form->ClientWidth);
}
} // namespace
