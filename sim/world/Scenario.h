#pragma once
// The scenario: what the simulated machine and its radio surroundings are
// made of, read from an INI file. Sections and keys are matched without
// regard to letter case; "; ..." and "# ..." lines are comments; values are
// trimmed and one pair of enclosing quotes is removed. A key may repeat
// only where said (EapUser); a section name may not. Every value is
// checked: a damaged file is refused whole with the file name, line and
// key of the first fault.
//
//   [World]      WinOS, WinType (version and edition codes, default 51),
//                Omit (entry points left out, names of the stand-ins' lists),
//                Seed (1: the random draws of scans), SignalJitter (2: dB a
//                scan's signal may differ from the AP's), RoamMargin (8: dB
//                by which another AP of the network must be stronger to be
//                roamed to), LogonIdentity, LogonPassword (the user's logon
//                credentials, for 802.1X password mode 2),
//                Admin (1), MoreThanOneUser (0),
//                StandardUserSetProfile (1), StandardUserSetAdvance (1),
//                Wow64 (0), ConsoleSession (1), ConfigTool (1: the maker's
//                configuration; 0: Windows'), WindowsProfiles (names of the
//                system's own wireless profiles, comma-separated),
//                DiagnosticProfiles (names of stored profiles the CCX
//                diagnostic test may run with, comma-separated)
//   [Timing]     ScanMs (300), AssociateMs (100), AuthMs (150), DhcpMs (150),
//                EapTimeoutMs (1500: how long an 802.1X server that never
//                answers is waited for), PasswordChangeMs (60000: how long
//                a server that asked for a new password waits for it),
//                RetryMs (2000), TrafficKBps (40),
//                RoamMs (3000: how long the other AP must stay stronger),
//                WpsWalkMs (120000: how long a WPS run looks for its peer
//                and how long a pressed push button stays pressed),
//                WpsStepMs (150: between two steps of a WPS exchange),
//                WpsHoldMs (1500: how long a WPS failure shows before the
//                run ends),
//                DiscoverMs (250: between two Wi-Fi Direct peers found),
//                GroupMs (150: a step of a Wi-Fi Direct negotiation, join or
//                address)
//   [Adapter] and [Adapter.<n>]: one adapter each
//                Description, HardwareID, GUID ({...}), MAC (aa:bb:..),
//                Present (1), Bands (bg | abg), N (1), AC (0), WPA (1),
//                ChipGeneration (4), Antennas (2), USB (0 = not USB, 1, 2),
//                DeviceModel, Location, Manufacturer, DriverName,
//                ConnectionName, HardwareRadio (1), BW40BG (1), BW40A (1),
//                AdhocWPA2AES (1), WiFiDirect (1), WiFiDisplay (1), APMode (1),
//                CountryRegion, CountryRegionA (the adapter's own 2.4 and 5
//                GHz regions as its device model numbers them; default one
//                with channels 1 to 13 and the widest 5 GHz one),
//                RegionSettable (1: the user may change the regions),
//                MaxRegion, MaxRegionA (0: the highest region the adapter
//                offers, 0 for the whole list),
//                WPSVersion (0x20: the driver's WPS version until one is
//                set; 0x10, 0x20 or 0x57), WPS20TestBed (0: the WPS 2.0
//                test-bed switches, bits 0x01 to 0x10)
//   [NotReady]   <entry point>=N: the first N calls answer -33
//   [Hold]       <entry point>=1: a call of that entry point of QnWLAPI.dll,
//                once journalled, waits (with "hold <entry point>" in the
//                journal) until qnsimctl release <entry point>, as a slow
//                driver keeps its caller; 60 s at most
//   [AP.<name>]  one access point (or ad-hoc network):
//                SSID, BSSID (not multicast), Channel, Signal (dBm, -40),
//                ScanMiss (0: the chance, 0 to 1, that a scan misses it),
//                Hidden (0),
//                Mode (Infrastructure | AdHoc), Security (a '+' list of
//                Open, WEP, WEPShared, 8021X, WPAPSK, WPA2PSK, WPA, WPA2,
//                WPANone, WAPIPSK, WAPICert), Cipher ('+' list of None, WEP,
//                TKIP, AES, SMS4; each security needs a cipher that serves
//                it), Key (pass phrase, WEP key or WAPI key),
//                KeyIndex (1), CCKM (0), Standard (b, g, n, a, ac; n
//                default; b and g on 2.4 GHz, a and ac on 5 GHz),
//                Width (20 | 40), WPS (0), WPSConfigured (1),
//                WPSLocked (0), WPSPasswordId (0x0004), WPSPin (8 or 4
//                digits: the PIN its registrar takes from an enrollee, as
//                typed into the AP, and its own device PIN for a
//                registrar), WPSRegistrar (1; 0: the AP
//                has no registrar and answers a PIN enrollee with M2D),
//                WPSVersion2 (1), UUID, EapServer (1:
//                answers; 0: never answers), EapServerName (the name in
//                the server's certificate, "radius.<name>"), EapServerCA
//                (the certificate that issued it, the name of one of the
//                trusted roots; empty: any), EapUser (repeatable:
//                "METHOD[/INNER],identity,password[,change]"; METHOD PEAP TLS
//                TTLS FAST MD5 LEAP; INNER GTC MSCHAPV2 TLS, any when not
//                given), Subnet (192.168.1), Dhcp (1), Internet (1),
//                Name (the AP's host name), GatewayMAC,
//                HS20Operator (the Hotspot 2.0 operator running it: it
//                advertises Hotspot 2.0 with the operator's lists),
//                HS20 (0; 1: advertises Hotspot 2.0 without an operator),
//                HS20Realm, HS20Domain, HS20Consortium, HS20Plmn (comma
//                lists it advertises besides its operator's: NAI realms,
//                domain names, roaming consortium OIs as 6 or 10 hex digits,
//                3GPP networks as MCC-MNC); EapUser METHOD may also be SIM
//                (identity the IMSI, no password)
//   [HS20.<name>]  a Hotspot 2.0 operator (service provider): Realm (its
//                subscribers' NAI realms), Domain (its home domains),
//                RoamingConsortium (its OIs), Plmn (its 3GPP networks),
//                comma lists as above
//   [Profile.<name>]  a stored profile seeded into an empty profile store:
//                SSID, Security (one of the names above), Cipher, Key,
//                KeyIndex, Mode, Method, Identity, Password, Active (1)
//   [Enrollee.<name>]  a device that asks the external registrar for a
//                network: MAC, Model (its model name), Method (PIN | PBC:
//                it joins by push button, pressed with qnsimctl enrollee
//                press), PIN (4 or 8 digits, the PIN it shows)
//   [Certificates]  the certificate stores, folders of certificate files
//                (Certificates.h), relative to the scenario's folder unless
//                absolute: UserMY (the user's "MY"), MachineMY (the
//                machine's "MY"), ROOT (trusted roots); NotExportable (a
//                comma list of certificate names, the file names without
//                extension, whose private key cannot be exported). A store
//                not named is empty.
//   [WiFiDisplay] this machine's side of Wi-Fi Display sessions:
//                Address (127.0.0.1: its own address, where its sockets bind;
//                127.0.0.0/8 only), DisplayModes (the primary display's
//                modes, current first: "1920x1080@60, 1280x720@60", a mode
//                may end in "/bpp", 32 by default), KeepAliveMs (0: the
//                session's keep-alive time-out as the program sets it),
//                AnswerKeepAlive (1; 0: the sink ignores keep-alive probes),
//                SourceTimeOutMs (0: the sink gives up a source that said
//                nothing for the session's time-out, a minute at least, and
//                ten seconds more; otherwise for this long),
//                JournalFrames (0: the player journals its first frames;
//                1: every frame)
//   [SoftAP]     the adapter's soft access point (hosted network):
//                Channel (11), Subnet (127.0.47: the network its DHCP server
//                hands out, 127.x.y only; the access point is .1, stations
//                get .100 and up), Signal (-35: dBm at which the world's
//                other adapters hear it)
//   [Station.<name>]  a station near the soft access point (at most 32):
//                MAC (unicast), Name (its host name, at most 63 bytes; the
//                section's name by default), Key (the pass phrase it tries;
//                the access point's own when not given), Join (ms after the
//                access point goes on the air that it asks to join; -1, the
//                default: only when qnsimctl says so), Stay (ms it stays; 0:
//                until it is told to leave or the access point stops)
//   [NetAdapter.<name>]  another network adapter of the machine (at most 16):
//                Kind (Ethernet | Bluetooth | IEEE1394 | VirtualWiFi),
//                Description, ConnectionName (the section's name by default),
//                GUID, MAC, Enabled (1), Connected (1: its cable is in),
//                Internet (1: its network reaches the Internet), Address
//                (10.0.<n>.2; its mask is 255.255.255.0)
//   [P2P]        this computer's Wi-Fi Direct device as the driver keeps it:
//                Intent (7: the default group-owner intent, 0 to 15),
//                VendorSSID (the group SSID suffix, at most 32 bytes),
//                ConfigMethod (1: the 3-bit code of the control record),
//                TieBreaker (0: the tie-breaker bit of the first
//                negotiation; it toggles with every negotiation),
//                Subnet (127.0.49: the network of its groups, 127.x.y only;
//                the owner is .1, clients .10 and up)
//   [P2P.<name>] one Wi-Fi Direct peer (sim/world/P2p.h tells how it acts):
//                Name (the device name, the section's name by default, at
//                most 32 bytes), MAC (its device address), Type (primary
//                device type "category-OUI-subcategory", 1-0050F204-1),
//                ConfigMethods ('+' list of PBC, Display, Keypad, Label, or a
//                number; PBC+Display+Keypad), Intent (7), GO (0: runs a group
//                of its own), Members (peers in its group, names of other
//                [P2P.x] sections), Persistent (1: keeps persistent groups),
//                Accept (1: accepts connections; 0: its user rejects them),
//                PIN (the PIN it shows, 8 digits, or 4),
//                EnterPin (the PIN its user types when we show one; ours by
//                default), Present (1: in range), Legacy (0: a station without
//                Wi-Fi Direct that can only join a group we own),
//                Signal (dBm, -50)
//   [WFD.<name>] one Wi-Fi Display device near by (sim/world/Wfd.h tells
//                how it acts): MAC (its Wi-Fi Direct device address, also
//                its TDLS address), Peer (the [P2P.x] section of the same
//                device), Role (Source, P-Sink, S-Sink or Dual), Port (7236:
//                its RTSP port), TDLS (0: prefers and supports a TDLS link),
//                BSSID (the access point it is associated with: an [AP.x]
//                name or a MAC), Address (its address on a TDLS link,
//                127.0.0.0/8 only; 127.0.49.100 + its index by default),
//                UIBC (1), I2C (1), PreferredDisplay (0), Standby (1),
//                MaxThroughput (54, Mbps), Present (1: in range), TDLSMs
//                (300: how long setting up a TDLS link takes)
#include "platform/win32/Types.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// Authentication offered by an AP, as NDIS authentication modes plus the
// 802.1X-with-WEP form.
enum class ApAuth { Open, WepOpen, WepShared, Dot1xWep, WpaPsk, Wpa2Psk, Wpa, Wpa2, WpaNone, WapiPsk, WapiCert };
enum class Cipher { None, Wep, Tkip, Aes, Sms4 };

