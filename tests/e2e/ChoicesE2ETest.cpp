// The real program keeps what the user chose through what the radio and the
// machine do to it: a start with the hardware switch off, a replug and a sleep
// with it off, the switch off and on, slowly and at once (sooner than the
// program's radio poll looks), and the radio switched off in the main window,
// the program ended and started again and the radio switched on there. Every
// stored choice is set once, each sequence runs once, and after each (and
// after a restart) every choice is read back from the store, and the journal
// shows no write of it the user did not cause. Three times: with Wi-Fi Direct
// on; in AP-client mode with the soft access point on the air sharing the
// wired connection; and with an autonomous Wi-Fi Direct group on the user's
// key and channel with its DHCP server. The access point and the group come
// back on the air as the user left them, and after the radio switched on in
// the window the adapter answers as after a start with it on.
#include "Desk.h"
#include "Harness.h"

#include "platform/win32/Registry.h"
#include "platform/win32/SystemProvider.h"
#include "sdk/WdpTypes.h"
#include "sdk/WifiDirectTypes.h"
#include "sdk/WlanCodes.h"
#include "sdk/WlanTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace e2e;

namespace {

constexpr const char *kLibraryKey = "Software\\Quenor\\QnWLAPI";
const std::string kMediaServerKey = std::string(kQnServicesKey) + "\\QnMediaServer";

// A value of the store as its type and bytes; empty when it is not there.
std::string ReadValue(HKEY root, const std::string &path, const char *name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    DWORD type = 0, size = 0;
    std::string data;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        data.resize(size);
        if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(data.data()), &size) != ERROR_SUCCESS)
            data.clear();
        data.resize(size);
    }
    RegCloseKey(key);
    return data.empty() ? std::string() : std::to_string(type) + ":" + data;
}

void WriteValue(HKEY root, const std::string &path, const char *name, DWORD type, const void *data, size_t size)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE *>(data), static_cast<DWORD>(size)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

template <typename T>
void WriteRecord(HKEY root, const std::string &path, const char *name, const T &record)
{
    WriteValue(root, path, name, REG_BINARY, &record, sizeof record);
}

void WriteNumber(HKEY root, const std::string &path, const char *name, DWORD value)
{
    WriteValue(root, path, name, REG_DWORD, &value, sizeof value);
}

void WriteText(const char *name, const std::string &text)
{
    WriteValue(HKEY_CURRENT_USER, kLibraryKey, name, REG_SZ, text.c_str(), text.size() + 1);
}

// Wi-Fi Display as the user left it: on, as a sink that prefers TDLS.
WDP_CONFIG DisplayChoice()
{
    WDP_CONFIG c{};
    c.ConfigMode = CONFIG_MODE_WDP_ENABLED;
    c.DevInfo = 0x0091; // primary sink, session available, TDLS preferred
    c.ControlPort = 7236;
    c.Capability = 0x0F;
    return c;
}

SOFTAP_CONFIG SoftApChoice()
{
    SOFTAP_CONFIG c{};
    const std::string ssid = "Attic Hotspot", key = "attic-key-2026";
    c.SsidLength = static_cast<ULONG>(ssid.size());
    std::memcpy(c.Ssid, ssid.data(), ssid.size());
    c.KeyLength = static_cast<ULONG>(key.size());
    std::memcpy(c.Key, key.data(), key.size());
    c.MaxClientNumber = 3;
    return c;
}

// 802.11 B/G in region 1, protection off, no burst: none of them the adapter's own.
ADVANCE_CONFIG_DATA RadioChoice()
{
    ADVANCE_CONFIG_DATA c{};
    c.BGProtection = 2;
    c.CCX2Control.word = 70u << 8;
    c.CountryRegion = 1;
    c.WirelessMode = 0;
    return c;
}

// One choice: where the store keeps it, how the user left it, and the calls
// that would store anything else.
struct Choice {
    const char *name;
    HKEY root;
    std::string path;
    const char *value;
    std::function<void()> store;
    std::vector<std::string> otherWrites;
};

