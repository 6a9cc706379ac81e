// The Wi-Fi Display window's connection paths: the role check, the
// Wi-Fi Direct and TDLS links, and the peer's address and port.
#include "display/WiFiDisplayForm.h"

#include "core/DebugLog.h"
#include "core/NetLookups.h"
#include "core/QnwlLib.h"
#include "display/WDPTDLSProgressMsg.h"
#include "display/WDPTable.h"
#include "platform/win32/IpHelper.h"
#include "platform/win32/SocketOwner.h"
#include "platform/win32/Sockets.h"
#include "platform/win32/Time.h"
#include "ui/MessageHelpers.h"
#include "ui/ResourceForm.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Both ends of the probe in SendUDPToOne use fixed ports, so a second socket on the local port
// makes its bind fail.
constexpr USHORT kProbeLocalPort = 34463;
constexpr USHORT kProbePeerPort = 33030;
// A client that never gets a lease costs three lookups and three waits, so
// GetClientIPFromDHCPServer can hold its caller for about 6 seconds.
constexpr int kDhcpLookups = 3;
constexpr DWORD kDhcpLookupWaitMs = 2000;

std::string Joined(std::initializer_list<std::string> parts)
{
    // The space goes in only once there is text before it: "a" and "b" give "a b", with no space
    // at either end.
    std::string out;
    for (const std::string &p : parts)
        out += (out.empty() ? "" : " ") + p;
    return out;
}

} // namespace

// A session needs a source at one end and a sink at the other, so two sources or two sinks are
// refused with a message. A primary sink here and an "S-Sink" peer are refused too, as both are
// sinks. A device type or local role that none of the tests names passes. The caller must stop on
// FALSE; the user has then been told already.
BOOL TFormWiFiDisplay::IsDeviceCorrect(const _WDP_SURVEY_INFO_EX &device)
{
    const int role = Role();
    const std::string w1 = UIStr(STR_SELECT_TYPE_WARNING1);
    const std::string w2 = UIStr(STR_SELECT_TYPE_WARNING2);
    const std::string w3 = UIStr(STR_SELECT_TYPE_WARNING3);
    std::string warning;
    if (device.DeviceType == "Source" && role == ROLE_SOURCE)
        warning = Joined({w1, "Source", w2, "P-Sink", w3, "S-Sink"});
    else if ((device.DeviceType == "P-Sink" || device.DeviceType == "S-Sink") &&
             (role == ROLE_PRIMARY_SINK || role == ROLE_SECONDARY_SINK))
        warning = Joined({w1, device.DeviceType, w2, "Source"});
    if (warning.empty())
        return TRUE;
    ShowMessageBox(warning, 0);
    return FALSE;
}

void TFormWiFiDisplay::OnSortDeviceConnect(TObject *Sender)
{
    SwitchOnToConnect();
    if (!IsDeviceCorrect(m_SelectedDevice))
        return;
    // This asks for the Wi-Fi Direct link and no more; the session is not started here. Without a
    // Wi-Fi Direct window the click ends with nothing done.
    if (IWiFiDirectWindow *direct = WiFiDirectWindow())
        direct->WiFiDisplayConnectDevice(m_SelectedDevice.DeviceName, m_SelectedDevice.DevMacAddr);
}

void TFormWiFiDisplay::SwitchOnToConnect()
{
    // A session needs Wi-Fi Display on in the driver. Switching Wi-Fi Direct
    // off wrote it off, and switching it on again writes back what it finds;
    // a TDLS link needs no Wi-Fi Direct at all. It is on again here, in the
    // role the user sees chosen, as choosing it would leave it; the peer's
    // role is then checked against that one.
    ReadWDPConfigFromDriver();
    // A mode other than 0 means it is on already: the driver's configuration, its role included,
    // stays untouched.
    if (m_WDPConfig.ConfigMode != 0)
        return;
    // With neither sink button checked the role falls back to source.
    const ULONG role = rbPSink->Checked ? ROLE_PRIMARY_SINK : rbSSink->Checked ? ROLE_SECONDARY_SINK : ROLE_SOURCE;
    // Replaces the device type bits alone. The other DevInfo bits keep what
    // ReadWDPConfigFromDriver just fetched, which is why the read must come before the write.
    m_WDPConfig.DevInfo = static_cast<USHORT>(QnSetBits(m_WDPConfig.DevInfo, WDP_DEVINFO_DeviceType, role));
    DebugLog(3, "[QnUI][WDP] Wi-Fi Display is off: on again for Connect, role %lu\n", static_cast<unsigned long>(role));
    SetWDPConfigToDriver(1);
}