// EAP-SIM, known to the world's authentication servers only: the program
// never configures it, Hotspot 2.0 SIM credentials do.
constexpr LONG kEapSimMethod = 18;

struct EapUser {
    LONG method = 0; // QN_EAP_, or kEapSimMethod
    LONG inner = -1; // QN_EAP_TYPE_ of the tunnel, -1 for any
    std::string identity;
    std::string password;
    bool mustChange = false;
};

struct AccessPointConf {
    std::string name;
    std::string ssid;
    std::array<BYTE, 6> bssid{};
    int channel = 6;
    int signal = -40;
    double scanMiss = 0;
    bool hidden = false;
    bool adhoc = false;
    std::vector<ApAuth> auth{ApAuth::Open};
    std::vector<Cipher> ciphers{Cipher::None};
    std::string key;
    int keyIndex = 1;
    bool cckm = false;
    std::string standard = "n";
    int width = 20;
    bool wps = false;
    bool wpsConfigured = true;
    bool wpsLocked = false;
    int wpsPasswordId = 0x0004;
    std::string wpsPin; // the PIN typed into the AP, 8 or 4 digits
    bool wpsVersion2 = true;
    bool wpsRegistrar = true;
    std::string uuid;
    bool eapServer = true;
    std::string eapServerName;
    std::string eapServerCA;
    std::vector<EapUser> users;
    std::array<int, 3> subnet{192, 168, 1};
    bool dhcp = true;
    bool internet = true;
    std::string hostName;
    std::array<BYTE, 6> gatewayMac{};
    // Hotspot 2.0: the operator it belongs to and what it advertises of its
    // own (lower-case; OIs upper-case hex).
    bool hs20 = false;
    std::string hs20Operator;
    std::vector<std::string> hs20Realms;
    std::vector<std::string> hs20Domains;
    std::vector<std::string> hs20Consortium;
    std::vector<std::string> hs20Plmns;

