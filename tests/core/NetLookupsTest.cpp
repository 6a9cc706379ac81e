// Network, registry and service look-ups against a simulated machine.
#include "core/NetLookups.h"
#include "TestUtil.h"
#include "core/QnwlLib.h"

#include "platform/win32/Services.h"
#include "platform/win32/SystemProvider.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The hexadecimal letters are upper case. IsConnectToInternet compares them exactly, which one
// test shows by passing this identifier in lower case.
constexpr const char *kWifi = "{1B2C3D4E-0000-4000-8000-00000000000A}";
constexpr const char *kBt = "{1B2C3D4E-0000-4000-8000-00000000000B}";
constexpr const char *kHosted = "{1B2C3D4E-0000-4000-8000-00000000000C}";
constexpr const char *kLan = "{1B2C3D4E-0000-4000-8000-00000000000D}";

// Answers from plain fields, which a test may change between calls: a new value of scm, for
// instance, counts from the next look-up on.
class Machine : public ISystemProvider {
public:
    std::vector<QnNetAdapter> adapters;
    std::vector<QnServiceConf> services;
    bool scm = true;
    std::vector<QnNetAdapter> Adapters() override { return adapters; }
    std::vector<QnServiceConf> Services() override { return services; }
    bool ServiceManagerAvailable() override { return scm; }
};

// Builds an adapter that is up. Each element of connections is the NLM_CONNECTIVITY mask of one
// connection; without the argument the adapter has none.
QnNetAdapter Adapter(const char *guid, const char *desc, const char *name, const char *pnp, DWORD ifIndex,
                     std::vector<DWORD> connections = {})
{
    QnNetAdapter a;
    a.guid = guid;
    a.description = desc;
    a.connectionName = name;
    a.pnpInstanceId = pnp;
    a.ifIndex = ifIndex;
    a.up = true;
    a.connections = std::move(connections);
    return a;
}