Choice ActiveProfile()
{
    return {"the active profile",
            HKEY_CURRENT_USER,
            kLibraryKey,
            "CurProfile",
            [] { WriteText("CurProfile", "Home"); },
            {"QNWL_WriteRegValue(\"CurProfile\""}};
}

std::vector<Choice> Choices()
{
    const HKEY user = HKEY_CURRENT_USER;
    return {
        {"Wi-Fi Direct on",
         user,
         kLibraryKey,
         "WiFiDirectFlag",
         [user] { WriteNumber(user, kLibraryKey, "WiFiDirectFlag", 1); },
         {"QNWL_WriteWifiDirectFlag("}},
        {"persistent groups on",
         user,
         kLibraryKey,
         "P2PPersist",
         [user] { WriteNumber(user, kLibraryKey, "P2PPersist", 1); },
         {"QNWL_SetAndWriteP2PPersist("}},
        {"Wi-Fi Direct device name",
         user,
         kLibraryKey,
         "WiFiDirectDeviceName",
         [] { WriteText("WiFiDirectDeviceName", "Attic Laptop"); },
         {"QNWL_WriteWiFiDirectDeviceName("}},
        {"autonomous group owner's SSID",
         user,
         kLibraryKey,
         "WiFiDirectGOSsid",
         [] { WriteText("WiFiDirectGOSsid", "DIRECT-a7Attic"); },
         {}},
        {"autonomous group owner's key",
         user,
         kLibraryKey,
         "WiFiDirectDefaultPSK",
         [] { WriteText("WiFiDirectDefaultPSK", "attic-group-key"); },
         {}},
        {"Wi-Fi Display on as a sink",
         user,
         kLibraryKey,
         "WDPConfig",
         [user] { WriteRecord(user, kLibraryKey, "WDPConfig", DisplayChoice()); },
         {"QNWL_WriteAndSetWDPConfig(0,", "QNWL_WriteAndSetWDPConfig(1, 0x00000090"}},
        {"operation mode: station and Wi-Fi Direct",
         user,
         kLibraryKey,
         "OpMode",
         [user] { WriteNumber(user, kLibraryKey, "OpMode", OP_MODE_STA_WIFI_DIRECT); },
         {"QNWL_SetAndWriteOPMode(0)", "QNWL_SetAndWriteOPMode(1)", "QNWL_SetAndWriteOPMode(2)", "QNWL_WriteOPMode(0)",
          "QNWL_WriteOPMode(1)", "QNWL_WriteOPMode(2)"}},
        {"soft access point's settings",
         user,
         kLibraryKey,
         "ExtAPConfig",
         [user] { WriteRecord(user, kLibraryKey, "ExtAPConfig", SoftApChoice()); },
         {"QNWL_WriteExtAPConfig(", "QNWL_HostedNetworkSetup("}},
        {"advanced radio settings",
         user,
         kLibraryKey,
         "AdvanceConfig",
         [user] { WriteRecord(user, kLibraryKey, "AdvanceConfig", RadioChoice()); },
         {"QNWL_WriteAdvanceCfgData("}},
        {"media sharing starts with the machine",
         HKEY_LOCAL_MACHINE,
         kMediaServerKey,
         "Start",
         [] { WriteNumber(HKEY_LOCAL_MACHINE, kMediaServerKey, "Start", SERVICE_AUTO_START); },
         {"QNWL_SetMediaServerStartupType("}},
        {"media sharing runs",
         HKEY_LOCAL_MACHINE,
         kMediaServerKey,
         "QnState",
         [] { WriteNumber(HKEY_LOCAL_MACHINE, kMediaServerKey, "QnState", SERVICE_RUNNING); },
         {"QNWL_StopMediaServer("}},
        ActiveProfile(),
    };
}

// AP-client mode with the soft access point on the air, sharing the wired
// connection with its DHCP server on; Wi-Fi Direct was on before the switch.
constexpr const char *kWired = "Local Area Connection";
constexpr const char *kApSide = "Wireless Network Connection 2";

