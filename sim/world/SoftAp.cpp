/*
 * Simulates a hosted access point: going on and off the air, stations joining and leaving, leased
 * addresses, the virtual port an adapter shows for it, and connection sharing. A join runs as a
 * chain of scheduled steps, AskToJoin, Associate, Handshake and GiveAddress, and each step looks
 * its peer or station up again because the state can change in between. Two counters tie a step to
 * its origin: `run` stands for one period on the air, `visit` for one stay of a station. Settings
 * are mirrored in Store, from which Load rebuilds the state and may put the access point back on
 * the air. Functions given a World::State work on the caller's state, while SharingChanged takes
 * the world's lock itself.
 */
#include "sim/world/SoftAp.h"

#include "platform/win32/Registry.h"
#include "platform/win32/Services.h"
#include "platform/win32/Time.h"
#include "sim/world/Journal.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

namespace sim::softap {

namespace {

// The virtual miniport's device instances; the library's callers name it so.
constexpr const char *kVirtualPortId = "{5D624F94-8850-40C3-A3FA-A4FD2080BAF3}\\VWIFIMP";
constexpr const char *kSharingService = "SharedAccess";
// Both the ceiling for a configured client count and the count used when the configuration says 0.
constexpr ULONG kMaxClients = 8;
constexpr ULONG kIcsOtherAdapter = 1;

std::string Quoted(const std::string &text)
{
    return Journal::Text(text.c_str(), text.size());
}

std::string Upper(std::string text)
{
    // The cast matters: toupper is undefined for a negative char, which a byte above 127 can be.
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A 64-digit key is hexadecimal, so its letter case does not count.
bool KeysMatch(const std::string &tried, const std::string &key)
{
    if (key.size() == 64 && tried.size() == 64)
        return Upper(tried) == Upper(key);
    // Any other length is compared byte for byte, so "Secret12" and "secret12" are different keys.
    return tried == key;
}

// Whether the access point could be on the air at all.
bool RadioSends(const World::State &s)
{
    return s.hwRadio && SoftwareRadioOn() && !s.suspended;
}

// The port does not depend on the access point running: it is there as soon as the setting, the
// system version and the adapter permit it.
bool HasVirtualPort(const World::State &s, size_t index)
{
    const AdapterState &a = s.adapters[index];
    return s.softAp.allowed && s.sc.winOS >= QNWL_WINOS_HOSTED && a.present && a.conf.apMode;
}

// The identity of the virtual port an adapter carries.
struct VirtualPort {
    std::string guid;
    std::string connectionName;
    std::string description;
    std::string pnpInstanceId;
    MacAddress mac{};
};

// Everything is derived from the adapter's configuration and index, so repeated calls give the
// same identity and the sharing list, the adapter list and FillVirtualPort agree without storing
// it. Index 0 gets no number in its description, index 1 gets " #2".
VirtualPort PortOf(const AdapterState &a, size_t index)
{
    VirtualPort p;
    p.guid = a.conf.guid;
    // 38 is the length of a GUID in braces, and position 23 is the last digit of its fourth group.
    // A '1' there becomes '2' and anything else becomes '1', so the result always differs from the
    // adapter's own GUID: a group A3FA turns into A3F1.
    if (p.guid.size() == 38)
        p.guid[23] = p.guid[23] == '1' ? '2' : '1';
    p.connectionName = a.conf.connectionName + " 2";
    p.description = "Hosted Network Virtual Adapter" + (index ? " #" + std::to_string(index + 1) : std::string());
    p.pnpInstanceId = std::string(kVirtualPortId) + "\\5&2A3B4C5D&0&0" + std::to_string(index);
    p.mac = a.conf.mac;
    // Sets the locally administered bit, so a first byte of 00 becomes 02. Load and Start derive
    // the BSSID the same way, which keeps the port's address and the BSSID equal.
    p.mac[0] |= 0x02;
    return p;
}

const StationConf *FindStation(const World::State &s, const std::string &name)
{
    for (const StationConf &st : s.softAp.stations)
        if (st.name == name)
            return &st;
    return nullptr;
}

// Peers are looked up by visit and not by station name, so a step left over from an earlier stay
// finds nothing when the station has left and come back. The pointer goes into the peers vector
// and is void after a peer is added or erased.
SoftApPeer *PeerOfVisit(World::State &s, unsigned visit)
{
    for (SoftApPeer &p : s.softAp.peers)
        if (p.visit == visit)
            return &p;
    return nullptr;
}

std::string StationWords(const StationConf &st)
{
    return "station " + st.name + " " + MacText(st.mac.data());
}

// Runs fn under the world's lock when the access point is still the run
// that scheduled it.
template <class Fn>
void Later(World &world, DWORD ms, unsigned run, Fn fn)
{
    // The lock is taken when the action fires, not when it is scheduled. Comparing the run drops
    // steps from an earlier period: a step scheduled in run 3 is ignored after a restart, because
    // going off makes it 4 and coming back on makes it 5. The world is captured by reference and
    // has to outlive the action.
    world.Schedule(ms, [&world, run, fn]() {
        auto s = world.Lock();
        if (s->softAp.running && s->softAp.run == run)
            fn(world, *s);
    });
}

void GiveAddress(World &world, World::State &s, unsigned visit)
{
    SoftApPeer *p = PeerOfVisit(s, visit);
    // Handshake and SetDhcpServer can both schedule this for the same visit; the check for an
    // existing address turns the second call into a no-op.
    if (!p || p->authState != 1 || p->ip || !s.softAp.dhcpServer)
        return;
    const StationConf *st = FindStation(s, p->station);
    if (!st)
        return;
    // With no address left, `ip` stays empty, so turning the DHCP server on again schedules
    // another try for this peer.
    p->ip = s.softAp.leases.Lease(p->mac);
    Journal::WriteSoftAp(StationWords(*st) + (p->ip ? " address " + Ipv4Text(*p->ip) : " no address left"));
    (void)world;
}

// Ends one stay and frees its lease. An unknown visit is ignored, so a timed leave may fire after
// the station has already gone.
void Leave(World::State &s, unsigned visit, const char *why)
{
    auto &peers = s.softAp.peers;
    const auto it = std::find_if(peers.begin(), peers.end(), [&](const SoftApPeer &p) { return p.visit == visit; });
    if (it == peers.end())
        return;
    s.softAp.leases.Release(it->mac);
    if (const StationConf *st = FindStation(s, it->station))
        Journal::WriteSoftAp(StationWords(*st) + " " + why);
    // Erasing comes last because the lease and the journal line still read the peer. It also
    // invalidates any SoftApPeer pointer or iterator the caller holds.
    peers.erase(it);
}

void Handshake(World &world, World::State &s, unsigned visit, bool wrongKey)
{
    SoftApPeer *p = PeerOfVisit(s, visit);
    if (!p)
        return;
    const StationConf *st = FindStation(s, p->station);
    if (!st)
        return;
    const std::string &key = s.softAp.key;
    // A station without a key of its own uses the access point's. The "not " prefix makes a
    // mismatch certain, even for a 64-digit key: the tried text is then 68 long and falls to the
    // exact comparison.
    const std::string tried = wrongKey ? "not " + key : st->key.value_or(key);
    if (!KeysMatch(tried, key)) {
        // This erases the peer, so `p` must not be used afterwards.
        Leave(s, visit, "refused: wrong key");
        return;
    }
    p->authState = 1;
    Journal::WriteSoftAp(StationWords(*st) + " authenticated");
    const unsigned run = s.softAp.run;
    Later(world, s.sc.timing.dhcpMs, run, [visit](World &w, World::State &st) { GiveAddress(w, st, visit); });
    // The stay counts from authentication, not from association; zero or less means the station
    // does not leave by itself. If stayMs is shorter than dhcpMs, the station goes first and
    // GiveAddress finds no peer.
    if (st->stayMs > 0)
        Later(world, static_cast<DWORD>(st->stayMs), run,
              [visit](World &, World::State &state) { Leave(state, visit, "left"); });
}

void Associate(World &world, World::State &s, const std::string &name, bool wrongKey)
{
    const StationConf *st = FindStation(s, name);
    SoftApState &ap = s.softAp;
    // Two requests for the same station can be pending at once, as Command only sees peers that
    // have already associated. The second one ends here, which keeps a station to one peer entry.
    if (!st || std::any_of(ap.peers.begin(), ap.peers.end(), [&](const SoftApPeer &p) { return p.station == name; }))
        return;
    // Peers that have associated but not yet authenticated count towards the limit too.
    if (ap.peers.size() >= ap.maxClients) {
        Journal::WriteSoftAp(StationWords(*st) + " refused: the access point has its " + std::to_string(ap.maxClients) +
                             " clients");
        return;
    }
    SoftApPeer p;
    p.station = name;
    p.mac = st->mac;
    p.associatedAt = GetTickCount64();
    // GoOnAir clears the peers but not this counter, so visit numbers do not repeat from one run
    // to the next.
    p.visit = ++ap.visits;
    ap.peers.push_back(p);
    Journal::WriteSoftAp(StationWords(*st) + " associated");
    const unsigned visit = p.visit;
    Later(world, s.sc.timing.authMs, ap.run,
          [visit, wrongKey](World &w, World::State &state) { Handshake(w, state, visit, wrongKey); });
}

// A station asks to join: it is heard after AssociateMs.
void AskToJoin(World &world, World::State &s, const std::string &name, bool wrongKey)
{
    Later(world, s.sc.timing.associateMs, s.softAp.run,
          [name, wrongKey](World &w, World::State &state) { Associate(w, state, name, wrongKey); });
}

// Shared last step of Load and Start. The caller must have set the SSID, key, client limit,
// adapter and BSSID before, since they are journalled here and used by the steps that follow.
void GoOnAir(World &world, World::State &s)
{
    SoftApState &ap = s.softAp;
    ap.running = true;
    // Has to change before the joins below are scheduled, because they carry the new number.
    ++ap.run;
    ap.startedAt = GetTickCount64();
    ap.peers.clear();
    // A new pool, built from the second and third bytes of the configured subnet, so no lease
    // survives from an earlier run.
    ap.leases = DhcpLeases(static_cast<BYTE>(s.sc.softAp.subnet[1]), static_cast<BYTE>(s.sc.softAp.subnet[2]));
    Journal::WriteSoftAp("on ssid=" + Quoted(ap.ssid) + " bssid=" + MacText(ap.bssid.data()) +
                         " channel=" + std::to_string(s.sc.softAp.channel) + " max=" + std::to_string(ap.maxClients));
    // A negative joinMs keeps a station away until a command makes it join. The delays add up:
    // with joinMs 500, associateMs 100, authMs 200 and dhcpMs 300, the station associates at 600
    // ms, authenticates at 800 and gets its address at 1100.
    for (const StationConf &st : ap.stations)
        if (st.joinMs >= 0)
            Later(world, static_cast<DWORD>(st.joinMs), ap.run,
                  [name = st.name](World &w, World::State &state) { AskToJoin(w, state, name, false); });
}

void TakeConfig(World::State &s, const SOFTAP_CONFIG &c)
{
    SoftApState &ap = s.softAp;
    // The text is taken by its length field, not up to a zero byte, and cut at 32 bytes, the
    // longest SSID; the key is cut at 64.
    ap.ssid.assign(c.Ssid, std::min<ULONG>(c.SsidLength, 32));
    ap.key.assign(c.Key, std::min<ULONG>(c.KeyLength, 64));
    // With a ceiling of 8, a configured 0 gives 8, 5 stays 5 and 20 becomes 8.
    ap.maxClients = c.MaxClientNumber == 0 ? kMaxClients : std::min(c.MaxClientNumber, kMaxClients);
}

// Every connection of the sharing list with the GUID its adapter has.
struct Connection {
    std::string name;
    std::string guid;
    ULONG type = kIcsOtherAdapter;
    bool enabled = true;
};

// Built anew on each call, so it follows adapters that come and go. Absent adapters are left out,
// disabled ones are listed as such, and a virtual port comes right after its adapter and shares
// its enabled state. `ownPorts` only changes the type reported for virtual ports.
std::vector<Connection> Connections(const World::State &s, bool ownPorts)
{
    std::vector<Connection> out;
    for (size_t i = 0; i < s.adapters.size(); ++i) {
        const AdapterState &a = s.adapters[i];
        if (!a.present)
            continue;
        out.push_back(Connection{a.conf.connectionName, a.conf.guid, ICS_ADAPTER_TYPE_WLAQUENOR, a.enabled});
        if (HasVirtualPort(s, i)) {
            const VirtualPort p = PortOf(a, i);
            out.push_back(Connection{p.connectionName, p.guid, ownPorts ? ICS_ADAPTER_TYPE_WLAQUENOR : kIcsOtherAdapter,
                                     a.enabled});
        }
    }
    for (const NetAdapterConf &n : s.sc.netAdapters)
        out.push_back(Connection{n.connectionName, n.guid,
                                 n.kind == NetAdapterKind::Ieee1394 ? ICS_ADAPTER_TYPE_1394 : kIcsOtherAdapter,
                                 n.enabled});
    return out;
}

bool StoredText(const char *name, std::string &value)
{
    return Store::GetString(name, value) && !value.empty();
}

} // namespace

void Load(World &world, World::State &s)
{
    SoftApState &ap = s.softAp;
    ap = SoftApState{};
    ap.stations = s.sc.stations;
    // Start replaces this when it switches the driver's mode. It remains the mode Stop returns to
    // when the access point was picked up here and not started.
    ap.modeBefore = s.sc.winOS >= QNWL_WINOS_HOSTED ? OP_MODE_STA_WIFI_DIRECT : OP_MODE_STATION;
    DWORD v = 0;
    // A value missing from Store counts as off, here and for the settings below.
    ap.allowed = Store::GetDword("HostedNetworkAllowed", v) && v != 0;
    v = 0;
    ap.dhcpServer = Store::GetDword("DhcpServer", v) && v != 0;
    v = 0;
    ap.dhcpSharing = Store::GetDword("DhcpServerSharing", v) && v != 0;
    v = 0;
    // The names are read only while sharing is on; an empty `sharedFrom` is what marks sharing as
    // off elsewhere.
    if (Store::GetDword("ICSEnabled", v) && v != 0) {
        StoredText("ICSShared", ap.sharedFrom);
        StoredText("ICSPrivate", ap.sharedTo);
    }
    // The hosted network outlives the utility: it is still on the air, unless
    // the machine came up with the radio off, which took it off the air.
    v = 0;
    SOFTAP_CONFIG c{};
    if (Store::GetDword("HostedNetworkRunning", v) && v != 0 && Store::GetBlob("HostedNetworkConfig", &c, sizeof c)) {
        // Start stores the configuration but not the adapter, so the first present adapter that
        // can carry an access point is taken.
        const auto host = std::find_if(s.adapters.begin(), s.adapters.end(),
                                       [](const AdapterState &a) { return a.present && a.conf.apMode; });
        if (host != s.adapters.end() && s.sc.winOS >= QNWL_WINOS_HOSTED && !RadioSends(s)) {
            // Clearing the flag keeps a later Load from putting the access point back on the air
            // once the radio works again.
            Store::SetDword("HostedNetworkRunning", 0);
        } else if (host != s.adapters.end() && s.sc.winOS >= QNWL_WINOS_HOSTED) {
            TakeConfig(s, c);
            ap.adapter = static_cast<int>(host - s.adapters.begin());
            ap.bssid = host->conf.mac;
            ap.bssid[0] |= 0x02;
            GoOnAir(world, s);
        }
    }
}

// Fails only when there is no current adapter, and then leaves a running access point as it was.
bool Start(World &world, World::State &s, const SOFTAP_CONFIG &config)
{
    AdapterState *a = world.CurrentAdapter(s);
    if (!a)
        return false;
    // Stopping first lets the old peers leave with their journal lines, which GoOnAir would
    // otherwise clear silently. It also writes 0 to the running flag, so the 1 below has to be
    // written after it.
    if (s.softAp.running)
        Stop(world, s, "restarted");
    TakeConfig(s, config);
    SoftApState &ap = s.softAp;
    ap.adapter = static_cast<int>(a - s.adapters.data());
    ap.bssid = a->conf.mac;
    ap.bssid[0] |= 0x02; // the virtual port's own address
    // AdapterDown leaves the driver in access point mode. Without this check a following Start
    // would save that mode as the one to return to, and Stop could not bring back the real one.
    if (s.driverOpMode != OP_MODE_APCLIENT) {
        ap.modeBefore = s.driverOpMode;
        s.driverOpMode = OP_MODE_APCLIENT;
    }
    Store::SetBlob("HostedNetworkConfig", &config, sizeof config);
    Store::SetDword("HostedNetworkRunning", 1);
    GoOnAir(world, s);
    // Handed to the scheduler instead of being called here, while the caller is still working on
    // the state.
    world.Schedule(0, [] { QnSystemProviderChanged(); });
    return true;
}

// Returns how many leases there were. The peers stay authenticated without an address, and nothing
// here schedules a new one; SetDhcpServer does that when called with `on`.
size_t ClearLeases(World::State &s)
{
    const size_t count = s.softAp.leases.Count();
    for (SoftApPeer &p : s.softAp.peers) {
        if (!p.ip)
            continue;
        p.ip.reset();
        if (const StationConf *st = FindStation(s, p.station))
            Journal::WriteSoftAp(StationWords(*st) + " address forgotten");
    }
    s.softAp.leases.Clear();
    return count;
}

namespace {

// Takes the access point off the air; `modeBack` puts the adapter back into
// the mode it had before the access point was set up.
void TakeOffAir(World &world, World::State &s, const char *why, bool modeBack)
{
    SoftApState &ap = s.softAp;
    // Comes before the running check, so the stored flag is dealt with even when nothing is on the
    // air.
    Store::UpdateDword("HostedNetworkRunning", 0);
    if (!ap.running)
        return;
    // Leave erases the peer it is given, so the loop takes the front one afresh each time instead
    // of holding an iterator.
    while (!ap.peers.empty())
        Leave(s, ap.peers.front().visit, "left");
    ap.leases.Clear();
    ap.running = false;
    ++ap.run;
    // A mode set by something else in the meantime is kept: only a driver still in access point
    // mode is put back.
    if (modeBack && s.driverOpMode == OP_MODE_APCLIENT)
        s.driverOpMode = ap.modeBefore;
    Journal::WriteSoftAp(std::string("off (") + why + ")");
    world.Schedule(0, [] { QnSystemProviderChanged(); });
}

} // namespace

void Stop(World &world, World::State &s, const char *why)
{
    TakeOffAir(world, s, why, true);
}

// The adapter keeps the mode it was given: only the radio, the adapter or
// the sleep went.
void AdapterDown(World &world, World::State &s, int index, const char *why)
{
    // `adapter` keeps its last index after the access point goes off, so the index alone does not
    // tell whether this adapter carries it.
    if (s.softAp.running && s.softAp.adapter == index)
        TakeOffAir(world, s, why, false);
}

void FillStatus(const World::State &s, HOSTED_NETWORK_STATUS &status)
{
    // Zeroing first leaves the BSSID empty while off and the unused peer entries blank.
    std::memset(&status, 0, sizeof status);
    const SoftApState &ap = s.softAp;
    status.State = ap.running ? 1 : 0;
    if (ap.running)
        std::memcpy(status.Bssid, ap.bssid.data(), 6);
    const size_t n = std::min<size_t>(ap.peers.size(), HOSTED_NETWORK_MAX_PEERS);
    status.PeerCount = static_cast<ULONG>(n);
    for (size_t i = 0; i < n; ++i) {
        std::memcpy(status.Peer[i].PeerMac, ap.peers[i].mac.data(), 6);
        status.Peer[i].AuthState = ap.peers[i].authState;
    }
}

Ipv4 Address(const World::State &s)
{
    return s.softAp.running ? s.softAp.leases.Server() : Ipv4{};
}

// Presents the access point to the other adapters as an ordinary WPA2 network. The adapter that
// carries it does not hear itself, and `out` is left untouched when the result is false.
bool HeardBy(const World::State &s, int adapterIndex, AccessPointConf &out)
{
    const SoftApState &ap = s.softAp;
    if (!ap.running || ap.adapter == adapterIndex)
        return false;
    out = AccessPointConf{};
    out.name = "SoftAP";
    out.ssid = ap.ssid;
    out.bssid = ap.bssid;
    out.channel = s.sc.softAp.channel;
    out.signal = s.sc.softAp.signal;
    out.auth = {ApAuth::Wpa2Psk};
    out.ciphers = {Cipher::Aes};
    out.key = ap.key;
    out.standard = "n";
    out.subnet = s.sc.softAp.subnet;
    return true;
}

// Returns whether the setting changed. A change also adds or removes the virtual ports, as
// HasVirtualPort reads this flag.
bool SetAllowed(World &world, World::State &s, bool allowed)
{
    Store::SetDword("HostedNetworkAllowed", allowed ? 1 : 0);
    if (s.softAp.allowed == allowed)
        return false;
    s.softAp.allowed = allowed;
    if (!allowed)
        Stop(world, s, "the hosted network is not allowed");
    return true;
}

void SetDhcpServer(World &world, World::State &s, bool on, bool sharing)
{
    SoftApState &ap = s.softAp;
    Store::UpdateDword("DhcpServer", on ? 1 : 0);
    // The sharing choice is stored only when the server is turned on, so turning it off keeps the
    // last choice.
    if (on)
        Store::UpdateDword("DhcpServerSharing", sharing ? 1 : 0);
    if (ap.dhcpServer != on)
        Journal::WriteSoftAp(on ? "dhcp on" : "dhcp off");
    ap.dhcpServer = on;
    if (on)
        ap.dhcpSharing = sharing;
    // Turning the server off does not take back addresses already leased.
    if (!on || !ap.running)
        return;
    // Stations that authenticated while the server was off get their address now. Those still in
    // the handshake are left out, since Handshake schedules their lease itself.
    for (const SoftApPeer &p : ap.peers)
        if (p.authState == 1 && !p.ip)
            Later(world, s.sc.timing.dhcpMs, ap.run,
                  [visit = p.visit](World &w, World::State &state) { GiveAddress(w, state, visit); });
}

std::vector<ICS_ADAPTER_INFO> SharingAdapters(const World::State &s, ULONG flag, const std::string &virtualId)
{
    // The caller's own ports are recognised by bit 0 of the flag together with an id containing
    // \VWIFIMP in any letter case; otherwise virtual ports are reported as other adapters.
    const bool ownPorts = (flag & 1) != 0 && Upper(virtualId).find("\\VWIFIMP") != std::string::npos;
    std::vector<ICS_ADAPTER_INFO> out;
    for (const Connection &c : Connections(s, ownPorts)) {
        ICS_ADAPTER_INFO info{};
        // Long names are cut one byte short of the field, so the zero from the initialisation ends
        // the text.
        const size_t n = std::min(c.name.size(), sizeof info.szAdapterName - 1);
        std::memcpy(info.szAdapterName, c.name.data(), n);
        info.dwAdapterType = c.type;
        info.dwAdapterStatus = c.enabled ? ICS_ADAPTER_STATUS_ENABLED : 0;
        if (!s.softAp.sharedFrom.empty() && c.name == s.softAp.sharedFrom)
            info.dwAdapterStatus |= ICS_ADAPTER_STATUS_WAN_CANDIDATE;
        if (!s.softAp.sharedTo.empty() && c.name == s.softAp.sharedTo)
            info.dwAdapterStatus |= ICS_ADAPTER_STATUS_ICS_LAN;
        out.push_back(info);
    }
    return out;
}

// Both names are checked before anything changes, so a failure leaves the earlier sharing in place
// and sets `why`. This only records the choice; SharingChanged passes it on to the service.
bool EnableSharing(World::State &s, const std::string &from, const std::string &to, std::string &why)
{
    const std::vector<Connection> all = Connections(s, true);
    const auto find = [&](const std::string &name) {
        return std::find_if(all.begin(), all.end(), [&](const Connection &c) { return c.name == name; });
    };
    const auto f = find(from);
    const auto t = find(to);
    if (f == all.end() || t == all.end()) {
        why = "no connection named " + Quoted(f == all.end() ? from : to);
        return false;
    }
    // Equal names find the same first entry, so comparing the iterators catches sharing with
    // itself.
    if (f == t || !f->enabled || !t->enabled) {
        why = f == t ? "a connection cannot share with itself" : "the connection is disabled";
        return false;
    }
    s.softAp.sharedFrom = from;
    s.softAp.sharedTo = to;
    Store::SetDword("ICSEnabled", 1);
    Store::SetString("ICSShared", from);
    Store::SetString("ICSPrivate", to);
    Journal::WriteSoftAp("sharing " + Quoted(from) + " to " + Quoted(to));
    return true;
}

void DisableSharing(World::State &s)
{
    Store::SetDword("ICSEnabled", 0);
    Store::Delete("ICSShared");
    Store::Delete("ICSPrivate");
    // Stored values are removed in either case, but the journal gets a line only if sharing was
    // on.
    if (s.softAp.sharedFrom.empty())
        return;
    s.softAp.sharedFrom.clear();
    s.softAp.sharedTo.clear();
    Journal::WriteSoftAp("sharing off");
}

// Carries the recorded sharing over to the registry and the service. The names are turned into
// GUIDs inside the locked block, and the lock is released before the system calls, so they do not
// hold up the world.
void SharingChanged(World &world)
{
    std::string fromGuid;
    std::string toGuid;
    {
        auto s = world.Lock();
        for (const Connection &c : Connections(*s, true)) {
            if (!s->softAp.sharedFrom.empty() && c.name == s->softAp.sharedFrom)
                fromGuid = c.guid;
            if (!s->softAp.sharedTo.empty() && c.name == s->softAp.sharedTo)
                toGuid = c.guid;
        }
    }
    // Both ends must exist at this moment. If the adapter of a shared connection has gone, its
    // GUID stays empty and the service is treated as if sharing were off.
    const bool on = !fromGuid.empty() && !toGuid.empty();

    // The parameters are written before the service is started, so it finds them in place.
    const std::string params = std::string(kQnServicesKey) + "\\" + kSharingService + "\\Parameters";
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, params.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        if (on) {
            // The size includes the terminating zero, as REG_SZ data requires.
            RegSetValueExA(key, "SharedConnection", 0, REG_SZ, reinterpret_cast<const BYTE *>(fromGuid.c_str()),
                           static_cast<DWORD>(fromGuid.size() + 1));
            RegSetValueExA(key, "PrivateConnection", 0, REG_SZ, reinterpret_cast<const BYTE *>(toGuid.c_str()),
                           static_cast<DWORD>(toGuid.size() + 1));
        } else {
            RegDeleteValueA(key, "SharedConnection");
            RegDeleteValueA(key, "PrivateConnection");
        }
        RegCloseKey(key);
    }

    SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!scm)
        return;
    if (SC_HANDLE svc = OpenServiceA(scm, kSharingService, SERVICE_START | SERVICE_STOP | SERVICE_QUERY_STATUS)) {
        SERVICE_STATUS st{};
        // Results are ignored, because the service may already be in the wanted state; starting a
        // running service simply fails. Neither call waits for the service to finish changing.
        if (on)
            StartServiceA(svc, 0, nullptr);
        else
            ControlService(svc, SERVICE_CONTROL_STOP, &st);
        CloseServiceHandle(svc);
    }
    CloseServiceHandle(scm);
}

// Describes the virtual port of the current adapter. `info` is cleared only once the port is known
// to exist, so a false result leaves it unchanged.
bool FillVirtualPort(World &world, World::State &s, ADAPTER_INFO &info)
{
    AdapterState *a = world.CurrentAdapter(s);
    if (!a)
        return false;
    const size_t index = static_cast<size_t>(a - s.adapters.data());
    if (!HasVirtualPort(s, index))
        return false;
    const VirtualPort p = PortOf(*a, index);
    std::memset(&info, 0, sizeof info);
    const auto put = [](char *field, size_t size, const std::string &text) {
        const size_t n = std::min(text.size(), size - 1);
        std::memcpy(field, text.data(), n);
    };
    put(info.DevDesc, sizeof info.DevDesc, p.description);
    put(info.HardwareID, sizeof info.HardwareID, kVirtualPortId);
    const std::string subkey = QnAdapterClassSubkey(p.guid);
    // Falls back to the GUID when no class subkey is found for the port.
    put(info.DriverKey, sizeof info.DriverKey, subkey.empty() ? p.guid : subkey);
    put(info.ExtraInfo, sizeof info.ExtraInfo, p.guid);
    put(info.LocationInfo, sizeof info.LocationInfo, a->conf.location);
    put(info.Manufactory, sizeof info.Manufactory, a->conf.manufacturer);
    info.nChipGeneration = a->conf.chipGeneration;
    return true;
}

