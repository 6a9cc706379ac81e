// What the program's title leads to while the program starts: the window
// found by the title keeps what is posted to it for the main window, also
// while other windows made later share the title.
#include "shell/StartUpTitle.h"
#include "platform/vcl/Forms.h"
#include "shell/MainForm.h"
#include "tests/support/RecordingMainWindow.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr const char *kTitle = "Quenor WLAN Utility";
constexpr UINT kExit = TFormMain::MSG_TRAY_EXIT;
constexpr UINT kShow = TFormMain::MSG_UI_SHOW;

// A window of this process that records what reaches it.
struct Received : IMessageTarget {
    std::vector<UINT> messages;
    LRESULT HandleWindowMessage(UINT msg, WPARAM, LPARAM) override
    {
        messages.push_back(msg);
        return 0;
    }
};

// The main window, its messages going to a window of the test's.
class MainWindowAt : public testsupport::RecordingMainWindow {
public:
    explicit MainWindowAt(HWND handle) : m_handle(handle) {}
    HWND WindowHandle() override { return m_handle; }

private:
    HWND m_handle;
};

class StartUpTitleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The broker's socket in a runtime folder of the test's own.
        m_folder.Adopt();
        MarkMainThread();
    }
    void TearDown() override
    {
        // The end asked for here is not the next test's.
        Application->DestroyForms();
    }
    // Posts to the window the title leads to, as another program does.
    static void PostToTheTitle(UINT msg)
    {
        const HWND found = FindWindowA(nullptr, kTitle);
        ASSERT_NE(found, nullptr) << "nothing found by the title";
        ASSERT_TRUE(PostMessageA(found, msg, 0, 0));
    }

    testsupport::TestFolder m_folder{"qnui-startup"};
};

TEST_F(StartUpTitleTest, WhatIsPostedMeanwhileReachesTheMainWindowInOrderOnceItHasTheTitle)
{
    StartUpTitle startUp(kTitle);
    // A hidden window made later with the same title, as some of the
    // program's are until the main window is made: it takes nothing.
    Received hidden;
    const HWND hiddenHandle = CreateWindowHandle(&hidden, kTitle);
    EXPECT_EQ(FindWindowA(nullptr, kTitle), startUp.Handle());
    for (UINT msg : {static_cast<UINT>(WM_NULL), kShow, kExit, kExit})
        PostToTheTitle(msg);
    DispatchPostedMessages();
    EXPECT_EQ(hidden.messages, std::vector<UINT>{});
    EXPECT_FALSE(Application->GetTerminated()) << "the end waits for the main window";

    // The main window is made with the title; the hidden one loses it.
    Received main;
    const HWND mainHandle = CreateWindowHandle(&main, kTitle);
    MainWindowAt mainWindow(mainHandle);
    SetWindowTextA(hiddenHandle, "");
    PostToTheTitle(kShow);
    DispatchPostedMessages();
    EXPECT_EQ(main.messages, std::vector<UINT>{}) << "nothing before the hand-over";

    startUp.HandOver();
    DispatchPostedMessages();
    EXPECT_EQ(main.messages, (std::vector<UINT>{WM_NULL, kShow, kExit, kShow})) << "the exit message once, in order";
    EXPECT_EQ(FindWindowA(nullptr, kTitle), mainHandle);
    // Posted by one who found it before the hand-over.
    ASSERT_TRUE(PostMessageA(startUp.Handle(), kShow, 0, 0));
    DispatchPostedMessages(); // passed on
    DispatchPostedMessages(); // delivered
    EXPECT_EQ(main.messages.size(), 5u);
    EXPECT_EQ(hidden.messages, std::vector<UINT>{});
    DestroyWindowHandle(mainHandle);
    DestroyWindowHandle(hiddenHandle);
}

// Another process may post without end: what is kept is bounded, and the
// exit message is kept all the same.
TEST_F(StartUpTitleTest, AFloodOfMessagesKeepsTheExitMessage)
{
    StartUpTitle startUp(kTitle);
    for (int i = 0; i < 1000; ++i)
        PostToTheTitle(WM_NULL);
    PostToTheTitle(kExit);
    DispatchPostedMessages();
    Received main;
    const HWND mainHandle = CreateWindowHandle(&main, kTitle);
    MainWindowAt mainWindow(mainHandle);
    startUp.HandOver();
    DispatchPostedMessages();
    ASSERT_FALSE(main.messages.empty());
    EXPECT_LT(main.messages.size(), 1000u);
    EXPECT_EQ(main.messages.back(), kExit);
    DestroyWindowHandle(mainHandle);
}

// While a box of the start-up waits for its answer, the exit message ends
// the program (and so the box) at once, and a start from then on finds
// nothing by the title; with no main window ever made, an exit message kept
// for it ends the program too.
TEST_F(StartUpTitleTest, TheExitMessageEndsTheProgramWithNoMainWindowToTakeIt)
{
    const struct {
        const char *name;
        bool box;
    } kCases[] = {{"during a box", true}, {"kept, and no main window came", false}};
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        StartUpTitle startUp(kTitle);
        startUp.BoxShown(c.box);
        PostToTheTitle(kExit);
        DispatchPostedMessages();
        EXPECT_EQ(Application->GetTerminated(), c.box);
        EXPECT_EQ(FindWindowA(nullptr, kTitle) == nullptr, c.box) << "an ending start answers to the title no more";
        if (!c.box)
            startUp.HandOver();
        EXPECT_TRUE(Application->GetTerminated());
        Application->DestroyForms();
    }
}

} // namespace