std::vector<Choice> SoftApChoices()
{
    const HKEY user = HKEY_CURRENT_USER;
    const auto number = [user](const char *name, DWORD value) {
        return [user, name, value] { WriteNumber(user, kLibraryKey, name, value); };
    };
    return {
        {"operation mode: AP client",
         user,
         kLibraryKey,
         "OpMode",
         number("OpMode", OP_MODE_APCLIENT),
         {"QNWL_SetAndWriteOPMode(0)", "QNWL_SetAndWriteOPMode(1)", "QNWL_SetAndWriteOPMode(3)", "QNWL_WriteOPMode(0)",
          "QNWL_WriteOPMode(1)", "QNWL_WriteOPMode(3)"}},
        {"soft access point's settings",
         user,
         kLibraryKey,
         "ExtAPConfig",
         [user] { WriteRecord(user, kLibraryKey, "ExtAPConfig", SoftApChoice()); },
         {"QNWL_WriteExtAPConfig(", "QNWL_HostedNetworkStopUsing("}},
        {"hosted network allowed",
         user,
         kLibraryKey,
         "HostedNetworkAllowed",
         number("HostedNetworkAllowed", 1),
         {"QNWL_SetAllowOrDisallowHostedNetwork(0)"}},
        {"sharing on", user, kLibraryKey, "ICSEnabled", number("ICSEnabled", 1), {"QNWL_DisableICS("}},
        {"the wired connection shared",
         user,
         kLibraryKey,
         "ICSShared",
         [] { WriteText("ICSShared", kWired); },
         {"QNWL_EnableICS("}},
        {"shared to the access point", user, kLibraryKey, "ICSPrivate", [] { WriteText("ICSPrivate", kApSide); }, {}},
        {"DHCP server on", user, kLibraryKey, "DhcpServer", number("DhcpServer", 1), {"QNWL_DisableDhcpServer("}},
        {"DHCP server for sharing", user, kLibraryKey, "DhcpServerSharing", number("DhcpServerSharing", 1), {}},
        {"Wi-Fi Direct on, from before AP-client mode",
         user,
         kLibraryKey,
         "WiFiDirectFlag",
         number("WiFiDirectFlag", 1),
         {"QNWL_WriteWifiDirectFlag("}},
        ActiveProfile(),
    };
}

// Wi-Fi Direct on, with the autonomous group owner the user started on a key
// and channel of the user's own, its DHCP server on.
constexpr const char *kProgramKey = "Software\\Quenor\\QnUI";
constexpr const char *kGroupSsid = "DIRECT-a7Attic";
constexpr ULONG kGroupChannel = 11;

WIFIDIRECT_WPSE_PROFILE GroupChoice()
{
    WIFIDIRECT_WPSE_PROFILE r{};
    const std::string profile = "AutoGOAttic Laptop", device = "Attic Laptop", key = "attic-group-key";
    std::memcpy(r.ProfileName, profile.data(), profile.size());
    std::memcpy(r.DeviceName, device.data(), device.size());
    r.DeviceNameLength = static_cast<ULONG>(device.size());
    r.ConfigMode = CONFIG_MODE_CONNECT;
    r.GoIntentIdx = 16;
    r.ulOperatingChannel = kGroupChannel;
    r.SsidLength = static_cast<ULONG>(std::strlen(kGroupSsid));
    std::memcpy(r.Ssid, kGroupSsid, r.SsidLength);
    r.KeyLength = static_cast<ULONG>(key.size());
    std::memcpy(r.Key, key.data(), key.size());
    return r;
}