    bool Offers(ApAuth a) const { return std::find(auth.begin(), auth.end(), a) != auth.end(); }
    bool HasCipher(Cipher c) const { return std::find(ciphers.begin(), ciphers.end(), c) != ciphers.end(); }
};

struct AdapterConf {
    std::string description = "Quenor Wireless LAN Adapter";
    std::string hardwareId = "PCI\\VEN_1814&DEV_3090";
    std::string guid = "{1B2C3D4E-0000-4000-8000-00000000000A}";
    std::array<BYTE, 6> mac{0x00, 0x0C, 0x43, 0x30, 0x52, 0x77};
    bool present = true;
    bool bandA = false;
    bool n = true;
    bool ac = false;
    bool wpa = true;
    ULONG chipGeneration = 4;
    int antennas = 2;
    int usb = 0;
    LONG deviceModel = 0;
    std::string location = "PCI bus 3, device 0, function 0";
    std::string manufacturer = "Quenor Technology";
    std::string driverName = "qnwlan.sys";
    std::string connectionName = "Wireless Network Connection";
    bool hardwareRadio = true;
    bool bw40bg = true;
    bool bw40a = true;
    bool adhocWpa2Aes = true;
    bool wifiDirect = true;
    bool wifiDisplay = true;
    bool apMode = true;
    LONG countryRegion = -1; // -1: the device model's default
    LONG countryRegionA = -1;
    bool regionSettable = true;
    LONG maxRegion = 0;
    LONG maxRegionA = 0;
    ULONG wpsVersion = 0x20;
    ULONG wps20TestBed = 0;
};

