// The simulated driver's Wi-Fi Direct (the story is told in P2p.h).
#include "sim/world/P2p.h"

#include "common/Utf.h"
#include "platform/win32/Sync.h"
#include "platform/win32/Time.h"
#include "sim/world/Journal.h"
#include "sim/world/Profiles.h"
#include "sim/world/Wfd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace sim::p2p {

namespace {

// Discovery goes on this many DiscoverMs after a scan request.
constexpr ULONG kDiscoverSteps = 40;
// WSC configuration methods.
constexpr USHORT kMethodLabel = 0x0004;
constexpr USHORT kMethodDisplay = 0x0008;
constexpr USHORT kMethodPbc = 0x0080;
constexpr USHORT kMethodKeypad = 0x0100;
// The error codes of ERROR_CODE the driver raises.
constexpr ULONG kErrBothIntent15 = 1;
constexpr ULONG kErrWpsNack = 3;
constexpr ULONG kErrCannotFind = 4;
constexpr ULONG kErrNoConfigMethod = 5;
constexpr ULONG kErrRejectedByUser = 7;
constexpr ULONG kErrChannelConflict = 8;
// Leaves out I, O, l, 0 and 1, which are easily mistaken for one another.
constexpr char kPassphraseAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";

const char *EventName(UCHAR code)
{
    switch (code) {
    case WIFIDIRECTEVENT_DISCOVERY_START: return "DISCOVERY_START";
    case WIFIDIRECTEVENT_STATUS_UPDATE_DISCOVERY: return "STATUS_UPDATE_DISCOVERY";
    case WIFIDIRECTEVENT_STATUS_GO_NEGO_DONE: return "STATUS_GO_NEGO_DONE";
    case WIFIDIRECTEVENT_STATUS_WPS_FAIL: return "STATUS_WPS_FAIL";
    case WIFIDIRECTEVENT_STATUS_WPS_DONE: return "STATUS_WPS_DONE";
    case WIFIDIRECTEVENT_STATUS_GROUP_UPDATE: return "STATUS_GROUP_UPDATE";
    case WIFIDIRECTEVENT_GEN_SEUDO_ADHOC_PROFILE: return "GEN_SEUDO_ADHOC_PROFILE";
    case WIFIDIRECTEVENT_ENABLE_DHCP_SERVER: return "ENABLE_DHCP_SERVER";
    case WIFIDIRECTEVENT_DISABLE_DHCP_SERVER: return "DISABLE_DHCP_SERVER";
    case WIFIDIRECTEVENT_DISCONNECT: return "DISCONNECT";
    case WIFIDIRECTEVENT_POPUP_SETTING_WINDOWS: return "POPUP_SETTING_WINDOWS";
    case WIFIDIRECTEVENT_PERSISTENT_CONNT_FAIL: return "PERSISTENT_CONNT_FAIL";
    case WIFIDIRECTEVENT_DISPLAY_PIN: return "DISPLAY_PIN";
    case WIFIDIRECTEVENT_SWITCH_OPMODE_CONCURRENT: return "SWITCH_OPMODE_CONCURRENT";
    case WIFIDIRECTEVENT_SWITCH_OPMODE_STA: return "SWITCH_OPMODE_STA";
    case WIFIDIRECTEVENT_NO_CROSSCONNECTION: return "NO_CROSSCONNECTION";
    case WIFIDIRECTEVENT_SUPPORT_CROSSCONNECTION: return "SUPPORT_CROSSCONNECTION";
    case WIFIDIRECTEVENT_SIGMA_IS_ON: return "SIGMA_IS_ON";
    case WIFIDIRECTEVENT_ERROR_CODE: return "ERROR_CODE";
    case WIFIDIRECTEVENT_CONNECT_COMPLETE: return "CONNECT_COMPLETE";
    case WIFIDIRECTEVENT_POPUP_SETTING_WINDOWS_FOR_AUTOGO: return "POPUP_SETTING_WINDOWS_FOR_AUTOGO";
    case WIFIDIRECTEVENT_CONFIRM_ENTER_PIN_FORM_WPS_M2: return "CONFIRM_ENTER_PIN_FORM_WPS_M2";
    case WIFIDIRECTEVENT_PROGRESS_CANCEL: return "PROGRESS_CANCEL";
    case WIFIDIRECTEVENT_DISCONNECT_MANUAL: return "DISCONNECT_MANUAL";
    default: return "UNKNOWN";
    }
}

std::string AddressText(const std::array<BYTE, 4> &ip)
{
    return std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
           std::to_string(ip[3]);
}

P2pPeerState *FindPeer(State &s, const std::string &name)
{
    return DeviceNamed(s.p2p.peers, name);
}

P2pPeerState *FindPeerByMac(State &s, const BYTE *mac)
{
    return DeviceWithMac(s.p2p.peers, mac);
}

// The peer owning the group the given peer is a member of (scenario groups).
const P2pPeerState *OwnerOf(State &s, const std::string &name)
{
    for (const P2pPeerState &p : s.p2p.peers)
        if (p.conf.groupOwner && std::find(p.conf.members.begin(), p.conf.members.end(), name) != p.conf.members.end())
            return &p;
    return nullptr;
}

// In a group we own, g.owner stays empty and only the member list can match. In a group we joined,
// both the owner and the other members count.
bool InOurGroup(State &s, const std::string &name)
{
    const P2pGroup &g = s.p2p.group;
    return g.role != P2pRole::None &&
           (g.owner == name || std::find(g.members.begin(), g.members.end(), name) != g.members.end());
}

// The bytes of a primary device type, numbers most significant byte first.
void PutType(WIFIDIRECT_DEVICE_TYPE &t, USHORT category, const std::array<BYTE, 4> &oui, USHORT sub)
{
    BYTE *b = reinterpret_cast<BYTE *>(&t);
    // Writing by shifts makes the layout independent of the host's byte order: category 0x0102 is
    // stored as 01 02.
    b[0] = static_cast<BYTE>(category >> 8);
    b[1] = static_cast<BYTE>(category);
    std::memcpy(b + 2, oui.data(), 4);
    b[6] = static_cast<BYTE>(sub >> 8);
    b[7] = static_cast<BYTE>(sub);
}

// A name that fills the field leaves no room for a closing zero, so a reader has to go by the
// returned length, not by a terminator.
template <size_t N>
ULONG PutName(char (&field)[N], const std::string &name)
{
    const size_t n = std::min(name.size(), N);
    std::memset(field, 0, N);
    std::memcpy(field, name.data(), n);
    return static_cast<ULONG>(n);
}

void PutSsid(NDIS_802_11_SSID &ssid, const std::string &text)
{
    ssid = NDIS_802_11_SSID{};
    ssid.SsidLength = static_cast<ULONG>(std::min<size_t>(text.size(), 32));
    std::memcpy(ssid.Ssid, text.data(), ssid.SsidLength);
}

// Gives a store key for one peer, such as "P2PPerst.001122AABBCC". The buffer holds prefixes of up
// to 18 characters; a longer one would cut off digits of the address and let the keys of different
// peers collide.
std::string MacKey(const char *prefix, const BYTE *mac)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s.%02X%02X%02X%02X%02X%02X", prefix, mac[0], mac[1], mac[2], mac[3], mac[4],
                  mac[5]);
    return text;
}

// ---- the event FIFO ----

void Deliver(State &s)
{
    // Hands over one record at a time. It clears `armed`, and nothing more is delivered until the
    // program reports ready through OidSet or Init runs again. Until then `current` stays as it is
    // for QueryStatus, and later records wait in the queue.
    P2pState &p = s.p2p;
    if (!p.event || !p.armed || p.fifo.empty())
        return;
    p.current = p.fifo.front();
    p.fifo.pop_front();
    p.armed = false;
    p.delivered = true;
    const UCHAR code = p.current.WifiDirectStatus;
    Journal::WriteLine("event WDStatusEvent " + std::to_string(code) + " " + EventName(code));
    // Signalled after `current` and `delivered` are set, so a woken program finds its record.
    SetEvent(p.event);
}

// Even when the program is waiting, the record goes through the queue, which keeps events in the
// order they were raised.
void Emit(State &s, const WIFIDIRECT_STATUS &record)
{
    s.p2p.fifo.push_back(record);
    Deliver(s);
}

// No connection under way; `run` makes the steps of the last one stale.
P2pConnect IdleConnect(unsigned run)
{
    P2pConnect c;
    c.run = run;
    return c;
}

WIFIDIRECT_STATUS Record(UCHAR code)
{
    WIFIDIRECT_STATUS r{};
    r.WifiDirectStatus = code;
    return r;
}

void EmitError(State &s, ULONG code, ULONG number = 0, USHORT methods = 0)
{
    WIFIDIRECT_STATUS r = Record(WIFIDIRECTEVENT_ERROR_CODE);
    r.Error.ErrorCode = code;
    r.Error.Number = number;
    r.Error.ConfigMethod = methods;
    Emit(s, r);
}

