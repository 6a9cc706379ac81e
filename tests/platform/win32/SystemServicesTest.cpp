// Services answered from the system provider: the service control manager,
// the adapter registry keys, the IP helper, the network list, notifications
// and the restricted shell start.
#include "TestUtil.h"

#include "platform/win32/Win32.h"
#include "tests/support/WaitUntil.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>

using w32test::TempDir;
using w32test::UserFolders;

namespace {

// A machine whose answers a test sets field by field.
class TestProvider : public ISystemProvider {
public:
    // Tests change these fields directly. Some answers follow at once, while services and registry
    // keys are taken over when the provider is registered or QnSystemProviderChanged is called.
    std::vector<QnNetAdapter> adapters;
    std::vector<QnArpEntry> arp;
    // Starts with the default services, so a test can either append its own or replace the whole
    // list.
    std::vector<QnServiceConf> services = QnDefaultServices();
    bool internet = false;
    bool scmAvailable = true;
    DWORD console = 1;

    std::vector<QnNetAdapter> Adapters() override { return adapters; }
    bool InternetReachable() override { return internet; }
    std::vector<QnArpEntry> ArpTable() override { return arp; }
    bool ServiceManagerAvailable() override { return scmAvailable; }
    std::vector<QnServiceConf> Services() override { return services; }
    DWORD ActiveConsoleSessionId() override { return console; }
    // Called from the background timer as well, hence the lock around the list that the test
    // thread reads.
    void ServiceChanged(const std::string &name, DWORD state, DWORD startType) override
    {
        std::lock_guard<std::mutex> lock(m);
        // Joins name, state and start type as numbers: a running demand-start service gives
        // "QnMediaServer:4:3".
        changes.push_back(name + ":" + std::to_string(state) + ":" + std::to_string(startType));
    }
    // Returns a copy made under the lock, so the caller can walk it while further changes are
    // being recorded.
    std::vector<std::string> Changes()
    {
        std::lock_guard<std::mutex> lock(m);
        return changes;
    }

private:
    std::mutex m;
    std::vector<std::string> changes;
};

// Builds an adapter that is up and whose values derive from ifIndex, so a test can predict them.
// Index 7 gives the instance id ending in "DEV_7" and the MAC address 70-71-72-73-74-75 in hex.
// The first byte is 0x10 times the index cut to eight bits, so addresses stay distinct for indexes
// below 16.
QnNetAdapter Adapter(const char *guid, const char *desc, const char *conn, DWORD ifIndex, QnAdapterKind kind,
                     std::vector<DWORD> connections = {})
{
    QnNetAdapter a;
    a.guid = guid;
    a.description = desc;
    a.connectionName = conn;
    a.pnpInstanceId = std::string("PCI\\VEN_1234&DEV_") + std::to_string(ifIndex);
    for (int i = 0; i < 6; ++i)
        a.mac[i] = static_cast<BYTE>(0x10 * ifIndex + i);
    a.ifIndex = ifIndex;
    a.kind = kind;
    a.up = true;
    a.connections = std::move(connections);
    return a;
}

// Written with braces and upper-case letters because a test compares this text directly with what
// StringFromGUID2A produces.
constexpr const char *kWifiGuid = "{1B2C3D4E-0000-4000-8000-00000000000A}";
constexpr const char *kLanGuid = "{1B2C3D4E-0000-4000-8000-00000000000B}";
constexpr const char *kBtGuid = "{1B2C3D4E-0000-4000-8000-00000000000C}";

class Win32System : public UserFolders {
protected:
    void SetUp() override
    {
        UserFolders::SetUp();
        // Registers the provider with its default services. A test that changes the service list
        // registers it again, so that the new entries are seeded.
        QnSetSystemProvider(&m_provider);
    }
    // The provider is a member of the fixture, so it has to be unregistered before the fixture is
    // destroyed.
    void TearDown() override { QnSetSystemProvider(nullptr); }

    // The long default timeout bounds a failing run; a condition that comes true earlier ends the
    // wait earlier.
    static bool WaitFor(const std::function<bool()> &done, std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        return testsupport::WaitUntil(done, timeout);
    }

    // Asks through fresh handles, so the answer does not depend on the rights or the age of a
    // handle the test holds. A failed query gives 0, which is no service state, since those start
    // at SERVICE_STOPPED with 1.
    static DWORD State(const char *name)
    {
        SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE svc = OpenServiceA(scm, name, SERVICE_QUERY_STATUS);
        SERVICE_STATUS st{};
        BOOL ok = QueryServiceStatus(svc, &st);
        CloseServiceHandle(svc);
        CloseServiceHandle(scm);
        return ok ? st.dwCurrentState : 0;
    }

    // Returns a marker text instead of failing, so that a test can also expect a key to be absent
    // and a mismatch shows which part was missing.
    static std::string RegText(const std::string &path, const char *value)
    {
        HKEY k = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
            return "<no key>";
        // The zeroed buffer keeps shorter text terminated. A value that does not fit in 256 bytes
        // makes the query fail and is reported as "<no value>".
        char buf[256] = {};
        DWORD size = sizeof buf, type = 0;
        LONG rc = RegQueryValueExA(k, value, nullptr, &type, reinterpret_cast<BYTE *>(buf), &size);
        RegCloseKey(k);
        return rc == ERROR_SUCCESS ? std::string(buf) : "<no value>";
    }