void TFormWiFiDisplay::StartSessionInGroup(const std::string &deviceName, const std::string &deviceMac)
{
    // The group was there before Connect: it stays whatever comes of it.
    StartSessionOverGroup(deviceName, deviceMac, FALSE);
}

void TFormWiFiDisplay::StartSessionOverNewLink(const std::string &deviceName, const std::string &deviceMac,
                                               BOOL groupFormedForIt)
{
    // Tested before the driver is asked for its peer, because that query overwrites
    // m_strWDPConnectedMac, which belongs to the running session.
    if (SessionRuns()) {
        DebugLog(2, "[QnUI][WDP] the link to %s is up, but a session runs\n", deviceMac.c_str());
        return;
    }
    // Another peer's link than Connect asked for goes on as any link that
    // completes: it is not this Connect's to end.
    GetConnectedDeviceP2PDevMacAddress();
    // UpperText changes letter case but not separators. The driver's address is written with ':',
    // so deviceMac must use ':' too, or the same peer would count as another one.
    if (m_strWDPConnectedMac != wdp::UpperText(deviceMac)) {
        DebugLog(2, "[QnUI][WDP] Connect asked for %s, the driver links with \"%s\"\n", deviceMac.c_str(),
                 m_strWDPConnectedMac.c_str());
        QueryWDPTable();
        if (SetStatusConnect(CONNECT_TYPE_P2P, ""))
            StartWDPConnect();
        return;
    }
    StartSessionOverGroup(deviceName, deviceMac, groupFormedForIt);
}

void TFormWiFiDisplay::StartSessionOverGroup(const std::string &deviceName, const std::string &deviceMac,
                                             BOOL leaveGroup)
{
    // As after a Wi-Fi Direct connection that completed, but the link is
    // the one the group has: whose it is, the driver says.
    if (SessionRuns()) {
        DebugLog(2, "[QnUI][WDP] StartSessionInGroup: a session runs\n");
        return;
    }
    // In this mode the connection type is recorded and the method ends; no session is started from
    // here.
    if (m_bIsWDPSigma) {
        SetStatusConnect(CONNECT_TYPE_P2P, "");
        return;
    }
    QueryWDPTable();
    const BOOL marked = SetStatusConnect(CONNECT_TYPE_P2P, "");
    // The first reason that holds is the one the user hears: display off, then a link to another
    // peer, then a peer that could not be marked. Null means that nothing stands in the way.
    // SetStatusConnect has run by now in each case, so a refusal has its traces to undo below.
    const char *why = m_WDPConfig.ConfigMode == 0                         ? kDisplayOffMessage
                      : m_strWDPConnectedMac != wdp::UpperText(deviceMac) ? kGroupLinksElsewhereMessage
                      : !marked                                           ? kNotListedMessage
                                                                          : nullptr;
    if (!why) {
        DebugLog(3, "[QnUI][WDP] %s is in the group: the session starts over it\n", deviceMac.c_str());
        StartWDPConnect();
        return;
    }
    DebugLog(2, "[QnUI][WDP] %s is in the group, no session (the driver links with \"%s\", Wi-Fi Display mode %d)\n",
             deviceMac.c_str(), m_strWDPConnectedMac.c_str(), m_WDPConfig.ConfigMode);
    // Another peer may have been marked, or the type or the peer recorded:
    // none of it stays.
    if (m_iNowConnectType != NOT_CONNECT)
        EndSession();
    else
        m_strWDPConnectedMac.clear();
    // A group made for a session that cannot run goes before the user hears why.
    if (leaveGroup) {
        if (IWiFiDirectWindow *direct = WiFiDirectWindow())
            direct->OnDisconnect();
    }
    TellNoSession(why, deviceName, deviceMac);
}

void TFormWiFiDisplay::TellNoSession(const char *why, const std::string &deviceName, const std::string &deviceMac)
{
    std::string text = why;
    // Puts the device name in place of the first "%s", or the MAC when the name is empty. The text
    // is not used as a printf format, so a '%' in a device name does no harm, and a message
    // without "%s" is shown as it stands.
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, deviceName.empty() ? deviceMac : deviceName);
    ShowMessageBox(text, 0);
}