// Events 11, 23 and 24 carry the asking peer.
void EmitRequest(State &s, UCHAR code, const P2pPeerConf &peer)
{
    WIFIDIRECT_STATUS r = Record(code);
    r.ConnectRequest.DeviceNameLength = PutName(r.ConnectRequest.DeviceName, peer.deviceName);
    std::memcpy(r.ConnectRequest.PeerMac, peer.mac.data(), 6);
    r.ConnectRequest.ConfigMethod = peer.configMethods;
    Emit(s, r);
}

// ---- discovery and group records ----

void PutDiscoveryEntry(WIFIDIRECT_DISCOVERY_ENTRY &e, const P2pPeerConf &c, UCHAR inGroup, UCHAR rule)
{
    e.chNoOfThisGroup = inGroup;
    e.rule = rule;
    e.WiFiDirectFlags = c.groupOwner ? 0x01 : 0x00;
    e.ConfigMethod = c.configMethods;
    std::memcpy(e.chMacAddr, c.mac.data(), 6);
    PutType(e.nPrimaryDeviceType, c.category, c.oui, c.subCategory);
    e.ulDeviceNameLength = PutName(e.chDeviceName, c.deviceName);
}

// Adds a found peer (a group owner with its members after it); false when
// the record is full.
bool AddDiscovered(State &s, WIFIDIRECT_DISCOVERY &d, const P2pPeerState &peer)
{
    // Members are gathered before anything is written, because a group goes into the record whole
    // or not at all. Members out of range are left out of the count.
    std::vector<const P2pPeerState *> members;
    for (const std::string &m : peer.conf.members)
        if (const P2pPeerState *member = FindPeer(s, m); member && member->conf.present)
            members.push_back(member);
    if (d.chTotalNumber + 1 + members.size() > WIFIDIRECT_MAX_DISCOVERY_ENTRIES)
        return false;
    // An owner with two members in range takes three entries: its own with chNoOfThisGroup 3, then
    // one per member with 1.
    PutDiscoveryEntry(d.DiscoveryEntry[d.chTotalNumber++], peer.conf, static_cast<UCHAR>(1 + members.size()),
                      peer.conf.groupOwner ? WIFI_DIRECT_IS_GO : WIFI_DIRECT_IS_DEVICE);
    for (const P2pPeerState *m : members)
        PutDiscoveryEntry(d.DiscoveryEntry[d.chTotalNumber++], m->conf, 1, WIFI_DIRECT_IS_CLIENT);
    return true;
}

void PutGroupEntry(WIFIDIRECT_GROUP_ENTRY &e, ULONG rule, const BYTE *mac, const std::string &name,
                   const WIFIDIRECT_DEVICE_TYPE &type, const std::array<BYTE, 4> &ip, UCHAR status, int dbm)
{
    e.rule = static_cast<UCHAR>(rule);
    e.chDbm = static_cast<signed char>(dbm);
    e.EntryStatus = status;
    std::memcpy(e.chMacAddr, mac, 6);
    std::memcpy(e.IpAddrs, ip.data(), 4);
    e.nPrimaryDeviceType = type;
    e.ulDeviceNameLength = PutName(e.chDeviceName, name);
}

void PutPeerInGroup(State &s, WIFIDIRECT_GROUP &g, const std::string &name, ULONG rule)
{
    const P2pPeerState *peer = FindPeer(s, name);
    // An unknown peer or a full record is passed over without an error. A member without a lease
    // is listed with an all-zero address.
    if (!peer || g.chGroupCount >= WIFIDIRECT_MAX_GROUP_ENTRIES)
        return;
    WIFIDIRECT_DEVICE_TYPE type{};
    PutType(type, peer->conf.category, peer->conf.oui, peer->conf.subCategory);
    const auto at = s.p2p.group.addresses.find(name);
    const std::array<BYTE, 4> ip = at == s.p2p.group.addresses.end() ? std::array<BYTE, 4>{} : at->second;
    PutGroupEntry(g.GroupEntry[g.chGroupCount++], rule, peer->conf.mac.data(), peer->conf.deviceName, type, ip,
                  peer->conf.legacy ? ENTRYSTATUS_LEGACY : 0, peer->conf.signal);
}

// Describes the whole group each time, not a change to it. An owner comes first, whether that is
// us or the peer. Our own entry comes last when we are a client, and stands alone as a plain
// device when there is no group.
void EmitGroupUpdate(State &s)
{
    WIFIDIRECT_STATUS r = Record(WIFIDIRECTEVENT_STATUS_GROUP_UPDATE);
    WIFIDIRECT_GROUP &g = r.Group;
    const P2pGroup &group = s.p2p.group;
    const std::array<BYTE, 6> own = DeviceAddress(s);
    WIFIDIRECT_DEVICE_TYPE ownType{};
    PutType(ownType, 1, {0x00, 0x50, 0xF2, 0x04}, 1);
    const std::array<BYTE, 4> ownIp = group.addressed ? group.ip : std::array<BYTE, 4>{};
    if (group.role == P2pRole::Owner) {
        PutGroupEntry(g.GroupEntry[g.chGroupCount++], WIFI_DIRECT_IS_GO, own.data(), DeviceName(s), ownType, ownIp,
                      ENTRYSTATUS_GOREADY, 0);
        for (const std::string &m : group.members)
            PutPeerInGroup(s, g, m, WIFI_DIRECT_IS_CLIENT);
    } else if (group.role == P2pRole::Client) {
        PutPeerInGroup(s, g, group.owner, WIFI_DIRECT_IS_GO);
        for (const std::string &m : group.members)
            PutPeerInGroup(s, g, m, WIFI_DIRECT_IS_CLIENT);
        PutGroupEntry(g.GroupEntry[g.chGroupCount++], WIFI_DIRECT_IS_CLIENT, own.data(), DeviceName(s), ownType, ownIp,
                      0, 0);
    } else {
        PutGroupEntry(g.GroupEntry[g.chGroupCount++], WIFI_DIRECT_IS_DEVICE, own.data(), DeviceName(s), ownType, ownIp,
                      0, 0);
    }
    Emit(s, r);
}

// The peers found and not in our group, in one discovery record.
void ReportFound(State &s)
{
    WIFIDIRECT_STATUS r = Record(WIFIDIRECTEVENT_STATUS_UPDATE_DISCOVERY);
    // Stops at the first peer that no longer fits, and raises no event when there is nothing to
    // report.
    for (const P2pPeerState &p : s.p2p.peers)
        if (p.found && !InOurGroup(s, p.conf.name) && !AddDiscovered(s, r.Discovery, p))
            break;
    if (r.Discovery.chTotalNumber > 0)
        Emit(s, r);
}

// The program's topology starts again from our group and the peers found.
void Refresh(State &s)
{
    EmitGroupUpdate(s);
    ReportFound(s);
}

// One timed discovery step, which reports at most one new peer, along with its members if it owns
// a group. A step from an earlier scan sees another discoverRun and ends without scheduling itself
// again.
void FindNext(World &w, unsigned run)
{
    auto s = w.Lock();
    P2pState &p = s->p2p;
    if (!p.on || run != p.discoverRun)
        return;
    for (P2pPeerState &peer : p.peers) {
        // Members of a scenario group are skipped here because AddDiscovered lists them behind
        // their owner. Legacy devices and peers already in our group are not discovered either.
        if (peer.found || !peer.conf.present || peer.conf.legacy || OwnerOf(*s, peer.conf.name) ||
            InOurGroup(*s, peer.conf.name))
            continue;
        WIFIDIRECT_STATUS r = Record(WIFIDIRECTEVENT_STATUS_UPDATE_DISCOVERY);
        if (AddDiscovered(*s, r.Discovery, peer)) {
            // Marked as found only when the record took it, so a peer that did not fit is tried
            // again in the next step.
            peer.found = true;
            Emit(*s, r);
        }
        break;
    }
    // Counts down from 40: the first step leaves 39 and schedules another, and the fortieth leaves
    // 0 and stops. A count already at 0, as AdapterGone sets it, also ends the chain.
    if (p.discoverSteps > 0 && --p.discoverSteps > 0)
        w.Schedule(s->sc.timing.discoverMs, [&w, run] { FindNext(w, run); });
}

void StartDiscovery(World &w, State &s)
{
    P2pState &p = s.p2p;
    // The new number makes the pending step of an earlier scan stale, so two chains of steps never
    // run side by side. Clearing `found` lets peers reported before be reported again.
    const unsigned run = ++p.discoverRun;
    p.discoverSteps = kDiscoverSteps;
    for (P2pPeerState &peer : p.peers)
        peer.found = false;
    Emit(s, Record(WIFIDIRECTEVENT_DISCOVERY_START));
    EmitGroupUpdate(s);
    w.Schedule(s.sc.timing.discoverMs, [&w, run] { FindNext(w, run); });
}

// ---- groups ----

// The addresses of the scenario's group network: the owner .1, clients .10 and up.
std::array<BYTE, 4> GroupAddress(const State &s, unsigned host)
{
    const std::array<int, 3> &n = s.sc.p2p.subnet;
    return {static_cast<BYTE>(n[0]), static_cast<BYTE>(n[1]), static_cast<BYTE>(n[2]), static_cast<BYTE>(host)};
}

std::array<BYTE, 4> OwnerAddress(const State &s)
{
    return GroupAddress(s, 1);
}