std::vector<Choice> GroupOwnerChoices()
{
    const HKEY user = HKEY_CURRENT_USER;
    return {
        {"Wi-Fi Direct on",
         user,
         kLibraryKey,
         "WiFiDirectFlag",
         [user] { WriteNumber(user, kLibraryKey, "WiFiDirectFlag", 1); },
         {"QNWL_WriteWifiDirectFlag("}},
        {"Wi-Fi Direct device name",
         user,
         kLibraryKey,
         "WiFiDirectDeviceName",
         [] { WriteText("WiFiDirectDeviceName", "Attic Laptop"); },
         {"QNWL_WriteWiFiDirectDeviceName("}},
        {"the autonomous group owner on",
         user,
         kProgramKey,
         "AutonomousGroupOn",
         [user] { WriteNumber(user, kProgramKey, "AutonomousGroupOn", 1); },
         {}},
        {"the autonomous group owner's SSID, key and channel",
         user,
         kProgramKey,
         "AutonomousGroup",
         [user] { WriteRecord(user, kProgramKey, "AutonomousGroup", GroupChoice()); },
         {}},
        {"the key of the groups this computer owns",
         user,
         kLibraryKey,
         "WiFiDirectDefaultPSK",
         [] { WriteText("WiFiDirectDefaultPSK", "attic-group-key"); },
         {}},
        {"DHCP server on",
         user,
         kLibraryKey,
         "DhcpServer",
         [user] { WriteNumber(user, kLibraryKey, "DhcpServer", 1); },
         {"QNWL_DisableDhcpServer("}},
        ActiveProfile(),
    };
}

class E2EStoredChoices : public ProgramTest {
protected:
    explicit E2EStoredChoices(std::vector<Choice> list = Choices()) : choices(std::move(list)) {}

    void SetUp() override
    {
        ProgramTest::SetUp();
        // Not a first run: what a first run sets up is there already.
        StoreLibraryValue("ConfigToolInitialised", 1);
        StoreLibraryValue("TxBurstInitialised", 1);
        for (const Choice &c : choices) {
            c.store();
            left.push_back(ReadValue(c.root, c.path, c.value));
            ASSERT_FALSE(left.back().empty()) << c.name;
        }
        WriteWorld(false);
    }

    virtual testsupport::ScenarioBuilder World() const { return HomeWorld(); }
    void WriteWorld(bool switchOff)
    {
        testsupport::ScenarioBuilder world = World();
        if (switchOff)
            world.Set("Adapter", "HardwareRadio", "0");
        folder.WriteScenario(world.Text());
    }

    std::string Ctl(const std::vector<std::string> &args)
    {
        SimCtl(args);
        return ReadFile((folder.Root() / "qnsimctl.log").string());
    }
    void Do(const std::vector<std::string> &args)
    {
        ASSERT_EQ(SimCtl(args), 0) << args[0] << ": " << ReadFile((folder.Root() / "qnsimctl.log").string());
    }
    size_t Mark() const { return ReadFile(folder.Journal()).size(); }
    bool JournalShows(const std::string &text, size_t mark, std::chrono::milliseconds timeout) const
    {
        return testsupport::WaitUntil([&] { return ReadFile(folder.Journal()).find(text, mark) != std::string::npos; },
                                      timeout, {.poll = kPoll});
    }

    // The choices that are no longer as the user left them.
    std::string Lost() const
    {
        std::string lost;
        for (size_t i = 0; i < choices.size(); ++i)
            if (ReadValue(choices[i].root, choices[i].path, choices[i].value) != left[i])
                lost += std::string(" ") + choices[i].name + ";";
        return lost;
    }

    // What the user left running: its name, whether it runs, and what the
    // program shows of it with the switch off at a start.
    virtual const char *Feature() const { return "Wi-Fi Direct"; }
    virtual bool Runs() { return Ctl({"p2p", "status"}).find("on=1") != std::string::npos; }
    virtual void ExpectOffAtStart(const Process &program, size_t)
    {
        EXPECT_NE(program.Log().find("TFormMain::InitWiFidirect: radio is off"), std::string::npos) << program.Log();
    }
    // How often the program has looked at the card after a start, a plug or
    // a wake: here its Wi-Fi Direct check run to its end.
    virtual size_t Looks(const Process &program) const
    {
        return CountOf(program.Log(), "[QnUI] <--- InitWiFidirectThread\n");
    }

    // Waits until what the user left running runs again, or a choice is lost meanwhile.
    bool Back(Process &program)
    {
        return testsupport::WaitUntil([&] { return Runs() || !Lost().empty(); }, kStart, {.poll = 100ms}) &&
               program.Running();
    }

