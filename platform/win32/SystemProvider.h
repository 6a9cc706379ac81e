#pragma once
// The seam through which the simulated world answers system questions: the
// machine's network adapters, their connections' connectivity, the ARP table,
// the installed services and the console session.
//
// The world derives from ISystemProvider, overrides what it simulates and
// registers the object with QnSetSystemProvider. Without a provider the
// services answer as a machine with no adapters, no Internet, no ARP entries,
// console session 1, and the service table of QnDefaultServices().
//
// Calls into the provider come from any thread, while no lock of this library
// is held, so a provider may call back into these services. The provider
// guards its own state. Every answer is a copy; nothing points into the
// provider's state after the call returns.
#include "Types.h"

#include <string>
#include <vector>

enum class QnAdapterKind : int {
    Wireless = 0,    // a wireless LAN adapter
    VirtualWiFi = 1, // the virtual Wi-Fi miniport (hosted network)
    Bluetooth = 2,   // a Bluetooth personal-area-network adapter
    Ethernet = 3,    // anything wired
};

// Connectivity bits of one network connection, the network list manager's.
constexpr DWORD NLM_CONNECTIVITY_DISCONNECTED = 0x0000;
constexpr DWORD NLM_CONNECTIVITY_IPV4_NOTRAFFIC = 0x0001;
constexpr DWORD NLM_CONNECTIVITY_IPV6_NOTRAFFIC = 0x0002;
constexpr DWORD NLM_CONNECTIVITY_IPV4_SUBNET = 0x0010;
constexpr DWORD NLM_CONNECTIVITY_IPV4_LOCALNETWORK = 0x0020;
constexpr DWORD NLM_CONNECTIVITY_IPV4_INTERNET = 0x0040;
constexpr DWORD NLM_CONNECTIVITY_IPV6_SUBNET = 0x0100;
constexpr DWORD NLM_CONNECTIVITY_IPV6_LOCALNETWORK = 0x0200;
constexpr DWORD NLM_CONNECTIVITY_IPV6_INTERNET = 0x0400;

struct QnIPv4Entry {
    std::string address; // dotted text, "192.168.10.2"
    std::string mask;    // dotted text, "255.255.255.0"
};

struct QnNetAdapter {
    // The adapter's GUID text, upper case with braces:
    // "{1B2C3D4E-0000-4000-8000-00000000000A}". Adapters are told apart by it.
    std::string guid;
    std::string description;    // the driver's description (DriverDesc)
    std::string connectionName; // the connection's name as the system shows it
    std::string pnpInstanceId;  // e.g. "PCI\\VEN_1234&DEV_5678\\4&1A2B"
    BYTE mac[6] = {};
    std::vector<QnIPv4Entry> ipv4;
    DWORD ifIndex = 0; // interface index, unique among the adapters, not 0
    QnAdapterKind kind = QnAdapterKind::Ethernet;
    bool up = false;
    // One entry per network connection on this adapter (NLM_CONNECTIVITY_*
    // bits each); an adapter may carry several connections, or none.
    std::vector<DWORD> connections;
};

// One row of the IP-to-MAC (ARP) table.
struct QnArpEntry {
    DWORD ifIndex = 0;
    std::string address; // dotted text
    BYTE mac[6] = {};
    bool dynamic = true; // false: a static entry
};

// One display mode of the primary display.
struct QnDisplayMode {
    DWORD width = 0;
    DWORD height = 0;
    DWORD bitsPerPixel = 32;
    DWORD frequency = 60; // Hz
};

// Service states and start types, the service control manager's numbers.
constexpr DWORD SERVICE_STOPPED = 1;
constexpr DWORD SERVICE_START_PENDING = 2;
constexpr DWORD SERVICE_STOP_PENDING = 3;
constexpr DWORD SERVICE_RUNNING = 4;
constexpr DWORD SERVICE_CONTINUE_PENDING = 5;
constexpr DWORD SERVICE_PAUSE_PENDING = 6;
constexpr DWORD SERVICE_PAUSED = 7;

constexpr DWORD SERVICE_BOOT_START = 0;
constexpr DWORD SERVICE_SYSTEM_START = 1;
constexpr DWORD SERVICE_AUTO_START = 2;
constexpr DWORD SERVICE_DEMAND_START = 3;
constexpr DWORD SERVICE_DISABLED = 4;