std::array<BYTE, 4> NextClientAddress(const State &s, P2pGroup &g)
{
    // Hands out 10, 11 and so on from nextHost. The cap keeps the last byte at 254 or below.
    return GroupAddress(s, std::min(g.nextHost++, 254u));
}

// A peer that leaves our group while in range is one the driver still
// knows: the next topology lists it, so it can be connected again.
void KnownAfterGroup(State &s, const std::string &name)
{
    P2pPeerState *peer = FindPeer(s, name);
    if (peer && peer->conf.present && !peer->conf.legacy && !OwnerOf(s, name))
        peer->found = true;
}

// Our group is gone; its peers still in range stay known.
void ForgetGroup(State &s)
{
    // Copied because the names are still needed after the group has been cleared.
    const P2pGroup ended = s.p2p.group;
    s.p2p.group = P2pGroup{};
    for (const std::string &m : ended.members)
        KnownAfterGroup(s, m);
    if (!ended.owner.empty())
        KnownAfterGroup(s, ended.owner);
}

// Without a group it does nothing, so callers need not check first. The role is read before
// ForgetGroup clears it, since only an owner has a DHCP server to stop. The program then gets the
// new topology, and the disconnect last.
void EndGroup(State &s)
{
    const bool owned = s.p2p.group.role == P2pRole::Owner;
    if (s.p2p.group.role == P2pRole::None)
        return;
    ForgetGroup(s);
    if (owned)
        Emit(s, Record(WIFIDIRECTEVENT_DISABLE_DHCP_SERVER));
    Refresh(s);
    Emit(s, Record(WIFIDIRECTEVENT_DISCONNECT));
}

// A member leaves a group we own; a group formed for members ends with the last.
void DropMember(State &s, const std::string &name)
{
    P2pGroup &g = s.p2p.group;
    g.members.erase(std::remove(g.members.begin(), g.members.end(), name), g.members.end());
    g.addresses.erase(name);
    KnownAfterGroup(s, name);
    // An autonomous group stays open with no members, while one formed by a connection ends here
    // with its last member.
    if (g.members.empty() && !g.autonomous)
        EndGroup(s);
    else
        Refresh(s);
}

// The peer is gone from our group: manual when its user left.
void LoseFromGroup(State &s, const std::string &name, bool manual)
{
    // For a group we own, `manual` makes no difference: the member is dropped and the topology
    // sent again. As a client we lose the group only when its owner goes; the departure of another
    // member changes nothing here.
    P2pGroup &g = s.p2p.group;
    if (g.role == P2pRole::Owner) {
        DropMember(s, name);
        return;
    }
    if (g.role == P2pRole::Client && g.owner == name) {
        const P2pPeerState *owner = FindPeer(s, name);
        ForgetGroup(s);
        Refresh(s);
        // The manual event carries the owner's address, so it needs the peer record. ForgetGroup
        // does not touch the peer list, and the pointer taken before it is still valid.
        if (manual && owner) {
            WIFIDIRECT_STATUS r = Record(WIFIDIRECTEVENT_DISCONNECT_MANUAL);
            std::memcpy(r.ManualDisconnect.PeerMac, owner->conf.mac.data(), 6);
            Emit(s, r);
        } else {
            Emit(s, Record(WIFIDIRECTEVENT_DISCONNECT));
        }
    }
}

// Gives an address to each member that has none and leaves existing leases alone, so it can be
// called again after every join. It acts only when we own the group and the stored DhcpServer
// setting is on.
void GiveAddresses(State &s)
{
    P2pGroup &g = s.p2p.group;
    DWORD dhcp = 0;
    Store::GetDword("DhcpServer", dhcp);
    if (g.role != P2pRole::Owner || !dhcp)
        return;
    for (const std::string &m : g.members)
        if (!g.addresses.count(m))
            g.addresses[m] = NextClientAddress(s, g);
}

// A peer whose address ends in 1F and whose device name is "TV" gets "DIRECT-1FTV". The result is
// held to the 32 bytes an SSID may have.
std::string PeerGroupSsid(const P2pPeerConf &c)
{
    char two[3];
    std::snprintf(two, sizeof two, "%02X", c.mac[5]);
    return std::string(qn::Utf8Head("DIRECT-" + std::string(two) + c.deviceName, 32));
}

std::string RandomPassphrase(State &s, size_t length)
{
    std::string key;
    // Both ends of the range are included, and sizeof counts the closing zero. With 57 characters
    // sizeof is 58, so the last index picked is 56.
    std::uniform_int_distribution<size_t> pick(0, sizeof kPassphraseAlphabet - 2);
    for (size_t i = 0; i < length; ++i)
        key += kPassphraseAlphabet[pick(s.random)];
    return key;
}

// The default key of groups we own, as QNWL_ReadWiFiDirectDefaultWPAPSK gives it.
std::string DefaultKey(State &s)
{
    std::string key;
    // WPA pass phrases have 8 to 63 characters. A missing key or one of another length is replaced
    // by a random one of eight, which is stored so that later groups get the same key.
    if (!Store::GetString("WiFiDirectDefaultPSK", key) || key.size() < 8 || key.size() > 63) {
        key = RandomPassphrase(s, 8);
        Store::SetString("WiFiDirectDefaultPSK", key);
    }
    return key;
}

// The length comes from the caller's record, so it is held to the field's size. Zero bytes inside
// the length are kept.
std::string TextField(const void *text, ULONG length, size_t size)
{
    return std::string(static_cast<const char *>(text), std::min<size_t>(length, size));
}

// ---- persistent groups ----

#pragma pack(push, 1)
struct StoredGroup {
    // Packed to 1 + 1 + 32 + 1 + 64 = 99 bytes, because the struct goes into the store as it lies
    // in memory. Changing a field or its order would make groups stored earlier read wrongly.
    UCHAR role; // 1: we owned it, 2: we were its client
    UCHAR ssidLength;
    char ssid[32];
    UCHAR keyLength;
    char key[64];
};
#pragma pack(pop)

bool PersistOn()
{
    DWORD on = 0;
    Store::GetDword("P2PPersist", on);
    return on != 0;
}

// Writes two entries: what we remember of the group, and a flag that the peer remembers it too.
// They are separate so that `p2p forget` can delete the peer's half alone and make the next
// re-invocation fail.
void StoreGroup(const P2pPeerConf &peer, bool weOwned, const std::string &ssid, const std::string &key)
{
    StoredGroup g{};
    g.role = weOwned ? 1 : 2;
    g.ssidLength = static_cast<UCHAR>(std::min<size_t>(ssid.size(), 32));
    std::memcpy(g.ssid, ssid.data(), g.ssidLength);
    g.keyLength = static_cast<UCHAR>(std::min<size_t>(key.size(), 64));
    std::memcpy(g.key, key.data(), g.keyLength);
    Store::SetBlob(MacKey("P2PPerst", peer.mac.data()).c_str(), &g, sizeof g);
    Store::SetDword(MacKey("P2PPeerMemory", peer.mac.data()).c_str(), 1);
}

bool StoredGroupOf(const BYTE *mac, StoredGroup &g)
{
    if (!Store::GetBlob(MacKey("P2PPerst", mac).c_str(), &g, sizeof g))
        return false;
    // The lengths are clamped because Connect uses them to read from ssid and key. A role other
    // than 1 or 2 counts as no stored group.
    g.ssidLength = std::min<UCHAR>(g.ssidLength, 32);
    g.keyLength = std::min<UCHAR>(g.keyLength, 64);
    return g.role == 1 || g.role == 2;
}

bool PeerRemembers(const P2pPeerConf &peer)
{
    DWORD v = 0;
    return peer.persistent && Store::GetDword(MacKey("P2PPeerMemory", peer.mac.data()).c_str(), v) && v != 0;
}

// ---- connecting ----

bool PeerOffers(const P2pPeerConf &peer, ULONG method)
{
    // The PIN methods are matched to the opposite side's ability: when we type the PIN, the peer
    // must show one on a display or label; when the peer types it, it must have a keypad.
    switch (method) {
    case WIFI_DIRECT_WPSE_PBC_MODE: return (peer.configMethods & kMethodPbc) != 0;
    case WIFI_DIRECT_WPSE_PIN_MODE_USER_SPEC: return (peer.configMethods & (kMethodDisplay | kMethodLabel)) != 0;
    case WIFI_DIRECT_WPSE_PIN_MODE_REGISTRA_SPEC:
    case WIFI_DIRECT_WPSE_PIN_MODE_DEFAULT: return (peer.configMethods & kMethodKeypad) != 0;
    default: return false;
    }
}

// Eight digits fill the field with no closing zero. Shorter PINs are followed by zeros, at which
// PinDigits stops reading.
void PutPin(char (&field)[8], const std::string &digits)
{
    std::memset(field, 0, sizeof field);
    std::memcpy(field, digits.data(), std::min<size_t>(digits.size(), sizeof field));
}