// Makes a TDLS link and then a session over it. DoTDLS sends the request, the progress box waits
// for the link to show up in the peer table, and its m_bFail decides whether the session is
// recorded and started. The call returns only when the box has closed, up to about 30 seconds
// later.
void TFormWiFiDisplay::OnTDLSConnectClick(TObject *Sender)
{
    SwitchOnToConnect();
    if (!IsDeviceCorrect(m_SelectedDevice))
        return;
    const std::string peer = m_SelectedDevice.DevMacAddr;
    DoTDLS(0, FindTDLSMacByDeviceMacInWDPTable(peer));
    TFormWDPTDLSProgressMsg *progress = FormWDPTDLSProgressMsg;
    if (!progress)
        return;
    // Must come before ShowModal: the box compares table entries with this address on its ticks.
    progress->SetPeerMac(peer);
    progress->ShowModal();
    // Covers both Cancel and the time-out, since FormShow sets the flag and only a found address
    // clears it.
    if (progress->m_bFail) {
        DebugLog(2, "[QnUI][WDP] TDLS connect fail\n");
        return;
    }
    // Replaces the TDLS address that DoTDLS stored here with the peer's device address.
    // FindOppositeRTSPPort later looks for this value among the MacAddr fields of the table, not
    // among the TDLS ones.
    m_strWDPConnectedMac = peer;
    m_strWDPConnectedIP = progress->m_strTDLSIP;
    if (!SetStatusConnect(CONNECT_TYPE_TDLS, peer)) {
        // No session is recorded, so none may serve or play over the link:
        // the link goes again and the user hears why.
        DebugLog(2, "[QnUI][WDP] TDLS link to %s up, no session (Wi-Fi Display mode %d)\n", peer.c_str(),
                 m_WDPConfig.ConfigMode);
        // m_ucTDLSPeerMac still holds the six bytes DoTDLS parsed for its request, so the teardown
        // names the same peer.
        TDLSTunnedel(m_ucTDLSPeerMac);
        EndSession();
        TellNoSession(m_WDPConfig.ConfigMode == 0 ? kDisplayOffMessage : kNotListedMessage, m_SelectedDevice.DeviceName,
                      peer);
        return;
    }
    StartWDPConnect();
}

void TFormWiFiDisplay::SetEnableTDLSToDriver(BOOL enable)
{
    // Brings any nonzero BOOL to exactly 1 before it goes to the driver as a DWORD.
    const DWORD value = enable ? 1 : 0;
    const int result = QnCall(QNWLAPI.QNWL_OIDSetInfo, QT_OID_WDP_TDLS_ENABLE, static_cast<const void *>(&value),
                              static_cast<ULONG>(sizeof value));
    DebugLog(3, "[QnUI][WDP] QT_OID_WDP_TDLS_ENABLE(%d) = %d\n", enable, result);
}

// Parses mac into m_ucTDLSPeerMac and sends the driver a request whose action fields depend on
// type. FALSE means that mac was no address and nothing was sent. TRUE means just that the request
// went out: the driver's answer is logged, not returned, and whether a link came up has to be read
// from the peer table.
BOOL TFormWiFiDisplay::DoTDLS(int type, const std::string &mac)
{
    char text[64] = {};
    // At most 63 characters are copied into a zeroed buffer of 64, so the text stays terminated
    // however long mac is.
    std::strncpy(text, mac.c_str(), sizeof text - 1);
    DelectLabelInMac(text);
    // Six bytes need exactly twelve digits once the separators are gone. An empty mac, as from a
    // peer that was not found, ends here as well.
    if (std::strlen(text) != 12) {
        DebugLog(1, "[QnUI][WDP] DoTDLS: \"%s\" is no MAC address\n", mac.c_str());
        return FALSE;
    }
    for (int i = 0; i < 6; ++i) {
        const char pair[3] = {text[2 * i], text[2 * i + 1], 0};
        char *end = nullptr;
        m_ucTDLSPeerMac[i] = static_cast<UCHAR>(std::strtoul(pair, &end, 16));
        // strtoul stops at the first character that is no hex digit, so end shows whether both
        // were used: "4F" gives 79, while "4G" stops after the 4 and is refused.
        if (end != pair + 2) {
            DebugLog(1, "[QnUI][WDP] DoTDLS: \"%s\" is no MAC address\n", mac.c_str());
            return FALSE;
        }
    }
    // Starts out all zero, so an action field that a case does not set is sent as 0; type 3 relies
    // on this for all four.
    TDLS_REQUEST request{};
    std::memcpy(request.PeerMac, m_ucTDLSPeerMac, sizeof request.PeerMac);
    switch (type) {
    case 0:
        request.ActionA = 0;
        request.ActionB = 1;
        request.ActionC = 2;
        request.ActionD = 0;
        break;
    case 1:
        request.ActionB = 0;
        request.ActionC = 0;
        request.ActionD = 26;
        break;
    case 2: request.ActionC = 1; break;
    case 3: break;
    default: DebugLog(1, "[QnUI][WDP] DoTDLS: unknown type %d\n", type); break;
    }
    m_strWDPConnectedMac = wdp::MacText(m_ucTDLSPeerMac, '-', false);
    const int result = QnCall(QNWLAPI.QNWL_OIDSetInfo, QT_OID_WDP_DO_TDLS, static_cast<const void *>(&request),
                              static_cast<ULONG>(sizeof request));
    DebugLog(3, "[QnUI][WDP] QT_OID_WDP_DO_TDLS = %d\n", result);
    return TRUE;
}

