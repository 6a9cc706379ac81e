// The soft access point of the simulated driver: stations joining and
// leaving, the client limit, wrong keys, the DHCP server's loopback
// addresses, the access point in other adapters' scans, and connection
// sharing as the adapter list, the service manager and the registry show it.
#include "SimFixture.h"

#include "core/BssidRepository.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Services.h"
#include "platform/win32/SystemProvider.h"
#include "sim/world/DhcpLeases.h"
#include "tests/support/NamedCases.h"

#include <map>
#include <set>
#include <sstream>
#include <tuple>

using namespace simtest;

namespace {

// Phone, Tablet and Laptop come by themselves because of Join=0, while Tv has no Join line and
// stays away until a test sends it with qnsimctl. Laptop's key differs from the one the tests set,
// so it serves as the refused client. The text ends with a newline so that a test can append
// further sections.
const std::string kStations = std::string(kFastTiming) + R"(
[SoftAP]
Subnet=127.0.47
Channel=6
[Station.Phone]
MAC=02:5A:00:00:00:01
Name=Alice's Phone
Join=0
[Station.Tablet]
MAC=02:5A:00:00:00:02
Name=Living-Room-Tablet
Join=0
[Station.Laptop]
MAC=02:5A:00:00:00:03
Name=Guest-Laptop
Key=a-wrong-guess
Join=0
[Station.Tv]
MAC=02:5A:00:00:00:04
Name=Television
)";

// SSID and key are counted bytes without a terminator, so the lengths must go with the copies. The
// copies do not check sizes: callers keep both texts within the arrays of SOFTAP_CONFIG. The
// default limit of 8 leaves room for all four stations of kStations.
SOFTAP_CONFIG Config(const std::string &ssid, const std::string &key, ULONG maxClients = 8)
{
    SOFTAP_CONFIG c{};
    c.SsidLength = static_cast<ULONG>(ssid.size());
    std::memcpy(c.Ssid, ssid.data(), ssid.size());
    c.KeyLength = static_cast<ULONG>(key.size());
    std::memcpy(c.Key, key.data(), key.size());
    c.MaxClientNumber = maxClients;
    return c;
}

// StartWorld takes the place of StartLibrary here, because these tests need several adapters and
// the hosted network allowed. It uses the same m_wnd, which SimTest::TearDown destroys. An ASSERT
// that fails in a helper ends only that helper; the test body itself runs on.
class SoftApWorld : public SimTest {
protected:
    // The library started on the scenario with the hosted network allowed
    // and the first of its adapters selected.
    void StartWorld(const std::string &scenario, ULONG adapters = 1)
    {
        // The scenario is loaded before the library is initialised, so that the adapters listed
        // below are the ones it describes.
        UseScenario(scenario);
        m_wnd = CreateWindowHandle(&m_messages, "sim test");
        ASSERT_EQ(m_lib.QNWL_Initial("Quenor", m_wnd), QNWL_ERROR_SUCCESS);
        // Room for the list header and exactly the number of adapters asked for. The bytes live in
        // a member because Select takes its entries from them long after this function has
        // returned.
        m_adapters.assign(ADAPTER_LIST_HEADER_SIZE + adapters * sizeof(ADAPTER_INFO), 0);
        ASSERT_EQ(m_lib.QNWL_GetAvailableAdapters(AdapterList(), adapters), QNWL_ERROR_SUCCESS);
        ASSERT_EQ(AdapterList()->ulCount, adapters);
        Select(0);
        ASSERT_EQ(m_lib.QNWL_SetAllowOrDisallowHostedNetwork(TRUE), QNWL_ERROR_SUCCESS);
    }

    // The pointer is worked out at each use, since assigning m_adapters may move its bytes.
    ADAPTER_LIST *AdapterList() { return reinterpret_cast<ADAPTER_LIST *>(m_adapters.data()); }
    void Select(size_t index)
    {
        // The index must be below the count given to StartWorld; nothing here checks it. Selecting
        // again in mid-test moves the calls that follow to another adapter.
        ASSERT_EQ(m_lib.QNWL_AdapterSelect(&AdapterList()->Adapter[index], &Callbacks::Record, m_wnd), 1);
    }

