#pragma once
// The soft access point of the simulated driver (hosted network, operation
// mode 2) and the machine's connection sharing around it.
//
// On the air: QNWL_HostedNetworkSetup puts the bound adapter's access
// point on the air with the record's SSID, WPA2-PSK key and client limit
// (a running one is restarted: its stations leave); the adapter runs in
// mode 2 until QNWL_HostedNetworkStopUsing, when it goes back to the mode
// it had. The world's other adapters hear it in their scans on [SoftAP]
// Channel at Signal dBm. The driver keeps the running state, so a world
// read again (the utility started anew) finds the access point on the air,
// unless the radio is off. The radio switched off, the adapter unplugged or
// disabled and a sleep take it off the air, and nothing puts it back but
// another QNWL_HostedNetworkSetup; the adapter stays in mode 2, and sharing
// and the DHCP server stay as they were.
//
// Stations ([Station.<name>], qnsimctl station join|leave|wrongkey):
//   asks to join  after Join ms on the air, or when told
//   associated    after AssociateMs, unless the table holds the client
//                 limit already (refused: full); listed, not authenticated
//   handshake     after AuthMs: the key it tries is the access point's ->
//                 authenticated; else refused (wrong key) and dropped
//   address       after DhcpMs, while the DHCP server runs, 127.x.y.100 and
//                 up of [SoftAP] Subnet; a station that came while it was
//                 off gets one when it is switched on
//   leaves        after Stay ms, when told, or when the access point stops
// Each step is journalled as "softap ...".
//
// Connection sharing: QNWL_GetAdaptersInfo lists the wireless adapters,
// their virtual ports (while the hosted network is allowed; type 0 when
// the identifier given names the virtual miniport) and [NetAdapter.<name>]s,
// with bit 4 on the shared connection and bit 8 on the private one.
// QNWL_EnableICS records who shares to whom in the driver's store, starts
// the system's sharing service "SharedAccess" and writes the two
// connections' GUIDs to its Parameters key; QNWL_DisableICS undoes it.
#include "sdk/QnWLAPI.h"
#include "sim/world/World.h"

#include <string>
#include <vector>

namespace sim::softap {

// Reads what the driver keeps (allowed, running, sharing, DHCP server) and
// the scenario's stations into the fresh state; an access point that was
// running goes on the air again.
void Load(World &world, World::State &s);

// QNWL_HostedNetworkSetup and QNWL_HostedNetworkStopUsing.
bool Start(World &world, World::State &s, const SOFTAP_CONFIG &config);
void Stop(World &world, World::State &s, const char *why);
// The hosting adapter went away, lost its radio or went to sleep.
void AdapterDown(World &world, World::State &s, int index, const char *why);

void FillStatus(const World::State &s, HOSTED_NETWORK_STATUS &status);
// The access point's own address while it is on the air, else zeros.
Ipv4 Address(const World::State &s);
// How the adapter of that index hears the access point: false when it is
// off or hosted by that adapter.
bool HeardBy(const World::State &s, int adapterIndex, AccessPointConf &out);

// True when the virtual ports came or went: the caller has the system's
// adapter keys written anew (QnSystemProviderChanged) once the lock is off.
bool SetAllowed(World &world, World::State &s, bool allowed);
void SetDhcpServer(World &world, World::State &s, bool on, bool sharing);
// The DHCP server forgets every lease it gave (QNWL_CleanPort2DhcpIPAddress):
// the stations hold no address until they join again. The number forgotten.
size_t ClearLeases(World::State &s);

// The adapter list of QNWL_GetAdaptersInfo.
std::vector<ICS_ADAPTER_INFO> SharingAdapters(const World::State &s, ULONG flag, const std::string &virtualId);
// Records sharing from one connection to another (names as listed); the
// reason when refused. The service and its registry key are changed by
// SharingChanged, called with no lock held.
bool EnableSharing(World::State &s, const std::string &from, const std::string &to, std::string &why);
void DisableSharing(World::State &s);
void SharingChanged(World &world);

// The record of QNWL_GetVMPortStatusByPort for the bound adapter's virtual
// port (port 2); false when it has none.
bool FillVirtualPort(World &world, World::State &s, ADAPTER_INFO &info);

// The virtual ports and the other adapters, for the system's adapter list.
void AppendAdapters(const World::State &s, std::vector<QnNetAdapter> &out);
// The system's sharing service besides the default ones.
QnServiceConf SharingService();

// qnsimctl: "softap" and "station list|join|leave|wrongkey NAME".
std::string Command(World &world, World::State &s, const std::vector<std::string> &args);

} // namespace sim::softap
