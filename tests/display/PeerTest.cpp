// The source engine against the simulated sink device, a process of its
// own with its own address.
#include "display/WDPSocket.h"
#include "display/WiFiDisplayMessages.h"
#include "tests/display/EngineFixture.h"
#include "tests/support/RunProgram.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace wdptest {
namespace {

using PeerTest = EngineTest;

TEST_F(PeerTest, TheSimulatedSinkPlaysTheSourceAndEndsWithItsTeardown)
{
    UseScenario();
    MakeEngines();
    ASSERT_TRUE(source->StartRTSPServer());

    // The sink's own machine: its scenario is read by the child only.
    const std::string sinkAddress = testsupport::OwnLoopbackAddress();
    const auto sinkScenario = folder.Path() / "sink.ini";
    std::ofstream(sinkScenario) << "[WiFiDisplay]\nAddress=" << sinkAddress << "\n";
    ::setenv("QNSIM_SCENARIO", sinkScenario.c_str(), 1);

    bool tornDown = false;
    std::string output;
    testsupport::RunOptions options;
    options.output = &output;
    // The teardown ends it; the limits only bound a sink that never plays.
    options.timeout = std::chrono::seconds(180);
    options.whileWaiting = [&] {
        DispatchPostedMessages();
        if (!tornDown && MessageCount(MSG_SOURCE_PLAY_STREAM) > 0 && Count("WFD_Capture(started") > 0) {
            tornDown = true;
            source->TriggerTeardown();
        }
    };
    const int code =
        testsupport::RunProgram({std::string(QN_BIN_DIR) + "/qnwfdsink", address, "--seconds", "120"}, options);
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("Playing"), std::string::npos) << output;
    EXPECT_EQ(source->PrimarySinkIP(), std::string()); // reset when the server stopped
    EXPECT_TRUE(WaitMessage(MSG_SOURCE_STOP_SERVER));
    EXPECT_TRUE(tornDown);
    EXPECT_EQ(Count("QNWDP_Callback(0, \"" + sinkAddress + "\")"), 1u);
}

// The simulated source device holds a silent connection when this sink
// connects: the silent one gives way, the session plays, and the device
// ends with the sink's teardown, not with the silent connection's end.
TEST_F(PeerTest, TheSimulatedSourcePlaysToTheSinkPastASilentConnection)
{
    UseScenario();
    MakeEngines();
    const std::string sourceAddress = testsupport::OwnLoopbackAddress();
    const auto sourceScenario = folder.Path() / "source.ini";
    std::ofstream(sourceScenario) << "[WiFiDisplay]\nAddress=" << sourceAddress << "\n";
    std::string output;
    std::atomic<int> code{-2};
    // The sink's teardown ends it; the limits only bound a device that
    // never serves.
    std::thread device([&] {
        testsupport::RunOptions options;
        options.output = &output;
        options.timeout = std::chrono::seconds(180);
        options.environment = {"QNSIM_SCENARIO=" + sourceScenario.string(),
                               "QNSIM_JOURNAL=" + (folder.Path() / "source-journal.txt").string()};
        code = testsupport::RunProgram({std::string(QN_BIN_DIR) + "/qnwfdsource", sourceAddress, "--seconds", "120"},
                                       options);
    });
    // A failed assertion ends the test once the device has ended.
    struct Joined {
        std::thread &thread;
        ~Joined()
        {
            if (thread.joinable())
                thread.join();
        }
    } joined{device};
    int silent = -1;
    ASSERT_TRUE(Pump([&] {
        silent = wdpnet::Connect(sourceAddress.c_str(), QNWDP_RTSP_PORT, 1000);
        return silent >= 0 || code != -2;
    }));
    ASSERT_EQ(sink->ConnectRTSPServer(sourceAddress.c_str(), QNWDP_RTSP_PORT, 1), 1);
    const bool played = WaitMessage(MSG_SINK_RECEIVE_M7_OK);
    EXPECT_TRUE(ClosedByPeer(silent, 30000)) << "the silent connection gave way";
    wdpnet::Close(silent);
    // Its end was not the session's: the device serves on.
    EXPECT_FALSE(Pump([&] { return code != -2; }, std::chrono::milliseconds(1500))) << output;
    sink->Stop();
    device.join();
    EXPECT_TRUE(played);
    EXPECT_EQ(code, 0) << output;
}

} // namespace
} // namespace wdptest