void NegotiationDone(World &w, unsigned run)
{
    auto s = w.Lock();
    P2pConnect &c = s->p2p.connect;
    const P2pPeerState *peer = FindPeer(*s, c.peer);
    // Time has passed since this was scheduled: the connection may have been replaced or
    // cancelled, or the peer removed. The run number catches a newer attempt that happens to be in
    // the same stage.
    if (!s->p2p.on || c.run != run || c.stage != P2pStage::Negotiating || !peer)
        return;
    WIFIDIRECT_STATUS r = Record(WIFIDIRECTEVENT_STATUS_GO_NEGO_DONE);
    r.GoNegoDone.bIsGO = c.weOwn ? 1 : 0;
    r.GoNegoDone.WpsMethod = c.method;
    // With the push button there is no PIN, and the field stays all zeros.
    if (c.method != WIFI_DIRECT_WPSE_PBC_MODE)
        PutPin(r.GoNegoDone.PIN, c.pin);
    PutSsid(r.GoNegoDone.Ssid, c.ssid);
    std::memcpy(r.GoNegoDone.PeerMac, peer->conf.mac.data(), 6);
    // From here the program has to act: StartGroupWps accepts a WPS run only in this stage.
    c.stage = P2pStage::Wps;
    Emit(*s, r);
}

void Negotiate(World &w, State &s)
{
    P2pConnect &c = s.p2p.connect;
    c.stage = P2pStage::Negotiating;
    // Only the run number goes into the timer, because the connection may have been replaced when
    // it fires.
    const unsigned run = c.run;
    w.Schedule(s.sc.timing.groupMs, [&w, run] { NegotiationDone(w, run); });
}

void EmitWpsDone(State &s, bool persistent)
{
    const P2pConnect &c = s.p2p.connect;
    const P2pPeerState *peer = FindPeer(s, c.peer);
    if (!peer)
        return;
    WIFIDIRECT_STATUS r = Record(WIFIDIRECTEVENT_STATUS_WPS_DONE);
    r.WpsDone.bIsPersistent = persistent ? 1 : 0;
    WIFIDIRECT_WPS_DONE_CONTENT &d = r.WpsDone.WpsDoneContent;
    d.bValid = 1;
    d.rule = static_cast<UCHAR>(c.weOwn ? WIFI_DIRECT_IS_GO : WIFI_DIRECT_IS_CLIENT);
    std::memcpy(d.PeerMac, peer->conf.mac.data(), 6);
    PutSsid(d.Ssid, c.ssid);
    d.KeyLength = static_cast<ULONG>(std::min<size_t>(c.key.size(), sizeof d.Key));
    std::memcpy(d.Key, c.key.data(), d.KeyLength);
    // The connection now waits for the program to hand the credential back through
    // JoinWithCredential, which accepts it in this stage only.
    s.p2p.connect.stage = P2pStage::AwaitJoin;
    Emit(s, r);
}

// The short way for a stored group: the stage goes from Negotiating straight to AwaitJoin, with no
// negotiation result and no WPS exchange.
void Reinvoke(World &w, unsigned run)
{
    auto s = w.Lock();
    P2pConnect &c = s->p2p.connect;
    if (!s->p2p.on || c.run != run || c.stage != P2pStage::Negotiating)
        return;
    EmitWpsDone(*s, true);
}

// Where a connection cannot start, the driver answers with an error event
// a step later, as the peer's answer would come.
void FailLater(World &w, State &s, ULONG code, ULONG number = 0, USHORT methods = 0)
{
    // The connection is dropped at once and only the event waits. The timer checks no run number,
    // so the error still arrives when another request has been started in the meantime.
    s.p2p.connect = IdleConnect(s.p2p.connect.run + 1);
    w.Schedule(s.sc.timing.groupMs, [&w, code, number, methods] {
        auto locked = w.Lock();
        if (locked->p2p.on)
            EmitError(*locked, code, number, methods);
    });
}

// Starts a connection and answers in two ways: a record with counts or lengths out of range fails
// directly, while a problem with the peer returns success and shows up later as an event. A normal
// run goes through Negotiating, Wps, AwaitJoin and Joining, moved on by timers and by the
// program's answers.
int Connect(World &w, State &s, const WIFIDIRECT_WPSE_PROFILE &r)
{
    P2pState &p = s.p2p;
    if (r.PeerMacCount == 0 || r.PeerMacCount > WIFIDIRECT_MAX_PEERS || r.SsidLength > 32 || r.KeyLength > 64)
        return QNWL_ERROR_FAILURE;
    P2pPeerState *peer = FindPeerByMac(s, r.PeerMac[0]);
    if (p.connect.stage != P2pStage::Idle && p.connect.stage != P2pStage::AwaitPin)
        p.connect.stage = P2pStage::Idle; // a new request replaces the one under way
    P2pConnect c;
    // The run goes up with each request, so timers and WPS hooks of the previous attempt no longer
    // match.
    c.run = p.connect.run + 1;
    p.connect = c;
    if (!peer || !peer->conf.present || peer->conf.legacy) {
        FailLater(w, s, kErrCannotFind);
        return QNWL_ERROR_SUCCESS;
    }
    P2pConnect &n = p.connect;
    n.peer = peer->conf.name;

    // A stored group with its key is re-invoked without WPS.
    StoredGroup stored{};
    const std::string givenSsid = TextField(r.Ssid, r.SsidLength, 32);
    // Giving a key asks for the stored group, but only if persistence is on and the SSID equals
    // the stored one. Otherwise the request goes on as a new connection, and the key may be used
    // for a group we will own.
    if (r.KeyLength > 0 && PersistOn() && StoredGroupOf(peer->conf.mac.data(), stored) &&
        givenSsid == std::string(stored.ssid, stored.ssidLength)) {
        if (!peer->conf.persistent) {
            FailLater(w, s, P2P_ERRCODE_PEER_WITHOUT_PERSISTENT_TABLE);
        } else if (!PeerRemembers(peer->conf)) {
            // The address is copied because the peer may have been removed from the list when the
            // timer fires.
            const std::array<BYTE, 6> mac = peer->conf.mac;
            p.connect.stage = P2pStage::Idle;
            w.Schedule(s.sc.timing.groupMs, [&w, mac] {
                auto locked = w.Lock();
                WIFIDIRECT_STATUS e = Record(WIFIDIRECTEVENT_PERSISTENT_CONNT_FAIL);
                std::memcpy(e.PersistentFail.PeerMac, mac.data(), 6);
                Emit(*locked, e);
            });
        } else {
            n.weOwn = stored.role == 1;
            n.persistent = true;
            n.ssid = givenSsid;
            // The stored key is used, not the one in the request; the request's key only had to be
            // present.
            n.key.assign(stored.key, stored.keyLength);
            n.stage = P2pStage::Negotiating;
            const unsigned run = n.run;
            w.Schedule(s.sc.timing.groupMs, [&w, run] { Reinvoke(w, run); });
        }
        return QNWL_ERROR_SUCCESS;
    }

    if (!peer->conf.accept) {
        FailLater(w, s, kErrRejectedByUser);
        return QNWL_ERROR_SUCCESS;
    }
    n.method = r.WpsMethod ? r.WpsMethod : WIFI_DIRECT_WPSE_PBC_MODE;
    if (!PeerOffers(peer->conf, n.method)) {
        FailLater(w, s, kErrNoConfigMethod, 0, peer->conf.configMethods);
        return QNWL_ERROR_SUCCESS;
    }
    // As a client of one group we cannot join or form another, so the request ends with the
    // channel conflict error.
    if (p.group.role == P2pRole::Client) {
        FailLater(w, s, kErrChannelConflict, 0);
        return QNWL_ERROR_SUCCESS;
    }
    // Values above 15 count as 15 when a peer is named. Without a peer, SetConfig takes 16 and
    // above as a request for an autonomous group.
    const int intent = std::min<int>(static_cast<int>(r.GoIntentIdx), 15);
    // An existing group settles who owns before any intent is compared: ours takes the peer in,
    // and a peer that already owns one takes us in.
    if (p.group.role == P2pRole::Owner) {
        n.weOwn = true;
    } else if (peer->conf.groupOwner) {
        n.weOwn = false;
    } else if (intent == 15 && peer->conf.intent == 15) {
        FailLater(w, s, kErrBothIntent15);
        return QNWL_ERROR_SUCCESS;
    } else {
        // The higher intent wins and the tie breaker decides equal ones. It flips after each
        // comparison, even one it did not decide: starting at true, 7 against 3 makes us owner and
        // flips it to false, so a following 7 against 7 makes the peer owner.
        n.weOwn = intent != peer->conf.intent ? intent > peer->conf.intent : p.tieBreaker;
        p.tieBreaker = !p.tieBreaker;
    }
    if (n.weOwn) {
        // A peer joining our running group must get that group's SSID and key, so what the request
        // says about them is ignored. For a new group, missing values are made up.
        n.ssid = p.group.role == P2pRole::Owner ? p.group.ssid : givenSsid;
        if (n.ssid.empty())
            n.ssid = "DIRECT-" + RandomPassphrase(s, 2) + s.sc.p2p.vendorSsid;
        n.ssid = std::string(qn::Utf8Head(n.ssid, 32));
        n.key = p.group.role == P2pRole::Owner ? p.group.key : TextField(r.Key, r.KeyLength, 64);
        if (n.key.empty())
            n.key = DefaultKey(s);
    } else {
        // The peer owns the group, so its SSID and key are made up here on its behalf. The program
        // learns the key with the WPS_DONE event.
        n.ssid = PeerGroupSsid(peer->conf);
        n.key = RandomPassphrase(s, 12);
    }
    n.persistent = PersistOn() && peer->conf.persistent;
    n.pin = PinDigits(r.PIN, sizeof r.PIN);
    if (n.method == WIFI_DIRECT_WPSE_PIN_MODE_USER_SPEC && n.pin.empty()) {
        // We type the peer's PIN: the driver asks for it first.
        n.stage = P2pStage::AwaitPin;
        EmitRequest(s, WIFIDIRECTEVENT_CONFIRM_ENTER_PIN_FORM_WPS_M2, peer->conf);
        return QNWL_ERROR_SUCCESS;
    }
    Negotiate(w, s);
    return QNWL_ERROR_SUCCESS;
}