class NetLookups : public testing::Test {
protected:
    void SetUp() override
    {
        std::string run = m_tmp.File("run");
        ::mkdir(run.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", m_tmp.File("config").c_str(), 1);
        // The level belongs to the whole process and tests raise it, so it is saved here and put
        // back in TearDown.
        m_level = QNWLAPI.nDebugMode.load();
        m_machine.adapters = {
            Adapter(kWifi, "Quenor 802.11ac Wireless LAN Card", "Wi-Fi", "PCI\\VEN_1A2B&DEV_0001\\4&1", 7),
            Adapter(kBt, "Bluetooth Device (Personal Area Network)", "Bluetooth Network Connection",
                    "BTH\\MS_BTHPAN\\7&2", 9),
            Adapter(kHosted, "Microsoft Hosted Network Virtual Adapter", "Local Area Connection* 2",
                    "{5D624F94-8850-40C3-A3FA-A4FD2080BAF3}\\VWIFIMP\\5&3", 11),
        };
        m_machine.services = QnDefaultServices();
        // The provider is used through this pointer and not copied: tests edit m_machine
        // afterwards and expect the look-ups to see it.
        QnSetSystemProvider(&m_machine);
    }
    void TearDown() override
    {
        // Must happen while m_machine still exists, or later look-ups would go through a dangling
        // pointer.
        QnSetSystemProvider(nullptr);
        QNWLAPI.nDebugMode = m_level;
    }

    qntest::TempDir m_tmp;
    Machine m_machine;
    int m_level = 0;
};

// A good answer is the service's state. Failures are negative and tell the stage: -35 when the
// service manager can't be opened, -36 when the service can't, -37 when its status can't be read.
TEST_F(NetLookups, ServiceStatusAndItsFailures)
{
    // Listed as running, yet its status query must fail, which is the one way to reach -37 here.
    m_machine.services.push_back({"Hung", SERVICE_AUTO_START, SERVICE_RUNNING, true, false, 0});
    QnSetSystemProvider(&m_machine);
    QNWLAPI.nDebugMode = 1;
    struct Case {
        const char *service;
        bool scm;
        int want;
        const char *line; // the log line, or "" for none
    };
    const Case cases[] = {
        {"Wlansvc", true, SERVICE_RUNNING, ""},
        {"WZCSVC", true, SERVICE_STOPPED, ""},
        {"NotInstalled", true, -36, "[QnUI][QnMSSrv] GetServiceStatus: QNWL_ERROR_WIFIDIRECT_SVC_OPEN_SVC\n"},
        {"Hung", true, -37, "[QnUI][QnMSSrv] GetServiceStatus: QN_SVC_ERR_QUERY_SVC_STATUS\n"},
        {"Wlansvc", false, -35, "[QnUI][QnMSSrv] QNWL_ERROR_WIFIDIRECT_SVC_OPEN_SCMGR; GetLastError() return 5\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.service);
        m_machine.scm = c.scm;
        // A new capture for each case, so the text belongs to one call. An empty expected line
        // then proves that success logs nothing.
        qntest::StderrCapture err;
        EXPECT_EQ(GetServiceStatus(c.service), c.want);
        EXPECT_EQ(err.Take(), c.line);
    }
}

// Both readers answer 1 for success, -4 when the key can't be opened and -5 when the key opens but
// the entry can't be read. The machine has three adapters, so index 3 is the first one past the
// end.
TEST_F(NetLookups, RegistryReaderCodes)
{
    char name[256] = {};
    EXPECT_EQ(RegEnumSubKey(HKEY_LOCAL_MACHINE, kQnNetworkKey, 0, name), 1);
    EXPECT_STREQ(name, kWifi);
    EXPECT_EQ(RegEnumSubKey(HKEY_LOCAL_MACHINE, kQnNetworkKey, 3, name), -5);
    EXPECT_EQ(RegEnumSubKey(HKEY_LOCAL_MACHINE, "SYSTEM\\NoSuchKey", 0, name), -4);

    std::string conn = std::string(kQnNetworkKey) + "\\" + kWifi + "\\Connection";
    char data[128] = {};
    DWORD type = 0, size = sizeof data;
    EXPECT_EQ(RegReadValue(HKEY_LOCAL_MACHINE, conn.c_str(), "Name", &type, reinterpret_cast<BYTE *>(data), &size), 1);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_STREQ(data, "Wi-Fi");
    // The size is passed by pointer and may have been changed by the last call, so the full room
    // is stated again.
    size = sizeof data;
    EXPECT_EQ(RegReadValue(HKEY_LOCAL_MACHINE, conn.c_str(), "Missing", &type, reinterpret_cast<BYTE *>(data), &size),
              -5);
    // Too small a buffer fails twice: the retry does not trust the size the
    // first query reported, which the buffer does not have.
    size = 3;
    // "Wi-Fi" takes 6 bytes with its terminator, and only 3 are offered.
    EXPECT_EQ(RegReadValue(HKEY_LOCAL_MACHINE, conn.c_str(), "Name", &type, reinterpret_cast<BYTE *>(data), &size), -5);
    EXPECT_EQ(
        RegReadValue(HKEY_LOCAL_MACHINE, "SYSTEM\\NoSuchKey", "Name", &type, reinterpret_cast<BYTE *>(data), &size),
        -4);
}

// An unknown connection answers 0 but still fills the buffer, with the name that was asked for, so
// a caller has text to show either way.
TEST_F(NetLookups, ConnectionNamesAndAdapterKinds)
{
    struct Case {
        const char *connection;
        int found;
        const char *desc;
        int bluetooth;
        int vmport;
    };
    const Case cases[] = {
        {"Wi-Fi", 1, "Quenor 802.11ac Wireless LAN Card", 0, 0},
        {"Bluetooth Network Connection", 1, "Bluetooth Device (Personal Area Network)", 1, 0},
        {"Local Area Connection* 2", 1, "Microsoft Hosted Network Virtual Adapter", 0, 1},
        {"wi-fi", 0, "wi-fi", 0, 0}, // letter case counts
        {"No Such Connection", 0, "No Such Connection", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.connection);
        char desc[128];
        // With no zero byte in the buffer beforehand, a result that is left unwritten or not
        // terminated can't pass by luck.
        std::memset(desc, 'x', sizeof desc);
        EXPECT_EQ(GetDevDescFromNetName(c.connection, desc), c.found);
        EXPECT_STREQ(desc, c.desc);
        EXPECT_EQ(IsBluetoothConnection(c.connection), c.bluetooth);
        EXPECT_EQ(IsVMport(c.connection), c.vmport);
    }

    char name[128] = "untouched";
    // The look-up takes the adapter's class subkey, not its GUID, and yields the connection name,
    // not the description. For the unknown subkey "9999" it also answers 1 but leaves the buffer
    // as it was, so a caller should fill the buffer first and not rely on the result.
    std::string sub = QnAdapterClassSubkey(kBt);
    EXPECT_EQ(GetDevDescFromNetID(sub.c_str(), name), 1);
    EXPECT_STREQ(name, "Bluetooth Network Connection");
    std::strcpy(name, "untouched");
    EXPECT_EQ(GetDevDescFromNetID("9999", name), 1);
    EXPECT_STREQ(name, "untouched");

    // A long name is cut to 127 bytes.
    std::string longName(300, 'n');
    char desc[128];
    EXPECT_EQ(GetDevDescFromNetName(longName.c_str(), desc), 0);
    // 127 characters and the terminator fill the 128-byte buffer exactly.
    EXPECT_EQ(std::strlen(desc), 127u);
}

// One process-wide flag: the whole sequence runs in one test.
TEST_F(NetLookups, LocalNetworksCountUntilInternetWasSeen)
{
    // The mask has a second bit set, so the local-network bit must be tested by itself and not by
    // comparing the whole mask.
    m_machine.adapters[0].connections = {NLM_CONNECTIVITY_IPV4_LOCALNETWORK | NLM_CONNECTIVITY_IPV4_NOTRAFFIC};
    m_machine.adapters[1].connections = {NLM_CONNECTIVITY_DISCONNECTED};
    m_machine.adapters.push_back(Adapter(kLan, "Wired", "Ethernet", "PCI\\X", 3,
                                         {NLM_CONNECTIVITY_DISCONNECTED, NLM_CONNECTIVITY_IPV6_INTERNET}));
    QNWLAPI.nDebugMode = 3;

    // The order of calls matters from here on. Wi-Fi must be asked while no internet connection
    // has been seen, because the wired adapter's answer sets the flag that turns the same Wi-Fi
    // question from 1 to 0.
    EXPECT_EQ(IsConnectToInternet(kBt), 0);
    std::string lower = kWifi;
    for (char &ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // Same adapter, but the lower-case letters don't match, so nothing is found. The call with the
    // exact text below answers 1.
    EXPECT_EQ(IsConnectToInternet(lower.c_str()), 0);
    {
        qntest::StderrCapture err;
        EXPECT_EQ(IsConnectToInternet(kWifi), 1);
        std::string log = err.Take();
        EXPECT_NE(log.find("NLM_CONNECTIVITY_IPV4_LOCALNETWORK\n"), std::string::npos);
        EXPECT_NE(log.find("[WiFi] <-- IsConnectToInternet, bFind = 1\n"), std::string::npos);
    }
    // A later connection of the same adapter counts.
    EXPECT_EQ(IsConnectToInternet(kLan), 1);
    // From now on a local network alone is not enough.
    EXPECT_EQ(IsConnectToInternet(kWifi), 0);
    // A null identifier is accepted and counts as not connected.
    EXPECT_EQ(IsConnectToInternet(nullptr), 0);
}

// Here 0 means found, with the GUID and interface index filled in, and 4 means no such connection.
// A machine without adapters gives the same 4.
TEST_F(NetLookups, AdapterOfAConnection)
{
    ICSMGR_ADAPTER_ENTRY e{};
    EXPECT_EQ(GetICSMGRAdaptersInfo("Bluetooth Network Connection", &e), 0);
    EXPECT_STREQ(e.szAdapterName, kBt);
    EXPECT_EQ(e.ulIfIndex, 9u);
    EXPECT_EQ(GetICSMGRAdaptersInfo("Nothing", &e), 4);
    m_machine.adapters.clear();
    EXPECT_EQ(GetICSMGRAdaptersInfo("Wi-Fi", &e), 4);
}

// Stripping removes colons and hyphens and keeps the letter case. Conversion takes the text with
// or without separators but needs all twelve digits: "00:1A:2B:3C:4D:5" has eleven and is refused,
// as is empty text.
TEST(MacText, SeparatorsAndConversion)
{
    struct Case {
        const char *text;
        const char *bare;
        int ok;
        BYTE bytes[6];
    };
    const Case cases[] = {
        {"00:1A:2b:3C:4d:5E", "001A2b3C4d5E", 1, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
        {"00-1A-2B-3C-4D-5E", "001A2B3C4D5E", 1, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
        {"001A2B3C4D5E", "001A2B3C4D5E", 1, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
        {"00:1A:2B:3C:4D:5", "001A2B3C4D5", 0, {}},
        {"", "", 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        char buf[64];
        // The separators are removed in place, so the constant text is first copied into a
        // writable buffer.
        std::strcpy(buf, c.text);
        DelectLabelInMac(buf);
        EXPECT_STREQ(buf, c.bare);
        BYTE out[6] = {};
        EXPECT_EQ(MacTextToBytes(c.text, out), c.ok);
        if (c.ok) {
            EXPECT_EQ(std::memcmp(out, c.bytes, 6), 0);
        }
    }
    // Only the first 63 characters are looked at.
    std::string longText(100, 'a');
    DelectLabelInMac(longText.data());
    // The string object still has size 100, so the length is measured up to the terminator that
    // the call wrote.
    EXPECT_EQ(std::strlen(longText.c_str()), 63u);
}

// The usual place is below the anchor, 400 + 200 = 600 being within 1080. An anchor ending at 1000
// would need 1200, so the pop-up goes above, at 800 - 200 = 600. From x = 1800 it would reach
// 2100, past 1920, so it moves left to 1800 - 300 = 1500 and lines up with the anchor's top if 200
// more fits there: 700 gives 900 and stays, 950 gives 1150 and becomes 950 - 200 = 750.
TEST(FitRect, PopUpStaysNextToTheAnchor)
{
    const RECT desktop{0, 0, 1920, 1080};
    struct Case {
        const char *name;
        RECT anchor;
        LONG x, y;
    };
    // The pop-up is 300 x 200.
    const Case cases[] = {
        {"room below: below, left edges aligned", {100, 100, 500, 400}, 100, 400},
        {"no room below: above", {100, 800, 500, 1000}, 100, 600},
        {"bottom-right corner: to the left and above", {1800, 950, 2000, 1100}, 1500, 750},
        {"past the right edge with room below: to the left, top aligned", {1800, 100, 2000, 300}, 1500, 100},
        {"left edge negative: to the right", {-50, 100, 250, 300}, 250, 100},
        {"past the right, bottom too low, top fits: top aligned", {1800, 700, 2000, 900}, 1500, 700},
        {"past the right, top negative: below", {1800, -50, 2000, 100}, 1500, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects -1, so a coordinate that was never set fails the comparison.
        QN_PLACEMENT p{-1, -1, 300, 200};
        FitRectToDesktop(c.anchor, p, desktop);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.width, 300);
        EXPECT_EQ(p.height, 200);
    }
}

} // namespace