void TFormWiFiDisplay::TDLSTunnedel(const UCHAR *mac)
{
    WDP_SESSION_RECORD record{};
    record.Command = WDP_SESSION_TDLS_TEARDOWN;
    // Copies the full field, so mac must point at six readable bytes.
    std::memcpy(record.PeerMac, mac, sizeof record.PeerMac);
    const int result = QnCall(QNWLAPI.QNWL_OIDSetInfo, QT_OID_WDP_SESSION, static_cast<const void *>(&record),
                              static_cast<ULONG>(sizeof record));
    DebugLog(3, "[QnUI][WDP] TDLS teardown %s = %d\n", wdp::MacText(mac).c_str(), result);
}

void TFormWiFiDisplay::TDLSTeardownAll()
{
    // The broadcast address goes out in place of one peer's, with the same teardown command.
    const UCHAR all[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    TDLSTunnedel(all);
}

// Finds the peer's address in one of two ways. A group owner asks its DHCP server which address it
// gave the peer; a client looks for the peer's interface MAC in the system's neighbour table. Both
// store the result in m_strWDPConnectedIP as well as returning it. An empty return means that
// nothing was found, and the member then keeps its earlier value.
std::string TFormWiFiDisplay::GetWDPOppositeIP()
{
    IWiFiDirectWindow *direct = WiFiDirectWindow();
    if (direct && direct->MyRule() == WIFI_DIRECT_IS_GO)
        return GetClientIPFromDHCPServer();
    SendUDPToOne();
    // Fills m_strP2PInterfaceMac, which the rows of the neighbour table are compared with further
    // down.
    GetConnectedDeviceP2Pinterface();

    WIFIDIRECT_IP_INFO info{};
    const int result = QnCall(QNWLAPI.QNWL_GetWifiDirectIP, &info);
    const int opMode = QnCall(QNWLAPI.QNWL_QueryOPMode);
    if (result == QNWL_ERROR_SUCCESS || opMode == static_cast<int>(OP_MODE_STA_WIFI_DIRECT)) {
        const std::string own = wdp::IPText(info.IpAddress);
        // Set again only when the driver's address differs from the one the Wi-Fi Direct window
        // holds. Whatever this block finds, the method goes on to the neighbour table.
        if (direct && own != direct->MyWiFiDirectIPAddress()) {
            const int set = QnCall(QNWLAPI.QNWL_SetWifiDirectIP, static_cast<const UCHAR *>(info.IpAddress));
            DebugLog(3, "[QnUI][WDP] QNWL_SetWifiDirectIP(%s) = %d\n", own.c_str(), set);
        }
    } else if (result == -31) {
        DebugLog(3, "[QnUI][WDP] no Wi-Fi Direct address yet\n");
    } else if (result == QNWL_ERROR_WIFIDIRECT_SUBNETMASK_NOT_MATCH) {
        DebugLog(2, "[QnUI][WDP] the subnet does not match the DHCP server %s\n", wdp::IPText(info.DhcpServer).c_str());
    } else {
        DebugLog(2, "[QnUI][WDP] QNWL_GetWifiDirectIP = %d\n", result);
    }

    ULONG size = 0;
    // The first call has no buffer and only asks for the size. The buffer is at least one
    // MIB_IPNETTABLE, so the row count can be read even when the size comes back as 0. If the
    // table grows between the two calls, the second one fails and the result is empty.
    GetIpNetTable(nullptr, &size, FALSE);
    std::vector<BYTE> buffer(std::max<ULONG>(size, sizeof(MIB_IPNETTABLE)));
    size = static_cast<ULONG>(buffer.size());
    auto *table = reinterpret_cast<MIB_IPNETTABLE *>(buffer.data());
    if (GetIpNetTable(table, &size, FALSE) != 0) {
        DebugLog(2, "[QnUI][WDP] GetIpNetTable failed\n");
        return {};
    }
    // The row count is bounded by what the buffer holds.
    const size_t room = (buffer.size() - offsetof(MIB_IPNETTABLE, table)) / sizeof(MIB_IPNETROW);
    const size_t rows = std::min<size_t>(table->dwNumEntries, room);
    for (size_t i = 0; i < rows; ++i) {
        const MIB_IPNETROW &row = table->table[i];
        static const BYTE zero[6] = {};
        // A row with no hardware address is of no use for the comparison, and would match if the
        // peer's interface MAC were all zeros.
        if (std::memcmp(row.bPhysAddr, zero, 6) == 0)
            continue;
        // dwAddr is in network byte order, so on a little-endian machine its lowest byte is the
        // first part of the address: 0x0100007F gives 127, 0, 0, 1.
        const UCHAR ip[4] = {static_cast<UCHAR>(row.dwAddr), static_cast<UCHAR>(row.dwAddr >> 8),
                             static_cast<UCHAR>(row.dwAddr >> 16), static_cast<UCHAR>(row.dwAddr >> 24)};
        if (wdp::MacText(row.bPhysAddr) == wdp::UpperText(m_strP2PInterfaceMac)) {
            m_strWDPConnectedIP = wdp::IPText(ip);
            return m_strWDPConnectedIP;
        }
    }
    return {};
}

std::string TFormWiFiDisplay::GetClientIPFromDHCPServer()
{
    GetConnectedDeviceP2Pinterface();
    // The function is called straight through its pointer below, so a library without it has to be
    // caught here.
    if (!QNWLAPI.QNWL_GetIPfromMACTableLookup) {
        DebugLog(1, "[QnUI][WDP] QNWL_GetIPfromMACTableLookup=NULL\n");
        return {};
    }
    BYTE mac[6] = {};
    MacTextToBytes(m_strP2PInterfaceMac.c_str(), mac);
    char ip[64] = {};
    for (int attempt = 0; attempt < kDhcpLookups; ++attempt) {
        // Cleared before each try, so that text left by a failed lookup cannot end up in the next
        // result.
        std::memset(ip, 0, sizeof ip);
        // This function reports success with a nonzero value. The last byte is then forced to
        // zero, so the text ends within the buffer whatever was written.
        if (QNWLAPI.QNWL_GetIPfromMACTableLookup(mac, ip) != 0) {
            ip[sizeof ip - 1] = '\0';
            m_strWDPConnectedIP = ip;
            return m_strWDPConnectedIP;
        }
        // The peer may not have its lease yet. The wait blocks the calling thread.
        Sleep(kDhcpLookupWaitMs);
    }
    DebugLog(2, "[QnUI][WDP] the DHCP server has no address for %s\n", m_strP2PInterfaceMac.c_str());
    return {};
}

// Sends one zero byte to the group owner, taken to be host 1 of this machine's own Wi-Fi Direct
// subnet. Nothing is returned and no answer is awaited; a probe that cannot be sent is at most
// logged, and GetWDPOppositeIP goes on without it.
void TFormWiFiDisplay::SendUDPToOne()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        DebugLog(1, "[QnUI][WDP] SendUDPToOne: socket: %s\n", std::strerror(errno));
        return;
    }
    // From here on the socket is open, so each way out has to close it.
    IWiFiDirectWindow *direct = WiFiDirectWindow();
    const std::string own = direct ? direct->MyWiFiDirectIPAddress() : std::string();
    const size_t dot = own.rfind('.');
    // No window, no address yet or a text without a dot: there is no subnet to derive the owner
    // from.
    if (own.empty() || own == "0.0.0.0" || dot == std::string::npos) {
        close(fd);
        return;
    }
    const std::string owner = own.substr(0, dot + 1) + "1";
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(kProbePeerPort);
    // The probe reaches the group owner only on loopback: the simulated
    // links give every peer an address there.
    if (inet_pton(AF_INET, owner.c_str(), &peer.sin_addr) != 1 || (ntohl(peer.sin_addr.s_addr) >> 24) != 127) {
        DebugLog(2, "[QnUI][WDP] SendUDPToOne: %s is not on this machine's links\n", owner.c_str());
        close(fd);
        return;
    }
    // "Any local address" is this machine's own loopback address.
    sockaddr_in local{};
    if (!QnBindAddress(nullptr, local, kProbeLocalPort) ||
        bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        // A taken port gets its own message, which describes the port; other bind errors give the
        // system's text.
        if (errno == EADDRINUSE)
            DebugLog(1, "[QnUI][WDP] SendUDPToOne: not sent: %s\n", QnTakenPortText(SOCK_DGRAM, local).c_str());
        else
            DebugLog(2, "[QnUI][WDP] SendUDPToOne: bind: %s\n", std::strerror(errno));
        close(fd);
        return;
    }
    // The probe's work is done by sending it, whether or not anything gets
    // it; only another account's socket is not sent to.
    if (const QnSocketOwner receiver = QnDatagramOwner(local, peer);
        receiver.kind == QnSocketOwner::Kind::Other || receiver.kind == QnSocketOwner::Kind::Unknown) {
        DebugLog(1, "[QnUI][WDP] SendUDPToOne: not sent to %s: %s\n", receiver.peer.c_str(), receiver.why.c_str());
        close(fd);
        return;
    }
    const char zero = 0;
    const ssize_t sent = sendto(fd, &zero, 1, 0, reinterpret_cast<const sockaddr *>(&peer), sizeof peer);
    DebugLog(3, "[QnUI][WDP] SendUDPToOne %s:%d = %zd\n", owner.c_str(), kProbePeerPort, sent);
    close(fd);
}

