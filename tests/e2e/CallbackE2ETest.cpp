// The real program: the library's reports and the messages of other programs
// reach its main window, and it still exits while a credential dialog shows.
#include "Harness.h"

#include "shell/MainForm.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace {

// Where `later` stands after `first` in the text; npos when either is missing.
size_t After(const std::string &text, const std::string &first, const std::string &later)
{
    const size_t a = text.find(first);
    if (a == std::string::npos)
        return std::string::npos;
    return text.find(later, a + first.size());
}

class E2ECallback : public ProgramTest {};

TEST_F(E2ECallback, ReportsReachTheMainWindowInOrderAndExitEndsAnOpenCredentialDialog)
{
    folder.WriteScenario(HomeWorld().Set("Profile.Home", "Active", "1").Text());
    Process program(folder, {}, LogFile("program.log"));
    ASSERT_TRUE(program.WaitForLog("[QnUI] <-- TFormMain::FormCreate", kStart)) << program.Log();

    // Another program reports a rejected identity without a reason: the
    // profile in use is sent again.
    ASSERT_EQ(SimCtl({"message", std::to_string(TFormMain::MSG_IDENTITY_REJECTED)}), 0);
    ASSERT_TRUE(program.WaitForLog("[QnUI] TFormMain::OnIdentityFailure : retry 1 with the working profile", kStart))
        << program.Log();

    // The library reports one (only the low byte counts): the dialog opens.
    ASSERT_EQ(SimCtl({"callback", std::to_string(0x100 | QS_CBS_AU_STATUS_CLIENT_IDENTITY_REJECTED)}), 0);
    ASSERT_TRUE(program.WaitForLog("[QnUI] --> TFormMain::ShowInvalidIdPwd", kStart)) << program.Log();
    const std::string log = program.Log();
    const size_t reported = log.find("[QnUI][qsCallBackFunc] >>QS_CBS_AU_STATUS_CLIENT_IDENTITY_REJECTED<<");
    ASSERT_NE(reported, std::string::npos);
    const std::string tail = log.substr(reported);
    EXPECT_NE(After(tail, "((PMessage)Message)->Msg = 0x414", "[QnUI] --> TFormMain::OnIdentityFailure"),
              std::string::npos)
        << tail;
    EXPECT_NE(ReadFile(folder.Journal()).find("QNWL_Disconnect("), std::string::npos);

    PostExit(program);
}

} // namespace
