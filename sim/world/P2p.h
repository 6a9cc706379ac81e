#pragma once
// The simulated driver's Wi-Fi Direct: peers, discovery, group-owner
// negotiation, WPS inside the group (run by the world's WPS model, Wps.cpp),
// groups and roles, persistent groups and addresses, reported to the program
// through the driver's event FIFO.
//
// Events. Each event is a WIFIDIRECT_STATUS record queued in the FIFO. The
// driver signals the program's named event (handed over with
// QNWL_InitWifiDirect) for the first record; QNWL_QueryWifiDirectStatus
// returns it; the next one is signalled only after the program acknowledged
// with QNWL_OIDSetInfo(SET_P2P_EVENT_READY, 1). The value 0 (the event
// thread's stop) lets the driver forget the handle; records wait until a new
// one is handed over. QNWL_DisableWifiDirect empties the FIFO.
//
// Discovery (CONFIG_MODE_SCAN): DISCOVERY_START, then a GROUP_UPDATE of the
// group we are in (it empties the program's topology), then every DiscoverMs
// one more peer in range is found with a STATUS_UPDATE_DISCOVERY of its own
// (a group owner with its members after it), for 40 DiscoverMs. A peer that
// goes out of range is dropped with a GROUP_UPDATE and a discovery update of
// the peers still found.
//
// Connecting (CONFIG_MODE_CONNECT with PeerMac[0]):
//   - an absent peer ends with ERROR_CODE 4 (cannot find), one whose user
//     rejects with 7, a method the peer lacks with 5 (its methods at offset 12);
//   - "enter PIN" without a PIN asks for it with CONFIRM_ENTER_PIN_FORM_WPS_M2
//     and waits for QNWL_OIDSetInfo(QT_OID_P2P_CONNECT_PIN);
//   - negotiation: a peer that owns a group makes us its client, a group we
//     own takes the peer in; otherwise the higher intent owns the group, a
//     tie goes by the tie-breaker bit (which toggles with every negotiation),
//     and both at 15 end with error 1. After GroupMs: GO_NEGO_DONE;
//   - the program runs WPS (QNWL_SetWPSMode with the peer's address) on the
//     world's WPS model, as registrar when we own the group: push button, or
//     a PIN checked half by half against the peer's (its PIN when we enter
//     one; what its user types, EnterPin, when we show ours). Success:
//     WPS_DONE with the group's credential; a PIN mismatch or the peer gone:
//     WPS_FAIL and ERROR_CODE 3;
//   - QNWL_ConnectWPSProfileWithWifiDirectWpse with that credential joins:
//     after GroupMs a group we own starts (ENABLE_DHCP_SERVER) and the peer
//     is in it, or we are in the peer's group; GROUP_UPDATE, CONNECT_COMPLETE.
//   - a peer that goes out of range at any step before that ends the
//     connection at once: WPS_FAIL when its WPS exchange ran, ERROR_CODE 4.
// A stored profile's connection (its key given) to a peer we keep a
// persistent group with re-invokes it without WPS: WPS_DONE with
// bIsPersistent; a peer that forgot it gives PERSISTENT_CONNT_FAIL, a peer
// without persistent groups ERROR_CODE 11.
// An autonomous group (GoIntentIdx 16, no peer) starts at once on its
// operating channel (the first the region allows when none is given; one it
// rules out is refused), and its key becomes the default key of groups we
// own: GROUP_UPDATE with this computer a ready owner, ENABLE_DHCP_SERVER. A peer
// asking to join it (qnsimctl p2p request) raises
// POPUP_SETTING_WINDOWS_FOR_AUTOGO, or DISPLAY_PIN when it can only type a
// PIN; CONFIG_MODE_SET_GO_WPS answers it and runs WPS with us as registrar.
// A peer asking while we own no group raises POPUP_SETTING_WINDOWS.
//
// Leaving: QNWL_DisConnectWifiDirectPerDevice drops one member of a group we
// own (GROUP_UPDATE) or leaves the group of the owner given; a group that is
// not autonomous ends with its last member; CONFIG_MODE_DISCONNECT leaves or
// ends the group. An ended group gives DISABLE_DHCP_SERVER (when we owned
// it), GROUP_UPDATE and DISCONNECT; an owner whose user leaves
// (qnsimctl p2p leave) gives DISCONNECT_MANUAL with its address. A peer
// that leaves our group in range stays found: the group update is followed
// by a discovery update of the peers found. The radio switched off (either
// switch) ends the group as above, however soon it is on again; an adapter
// that goes and a sleep take the group with them without a word. Either way
// (p2p status: role=none) nothing but the program starts it again.
//
// Addresses: the owner of a group is 127.0.49.1, its clients 127.0.49.10 and
// up in join order; in a group we own the clients get theirs while the DHCP
// server runs (QNWL_EnableDhcpServer).
//
// Persistent groups: with QNWL_QueryP2PPersistState on and a peer that keeps
// them, a group formed by WPS is stored for the peer (and the peer remembers
// it until qnsimctl p2p forget). QNWL_ReadWifiDirectWpsePerstEntry's MyRule
// byte is 1 when we owned that group and 2 when we were its client.
#include "sim/world/World.h"

