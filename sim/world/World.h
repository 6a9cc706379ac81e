#pragma once
// The simulated world: one object per process, shared by the stand-in
// libraries, described by a scenario file (Scenario.h says what it holds).
//
// The scenario is QNSIM_SCENARIO when that is set, else QnSim.ini beside the
// executable; a missing QnSim.ini gives one adapter and no access points,
// a missing QNSIM_SCENARIO file is refused as one that cannot be read. A
// damaged file is refused with its name and line on standard error; the world
// then has no adapter, so the library answers as an absent adapter.
//
// State lives under one lock (Lock()). Asynchronous work runs on the world's
// own thread, "the library's thread": timed steps of the scan and of the
// connection engine, and the delivery of call-backs, scan completions and
// window messages, which always run with no lock held, in the order they were
// queued, so a call-back may call any entry point.
//
// Connection engine (one link), started by Connect():
//   Associating   after AssociateMs: the AP is looked for by SSID (or BSSID)
//                 and network type among the APs in range. None: link down
//                 (linkState 1), retried every RetryMs while the profile is
//                 wanted. Security the AP does not offer: association failure
//                 (linkState 6, call-back LINK_DOWN); a wrong shared WEP key:
//                 linkState 5, LINK_DOWN. Otherwise call-backs START (802.1X
//                 only), LINK_UP.
//   Authenticating  802.1X: AUTHENTICATING, then after AuthMs
//                 AUTHENTICATED (EAP-FAST first provisions a PAC: PAC_AID_INFO,
//                 FAST_SAVE_PAC, FAST_PROVISIONING_SUCCESS; or asks for the
//                 kept one with FAST_LOAD_PAC, and a wrong answer is
//                 INVALID_PAC_OPAQUE and a new PAC), or CLIENT_IDENTITY_REJECTED (unknown
//                 identity, wrong password or method), or after EapTimeoutMs
//                 AUTH_TIMEOUT when the AP's server does not answer; a user
//                 who must change the password gets CHANGE_PASSWORD_REQUEST
//                 (the answer in out is checked), waits PasswordChangeMs
//                 for QNWL_WriteIDnPasswd, then CHANGE_PASSWORD_SUCCESS
//                 (AUTH_TIMEOUT when none came).
//                 Pre-shared key: the 4-way handshake after AuthMs; a wrong
//                 key is linkState 8 and LINK_DOWN.
//   Connected     PORT_SECURED (secured links), MEDIA_CONNECT; status 3. A
//                 wrong key on an open-system WEP link associates but every
//                 frame fails: ICV_ERROR, and no address.
//   Addressed     after DhcpMs the AP's DHCP server gives .100 + n of its
//                 subnet; message 1037 (connect complete) to the library's
//                 window. A renewal (QNWL_RenewIPAddr) of that lease keeps
//                 it and reports nothing.
//   Roaming       while connected, another AP of the same SSID and
//                 security that is RoamMargin dB stronger for RoamMs takes
//                 the link over: LINK_UP (802.1X: AUTHENTICATING), and for a
//                 WPA-class link after AuthMs the new keys (802.1X:
//                 AUTHENTICATED), then PORT_SECURED, MEDIA_CONNECT; the
//                 address stays.
//   Lost          the AP vanished, moved away or fell below -90 dBm, the
//                 radio went off, the adapter was unplugged or the machine
//                 suspended: MEDIA_DISCONNECT, LINK_DOWN, status 2; the
//                 wanted profile is tried again every RetryMs.
// Encryption status (WLAN_STATUS): while a profile is wanted, the status
// names its network and cipher as a driver does; a TKIP or AES cipher reads
// "key absent" until its keys are in place: through the search, association,
// 802.1X and the handshake, after a failed attempt and through the new
// handshake of a roam. Open reads none and WEP reads WEP throughout. With no
// profile wanted the status names no network and no cipher.
// Scan: SiteSurveyScan starts it; after ScanMs the APs heard (-90 dBm and
// up) on channels the wireless mode allows make the scan list, each with its
// signal changed by up to SignalJitter dB and each left out with its
// ScanMiss chance (draws seeded by the scenario's Seed), and each waiting
// completion call-back is called once.
// 802.1X: the AP's EapUser entries say who may join by which method and
// inner method; MD5 yields no keys, so it joins only WEP networks; a profile
// that checks the server certificate must name the AP's server and its
// issuer; password mode 2 uses the logon credentials, mode 3 only what
// QNWL_WriteIDnPasswd gave. QNWL_WriteIDnPasswd after a rejected identity
// starts the authentication again.
#include "platform/win32/SocketServer.h"
#include "platform/win32/SystemProvider.h"
#include "platform/win32/Types.h"
#include "sdk/QnWLAPI.h"
#include "sim/world/HotspotState.h"
#include "sim/world/P2pState.h"
#include "sim/world/Radio.h"
#include "sim/world/RadioSettings.h"
#include "sim/world/Scenario.h"
#include "sim/world/SoftApState.h"
#include "sim/world/WfdState.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace sim {