// A device the external registrar may configure.
struct EnrolleeConf {
    std::string name;
    std::array<BYTE, 6> mac{};
    std::string model;
    bool pbc = false; // in push-button mode (else PIN)
    std::string pin;
};

struct ProfileConf {
    std::string name;
    std::string ssid;
    ApAuth auth = ApAuth::Open;
    Cipher cipher = Cipher::None;
    std::string key;
    int keyIndex = 1;
    bool adhoc = false;
    LONG method = 0;
    std::string identity;
    std::string password;
    bool active = true;
};

// A Hotspot 2.0 service provider: whose subscribers its credentials are.
struct Hs20OperatorConf {
    std::string name;
    std::vector<std::string> realms;
    std::vector<std::string> domains;
    std::vector<std::string> consortium;
    std::vector<std::string> plmns;
};

struct CertStores {
    std::string userMy; // folders, absolute once the scenario is loaded
    std::string machineMy;
    std::string root;
    std::vector<std::string> notExportable;
};

struct DisplayModeConf {
    DWORD width = 0;
    DWORD height = 0;
    DWORD bitsPerPixel = 32;
    DWORD frequency = 60;
};

struct WiFiDisplayConf {
    std::string address = "127.0.0.1";
    std::vector<DisplayModeConf> displayModes{{1920, 1080, 32, 60}, {1280, 720, 32, 60}};
    DWORD keepAliveMs = 0;
    bool answerKeepAlive = true;
    DWORD sourceTimeOutMs = 0;
    DWORD answerMs = 5000; // the sink's time to answer each step of the capability exchange
    bool journalFrames = false;
};