    TestProvider m_provider;
};

// ---- service control manager ----

TEST_F(Win32System, ServiceStartAndStopPassThroughPendingAndPersist)
{
    // The last number, 500, comes back as dwWaitHint while a start is pending. It also gives the
    // checks below time to see the pending state before the timer settles it.
    m_provider.services = {{"QnMediaServer", SERVICE_DEMAND_START, SERVICE_STOPPED, false, false, 500}};
    QnSetSystemProvider(&m_provider);

    SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(scm, nullptr);
    // The lower-case name finds the service, so the lookup ignores case, while the change record
    // further down carries the provider's spelling.
    SC_HANDLE svc = OpenServiceA(scm, "qnmediaserver", SERVICE_ALL_ACCESS);
    ASSERT_NE(svc, nullptr);

    SERVICE_STATUS st{};
    ASSERT_TRUE(QueryServiceStatus(svc, &st));
    EXPECT_EQ(st.dwCurrentState, SERVICE_STOPPED);

    ASSERT_TRUE(StartServiceA(svc, 0, nullptr));
    ASSERT_TRUE(QueryServiceStatus(svc, &st));
    EXPECT_EQ(st.dwCurrentState, SERVICE_START_PENDING);
    EXPECT_EQ(st.dwWaitHint, 500u);
    // A service that is still starting counts as running for a second start, yet it does not
    // accept a stop.
    EXPECT_FALSE(StartServiceA(svc, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_ALREADY_RUNNING);
    EXPECT_FALSE(ControlService(svc, SERVICE_CONTROL_STOP, &st));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_CANNOT_ACCEPT_CTRL);

    // The background timer settles it and tells the provider, without a query.
    ASSERT_TRUE(WaitFor([&] {
        // State 4 is SERVICE_RUNNING and start type 3 is SERVICE_DEMAND_START.
        for (const std::string &c : m_provider.Changes())
            if (c == "QnMediaServer:4:3")
                return true;
        return false;
    }));
    EXPECT_EQ(State("QnMediaServer"), SERVICE_RUNNING);

    ASSERT_TRUE(ControlService(svc, SERVICE_CONTROL_STOP, &st));
    EXPECT_EQ(st.dwCurrentState, SERVICE_STOP_PENDING);
    // The stop also passes through a pending state, so the end state has to be polled for before
    // the next stop is tried.
    ASSERT_TRUE(WaitFor([] { return State("QnMediaServer") == SERVICE_STOPPED; }));
    EXPECT_FALSE(ControlService(svc, SERVICE_CONTROL_STOP, &st));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);