enum class Phase { Idle, Associating, Authenticating, AwaitPassword, Connected, Failed };

struct Link {
    Phase phase = Phase::Idle;
    bool wanted = false; // a profile is set and is to be kept connected
    WLANPROFILE profile{};
    unsigned attempt = 0; // changes with every new attempt; stale steps see it
    std::string apName;
    std::array<BYTE, 6> bssid{};
    ULONG linkState = 1; // WLAN_STATUS::linkState
    bool addressed = false;
    std::array<BYTE, 4> ip{};
    std::array<BYTE, 4> mask{};
    ULONGLONG connectedAt = 0; // tick of the connection
    ULONGLONG counterBase = 0; // tick the counters were last reset
    bool icvError = false;
    bool wapiRunning = false;
    ULONGLONG wapiStarted = 0;
    std::string changeUser; // identity whose password change is pending
    // Credentials given with QNWL_WriteIDnPasswd for this link (password
    // mode 3, and the retry after a rejected identity).
    bool credentialsGiven = false;
    std::string givenIdentity;
    std::string givenPassword;
    bool rejected = false; // the last authentication rejected the identity
    // Roaming: the stronger AP of the same network and since when it is.
    std::string roamTo;
    ULONGLONG roamSince = 0;
    // A roam runs the key exchange again with the new AP; until it is done
    // the link's keys are not in place. `roams` tells a stale step.
    bool rekeying = false;
    unsigned roams = 0;
    // Set when Hotspot 2.0's network selection made the link.
    Hs20Link hs20;
};

struct ApState {
    AccessPointConf conf;
    ULONGLONG pbcUntil = 0; // its push button was pressed; the walk time ends then
};

// What the station is in a WPS run.
enum class WpsRole {
    Enrollee,         // obtains a network's credentials
    Registrar,        // configures an access point with its device PIN
    ExternalRegistrar // configures an enrollee through the AP it is linked with
};

// The other side of a WPS exchange as the run found it: an access point, an
// enrollee of the external registrar or, for Wi-Fi Direct, a peer device.
struct WpsPeer {
    std::string name;
    std::array<BYTE, 6> bssid{};
    std::string ssid;
    int channel = 0;
    bool registrar = true; // takes an enrollee's PIN; without one it answers M2D
    bool locked = false;   // its setup is locked: a registrar is refused
    std::string pin;       // the PIN it holds
};

// The statuses an exchange passes through once the peer is found, cut at the
// failure the PINs make; a failure shows for the hold time and the run then
// ends with EAP_FAILED. Callback entries (201 to 224) are raised, not shown.
struct WpsStep {
    ULONG status = 0;   // STATUS_WPS_ (or 44, 45, 257 to 267, 513 to 516)
    DWORD callback = 0; // an external-registrar call-back instead, when not 0
};
std::vector<WpsStep> WpsExchange(WpsRole role, bool pinRun, const std::string &pin, const WpsPeer &peer);
// The name of a status code in the journal ("EAP_M4_RECEIVED"), "-" when it has none.
const char *WpsStatusName(ULONG status);

