#pragma once
// Hotspot 2.0 as a Passpoint-capable station sees it, for HS20.dll.
//
// Access points advertise Hotspot 2.0 with their operator's lists ([HS20.x]
// and the HS20 keys of an AP, Scenario.h): NAI realms, domain names, roaming
// consortium OIs and 3GPP networks. While Hotspot 2.0 is on, network
// selection walks the library's entries, the preferred one first, then by
// the weight table (highest first), then the rest in list order, and takes
// the first entry that an access point in range matches:
//   credential (TTLS, CERT)  home: the AP's operator or domains are those of
//                the realm's operator, or a domain is the realm; roaming:
//                the AP lists the realm, or an OI of the realm's operator
//   credential (SIM)  home: the AP's operator runs MCC-MNC; roaming: the AP
//                lists MCC-MNC, or an OI of that network's operator
//   profile      an infrastructure AP with the profile's SSID
// Among the APs of that entry home beats roaming, then the stronger signal.
// The link is then made with the world's connection engine, bound to the
// AP's BSSID: WPA2 (else WPA) enterprise with AES (else TKIP) through the
// entry's EAP method: TTLS/MSCHAPV2 as "user@realm" (the user name as it is
// when it has an '@'), TLS with the user's certificate whose thumbprint is
// the credential's RootCa text (an expired one is not offered), EAP-SIM as
// the IMSI; a profile by its key management, cipher and pass phrase, or
// TTLS with its user name and password.
//
// Selection runs after every change of the lists or priorities (then the
// chosen entry takes the link over, even from the user's own network, whose
// profile comes back when Hotspot 2.0 goes off or its entry is deleted), and
// every RetryMs while the link is down. An entry whose link failed is not
// tried again until the lists change; the next entry is.
#include "sim/world/World.h"

#include <string>
#include <vector>

namespace sim::hs20 {

// Under the world's lock, all of them.
// HS20_Init: empty lists, selection ticks started.
void Start(World &w, World::State &s);
// HS20_Deinit: the Hotspot 2.0 link goes and the user's comes back.
void Stop(World &w, World::State &s);
// After a change of the lists or priorities.
void Changed(World &w, World::State &s);
// HS20_Get_Connected_Parameters: the link made through an entry, else the
// last such connection (not connected) until forgotten.
void FillConnected(World::State &s, HS20_CONNECTED_PARAMETERS &out);
// HS20_Del_Connected_Parameters: whether there was a record to forget.
bool ForgetConnected(World::State &s);

// The hand-over file's path from its record: the text up to Length, 64
// bytes or the first zero; "~/" stands for the user's home folder. Empty
// when it is not an absolute path of a file named *.ini.
std::string IniPath(const HS20_INI_PATH &record);
// Writes the lists to the file (mode 0600, replaced whole, never through a
// link). False with `why` when it cannot.
bool WriteIniFile(const World::State &s, const std::string &path, std::string &why);
// The file's text.
std::string IniText(const World::State &s);

// qnsimctl's "hs20": the lists and the link, secrets left out.
std::string Report(const World::State &s);

} // namespace sim::hs20
