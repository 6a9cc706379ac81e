#pragma once
// A test's own simulated machine for the Wi-Fi Display engines: its folders,
// scenario (with a loopback address of its own, so suites running at once
// never share a port) and journal; a window handle that records the
// messages the engines post and plays the window's part for the session
// messages; and a recording input injector.
#include "display/WDPSink.h"
#include "display/WDPSource.h"
#include "platform/win32/Input.h"
#include "platform/win32/Window.h"
#include "tests/support/Loopback.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace wdptest {

// What this process holds: open descriptors and threads.
size_t OpenDescriptors();
size_t Threads();

// What a connection receives until its peer closes it, or nothing came for
// quietMs.
std::string ReadUntilClosed(int fd, int quietMs = 30000);
// True when the peer closed the connection within timeoutMs (what arrived
// before the close in received).
bool ClosedByPeer(int fd, int timeoutMs, std::string *received = nullptr);

class EngineTest : public ::testing::Test {
protected:
    EngineTest();
    ~EngineTest() override;
    void SetUp() override;
    void TearDown() override;

    // Writes the scenario (with [WiFiDisplay] Address= this test's address
    // and the extra keys given) and makes the world read it.
    void UseScenario(const std::string &wifiDisplayKeys = "DisplayModes=640x360@30\n");
    // Builds both engines, the window's message routing switched on.
    void MakeEngines();
    // The default scenario and both engines, with nobody playing the window's
    // part: the test drives the engines itself.
    void MakeBareEngines();

    std::vector<std::string> Journal() const;
    size_t Count(const std::string &prefix) const;
    bool WaitJournal(const std::string &prefix, size_t count = 1,
                     std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Delivers posted messages until pred holds or the time is up.
    bool Pump(const std::function<bool()> &pred, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    bool WaitMessage(UINT msg, size_t count = 1, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    size_t MessageCount(UINT msg) const;

    // Runs a session until the sink plays; false on time-out.
    bool StartSession();

    testsupport::TestFolder folder{"qnwdp"};
    std::string address;
    QnRecordingInjector injector;
    std::unique_ptr<WDPSource> source;
    std::unique_ptr<WDPSink> sink;
    std::vector<UINT> messages;
    // MSG_WDP_PEER_REFUSED's address and uid, as posted.
    std::vector<std::pair<WPARAM, LPARAM>> refusals;
    bool route = true; // play the window's part for the session messages

private:
    struct Target;
    std::unique_ptr<Target> m_target;
    HWND m_window = nullptr;
};

} // namespace wdptest