    // Whether a journal line from line `from` on holds the text.
    bool JournalShows(const std::string &text, size_t from = 0)
    {
        // The journal file is read afresh at each try, up to WaitFor's 30 seconds, so this suits
        // lines that are expected to come; an absent one costs the whole wait. Any part of a line
        // matches, which lets callers leave off the end of an address.
        return WaitFor([&] {
            const std::vector<std::string> lines = JournalLines();
            for (size_t i = from; i < lines.size(); ++i)
                if (lines[i].find(text) != std::string::npos)
                    return true;
            return false;
        });
    }

    HOSTED_NETWORK_STATUS HostedStatus()
    {
        // EXPECT is used because ASSERT cannot return from a function with a result. After a
        // failed call the caller gets the zeroed status, and the test is already marked as failed.
        HOSTED_NETWORK_STATUS st{};
        EXPECT_EQ(m_lib.QNWL_HostedNetworkQueryStatus(&st), QNWL_ERROR_SUCCESS);
        return st;
    }

    // MAC -> authentication state of the peers the library reports.
    std::map<std::string, ULONG> Peers()
    {
        const HOSTED_NETWORK_STATUS st = HostedStatus();
        std::map<std::string, ULONG> peers;
        // The reported count is capped at the size of the Peer array, so a larger one cannot lead
        // the loop past its end.
        for (ULONG i = 0; i < std::min<ULONG>(st.PeerCount, HOSTED_NETWORK_MAX_PEERS); ++i)
            peers[sim::MacText(st.Peer[i].PeerMac)] = st.Peer[i].AuthState;
        return peers;
    }

    // qnsimctl's row of the station in "station list".
    std::string StationRow(const std::string &name)
    {
        std::string out;
        EXPECT_EQ(Ctl({"station", "list"}, &out), 0) << out;
        std::istringstream lines(out);
        // A match at position 0 makes this a prefix test, and the blank after the name keeps a
        // station from matching a longer name, as S1 would match S10. Without a row the result is
        // an empty string.
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(name + " ", 0) == 0)
                return line;
        return {};
    }

    std::set<std::string> ScanSsids()
    {
        // g_scans is shared by the whole process and not reset between tests, so the end of this
        // scan shows only as a rise over the count. It is read before the scan starts, or a quick
        // call-back would already be included and the wait would miss it.
        const int before = g_scans.load();
        EXPECT_EQ(m_lib.QNWL_SiteSurveyScan(&ScanDone), QNWL_ERROR_SUCCESS);
        EXPECT_TRUE(WaitFor([&] { return g_scans.load() > before; }));
        std::vector<BYTE> list(1 << 20);
        // Goes in as the room in the buffer; the view below then takes it as the length of the
        // list the query wrote.
        ULONG size = static_cast<ULONG>(list.size());
        EXPECT_EQ(m_lib.QNWL_SiteSurveyQuery(reinterpret_cast<NDIS_802_11_BSSID_LIST_EX *>(list.data()), &size),
                  QNWL_ERROR_SUCCESS);
        std::set<std::string> ssids;
        const qn::BssidListView view(list.data(), size);
        for (ULONG i = 0; i < view.Count(); ++i) {
            const NDIS_WLAN_BSSID_EX e = view.Fixed(i);
            // The SSID field is counted, not terminated, and 32 bytes is the longest an SSID can
            // be. The set folds several access points of one name into one entry, so count() gives
            // 0 or 1.
            ssids.insert(
                std::string(reinterpret_cast<const char *>(e.Ssid.Ssid), std::min<ULONG>(e.Ssid.SsidLength, 32)));
        }
        return ssids;
    }

    std::vector<ICS_ADAPTER_INFO> SharingList()
    {
        const char *id = "{5D624F94-8850-40C3-A3FA-A4FD2080BAF3}\\VWIFIMP";
        // The first call has no buffer and only asks how many entries there are; the second must
        // fill that same number. A negative answer becomes an empty list instead of a huge size.
        const int count = m_lib.QNWL_GetAdaptersInfo(0, nullptr, 1, id);
        std::vector<ICS_ADAPTER_INFO> list(static_cast<size_t>(std::max(count, 0)));
        if (count > 0) {
            EXPECT_EQ(m_lib.QNWL_GetAdaptersInfo(static_cast<ULONG>(count), list.data(), 1, id), count);
        }
        return list;
    }

    std::vector<BYTE> m_adapters;
};