    // Every choice as the user left it, and no call since `mark` that stored
    // another. A lost one is stored again, so that the next sequence is
    // judged on its own.
    void ExpectKept(const char *after, size_t mark)
    {
        SCOPED_TRACE(after);
        const std::string journal = ReadFile(folder.Journal()).substr(mark);
        for (size_t i = 0; i < choices.size(); ++i) {
            const Choice &c = choices[i];
            const std::string now = ReadValue(c.root, c.path, c.value);
            EXPECT_EQ(now, left[i]) << c.name << " is lost";
            if (now != left[i])
                c.store();
            for (const std::string &call : c.otherWrites)
                EXPECT_EQ(journal.find(call), std::string::npos) << c.name << ": " << call;
        }
    }

    bool WaitForLook(const Process &program, size_t before) const
    {
        return testsupport::WaitUntil([&] { return Looks(program) > before; }, kStart, {.poll = kPoll});
    }

    // The switch on again at the end of a sequence: what the user left
    // running comes back, and everything is as the user left it.
    void RadioOnAndExpectKept(Process &program, const char *sequence, size_t mark)
    {
        Do({"radio", "on"});
        EXPECT_TRUE(Back(program)) << Feature() << " after " << sequence << ";" << Lost();
        ExpectKept(sequence, mark);
    }

    void RunTheSequencesAndARestart()
    {
        // (a) A start with the hardware switch off, then on.
        WriteWorld(true);
        size_t mark = Mark();
        auto program = std::make_unique<Process>(folder, std::vector<std::string>{"-s"}, LogFile("program.log"));
        ASSERT_TRUE(WaitForLook(*program, 0)) << "the start's look at the card";
        ExpectOffAtStart(*program, mark);
        RadioOnAndExpectKept(*program, "a start with the switch off, then on", mark);

        // (b) Radio off, unplug, plug, radio on.
        mark = Mark();
        Do({"radio", "off"});
        ASSERT_TRUE(JournalShows("QNWL_StopAuth(", mark, kExit)) << "the radio seen off";
        Do({"unplug"});
        ASSERT_TRUE(JournalShows("QNWL_IsDeviceExist -> 0", mark, kExit)) << "the adapter seen gone";
        size_t looks = Looks(*program);
        Do({"plug"});
        ASSERT_TRUE(WaitForLook(*program, looks)) << "the look at the card initialised again";
        RadioOnAndExpectKept(*program, "radio off, unplug, plug, radio on", mark);

        // (c) A sleep: the switch goes off meanwhile, the machine wakes with it off.
        mark = Mark();
        looks = Looks(*program);
        Do({"suspend"});
        Do({"radio", "off"});
        Do({"resume"});
        ASSERT_TRUE(WaitForLook(*program, looks)) << "the wake-up's look at the card";
        RadioOnAndExpectKept(*program, "a sleep and a wake with the switch off", mark);

        // (d) The switch off and on.
        mark = Mark();
        Do({"radio", "off"});
        ASSERT_TRUE(JournalShows("QNWL_StopAuth(", mark, kExit)) << "the radio seen off";
        RadioOnAndExpectKept(*program, "the switch off and on", mark);

        // (e) The switch off and on at once: the radio poll, once a second,
        // never sees it off; the driver has what the user had off the air.
        mark = Mark();
        Do({"radio", "off"});
        RadioOnAndExpectKept(*program, "the switch off and on at once", mark);

        // And what the next start finds.
        PostExit(*program);
        WriteWorld(false);
        mark = Mark();
        program = std::make_unique<Process>(folder, std::vector<std::string>{"-s"}, LogFile("program2.log"));
        // Judged once the program has looked at the card: what the driver
        // kept may be back before the program is up.
        ASSERT_TRUE(WaitForLook(*program, 0)) << "the restart's look at the card";
        EXPECT_TRUE(Back(*program)) << Feature() << " after a restart;" << Lost();
        ExpectKept("a restart", mark);
        PostExit(*program);
        // Ended, whether or not it ended in time: the next start is on its own.
        program.reset();

        // (f) The radio switched off in the main window, the program ended
        // (SIGTERM) and started again, and the radio switched on there.
        SwitchedOffInTheWindowARestartAndOn();
    }