// Opens a group of our own without any peer. The group exists as soon as this returns, and the
// events that tell the program follow one step later.
int StartAutonomous(World &w, State &s, const WIFIDIRECT_WPSE_PROFILE &r)
{
    P2pGroup &g = s.p2p.group;
    if (g.role != P2pRole::None || r.SsidLength > 32 || r.KeyLength > 64)
        return QNWL_ERROR_FAILURE;
    // A channel the region and mode rule out is refused; none given is the
    // first the adapter may use.
    const std::vector<int> channels = w.AvailableChannels(s, w.WirelessMode(s));
    ULONG channel = r.ulOperatingChannel;
    if (channel == 0 && !channels.empty())
        channel = static_cast<ULONG>(channels.front());
    // With no usable channel the list is empty and the channel still 0, so this test refuses that
    // case too.
    if (std::find(channels.begin(), channels.end(), static_cast<int>(channel)) == channels.end())
        return QNWL_ERROR_FAILURE;
    g.role = P2pRole::Owner;
    g.channel = channel;
    g.autonomous = true;
    g.ssid = TextField(r.Ssid, r.SsidLength, 32);
    if (g.ssid.empty())
        g.ssid = std::string(qn::Utf8Head("DIRECT-" + RandomPassphrase(s, 2) + s.sc.p2p.vendorSsid, 32));
    g.key = TextField(r.Key, r.KeyLength, 64);
    if (g.key.empty())
        g.key = DefaultKey(s);
    // The key of the groups we own is the one last given.
    else if (g.key.size() >= 8 && g.key.size() <= 63)
        Store::SetString("WiFiDirectDefaultPSK", g.key);
    g.ip = OwnerAddress(s);
    g.addressed = true;
    w.Schedule(s.sc.timing.groupMs, [&w] {
        auto locked = w.Lock();
        // The group may have ended before the timer fires, and then there is nothing to announce.
        if (locked->p2p.group.role != P2pRole::Owner)
            return;
        EmitGroupUpdate(*locked);
        Emit(*locked, Record(WIFIDIRECTEVENT_ENABLE_DHCP_SERVER));
    });
    return QNWL_ERROR_SUCCESS;
}

// CONFIG_MODE_SET_GO_WPS answers a peer asking to join the group we own.
int SetGoWps(World &w, State &s, const WIFIDIRECT_WPSE_PROFILE &r)
{
    P2pState &p = s.p2p;
    if (p.group.role != P2pRole::Owner)
        return QNWL_ERROR_SUCCESS; // kept for the next request
    P2pPeerState *peer = nullptr;
    // When several peers are asking, the last one in list order is answered. The others keep their
    // flag for a later call.
    for (P2pPeerState &candidate : p.peers)
        if (candidate.requesting)
            peer = &candidate;
    if (!peer)
        return QNWL_ERROR_SUCCESS;
    peer->requesting = false;
    P2pConnect c;
    c.run = p.connect.run + 1;
    c.peer = peer->conf.name;
    c.method = r.WpsMethod ? r.WpsMethod : WIFI_DIRECT_WPSE_PBC_MODE;
    c.pin = PinDigits(r.PIN, sizeof r.PIN);
    c.weOwn = true;
    c.ssid = p.group.ssid;
    c.key = p.group.key;
    c.persistent = PersistOn() && peer->conf.persistent && !peer->conf.legacy;
    // The group already exists, so there is no owner to negotiate and the connection starts in the
    // WPS stage, which StartGroupWps requires.
    c.stage = P2pStage::Wps;
    p.connect = c;
    WPS_MODE mode{};
    mode.WpsMode = c.method;
    PutPin(mode.PIN, c.pin);
    mode.ConfigMode = WPS_CONFIG_REGISTRAR;
    std::memcpy(mode.Bssid, peer->conf.mac.data(), 6);
    mode.SsidLength = static_cast<ULONG>(c.ssid.size());
    std::memcpy(mode.WpsSSID, c.ssid.data(), c.ssid.size());
    return StartGroupWps(w, s, mode) ? QNWL_ERROR_SUCCESS : QNWL_ERROR_FAILURE;
}

// Last step of a connection: stores the group if it is persistent, then either adds the peer to
// our group or makes us a client of the peer's. The topology is sent before CONNECT_COMPLETE, so
// the program knows the members when it hears of the success.
void Join(World &w, unsigned run)
{
    auto s = w.Lock();
    P2pState &p = s->p2p;
    P2pConnect &c = p.connect;
    const P2pPeerState *peer = FindPeer(*s, c.peer);
    if (!p.on || c.run != run || c.stage != P2pStage::Joining || !peer || !peer->conf.present)
        return;
    P2pGroup &g = p.group;
    if (c.persistent)
        StoreGroup(peer->conf, c.weOwn, c.ssid, c.key);
    if (c.weOwn) {
        // Taking a peer into a group that already runs must not reset its members and leases, nor
        // announce the DHCP server a second time.
        const bool started = g.role != P2pRole::Owner;
        if (started) {
            g = P2pGroup{};
            g.role = P2pRole::Owner;
            g.ssid = c.ssid;
            g.key = c.key;
            g.ip = OwnerAddress(*s);
            g.addressed = true;
        }
        // A peer that connects again while still a member must not be listed twice.
        if (std::find(g.members.begin(), g.members.end(), c.peer) == g.members.end())
            g.members.push_back(c.peer);
        GiveAddresses(*s);
        if (started)
            Emit(*s, Record(WIFIDIRECTEVENT_ENABLE_DHCP_SERVER));
    } else {
        g = P2pGroup{};
        g.role = P2pRole::Client;
        g.owner = c.peer;
        g.ssid = c.ssid;
        g.key = c.key;
        g.addresses[c.peer] = OwnerAddress(*s);
        // Members in range get their addresses before we do: with two of them, the owner has .1,
        // they have .10 and .11, and we get .12.
        for (const std::string &m : peer->conf.members)
            if (const P2pPeerState *member = FindPeer(*s, m); member && member->conf.present) {
                g.members.push_back(m);
                g.addresses[m] = NextClientAddress(*s, g);
            }
        g.ip = NextClientAddress(*s, g);
        g.addressed = true;
    }
    // The run number is kept so that the next request counts on from it. No name taken from the
    // old connection is needed after this.
    c = IdleConnect(c.run);
    EmitGroupUpdate(*s);
    Emit(*s, Record(WIFIDIRECTEVENT_CONNECT_COMPLETE));
}

bool SameMac(const std::array<BYTE, 6> &a, const BYTE *b)
{
    return std::memcmp(a.data(), b, 6) == 0;
}

// The PIN the peer uses in the group's exchange: the one it shows when we
// type it, else what its user types (ours unless the scenario says).
std::string PeerPin(State &s)
{
    const P2pConnect &c = s.p2p.connect;
    const P2pPeerState *peer = FindPeer(s, c.peer);
    if (!peer || c.method == WIFI_DIRECT_WPSE_PBC_MODE)
        return {};
    if (c.method == WIFI_DIRECT_WPSE_PIN_MODE_USER_SPEC)
        return peer->conf.pin;
    // A scenario can set enterPin to a different PIN, which makes the exchange end in a mismatch.
    return peer->conf.enterPin.empty() ? c.pin : peer->conf.enterPin;
}

// Takes effect once per exchange, because both outcomes leave the Wps stage. The hooks in
// StartGroupWps can therefore call it again without raising a second event.
void WpsFinished(State &s, bool success)
{
    P2pConnect &c = s.p2p.connect;
    if (c.stage != P2pStage::Wps)
        return;
    if (success) {
        EmitWpsDone(s, c.persistent);
        return;
    }
    c.stage = P2pStage::Idle;
    Emit(s, Record(WIFIDIRECTEVENT_STATUS_WPS_FAIL));
    EmitError(s, kErrWpsNack);
}

// ---- presence ----