TEST_F(SoftApWorld, StationsWithTheKeyJoinAndGetLoopbackAddressesAWrongKeyIsRefusedAndStopEmptiesTheTable)
{
    StartWorld(kStations);
    // The server is on before the access point is, so a station can have its address as soon as it
    // is let in. AStationToldToTryAWrongKey... takes the opposite order.
    ASSERT_EQ(m_lib.QNWL_EnableDhcpServer(TRUE), QNWL_ERROR_SUCCESS);
    ASSERT_EQ(m_lib.QNWL_HostedNetworkSetup(Config("QuenorShare", "share-the-link")), 1);
    EXPECT_EQ(m_lib.QNWL_QueryOPMode(), static_cast<int>(OP_MODE_APCLIENT));

    // Each search begins at the first line, so the three outcomes may reach the journal in any
    // order. Once all are there the three stations have settled, and the peers can be compared
    // exactly.
    ASSERT_TRUE(JournalShows("softap station Laptop 02:5A:00:00:00:03 refused: wrong key"));
    ASSERT_TRUE(JournalShows("softap station Phone 02:5A:00:00:00:01 address 127.0.47."));
    ASSERT_TRUE(JournalShows("softap station Tablet 02:5A:00:00:00:02 address 127.0.47."));
    const HOSTED_NETWORK_STATUS st = HostedStatus();
    EXPECT_EQ(st.State, 1u);
    EXPECT_EQ(sim::MacText(st.Bssid), "02:0C:43:30:52:77"); // the adapter's address, locally administered
    EXPECT_EQ(Peers(), (std::map<std::string, ULONG>{{"02:5A:00:00:00:01", 1}, {"02:5A:00:00:00:02", 1}}));

    const std::string phone = StationRow("Phone");
    const std::string tablet = StationRow("Tablet");
    // Phone and Tablet join at the same time, so either may get .100 and the other .101. The text
    // stops at "10" to accept both, and the comparison below makes sure they differ.
    EXPECT_NE(phone.find("name=\"Alice's Phone\" state=authenticated ip=127.0.47.10"), std::string::npos) << phone;
    EXPECT_NE(tablet.find("state=authenticated ip=127.0.47.10"), std::string::npos) << tablet;
    EXPECT_NE(phone.substr(phone.find("ip=")), tablet.substr(tablet.find("ip="))) << "two stations, two addresses";
    EXPECT_NE(StationRow("Laptop").find("state=away"), std::string::npos);
    SOFTAP_CONFIG read{};
    ASSERT_EQ(m_lib.QNWL_ReadExtAPConfig(&read), QNWL_ERROR_SUCCESS);
    // The host part 1 on the scenario's subnet 127.0.47 is the access point's own address; after
    // the stop the same field reads as zeros.
    EXPECT_EQ(std::vector<int>(read.IpAddress, read.IpAddress + 4), (std::vector<int>{127, 0, 47, 1}));

    // The virtual port's DHCP server forgets what it gave; the stations stay.
    ASSERT_EQ(m_lib.QNWL_CleanPort2DhcpIPAddress(), QNWL_ERROR_SUCCESS);
    // Two leases, for Phone and Tablet: Laptop was refused before it could get one.
    EXPECT_TRUE(JournalShows("dhcp port2 leases cleared: 2"));
    EXPECT_TRUE(JournalShows("softap station Phone 02:5A:00:00:00:01 address forgotten"));
    EXPECT_EQ(StationRow("Phone").find("ip="), std::string::npos) << StationRow("Phone");
    EXPECT_EQ(Peers().size(), 2u);

    ASSERT_EQ(Ctl({"station", "leave", "Phone"}), 0);
    // There is no wait here, so the station must be out of the table by the time qnsimctl exits.
    EXPECT_EQ(Peers(), (std::map<std::string, ULONG>{{"02:5A:00:00:00:02", 1}}));

    ASSERT_EQ(m_lib.QNWL_HostedNetworkStopUsing(), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(HostedStatus().State, 0u);
    EXPECT_TRUE(Peers().empty());
    // An explicit stop gives back the earlier mode, unlike the causes in SoftApOffAir, which leave
    // the adapter in access point mode.
    EXPECT_EQ(m_lib.QNWL_QueryOPMode(), static_cast<int>(OP_MODE_STA_WIFI_DIRECT)) << "the mode it had";
    ASSERT_EQ(m_lib.QNWL_ReadExtAPConfig(&read), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(std::vector<int>(read.IpAddress, read.IpAddress + 4), (std::vector<int>{0, 0, 0, 0}));
    std::string out;
    EXPECT_EQ(Ctl({"station", "join", "Tv"}, &out), 1) << "nothing to join while off";
}

TEST_F(SoftApWorld, TheTableNeverHoldsMoreThanTheClientLimit)
{
    StartWorld(kStations);
    ASSERT_EQ(m_lib.QNWL_HostedNetworkSetup(Config("Small", "share-the-link", 1)), 1);
    // Phone and Tablet both know the key but only one place exists. Which of them wins is not
    // fixed, so the text names no station.
    ASSERT_TRUE(JournalShows("refused: the access point has its 1 clients"));
    EXPECT_EQ(Peers().size(), 1u);
    // Exit code 0 means only that the station was told to try; the refusal shows in the journal.
    // With the access point off, the same command exits with 1.
    ASSERT_EQ(Ctl({"station", "join", "Tv"}), 0);
    ASSERT_TRUE(JournalShows("softap station Tv 02:5A:00:00:00:04 refused: the access point has its 1 clients"));
    EXPECT_EQ(Peers().size(), 1u);
}

TEST_F(SoftApWorld, AStationToldToTryAWrongKeyIsRefusedAndOneBeforeTheServerRunsWaitsForItsAddress)
{
    StartWorld(kStations);
    // With the server off, stations are authenticated but stay without an address, which is the
    // state the second half of the test starts from.
    ASSERT_EQ(m_lib.QNWL_DisableDhcpServer(), QNWL_ERROR_SUCCESS);
    ASSERT_EQ(m_lib.QNWL_HostedNetworkSetup(Config("QuenorShare", "share-the-link")), 1);
    ASSERT_EQ(Ctl({"station", "wrongkey", "Tv"}), 0);
    ASSERT_TRUE(JournalShows("softap station Tv 02:5A:00:00:00:04 refused: wrong key"));
    ASSERT_TRUE(JournalShows("softap station Phone 02:5A:00:00:00:01 authenticated"));
    EXPECT_EQ(StationRow("Phone").find("ip="), std::string::npos);

    ASSERT_EQ(m_lib.QNWL_EnableDhcpServer(FALSE), QNWL_ERROR_SUCCESS);
    // Turning the server on must also serve stations that joined earlier. Phone has to be served
    // first to get .100, the lowest address handed out.
    ASSERT_TRUE(JournalShows("softap station Phone 02:5A:00:00:00:01 address 127.0.47.100"));
    // Told again, the station knows the key.
    ASSERT_EQ(Ctl({"station", "join", "Tv"}), 0);
    ASSERT_TRUE(JournalShows("softap station Tv 02:5A:00:00:00:04 authenticated"));
}

TEST_F(SoftApWorld, TheAccessPointIsOnTheAirForTheOtherAdaptersOnly)
{
    // The 2 passed to StartWorld must agree with the two adapter sections, since it checks the
    // listed count for equality. The second adapter gets a MAC of its own.
    StartWorld(kStations + "[Adapter]\nGUID={1B2C3D4E-0000-4000-8000-00000000000A}\n"
                           "[Adapter.2]\nGUID={1B2C3D4E-0000-4000-8000-00000000000B}\nMAC=00:0C:43:30:52:78\n",
               2);
    ASSERT_EQ(m_lib.QNWL_HostedNetworkSetup(Config("QuenorShare", "share-the-link")), 1);
    EXPECT_EQ(ScanSsids().count("QuenorShare"), 0u) << "the hosting adapter";

    Select(1);
    EXPECT_EQ(ScanSsids().count("QuenorShare"), 1u);

    // The network was set up with adapter 0 selected, so that one is selected again to stop it,
    // and the scan is then repeated from the other.
    Select(0);
    ASSERT_EQ(m_lib.QNWL_HostedNetworkStopUsing(), QNWL_ERROR_SUCCESS);
    Select(1);
    EXPECT_EQ(ScanSsids().count("QuenorShare"), 0u) << "off the air";
}

TEST_F(SoftApWorld, AnAccessPointLeftRunningIsOnTheAirWhenTheWorldIsReadAgain)
{
    StartWorld(kStations);
    ASSERT_EQ(m_lib.QNWL_EnableDhcpServer(TRUE), QNWL_ERROR_SUCCESS);
    ASSERT_EQ(m_lib.QNWL_HostedNetworkSetup(Config("QuenorShare", "share-the-link")), 1);
    ASSERT_TRUE(JournalShows("softap station Phone 02:5A:00:00:00:01 address"));
    // The number of lines so far is the index of the next one. Phone's address is already in the
    // journal, and without this mark the old line would satisfy the search after the reload.
    const size_t mark = JournalLines().size();

    sim::World::Instance().Reload();
    EXPECT_EQ(HostedStatus().State, 1u);
    EXPECT_TRUE(JournalShows("softap on ssid=\"QuenorShare\"", mark));
    ASSERT_TRUE(JournalShows("softap station Phone 02:5A:00:00:00:01 address 127.0.47.100", mark));
}

// What takes the access point off the air, and how it goes away and comes back.
struct OffAirCase {
    const char *name;
    // Arguments for qnsimctl: the first list takes the adapter out of service, the second undoes
    // it, and both must exit with 0.
    std::vector<std::string> away, back;
    // The words between the brackets of the journal's "softap off (...)" line, matched to the
    // letter.
    const char *why;
};
QN_CASE_PRINTS_ITS_NAME(OffAirCase)

class SoftApOffAir : public SoftApWorld, public ::testing::WithParamInterface<OffAirCase> {};

TEST_P(SoftApOffAir, TakesItOffTheAirInItsModeWithItsDhcpServerAndOnlyASetUpPutsItBack)
{
    StartWorld(kStations);
    ASSERT_EQ(m_lib.QNWL_EnableDhcpServer(TRUE), QNWL_ERROR_SUCCESS);
    // One configuration serves all three set-ups, so the refusal in between can come only from the
    // state of the machine and not from the settings.
    const SOFTAP_CONFIG config = Config("QuenorShare", "share-the-link");
    ASSERT_EQ(m_lib.QNWL_HostedNetworkSetup(config), 1);
    const size_t mark = JournalLines().size();

    std::string out;
    ASSERT_EQ(Ctl(GetParam().away, &out), 0) << out;
    EXPECT_TRUE(JournalShows(std::string("softap off (") + GetParam().why + ")", mark));
    EXPECT_NE(m_lib.QNWL_HostedNetworkSetup(config), 1) << "nothing goes on the air meanwhile";
    ASSERT_EQ(Ctl(GetParam().back, &out), 0) << out;

    EXPECT_EQ(HostedStatus().State, 0u) << "the system does not set it up again";
    // The mode and the DHCP server outlast the interruption; only the access point itself is down,
    // and a new set-up is enough to bring the stations back.
    EXPECT_EQ(m_lib.QNWL_QueryOPMode(), static_cast<int>(OP_MODE_APCLIENT));
    ASSERT_EQ(Ctl({"softap"}, &out), 0);
    EXPECT_NE(out.find("dhcp=on"), std::string::npos) << out;
    ASSERT_EQ(m_lib.QNWL_HostedNetworkSetup(config), 1);
    EXPECT_TRUE(JournalShows("softap station Phone 02:5A:00:00:00:01 address 127.0.47.", mark));
}

INSTANTIATE_TEST_SUITE_P(
    Cause, SoftApOffAir,
    ::testing::Values(OffAirCase{"TheRadioSwitch", {"radio", "off"}, {"radio", "on"}, "the radio is off"},
                      OffAirCase{"AnUnplug", {"unplug"}, {"plug"}, "its adapter is gone"},
                      OffAirCase{"ASleep", {"suspend"}, {"resume"}, "the machine sleeps"}),
    testsupport::CaseName{});

TEST_F(SoftApWorld, AWorldReadAgainWithTheRadioOffHasItOffTheAirForGood)
{
    StartWorld(kStations);
    ASSERT_EQ(m_lib.QNWL_HostedNetworkSetup(Config("QuenorShare", "share-the-link")), 1);

    // This rewrites the same QnSim.ini and reloads the world while the library stays initialised.
    // The next reload has the radio on again, yet the access point must stay off: what a reload
    // finds running is carried over from the world before, not taken from the scenario.
    UseScenario(kStations + "[Adapter]\nHardwareRadio=0\n");
    EXPECT_EQ(HostedStatus().State, 0u);
    UseScenario(kStations);
    EXPECT_EQ(HostedStatus().State, 0u) << "the radio took it off the air";
}

TEST_F(SoftApWorld, SharingIsListedRecordedInTheServiceManagerAndTheRegistryAndUndone)
{
    StartWorld(std::string(kFastTiming) + R"(
[Adapter]
ConnectionName=Wireless Network Connection
[NetAdapter.Internet]
ConnectionName=Local Area Connection
GUID={7E3F0C11-0000-4000-8000-000000000001}
[NetAdapter.Pan]
Kind=Bluetooth
ConnectionName=Bluetooth Network Connection
[NetAdapter.Firewire]
Kind=IEEE1394
ConnectionName=1394 Connection
Enabled=0
)");
    // The indexes are used again below: 0 is the wireless adapter, 1 the virtual port, 2 the local
    // area connection, 3 Bluetooth and 4 the disabled 1394 connection.
    const std::vector<ICS_ADAPTER_INFO> list = SharingList();
    std::vector<std::tuple<std::string, ULONG, ULONG>> rows;
    for (const ICS_ADAPTER_INFO &a : list)
        rows.emplace_back(a.szAdapterName, a.dwAdapterType, a.dwAdapterStatus);
    EXPECT_EQ(rows, (std::vector<std::tuple<std::string, ULONG, ULONG>>{
                        {"Wireless Network Connection", 0, 1},
                        {"Wireless Network Connection 2", 0, 1}, // the virtual port, the library's own
                        {"Local Area Connection", 1, 1},
                        {"Bluetooth Network Connection", 1, 1},
                        {"1394 Connection", 5, 0},
                    }));
    // The virtual port's registry keys tie its driver key to its connection.
    ADAPTER_INFO port{};
    // DriverKey names the port's subkey under the network class key, and the NetCfgInstanceId
    // found there is the GUID that sharing must later record as PrivateConnection.
    ASSERT_EQ(m_lib.QNWL_GetVMPortStatusByPort(&port, 2), QNWL_ERROR_SUCCESS);
    char guid[128] = {};
    DWORD size = sizeof guid;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kQnNetClassKey) + "\\" + port.DriverKey).c_str(), 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(key, "NetCfgInstanceId", nullptr, nullptr, reinterpret_cast<BYTE *>(guid), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);

    EXPECT_FALSE(m_lib.QNWL_IsEnableICS());
    // The first argument is the connection being shared, the second the private side that uses it.
    // The status flags and the two registry values below would show them swapped.
    EXPECT_EQ(m_lib.QNWL_EnableICS(&list[2], &list[1], 1, 0), QNWL_ERROR_SUCCESS);
    EXPECT_TRUE(m_lib.QNWL_IsEnableICS());
    const std::vector<ICS_ADAPTER_INFO> shared = SharingList();
    EXPECT_EQ(shared[1].dwAdapterStatus, ICS_ADAPTER_STATUS_ENABLED | ICS_ADAPTER_STATUS_ICS_LAN);
    EXPECT_EQ(shared[2].dwAdapterStatus, ICS_ADAPTER_STATUS_ENABLED | ICS_ADAPTER_STATUS_WAN_CANDIDATE);

    const auto serviceState = [] {
        SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE svc = scm ? OpenServiceA(scm, "SharedAccess", SERVICE_QUERY_STATUS) : nullptr;
        SERVICE_STATUS st{};
        // 0 stands for a step that failed. It is none of the service states, as SERVICE_STOPPED is
        // 1, so a service that cannot be opened is not taken for a stopped one.
        const DWORD state = svc && QueryServiceStatus(svc, &st) ? st.dwCurrentState : 0;
        if (svc)
            CloseServiceHandle(svc);
        if (scm)
            CloseServiceHandle(scm);
        return state;
    };
    // A missing key, a missing value and an empty value all give an empty string, so the check
    // after DisableICS accepts any of them.
    const auto parameter = [](const char *name) {
        char value[128] = {};
        DWORD size = sizeof value;
        HKEY k = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kQnServicesKey) + "\\SharedAccess\\Parameters").c_str(), 0,
                          KEY_READ, &k) != ERROR_SUCCESS)
            return std::string();
        const bool read =
            RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<BYTE *>(value), &size) == ERROR_SUCCESS;
        RegCloseKey(k);
        return read ? std::string(value) : std::string();
    };
    // The service may still be starting when EnableICS returns, so its state is polled, while
    // QNWL_IsEnableICS must be true at once.
    EXPECT_TRUE(WaitFor([&] { return serviceState() == SERVICE_RUNNING; }));
    EXPECT_EQ(parameter("SharedConnection"), "{7E3F0C11-0000-4000-8000-000000000001}");
    EXPECT_EQ(parameter("PrivateConnection"), std::string(guid));

    ASSERT_EQ(m_lib.QNWL_DisableICS(), QNWL_ERROR_SUCCESS);
    EXPECT_FALSE(m_lib.QNWL_IsEnableICS());
    EXPECT_TRUE(WaitFor([&] { return serviceState() == SERVICE_STOPPED; }));
    EXPECT_EQ(parameter("SharedConnection"), "");
    for (const ICS_ADAPTER_INFO &a : SharingList())
        EXPECT_EQ(a.dwAdapterStatus & (ICS_ADAPTER_STATUS_WAN_CANDIDATE | ICS_ADAPTER_STATUS_ICS_LAN), 0u);

    // Only listed, enabled and distinct connections share.
    ICS_ADAPTER_INFO unknown{};
    std::snprintf(unknown.szAdapterName, sizeof unknown.szAdapterName, "No Such Connection");
    EXPECT_EQ(m_lib.QNWL_EnableICS(&unknown, &list[1], 1, 0), QNWL_ERROR_FAILURE);
    // Entry 4 is the 1394 connection, which the scenario has with Enabled=0.
    EXPECT_EQ(m_lib.QNWL_EnableICS(&list[4], &list[1], 1, 0), QNWL_ERROR_FAILURE);
    EXPECT_EQ(m_lib.QNWL_EnableICS(&list[1], &list[1], 1, 0), QNWL_ERROR_FAILURE);
    EXPECT_FALSE(m_lib.QNWL_IsEnableICS());
}