    // The main window's radio switch, pressed where it is on the screen
    // (ImgRadioOn and ImgRadioOff take the same place of the skin) until
    // the program has switched the radio as asked: a click that comes before
    // the window takes clicks is lost, and one taken late switches it back.
    bool PressRadioSwitch(const Desk &desk, Window main, bool on) const
    {
        static constexpr int kRadioSwitch[] = {315, 59};
        const size_t mark = Mark();
        const auto last = [&] {
            const std::string journal = ReadFile(folder.Journal());
            const size_t at = journal.rfind("QNWL_SetAndWriteRadioState(");
            return at == std::string::npos || at < mark ? std::string() : journal.substr(at + 27, 1);
        };
        auto clicked = std::chrono::steady_clock::time_point{};
        return testsupport::WaitUntil(
            [&] {
                if (last() == (on ? "1" : "0"))
                    return true;
                if (std::chrono::steady_clock::now() - clicked > 3s) {
                    desk.Click(main, kRadioSwitch[0], kRadioSwitch[1]);
                    clicked = std::chrono::steady_clock::now();
                }
                return false;
            },
            kStart, {.poll = kPoll});
    }

    void SwitchedOffInTheWindowARestartAndOn()
    {
        const XServer x;
        if (x.Display().empty())
            GTEST_SKIP() << "no X server can be started here for the window's radio switch: " << x.Failure();
        Process tray(folder, "qntrayhost", {}, LogFile("tray.log"), {{"DISPLAY", x.Display()}});
        ASSERT_TRUE(tray.WaitForLog("ready\n", kStart)) << tray.Log();
        const Desk desk(x.Display());
        ASSERT_TRUE(desk.Open());
        const std::map<std::string, std::string> onTheDesk{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.Display()}};
        const char *sequence = "the radio switched off in the window, a restart and the radio on there";

        size_t mark = Mark();
        auto program =
            std::make_unique<Process>(folder, std::vector<std::string>{}, LogFile("program3.log"), onTheDesk);
        ASSERT_TRUE(Back(*program)) << Feature() << " at the start;" << Lost();
        Window main = desk.WaitFor(kTitle);
        ASSERT_NE(main, static_cast<Window>(None)) << program->Log();
        ASSERT_TRUE(PressRadioSwitch(desk, main, false)) << program->Log();
        program->Signal(SIGTERM);
        ASSERT_EQ(program->WaitExit(kExit), 0) << program->Log();

        const size_t restart = Mark();
        program = std::make_unique<Process>(folder, std::vector<std::string>{}, LogFile("program4.log"), onTheDesk);
        ASSERT_TRUE(WaitForLook(*program, 0)) << "the start's look at the card";
        ExpectOffAtStart(*program, restart);
        main = desk.WaitFor(kTitle);
        ASSERT_NE(main, static_cast<Window>(None)) << program->Log();
        const size_t on = Mark();
        ASSERT_TRUE(PressRadioSwitch(desk, main, true)) << program->Log();
        EXPECT_TRUE(Back(*program)) << Feature() << " after " << sequence << ";" << Lost();
        ExpectKept(sequence, mark);

        // The adapter given to the library again, and every answer since as
        // with an adapter.
        const std::string journal = ReadFile(folder.Journal()).substr(on);
        const size_t selected = journal.find("QNWL_AdapterSelect -> 1");
        EXPECT_NE(selected, std::string::npos) << "the adapter is selected again";
        if (selected != std::string::npos) {
            EXPECT_EQ(journal.find("QNWL_IsWpaCapable -> 0", selected), std::string::npos) << journal;
        }
        PostExit(*program);
    }

    const std::vector<Choice> choices;
    std::vector<std::string> left;
};

class E2EStoredSoftAp : public E2EStoredChoices {
protected:
    E2EStoredSoftAp() : E2EStoredChoices(SoftApChoices()) {}

