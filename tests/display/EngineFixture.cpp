/*
 * Gives a display test its own world to run a source and a sink in, and ways to wait for what they
 * do. SetUp makes the window before a test builds engines, because the engines are handed that
 * window and post their progress to it. Posted messages pass through Target, which records them
 * and, while route is on, calls back into the engines as the session asks. The waits are built on
 * Pump, which dispatches messages between checks, so a session moves forward while a test waits.
 * Effects are read back from the journal file or from the recorded messages.
 */
#include "tests/display/EngineFixture.h"

#include "display/WDPSocket.h"
#include "display/WiFiDisplayMessages.h"
#include "sim/world/World.h"
#include "tests/support/WaitUntil.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace wdptest {

namespace {

// A folder that can't be opened counts as 0. For /proc/self/fd the count includes the descriptor
// that the listing itself holds; two counts can still be compared, since both include it.
size_t Entries(const char *folder)
{
    std::error_code ec;
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        ++n;
    return n;
}

} // namespace

size_t OpenDescriptors()
{
    return Entries("/proc/self/fd");
}

size_t Threads()
{
    return Entries("/proc/self/task");
}

// quietMs limits each silence, not the whole read: a peer that sends a byte before every limit
// keeps this going.
std::string ReadUntilClosed(int fd, int quietMs)
{
    std::string got;
    while (wdpnet::WaitReadable(fd, quietMs) == 1) {
        char buf[1024];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

bool ClosedByPeer(int fd, int timeoutMs, std::string *received)
{
    // One deadline covers the whole wait, so arriving data does not extend it, unlike in
    // ReadUntilClosed.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left < 0 || wdpnet::WaitReadable(fd, static_cast<int>(left)) != 1)
            return false;
        char buf[1024];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // A receive error, such as a reset, counts as closed just as an orderly end does.
        if (n <= 0)
            return true;
        if (received)
            received->append(buf, static_cast<size_t>(n));
    }
}

struct EngineTest::Target : IMessageTarget {
    EngineTest *test;
    explicit Target(EngineTest *t) : test(t) {}
    LRESULT HandleWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // Recorded before route is looked at, so a test with bare engines can still count
        // messages.
        test->messages.push_back(msg);
        if (msg == MSG_WDP_PEER_REFUSED)
            test->refusals.emplace_back(wParam, lParam);
        if (!test->route)
            return 0;
        WDPSource *so = test->source.get();
        WDPSink *sn = test->sink.get();
        switch (msg) {
        case MSG_SOURCE_RECEIVE_WPDCONNECT: so->StartSession(); break;
        case MSG_SOURCE_PLAY_STREAM: so->StartCapture(TRUE, TRUE); break;
        case MSG_SOURCE_PAUSE_STREAM: so->StopCapture(); break;
        // A stop and a lost sink end the same way, but they stay distinct in messages, where a
        // test can tell which one came.
        case MSG_SOURCE_STOP_STREAM:
        case MSG_SOURCE_SINK_LOST: so->StopRTSPServer(); break;
        case MSG_SOURCE_IDR: so->SendIDR(); break;
        case MSG_SOURCE_CREATE_UIBC_THREAD: so->CreateReceiveUIBCDataThread(); break;
        case MSG_SINK_SEND_PAUSE: sn->RTSPPause(); break;
        case MSG_SINK_SEND_PLAY: sn->RTSPPlay(); break;
        case MSG_SINK_SEND_TEARDOWN: sn->Stop(); break;
        case MSG_SINK_ENABLE_UIBC: sn->SnUIBC(); break;
        case MSG_SINK_DISABLE_UIBC: sn->CloseUIBCSocket(); break;
        default: break;
        }
        return 0;
    }
};

EngineTest::EngineTest() = default;
EngineTest::~EngineTest() = default;

void EngineTest::SetUp()
{
    folder.Adopt();
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("QNSIM_JOURNAL", (folder.Path() / "journal.txt").c_str(), 1);
    address = testsupport::OwnLoopbackAddress();
    MarkMainThread();
    m_target = std::make_unique<Target>(this);
    m_window = CreateWindowHandle(m_target.get(), "");
    QnSetInputInjector(&injector);
}

void EngineTest::TearDown()
{
    // The engines go before the window they post to, and before the world is reloaded under them.
    sink.reset();
    source.reset();
    QnSetInputInjector(nullptr);
    DestroyWindowHandle(m_window);
    ::unsetenv("QNSIM_SCENARIO");
    // Reloaded once the scenario variable is gone, so that this test's settings do not carry over
    // to the next test in the process.
    sim::World::Instance().Reload();
    ::unsetenv("QNSIM_JOURNAL");
}

void EngineTest::UseScenario(const std::string &wifiDisplayKeys)
{
    const auto path = folder.Path() / "scenario.ini";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // Reload reads the file.
    std::ofstream(path) << "[WiFiDisplay]\nAddress=" << address << "\n" << wifiDisplayKeys;
    ::setenv("QNSIM_SCENARIO", path.c_str(), 1);
    sim::World::Instance().Reload();
}

void EngineTest::MakeBareEngines()
{
    UseScenario();
    MakeEngines();
    route = false;
}

void EngineTest::MakeEngines()
{
    source = std::make_unique<WDPSource>();
    sink = std::make_unique<WDPSink>();
    source->SetPostWindow(m_window);
    sink->SetPostWindow(m_window);
}

// Reads the whole file afresh on each call, so lines written since the last call are seen. A line
// without a space is kept whole, as npos + 1 is 0.
std::vector<std::string> EngineTest::Journal() const
{
    std::vector<std::string> lines;
    std::ifstream in(folder.Path() / "journal.txt");
    // Each line starts with its time stamp and a space.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.substr(line.find(' ') + 1));
    return lines;
}

size_t EngineTest::Count(const std::string &prefix) const
{
    const auto lines = Journal();
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string &l) { return l.rfind(prefix, 0) == 0; }));
}

bool EngineTest::Pump(const std::function<bool()> &pred, std::chrono::milliseconds timeout)
{
    return testsupport::WaitUntil(pred, timeout, {.between = [] { DispatchPostedMessages(); }});
}

bool EngineTest::WaitJournal(const std::string &prefix, size_t count, std::chrono::milliseconds timeout)
{
    return Pump([&] { return Count(prefix) >= count; }, timeout);
}

size_t EngineTest::MessageCount(UINT msg) const
{
    return static_cast<size_t>(std::count(messages.begin(), messages.end(), msg));
}

bool EngineTest::WaitMessage(UINT msg, size_t count, std::chrono::milliseconds timeout)
{
    // Counts run from the start of the test, not from this call. A message that already came
    // satisfies the wait at once, and waiting for a second one needs count 2.
    return Pump([&] { return MessageCount(msg) >= count; }, timeout);
}

bool EngineTest::StartSession()
{
    // The server has to listen before the sink connects; a player that finds no source ends in an
    // error.
    if (!source->StartRTSPServer())
        return false;
    if (sink->ConnectRTSPServer(address.c_str(), QNWDP_RTSP_PORT, 1) != 1)
        return false;
    return WaitMessage(MSG_SINK_RECEIVE_M7_OK) && WaitMessage(MSG_SOURCE_PLAY_STREAM);
}

} // namespace wdptest