TEST_F(SoftApWorld, WithoutTheHostedNetworkThereIsNoVirtualPort)
{
    StartWorld(kFastTiming);
    // StartWorld has just allowed the hosted network; withdrawing it must take the virtual port
    // out of the list, leaving the one wireless adapter.
    ASSERT_EQ(m_lib.QNWL_SetAllowOrDisallowHostedNetwork(FALSE), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(SharingList().size(), 1u);
    ADAPTER_INFO port{};
    EXPECT_EQ(m_lib.QNWL_GetVMPortStatusByPort(&port, 2), QNWL_ERROR_FAILURE);
    EXPECT_EQ(m_lib.QNWL_HostedNetworkSetup(Config("QuenorShare", "share-the-link")), QNWL_ERROR_FAILURE);
}

TEST(DhcpLeases, AClientKeepsItsAddressTheLowestFreeIsNextAndThePoolEnds)
{
    // Both ends of the range count, so 100 to 101 holds two clients. The third gets nothing until
    // a releases .100, which is then the lowest free address.
    sim::DhcpLeases pool(0, 47, 100, 101);
    const sim::MacAddress a{2, 0, 0, 0, 0, 1}, b{2, 0, 0, 0, 0, 2}, c{2, 0, 0, 0, 0, 3};
    EXPECT_EQ(sim::Ipv4Text(pool.Server()), "127.0.47.1");
    EXPECT_EQ(sim::Ipv4Text(*pool.Lease(a)), "127.0.47.100");
    EXPECT_EQ(sim::Ipv4Text(*pool.Lease(b)), "127.0.47.101");
    EXPECT_EQ(sim::Ipv4Text(*pool.Lease(a)), "127.0.47.100") << "asked again";
    EXPECT_FALSE(pool.Lease(c)) << "used up";
    pool.Release(a);
    EXPECT_EQ(sim::Ipv4Text(*pool.Lease(c)), "127.0.47.100");
    EXPECT_FALSE(pool.Find(a));
}

struct BadScenario {
    const char *name;
    std::string text;
    // Begins with the line number between colons, so a match proves that the fault is reported at
    // the right place as well as for the right reason.
    const char *fault;
};

QN_CASE_PRINTS_ITS_NAME(BadScenario)

std::string ManyStations(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "[Station.S" + std::to_string(i) + "]\n";
    return text;
}

// Only the scenario reader is tried, so WorldTest is enough and the library is not loaded.
class SoftApScenarioFaults : public WorldTest, public ::testing::WithParamInterface<BadScenario> {};

TEST_P(SoftApScenarioFaults, AreRefusedWithTheirLineAndKey)
{
    const fs::path path = m_dir / "bad.ini";
    // The unnamed stream closes at the end of this statement, so the text is on disk before
    // LoadScenario reads it.
    std::ofstream(path) << GetParam().text;
    std::string error;
    EXPECT_FALSE(sim::LoadScenario(path.string(), error));
    EXPECT_NE(error.find(GetParam().fault), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoftApScenarioFaults,
    ::testing::Values(
        BadScenario{"SubnetOffLoopback", "[SoftAP]\nSubnet=192.168.137\n", ":2: Subnet: the network must"},
        BadScenario{"MulticastStation", "[Station.A]\nMAC=01:00:5E:00:00:01\n", ":2: MAC:"},
        BadScenario{"LongStationName", "[Station.A]\nName=" + std::string(64, 'x') + "\n",
                    ":2: Name: longer than 63 bytes"},
        BadScenario{"ControlCharacterInName", "[Station.A]\nName=a\x01b\n", ":2: Name: printable"},
        BadScenario{"TwoStationsOneMac", "[Station.A]\nMAC=02:00:00:00:00:01\n[Station.B]\nMAC=02:00:00:00:00:01\n",
                    ":3: two stations with the MAC"},
        BadScenario{"MoreThanThirtyTwoStations", ManyStations(33), ":33: more than 32 stations"},
        BadScenario{"UnknownAdapterKind", "[NetAdapter.X]\nKind=Modem\n", ":2: Kind:"},
        BadScenario{"AdapterNamedAsTheWireless", "[NetAdapter.X]\nConnectionName=Wireless Network Connection\n",
                    ":1: [NetAdapter.X] has the GUID or connection name of a wireless adapter"}),
    testsupport::CaseName{});

} // namespace
