// The Wi-Fi Display source's screen and its input back channel on the
// desktops users have. On a Wayland desktop (a headless mutter with the
// desktop portal and PipeWire, made once per process) the screen is
// shared, and input comes back, through the desktop's portal once its user
// agreed in the desktop's own dialog, answered here with the desktop's own
// pointer as the user would; a refusal, a desktop without the portal and
// keyboard and pointer left out are said in the window, and nothing is sent
// in place of the screen. On an X server the screen is read as before. A
// window of one colour covers the screen: the television's decoded frames
// show it.
#include "platform/win32/DesktopShare.h"
#include "core/Settings.h"
#include "display/WDPTDLSProgressMsg.h"
#include "display/WiFiDisplayForm.h"
#include "tests/display/DesktopSupport.h"
#include "tests/display/WindowSupport.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/support/Loopback.h"
#include "tests/support/ScenarioBuilder.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WaylandDesktop.h"
#include "tests/support/XServer.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using displaytest::PeerDevice;
using testsupport::ChildProcess;
using testsupport::WaylandDesktop;
using namespace desktoptest;

constexpr const char *kTvMac = "02:0C:43:71:00:01";

std::string Text(const fs::path &file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The colours at the centre of the frames the television decoded, as its
// journal has them ("#C02080"; "-" where none was read).
std::vector<std::string> FrameColours(const fs::path &journal)
{
    std::vector<std::string> colours;
    std::ifstream in(journal);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find("StreamDll_Frame(");
        if (at == std::string::npos)
            continue;
        const size_t end = line.rfind(')');
        const size_t comma = line.rfind(',', end);
        if (comma != std::string::npos && end != std::string::npos && end > comma)
            colours.push_back(line.substr(comma + 1, end - comma - 1));
    }
    for (std::string &c : colours)
        c.erase(0, c.find_first_not_of(' '));
    return colours;
}

// How many of them show the screen's colour, and whether any shows another.
struct Frames {
    size_t ofTheScreen = 0;
    std::vector<std::string> others;
};
Frames Count(const fs::path &journal)
{
    Frames f;
    for (const std::string &c : FrameColours(journal)) {
        if (c.size() == 7 && c[0] == '#' &&
            Near(static_cast<uint32_t>(std::stoul(c.substr(1), nullptr, 16)), kScreenColour, kCodecTolerance))
            ++f.ofTheScreen;
        else
            f.others.push_back(c);
    }
    return f;
}

std::string Joined(const std::vector<std::string> &v)
{
    std::string out;
    for (const std::string &s : v)
        out += (out.empty() ? "" : " ") + s;
    return out;
}

// ---------------------------------------------------------------------------
// The Wi-Fi Display window as the source of a session with a simulated
// television over TDLS, on a desktop the test chooses.

class SourceWindow : public shelltest::ProgramTest {
protected:
    void TearDown() override
    {
        television.reset();
        ProgramTest::TearDown();
        SettingsFile::UseProgramFile({});
    }

    // The world and the window; `backChannel`: the session offers input back.
    void StartWorld(bool backChannel)
    {
        const fs::path ini = dir / "display.ini";
        std::ofstream(ini) << "[WiFiDisplay]\nSupportWiFiDisplay=1\nTDLS=1\n[WiFiDisplaySo]\nDisplayStatus=1\n"
                           << "SupportUIBC=" << (backChannel ? 1 : 0) << "\nSupportGeneric=1\n";
        SettingsFile::UseProgramFile(ini.string());
        address = testsupport::OwnLoopbackAddress();
        testsupport::ScenarioBuilder builder;
        displaytest::WithTelevision(builder, address, kTvMac);
        Start(builder.Text());
        ASSERT_NE(FormWiFiDisplay, nullptr);
        w = FormWiFiDisplay;
    }