struct SoftApConf {
    std::array<int, 3> subnet{127, 0, 47};
    int channel = 11;
    int signal = -35;
};

struct StationConf {
    std::string name;
    std::array<BYTE, 6> mac{};
    std::string hostName;
    std::optional<std::string> key; // none: it knows the access point's key
    long joinMs = -1;               // -1: only when told
    long stayMs = 0;                // 0: until told or the access point stops
};
constexpr size_t kMaxStations = 32;
constexpr size_t kMaxStationName = 63;

enum class NetAdapterKind { Ethernet, Bluetooth, Ieee1394, VirtualWiFi };

struct NetAdapterConf {
    std::string name;
    NetAdapterKind kind = NetAdapterKind::Ethernet;
    std::string description;
    std::string connectionName;
    std::string guid;
    std::array<BYTE, 6> mac{};
    bool enabled = true;
    bool connected = true;
    bool internet = true;
    std::array<BYTE, 4> address{};
};
constexpr size_t kMaxNetAdapters = 16;
// A Wi-Fi Direct peer.
struct P2pPeerConf {
    std::string name;       // the section's name, how qnsimctl calls it
    std::string deviceName; // at most 32 bytes
    std::array<BYTE, 6> mac{};
    USHORT category = 1;
    std::array<BYTE, 4> oui{0x00, 0x50, 0xF2, 0x04};
    USHORT subCategory = 1;
    USHORT configMethods = 0x0188; // WSC bits: PBC, Display, Keypad
    int intent = 7;
    bool groupOwner = false;
    std::vector<std::string> members;
    bool persistent = true;
    bool accept = true;
    std::string pin = "12345670";
    std::string enterPin; // empty: the PIN we show
    bool present = true;
    bool legacy = false;
    int signal = -50;
};

// This computer's Wi-Fi Direct device.
struct P2pDeviceConf {
    int intent = 7;
    std::string vendorSsid;
    int configMethod = 1;
    bool tieBreaker = false;
    std::array<int, 3> subnet{127, 0, 49};
};

// A Wi-Fi Display device.
struct WfdDeviceConf {
    std::string name;
    std::string peer; // [P2P.x] of the same device, may be empty
    std::array<BYTE, 6> mac{};
    int role = 1;
    int port = 7236;
    bool tdls = false;
    std::string bssid; // an AP's name or a MAC text, empty when none
    std::array<BYTE, 4> address{};
    bool uibc = true;
    bool i2c = true;
    bool preferredDisplay = false;
    bool standby = true;
    int maxThroughput = 54;
    bool present = true;
    DWORD tdlsMs = 300;
};

struct Timing {
    DWORD scanMs = 300;
    DWORD associateMs = 100;
    DWORD authMs = 150;
    DWORD dhcpMs = 150;
    DWORD eapTimeoutMs = 1500;
    DWORD passwordChangeMs = 60000; // a person types a new password
    DWORD retryMs = 2000;
    DWORD trafficKBps = 40;
    DWORD roamMs = 3000;
    DWORD wpsWalkMs = 120000;
    DWORD wpsStepMs = 150;
    DWORD wpsHoldMs = 1500;
    DWORD discoverMs = 250; // between two Wi-Fi Direct peers found
    DWORD groupMs = 150;    // a step of a Wi-Fi Direct negotiation, join or address
};

