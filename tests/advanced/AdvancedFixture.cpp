/*
 * Stands in for the user where the program would wait for one: file pickers take their paths from
 * a queue and message boxes are recorded and closed with OK, while journal helpers let a test look
 * for calls and radio lines.
 */
#include "AdvancedFixture.h"

#include "ui/MessageBoxDialog.h"

namespace advtest {

bool Dialogs::FileDialog(TOpenDialog &dialog)
{
    filters.push_back(dialog.Filter);
    // The filter is recorded before this, so a cancelled picker still leaves its filter.
    if (files.empty())
        return false;
    dialog.FileName = files.front();
    files.pop_front();
    return true;
}

void AdvancedTest::SetUp()
{
    ProgramTest::SetUp();
    // One hook answers both: the boxes go to the fixture's record.
    SetDialogHook(&files);
}

void AdvancedTest::Start(const std::string &scenario)
{
    ProgramTest::Start(scenario);
    if (HasFatalFailure())
        return;
    Watch(std::chrono::milliseconds(10), [this] {
        // Once ModalResult is set, later polls skip the box, so one showing is recorded once.
        if (FormMessageBox && FormMessageBox->Visible && FormMessageBox->ModalResult == mrNone) {
            boxes.push_back(FormMessageBox->m_strMessage);
            FormMessageBox->ModalResult = mrOk;
        }
    });
}

std::string AdvancedTest::Certificate(const char *relative)
{
    return std::string(QN_SOURCE_DIR) + "/resources/Certificates/" + relative;
}

std::vector<std::string> AdvancedTest::Lines(const std::string &prefix, size_t from) const
{
    const std::vector<std::string> all = Journal();
    std::vector<std::string> out;
    for (size_t i = from; i < all.size(); ++i) {
        // rfind from position 0 matches only at the start.
        if (all[i].rfind(prefix, 0) == 0)
            out.push_back(all[i]);
    }
    return out;
}

bool AdvancedTest::WaitForLine(const std::string &prefix, size_t from)
{
    return Pump([&] { return !Lines(prefix, from).empty(); });
}

} // namespace advtest