    // The television's session over TDLS: the server serves it, and the
    // television plays (what it is sent is the source's affair).
    void PlayToTheTelevision()
    {
        ASSERT_TRUE(Pump([this] { return WorldStatus().status == QnStatus_Connected; }))
            << "never linked to the home network";
        w->rbSource->Checked = true;
        w->GetUpdateDiscovery();
        for (int i = 0; i < w->lvWDPList->Items->Count; ++i)
            if (w->lvWDPList->Items->Item[i]->SubItems->Strings[2] == kTvMac)
                w->lvWDPList->Selected = w->lvWDPList->Items->Item[i];
        w->OnSortPopupMenu(nullptr);
        ASSERT_TRUE(w->ID_TRAY_TDLS_CONNECT->Visible);
        w->OnTDLSConnectClick(nullptr);
        ASSERT_FALSE(FormWDPTDLSProgressMsg->m_bFail);
        ASSERT_TRUE(w->m_Source.IsServerStarted());
        {
            // The television shows no window of its own on the desktop.
            const ScopedEnv noDisplay("DISPLAY", nullptr);
            television =
                std::make_unique<PeerDevice>(dir, "qnwfdsink", address, std::vector<std::string>{address, "7236"});
        }
        ASSERT_TRUE(Pump([&] { return television->Said("qnwfdsink: Playing"); }, 30s)) << television->Output();
    }

    std::string Status() const { return std::string(w->labStatus->Caption); }
    bool Idle() const
    {
        return w->m_iNowConnectType == IWiFiDisplayWindow::NOT_CONNECT && !w->m_Source.IsServerStarted() &&
               !w->BtnWDPTeardown->Enabled;
    }
    Frames TelevisionFrames() const { return Count(television->Journal()); }

    // The television shows the screen's colour in a few frames, and never
    // another (no black frame nor a test pattern first).
    void ExpectTheScreenOnTheTelevision()
    {
        EXPECT_TRUE(Pump([&] { return TelevisionFrames().ofTheScreen >= 3; }, 60s))
            << "frames: " << Joined(FrameColours(television->Journal()));
        EXPECT_EQ(Joined(TelevisionFrames().others), "");
    }

    // The session stopped by the user: the window idle, the desktop's
    // session closed, the television done.
    void StopTheSession()
    {
        w->BtnWDPTeardownClick(nullptr);
        EXPECT_TRUE(Pump([&] { return Idle(); })) << Status();
        EXPECT_EQ(QnDesktopShareState().state, QnShareState::None);
        EXPECT_TRUE(Pump([&] { return television->Ended(); }, 30s));
    }

    TFormWiFiDisplay *w = nullptr;
    std::string address;
    std::unique_ptr<PeerDevice> television;
};

// On the program's Wayland desktop.
class WaylandSource : public SourceWindow {
protected:
    void SetUp() override
    {
        SourceWindow::SetUp();
        std::string skip, failure;
        desktop = Wayland(skip, failure);
        if (!skip.empty())
            GTEST_SKIP() << skip;
        ASSERT_NE(desktop, nullptr) << failure;
        desktop->Enter();
    }
    void TearDown() override
    {
        SourceWindow::TearDown();
        if (!desktop)
            return;
        desktop->Leave();
        // No dialog of this test's is left for the next.
        EXPECT_TRUE(testsupport::WaitUntil([&] { return !DialogShown(*desktop); }, 30s, {.poll = 100ms}))
            << "a dialog of the desktop's is left on the screen";
    }

    // The desktop's dialog once it shows.
    Dialog WaitForTheDialog()
    {
        std::optional<Dialog> dialog;
        EXPECT_TRUE(Pump([&] { return (dialog = DialogShown(*desktop)).has_value(); }, 60s, 100ms))
            << "the desktop's dialog never showed";
        return dialog.value_or(Dialog{});
    }
    void Click(int x, int y)
    {
        std::string why;
        ASSERT_TRUE(desktop->Click(x, y, why)) << why;
    }

    WaylandDesktop *desktop = nullptr;
};