// One WPS run (the station's, or one a Wi-Fi Direct exchange makes with its
// peer). It looks for its peer (search), then walks the exchange's steps one
// step period apart; every status it takes is kept in its history and
// journalled. A new run, or a stop, makes the steps of the old one stale.
struct WpsRun {
    bool running = false;
    bool pin = false;
    bool hardware = false;         // the adapter's own button started it
    const char *label = "station"; // its name in the journal
    WpsRole role = WpsRole::Enrollee;
    std::string pinDigits;
    ULONG status = 0;           // STATUS_WPS_
    std::vector<ULONG> history; // every status of the run, in order
    unsigned run = 0;
    std::string apName; // the peer of the exchange
    WPS_PROFILE result{};
    int channel = 0;
    ULONGLONG started = 0;
    std::array<BYTE, 6> bssid{}; // the peer asked for (PIN runs), zero for any
    std::string ssid;
    bool linkUp = false; // the exchange's association stands (LINK_UP to the end)
    std::vector<WpsStep> steps;
    size_t next = 0;
    // Looks for the peer: true with the peer when found; false while it
    // keeps looking (the search may show a status such as 257 or 258).
    std::function<bool(WpsRun &, WpsPeer &)> search;
    // Whether the peer is still there during the exchange.
    std::function<bool(WpsRun &)> present;
    // At CONFIGURED: fills result (and changes the peer a registrar
    // configures); false when the peer refused the data (INVALID_DATA).
    std::function<bool(WpsRun &)> configured;
};

// A device the external registrar may configure, as the world keeps it.
struct EnrolleeState {
    EnrolleeConf conf;
    ULONGLONG pbcUntil = 0; // its push button is pressed until then
    bool configured = false;
    WPS_CREDENTIAL credential{}; // what it received
};

// The external registrar the station runs through the AP it is linked with.
struct ExtRegState {
    bool running = false;
    std::string apName;
    bool useList = false;
    bool selected = false;
    std::array<BYTE, 6> selectedMac{};
};

struct AdapterState {
    AdapterConf conf;
    bool present = true;
    bool enabled = true;
};

// A simulated device of a list (peers, displays) by its scenario name or by
// its MAC; null when there is none.
template <class Device>
Device *DeviceNamed(std::vector<Device> &devices, const std::string &name)
{
    for (Device &d : devices)
        if (d.conf.name == name)
            return &d;
    return nullptr;
}

template <class Device>
Device *DeviceWithMac(std::vector<Device> &devices, const BYTE *mac)
{
    for (Device &d : devices)
        if (std::equal(d.conf.mac.begin(), d.conf.mac.end(), mac))
            return &d;
    return nullptr;
}

class World : public ISystemProvider {
public:
    static constexpr int kDefaultWinOS = 51;
    static constexpr int kDefaultWinType = 51;

    struct State {
        Scenario sc;
        std::string path;
        std::string error; // the damaged scenario's message
        unsigned generation = 0;

        bool initialised = false;
        bool deinitialised = false; // by QNWL_DeInitial, until the next QNWL_Initial
        HWND msgWnd = nullptr;
        PFN_QNWL_CALLBACK callback = nullptr;
        HWND appWnd = nullptr;

        std::vector<AdapterState> adapters;
        int selected = -1; // index of the adapter QNWL_AdapterSelect bound
        bool hwRadio = true;
        bool suspended = false;
        DWORD session = 1;

        std::vector<ApState> aps;
        Link link;

