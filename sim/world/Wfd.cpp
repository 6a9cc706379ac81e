// The simulated driver's Wi-Fi Display (the story is told in Wfd.h).
#include "sim/world/Wfd.h"

#include "platform/win32/Sync.h"
#include "sim/world/Journal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

namespace sim::wfd {

namespace {

// The only ActionC value of a TDLS_REQUEST that OidSet acts on; a request with another value is
// accepted and changes nothing.
constexpr ULONG kSetUpActionC = 2;

std::string MacString(const std::array<BYTE, 6> &mac)
{
    // Six pairs of digits, five colons and the terminator make 12 + 5 + 1 = 18 bytes.
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

std::string DottedText(const std::array<BYTE, 4> &a)
{
    return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
}

const char *RoleName(int role)
{
    static const char *const names[] = {"Source", "P-Sink", "S-Sink", "Dual"};
    // The mask keeps the index inside the four names whatever the scenario gave: a role of 5 reads
    // as 1, "P-Sink".
    return names[role & 3];
}

WfdDeviceState *FindByName(State &s, const std::string &name)
{
    return DeviceNamed(s.wfd.devices, name);
}

WfdDeviceState *FindByMac(State &s, const BYTE *mac)
{
    return DeviceWithMac(s.wfd.devices, mac);
}

// The BSSID a device is associated with: an access point's name or a MAC.
std::array<BYTE, 6> DeviceBssid(State &s, const WfdDeviceConf &d)
{
    // Names are tried first, so a text equal to an access point's name is not parsed as a MAC. The
    // lookup is repeated on every call and so follows the access points as they are now.
    for (const ApState &ap : s.aps)
        if (ap.conf.name == d.bssid)
            return ap.conf.bssid;
    std::array<BYTE, 6> mac{};
    ParseMac(d.bssid, mac);
    return mac;
}

const P2pPeerState *P2pPeer(State &s, const std::string &name)
{
    for (const P2pPeerState &p : s.p2p.peers)
        if (p.conf.name == name)
            return &p;
    return nullptr;
}

bool InOurGroup(State &s, const std::string &name)
{
    // The role is tested first because owner and members mean nothing while there is no group.
    const P2pGroup &g = s.p2p.group;
    return g.role != P2pRole::None &&
           (g.owner == name || std::find(g.members.begin(), g.members.end(), name) != g.members.end());
}

// The device is there: present, and so is its Wi-Fi Direct peer.
bool InRange(State &s, const WfdDeviceState &d)
{
    if (!d.conf.present)
        return false;
    if (d.conf.peer.empty())
        return true;
    // A peer name that matches no known peer counts as out of range, just like a peer that is
    // absent.
    const P2pPeerState *p = P2pPeer(s, d.conf.peer);
    return p && p->conf.present;
}

// The device is in the peer table (Wfd.h says when).
bool Listed(State &s, const WfdDeviceState &d)
{
    if (!InRange(s, d))
        return false;
    // Reading d.listed here is what keeps a tied device in the table after its peer is no longer
    // marked found. The range test above comes first, so a device that left is dropped in spite of
    // that flag.
    if (d.conf.peer.empty() || d.listed || d.tdlsUp)
        return true;
    const P2pPeerState *p = P2pPeer(s, d.conf.peer);
    return p && (p->found || InOurGroup(s, p->conf.name));
}

// The peer our group links us with: the owner, or the first member.
const P2pPeerState *LinkedPeer(State &s)
{
    // The result points into s.p2p.peers, so use it under the same lock and before that list
    // changes. It is null without a group, for an owner with no members yet and for a name that
    // matches no peer.
    const P2pGroup &g = s.p2p.group;
    if (g.role == P2pRole::Client)
        return P2pPeer(s, g.owner);
    if (g.role == P2pRole::Owner && !g.members.empty())
        return P2pPeer(s, g.members.front());
    return nullptr;
}

void Raise(State &s, const WDP_STATUS_RECORD &record)
{
    // The record is stored before the event is signalled, so a program that wakes up reads the new
    // one. One record is kept: a second event raised before the program has read the first
    // replaces it.
    s.wfd.status = record;
    Journal::WriteWfd("event " + std::to_string(record.WDPStatus));
    if (s.wfd.event)
        SetEvent(s.wfd.event);
}

// The driver's word that its peer table changed (a TDLS link came up or
// went down, a linked peer's address changed): the program reads the table
// again. The rest of the record, the session id the program handed over
// among it, stays as it was.
void RaiseTableChanged(State &s)
{
    WDP_STATUS_RECORD record = s.wfd.status;
    record.WDPStatus = WDPEVENT_QUERY_WDP_TABLE;
    Raise(s, record);
}

// Drops the device's link (a set-up under way included); true when one stood.
bool DropLink(WfdDeviceState &d)
{
    // The count goes up even when no link stands, which is how a set-up under way is cancelled. If
    // SetUpTdls took run 5, this makes it 6, and the scheduled step still holding 5 ends without
    // effect.
    ++d.tdlsRun;
    const bool dropped = d.tdlsUp;
    if (dropped)
        Journal::WriteWfd("tdls " + d.conf.name + " down");
    d.tdlsUp = false;
    return dropped;
}

void TearDown(State &s, const BYTE *mac)
{
    static const BYTE all[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const bool everyone = std::memcmp(mac, all, 6) == 0;
    bool dropped = false;
    // DropLink stands to the left of the || so that it runs for each matching device. The other
    // way round, the first link dropped would short-circuit the rest and leave their links up.
    for (WfdDeviceState &d : s.wfd.devices)
        if (everyone || std::memcmp(d.conf.mac.data(), mac, 6) == 0)
            dropped = DropLink(d) || dropped;
    // One event covers all the links dropped. A teardown that only cancelled a pending set-up
    // raises none, as the table did not change.
    if (dropped)
        RaiseTableChanged(s);
}

// Devices out of range lose their links and leave the table; true when the
// table the program knows changed by it.
bool LeaveRange(State &s)
{
    bool changed = false;
    // Compares the stored flag with a fresh answer from Listed and then stores the answer, so a
    // departure is reported once. A device that newly becomes listed has its flag updated but does
    // not count as a change here.
    for (WfdDeviceState &d : s.wfd.devices) {
        if (!InRange(s, d))
            changed = DropLink(d) || changed;
        const bool listed = Listed(s, d);
        changed = changed || (d.listed && !listed);
        d.listed = listed;
    }
    return changed;
}

// Checks the request now and brings the link up later on the world's thread. A refusal leaves just
// a journal line, and the program gets no event for it.
void SetUpTdls(World &w, State &s, const TDLS_REQUEST &request)
{
    WfdDeviceState *d = FindByMac(s, request.PeerMac);
    if (!d) {
        Journal::WriteWfd("tdls " +
                          MacString({request.PeerMac[0], request.PeerMac[1], request.PeerMac[2], request.PeerMac[3],
                                     request.PeerMac[4], request.PeerMac[5]}) +
                          " unknown");
        return;
    }
    const bool sameAp = s.link.phase == Phase::Connected && DeviceBssid(s, d->conf) == s.link.bssid;
    if (!s.wfd.tdlsEnabled || !InRange(s, *d) || !d->conf.tdls || !sameAp) {
        Journal::WriteWfd("tdls " + d->conf.name + " refused");
        return;
    }
    // Taking a new number makes an earlier set-up for the same device stale, so of two quick
    // requests only the later one can bring the link up. The step keeps the device's name and not
    // its pointer, because adding or removing devices may move them in the vector.
    const unsigned run = ++d->tdlsRun;
    const std::string name = d->conf.name;
    w.Schedule(d->conf.tdlsMs, [&w, name, run] {
        auto locked = w.Lock();
        WfdDeviceState *dev = FindByName(*locked, name);
        // Range is checked again because the device may have left during the delay. TDLS being
        // switched off needs no test of its own: TearDown has then changed the run of every
        // device.
        if (!dev || dev->tdlsRun != run || !InRange(*locked, *dev))
            return;
        dev->tdlsUp = true;
        Journal::WriteWfd("tdls " + name + " up");
        RaiseTableChanged(*locked);
    });
}

// An empty result keeps text that is no number apart from a real 0, which is a valid value for the
// fields and for the table start.
std::optional<long long> Number(const std::string &text)
{
    long long v = 0;
    if (!ParseInt(text, v))
        return std::nullopt;
    return v;
}

// The certification test bed's events: a kind and its fields.
std::string TestBedEvent(State &s, const std::vector<std::string> &args)
{
    static const std::pair<const char *, UCHAR> kKinds[] = {
        {"start", WDPEVENT_START_WDP_CONNECTION}, {"frame", WDPEVENT_DEV_SEND_FRAME},
        {"reset", WDPEVENT_RESET_DEFAULT},        {"table", WDPEVENT_QUERY_WDP_TABLE},
        {"action", WDPEVENT_GENERATE_ACTION},     {"params", WDPEVENT_PRESET_TESTPARAMETERS},
        {"teardown", WDPEVENT_TDLS_TEARDOWN},
    };
    const std::string usage = "error: usage: wfd event start|frame|reset|table|action|params|teardown KEY=VALUE...";
    if (args.size() < 2)
        return usage;
    // Starts zeroed, so a field that no pair names is 0. Raise later replaces the whole stored
    // record with this one, unlike RaiseTableChanged, which keeps the rest.
    WDP_STATUS_RECORD r{};
    bool known = false;
    for (const auto &[name, code] : kKinds)
        if (args[1] == name) {
            r.WDPStatus = code;
            known = true;
        }
    if (!known)
        return usage;
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string error;
    // args still begins with "event" and the kind, so the pairs start at index 2.
    if (!CommandPairs(args, 2, pairs, error))
        return error;
    for (const auto &[key, value] : pairs) {
        // Handled before the number check below, which would refuse an address.
        if (key == "mac") {
            std::array<BYTE, 6> mac{};
            if (!ParseMac(value, mac))
                return "error: mac: expected a MAC address";
            std::memcpy(r.StartConnection.PeerMac, mac.data(), 6);
            continue;
        }
        const std::optional<long long> v = Number(value);
        if (!v)
            return "error: " + key + ": expected a number";
        // The cast keeps the low eight bits without a range check: 257 is stored as 1.
        const auto byte = [&](UCHAR &field) { field = static_cast<UCHAR>(*v); };
        if (key == "tdls")
            byte(r.StartConnection.bTDLS);
        else if (key == "couple")
            byte(r.StartConnection.Couple);
        else if (key == "frame")
            byte(r.SendFrame.FrameName);
        else if (key == "rtsp")
            r.SendFrame.RtspMsgType = static_cast<signed char>(*v);
        else if (key == "setparam")
            r.SendFrame.SetParameter = static_cast<signed char>(*v);
        else if (key == "renegotiate")
            byte(r.SendFrame.apReNesotiateParam);
        else if (key == "devinfo")
            r.ResetDefault.DevInfo = static_cast<USHORT>(*v);
        else if (key == "action")
            byte(r.GenerateAction.Action);
        else if (key == "uibctype")
            byte(r.GenerateAction.UIBCType);
        else if (key == "prepare")
            byte(r.GenerateAction.UIBCPrepare);
        else if (key == "video")
            byte(r.GenerateAction.InputVideoType);
        else if (key == "params")
            r.TestParameters.Parameters.word = static_cast<DWORD>(*v);
        else
            return "error: unknown field " + key;
    }
    // Reached only when every pair was accepted, so a mistyped command leaves the record and the
    // event untouched.
    Raise(s, r);
    return "ok";
}

// The present figure is the device's own setting. A tied device whose peer is away still shows
// present=1, though InRange says no.
std::string Row(const WfdDeviceState &d)
{
    return d.conf.name + " mac=" + MacString(d.conf.mac) + " role=" + RoleName(d.conf.role) +
           " present=" + (d.conf.present ? "1" : "0") + " tdls=" + (d.tdlsUp ? "up" : "down");
}

} // namespace

// Needs the Wi-Fi Direct peers in s.p2p, so it runs after p2p::Load, as in World::Load. It resets
// the event handle too: after a reload nothing is signalled until Init is called again.
void Load(State &s)
{
    s.wfd = WfdState{};
    for (const WfdDeviceConf &c : s.sc.wfdDevices) {
        WfdDeviceState d{c};
        // A device named by its Wi-Fi Direct peer has the peer's address.
        const P2pPeerState *p = c.peer.empty() ? nullptr : P2pPeer(s, c.peer);
        // Only an address of all zeros is filled in from the peer; one that the scenario gave is
        // kept.
        if (p && std::all_of(c.mac.begin(), c.mac.end(), [](BYTE b) { return b == 0; }))
            d.conf.mac = p->conf.mac;
        s.wfd.devices.push_back(std::move(d));
    }
}

// The handle is stored even when it is null. Raise then still updates the record but signals
// nothing.
bool Init(State &s, HANDLE event)
{
    s.wfd.event = event;
    return event != nullptr;
}

void GetTable(State &s, WDP_TABLE &table)
{
    std::memset(&table, 0, sizeof table);
    table.Start = static_cast<UCHAR>(s.wfd.tableStart % MAX_WDP_TABLE_SIZE);
    for (WfdDeviceState &d : s.wfd.devices) {
        // The flag is renewed on every read, before the check for a full table, so a device that
        // finds no room still counts as listed. For a tied device just discovered, this is where
        // its stay in the table can begin.
        d.listed = Listed(s, d);
        if (!d.listed || table.ClientNumber >= MAX_WDP_TABLE_SIZE)
            continue;
        // Entries wrap round the end of the array. With 30 entries and a start of 28, three
        // devices land in entries 28, 29 and 0, so a reader must begin at Start and count
        // ClientNumber entries.
        WDP_TABLE_ENTRY &e = table.Entry[(table.Start + table.ClientNumber) % MAX_WDP_TABLE_SIZE];
        const WfdDeviceConf &c = d.conf;
        std::memcpy(e.MacAddr, c.mac.data(), 6);
        const std::array<BYTE, 6> bssid = DeviceBssid(s, c);
        std::memcpy(e.AssociatedBSSID, bssid.data(), 6);
        DWORD info = QnSetBits(0, WDP_DEVINFO_DeviceType, static_cast<DWORD>(c.role));
        info = QnSetBits(info, WDP_DEVINFO_SessionAvailable, 1);
        info = QnSetBits(info, WDP_DEVINFO_PreferredTDLS, c.tdls ? 1 : 0);
        e.DevInfo = static_cast<USHORT>(info);
        e.MaxThroughput = static_cast<USHORT>(c.maxThroughput);
        e.SessionCtrlPort = static_cast<USHORT>(c.port);
        e.ExtCapability = static_cast<UCHAR>((c.uibc ? WDP_CAP_UIBC : 0) | (c.i2c ? WDP_CAP_I2C : 0) |
                                             (c.preferredDisplay ? WDP_CAP_PREFERRED_DISPLAY : 0) |
                                             (c.standby ? WDP_CAP_STANDBY : 0));
        // Without a link the address stays at the zeros written by the memset.
        if (d.tdlsUp)
            std::memcpy(e.TDLSIP, c.address.data(), 4);
        std::memcpy(e.TDLSMac, c.mac.data(), 6);
        ++table.ClientNumber;
    }
}

// Codes arrive here without their set bit, so the constants are stripped of it before comparing.
// True means the code belongs to Wi-Fi Display, even if the request was too short or was refused.
bool OidSet(World &w, State &s, ULONG oidKey, const BYTE *data, ULONG length)
{
    if (oidKey == (QT_OID_WDP_TDLS_ENABLE & ~QT_OID_SET_BIT)) {
        DWORD on = 0;
        // Data shorter than a DWORD leaves this at 0, which switches TDLS off.
        if (length >= sizeof on)
            std::memcpy(&on, data, sizeof on);
        s.wfd.tdlsEnabled = on != 0;
        if (!s.wfd.tdlsEnabled)
            TearDown(s, std::array<BYTE, 6>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}.data());
        return true;
    }
    if (oidKey == (QT_OID_WDP_DO_TDLS & ~QT_OID_SET_BIT)) {
        TDLS_REQUEST request{};
        if (length < sizeof request)
            return true;
        std::memcpy(&request, data, sizeof request);
        if (request.ActionC == kSetUpActionC)
            SetUpTdls(w, s, request);
        return true;
    }
    if (oidKey == (QT_OID_WDP_SESSION & ~QT_OID_SET_BIT)) {
        WDP_SESSION_RECORD record{};
        if (length < sizeof record)
            return true;
        std::memcpy(&record, data, sizeof record);
        if (record.Command == WDP_SESSION_TDLS_TEARDOWN) {
            TearDown(s, record.PeerMac);
        } else if (record.Command == WDP_SESSION_SET_IDS) {
            // The id may fill its whole field with no terminator, hence the bounded length.
            const std::string id(record.SessionId, strnlen(record.SessionId, sizeof record.SessionId));
            // Cleared first so that a shorter id leaves no tail of a longer one, and the copy
            // stops one byte early to keep a terminator. No event is raised for this.
            std::memset(s.wfd.status.SessionId.SessionId, 0, sizeof s.wfd.status.SessionId.SessionId);
            std::memcpy(s.wfd.status.SessionId.SessionId, id.data(),
                        std::min(id.size(), sizeof s.wfd.status.SessionId.SessionId - 1));
            Journal::WriteWfd("session " + id);
        }
        return true;
    }
    return false;
}

bool OidQuery(State &s, ULONG oidKey, std::vector<BYTE> &answer)
{
    if (oidKey == (QT_OID_WDP_STATUS & ~QT_OID_SET_BIT)) {
        const BYTE *p = reinterpret_cast<const BYTE *>(&s.wfd.status);
        answer.assign(p, p + sizeof s.wfd.status);
        return true;
    }
    if (oidKey == (QT_OID_WDP_PEER_P2P_DEVICE & ~QT_OID_SET_BIT) ||
        oidKey == (QT_OID_WDP_PEER_P2P_INTERFACE & ~QT_OID_SET_BIT)) {
        // The simulated peers use their device address on the group's link too.
        const P2pPeerState *p = LinkedPeer(s);
        // With no linked peer the answer is the same false as for a code that is not handled here.
        if (!p)
            return false;
        answer.assign(p->conf.mac.begin(), p->conf.mac.end());
        return true;
    }
    return false;
}

// Matches by MAC among the members of a group we own. A member without an address yet is passed
// over, and ip is left as it was when nothing matches.
bool GroupMemberAddress(State &s, const BYTE *mac, std::string &ip)
{
    const P2pGroup &g = s.p2p.group;
    if (g.role != P2pRole::Owner)
        return false;
    for (const std::string &member : g.members) {
        const P2pPeerState *p = P2pPeer(s, member);
        const auto at = g.addresses.find(member);
        if (!p || at == g.addresses.end() || std::memcmp(p->conf.mac.data(), mac, 6) != 0)
            continue;
        ip = DottedText(at->second);
        return true;
    }
    return false;
}

void GroupNeighbours(State &s, std::vector<QnArpEntry> &rows)
{
    const P2pGroup &g = s.p2p.group;
    // The owner becomes a neighbour only once we are a client whose group has been addressed;
    // before that no row is added.
    const P2pPeerState *owner = g.role == P2pRole::Client && g.addressed ? P2pPeer(s, g.owner) : nullptr;
    const auto at = g.addresses.find(g.owner);
    if (!owner || at == g.addresses.end())
        return;
    QnArpEntry e;
    e.address = DottedText(at->second);
    std::memcpy(e.mac, owner->conf.mac.data(), 6);
    rows.push_back(e);
}

void PeersChanged(State &s)
{
    if (LeaveRange(s))
        RaiseTableChanged(s);
}

void ForgetDiscovered(State &s)
{
    // Devices with a link up keep their place, since Listed counts the link anyway. No event is
    // raised; the change shows when the table is next read.
    for (WfdDeviceState &d : s.wfd.devices)
        if (!d.conf.peer.empty() && !d.tdlsUp)
            d.listed = false;
}

void AdapterGone(State &s)
{
    // A driver without its adapter says nothing more.
    for (WfdDeviceState &d : s.wfd.devices) {
        // The result is ignored because no event follows, but DropLink still journals the loss and
        // makes pending set-ups stale.
        DropLink(d);
        d.listed = false;
    }
}

std::string Command(World &w, State &s, const std::vector<std::string> &args)
{
    const std::string usage = "error: usage: wfd list | wfd add NAME KEY=VALUE... | wfd set NAME KEY=VALUE... | "
                              "wfd remove NAME | wfd start N | wfd event KIND KEY=VALUE...";
    if (args.empty())
        return usage;
    const std::string &sub = args[0];
    if (sub == "list") {
        std::string out = "ok";
        for (const WfdDeviceState &d : s.wfd.devices)
            out += "\t" + Row(d);
        return out;
    }
    if (sub == "event")
        return TestBedEvent(s, args);
    if (sub == "start") {
        // A wrong number of words gives the same empty value as a bad number, so both end in the
        // usage text.
        const std::optional<long long> v = args.size() == 2 ? Number(args[1]) : std::nullopt;
        if (!v || *v < 0 || *v >= static_cast<long long>(MAX_WDP_TABLE_SIZE))
            return "error: usage: wfd start N (0 to 29)";
        s.wfd.tableStart = static_cast<unsigned>(*v);
        return "ok";
    }
    if (args.size() < 2)
        return usage;
    const std::string &name = args[1];
    // Points into the device vector, so it holds until a device is added or removed. It may be
    // null here; each command below decides what that means.
    WfdDeviceState *d = FindByName(s, name);
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string error;
    if (!CommandPairs(args, 2, pairs, error))
        return error;
    if (sub == "add") {
        if (d)
            return "error: a Wi-Fi Display device named " + name + " exists";
        std::optional<WfdDeviceConf> conf = ParseWfdDevice(name, pairs, error);
        if (!conf)
            return "error: " + error;
        s.wfd.devices.push_back(WfdDeviceState{*conf});
        return "ok";
    }
    if (!d)
        return "error: no Wi-Fi Display device named " + name;
    if (sub == "remove") {
        // DropLink comes first so that it always runs; behind d->listed, the || would skip it for
        // a listed device. The answer is taken before the erase, which leaves d invalid.
        const bool known = DropLink(*d) || d->listed;
        s.wfd.devices.erase(s.wfd.devices.begin() + (d - s.wfd.devices.data()));
        if (known)
            RaiseTableChanged(s);
        return "ok";
    }
    if (sub == "set") {
        // Kept from before the change, because ChangeWfdDevice rewrites the settings in place.
        const std::array<BYTE, 4> address = d->conf.address;
        if (pairs.empty() || !ChangeWfdDevice(d->conf, pairs, error))
            return error.empty() ? "error: usage: wfd set NAME KEY=VALUE..." : "error: " + error;
        // At most one event is raised: if something left range, that event already makes the
        // program read the table again. A new address alone matters just while the link is up,
        // since GetTable shows it only then.
        if (LeaveRange(s))
            RaiseTableChanged(s);
        else if (d->tdlsUp && d->conf.address != address) {
            Journal::WriteWfd("tdls " + d->conf.name + " address " + DottedText(d->conf.address));
            RaiseTableChanged(s);
        }
        return "ok";
    }
    (void)w;
    return usage;
}

} // namespace sim::wfd