// Sharing the screen alone (the session offers no input back): the
// desktop asks its user, nothing is sent meanwhile, and once the user shares
// it the television shows it. A pause and a play within the session share it
// again without asking.
TEST_F(WaylandSource, TheTelevisionShowsTheScreenOnceTheUserSharesItInTheDesktopsDialog)
{
    ASSERT_NO_FATAL_FAILURE(StartWorld(false));
    ASSERT_NO_FATAL_FAILURE(PlayToTheTelevision());
    const Dialog dialog = WaitForTheDialog();
    ASSERT_FALSE(dialog.share.Empty());
    EXPECT_EQ(Status(), TFormWiFiDisplay::kScreenAskingStatus);
    EXPECT_FALSE(Calls("WFD_Capture(asking the desktop for its screen)").empty());
    EXPECT_TRUE(Calls("WFD_Capture(started").empty()) << "sent before the user answered";
    EXPECT_TRUE(FrameColours(television->Journal()).empty());

    ASSERT_NO_FATAL_FAILURE(Click(dialog.share.CentreX(), dialog.share.CentreY()));
    ASSERT_TRUE(Pump([&] { return Status() == TFormWiFiDisplay::kScreenSharedStatus; })) << Status();
    ExpectTheScreenOnTheTelevision();
    const auto started = Calls("WFD_Capture(started");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_NE(started[0].find("the screen the desktop shares"), std::string::npos) << started[0];

    w->BtnWDPPauseClick(nullptr);
    ASSERT_TRUE(Pump([&] { return Status() == "Stop Capture Screen"; })) << Status();
    w->BtnWDPPlayClick(nullptr);
    ASSERT_TRUE(Pump([&] { return Calls("WFD_Capture(started").size() == 2; })) << Status();
    EXPECT_TRUE(Pump([&] { return Status() == TFormWiFiDisplay::kScreenSharedStatus; })) << Status();
    EXPECT_FALSE(DialogShown(*desktop)) << "asked again within the session";
    StopTheSession();
}

// The session offers input back, the user shares the screen but leaves the
// dialog's switch for input off: the screen goes, and the window says input
// cannot come back.
TEST_F(WaylandSource, WhereTheUserKeepsInputOffTheWindowSaysInputCannotComeBack)
{
    ASSERT_NO_FATAL_FAILURE(StartWorld(true));
    ASSERT_NO_FATAL_FAILURE(PlayToTheTelevision());
    const Dialog dialog = WaitForTheDialog();
    ASSERT_FALSE(dialog.share.Empty());
    ASSERT_NO_FATAL_FAILURE(Click(dialog.share.CentreX(), dialog.share.CentreY()));
    ASSERT_TRUE(Pump([&] { return Status() == TFormWiFiDisplay::kScreenNoInputStatus; })) << Status();
    EXPECT_FALSE(QnDesktopShareState().pointer);
    ExpectTheScreenOnTheTelevision();
    StopTheSession();
}

