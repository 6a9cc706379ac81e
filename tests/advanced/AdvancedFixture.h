#pragma once
// The program's windows in this process with the advanced window at hand:
// file pickers answered from a list, helpers to read the journal's calls and
// radio lines and to wait for them.
#include "tests/shell/ProgramFixture.h"

#include <deque>
#include <string>
#include <vector>

class TFormAdvanced;

namespace advtest {

// Message boxes recorded and answered as the shell fixture does; file pickers answered
// with the next path of `files` (cancelled when none is left), their filters recorded.
struct Dialogs : shelltest::RecordedDialogs {
    std::deque<std::string> files;
    std::vector<std::string> filters;
    bool FileDialog(TOpenDialog &dialog) override;
};

class AdvancedTest : public shelltest::ProgramTest {
protected:
    void SetUp() override;
    // Starts the program's windows; the program's message boxes are
    // recorded and answered with OK from the loop they run in.
    void Start(const std::string &scenario);

    // The test certificates of the default world.
    static std::string Certificate(const char *relative);

    // Journal lines from `from` on whose text (after the time stamp) starts with `prefix`.
    std::vector<std::string> Lines(const std::string &prefix, size_t from = 0) const;
    bool WaitForLine(const std::string &prefix, size_t from = 0);
    // The last message box's text, empty when none showed.
    std::string LastBox() const { return boxes.empty() ? std::string() : boxes.back(); }

    Dialogs files;
    std::vector<std::string> boxes;
};

} // namespace advtest