struct Scenario {
    int winOS = 51;
    int winType = 51;
    std::vector<std::string> omitted;
    unsigned seed = 1;
    int signalJitter = 2;
    int roamMargin = 8;
    std::string logonIdentity;
    std::string logonPassword;
    bool admin = true;
    bool moreThanOneUser = false;
    bool standardUserSetProfile = true;
    bool standardUserSetAdvance = true;
    bool wow64 = false;
    DWORD consoleSession = 1;
    ULONG configTool = 1;
    std::vector<std::string> windowsProfiles;
    std::vector<std::string> diagnosticProfiles;
    Timing timing;
    std::vector<AdapterConf> adapters;
    std::vector<std::pair<std::string, int>> notReady;
    std::vector<std::string> held;
    std::vector<AccessPointConf> aps;
    std::vector<ProfileConf> profiles;
    std::vector<EnrolleeConf> enrollees;
    std::vector<Hs20OperatorConf> hs20Operators;
    CertStores certStores;
    WiFiDisplayConf wifiDisplay;
    SoftApConf softAp;
    std::vector<StationConf> stations;
    std::vector<NetAdapterConf> netAdapters;
    P2pDeviceConf p2p;
    std::vector<P2pPeerConf> peers;
    std::vector<WfdDeviceConf> wfdDevices;
};

// Reads the file. A missing file gives the default machine (one adapter, no
// access points) when `missingIsDefault`, else it is refused as one that
// cannot be read. A damaged one sets error to "<path>:<line>: <key>: <what>",
// one that cannot be read (missing, a folder, a pipe, which is never waited
// on, more than 4 MiB) to "<path>: <why>", and returns nothing.
std::optional<Scenario> LoadScenario(const std::string &path, std::string &error, bool missingIsDefault = false);

// The KEY=VALUE words of a qnsimctl command from index `from` on; false,
// with `error` naming the word, at the first without a key.
bool CommandPairs(const std::vector<std::string> &words, size_t from,
                  std::vector<std::pair<std::string, std::string>> &pairs, std::string &error);

// One access point from "key=value" pairs (qnsimctl's add command); error
// names the bad key.
std::optional<AccessPointConf> ParseAccessPoint(const std::string &name,
                                                const std::vector<std::pair<std::string, std::string>> &pairs,
                                                std::string &error);

// Changes keys of an existing access point (qnsimctl's ap set): the keys
// given replace the AP's values (EapUser entries replace its users); the
// result is checked as a scenario's AP is. The AP is unchanged on error.
bool ChangeAccessPoint(AccessPointConf &ap, const std::vector<std::pair<std::string, std::string>> &pairs,
                       std::string &error);

// One enrollee from "key=value" pairs (qnsimctl's enrollee add).
std::optional<EnrolleeConf> ParseEnrollee(const std::string &name,
                                          const std::vector<std::pair<std::string, std::string>> &pairs,
                                          std::string &error);
// One Wi-Fi Direct peer from "key=value" pairs (qnsimctl's p2p add), and
// changes of an existing one (p2p set); error names the bad key. The peer is
// unchanged on error.
std::optional<P2pPeerConf> ParseP2pPeer(const std::string &name,
                                        const std::vector<std::pair<std::string, std::string>> &pairs,
                                        std::string &error);
bool ChangeP2pPeer(P2pPeerConf &peer, const std::vector<std::pair<std::string, std::string>> &pairs,
                   std::string &error);

// One Wi-Fi Display device from "key=value" pairs (qnsimctl's wfd add), and
// changes of an existing one (wfd set); error names the bad key. The device
// is unchanged on error.
std::optional<WfdDeviceConf> ParseWfdDevice(const std::string &name,
                                            const std::vector<std::pair<std::string, std::string>> &pairs,
                                            std::string &error);
bool ChangeWfdDevice(WfdDeviceConf &device, const std::vector<std::pair<std::string, std::string>> &pairs,
                     std::string &error);

// Why an AP may not use a channel with its standard; empty when it may.
std::string ChannelFault(int channel, const std::string &standard);

// The weakest signal (dBm) at which an AP is heard: it is listed by a scan
// and can be joined.
constexpr int kHearableDbm = -90;

// The scenario's words for a security and a cipher.
const char *AuthName(ApAuth a);
const char *CipherName(Cipher c);

// Helpers shared with the control commands.
bool ParseMac(std::string_view text, std::array<BYTE, 6> &mac);
std::string MacText(const BYTE *mac);
bool ParseInt(std::string_view text, long long &value);

} // namespace sim
