#include "tests/display/EngineFixture.h"

#include "display/WiFiDisplayMessages.h"
#include "sim/world/World.h"
#include "tests/support/WaitUntil.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace wdptest {

std::string UniqueLoopbackAddress()
{
    static std::atomic<unsigned> counter{0};
    const unsigned pid = static_cast<unsigned>(::getpid());
    const unsigned n = counter++;
    return "127." + std::to_string(100 + pid % 100) + "." + std::to_string((pid / 100) % 256) + "." +
           std::to_string(1 + n % 250);
}

struct EngineTest::Target : IMessageTarget {
    EngineTest *test;
    explicit Target(EngineTest *t) : test(t) {}
    LRESULT HandleWindowMessage(UINT msg, WPARAM, LPARAM) override
    {
        test->messages.push_back(msg);
        if (!test->route)
            return 0;
        WDPSource *so = test->source.get();
        WDPSink *sn = test->sink.get();
        switch (msg) {
        case MSG_SOURCE_RECEIVE_WPDCONNECT: so->StartSession(); break;
        case MSG_SOURCE_PLAY_STREAM: so->StartCapture(TRUE, TRUE); break;
        case MSG_SOURCE_PAUSE_STREAM: so->StopCapture(); break;
        case MSG_SOURCE_STOP_STREAM: so->StopRTSPServer(); break;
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
    address = UniqueLoopbackAddress();
    MarkMainThread();
    m_target = std::make_unique<Target>(this);
    m_window = CreateWindowHandle(m_target.get(), "");
    QnSetInputInjector(&injector);
}

void EngineTest::TearDown()
{
    sink.reset();
    source.reset();
    QnSetInputInjector(nullptr);
    DestroyWindowHandle(m_window);
    ::unsetenv("QNSIM_SCENARIO");
    sim::World::Instance().Reload();
    ::unsetenv("QNSIM_JOURNAL");
}

void EngineTest::UseScenario(const std::string &wifiDisplayKeys)
{
    const auto path = folder.Path() / "scenario.ini";
    std::ofstream(path) << "[WiFiDisplay]\nAddress=" << address << "\n" << wifiDisplayKeys;
    ::setenv("QNSIM_SCENARIO", path.c_str(), 1);
    sim::World::Instance().Reload();
}

void EngineTest::MakeEngines()
{
    source = std::make_unique<WDPSource>();
    sink = std::make_unique<WDPSink>();
    source->SetPostWindow(m_window);
    sink->SetPostWindow(m_window);
}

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
    return Pump([&] { return MessageCount(msg) >= count; }, timeout);
}

bool EngineTest::StartSession()
{
    if (!source->StartRTSPServer())
        return false;
    if (sink->ConnectRTSPServer(address.c_str(), QNWDP_RTSP_PORT, 1) != 1)
        return false;
    return WaitMessage(MSG_SINK_RECEIVE_M7_OK) && WaitMessage(MSG_SOURCE_PLAY_STREAM);
}

} // namespace wdptest
