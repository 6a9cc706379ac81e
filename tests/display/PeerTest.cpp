// The source engine against the simulated sink device, a process of its
// own with its own address.
#include "display/WiFiDisplayMessages.h"
#include "tests/display/EngineFixture.h"
#include "tests/support/RunProgram.h"

#include <cstdlib>
#include <fstream>

namespace wdptest {
namespace {

using PeerTest = EngineTest;

TEST_F(PeerTest, TheSimulatedSinkPlaysTheSourceAndEndsWithItsTeardown)
{
    UseScenario();
    MakeEngines();
    ASSERT_TRUE(source->StartRTSPServer());

    // The sink's own machine: its scenario is read by the child only.
    const std::string sinkAddress = UniqueLoopbackAddress();
    const auto sinkScenario = folder.Path() / "sink.ini";
    std::ofstream(sinkScenario) << "[WiFiDisplay]\nAddress=" << sinkAddress << "\n";
    ::setenv("QNSIM_SCENARIO", sinkScenario.c_str(), 1);

    bool tornDown = false;
    std::string output;
    testsupport::RunOptions options;
    options.output = &output;
    options.timeout = std::chrono::seconds(30);
    options.whileWaiting = [&] {
        DispatchPostedMessages();
        if (!tornDown && MessageCount(MSG_SOURCE_PLAY_STREAM) > 0 && Count("WFD_Capture(started") > 0) {
            tornDown = true;
            source->TriggerTeardown();
        }
    };
    const int code =
        testsupport::RunProgram({std::string(QN_BIN_DIR) + "/qnwfdsink", address, "--seconds", "20"}, options);
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("Playing"), std::string::npos) << output;
    EXPECT_EQ(source->PrimarySinkIP(), std::string()); // reset when the server stopped
    EXPECT_TRUE(WaitMessage(MSG_SOURCE_STOP_SERVER));
    EXPECT_TRUE(tornDown);
    EXPECT_EQ(Count("QNWDP_Callback(0, \"" + sinkAddress + "\")"), 1u);
}

} // namespace
} // namespace wdptest