    void SetUp() override
    {
        E2EStoredChoices::SetUp();
        // What the driver kept of the last run: the access point on the air.
        WriteNumber(HKEY_CURRENT_USER, kLibraryKey, "HostedNetworkRunning", 1);
        WriteRecord(HKEY_CURRENT_USER, kLibraryKey, "HostedNetworkConfig", SoftApChoice());
    }

    testsupport::ScenarioBuilder World() const override
    {
        testsupport::ScenarioBuilder world = HomeWorld();
        world.Set("NetAdapter.Internet", "Kind", "Ethernet")
            .Set("NetAdapter.Internet", "Description", "Onboard Gigabit Ethernet Controller")
            .Set("NetAdapter.Internet", "ConnectionName", kWired)
            .Set("NetAdapter.Internet", "Internet", "1")
            .Set("SoftAP", "Subnet", "127.0.47")
            .Set("Station.Phone", "MAC", "02:5A:00:00:00:01")
            .Set("Station.Phone", "Name", "Alice-Phone")
            .Set("Station.Phone", "Join", "0");
        return world;
    }

    const char *Feature() const override { return "the soft access point"; }
    // On the air, sharing the wired connection, and the phone back on it
    // with an address from its DHCP server.
    bool Runs() override
    {
        const std::string ap = Ctl({"softap"});
        return ap.find("state=on ssid=\"Attic Hotspot\"") != std::string::npos &&
               ap.find(std::string("dhcp=on sharing=\"") + kWired + "\">\"" + kApSide + "\"") != std::string::npos &&
               Ctl({"station", "list"}).find("state=authenticated ip=127.0.47.") != std::string::npos;
    }
    // Off the air, and nothing of it set up while the radio is off.
    void ExpectOffAtStart(const Process &, size_t mark) override
    {
        const std::string ap = Ctl({"softap"});
        EXPECT_NE(ap.find("ok state=off"), std::string::npos) << ap;
        const std::string journal = ReadFile(folder.Journal()).substr(mark);
        for (const char *call : {"QNWL_HostedNetworkSetup(", "QNWL_EnableDhcpServer(", "QNWL_EnableICS("})
            EXPECT_EQ(journal.find(call), std::string::npos) << call;
    }
    // The card's initialisation run to its end, and the wake-up's look.
    size_t Looks(const Process &program) const override
    {
        const std::string log = program.Log();
        return CountOf(log, "[QnUI] <-- InitCard\n") + CountOf(log, "TimerWiFiDirectWakeUpControlTimer()\n");
    }
};

class E2EStoredGroupOwner : public E2EStoredChoices {
protected:
    E2EStoredGroupOwner() : E2EStoredChoices(GroupOwnerChoices()) {}

    const char *Feature() const override { return "the autonomous group owner"; }
    // On the air as the user set it up, its DHCP server on.
    bool Runs() override
    {
        const std::string st = Ctl({"p2p", "status"});
        return st.find(std::string("role=owner ssid=\"") + kGroupSsid + "\"") != std::string::npos &&
               st.find("autonomous=1 channel=" + std::to_string(kGroupChannel) + " key=default dhcp=on") !=
                   std::string::npos;
    }
    // Off the air, and not set up while the radio is off.
    void ExpectOffAtStart(const Process &program, size_t mark) override
    {
        E2EStoredChoices::ExpectOffAtStart(program, mark);
        const std::string st = Ctl({"p2p", "status"});
        EXPECT_NE(st.find("role=none"), std::string::npos) << st;
        EXPECT_EQ(ReadFile(folder.Journal()).find("intent=16", mark), std::string::npos);
    }
};

TEST_F(E2EStoredChoices, EveryChoiceOutlivesTheRadioSwitchAReplugASleepAndARestart)
{
    RunTheSequencesAndARestart();
}

TEST_F(E2EStoredSoftAp, TheAccessPointComesBackOnTheAirAndEveryChoiceOutlivesTheSameSequences)
{
    RunTheSequencesAndARestart();
}

TEST_F(E2EStoredGroupOwner, TheGroupComesBackOnTheAirAndEveryChoiceOutlivesTheSameSequences)
{
    RunTheSequencesAndARestart();
}

} // namespace
