#pragma once
// Shared helpers of the class-library tests and the tests built on them: a private
// folder per test (also the configuration folder), a recorder of the handlers that ran,
// dialogs answered by the test, and waiting on the event loop with a time-out.
#include "platform/vcl/Vcl.h"
#include "tests/support/MenuFocus.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct Recorder {
    std::vector<std::string> calls;
    void operator()(const std::string &s) { calls.push_back(s); }
    std::string Joined() const
    {
        std::string r;
        for (const auto &c : calls)
            r += (r.empty() ? "" : ", ") + c;
        return r;
    }
};

// Answers dialogs and records error boxes.
struct TestDialogs : TDialogHook {
    std::vector<std::string> errors;
    std::function<bool(TOpenDialog &)> file;
    std::function<int(const String &)> message;
    // Pop-up menus: the item chosen, none when not set. The focused widget
    // is told of the menu's opening and closing as the desktop's menu does.
    std::function<TMenuItem *(TPopupMenu &, int, int)> popup;
    void ErrorBox(const String &text, const String &) override { errors.push_back(text); }
    TMenuItem *PopupMenu(TPopupMenu &menu, int x, int y) override
    {
        testsupport::MenuFocus focus;
        return popup ? popup(menu, x, y) : nullptr;
    }
    bool FileDialog(TOpenDialog &d) override { return file ? file(d) : false; }
    int MessageBox(const String &text, const String &, TMsgDlgType, TMsgDlgButtons) override
    {
        return message ? message(text) : mrOk;
    }
};

class VclTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Serves events until `done` or the time-out; true when done.
    static bool WaitFor(const std::function<bool()> &done,
                        std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Shows the form and makes it the active window, as a desktop does; true
    // when it is.
    static bool ShowActive(TCustomForm *form);
    testsupport::TestFolder folder{"qnvcl-test", ""};
    const std::string dir = folder.Path().string();
    TestDialogs dialogs;
};