        bool scanning = false;
        std::vector<PFN_QNWL_SCAN_FINISHED> scanWaiters;
        std::vector<BYTE> scanList;  // the last completed scan, NDIS layout
        std::mt19937 random;         // the scans' draws, seeded by the scenario
        bool repositoryStale = true; // the next QNWL_CheckBssidRepositTime says replace
        std::map<std::string, int> notReadyLeft;
        std::set<std::string> held; // entry points whose calls wait for a release
        std::map<ULONG, std::vector<BYTE>> oids;
        ULONG driverOpMode = 0; // the mode the driver runs in (the stored one may differ)
        WpsRun wps;             // the station's
        WpsRun wifiDirectWps;   // a Wi-Fi Direct exchange's
        unsigned wpsRuns = 0;
        bool hwPbcPressed = false;            // the adapter's own WPS button, until read
        bool wpsReconfigure = false;          // a configured AP takes the registrar's credentials
        std::array<BYTE, 6> wpsParsedBssid{}; // the entry QNWL_ParseInfoElement read last
        std::vector<EnrolleeState> enrollees;
        ExtRegState extreg;
        radio::RadioState radio; // what the driver keeps of the radio settings (RadioModel.cpp)
        SoftApState softAp;      // the soft access point and the stations around it (SoftAp.h)
        P2pState p2p;
        WfdState wfd;   // Wi-Fi Display devices, TDLS links and events (Wfd.h)
        Hs20State hs20; // HS20.dll's lists and selection (Hotspot.h)
    };

    // Holds the world's lock for its life.
    class Locked {
    public:
        Locked(std::mutex &m, State &s) : m_lock(m), m_state(&s) {}
        State *operator->() { return m_state; }
        State &operator*() { return *m_state; }
        // Before a wait that the world's thread must not be kept from.
        void Unlock() { m_lock.unlock(); }

    private:
        std::unique_lock<std::mutex> m_lock;
        State *m_state;
    };

    // Created, the scenario read and the control socket opened, on first use.
    static World &Instance();

    // Reads the scenario again (QNSIM_SCENARIO is looked up anew) and starts
    // from a fresh state; pending steps are dropped.
    void Reload();

    std::string ScenarioPath() const;
    int WinOS() const;
    int WinType() const;
    bool IsOmitted(std::string_view entryPoint) const;
    unsigned Generation() const;
    // The damaged scenario's "file:line: what", empty when it was read.
    std::string ScenarioError() const;

    Locked Lock() { return Locked(m_mutex, m_state); }

    // Runs fn on the world's thread after delayMs, with no lock held. Steps
    // queued before a Reload are dropped.
    void Schedule(DWORD delayMs, std::function<void()> fn);