// The user refuses in the dialog: the window says so, and nothing is sent,
// neither black nor a test pattern. Play asks again; the session stopped
// while that dialog is open takes it off the screen.
TEST_F(WaylandSource, ARefusalIsSaidAndNothingIsSentAndAStoppedSessionTakesItsDialogAway)
{
    ASSERT_NO_FATAL_FAILURE(StartWorld(false));
    ASSERT_NO_FATAL_FAILURE(PlayToTheTelevision());
    const Dialog dialog = WaitForTheDialog();
    ASSERT_FALSE(dialog.share.Empty());
    ASSERT_NO_FATAL_FAILURE(Click(dialog.CancelX(*desktop), dialog.share.CentreY()));
    ASSERT_TRUE(Pump([&] { return Status() == TFormWiFiDisplay::kScreenRefusedStatus; })) << Status();
    EXPECT_FALSE(Calls("WFD_Capture(\"not started: the desktop does not share its screen").empty());
    EXPECT_TRUE(Calls("WFD_Capture(started").empty());
    EXPECT_TRUE(w->m_Source.IsServerStarted()) << "the session stays: Play asks again";
    ASSERT_TRUE(Pump([&] { return !DialogShown(*desktop); }, 30s, 100ms)) << "the refused dialog stayed";

    w->BtnWDPPlayClick(nullptr);
    ASSERT_FALSE(WaitForTheDialog().share.Empty());
    EXPECT_TRUE(Pump([&] { return Status() == TFormWiFiDisplay::kScreenAskingStatus; })) << Status();
    w->BtnWDPTeardownClick(nullptr);
    EXPECT_TRUE(Pump([&] { return Idle(); })) << Status();
    EXPECT_TRUE(Pump([&] { return !DialogShown(*desktop); }, 30s, 100ms)) << "the dialog stayed after the session";
    EXPECT_EQ(QnDesktopShareState().state, QnShareState::None);
    EXPECT_TRUE(Calls("WFD_Capture(started").empty());
    EXPECT_TRUE(FrameColours(television->Journal()).empty()) << Joined(FrameColours(television->Journal()));
}

// The program's end while the dialog waits for its user (SIGTERM, a
// session that ends) does not wait for the answer: it takes the dialog away.
TEST_F(WaylandSource, TheProgramsEndDoesNotWaitForTheDialog)
{
    ASSERT_NO_FATAL_FAILURE(StartWorld(false));
    ASSERT_NO_FATAL_FAILURE(PlayToTheTelevision());
    ASSERT_FALSE(WaitForTheDialog().share.Empty());
    const auto start = std::chrono::steady_clock::now();
    w->m_Source.EndThreads();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << "the end waited for the desktop";
    EXPECT_TRUE(Pump([&] { return !DialogShown(*desktop); }, 30s, 100ms)) << "the dialog stayed after the end";
    EXPECT_TRUE(Calls("WFD_Capture(started").empty());
}

// A GStreamer element taken out of this process's registry for a while, as
// where its package is missing.
class WithoutElement {
public:
    explicit WithoutElement(const char *name)
    {
        gst_init(nullptr, nullptr);
        m_feature = gst_registry_lookup_feature(gst_registry_get(), name);
        if (m_feature)
            gst_registry_remove_feature(gst_registry_get(), m_feature);
    }
    ~WithoutElement()
    {
        if (!m_feature)
            return;
        gst_registry_add_feature(gst_registry_get(), m_feature);
        gst_object_unref(m_feature);
    }
    bool Removed() const { return m_feature != nullptr; }
    WithoutElement(const WithoutElement &) = delete;
    WithoutElement &operator=(const WithoutElement &) = delete;

private:
    GstPluginFeature *m_feature = nullptr;
};

// The user shares the screen, but this computer cannot send it (GStreamer
// without its H.264 encoder): the window says so instead of "Sharing", and
// nothing is sent in its place.
TEST_F(WaylandSource, AScreenSharedThatCannotBeSentIsSaid)
{
    const WithoutElement noEncoder("x264enc");
    ASSERT_TRUE(noEncoder.Removed()) << "no GStreamer H.264 encoder on this machine";
    ASSERT_NO_FATAL_FAILURE(StartWorld(false));
    ASSERT_NO_FATAL_FAILURE(PlayToTheTelevision());
    const Dialog dialog = WaitForTheDialog();
    ASSERT_FALSE(dialog.share.Empty());
    ASSERT_NO_FATAL_FAILURE(Click(dialog.share.CentreX(), dialog.share.CentreY()));
    ASSERT_TRUE(Pump([&] { return Status() == TFormWiFiDisplay::kScreenNotSentStatus; }))
        << Status() << ": " << Joined(Calls("WFD_Capture("));
    EXPECT_FALSE(Calls("WFD_Capture(\"not started:").empty());
    EXPECT_TRUE(Calls("WFD_Capture(started").empty());
    EXPECT_TRUE(FrameColours(television->Journal()).empty()) << Joined(FrameColours(television->Journal()));
    StopTheSession();
}

