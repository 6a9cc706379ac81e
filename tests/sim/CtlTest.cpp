// qnsimctl driving the world of this test process over its control socket.
#include "SimFixture.h"

#include "platform/win32/Notify.h"
#include "sim/world/ControlProtocol.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace simtest;

namespace {

// The section name after "AP." is the name the ap commands take, here Home. The text ends with a
// line break so that more sections can be appended to it, as WorldOfManyAccessPoints does.
const std::string kCtlWorld = std::string(kFastTiming) + R"(
[Adapter]
Bands=abg
[AP.Home]
SSID=QuenorHome
BSSID=00:11:22:33:44:55
Channel=6
Signal=-45
Security=WPA2PSK
Cipher=AES
Key=quenor-home-2026
Subnet=192.168.10
)";

// The world runs inside the test process while qnsimctl runs as a program of its own, so effects
// are checked here through the library, the window's messages and the callbacks.
class Qnsimctl : public SimTest {
protected:
    // SSID, security, cipher and key repeat those of AP.Home in kCtlWorld and have to change with
    // them. A failed ASSERT leaves this helper but not the test that called it.
    void Connect()
    {
        const WLANPROFILE p =
            MakeProfile("QuenorHome", Ndis802_11AuthModeWPA2PSK, Ndis802_11Encryption3Enabled, "quenor-home-2026");
        ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&p), QNWL_ERROR_SUCCESS);
        ASSERT_TRUE(WaitForAddress());
    }

    // Runs qnsimctl and expects its exit code; the output for the caller.
    std::string Run(const std::vector<std::string> &args, int exitCode = 0)
    {
        std::string out;
        // EXPECT rather than ASSERT: the function returns a value, and the caller still gets the
        // output to check when the exit code is wrong.
        EXPECT_EQ(Ctl(args, &out), exitCode) << out;
        return out;
    }

    bool Disconnected() { return Status().status == QnStatus_Disconnected; }

    // A raw connection to this world's control socket.
    static int ConnectToWorld()
    {
        // The socket's name is derived from the process id, and the world lives in this process,
        // so getpid() finds it.
        const std::string path = sim::ControlSocketPath(sim::ControlDir(), ::getpid());
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_GE(fd, 0);
        // A failed connect marks the test as failed but still returns the descriptor. The caller
        // closes it.
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0) << path;
        return fd;
    }

    // Messages and their wparams are kept in two parallel lists, so one index describes one
    // message. Tests compare the count with 1, which also catches a message that was delivered
    // twice.
    size_t Count(UINT msg, WPARAM wp)
    {
        size_t n = 0;
        for (size_t i = 0; i < m_messages.messages.size(); ++i)
            n += m_messages.messages[i] == msg && m_messages.wparams[i] == wp;
        return n;
    }
};

TEST_F(Qnsimctl, TheAccessPointCanFadeVanishAndComeBack)
{
    UseScenario(kCtlWorld);
    StartLibrary();
    Connect();
    EXPECT_NE(Run({"status"}).find("link=connected"), std::string::npos);

    Run({"ap", "signal", "Home", "-95"});
    ASSERT_TRUE(WaitFor([&] { return Disconnected(); }));
    EXPECT_TRUE(WaitForCode(QS_CBS_AU_STATUS_MEDIA_DISCONNECT));
    Run({"ap", "signal", "Home", "-55"});
    ASSERT_TRUE(WaitForAddress()) << "the wanted profile is tried again";
    // Home started at -45, so -55 shows that the new connection reports the level set by the last
    // command and not the one from the scenario.
    EXPECT_EQ(Status().signal[0].rssi, -55);

    // Callbacks from the fading are dropped first, so that the code waited for below has to come
    // from the removal.
    Callbacks::Clear();
    Run({"ap", "remove", "Home"});
    ASSERT_TRUE(WaitFor([&] { return Disconnected(); }));
    EXPECT_TRUE(WaitForCode(QS_CBS_AU_STATUS_LINK_DOWN));
    // The same BSSID can be used again because Home is gone; while Home exists, adding a second
    // access point with it is refused. The channel differs from the scenario's 6, so a leftover of
    // the old entry would show.
    Run({"ap", "add", "Home", "SSID=QuenorHome", "BSSID=00:11:22:33:44:55", "Channel=11", "Security=WPA2PSK",
         "Cipher=AES", "Key=quenor-home-2026", "Subnet=192.168.10"});
    ASSERT_TRUE(WaitForAddress());
    // The frequency is in kHz: channel 11 is 2407 + 5 * 11 = 2462 MHz.
    EXPECT_EQ(Status().phyConfig.DSConfig, 2462000u);

    Run({"ap", "move", "Home", "36"});
    // Channel 36 is 5000 + 5 * 36 = 5180 MHz, in the 5 GHz band that Bands=abg includes. Frequency
    // and address are awaited together, since an address alone could still be that of the
    // connection before the move.
    ASSERT_TRUE(WaitFor([&] { return Status().phyConfig.DSConfig == 5180000u && Status().localIP[0] != 0; }));
}

