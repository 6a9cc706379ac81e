// The real program: the library's reports and the messages of other programs
// reach its main window, and it still exits while a credential dialog shows.
#include "Harness.h"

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
    folder.WriteScenario("[World]\nWinOS=51\nWinType=51\nAdmin=1\n"
                         "[Timing]\nScanMs=40\nAssociateMs=20\nAuthMs=20\nDhcpMs=20\n"
                         "[Adapter]\nDescription=Simulated Wireless LAN Adapter\n"
                         "[AP.Home]\nSSID=QuenorHome\nBSSID=00:11:22:33:44:55\nChannel=6\nSignal=-45\n"
                         "Security=WPA2PSK\nCipher=AES\nKey=home-secret-1\n"
                         "[Profile.Home]\nSSID=QuenorHome\nSecurity=WPA2PSK\nCipher=AES\nKey=home-secret-1\n"
                         "Active=1\n");
    Process program(folder, {}, LogFile("program.log"));
    ASSERT_TRUE(program.WaitForLog("[QnUI] <-- TFormMain::FormCreate", kStart)) << program.Log();

    // Another program reports a rejected identity without a reason: the
    // stored profile is sent again.
    ASSERT_EQ(SimCtl({"message", "1044"}), 0);
    ASSERT_TRUE(program.WaitForLog("[QnUI] TFormMain::OnIdentityFailure : retry 1 with the stored profile", kStart))
        << program.Log();

    // The library reports one (only the low byte counts): the dialog opens.
    ASSERT_EQ(SimCtl({"callback", "272"}), 0);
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