// A connection under way with a peer that goes out of range fails at once,
// as a driver that lost the peer reports it: the WPS exchange that was
// running fails, and the peer cannot be found.
void LoseConnectingPeer(State &s, const std::string &name)
{
    P2pConnect &c = s.p2p.connect;
    if (c.stage == P2pStage::Idle || c.peer != name)
        return;
    // Read before the connection is reset, since the WPS failure is reported only when an exchange
    // was running.
    const bool inWps = c.stage == P2pStage::Wps;
    c = IdleConnect(c.run + 1);
    if (!s.p2p.on)
        return;
    if (inWps)
        Emit(s, Record(WIFIDIRECTEVENT_STATUS_WPS_FAIL));
    EmitError(s, kErrCannotFind);
}

void PresenceChanged(State &s, P2pPeerState &peer, bool present)
{
    // Set before anything else: KnownAfterGroup looks at it when the peer drops out of our group,
    // and would otherwise mark a peer that has left range as found. A peer that comes into range
    // needs no more than this, and a running discovery will pick it up.
    peer.conf.present = present;
    if (present)
        return;
    peer.requesting = false;
    LoseConnectingPeer(s, peer.conf.name);
    if (InOurGroup(s, peer.conf.name))
        LoseFromGroup(s, peer.conf.name, false);
    if (peer.found) {
        peer.found = false;
        if (s.p2p.on)
            Refresh(s);
    }
    // A Wi-Fi Display device of the peer leaves range with it.
    wfd::PeersChanged(s);
}

std::string PeerRow(State &s, const P2pPeerState &p)
{
    std::ostringstream o;
    const P2pGroup &g = s.p2p.group;
    const char *role = "none";
    if (g.role != P2pRole::None && g.owner == p.conf.name)
        role = "owner";
    else if (g.role != P2pRole::None && std::find(g.members.begin(), g.members.end(), p.conf.name) != g.members.end())
        role = "member";
    char type[32];
    std::snprintf(type, sizeof type, "%u-%02X%02X%02X%02X-%u", p.conf.category, p.conf.oui[0], p.conf.oui[1],
                  p.conf.oui[2], p.conf.oui[3], p.conf.subCategory);
    char methods[8];
    std::snprintf(methods, sizeof methods, "0x%04X", p.conf.configMethods);
    o << p.conf.name << " name=" << Journal::Text(p.conf.deviceName.c_str(), p.conf.deviceName.size())
      << " mac=" << MacText(p.conf.mac.data()) << " type=" << type << " methods=" << methods
      << " intent=" << p.conf.intent << " go=" << (p.conf.groupOwner ? 1 : 0) << " present=" << (p.conf.present ? 1 : 0)
      << " found=" << (p.found ? 1 : 0) << " group=" << role;
    if (const auto at = g.addresses.find(p.conf.name); at != g.addresses.end() && g.role != P2pRole::None)
        o << " ip=" << AddressText(at->second);
    return o.str();
}

// `p2p event CODE [PEER | NUMBER [NUMBER]]`: a driver event of any code, for
// trying the program's handling of each.
std::string RaiseEvent(State &s, const std::vector<std::string> &a)
{
    long long code = 0;
    if (a.size() < 2 || a.size() > 4 || !ParseInt(a[1], code) || code < 0 || code > 255)
        return "error: usage: p2p event CODE [PEER | NUMBER [NUMBER]]";
    WIFIDIRECT_STATUS r = Record(static_cast<UCHAR>(code));
    if (a.size() >= 3) {
        // Peer names are tried before numbers, so a peer whose name is made of digits is taken as
        // the peer.
        if (const P2pPeerState *peer = FindPeer(s, a[2])) {
            switch (code) {
            case WIFIDIRECTEVENT_POPUP_SETTING_WINDOWS:
            case WIFIDIRECTEVENT_POPUP_SETTING_WINDOWS_FOR_AUTOGO:
            case WIFIDIRECTEVENT_CONFIRM_ENTER_PIN_FORM_WPS_M2:
                r.ConnectRequest.DeviceNameLength = PutName(r.ConnectRequest.DeviceName, peer->conf.deviceName);
                std::memcpy(r.ConnectRequest.PeerMac, peer->conf.mac.data(), 6);
                r.ConnectRequest.ConfigMethod = peer->conf.configMethods;
                break;
            case WIFIDIRECTEVENT_PERSISTENT_CONNT_FAIL:
                std::memcpy(r.PersistentFail.PeerMac, peer->conf.mac.data(), 6);
                break;
            case WIFIDIRECTEVENT_DISCONNECT_MANUAL:
                std::memcpy(r.ManualDisconnect.PeerMac, peer->conf.mac.data(), 6);
                break;
            case WIFIDIRECTEVENT_STATUS_UPDATE_DISCOVERY: AddDiscovered(s, r.Discovery, *peer); break;
            default: return "error: event " + a[1] + " carries no peer";
            }
        } else {
            long long first = 0, second = 0;
            // The values go into ULONG fields, hence the limit of 32 bits. Text that is neither a
            // peer nor such a number is reported as an unknown peer.
            if (!ParseInt(a[2], first) || first < 0 || first > 0xFFFFFFFFll ||
                (a.size() == 4 && (!ParseInt(a[3], second) || second < 0 || second > 0xFFFFFFFFll)))
                return "error: no peer named " + a[2];
            if (code == WIFIDIRECTEVENT_ERROR_CODE) {
                r.Error.ErrorCode = static_cast<ULONG>(first);
                r.Error.Number = static_cast<ULONG>(second);
            } else if (code == WIFIDIRECTEVENT_GEN_SEUDO_ADHOC_PROFILE) {
                r.PseudoAdhoc.Channel = static_cast<UCHAR>(first);
                PutSsid(r.PseudoAdhoc.Ssid, "DIRECT-ad");
            } else {
                return "error: event " + a[1] + " carries no number";
            }
        }
    }
    Emit(s, r);
    return "ok";
}

} // namespace

// ---------------------------------------------------------------------------

void Load(State &s)
{
    s.p2p = P2pState{};
    s.p2p.tieBreaker = s.sc.p2p.tieBreaker;
    for (const P2pPeerConf &c : s.sc.peers)
        s.p2p.peers.push_back(P2pPeerState{c});
}

// Uses the stored name, held to 32, or else builds one from the last two address bytes of the
// first adapter present: AA and 0F give "Quenor-AA0F". With no adapter it is "Quenor-0000".
std::string DeviceName(State &s)
{
    std::string name;
    if (Store::GetString("WiFiDirectDeviceName", name) && !name.empty())
        return std::string(qn::Utf8Head(name, 32));
    const AdapterState *a = nullptr;
    for (const AdapterState &candidate : s.adapters)
        if (candidate.present && !a)
            a = &candidate;
    char text[32];
    std::snprintf(text, sizeof text, "Quenor-%02X%02X", a ? a->conf.mac[4] : 0, a ? a->conf.mac[5] : 0);
    return text;
}

std::array<BYTE, 6> DeviceAddress(State &s)
{
    std::array<BYTE, 6> mac{};
    for (const AdapterState &a : s.adapters)
        if (a.present) {
            mac = a.conf.mac;
            break;
        }
    if (s.sc.winOS >= QNWL_WINOS_WIN8) {
        mac[0] |= 0x02; // its own, locally administered address
    } else if (s.driverOpMode == OP_MODE_STA_WIFI_DIRECT) {
        // Beside the station the device uses the neighbouring address.
        mac[5] = static_cast<BYTE>(mac[5] & 1 ? mac[5] - 1 : mac[5] + 1);
    }
    return mac;
}

// Entry point for the program's requests. Until Wi-Fi Direct is on, only CONFIG_MODE_ENABLE is
// accepted, and all of them need a Wi-Fi Direct adapter with its radio on. Success often means
// just that the request was taken; its outcome comes as events.
int SetConfig(World &w, State &s, const WIFIDIRECT_WPSE_PROFILE &r)
{
    P2pState &p = s.p2p;
    const AdapterState *a = w.CurrentAdapter(s);
    if (!a || !a->conf.wifiDirect || !s.hwRadio)
        return QNWL_ERROR_FAILURE;
    if (r.ConfigMode == CONFIG_MODE_ENABLE) {
        p.on = true;
        return QNWL_ERROR_SUCCESS;
    }
    if (!p.on)
        return QNWL_ERROR_FAILURE;
    switch (r.ConfigMode) {
    case CONFIG_MODE_SCAN: StartDiscovery(w, s); return QNWL_ERROR_SUCCESS;
    case CONFIG_MODE_CONNECT:
        if (r.GoIntentIdx >= 16 && r.PeerMacCount == 0)
            return StartAutonomous(w, s, r);
        return Connect(w, s, r);
    case CONFIG_MODE_DISCONNECT:
        // Cancels a connection still being set up as well as the group. The new run number stops
        // the pending timers, and the call succeeds even if there was neither.
        p.connect = IdleConnect(p.connect.run + 1);
        EndGroup(s);
        return QNWL_ERROR_SUCCESS;
    case CONFIG_MODE_PROVISION: {
        const P2pPeerState *peer = r.PeerMacCount ? FindPeerByMac(s, r.PeerMac[0]) : nullptr;
        return peer && peer->conf.present ? QNWL_ERROR_SUCCESS : QNWL_ERROR_FAILURE;
    }
    case CONFIG_MODE_SET_GO_WPS: return SetGoWps(w, s, r);
    case CONFIG_MODE_ICS_ENABLED:
    case CONFIG_MODE_ICS_DISABLED: return QNWL_ERROR_SUCCESS;
    case CONFIG_MODE_SET_PASSPHRASE:
        if (r.KeyLength < 8 || r.KeyLength > 64 || r.SsidLength > 32)
            return QNWL_ERROR_FAILURE;
        // Without a group of our own, the pass phrase is checked but not kept.
        if (p.group.role == P2pRole::Owner)
            p.group.key = TextField(r.Key, r.KeyLength, 64);
        return QNWL_ERROR_SUCCESS;
    default: return QNWL_ERROR_FAILURE;
    }
}