void TFormWiFiDisplay::GetConnectedDeviceP2Pinterface()
{
    ULONG returned = 0;
    const int result =
        QnCall(QNWLAPI.QNWL_OIDQueryInfo, QT_OID_WDP_PEER_P2P_INTERFACE, static_cast<void *>(m_ucP2PInterfaceMac),
               static_cast<ULONG>(sizeof m_ucP2PInterfaceMac), &returned);
    // Upper case with ':', the form in which GetWDPOppositeIP writes the neighbour rows it
    // compares with this.
    m_strP2PInterfaceMac = wdp::MacText(m_ucP2PInterfaceMac);
    DebugLog(3, "[QnUI][WDP] peer interface %s (%d)\n", m_strP2PInterfaceMac.c_str(), result);
}

// Asks the driver which peer it is linked with and stores the answer as the connected peer. That
// replaces whatever m_strWDPConnectedMac held, so call it only when no session depends on the old
// value.
void TFormWiFiDisplay::GetConnectedDeviceP2PDevMacAddress()
{
    ULONG returned = 0;
    const int result =
        QnCall(QNWLAPI.QNWL_OIDQueryInfo, QT_OID_WDP_PEER_P2P_DEVICE, static_cast<void *>(m_ucP2PDeviceMac),
               static_cast<ULONG>(sizeof m_ucP2PDeviceMac), &returned);
    m_strWDPConnectedMac = wdp::MacText(m_ucP2PDeviceMac);
    DebugLog(3, "[QnUI][WDP] peer device %s (%d)\n", m_strWDPConnectedMac.c_str(), result);
}