// A service the simulated machine has installed. Its start type and state
// persist in the registry store, under kQnServicesKey\<name>; these values
// only seed a service that has no key there yet.
struct QnServiceConf {
    std::string name;                       // matched without regard to letter case
    DWORD startType = SERVICE_DEMAND_START; // seed
    DWORD state = SERVICE_STOPPED;          // seed: SERVICE_STOPPED or SERVICE_RUNNING
    bool queryFails = false;                // status queries of this service fail
    bool startFails = false;                // StartService fails (the service stays stopped)
    DWORD pendingMs = 200;                  // how long a start or stop stays pending
};

class ISystemProvider {
public:
    virtual ~ISystemProvider() = default;

    // Network adapters, in the order the system lists them.
    virtual std::vector<QnNetAdapter> Adapters() { return {}; }

    // Whether the machine reaches the Internet at all.
    virtual bool InternetReachable() { return false; }

    virtual std::vector<QnArpEntry> ArpTable() { return {}; }

    // False: the service control manager cannot be opened (access denied).
    virtual bool ServiceManagerAvailable() { return true; }

    // The installed services. A name missing here is not installed, whatever
    // the registry store holds for it.
    virtual std::vector<QnServiceConf> Services();

    // Called after a service's state or start type changed (also when a
    // pending state settled); from any thread.
    virtual void ServiceChanged(const std::string &name, DWORD state, DWORD startType)
    {
        (void)name;
        (void)state;
        (void)startType;
    }

    // The session attached to the physical console.
    virtual DWORD ActiveConsoleSessionId() { return 1; }

    // The address a socket of this machine bound to "any local address"
    // takes: the machine's own address on the loopback network, so several
    // simulated machines share one host without their ports colliding.
    virtual std::string LocalAddress() { return "127.0.0.1"; }

    // The primary display's modes, the current one first.
    virtual std::vector<QnDisplayMode> DisplayModes() { return {{1920, 1080, 32, 60}, {1280, 720, 32, 60}}; }

    // What keeps the machine from being as it was described, in words (the
    // simulated world's refused description); empty when nothing does.
    virtual std::string SetupProblem() { return {}; }
};

// The table used when there is no provider, for providers that add to it:
// "Wlansvc" (automatic, running), "WZCSVC" (on demand, stopped) and the
// media server named by [Service] ServiceName of QnMediaServer.ini beside the
// executable, default "QnMediaServer" (on demand, stopped).
std::vector<QnServiceConf> QnDefaultServices();

// Registers the provider (null: none). The object must outlive its
// registration. Registering writes the adapters' network-connection and
// adapter-class keys into the registry store and seeds missing service keys.
void QnSetSystemProvider(ISystemProvider *provider);
ISystemProvider *QnGetSystemProvider();

// The provider's SetupProblem(); empty without a provider. A program shows
// it to its user at start.
std::string QnSystemSetupProblem();

// The world calls this after its adapters or services changed: the registry
// keys are written anew (keys of adapters that are gone are removed).
void QnSystemProviderChanged();

// The name of the adapter's numbered subkey under kQnNetClassKey ("0003"),
// matched by its GUID text without regard to letter case; empty when the
// adapter has none.
std::string QnAdapterClassSubkey(const std::string &guid);

// The registry paths the adapter and service keys live under
// (HKEY_LOCAL_MACHINE). An adapter has kQnNetworkKey\<GUID>\Connection with
// the values Name and PnpInstanceID, and a numbered subkey of kQnNetClassKey
// with NetCfgInstanceId and DriverDesc.
constexpr const char *kQnNetworkKey =
    "SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
constexpr const char *kQnNetClassKey =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
constexpr const char *kQnServicesKey = "SYSTEM\\CurrentControlSet\\Services";
// The wireless configuration service's per-interface keys: <GUID> of each
// wireless adapter gets "ControlFlags" (REG_DWORD) = kQnWzcWindowsManages when
// it has none yet; the value is never overwritten, nor removed with the adapter.
constexpr const char *kQnWzcInterfacesKey = "SOFTWARE\\Microsoft\\WZCSVC\\Parameters\\Interfaces";
constexpr DWORD kQnWzcWindowsManages = 0x8000;