// Switches off without raising events: the group is cleared directly instead of through EndGroup,
// and queued records are thrown away. The event handle stays, so delivery resumes after the next
// enable.
void Disable(World &w, State &s)
{
    (void)w;
    P2pState &p = s.p2p;
    p.on = false;
    p.group = P2pGroup{};
    p.connect = IdleConnect(p.connect.run + 1);
    ++p.discoverRun;
    p.fifo.clear();
    p.delivered = false;
    p.armed = true;
    for (P2pPeerState &peer : p.peers) {
        peer.found = false;
        peer.requesting = false;
    }
    wfd::ForgetDiscovered(s);
}

void AdapterGone(State &s)
{
    // A driver without its adapter says nothing more; its group and the
    // connection under way go with it.
    P2pState &p = s.p2p;
    p.group = P2pGroup{};
    p.connect = IdleConnect(p.connect.run + 1);
    ++p.discoverRun;
    p.discoverSteps = 0;
    for (P2pPeerState &peer : p.peers)
        peer.requesting = false;
}

void RadioOff(State &s)
{
    // EndGroup comes first, while there is still a group to report; AdapterGone would clear it
    // without telling the program.
    EndGroup(s);
    AdapterGone(s);
}

bool Init(World &w, State &s, HANDLE event)
{
    const AdapterState *a = w.CurrentAdapter(s);
    if (!event || !a || !a->conf.wifiDirect)
        return false;
    s.p2p.event = event;
    s.p2p.armed = true;
    s.p2p.delivered = false;
    // Records raised before the program gave its event are still queued, and the first of them is
    // delivered now.
    Deliver(s);
    return true;
}

int QueryStatus(State &s, WIFIDIRECT_STATUS &out)
{
    // Reading does not use the record up: the same one is returned until the program reports ready
    // and the next is delivered.
    if (!s.p2p.delivered)
        return QNWL_ERROR_FAILURE;
    out = s.p2p.current;
    return QNWL_ERROR_SUCCESS;
}

// Returns whether the OID belongs to Wi-Fi Direct, not whether it had an effect. The key arrives
// without the set bit, so the constants are masked before they are compared.
bool OidSet(World &w, State &s, ULONG oidKey, const BYTE *data, ULONG length)
{
    P2pState &p = s.p2p;
    if (oidKey == (SET_P2P_EVENT_READY & ~QT_OID_SET_BIT) || oidKey == (SET_P2P_EVENT_READY_XP & ~QT_OID_SET_BIT)) {
        ULONG value = 0;
        if (length >= sizeof value)
            std::memcpy(&value, data, sizeof value);
        // Reporting ready means the program has finished with the current record. From here
        // QueryStatus fails until another one is delivered, which Deliver below may do at once.
        p.delivered = false;
        // A value of 0 stops delivery, and data too short to hold a value counts as 0. New records
        // queue up until Init supplies an event again.
        if (value == 0) {
            p.event = nullptr; // the event thread stops
            p.armed = true;
            return true;
        }
        p.armed = true;
        Deliver(s);
        return true;
    }
    if (oidKey == (QT_OID_P2P_CONNECT_PIN & ~QT_OID_SET_BIT) ||
        oidKey == (QT_OID_P2P_CONNECT_PIN_XP & ~QT_OID_SET_BIT)) {
        // A PIN that is too short or that nobody waits for is ignored, yet still counts as
        // handled.
        if (length < 8 || p.connect.stage != P2pStage::AwaitPin)
            return true;
        p.connect.pin = PinDigits(reinterpret_cast<const char *>(data), 8);
        Negotiate(w, s);
        return true;
    }
    return false;
}

int DisconnectDevice(World &w, State &s, const BYTE *mac)
{
    (void)w;
    const P2pPeerState *peer = mac ? FindPeerByMac(s, mac) : nullptr;
    if (!peer || !InOurGroup(s, peer->conf.name))
        return QNWL_ERROR_FAILURE;
    LoseFromGroup(s, peer->conf.name, false);
    return QNWL_ERROR_SUCCESS;
}

// The program's answer to WPS_DONE. Only the peer's address in the content is checked; Join uses
// the SSID and key kept in the connection.
bool JoinWithCredential(World &w, State &s, UCHAR persistent, const WIFIDIRECT_WPS_DONE_CONTENT &content)
{
    P2pConnect &c = s.p2p.connect;
    const P2pPeerState *peer = FindPeer(s, c.peer);
    if (c.stage != P2pStage::AwaitJoin || !peer || !SameMac(peer->conf.mac, content.PeerMac))
        return false;
    // The program can decline to keep the group, but it cannot make one persistent that was not so
    // from the start of the connection.
    c.persistent = c.persistent && persistent != 0;
    c.stage = P2pStage::Joining;
    const unsigned run = c.run;
    w.Schedule(s.sc.timing.groupMs, [&w, run] { Join(w, run); });
    return true;
}

// Unlike EndGroup, raises no events and does not mark the former members as found.
void LeaveQuietly(State &s)
{
    s.p2p.group = P2pGroup{};
}

void DhcpServerChanged(World &w, State &s, bool on)
{
    (void)w;
    P2pGroup &g = s.p2p.group;
    if (!on || g.role != P2pRole::Owner)
        return;
    const size_t before = g.addresses.size();
    // GiveAddresses reads the DhcpServer setting from the store, so the new value must be stored
    // before this is called. Switching the server off leaves the existing leases in place.
    GiveAddresses(s);
    if (g.addresses.size() != before)
        EmitGroupUpdate(s);
}

size_t ClearLeases(State &s)
{
    P2pGroup &g = s.p2p.group;
    if (g.role != P2pRole::Owner)
        return 0;
    size_t count = 0;
    for (const std::string &m : g.members)
        count += g.addresses.erase(m);
    // Numbering starts again at .10. The members stay without an address until GiveAddresses runs
    // next.
    g.nextHost = 10;
    if (count)
        EmitGroupUpdate(s);
    return count;
}

int GetAddress(State &s, WIFIDIRECT_IP_INFO &info)
{
    const P2pGroup &g = s.p2p.group;
    info = WIFIDIRECT_IP_INFO{};
    if (g.role == P2pRole::None || !g.addressed)
        return QNWL_ERROR_WIFIDIRECT_NO_IP;
    std::memcpy(info.IpAddress, g.ip.data(), 4);
    // The owner's .1 is given as the DHCP server in either role; when we own the group it equals
    // our own address.
    std::memcpy(info.DhcpServer, OwnerAddress(s).data(), 4);
    return QNWL_ERROR_SUCCESS;
}

bool ReadPersistEntry(const BYTE *mac, WIFIDIRECT_PERSIST_ENTRY &entry)
{
    StoredGroup g{};
    entry = WIFIDIRECT_PERSIST_ENTRY{};
    if (!mac || !StoredGroupOf(mac, g))
        return false;
    entry.MyRule = g.role;
    return true;
}

// Translates the peer's WSC method bits into the methods we could use with it, by the same rule as
// PeerOffers. 0x0188 holds push button (0x0080), display (0x0008) and keypad (0x0100), so all
// three result bits are set.
ULONG CapabilityMap(ULONG configMethods)
{
    ULONG bits = 0;
    if (configMethods & kMethodPbc)
        bits |= WIFI_DIRECT_WPSE_PBC_MODE;
    if (configMethods & (kMethodDisplay | kMethodLabel))
        bits |= WIFI_DIRECT_WPSE_PIN_MODE_USER_SPEC;
    if (configMethods & kMethodKeypad)
        bits |= WIFI_DIRECT_WPSE_PIN_MODE_REGISTRA_SPEC;
    return bits;
}