    // SERVICE_NO_CHANGE and the null pointers leave the other settings alone; the start type is
    // the one thing changed.
    ASSERT_TRUE(ChangeServiceConfigA(svc, SERVICE_NO_CHANGE, SERVICE_AUTO_START, SERVICE_NO_CHANGE, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(StartServiceA(svc, 0, nullptr));
    ASSERT_TRUE(WaitFor([] { return State("QnMediaServer") == SERVICE_RUNNING; }));
    CloseServiceHandle(svc);
    CloseServiceHandle(scm);

    // The state lives in the registry store: registering again seeds nothing
    // over it, and the key holds what the manager reports.
    QnSetSystemProvider(&m_provider);
    // The provider's list still says stopped and demand start, so running here and auto start
    // below can only come from the stored state.
    EXPECT_EQ(State("QnMediaServer"), SERVICE_RUNNING);
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\QnMediaServer", 0, KEY_READ, &k),
              ERROR_SUCCESS);
    DWORD start = 0, size = sizeof start;
    EXPECT_EQ(RegQueryValueExA(k, "Start", nullptr, nullptr, reinterpret_cast<BYTE *>(&start), &size), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_EQ(start, SERVICE_AUTO_START);
}

TEST_F(Win32System, ServiceFailuresTheWorldCanCause)
{
    // The two flags pick the failure: the first makes status queries fail, the second makes a
    // start time out.
    m_provider.services.push_back({"Hung", SERVICE_AUTO_START, SERVICE_RUNNING, true, false, 0});
    m_provider.services.push_back({"Broken", SERVICE_DEMAND_START, SERVICE_STOPPED, false, true, 0});
    m_provider.services.push_back({"Off", SERVICE_DISABLED, SERVICE_STOPPED, false, false, 0});
    // The fixture registered the provider before these services were added, so it is registered
    // again to seed them.
    QnSetSystemProvider(&m_provider);

    SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
    ASSERT_NE(scm, nullptr);
    SERVICE_STATUS st{};

    EXPECT_EQ(OpenServiceA(scm, "NotInstalled", SERVICE_QUERY_STATUS), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);

    SC_HANDLE hung = OpenServiceA(scm, "Hung", SERVICE_QUERY_STATUS);
    ASSERT_NE(hung, nullptr);
    // The list calls this service running, yet the query fails. Callers therefore have to look at
    // the return value and not at st.
    EXPECT_FALSE(QueryServiceStatus(hung, &st));
    // Opened for queries only: no stop.
    EXPECT_FALSE(ControlService(hung, SERVICE_CONTROL_STOP, &st));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    SC_HANDLE broken = OpenServiceA(scm, "Broken", SERVICE_START | SERVICE_QUERY_STATUS);
    EXPECT_FALSE(StartServiceA(broken, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_REQUEST_TIMEOUT);
    // A start that timed out leaves the service stopped, not stuck in the pending state.
    EXPECT_EQ(State("Broken"), SERVICE_STOPPED);

    SC_HANDLE off = OpenServiceA(scm, "Off", SERVICE_START);
    // The handle carries the right to start; it is the start type that refuses.
    EXPECT_FALSE(StartServiceA(off, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_DISABLED);

    // A service handle is no manager handle, and a closed handle is gone.
    EXPECT_EQ(OpenServiceA(off, "Hung", SERVICE_QUERY_STATUS), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseServiceHandle(off));
    // Closing twice has to be reported as a failure.
    EXPECT_FALSE(CloseServiceHandle(off));
    CloseServiceHandle(broken);
    CloseServiceHandle(hung);
    CloseServiceHandle(scm);

    // Takes effect on the next open, without registering the provider again.
    m_provider.scmAvailable = false;
    EXPECT_EQ(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(OpenSCManagerA("otherhost", nullptr, SC_MANAGER_CONNECT), nullptr);
}

TEST_F(Win32System, WithoutProviderTheDefaultTableAnswers)
{
    // Undoes the fixture's registration, so the answers come from the built-in defaults.
    QnSetSystemProvider(nullptr);
    EXPECT_EQ(State("Wlansvc"), SERVICE_RUNNING);
    EXPECT_EQ(State("WZCSVC"), SERVICE_STOPPED);
    EXPECT_EQ(State("QnMediaServer"), SERVICE_STOPPED);
    EXPECT_EQ(WTSGetActiveConsoleSessionId(), 1u);
    ULONG size = 0;
    // With no adapters even the size query reports ERROR_NO_DATA instead of asking for a buffer.
    EXPECT_EQ(GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, nullptr, &size), ERROR_NO_DATA);
    EXPECT_FALSE(QnIsConnectedToInternet());
}

// ---- adapter keys in the registry ----

TEST_F(Win32System, AdapterKeysFollowTheProvider)
{
    // The order of the list decides the class numbers: the wireless adapter gets 0000 and the
    // wired one 0001.
    m_provider.adapters = {Adapter(kWifiGuid, "Quenor Wireless LAN", "Wi-Fi", 7, QnAdapterKind::Wireless),
                           Adapter(kLanGuid, "Wired Ethernet", "Ethernet", 3, QnAdapterKind::Ethernet)};
    // Brings the adapter keys in the registry in line with the list; the test repeats it after a
    // change and before it reads the keys again.
    QnSystemProviderChanged();

    std::string net = std::string(kQnNetworkKey) + "\\" + kWifiGuid + "\\Connection";
    EXPECT_EQ(RegText(net, "Name"), "Wi-Fi");
    EXPECT_EQ(RegText(net, "PnpInstanceID"), "PCI\\VEN_1234&DEV_7");
    std::string lanSub = QnAdapterClassSubkey(kLanGuid);
    ASSERT_EQ(lanSub, "0001");
    EXPECT_EQ(RegText(std::string(kQnNetClassKey) + "\\" + lanSub, "DriverDesc"), "Wired Ethernet");
    // Found whatever the letter case of the class key's name.
    EXPECT_EQ(RegText("SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002bE10318}\\0000",
                      "NetCfgInstanceId"),
              kWifiGuid);

    // The wireless adapter's configuration-service flags start as the system's
    // and are kept when the program changed them.
    std::string wzc = std::string(kQnWzcInterfacesKey) + "\\" + kWifiGuid;
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, wzc.c_str(), 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    DWORD flags = 0, size = sizeof flags;
    ASSERT_EQ(RegQueryValueExA(k, "ControlFlags", nullptr, nullptr, reinterpret_cast<BYTE *>(&flags), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(flags, kQnWzcWindowsManages);
    // Has to differ from the default, or the check after the next provider change could not tell a
    // kept value from a rewritten one.
    flags = 0x1F;
    RegSetValueExA(k, "ControlFlags", 0, REG_DWORD, reinterpret_cast<BYTE *>(&flags), sizeof flags);
    RegCloseKey(k);
    QnSystemProviderChanged();
    // The wired adapter gets no interface key here; those belong to the wireless one.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kQnWzcInterfacesKey) + "\\" + kLanGuid).c_str(), 0,
                            KEY_READ, &k),
              ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, wzc.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
    // The size is both input and output, so it is set back to the full buffer before each query.
    size = sizeof flags;
    RegQueryValueExA(k, "ControlFlags", nullptr, nullptr, reinterpret_cast<BYTE *>(&flags), &size);
    RegCloseKey(k);
    EXPECT_EQ(flags, 0x1Fu);

    // The wireless adapter leaves, a Bluetooth one comes: the wired adapter
    // keeps its number, the new one takes the free one.
    m_provider.adapters = {Adapter(kLanGuid, "Wired Ethernet", "Ethernet", 3, QnAdapterKind::Ethernet),
                           Adapter(kBtGuid, "Bluetooth Device (PAN)", "Bluetooth", 9, QnAdapterKind::Bluetooth)};
    QnSystemProviderChanged();
    EXPECT_EQ(RegText(net, "Name"), "<no key>");
    // An adapter that is gone has no number, which is reported as an empty string.
    EXPECT_EQ(QnAdapterClassSubkey(kWifiGuid), "");
    EXPECT_EQ(QnAdapterClassSubkey(kLanGuid), "0001");
    // Number 0000 became free with the wireless adapter, so the new adapter takes it instead of
    // 0002.
    EXPECT_EQ(QnAdapterClassSubkey(kBtGuid), "0000");
}

// ---- IP helper and network list ----

TEST_F(Win32System, AdapterAddressesFillTheCallersBuffer)
{
    QnNetAdapter wifi = Adapter(kWifiGuid, "Quenor Wireless LAN", "Wi-Fi", 7, QnAdapterKind::Wireless);
    wifi.ipv4 = {{"192.168.10.2", "255.255.255.0"}, {"10.0.0.9", "255.0.0.0"}, {"not an address", ""}};
    QnNetAdapter lan = Adapter(kLanGuid, "Wired Ethernet", "Ethernet", 3, QnAdapterKind::Ethernet);
    // An adapter that is down is still listed, with its status saying so.
    lan.up = false;
    // No change notice is needed for this call, unlike for the registry keys: it reads the
    // provider's current list.
    m_provider.adapters = {wifi, lan};

    ULONG size = 0;
    // The usual two-step call: without a buffer it fails and stores the needed size, which the
    // next calls build on.
    ASSERT_EQ(GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, nullptr, &size), ERROR_BUFFER_OVERFLOW);
    // More than two bare records, because the names and addresses need room in the same buffer.
    ASSERT_GT(size, 2 * sizeof(IP_ADAPTER_ADDRESSES));
    // One byte short is still too small; the buffer is not written past its end.
    std::vector<BYTE> small(size - 1 + 16, 0xEE);
    ULONG smallSize = size - 1;
    EXPECT_EQ(
        GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, reinterpret_cast<PIP_ADAPTER_ADDRESSES>(small.data()), &smallSize),
        ERROR_BUFFER_OVERFLOW);
    // The failed call writes the needed size back, so a caller can grow its buffer and try again.
    EXPECT_EQ(smallSize, size);

    // The 16 extra bytes hold a pattern behind the stated size. If one of them changes, the call
    // has written further than it was allowed to.
    std::vector<BYTE> buf(size + 16, 0xEE);
    auto *first = reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buf.data());
    ASSERT_EQ(GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, first, &size), ERROR_SUCCESS);
    for (size_t i = size; i < buf.size(); ++i)
        ASSERT_EQ(buf[i], 0xEE) << "written past the size at " << i;

    // Walks the linked records inside buf, so buf has to stay alive and unmoved while these
    // pointers are in use.
    const IP_ADAPTER_ADDRESSES *a = first;
    EXPECT_STREQ(a->AdapterName, kWifiGuid);
    EXPECT_STREQ(a->FriendlyName, "Wi-Fi");
    EXPECT_STREQ(a->Description, "Quenor Wireless LAN");
    EXPECT_EQ(a->IfIndex, 7u);
    EXPECT_EQ(a->IfType, IF_TYPE_IEEE80211);
    EXPECT_EQ(a->OperStatus, IfOperStatusUp);
    EXPECT_EQ(a->PhysicalAddressLength, 6u);
    // The last MAC byte from Adapter: 0x10 * 7 + 5 = 0x75.
    EXPECT_EQ(a->PhysicalAddress[5], 0x75);
    const IP_ADAPTER_UNICAST_ADDRESS *u = a->FirstUnicastAddress;
    ASSERT_NE(u, nullptr);
    EXPECT_STREQ(u->AddressText, "192.168.10.2");
    // The address is held in network byte order, so its first byte in memory is the first number
    // of the text, whatever the byte order of the host.
    EXPECT_EQ(reinterpret_cast<const BYTE *>(&u->Ipv4Address)[0], 192);
    EXPECT_EQ(u->OnLinkPrefixLength, 24);
    ASSERT_NE(u->Next, nullptr);
    EXPECT_EQ(u->Next->OnLinkPrefixLength, 8);
    // The list ends after two entries: the unparsable third was dropped.
    EXPECT_EQ(u->Next->Next, nullptr);

    a = a->Next;
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->FriendlyName, "Ethernet");
    EXPECT_EQ(a->OperStatus, IfOperStatusDown);
    EXPECT_EQ(a->FirstUnicastAddress, nullptr);
    EXPECT_EQ(a->Next, nullptr);
}