// ---------------------------------------------------------------------------
// A Wayland desktop whose session bus has no portal: the window says the
// desktop cannot share its screen, and nothing is sent.

TEST_F(SourceWindow, ADesktopWithoutThePortalIsSaidAndNothingIsSent)
{
    const fs::path busDir = dir / "bus";
    fs::create_directories(busDir);
    testsupport::SessionBus bus(busDir, busDir / "socket", {});
    if (bus.Address().empty() && bus.Failure().find("No such file") != std::string::npos)
        GTEST_SKIP() << "no session bus can be made here: " << bus.Failure();
    ASSERT_NE(bus.Address(), "") << bus.Failure();
    const std::string wayland = "wayland-qn-test";
    const ScopedEnv onTheBus("DBUS_SESSION_BUS_ADDRESS", &bus.Address());
    const ScopedEnv onWayland("WAYLAND_DISPLAY", &wayland);
    ASSERT_NO_FATAL_FAILURE(StartWorld(true));
    ASSERT_NO_FATAL_FAILURE(PlayToTheTelevision());
    EXPECT_TRUE(Pump([&] { return Status() == TFormWiFiDisplay::kScreenNoPortalStatus; })) << Status();
    EXPECT_FALSE(Calls("WFD_Capture(\"not started: the desktop does not share its screen").empty());
    EXPECT_TRUE(Calls("WFD_Capture(started").empty());
    StopTheSession();
    EXPECT_TRUE(FrameColours(television->Journal()).empty()) << Joined(FrameColours(television->Journal()));
}

// ---------------------------------------------------------------------------
// On an X server the screen is read directly, as before: no portal, no
// dialog.

TEST_F(SourceWindow, OnAnXServerTheTelevisionShowsTheScreenAsBefore)
{
    testsupport::XServer x("640x480x24");
    if (x.Display().empty())
        GTEST_SKIP() << "no X server can be started here: " << x.Failure();
    ChildProcess window;
    const fs::path output = dir / "window.txt";
    ChildProcess::Options options;
    options.environment = {"DISPLAY=" + x.Display(), "QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY"};
    options.output = output.string();
    std::string why;
    ASSERT_TRUE(window.Start({QN_TEST_BIN_DIR "/qntestwindow", kScreenColourArg}, options, why)) << why;
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Text(output).find("shown 640x480") != std::string::npos; }, 60s))
        << Text(output);
    const ScopedEnv onX("DISPLAY", &x.Display());
    ASSERT_NO_FATAL_FAILURE(StartWorld(true));
    ASSERT_NO_FATAL_FAILURE(PlayToTheTelevision());
    ExpectTheScreenOnTheTelevision();
    const auto started = Calls("WFD_Capture(started");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_NE(started[0].find("the X11 screen"), std::string::npos) << started[0];
    EXPECT_EQ(Status(), "Start Capture");
    StopTheSession();
}

// ---------------------------------------------------------------------------
// The platform's side alone.

// Without a session bus there is no portal to ask: said at once, with why.
TEST(DesktopShare, WithoutASessionBusThereIsNoPortal)
{
    testsupport::TestFolder folder("qnshare");
    const std::string runtime = folder.RuntimeDir().string();
    const ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    const ScopedEnv ownRuntime("XDG_RUNTIME_DIR", &runtime);
    std::optional<QnShareAnswer> answer;
    std::mutex mutex;
    QnAskDesktopShare(false, [&](QnShareAnswer &a) {
        std::lock_guard<std::mutex> lock(mutex);
        answer = a;
    });
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return answer.has_value();
        },
        30s));
    QnEndDesktopShare();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->state, QnShareState::NoPortal);
    EXPECT_EQ(answer->fd, -1);
    EXPECT_NE(answer->why.find("no session bus"), std::string::npos) << answer->why;
}

} // namespace