// Starts the WPS exchange for the current connection; it is refused unless negotiation is over and
// the address is that of the connection's peer. The hooks set here find the peer, watch over the
// run and report its end through WpsFinished.
bool StartGroupWps(World &w, State &s, const WPS_MODE &mode)
{
    const P2pConnect &c = s.p2p.connect;
    const P2pPeerState *peer = FindPeer(s, c.peer);
    if (!s.p2p.on || c.stage != P2pStage::Wps || !peer || !SameMac(peer->conf.mac, mode.Bssid))
        return false;
    WpsRun &run = s.wifiDirectWps;
    run = WpsRun{};
    run.label = "wifi-direct";
    run.role = c.weOwn ? WpsRole::Registrar : WpsRole::Enrollee;
    run.pin = c.method != WIFI_DIRECT_WPSE_PBC_MODE;
    if (run.pin)
        run.pinDigits = PinDigits(mode.PIN, sizeof mode.PIN);
    std::memcpy(run.bssid.data(), mode.Bssid, 6);
    run.ssid = c.ssid;
    // The hooks run on the world's thread with its lock held; the state
    // outlives every run.
    State *st = &s;
    // Ties the hooks to this connection. If another request replaces it, `ours` turns false even
    // when the new one is with the same peer and in the same stage.
    const unsigned connectRun = c.run;
    const auto ours = [st, connectRun] {
        const P2pConnect &now = st->p2p.connect;
        const P2pPeerState *p = FindPeer(*st, now.peer);
        return st->p2p.on && now.run == connectRun && now.stage == P2pStage::Wps && p && p->conf.present;
    };
    run.search = [st, ours](WpsRun &, WpsPeer &found) {
        if (!ours())
            return false;
        // Looked up by name each time, because adding or removing peers can move them in memory.
        // `ours` has just confirmed that the peer exists.
        const P2pPeerState *p = FindPeer(*st, st->p2p.connect.peer);
        found = WpsPeer{};
        found.name = p->conf.name;
        found.bssid = p->conf.mac;
        found.ssid = st->p2p.connect.ssid;
        found.pin = PeerPin(*st);
        return true;
    };
    run.present = [st, ours](WpsRun &r) {
        // Looks at the status about to be shown, 0 when no step is left, so that the group can
        // react together with it.
        const ULONG next = r.next < r.steps.size() ? r.steps[r.next].status : 0;
        if (next == STATUS_WPS_PASSWORD_MISMATCH) {
            // The group learns of the failure when it shows.
            WpsFinished(*st, false);
        } else if (!ours() && next != STATUS_WPS_EAP_FAILED) {
            // The peer went away or the connection was dropped: the run ends.
            WpsFinished(*st, false);
            // The remaining steps are replaced by a single failure, which ends the run. The test
            // above leaves out a run already at that step, so it is not rewritten again.
            r.steps = {WpsStep{STATUS_WPS_EAP_FAILED, 0}};
            r.next = 0;
        }
        return true;
    };
    run.configured = [st, ours](WpsRun &) {
        if (!ours())
            return false;
        WpsFinished(*st, true);
        return true;
    };
    w.StartWpsRun(s, &State::wifiDirectWps, STATUS_WPS_SCAN_AP);
    return true;
}

// Skips leading 0xFF bytes and reads digits up to the first other byte: four FF bytes and then
// "1234" give "1234". An empty result means no PIN was given.
std::string PinDigits(const char *pin, size_t size)
{
    const auto *b = reinterpret_cast<const unsigned char *>(pin);
    size_t from = 0;
    while (from < size && b[from] == 0xFF)
        ++from;
    std::string digits;
    for (size_t i = from; i < size && b[i] >= '0' && b[i] <= '9'; ++i)
        digits += static_cast<char>(b[i]);
    return digits;
}

// Runs one `p2p` command and returns its answer, which starts with "ok" or "error:". The order of
// the checks matters: `add` needs a name that is still free, the commands after it need an
// existing peer, and only `request` and `leave` also need Wi-Fi Direct to be on.
std::string Command(World &w, State &s, const std::vector<std::string> &a)
{
    static const char kUsage[] =
        "error: usage: p2p list | p2p status | p2p add NAME KEY=VALUE... | p2p set NAME KEY=VALUE... | "
        "p2p remove NAME | p2p request NAME | p2p leave NAME | p2p forget NAME | p2p event CODE [PEER|NUMBER]";
    if (a.empty())
        return kUsage;
    P2pState &p = s.p2p;
    const std::string &sub = a[0];
    if (sub == "list" && a.size() == 1) {
        std::string out = "ok";
        for (const P2pPeerState &peer : p.peers)
            out += "\t" + PeerRow(s, peer);
        return out;
    }
    if (sub == "status" && a.size() == 1) {
        const P2pGroup &g = p.group;
        std::ostringstream o;
        o << "ok on=" << (p.on ? 1 : 0) << " event=" << (p.event ? 1 : 0) << " queued=" << p.fifo.size() << " role="
          << (g.role == P2pRole::Owner    ? "owner"
              : g.role == P2pRole::Client ? "client"
                                          : "none");
        if (g.role != P2pRole::None) {
            o << " ssid=" << Journal::Text(g.ssid.c_str(), g.ssid.size());
            if (g.addressed)
                o << " ip=" << AddressText(g.ip);
            std::string members;
            for (const std::string &m : g.members)
                members += (members.empty() ? "" : ",") + m;
            o << " owner=" << (g.role == P2pRole::Owner ? "us" : g.owner) << " members=" << members;
            if (g.role == P2pRole::Owner) {
                // The key itself is not shown: whether it is the stored default one.
                std::string stored;
                Store::GetString("WiFiDirectDefaultPSK", stored);
                DWORD dhcp = 0;
                Store::GetDword("DhcpServer", dhcp);
                o << " autonomous=" << (g.autonomous ? 1 : 0) << " channel=" << g.channel
                  << " key=" << (g.key == stored ? "default" : "other") << " dhcp=" << (dhcp ? "on" : "off");
            }
        }
        return o.str();
    }
    if (sub == "event")
        return RaiseEvent(s, a);
    if (a.size() < 2)
        return kUsage;
    const std::string &name = a[1];
    P2pPeerState *peer = FindPeer(s, name);
    if (sub == "add") {
        if (peer)
            return "error: a peer named " + name + " exists";
        std::vector<std::pair<std::string, std::string>> pairs;
        std::string error;
        if (!CommandPairs(a, 2, pairs, error))
            return error;
        std::optional<P2pPeerConf> conf = ParseP2pPeer(name, pairs, error);
        if (!conf)
            return "error: " + error;
        if (FindPeerByMac(s, conf->mac.data()))
            return "error: the MAC " + MacText(conf->mac.data()) + " is taken";
        // Members must already exist, so a group owner is added after its members.
        for (const std::string &m : conf->members)
            if (!FindPeer(s, m))
                return "error: no peer named " + m;
        p.peers.push_back(P2pPeerState{*conf});
        return "ok";
    }
    if (!peer)
        return "error: no peer named " + name;
    if (sub == "set") {
        std::vector<std::pair<std::string, std::string>> pairs;
        std::string error;
        if (a.size() < 3 || !CommandPairs(a, 2, pairs, error))
            return error.empty() ? "error: usage: p2p set NAME KEY=VALUE..." : error;
        // The changes are tried on a copy, so a wrong pair or an address already taken leaves the
        // peer as it was.
        P2pPeerConf changed = peer->conf;
        if (!ChangeP2pPeer(changed, pairs, error))
            return "error: " + error;
        if (const P2pPeerState *other = FindPeerByMac(s, changed.mac.data()); other && other != peer)
            return "error: the MAC " + MacText(changed.mac.data()) + " is taken by " + other->conf.name;
        const bool present = changed.present;
        // The old presence is put back for the moment, because a change of it has to go through
        // PresenceChanged, which also ends connections and group membership.
        changed.present = peer->conf.present;
        peer->conf = std::move(changed);
        if (present != peer->conf.present)
            PresenceChanged(s, *peer, present);
        return "ok";
    }
    if (a.size() != 2)
        return kUsage;
    if (sub == "remove") {
        // The peer first leaves range, so that its connection, its place in our group and its
        // Wi-Fi Display device are gone before the entry is erased.
        PresenceChanged(s, *peer, false);
        p.peers.erase(p.peers.begin() + (peer - p.peers.data()));
        return "ok";
    }
    if (sub == "forget") {
        Store::Delete(MacKey("P2PPeerMemory", peer->conf.mac.data()).c_str());
        return "ok";
    }
    if (!p.on)
        return "error: Wi-Fi Direct is off in the driver";
    if (sub == "request") {
        if (!peer->conf.present)
            return "error: " + name + " is out of range";
        if (InOurGroup(s, name))
            return "error: " + name + " is in our group";
        if (p.group.role == P2pRole::Owner) {
            // Remembered for SetGoWps, which answers the request. Without a group of ours no flag
            // is set, and the program answers the popup with an ordinary connect.
            peer->requesting = true;
            // A peer with a keypad but no push button can only type a PIN, so the program is asked
            // to show one instead of offering a choice.
            const bool typesOnly =
                (peer->conf.configMethods & kMethodKeypad) && !(peer->conf.configMethods & kMethodPbc);
            if (typesOnly)
                Emit(s, Record(WIFIDIRECTEVENT_DISPLAY_PIN));
            else
                EmitRequest(s, WIFIDIRECTEVENT_POPUP_SETTING_WINDOWS_FOR_AUTOGO, peer->conf);
        } else {
            if (peer->conf.legacy)
                return "error: " + name + " can only join a group we own";
            EmitRequest(s, WIFIDIRECTEVENT_POPUP_SETTING_WINDOWS, peer->conf);
        }
        return "ok";
    }
    if (sub == "leave") {
        if (!InOurGroup(s, name))
            return "error: " + name + " is not in our group";
        LoseFromGroup(s, name, true);
        return "ok";
    }
    (void)w;
    return kUsage;
}

} // namespace sim::p2p