    // Delivery helpers: queued now (under the lock), run on the world's
    // thread in order.
    void EmitCallback(State &s, DWORD code, std::vector<BYTE> data = {},
                      std::function<void(const char *out)> after = nullptr);
    void EmitMessage(State &s, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    // With no lock held, after QNWL_DeInitial marked the state: returns once
    // no delivery to the program is under way, so that nothing reaches the
    // program after the library was told to end (a call-back already on its
    // way would otherwise run after QNWL_DeInitial returned).
    void AwaitDeliveries();

    // Whether the entry point answers -33 this time (counts the call).
    bool ConsumeNotReady(State &s, std::string_view entryPoint);
    // Before the call takes the lock: waits while the scenario holds the
    // entry point, until qnsimctl releases it (60 s at most).
    void AwaitRelease(std::string_view entryPoint);

    // The adapter queries answer for: the bound one, else the first present.
    AdapterState *CurrentAdapter(State &s);
    bool AdapterUsable(State &s) { return CurrentAdapter(s) != nullptr; }

    // Connection engine.
    void Connect(State &s, const WLANPROFILE &profile);
    void Disconnect(State &s, bool forget);
    void RetryIfWanted(State &s);
    void SetRadioOff(State &s);
    void CheckLink(State &s); // after the surroundings changed
    void FillStatus(State &s, WLAN_STATUS &st);
    void SubmitPassword(State &s, const std::string &identity, const std::string &password);
    // New WEP keys for the running link (an open-system link with a wrong
    // key recovers when they are right).
    void ApplyWepKeys(State &s, const WLANPROFILE &keys);
    // Renews the address of a connected link: a lease the server still
    // grants is kept without a word; otherwise the DHCP exchange runs again
    // and ends with a connect-complete message.
    bool RenewAddress(State &s);

    // Scan.
    bool StartScan(State &s, PFN_QNWL_SCAN_FINISHED done);

    // WPS (Wps.cpp). A run of the station: as enrollee by push button
    // (SCAN_AP; no AP pressed: PBC_NO_AP; two or more: PBC_TOO_MANY_AP, which
    // fails the session; the walk time without exactly one AP ends it) or PIN (the chosen AP, or the SSID's);
    // as registrar of an AP with its device PIN (ConfigMode 2; the AP takes
    // the credentials QNWL_SetWPSProfile gave when it is unconfigured, or
    // after QNWL_ReConfigureAP(1)); as external registrar configuring an
    // enrollee (ConfigMode 3, while the external registrar runs). False when
    // the request is refused (nothing runs then).
    bool StartWps(State &s, const WPS_MODE &mode);
    // The adapter's own push button: a push-button run of the driver.
    void StartHardwareWps(State &s);
    // Ends the station's run (status NOTUSED). `byLink`: a link-level stop
    // (disconnect, authentication off), which leaves a run of the adapter's
    // own button, and its outcome, alone.
    void StopWps(State &s, bool byLink = false);
    // Walks a run: shows `firstStatus`, then the search, then the exchange;
    // `slot` names the run in the state. The owner sets the run's fields and
    // hooks first (the run's number and start time are set here).
    void StartWpsRun(State &s, WpsRun State::*slot, ULONG firstStatus);
    // The external registrar (QNWL_StartExtregWPS): false when the station
    // has no link with an address.
    bool StartExtReg(State &s, const std::string &uuid);
    void StopExtReg(State &s);
    // An enrollee's probe request reaches a running external registrar.
    void EnrolleeProbes(State &s);

    // Radio settings (RadioSettings.h says what they decide). The advanced
    // record in force: the stored one, else the adapter's defaults.
    ADVANCE_CONFIG_DATA AdvanceConfig(State &s);
    // Channels the adapter may use in a wireless mode (the regions in force).
    std::vector<int> AvailableChannels(State &s, LONG phyMode);
    LONG WirelessMode(State &s);
    // The standard a link with the AP runs in the mode in force, 0 when the
    // AP and the mode share none.
    unsigned LinkStandard(State &s, const AccessPointConf &ap);
    // What a link with the AP may use of it under the settings in force.
    RateAbility LinkAbility(State &s, const AccessPointConf &ap, bool htCipher);
    // The block-ack sessions of the running link (those of an earlier link
    // are dropped first).
    std::vector<radio::BaSession> &BaSessions(State &s);
    // Ends the link without telling the AP (the MFP test's silent link
    // down); the wanted profile is tried again.
    void SilentLinkDown(State &s);
    // The radio settings and the driver's test state, one "key value" a line.
    std::string RadioReport(State &s);

    // Executes one qnsimctl command line; the answer starts with "ok" or
    // "error".
    std::string Command(const std::string &line);

    // ISystemProvider
    std::vector<QnNetAdapter> Adapters() override;
    bool InternetReachable() override;
    std::vector<QnArpEntry> ArpTable() override;
    std::vector<QnServiceConf> Services() override;
    DWORD ActiveConsoleSessionId() override;
    std::string LocalAddress() override;
    std::vector<QnDisplayMode> DisplayModes() override;
    // The refused scenario, with its file, line and key.
    std::string SetupProblem() override;

    // The scenario's Wi-Fi Display settings, a copy.
    WiFiDisplayConf WiFiDisplay();

    World(const World &) = delete;
    World &operator=(const World &) = delete;

private:
    World();
    void Start();
    // As the process exits, however it ends: the worker and the control
    // socket's server end and are joined.
    void EndThreads();
    void Load();
    void WorkerLoop();
    // Runs `deliver` (the program's code) unless QNWL_DeInitial came first.
    void Deliver(const std::function<void()> &deliver);
    // Listens on the control socket where m_controlPath says, moving it when
    // a reload changed the place.
    void ServeControlSocket();
    std::string RunCommand(const std::string &line);

    void StepAssociate(unsigned attempt);
    void StepAuthenticate(unsigned attempt);
    void StepConnected(State &s);
    void StepDhcp(unsigned attempt);
    // What the DHCP exchange of the running link gives: the address of the
    // AP's server, or the link-local one where it has none.
    struct Lease {
        std::array<BYTE, 4> ip;
        std::array<BYTE, 4> mask;
    };
    std::optional<Lease> DhcpOffer(State &s);
    void RoamCheck(unsigned attempt);
    void Roam(State &s, const ApState &to);
    void StepRoamKeys(unsigned attempt, unsigned roam);
    void ProvisionPac(State &s, const std::string &aid, const std::string &identity);
    void DropLink(State &s, ULONG linkState, bool retry);
    void FinishScan(unsigned generation);
    void WpsTick(WpsRun State::*slot, unsigned run);
    void WpsEnter(WpsRun &w, ULONG status);
    void WpsEnd(WpsRun &w);
    // The station's link while a WPS exchange holds its association.
    void FillWpsLink(State &s, WLAN_STATUS &st);
    void PlugChanged(State &s, int index, bool arrival);

    mutable std::mutex m_mutex;
    State m_state;
    std::condition_variable m_releasedCv; // a held entry point released (with m_mutex)
    std::atomic<bool> m_anyHeld{false};   // a quick look before the lock

    struct Task {
        unsigned epoch;
        std::function<void()> fn;
    };
    std::mutex m_taskMutex;
    std::condition_variable m_taskCv;
    std::multimap<std::pair<ULONGLONG, ULONGLONG>, Task> m_tasks; // (due, sequence)
    ULONGLONG m_taskSeq = 0;
    unsigned m_epoch = 0;
    bool m_ending = false; // under m_taskMutex
    std::thread m_worker;
    // Held while a delivery runs the program's code (see AwaitDeliveries).
    std::mutex m_deliveryMutex;
    pid_t m_workerProcess = 0; // a child made by fork has no worker
    std::string m_controlPath; // where the control socket is to listen (under m_mutex)
    std::mutex m_controlMutex; // the two below
    std::string m_controlBound;
    std::unique_ptr<qnw32::SocketServer> m_controlServer;
    bool m_controlEnded = false; // the process exits: no server any more
};

// The answer of a stand-in's QnAbsentExports: the names of its own list
// (ownNames, a static array of the stand-in) that the scenario omits, as a
// null-terminated list. The list stays valid for the life of the process.
const char *const *AbsentExports(std::span<const char *const> ownNames);

// Store: the library's own values in the registry store, under
// HKEY_CURRENT_USER\Software\Quenor\QnWLAPI (profiles below it in Profiles\).
namespace Store {
constexpr const char *kKey = "Software\\Quenor\\QnWLAPI";
bool GetDword(const char *name, DWORD &value);
void SetDword(const char *name, DWORD value);
// A state the driver keeps, written only when it changes; never set, it is 0.
void UpdateDword(const char *name, DWORD value);
bool GetString(const char *name, std::string &value);
void SetString(const char *name, std::string_view value);
bool GetBlob(const char *name, void *data, size_t size); // exactly size bytes
void SetBlob(const char *name, const void *data, size_t size);
void SetRaw(const char *name, DWORD type, const void *data, DWORD size);
void Delete(const char *name);
} // namespace Store

// The software radio switch as the driver keeps it (on when never set).
bool SoftwareRadioOn();

} // namespace sim
