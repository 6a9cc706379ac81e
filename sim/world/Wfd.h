#pragma once
// The simulated driver's Wi-Fi Display: the devices near by ([WFD.x] of the
// scenario), the peer table the program reads, TDLS links, the session ids
// the program hands over and the driver's Wi-Fi Display events.
//
// Peer table (QNWL_GetWDPTable): one entry per device listed, in scenario
// order, as a ring from the table start (qnsimctl wfd start N). A device is
// in range while it is present (and, when tied to a Wi-Fi Direct peer with
// Peer=, while that peer is). An untied device in range is listed; a tied
// one is listed once the peer's discovery found it, it is in our group or a
// TDLS link with it stands, and then stays listed while in range, through
// new discovery runs, until Wi-Fi Direct is switched off or the adapter
// goes. QT_OID_WDP_PEER_P2P_DEVICE and _INTERFACE answer the address of the
// peer our group links us with (the owner, or the first member).
// The TDLS address of a device is its device address; its TDLS IP is 0
// until a TDLS link stands.
//
// TDLS: QT_OID_WDP_TDLS_ENABLE switches TDLS on or off in the driver. A
// set-up request (QT_OID_WDP_DO_TDLS with action byte C 2) for a device in
// range that supports TDLS and is associated with the access point this
// computer is linked with brings the link up after the device's TDLSMs;
// otherwise nothing happens (the program's wait runs out). A teardown (the
// session record with command 8) drops the device's link, or every link for
// FF:FF:FF:FF:FF:FF. A device that leaves range takes its link with it; an
// adapter that goes takes every link.
//
// Events: QNWL_InitWifiDisplay hands over the program's event; qnsimctl wfd
// event fills the status record (QT_OID_WDP_STATUS) and signals it, as the
// certification test bed makes the driver do. The driver raises
// WDPEVENT_QUERY_WDP_TABLE itself whenever a TDLS link comes up or goes down
// (a teardown, TDLS switched off, the device gone), when a linked device's
// address changes and when a listed device leaves range, so the program
// reads the table again. Session ids set with command 7 are read back from
// the record (byte 5 on); the driver's own events keep them.
#include "sim/world/World.h"

#include <string>
#include <vector>

namespace sim::wfd {

using State = World::State;

void Load(State &s);
bool Init(State &s, HANDLE event);
void GetTable(State &s, WDP_TABLE &table);
// A private request of the Wi-Fi Display kind; false when the code is none.
bool OidSet(World &w, State &s, ULONG oidKey, const BYTE *data, ULONG length);
bool OidQuery(State &s, ULONG oidKey, std::vector<BYTE> &answer);

// The peers of this computer's Wi-Fi Direct group as the driver's tables
// know them: the address the DHCP server of a group we own gave a member
// (false when none), and the owner's neighbour entry when we are a client.
bool GroupMemberAddress(State &s, const BYTE *mac, std::string &ip);

// After a Wi-Fi Direct peer came or went: a device that left range with it
// leaves the table (and its link), which the driver's event says.
void PeersChanged(State &s);
// Wi-Fi Direct switched off: tied devices are listed again only when found.
void ForgetDiscovered(State &s);
// The adapter is gone: every TDLS link with it, and the table's devices.
void AdapterGone(State &s);
void GroupNeighbours(State &s, std::vector<QnArpEntry> &rows);

// qnsimctl wfd ... (the words after "wfd").
std::string Command(World &w, State &s, const std::vector<std::string> &args);

} // namespace sim::wfd