TEST_F(Win32System, ArpTableSizeProtocolAndOrder)
{
    // Listed with the higher address first, so that sorting has something to do. The last entry
    // has no valid address and must not be counted.
    m_provider.arp = {{7, "192.168.10.20", {0x02, 0, 0, 0, 0, 0x20}, true},
                      {7, "192.168.10.1", {0x02, 0, 0, 0, 0, 0x01}, false},
                      {7, "bad", {}, true}};
    ULONG size = 0;
    // TRUE asks for a table sorted by address, here and in the call that fills the buffer.
    ASSERT_EQ(GetIpNetTable(nullptr, &size, TRUE), ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buf(size);
    auto *t = reinterpret_cast<PMIB_IPNETTABLE>(buf.data());
    ASSERT_EQ(GetIpNetTable(t, &size, TRUE), ERROR_SUCCESS);
    ASSERT_EQ(t->dwNumEntries, 2u);
    EXPECT_EQ(reinterpret_cast<const BYTE *>(&t->table[0].dwAddr)[3], 1);
    // This entry has false as its last field and is reported as static.
    EXPECT_EQ(t->table[0].dwType, MIB_IPNET_TYPE_STATIC);
    EXPECT_EQ(t->table[1].bPhysAddr[5], 0x20);

    m_provider.arp.clear();
    // An empty table is reported as ERROR_NO_DATA and not as success with zero entries.
    EXPECT_EQ(GetIpNetTable(t, &size, FALSE), ERROR_NO_DATA);
}

TEST_F(Win32System, NetworkConnectionsCarryTheAdapterGuid)
{
    m_provider.adapters = {
        Adapter(kWifiGuid, "Quenor Wireless LAN", "Wi-Fi", 7, QnAdapterKind::Wireless,
                {NLM_CONNECTIVITY_IPV4_LOCALNETWORK, NLM_CONNECTIVITY_IPV4_INTERNET}),
        Adapter("not a guid", "Odd", "Odd", 4, QnAdapterKind::Ethernet, {NLM_CONNECTIVITY_IPV4_INTERNET}),
    };
    std::vector<QnNetworkConnection> cs = QnGetNetworkConnections();
    // The wireless adapter contributes one entry for each of its two connections. The adapter
    // whose guid cannot be parsed contributes none.
    ASSERT_EQ(cs.size(), 2u);
    // 38 characters of a GUID in braces plus the terminating zero make 39, the count the call
    // returns. With room for 38 it returns 0.
    char text[39];
    ASSERT_EQ(StringFromGUID2A(cs[1].adapterId, text, sizeof text), 39);
    EXPECT_STREQ(text, kWifiGuid);
    EXPECT_EQ(cs[1].connectivity, NLM_CONNECTIVITY_IPV4_INTERNET);
    EXPECT_EQ(StringFromGUID2A(cs[1].adapterId, text, 38), 0);
    // The provider's internet field is still false, so the answer comes from the connections
    // marked with internet access.
    EXPECT_TRUE(QnIsConnectedToInternet());

    GUID g{};
    EXPECT_TRUE(GUIDFromStringA("{1b2c3d4e-0000-4000-8000-00000000000a}", &g));
    // Lower-case digits are accepted, but the braces are required.
    EXPECT_FALSE(GUIDFromStringA("1B2C3D4E-0000-4000-8000-00000000000A", &g));
}

// ---- notifications ----

struct Recorder : IMessageTarget {
    struct Msg {
        UINT msg;
        WPARAM w;
        LPARAM l;
        // Copied on delivery, because l points at a record that the layer uses again after enough
        // further raises.
        std::string name; // the interface name of a device change
    };
    std::vector<Msg> got;
    LRESULT HandleWindowMessage(UINT msg, WPARAM w, LPARAM l) override
    {
        std::string name;
        // A device change may come without data, so l is tested before it is read as a record.
        if (msg == WM_DEVICECHANGE && l)
            name = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_A *>(l)->dbcc_name;
        got.push_back({msg, w, l, name});
        return 0;
    }
};

class Win32Notify : public Win32System {
protected:
    void SetUp() override
    {
        Win32System::SetUp();
        // The thread that runs the tests is marked as the main one; it also creates the windows
        // and dispatches their messages.
        MarkMainThread();
        for (int i = 0; i < 3; ++i)
            m_hwnd[i] = CreateWindowHandle(&m_rec[i]);
    }
    void TearDown() override
    {
        // The windows refer to the recorders in this fixture, so they go before the fixture does.
        for (HWND h : m_hwnd)
            DestroyWindowHandle(h);
        Win32System::TearDown();
    }
    // Registers window i for device changes of one class. The handle is returned for the tests to
    // check and, if needed, to unregister.
    HDEVNOTIFY Register(int i, const GUID &cls)
    {
        DEV_BROADCAST_DEVICEINTERFACE_A f{};
        f.dbcc_size = 32;
        f.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        f.dbcc_classguid = cls;
        return RegisterDeviceNotificationA(m_hwnd[i], &f, DEVICE_NOTIFY_WINDOW_HANDLE);
    }
    Recorder m_rec[3];
    HWND m_hwnd[3]{};
};

const GUID kLanClass{0xAD498944, 0x762F, 0x11D0, {0x8D, 0xCB, 0x00, 0xC0, 0x4F, 0xC3, 0x35, 0x8C}};
// Made up, to show that a registration for one class does not receive the changes of another.
const GUID kOtherClass{0x12345678, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};

TEST_F(Win32Notify, DeviceChangesReachRegisteredWindowsOfTheClassOnly)
{
    HDEVNOTIFY n0 = Register(0, kLanClass);
    ASSERT_NE(n0, nullptr);
    ASSERT_NE(Register(1, kOtherClass), nullptr);

    // The result is the number of windows reached. Window 1 is registered for another class and
    // window 2 not at all, which leaves one.
    EXPECT_EQ(QnRaiseDeviceChange(false, kLanClass, "\\\\?\\PCI#VEN_1234"), 1);
    // Raising only posts the message; the recorders see it when this thread dispatches.
    DispatchPostedMessages();
    ASSERT_EQ(m_rec[0].got.size(), 1u);
    EXPECT_EQ(m_rec[0].got[0].msg, WM_DEVICECHANGE);
    // The first argument of the raise chooses the event, and false stands for removal.
    EXPECT_EQ(m_rec[0].got[0].w, DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(m_rec[0].got[0].name, "\\\\?\\PCI#VEN_1234");
    EXPECT_TRUE(m_rec[1].got.empty());
    EXPECT_TRUE(m_rec[2].got.empty());

    // The record outlives later raises until the ring comes round.
    auto *rec = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_A *>(m_rec[0].got[0].l);
    // Together with the first raise this makes eleven records, so the ring must hold at least that
    // many for the old pointer to stay readable.
    for (int i = 0; i < 10; ++i)
        QnRaiseDeviceChange(true, kOtherClass, "other");
    EXPECT_STREQ(rec->dbcc_name, "\\\\?\\PCI#VEN_1234");
    EXPECT_EQ(rec->dbcc_devicetype, DBT_DEVTYP_DEVICEINTERFACE);
    DispatchPostedMessages();
    EXPECT_EQ(m_rec[1].got.size(), 10u);

    ASSERT_TRUE(UnregisterDeviceNotification(n0));
    EXPECT_FALSE(UnregisterDeviceNotification(n0));
    // With the registration gone no window is left for this class, so nothing is posted and the
    // recorder's count stays at one.
    EXPECT_EQ(QnRaiseDeviceChange(true, kLanClass, "x"), 0);
    DispatchPostedMessages();
    EXPECT_EQ(m_rec[0].got.size(), 1u);

    // Not a window of this process, not a device-interface filter.
    DEV_BROADCAST_DEVICEINTERFACE_A f{};
    f.dbcc_size = 32;
    f.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    EXPECT_EQ(RegisterDeviceNotificationA(reinterpret_cast<HANDLE>(0x1234), &f, 0), nullptr);
    // A filter of another type is refused even though the window is valid.
    f.dbcc_devicetype = 2;
    EXPECT_EQ(RegisterDeviceNotificationA(m_hwnd[2], &f, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
}

TEST_F(Win32Notify, SessionChangesReachRegisteredWindowsPowerReachesAll)
{
    ASSERT_TRUE(WTSRegisterSessionNotification(m_hwnd[1], NOTIFY_FOR_THIS_SESSION));
    // Registering the same window twice does not double its messages: the raise below reaches one
    // window, and a single unregister ends it.
    ASSERT_TRUE(WTSRegisterSessionNotification(m_hwnd[1], NOTIFY_FOR_THIS_SESSION));
    // The session id is read from the provider at the time of the call, so changing the field is
    // enough.
    m_provider.console = 5;
    EXPECT_EQ(WTSGetActiveConsoleSessionId(), 5u);
    EXPECT_EQ(QnRaiseSessionChange(WTS_CONSOLE_CONNECT, 5), 1);
    DispatchPostedMessages();
    ASSERT_EQ(m_rec[1].got.size(), 1u);
    EXPECT_EQ(m_rec[1].got[0].msg, WM_WTSSESSION_CHANGE);
    EXPECT_EQ(m_rec[1].got[0].w, WTS_CONSOLE_CONNECT);
    EXPECT_EQ(m_rec[1].got[0].l, 5);
    EXPECT_TRUE(m_rec[0].got.empty());

    ASSERT_TRUE(WTSUnRegisterSessionNotification(m_hwnd[1]));
    EXPECT_EQ(QnRaiseSessionChange(WTS_CONSOLE_DISCONNECT, 5), 0);

    // A destroyed window is skipped; every other window of the process hears it.
    DestroyWindowHandle(m_hwnd[0]);
    // Cleared so that TearDown does not pass on the handle of a window that is already destroyed.
    m_hwnd[0] = nullptr;
    // Power messages need no registration: of the three windows two are left, and both are
    // reached.
    EXPECT_EQ(QnRaisePowerBroadcast(PBT_APMSUSPEND), 2);
    DispatchPostedMessages();
    EXPECT_TRUE(m_rec[0].got.empty());
    ASSERT_EQ(m_rec[2].got.size(), 1u);
    EXPECT_EQ(m_rec[2].got[0].msg, WM_POWERBROADCAST);
    EXPECT_EQ(m_rec[2].got[0].w, PBT_APMSUSPEND);
    // Window 1 has also recorded the earlier session change, so its latest message is the one to
    // check.
    EXPECT_EQ(m_rec[1].got.back().w, PBT_APMSUSPEND);
}

// ---- shell ----

class Win32Shell : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        // Two folders side by side: app plays the program folder, and outside holds a file that
        // must not be reachable from it, either by ".." or through a link.
        m_dir = m_tmp / "app";
        fs::create_directories(m_dir + "/Help");
        fs::create_directories(m_tmp / "outside");
        // One name is full of characters that a shell would act on, to show that it is treated as
        // plain text.
        for (const char *f : {"/QnUI_en.chm", "/Help/guide.html", "/a;b $(rm -rf x) `y`.chm", "/tool"})
            w32test::WriteFile(m_dir + f, "x");
        w32test::WriteFile(m_tmp / "outside/secret.txt", "x");
        // Gets no execute permission, unlike tool, so it exists but cannot be run as a program.
        w32test::WriteFile(m_dir + "/plain.txt", "x");
        ::chmod((m_dir + "/tool").c_str(), 0755);
        // Both links lie inside the program folder but lead out of it, so checking the path text
        // alone would not be enough.
        fs::create_symlink(m_tmp / "outside/secret.txt", m_dir + "/link.txt");
        fs::create_symlink(m_tmp / "outside", m_dir + "/outlink");
    }
    TempDir m_tmp;
    std::string m_dir;
};

TEST_F(Win32Shell, OnlyWebLinksAndFilesOfTheProgramFolderOpen)
{
    struct Case {
        // A leading '@' in file stands for the absolute path of the program folder; a path without
        // it is passed as written.
        const char *op, *file, *params;
        UINT error;
        std::string target; // "" : the file itself; "@..." : a file of the folder
    };
    // The first six cases are accepted: web links pass through unchanged, and backslashes in file
    // names become slashes. The others are refused for their scheme, a blank or line break in the
    // link, a place outside the folder, a verb other than open, or extra parameters. A folder is
    // refused as well. A missing file and an empty name give SE_ERR_FNF instead of an access
    // error.
    const Case cases[] = {
        {"open", "http://www.example.com/", nullptr, 0, "http://www.example.com/"},
        {nullptr, "HTTPS://example.com/a?b=c;d&e=$(f)", "", 0, "HTTPS://example.com/a?b=c;d&e=$(f)"},
        {"open", "@QnUI_en.chm", nullptr, 0, "@QnUI_en.chm"},
        {"open", "@Help\\guide.html", nullptr, 0, "@Help/guide.html"},
        {"open", "Help\\guide.html", nullptr, 0, "@Help/guide.html"},
        {"open", "@a;b $(rm -rf x) `y`.chm", nullptr, 0, "@a;b $(rm -rf x) `y`.chm"},
        {"open", "file:///etc/passwd", nullptr, SE_ERR_ACCESSDENIED, ""},
        {"open", "javascript:alert(1)", nullptr, SE_ERR_ACCESSDENIED, ""},
        {"open", "C:\\Windows\\notepad.exe", nullptr, SE_ERR_ACCESSDENIED, ""},
        {"open", "mailto:a@b.c", nullptr, SE_ERR_ACCESSDENIED, ""},
        {"open", "http://", nullptr, SE_ERR_ACCESSDENIED, ""},
        {"open", "http://example.com/a b", nullptr, SE_ERR_ACCESSDENIED, ""},
        {"open", "http://example.com/\n--x", nullptr, SE_ERR_ACCESSDENIED, ""},
        {"open", "/etc/passwd", nullptr, SE_ERR_ACCESSDENIED, ""},
        {"open", "../outside/secret.txt", nullptr, SE_ERR_ACCESSDENIED, ""},
        {"open", "@Help/../../outside/secret.txt", nullptr, SE_ERR_ACCESSDENIED, ""},
        {"open", "link.txt", nullptr, SE_ERR_ACCESSDENIED, ""},
        {"open", "outlink/secret.txt", nullptr, SE_ERR_ACCESSDENIED, ""},
        {"open", "Help", nullptr, SE_ERR_ACCESSDENIED, ""},
        {"open", "missing.chm", nullptr, SE_ERR_FNF, ""},
        {"print", "@QnUI_en.chm", nullptr, SE_ERR_ACCESSDENIED, ""},
        {"runas", "http://www.example.com/", nullptr, SE_ERR_ACCESSDENIED, ""},
        {"open", "http://www.example.com/", "--new-window", SE_ERR_ACCESSDENIED, ""},
        {"open", "", nullptr, SE_ERR_FNF, ""},
    };
    for (const Case &c : cases) {
        std::string file = c.file;
        if (file[0] == '@')
            file = m_dir + "/" + file.substr(1);
        SCOPED_TRACE(file);
        QnShellTarget t = QnCheckShellTarget(c.op, file.c_str(), c.params, m_dir);
        EXPECT_EQ(t.error, c.error);
        if (c.error == 0) {
            // Expands the '@' as was done for the input; a target without it is compared as it
            // stands.
            std::string want = c.target[0] == '@' ? m_dir + "/" + c.target.substr(1) : c.target;
            EXPECT_EQ(t.target, want);
        }
    }
}

TEST_F(Win32Shell, CommandLinesSplitByTheSystemRules)
{
    struct Case {
        const char *line;
        std::vector<std::string> args;
    };
    // Backslashes matter only before a quote. Two of them give one backslash and leave the quote
    // its meaning, so a\\"b c" becomes a\b c; three give a backslash and a literal quote. Inside
    // quotes a doubled quote gives one quote. An open quote runs to the end of the line, and a
    // blank line gives no arguments.
    const Case cases[] = {
        {R"("QnUIReLaunch.exe" QnUI "Quenor Config Utility")", {"QnUIReLaunch.exe", "QnUI", "Quenor Config Utility"}},
        {R"(QnUIReLaunch.exe QnUI "Title" ApUI.exe)", {"QnUIReLaunch.exe", "QnUI", "Title", "ApUI.exe"}},
        {R"(  "C:\Program Files\x.exe"  a\b "c d"e)", {"C:\\Program Files\\x.exe", "a\\b", "c de"}},
        {R"(p a\"b a\\"b c" a\\\"b)", {"p", "a\"b", "a\\b c", "a\\\"b"}},
        {R"(p "a ""quoted"" word" ; $(x) `y` | z)", {"p", "a \"quoted\" word", ";", "$(x)", "`y`", "|", "z"}},
        {R"(p "unterminated arg)", {"p", "unterminated arg"}},
        {"   ", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(QnSplitCommandLine(c.line), c.args);
    }
}

TEST_F(Win32Shell, ProgramsComeFromTheProgramFolderOnly)
{
    struct Case {
        std::string name;
        UINT error;
    };
    // A name ending in ".exe" finds the file without that ending, and a backslash works as a
    // separator. A name that leads into a subfolder or out of the program folder gives
    // ERROR_PATH_NOT_FOUND, while one simply not there gives ERROR_FILE_NOT_FOUND.
    const Case cases[] = {
        {"tool", 0},
        {"TOOL.EXE", ERROR_FILE_NOT_FOUND}, // names are case-sensitive here
        {"tool.exe", 0},
        {m_dir + "/tool", 0},
        {m_dir + "\\tool.exe", 0},
        {"plain.txt", ERROR_BAD_FORMAT},
        {"missing", ERROR_FILE_NOT_FOUND},
        {"Help/guide.html", ERROR_PATH_NOT_FOUND},
        {"../outside/secret.txt", ERROR_PATH_NOT_FOUND},
        {"/bin/sh", ERROR_PATH_NOT_FOUND},
        {"link.txt", ERROR_PATH_NOT_FOUND},
        {"..", ERROR_FILE_NOT_FOUND},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QnProgramPath p = QnResolveProgram(c.name, m_dir);
        EXPECT_EQ(p.error, c.error);
        if (c.error == 0) {
            // The expected path is made canonical because the temporary folder may itself be
            // reached through a link.
            EXPECT_EQ(p.path, std::filesystem::canonical(m_dir + "/tool").string());
        }
    }
}

class Win32ShellRun : public UserFolders {};

TEST_F(Win32ShellRun, WinExecStartsTheProgramWithItsArgumentsAsGiven)
{
    // The helper beside the test program signals the event it is named.
    const char *name = "ev;$(touch x) `y` a|b";
    HANDLE ev = CreateEventA(nullptr, FALSE, FALSE, name);
    ASSERT_NE(ev, nullptr);
    // The quotes keep the name a single argument despite its blanks.
    std::string cmd = std::string("qnw32_helper.exe event-signal \"") + name + "\"";
    UINT rc = WinExec(cmd.c_str(), SW_MINIMIZE);
    // WinExec reports success with a value above 31; smaller values are error codes, as in the
    // checks at the end.
    EXPECT_GT(rc, 31u);
    EXPECT_EQ(WaitForSingleObject(ev, 10000), WAIT_OBJECT_0);
    CloseHandle(ev);

    EXPECT_EQ(WinExec("/bin/sh -c true", SW_MINIMIZE), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(WinExec("no_such_program", SW_MINIMIZE), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(WinExec("", SW_MINIMIZE), 0u);
}

// A started program may outlive this process: it is not this process's
// child, and no thread of this process waits for it while it runs.
TEST_F(Win32ShellRun, NoThreadWaitsForAStartedProgram)
{
    // On Linux this folder has one entry per thread of the process, so the number of entries is
    // the number of threads.
    const auto threads = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                             std::filesystem::directory_iterator{});
    };
    HANDLE running = CreateEventA(nullptr, FALSE, FALSE, "program-runs");
    HANDLE end = CreateEventA(nullptr, FALSE, FALSE, "program-ends");
    ASSERT_TRUE(running && end);
    // Counted after both events exist, so that nothing their creation may start is mistaken for a
    // waiting thread.
    const auto before = threads();
    ASSERT_GT(WinExec("qnw32_helper.exe event-wait program-runs program-ends", SW_MINIMIZE), 31u);
    // The helper signals once it runs and then waits for the second event, so the count below is
    // taken while the program is still alive.
    ASSERT_EQ(WaitForSingleObject(running, 10000), WAIT_OBJECT_0) << "the program did not start";
    EXPECT_EQ(threads(), before);
    SetEvent(end);
    CloseHandle(running);
    CloseHandle(end);
}

TEST(Win32Wow64, ANativeProcessHasNoRedirection)
{
    // Starts as a non-null value, so that the null checked below must have been written by the
    // call.
    PVOID old = reinterpret_cast<PVOID>(1);
    EXPECT_FALSE(Wow64DisableWow64FsRedirection(&old));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
    EXPECT_EQ(old, nullptr);
    EXPECT_FALSE(Wow64EnableWow64FsRedirection(TRUE));
    // Starts as TRUE for the same reason: the expected FALSE has to come from the call.
    BOOL wow = TRUE;
    EXPECT_TRUE(IsWow64Process(GetCurrentProcess(), &wow));
    EXPECT_FALSE(wow);
}

} // namespace