#include <string>
#include <vector>

namespace sim::p2p {

using State = World::State;

// The scenario's peers and device, after a (re)load.
void Load(State &s);

// This computer's device name and device address as the driver reports them.
std::string DeviceName(State &s);
std::array<BYTE, 6> DeviceAddress(State &s);

// The entry points (the stand-ins journal the call and take the lock).
int SetConfig(World &w, State &s, const WIFIDIRECT_WPSE_PROFILE &r);
void Disable(World &w, State &s);
bool Init(World &w, State &s, HANDLE event);
int QueryStatus(State &s, WIFIDIRECT_STATUS &out);
// A private request of the Wi-Fi Direct kind; false when the code is none.
bool OidSet(World &w, State &s, ULONG oidKey, const BYTE *data, ULONG length);
int DisconnectDevice(World &w, State &s, const BYTE *mac);
// QNWL_ConnectWPSProfileWithWifiDirectWpse: false when the credential is no
// Wi-Fi Direct group's.
bool JoinWithCredential(World &w, State &s, UCHAR persistent, const WIFIDIRECT_WPS_DONE_CONTENT &content);
// Leaves the group without telling the program (QNWL_WlanDisconnectEx(1),
// QNWL_StopWifiDirectGO).
void LeaveQuietly(State &s);
// The adapter is gone: its group and a connection under way end, quietly.
void AdapterGone(State &s);
// The radio went, the adapter stayed: its group ends as any group ends (the
// driver still tells the program), and a connection under way with it.
void RadioOff(State &s);
void DhcpServerChanged(World &w, State &s, bool on);
// The DHCP server of a group we own forgets the addresses it gave its
// members (QNWL_CleanPort2DhcpIPAddress); a GROUP_UPDATE shows them without.
// The number forgotten.
size_t ClearLeases(State &s);
int GetAddress(State &s, WIFIDIRECT_IP_INFO &info);
bool ReadPersistEntry(const BYTE *mac, WIFIDIRECT_PERSIST_ENTRY &entry);
// QNWL_ConvertWpsConfigMethodToWpsCapabilityMap.
ULONG CapabilityMap(ULONG configMethods);

// QNWL_SetWPSMode with the address of the peer the negotiation chose: the
// group's WPS exchange runs on the world's WPS model (World::StartWpsRun, in
// the Wi-Fi Direct slot) with the peer as counterpart, and its outcome goes
// to the group. False when the mode is for no Wi-Fi Direct peer.
bool StartGroupWps(World &w, State &s, const WPS_MODE &mode);
// The digits of a PIN field: eight characters, four followed by zeros, or
// four after four 0xFF bytes.
std::string PinDigits(const char *pin, size_t size);

// qnsimctl p2p ... (the words after "p2p").
std::string Command(World &w, State &s, const std::vector<std::string> &args);

} // namespace sim::p2p