// Appends virtual ports first, then the configured network adapters, and leaves what `out` already
// holds.
void AppendAdapters(const World::State &s, std::vector<QnNetAdapter> &out)
{
    for (size_t i = 0; i < s.adapters.size(); ++i) {
        if (!HasVirtualPort(s, i))
            continue;
        const VirtualPort p = PortOf(s.adapters[i], i);
        QnNetAdapter n;
        n.guid = p.guid;
        n.description = p.description;
        n.connectionName = p.connectionName;
        n.pnpInstanceId = p.pnpInstanceId;
        std::memcpy(n.mac, p.mac.data(), 6);
        // Virtual ports count from 30 and the other adapters from 40, so the two ranges stay apart
        // for up to ten adapters: index 9 gives 39.
        n.ifIndex = 30 + static_cast<DWORD>(i);
        n.kind = QnAdapterKind::VirtualWiFi;
        // A port is listed while the access point is off too; it is up, with the lease server's
        // address, only on the adapter that carries it.
        n.up = s.softAp.running && s.softAp.adapter == static_cast<int>(i);
        if (n.up) {
            n.ipv4.push_back(QnIPv4Entry{Ipv4Text(s.softAp.leases.Server()), Ipv4Text(DhcpLeases::Mask())});
            n.connections.push_back(NLM_CONNECTIVITY_IPV4_LOCALNETWORK);
        }
        out.push_back(std::move(n));
    }
    for (size_t i = 0; i < s.sc.netAdapters.size(); ++i) {
        const NetAdapterConf &c = s.sc.netAdapters[i];
        QnNetAdapter n;
        n.guid = c.guid;
        n.description = c.description;
        n.connectionName = c.connectionName;
        switch (c.kind) {
        case NetAdapterKind::Bluetooth:
            n.kind = QnAdapterKind::Bluetooth;
            n.pnpInstanceId = "BTH\\PAN\\7&1C2D3E4F&0&" + std::to_string(i);
            break;
        case NetAdapterKind::VirtualWiFi:
            n.kind = QnAdapterKind::VirtualWiFi;
            // The middle part differs from the one PortOf uses, so index 0 in both lists still
            // gives two different instance ids.
            n.pnpInstanceId = std::string(kVirtualPortId) + "\\5&7E3F0C11&0&0" + std::to_string(i);
            break;
        case NetAdapterKind::Ieee1394:
            // FireWire is reported as Ethernet; only the instance id tells the two apart.
            n.kind = QnAdapterKind::Ethernet;
            n.pnpInstanceId = "V1394\\NIC1394\\1A2B3C4D5E6F" + std::to_string(i);
            break;
        case NetAdapterKind::Ethernet:
            n.kind = QnAdapterKind::Ethernet;
            n.pnpInstanceId = "PCI\\VEN_0000&DEV_0001\\3&2B8E0B4B&0&C" + std::to_string(i);
            break;
        }
        std::memcpy(n.mac, c.mac.data(), 6);
        n.ifIndex = 40 + static_cast<DWORD>(i);
        n.up = c.enabled && c.connected;
        if (n.up) {
            n.ipv4.push_back(QnIPv4Entry{Ipv4Text(c.address), "255.255.255.0"});
            n.connections.push_back(c.internet ? NLM_CONNECTIVITY_IPV4_INTERNET : NLM_CONNECTIVITY_IPV4_LOCALNETWORK);
        }
        out.push_back(std::move(n));
    }
}

