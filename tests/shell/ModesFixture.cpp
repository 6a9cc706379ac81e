/*
 * Runs the program on a scenario with a watcher that answers its modal windows, so that a test can
 * call a mode switch directly and get control back. Start brings the program up and then installs
 * the watcher, which records message texts and answers the soft-AP dialog. SetUp hands the
 * relaunch recorder its file through an environment variable, and Relaunches reads that file back
 * as argument lists.
 */
#include "ModesFixture.h"

#include "direct/ExtendedAPIdPwdForm.h"
#include "platform/vcl/Vcl.h"
#include "tests/support/WaitUntil.h"
#include "ui/MessageBoxDialog.h"

#include <cstdlib>
#include <fstream>
#include <thread>

namespace modes {

std::string Scenario(int winOS, const std::string &world, const std::string &adapter, const std::string &rest)
{
    return shelltest::ScenarioText("WinOS=" + std::to_string(winOS) + "\n" + world, "RetryMs=60\n", adapter, rest);
}

void AdapterWorld::SetUp()
{
    ProgramTest::SetUp();
    ::setenv("QNTEST_RELAUNCH_RECORD", (dir / "relaunch.txt").c_str(), 1);
}

void AdapterWorld::TearDown()
{
    ProgramTest::TearDown();
    ::unsetenv("QNTEST_RELAUNCH_RECORD");
}

void AdapterWorld::Start(const std::string &scenario)
{
    ProgramTest::Start(scenario);
    // A fatal assertion inside the base Start returns only from that function, so the failure has
    // to be looked up here.
    if (HasFatalFailure())
        return;
    // Modal windows are answered from the loop they run in.
    Watch(10ms, [this] { AnswerModals(); });
}

void AdapterWorld::AnswerModals()
{
    // Setting ModalResult also keeps a later 10 ms tick from recording the same box twice.
    if (FormMessageBox && FormMessageBox->Visible && FormMessageBox->ModalResult == mrNone) {
        messages.push_back(FormMessageBox->m_strMessage);
        FormMessageBox->ModalResult = mrOk;
    }
    if (FormExtendedAPIdPwd && FormExtendedAPIdPwd->Visible && FormExtendedAPIdPwd->ModalResult == mrNone) {
        ++softApShown;
        if (softApFill)
            softApFill();
        else
            FormExtendedAPIdPwd->ModalResult = softApAnswer;
    }
}

std::vector<std::vector<std::string>> AdapterWorld::Relaunches() const
{
    std::vector<std::vector<std::string>> starts;
    std::ifstream in(dir / "relaunch.txt");
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> args;
        size_t start = 0;
        // Splits at tabs and keeps empty fields: a line with two tabs in a row between a and b
        // gives a, an empty argument and b.
        for (;;) {
            const size_t tab = line.find('\t', start);
            args.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        starts.push_back(args);
    }
    return starts;
}

bool AdapterWorld::WaitForRelaunches(size_t count, std::chrono::milliseconds timeout) const
{
    return testsupport::WaitUntil([&] { return Relaunches().size() >= count; }, timeout);
}

} // namespace modes