TEST_F(Qnsimctl, UnplugAndPlugReachTheRegisteredWindowsAndTheLibrary)
{
    UseScenario(kCtlWorld);
    StartLibrary();
    DEV_BROADCAST_DEVICEINTERFACE_A filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    // With DEVICE_NOTIFY_ALL_INTERFACE_CLASSES the class GUID in the filter is ignored, which is
    // why it stays zero.
    HDEVNOTIFY reg =
        RegisterDeviceNotificationA(m_wnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
    ASSERT_NE(reg, nullptr);
    // Connecting before the unplug gives the last status check its meaning: the link existed and
    // did not return with the adapter.
    Connect();

    Run({"unplug"});
    ASSERT_TRUE(WaitFor([&] { return Count(WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE) == 1; }));
    EXPECT_FALSE(m_lib.QNWL_IsDeviceExist(&m_adapter));
    // Room for the header and one entry, matching the capacity of 1 passed below.
    std::vector<BYTE> buffer(ADAPTER_LIST_HEADER_SIZE + sizeof(ADAPTER_INFO));
    auto *list = reinterpret_cast<ADAPTER_LIST *>(buffer.data());
    // Having no adapter is not an error for the list: the call succeeds with a count of 0. The
    // status query further down does fail, as it needs an adapter.
    EXPECT_EQ(m_lib.QNWL_GetAvailableAdapters(list, 1), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(list->ulCount, 0u);
    WLAN_STATUS st{};
    EXPECT_EQ(m_lib.QNWL_QueryWLANStatus(&st, WLAN_STATUS_SELECT{}), QNWL_ERROR_FAILURE);
    // Repeating the command is no error either: Run expects exit code 0, and the answer says that
    // nothing changed.
    EXPECT_NE(Run({"unplug"}).find("unchanged"), std::string::npos);

    Run({"plug"});
    ASSERT_TRUE(WaitFor([&] { return Count(WM_DEVICECHANGE, DBT_DEVICEARRIVAL) == 1; }));
    EXPECT_TRUE(WaitForMessage(QNWL_MSG_INTERFACE_ARRIVAL));
    EXPECT_TRUE(m_lib.QNWL_IsDeviceExist(&m_adapter));
    EXPECT_EQ(Status().status, QnStatus_Disconnected) << "a new arrival starts unconnected";
    UnregisterDeviceNotification(reg);
}

TEST_F(Qnsimctl, RadioCallBackMessagePowerAndSessionCommands)
{
    UseScenario(kCtlWorld);
    StartLibrary();
    Connect();
    // The window has to be registered before the session command at the end, or it would get no
    // WM_WTSSESSION_CHANGE.
    WTSRegisterSessionNotification(m_wnd, NOTIFY_FOR_THIS_SESSION);

    Run({"radio", "off"});
    ASSERT_TRUE(WaitFor([&] { return Disconnected(); }));
    EXPECT_EQ(Status().linkState, QN_LINK_STATE_HW_RADIO_OFF);
    // Both start at the opposite of the expected value, so a call that reports success without
    // filling them in fails the checks.
    ULONG hw = 1, sw = 0;
    ASSERT_EQ(m_lib.QNWL_QueryHWAndSWRadioState(&hw, &sw), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(hw, 0u);
    EXPECT_EQ(sw, 1u);
    EXPECT_EQ(m_lib.QNWL_ReadRadioStatus(), 1) << "the software switch alone, untouched by the hardware one";
    Run({"radio", "on"});
    ASSERT_TRUE(WaitForAddress());
    EXPECT_EQ(m_lib.QNWL_ReadRadioStatus(), 1);

    // The code is given in hexadecimal here, while the message number in the next command is
    // decimal; qnsimctl takes both forms.
    Run({"callback", "0x110"});
    EXPECT_TRUE(WaitForCode(0x110));
    // 1035 is the number behind QNWL_MSG_UI_ENABLE and 1 its wparam; the check looks for exactly
    // that pair.
    Run({"message", "1035", "1"});
    EXPECT_TRUE(WaitFor([&] { return Count(QNWL_MSG_UI_ENABLE, 1) == 1; }));

    Run({"suspend"});
    EXPECT_TRUE(WaitFor([&] { return Count(WM_POWERBROADCAST, PBT_APMSUSPEND) == 1; }))
        << Count(WM_POWERBROADCAST, PBT_APMSUSPEND) << " " << m_messages.messages.size();
    // Checked without waiting: once the suspend message has reached the window, the link must
    // already be down.
    EXPECT_TRUE(Disconnected());
    Run({"resume"});
    EXPECT_TRUE(WaitFor([&] { return Count(WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC) == 1; }));
    // The test does not set the profile again, so the address has to come from a reconnection
    // after the resume. A replugged adapter, by contrast, stays unconnected.
    EXPECT_TRUE(WaitForAddress());

    Run({"session", "2"});
    EXPECT_EQ(WTSGetActiveConsoleSessionId(), 2u);
    EXPECT_TRUE(WaitFor([&] { return Count(WM_WTSSESSION_CHANGE, WTS_CONSOLE_CONNECT) == 1; }));
    WTSUnRegisterSessionNotification(m_wnd);
}

TEST_F(Qnsimctl, PostReachesAWindowByItsTitle)
{
    UseScenario(kCtlWorld);
    StartLibrary();
    Run({"post", "sim test", "1038"});
    EXPECT_TRUE(WaitForMessage(1038));
    // The command line is well formed but no window has that title, so the exit code is 1 and not
    // the 2 of a usage error.
    Run({"post", "no such window", "1038"}, 1);
}

TEST_F(Qnsimctl, BadCommandsAreRefusedWithUsageOrTheWorldsReason)
{
    UseScenario(kCtlWorld);
    StartLibrary();
    struct Row {
        std::vector<std::string> args;
        int exitCode;
        const char *says;
    };
    // Exit code 2 goes with qnsimctl's own usage text, for an unknown command, a missing one or
    // missing arguments. Exit code 1 goes with a well-formed request that was refused, and the
    // text then gives the reason. The Twin row fails because its BSSID is that of Home in
    // kCtlWorld.
    const Row rows[] = {
        {{"explode"}, 2, "usage: qnsimctl"},
        {{}, 2, "usage: qnsimctl"},
        {{"--pid"}, 2, "usage: qnsimctl"},
        {{"ap", "move", "Nowhere", "6"}, 1, "no access point named Nowhere"},
        {{"ap", "add", "Bad", "SSID=Bad", "Channel=99"}, 1, "Channel"},
        {{"ap", "add", "Twin", "SSID=Twin", "BSSID=00:11:22:33:44:55"}, 1, "taken by Home"},
        {{"radio", "sideways"}, 1, "usage: radio"},
        {{"plug", "7"}, 1, "usage: plug"},
        {{"post", "title"}, 2, "usage: qnsimctl"},
    };
    for (const Row &row : rows) {
        std::string joined;
        for (const std::string &a : row.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        const std::string out = Run(row.args, row.exitCode);
        EXPECT_NE(out.find(row.says), std::string::npos) << out;
    }
}

TEST_F(Qnsimctl, TheControlSocketIsTheUsersOwn)
{
    UseScenario(kCtlWorld);
    const std::string path = sim::ControlSocketPath(sim::ControlDir(), ::getpid());
    // The socket file is awaited, because stat below would fail if it ran before the file existed.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(path); }));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type, leaving read and write for the
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, ::getuid());
    // Found by its scenario, and by its process id.
    EXPECT_NE(Run({"status"}).find("adapter=present"), std::string::npos);
    ::unsetenv("QNSIM_SCENARIO");
    // With QNSIM_SCENARIO removed from the environment, the process id is what selects the world
    // here.
    EXPECT_NE(Run({"--pid", std::to_string(::getpid()), "status"}).find("ok"), std::string::npos);
}

TEST_F(Qnsimctl, ClientsThatSayNothingOrTooLittleDelayNobody)
{
    // qnsimctl waits 5 s for its answer; a world that served one client at a
    // time, waiting 2 s on each, would leave it unanswered.
    UseScenario(kCtlWorld);
    const struct {
        const char *name;
        int clients;
        const char *sends;
    } cases[] = {
        {"three silent clients", 3, ""},
        {"more silent clients than may be connected", 40, ""},
        {"clients that never end their line", 3, "status"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> clients;
        for (int i = 0; i < c.clients; ++i) {
            // The descriptors are kept in the list so that the clients stay connected while
            // qnsimctl asks. Closing them earlier would leave nothing to delay the answer.
            clients.push_back(ConnectToWorld());
            ::send(clients.back(), c.sends, std::strlen(c.sends), MSG_NOSIGNAL);
        }
        EXPECT_NE(Run({"status"}).find("ok adapter=present"), std::string::npos);
        for (int fd : clients)
            ::close(fd);
    }
}

TEST_F(Qnsimctl, ARequestWithoutItsEndOfLineIsRefused)
{
    UseScenario(kCtlWorld);
    // A null answer stands for the path of the scenario file, which is known only at run time and
    // is put together in the final check.
    const struct {
        const char *name;
        std::string request;
        bool closeAfter; // end the sending side after the request
        const char *answer;
    } cases[] = {
        {"a line ended by the client's close", "status", true, "error: the request has no end of line\n"},
        {"a line longer than the limit", std::string(sim::kControlMaxLine, 'x'), false,
         "error: the request is longer than 65535 bytes\n"},
        {"only the first line is taken", "scenario\nplug\n", false, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = ConnectToWorld();
        ASSERT_EQ(::send(fd, c.request.data(), c.request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.request.size()));
        // Only the sending side is shut down: the world sees the end of the request, while its
        // answer can still be received.
        if (c.closeAfter)
            ::shutdown(fd, SHUT_WR);
        // A world that never answers or never closes then ends the read loop after 10 s instead of
        // hanging the test.
        timeval tv{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::string answer;
        char buf[256];
        // Reads until the world closes the connection, so anything sent after the first answer
        // would be collected too. For "scenario\nplug\n" the comparison therefore proves that the
        // second line got no answer.
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
            answer.append(buf, static_cast<size_t>(n));
        ::close(fd);
        EXPECT_EQ(answer, c.answer ? std::string(c.answer) : "ok " + (m_dir / "QnSim.ini").string() + "\n");
    }
}

// The control world and `count` access points more, "Far00001" and on.
std::string WorldOfManyAccessPoints(int count)
{
    std::string world = kCtlWorld;
    for (int i = 1; i <= count; ++i) {
        char section[160];
        // The number is split over the last two bytes of the BSSID to keep each one unique: 10000
        // is 0x2710 and gives 02:00:00:00:27:10. This works up to 65535. The leading 02 keeps them
        // apart from Home's address.
        std::snprintf(section, sizeof section,
                      "[AP.Far%05d]\nSSID=Far away %05d\nBSSID=02:00:00:00:%02x:%02x\nChannel=1\n", i, i, i >> 8,
                      i & 0xFF);
        world += section;
    }
    return world;
}

TEST_F(Qnsimctl, AListOfTenThousandAccessPointsIsPrintedWhole)
{
    constexpr int kCount = 10000;
    UseScenario(WorldOfManyAccessPoints(kCount));
    const std::string out = Run({"ap", "list"});
    std::vector<std::string> rows;
    // Splits at line breaks. Text after the last break becomes a row of its own, but a final break
    // adds no empty row, so the count below is exact.
    for (size_t at = 0; at < out.size();) {
        const size_t nl = out.find('\n', at);
        rows.push_back(out.substr(at, nl - at));
        at = nl == std::string::npos ? out.size() : nl + 1;
    }
    // "ok", the home network, then the far ones.
    ASSERT_EQ(rows.size(), kCount + 2u) << out.size() << " bytes";
    EXPECT_EQ(rows[0], "ok");
    // The limit on a request line must not limit answers, so the list has to be clearly longer
    // than it.
    EXPECT_GT(out.size(), sim::kControlMaxLine * 2);
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // a prefix.
    EXPECT_EQ(rows.back().rfind("Far10000 ssid=", 0), 0u) << rows.back();
    EXPECT_NE(rows.back().find(" users=0"), std::string::npos) << "the last row whole: " << rows.back();
}

// A stand-in world's control socket at path; -1 when it cannot listen.
int ListenAt(const std::string &path)
{
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    ::unlink(path.c_str());
    if (::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(listener, 4) != 0) {
        ::close(listener);
        return -1;
    }
    return listener;
}

// Reads a client's request up to its end of line.
void ReadRequest(int fd)
{
    char buf[256];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0 && !std::memchr(buf, '\n', static_cast<size_t>(n));) {
    }
}

// A world whose answer does not come whole: qnsimctl says so and fails,
// never printing part of it as if it were all.
TEST_F(Qnsimctl, AnAnswerThatDoesNotComeWholeFails)
{
    UseScenario(kCtlWorld);
    const struct {
        const char *name;
        std::string answer; // sent before the connection is closed
        const char *says;
    } cases[] = {
        {"cut before its end of line", "ok " + std::string(100000, 'x'), "ended early, after 100003 bytes"},
        {"nothing at all", "", "does not answer"},
    };
    // A process that is not a world answers on a world's socket name.
    const pid_t other = ::getppid();
    const std::string path = sim::ControlSocketPath(sim::ControlDir(), other);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int listener = ListenAt(path);
        ASSERT_GE(listener, 0);
        // The answer is served from a thread because Run blocks until qnsimctl has ended.
        std::thread server([&] {
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0)
                return;
            ReadRequest(fd);
            // One send may take just part of 100003 bytes, so it goes on from where it stopped.
            // MSG_NOSIGNAL turns a client that has gone into an error instead of a SIGPIPE that
            // would end the test process.
            for (size_t sent = 0; sent < c.answer.size();) {
                const ssize_t n = ::send(fd, c.answer.data() + sent, c.answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<size_t>(n);
            }
            ::close(fd);
        });
        const std::string out = Run({"--pid", std::to_string(other), "ap", "list"}, 1);
        server.join();
        ::close(listener);
        ::unlink(path.c_str());
        EXPECT_NE(out.find(c.says), std::string::npos) << out.substr(0, 200);
        EXPECT_EQ(out.find("xxxx\n"), std::string::npos) << "nothing of it printed";
    }
}

// A second world (a simulated television's, say) makes a bare command
// ambiguous: the refusal lists each world with the option that chooses it,
// its program and its scenario, and each way then reaches the world it
// names; a scenario file that two worlds run chooses neither.
TEST_F(Qnsimctl, WithSeveralWorldsTheRefusalNamesTheWaysToChooseOne)
{
    UseScenario(kCtlWorld);
    // The refusal shows paths in canonical form, with links resolved, so the expected text is
    // resolved too. The plain answer to "scenario" is compared further down with the path as the
    // fixture built it.
    const std::string ours = fs::canonical(m_dir / "QnSim.ini").string();
    const std::string tv = (m_dir / "tv.ini").string();
    std::ofstream(tv) << "[WiFiDisplay]\nAddress=127.0.49.100\n";
    // Another world, at the socket name of a process that lives: it answers
    // every request with its scenario file.
    std::mutex mutex;
    // Read by the server thread and changed by the test later on, hence the mutex. The file has to
    // be written before this line, as canonical fails on a path that does not exist.
    std::string otherScenario = fs::canonical(tv).string();
    const pid_t other = ::getppid();
    const std::string path = sim::ControlSocketPath(sim::ControlDir(), other);
    const int listener = ListenAt(path);
    ASSERT_GE(listener, 0);
    std::thread server([&] {
        // Serves one client after another until accept fails, which the shutdown of the listener
        // below brings about. Closing in the loop's step ends each answer for its reader.
        for (int fd; (fd = ::accept(listener, nullptr, nullptr)) >= 0; ::close(fd)) {
            ReadRequest(fd);
            std::lock_guard<std::mutex> lock(mutex);
            const std::string answer = "ok " + otherScenario + "\n";
            ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
        }
    });
    // The test's scenario is in the environment: a bare command has none.
    const auto run = [](const std::string &scenario, std::string &out) {
        testsupport::RunOptions options;
        options.output = &out;
        options.environment = {"QNSIM_SCENARIO=" + scenario};
        return testsupport::RunProgram({std::string(QN_BIN_DIR) + "/qnsimctl", "scenario"}, options);
    };
    std::string bare, byTv, byOurs, shared;
    const int bareCode = run("", bare);
    const int byTvCode = run(tv, byTv);
    const int byOursCode = run(ours, byOurs);
    // Has to come before the other world changes its scenario below, because the expected answer
    // is still tv.ini.
    const std::string byPid = Run({"--pid", std::to_string(other), "scenario"});
    {
        std::lock_guard<std::mutex> lock(mutex);
        // From here both worlds report the same file, so choosing by scenario finds two and has to
        // be refused.
        otherScenario = ours;
    }
    const int sharedCode = run(ours, shared);
    ::shutdown(listener, SHUT_RDWR);
    server.join();
    ::close(listener);
    ::unlink(path.c_str());

    EXPECT_EQ(bareCode, 1);
    // The two blanks after each process id make sure the whole number is matched: "--pid 12" would
    // also be found in "--pid 123".
    for (const std::string &part :
         std::vector<std::string>{"several worlds are running", "--pid PID", "QNSIM_SCENARIO=FILE",
                                  "--pid " + std::to_string(::getpid()) + "  ", "scenario " + ours + "\n",
                                  "--pid " + std::to_string(other) + "  ", "scenario " + fs::canonical(tv).string()})
        EXPECT_NE(bare.find(part), std::string::npos) << part << "\n" << bare;
    EXPECT_EQ(byTvCode, 0);
    EXPECT_EQ(byTv, "ok " + fs::canonical(tv).string() + "\n");
    EXPECT_EQ(byOursCode, 0);
    EXPECT_EQ(byOurs, "ok " + (m_dir / "QnSim.ini").string() + "\n");
    EXPECT_EQ(byPid, "ok " + fs::canonical(tv).string() + "\n");
    EXPECT_EQ(sharedCode, 1);
    EXPECT_NE(shared.find("several running worlds use " + ours), std::string::npos) << shared;
    EXPECT_NE(shared.find("choose one with --pid PID"), std::string::npos) << shared;
}

TEST_F(Qnsimctl, TheHelpListsEveryCommandItTakes)
{
    UseScenario(kCtlWorld);
    const std::string help = Run({"--help"});
    // The commands are the first word of the help's two-blank lines.
    std::vector<std::string> listed;
    for (size_t at = help.find("\n  "); at != std::string::npos; at = help.find("\n  ", at + 1)) {
        const size_t start = at + 3;
        // Skips lines that are indented further, whose third character is another blank, and
        // options, which begin with a dash.
        if (help[start] < 'a' || help[start] > 'z')
            continue;
        // The word ends at a blank, a line break or a bar, so of alternatives written as "a|b" the
        // first is taken.
        listed.push_back(help.substr(start, help.find_first_of(" |\n", start) - start));
    }
    // Guards the loop below, which would pass without testing anything if the help's layout
    // changed and no command were found.
    EXPECT_NE(std::find(listed.begin(), listed.end(), "scenario"), listed.end()) << help;
    for (const std::string &command : listed) {
        SCOPED_TRACE(command);
        std::string out;
        // The exit code is ignored, since many commands are refused without their arguments. What
        // counts is that the name is known. Those that need none really act on the world.
        Ctl({command}, &out);
        EXPECT_EQ(out.find("unknown command"), std::string::npos) << out;
    }
    EXPECT_NE(Run({"scenario"}).find((m_dir / "QnSim.ini").string()), std::string::npos);
}

// The simulated television and phone answer --help with their usage and
// refuse a command line they cannot use before they start anything.
TEST(SimulatedDevices, AnswerHelpAndRefuseABadCommandLineWithTheirUsage)
{
    const struct {
        const char *program;
        std::vector<std::string> args;
        int exitCode;
        const char *says;
    } cases[] = {
        {"qnwfdsink", {"--help"}, 0, "usage: qnwfdsink SOURCE-IP [PORT] [--seconds N]"},
        {"qnwfdsink", {"127.0.0.1", "-h"}, 0, "Exit codes:"},
        {"qnwfdsource", {"--help"}, 0, "usage: qnwfdsource [LISTEN-IP [PORT]]"},
        {"qnwfdsink", {}, 2, "usage: qnwfdsink"},
        {"qnwfdsink", {"192.168.1.20"}, 2, "SOURCE-IP must be an address in 127.0.0.0/8: 192.168.1.20"},
        {"qnwfdsink", {"0.0.0.0"}, 2, "SOURCE-IP must be an address in 127.0.0.0/8"},
        {"qnwfdsink", {"127.0.0.1", "72360"}, 2, "PORT must be from 1 to 65535: 72360"},
        {"qnwfdsink", {"127.0.0.1", "--seconds"}, 2, "--seconds takes a number of seconds: nothing follows"},
        {"qnwfdsink", {"127.0.0.1", "7236", "8"}, 2, "one argument too many: 8"},
        {"qnwfdsource", {"10.0.0.2"}, 2, "LISTEN-IP must be an address in 127.0.0.0/8 or 0.0.0.0: 10.0.0.2"},
        {"qnwfdsource", {"--keep-alive-ms", "ten"}, 2, "--keep-alive-ms takes 100 to 3600000 ms: ten"},
        {"qnwfdsource", {"--verbose"}, 2, "unknown option: --verbose"},
    };
    for (const auto &c : cases) {
        std::string line = c.program;
        for (const std::string &a : c.args)
            line += " " + a;
        SCOPED_TRACE(line);
        // The first element is the program's path, and the arguments follow as separate elements,
        // so no shell splits or expands them.
        std::vector<std::string> argv{std::string(QN_BIN_DIR) + "/" + c.program};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string out;
        testsupport::RunOptions options;
        options.output = &out;
        EXPECT_EQ(testsupport::RunProgram(argv, options), c.exitCode) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
}

// Sockets of worlds that died are removed when a world starts; anything
// else by such a name, and a socket someone still listens on, stays.
TEST_F(Qnsimctl, AStartingWorldRemovesTheSocketsOfWorldsThatDied)
{
    const std::string dir = sim::ControlDir();
    ASSERT_FALSE(dir.empty());
    // Process ids that are gone: children that ended.
    std::vector<pid_t> dead;
    // Each child is waited for, because an ended child that is not yet reaped still holds its
    // process id. It leaves through _exit so that it does not run the test program's exit handlers
    // or flush its copied output buffers.
    for (int i = 0; i < 4; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(0);
        ::waitpid(pid, nullptr, 0);
        dead.push_back(pid);
    }
    // Closing a bound Unix socket does not remove its file, so the non-listening case leaves just
    // what a world that died leaves behind. The listening case returns its descriptor, which must
    // stay open for the socket to count as in use.
    auto bound = [&](pid_t pid, bool listening) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sim::ControlSocketPath(dir, pid).c_str());
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        if (listening) {
            EXPECT_EQ(::listen(fd, 1), 0);
            return fd;
        }
        ::close(fd);
        return -1;
    };
    bound(dead[0], false);
    const int stillListening = bound(dead[1], true); // a world of another PID namespace
    const std::string outside = (m_dir / "outside").string();
    std::ofstream(outside) << "not a socket";
    fs::create_symlink(outside, sim::ControlSocketPath(dir, dead[2]));
    std::ofstream(sim::ControlSocketPath(dir, dead[3])) << "a file";

    // Starting the world is what triggers the removal, so all four files have to be in place
    // before this line.
    UseScenario(kCtlWorld);
    // symlink_status looks at the name itself. Following links would report a dangling one as
    // absent although it was still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(sim::ControlSocketPath(dir, dead[0]))));
    EXPECT_TRUE(fs::is_socket(sim::ControlSocketPath(dir, dead[1])));
    EXPECT_TRUE(fs::is_symlink(sim::ControlSocketPath(dir, dead[2])));
    EXPECT_TRUE(fs::is_regular_file(sim::ControlSocketPath(dir, dead[3])));
    EXPECT_TRUE(fs::is_socket(sim::ControlSocketPath(dir, ::getpid())));
    std::ifstream kept(outside);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not a socket") << "nothing through the link";
    ::close(stillListening);
}

// The world's answer waits for a reader that takes it slowly, however long
// it is, but not for one that stopped taking it.
TEST_F(Qnsimctl, AnAnswerGoesOutAsLongAsItsReaderTakesIt)
{
    UseScenario(WorldOfManyAccessPoints(10000));
    const std::string whole = Run({"ap", "list"});
    // The stalled reader below proves something only if the answer is too large to be taken up by
    // the socket's buffers at once.
    ASSERT_GT(whole.size(), 512u * 1024);
    const auto ask = [] {
        const int fd = ConnectToWorld();
        // On the wire the words of a command are separated by tabs and ended by a line break, 8
        // bytes here.
        EXPECT_EQ(::send(fd, "ap\tlist\n", 8, MSG_NOSIGNAL), 8);
        timeval tv{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        return fd;
    };
    char buf[16 * 1024];
    // Slowly: a pause after each of the first reads, together longer than
    // the two seconds a stalled reader is given.
    const int slow = ask();
    std::string got;
    ssize_t n = 0;
    for (int reads = 0; (n = ::recv(slow, buf, sizeof buf, 0)) > 0; ++reads) {
        got.append(buf, static_cast<size_t>(n));
        // Twelve pauses of 250 ms add up to 3 s, while each one stays far below two seconds. A
        // limit on the whole answer would cut it off; a limit on each wait does not.
        if (reads < 12)
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ::close(slow);
    EXPECT_EQ(n, 0) << "ended by the world, not by the wait";
    // Whole: every row, tab-separated on the wire (qnsimctl shows them as
    // lines), the last one ended.
    EXPECT_EQ(std::count(got.begin(), got.end(), '\t'), std::count(whole.begin(), whole.end(), '\n') - 1);
    EXPECT_NE(got.rfind("\tFar10000 ssid="), std::string::npos);
    EXPECT_EQ(got.back(), '\n');

    // Stopped after the first read: let go, the rest never sent.
    const int stopped = ask();
    got.clear();
    n = ::recv(stopped, buf, sizeof buf, 0);
    ASSERT_GT(n, 0);
    got.append(buf, static_cast<size_t>(n));
    // Longer than the two seconds a stalled reader is given, so the world has let go by the time
    // reading resumes.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    // What was already in the socket's buffer can still be read. After it, 0 means the world
    // closed the connection, whereas running into the receive timeout would give -1.
    while ((n = ::recv(stopped, buf, sizeof buf, 0)) > 0)
        got.append(buf, static_cast<size_t>(n));
    ::close(stopped);
    EXPECT_EQ(n, 0) << "closed by the world";
    // The lengths can be compared directly, because the printed form replaces one character by
    // one.
    EXPECT_LT(got.size(), whole.size());
}

} // namespace