// Describes the service as stopped and started on demand, which fits SharingChanged starting and
// stopping it.
QnServiceConf SharingService()
{
    QnServiceConf service;
    service.name = kSharingService;
    service.startType = SERVICE_DEMAND_START;
    service.state = SERVICE_STOPPED;
    return service;
}

// `a` must hold at least the command word. Any word other than "softap" is handled as a station
// command.
std::string Command(World &world, World::State &s, const std::vector<std::string> &a)
{
    const SoftApState &ap = s.softAp;
    if (a[0] == "softap") {
        if (a.size() != 1)
            return "error: usage: softap";
        std::ostringstream o;
        o << "ok state=" << (ap.running ? "on" : "off");
        if (ap.running)
            o << " ssid=" << Quoted(ap.ssid) << " bssid=" << MacText(ap.bssid.data())
              << " channel=" << s.sc.softAp.channel << " address=" << Ipv4Text(Address(s)) << " max=" << ap.maxClients
              << " clients=" << ap.peers.size();
        o << " dhcp=" << (ap.dhcpServer ? "on" : "off") << " sharing=";
        if (ap.sharedFrom.empty())
            o << "off";
        else
            o << Quoted(ap.sharedFrom) << ">" << Quoted(ap.sharedTo);
        return o.str();
    }

    const std::string usage = "error: usage: station list | station join|leave|wrongkey NAME";
    if (a.size() == 2 && a[1] == "list") {
        std::string out = "ok";
        // Read once, so the times of all stations refer to the same moment.
        const ULONGLONG now = GetTickCount64();
        for (const StationConf &st : ap.stations) {
            std::ostringstream o;
            o << st.name << " mac=" << MacText(st.mac.data()) << " name=" << Quoted(st.hostName);
            const auto p = std::find_if(ap.peers.begin(), ap.peers.end(),
                                        [&](const SoftApPeer &peer) { return peer.station == st.name; });
            if (p == ap.peers.end()) {
                o << " state=away";
            } else {
                o << " state=" << (p->authState == 1 ? "authenticated" : "associated");
                if (p->ip)
                    o << " ip=" << Ipv4Text(*p->ip);
                // Whole seconds since association, rounded down: 2999 ms shows as 2.
                o << " seconds=" << (now - p->associatedAt) / 1000;
            }
            out += "\t" + o.str();
        }
        return out;
    }
    if (a.size() != 3)
        return usage;
    const std::string &sub = a[1];
    const std::string &name = a[2];
    if (!FindStation(s, name))
        return "error: no station named " + name;
    const auto peer =
        std::find_if(ap.peers.begin(), ap.peers.end(), [&](const SoftApPeer &p) { return p.station == name; });
    if (sub == "leave") {
        if (peer == ap.peers.end())
            return "ok unchanged";
        Leave(s, peer->visit, "left");
        return "ok";
    }
    if (sub != "join" && sub != "wrongkey")
        return usage;
    if (!ap.running)
        return "error: the access point is not on the air";
    if (peer != ap.peers.end())
        return "ok unchanged";
    // The "ok" below only means the request is scheduled. The station associates after associateMs
    // and can still be refused, for a full access point or a wrong key, which then shows in the
    // journal.
    AskToJoin(world, s, name, sub == "wrongkey");
    return "ok";
}

} // namespace sim::softap