// Looks up the peer's session control port in m_WDPTable as it was last read; the driver is not
// asked for a new table. Returns 0 when the peer is not listed or the table is empty or bad, so a
// caller must take 0 as no port.
int TFormWiFiDisplay::FindOppositeRTSPPort()
{
    if (m_bIsWDPSigma && m_strWDPConnectedMac.empty())
        GetConnectedDeviceP2PDevMacAddress();
    // The raised text stays in the member. The comparison below is a plain string match against
    // MacText with ':', so an address stored with '-' finds nothing.
    m_strWDPConnectedMac = wdp::UpperText(m_strWDPConnectedMac);
    int port = 0;
    wdp::FindEntry(m_WDPTable, [&](const WDP_TABLE_ENTRY &e) {
        if (wdp::MacText(e.MacAddr) != m_strWDPConnectedMac)
            return false;
        port = e.SessionCtrlPort;
        return true;
    });
    return port;
}

std::string TFormWiFiDisplay::FindIPByTDLSMacInWDPTable(const std::string &mac)
{
    std::string ip;
    // This only logs. The walk below visits nothing in an empty table, so the result stays empty
    // without a return here.
    if (wdp::CheckTable(m_WDPTable) == wdp::TableState::Empty)
        DebugLog(2, "[QnUI][WDP] the peer table is empty\n");
    wdp::FindEntry(m_WDPTable, [&](const WDP_TABLE_ENTRY &e) {
        if (!wdp::MacMatches(e.TDLSMac, mac))
            return false;
        ip = wdp::IPText(e.TDLSIP);
        return true;
    });
    return ip;
}
