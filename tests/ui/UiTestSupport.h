#pragma once
// Shared helpers of the ui tests: a private folder per test, its own runtime and
// configuration folders, and pictures drawn from text.
#include "platform/vcl/Vcl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct UiTestDialogs : TDialogHook {
    std::vector<std::string> errors;
    void ErrorBox(const String &text, const String &) override { errors.push_back(text); }
    bool FileDialog(TOpenDialog &) override { return false; }
    int MessageBox(const String &, const String &, TMsgDlgType, TMsgDlgButtons) override { return mrOk; }
};

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Serves events until `done` or the time-out; true when done.
    static bool WaitFor(const std::function<bool()> &done, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    void WriteFile(const std::string &relPath, const std::string &content) const;
    std::string dir;
    UiTestDialogs dialogs;
};

// A bitmap from rows of text: '.' is the key colour (pure red), any other
// character an opaque grey.
TBitmap *BitmapFromRows(const std::vector<std::string> &rows);
constexpr TColor kTestKey = RGB(255, 0, 0);

// The pixels covered by rectangles, as a sorted list of (x, y).
std::vector<std::pair<int, int>> PixelsOf(const std::vector<RECT> &rects);
// The pixels of a bitmap that are not the key colour.
std::vector<std::pair<int, int>> NonKeyPixels(TBitmap *bitmap, TColor key);
