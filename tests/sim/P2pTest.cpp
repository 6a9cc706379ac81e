// The simulated driver's Wi-Fi Direct, driven as the program drives it: a
// configuration record per action, and each event waited for, fetched and
// acknowledged.
#include "SimFixture.h"

#include "platform/win32/Sync.h"

#include <optional>

using namespace simtest;

namespace {

// Plays the program's part against the simulated Wi-Fi Direct driver and checks the events it
// raises. An action is a record sent through Config; its results arrive as events, which Next
// fetches and acknowledges one at a time and Until reads through up to a wanted code. RunWps and
// ConnectFully chain these into negotiation, WPS and joining. Start must run first, and m_seen
// keeps the codes read on the way. kPeers is the common scenario: our intent is 7, the TV's 3 and
// the Phone's 12, so we own a group with the TV but join the Phone's.
const std::string kPeers = std::string(kFastTiming) + R"(
DiscoverMs=20
GroupMs=20
[P2P]
Intent=7
[P2P.TV]
Name=Living Room TV
MAC=02:11:22:33:44:01
Type=7-0050F204-1
ConfigMethods=PBC+Display
Intent=3
PIN=87654325
[P2P.Phone]
Name=Phone
MAC=02:11:22:33:44:02
Type=10-0050F204-5
ConfigMethods=PBC+Keypad+Display
Intent=12
PIN=1234
[P2P.Printer]
MAC=02:11:22:33:44:03
Type=3-0050F204-1
GO=1
Members=Camera
[P2P.Camera]
MAC=02:11:22:33:44:04
Type=4-0050F204-1
)";

// Names come with a length beside them, so the text is cut by that length and not by a terminator;
// more than 32 characters are never read.
std::string Name(const char *field, ULONG length)
{
    return std::string(field, std::min<ULONG>(length, 32));
}

std::string Ip(const BYTE *ip)
{
    return std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
           std::to_string(ip[3]);
}

// Holds what one Wi-Fi Direct session needs: the event handle given to the driver and the list of
// codes already read. The helpers build on each other, from single events up to a whole
// connection.
class P2p : public SimTest {
protected:
    // The handle is null in a test that never calls Start, such as the one on faulty scenarios,
    // and is then left alone.
    void TearDown() override
    {
        if (m_event)
            CloseHandle(m_event);
        SimTest::TearDown();
    }

    // The order counts: the scenario must be in place before the library starts, and the driver
    // gets the event handle before it is enabled, so that no event is raised without a handle to
    // signal.
    void Start(const std::string &scenario = kPeers)
    {
        UseScenario(scenario);
        StartLibrary();
        // Auto-reset and not signalled at first: a successful wait uses up the signal, so each
        // wait stands for one event.
        m_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        ASSERT_EQ(m_lib.QNWL_InitWifiDirect(m_event), QNWL_ERROR_SUCCESS);
        ASSERT_EQ(Config(CONFIG_MODE_ENABLE), QNWL_ERROR_SUCCESS);
    }

    // Every action starts from a zeroed record, so nothing carries over from the one before; fill
    // adds only what the action needs.
    int Config(ULONG mode, const std::function<void(WIFIDIRECT_WPSE_PROFILE &)> &fill = nullptr)
    {
        WIFIDIRECT_WPSE_PROFILE r{};
        r.ConfigMode = mode;
        if (fill)
            fill(r);
        return m_lib.QNWL_SetWifiDirectWpseConfig(&r);
    }

    static void Peer(WIFIDIRECT_WPSE_PROFILE &r, const std::array<BYTE, 6> &mac, ULONG method,
                     const std::string &pin = {})
    {
        r.PeerMacCount = 1;
        std::memcpy(r.PeerMac[0], mac.data(), 6);
        r.PeerNameCount = 1;
        r.WpsMethod = method;
        // The same intent as in the scenario. A test that wants another one must set it after
        // calling Peer, as the refusal tests do.
        r.GoIntentIdx = 7;
        // At most 8 bytes are copied, and the record was zeroed before, so a missing PIN leaves
        // zeros.
        std::memcpy(r.PIN, pin.data(), std::min<size_t>(pin.size(), 8));
    }

    // The next event, fetched and acknowledged as the program does.
    std::optional<WIFIDIRECT_STATUS> Next(DWORD ms = 30000)
    {
        // The time is only an upper limit: a test that passes goes on as soon as the event is
        // signalled. An empty result means that nothing came.
        if (WaitForSingleObject(m_event, ms) != WAIT_OBJECT_0)
            return std::nullopt;
        WIFIDIRECT_STATUS st{};
        // EXPECT, because GoogleTest's ASSERT macros can be used only in functions that return
        // void.
        EXPECT_EQ(m_lib.QNWL_QueryWifiDirectStatus(&st), QNWL_ERROR_SUCCESS);
        // The driver holds back the next event until this request arrives, so leaving it out would
        // make the following wait run into its limit.
        const ULONG ready = 1;
        m_lib.QNWL_OIDSetInfo(SET_P2P_EVENT_READY, &ready, sizeof ready);
        return st;
    }

    // Events up to the first of the code; the codes on the way are kept.
    std::optional<WIFIDIRECT_STATUS> Until(UCHAR code, DWORD ms = 30000)
    {
        // The limit applies to each event and not to the whole search. Events passed over are used
        // up: a test that needs one of them afterwards has to look for its code in m_seen, which
        // also receives the wanted code itself.
        while (std::optional<WIFIDIRECT_STATUS> st = Next(ms)) {
            m_seen.push_back(st->WifiDirectStatus);
            if (st->WifiDirectStatus == code)
                return st;
        }
        return std::nullopt;
    }

    // The WPS run the program starts after the negotiation.
    void StartWps(const WIFIDIRECT_STATUS &nego)
    {
        WPS_MODE mode{};
        mode.WpsMode = nego.GoNegoDone.WpsMethod;
        std::memcpy(mode.PIN, nego.GoNegoDone.PIN, 8);
        mode.SsidLength = nego.GoNegoDone.Ssid.SsidLength;
        // The whole field is copied; SsidLength tells how much of it counts.
        std::memcpy(mode.WpsSSID, nego.GoNegoDone.Ssid.Ssid, 32);
        std::memcpy(mode.Bssid, nego.GoNegoDone.PeerMac, 6);
        // The negotiation decides the role in WPS: the group owner hands out the credential as
        // registrar, the client receives it as enrollee.
        mode.ConfigMode = nego.GoNegoDone.bIsGO ? WPS_CONFIG_REGISTRAR : WPS_CONFIG_ENROLLEE;
        EXPECT_EQ(m_lib.QNWL_SetWPSMode(mode), QNWL_ERROR_SUCCESS);
    }

    // The program's part of a negotiated connection: WPS with the peer, then
    // the credential handed back. The WPS-done record.
    std::optional<WIFIDIRECT_STATUS> RunWps(const WIFIDIRECT_STATUS &nego)
    {
        // Ends on either outcome, so the caller has to look at the code of the returned record. An
        // empty result means that the events stopped without one.
        StartWps(nego);
        while (std::optional<WIFIDIRECT_STATUS> st = Next()) {
            m_seen.push_back(st->WifiDirectStatus);
            if (st->WifiDirectStatus == WIFIDIRECTEVENT_STATUS_WPS_DONE)
                return st;
            // A WPS failure event does not end the loop. It lands in m_seen, and the error code
            // that follows it is returned.
            if (st->WifiDirectStatus == WIFIDIRECTEVENT_ERROR_CODE)
                return st;
        }
        return std::nullopt;
    }

    // A whole connection to the peer: the group update that ends it.
    std::optional<WIFIDIRECT_STATUS> ConnectFully(const std::array<BYTE, 6> &mac, ULONG method,
                                                  const std::string &pin = {})
    {
        // Each step needs the record of the one before: the negotiation result sets up WPS, and
        // the WPS result holds the credential. If a step fails, the function returns empty and the
        // caller's ASSERT_TRUE reports it.
        EXPECT_EQ(Config(CONFIG_MODE_CONNECT, [&](auto &r) { Peer(r, mac, method, pin); }), QNWL_ERROR_SUCCESS);
        const std::optional<WIFIDIRECT_STATUS> nego = Until(WIFIDIRECTEVENT_STATUS_GO_NEGO_DONE);
        if (!nego)
            return std::nullopt;
        const std::optional<WIFIDIRECT_STATUS> done = RunWps(*nego);
        if (!done || done->WifiDirectStatus != WIFIDIRECTEVENT_STATUS_WPS_DONE)
            return std::nullopt;
        // The group is completed only when the credential goes back to the driver, together with
        // the persistent mark it came with.
        EXPECT_EQ(
            m_lib.QNWL_ConnectWPSProfileWithWifiDirectWpse(done->WpsDone.bIsPersistent, &done->WpsDone.WpsDoneContent),
            QNWL_ERROR_SUCCESS);
        // Stops at the first group update after the join, so events raised later are still waiting
        // for the test.
        return Until(WIFIDIRECTEVENT_STATUS_GROUP_UPDATE);
    }

    // These two addresses repeat the MAC lines of the TV and the Phone in kPeers and have to be
    // changed together with them.
    static constexpr std::array<BYTE, 6> kTv{0x02, 0x11, 0x22, 0x33, 0x44, 0x01};
    static constexpr std::array<BYTE, 6> kPhone{0x02, 0x11, 0x22, 0x33, 0x44, 0x02};

    HANDLE m_event = nullptr;
    // The helpers only add to this list. A test that judges just the later events must clear it
    // first.
    std::vector<UCHAR> m_seen;
};

// A scan first reports its start and the present group table, and only then the peers. The order
// of these events is part of what is checked.
TEST_F(P2p, DiscoveryFindsThePeersOneByOneAndDropsThoseThatLeave)
{
    Start();
    ASSERT_EQ(Config(CONFIG_MODE_SCAN), QNWL_ERROR_SUCCESS);
    ASSERT_EQ(Next()->WifiDirectStatus, WIFIDIRECTEVENT_DISCOVERY_START);
    const std::optional<WIFIDIRECT_STATUS> table = Next();
    ASSERT_EQ(table->WifiDirectStatus, WIFIDIRECTEVENT_STATUS_GROUP_UPDATE);
    ASSERT_EQ(table->Group.chGroupCount, 1) << "this computer alone";
    EXPECT_EQ(table->Group.GroupEntry[0].rule, WIFI_DIRECT_IS_DEVICE);

    std::vector<std::vector<std::string>> found;
    // Four peers arrive in three updates, because the Camera is a member of the Printer's group
    // and is listed right behind its owner.
    for (int i = 0; i < 3; ++i) {
        const std::optional<WIFIDIRECT_STATUS> st = Until(WIFIDIRECTEVENT_STATUS_UPDATE_DISCOVERY);
        ASSERT_TRUE(st);
        std::vector<std::string> names;
        for (int e = 0; e < st->Discovery.chTotalNumber; ++e)
            names.push_back(
                Name(st->Discovery.DiscoveryEntry[e].chDeviceName, st->Discovery.DiscoveryEntry[e].ulDeviceNameLength));
        found.push_back(names);
        if (names.front() == "Printer") {
            const WIFIDIRECT_DISCOVERY_ENTRY &owner = st->Discovery.DiscoveryEntry[0];
            EXPECT_EQ(owner.chNoOfThisGroup, 2) << "the owner heads its member";
            EXPECT_EQ(owner.rule, WIFI_DIRECT_IS_GO);
            EXPECT_EQ(st->Discovery.DiscoveryEntry[1].rule, WIFI_DIRECT_IS_CLIENT);
        }
        if (names.front() == "Living Room TV") {
            // Read as bytes to check the order in memory: the scenario's type 7-0050F204-1 begins
            // with 00 07, so the 7 stands at index 1.
            const BYTE *type = reinterpret_cast<const BYTE *>(&st->Discovery.DiscoveryEntry[0].nPrimaryDeviceType);
            EXPECT_EQ(type[1], 7) << "the category most significant byte first";
            // Push button is 0x0080 and display 0x0008 in WPS, which together give the 0x0088 for
            // "PBC+Display".
            EXPECT_EQ(st->Discovery.DiscoveryEntry[0].ConfigMethod, 0x0088);
        }
    }
    // While peers are being found, each update lists only what is new.
    EXPECT_EQ(found, (std::vector<std::vector<std::string>>{{"Living Room TV"}, {"Phone"}, {"Printer", "Camera"}}));

    std::string out;
    // Takes the Phone out of range while the scan's results are still held.
    ASSERT_EQ(Ctl({"p2p", "set", "Phone", "Present=0"}, &out), 0) << out;
    ASSERT_EQ(Until(WIFIDIRECTEVENT_STATUS_GROUP_UPDATE)->Group.chGroupCount, 1);
    const std::optional<WIFIDIRECT_STATUS> left = Until(WIFIDIRECTEVENT_STATUS_UPDATE_DISCOVERY);
    // After a departure the update lists everything that remains, not only what changed. With the
    // Phone gone, the Printer moves up to index 1, behind the TV.
    ASSERT_EQ(left->Discovery.chTotalNumber, 3) << "TV, Printer and its Camera stay";
    EXPECT_EQ(Name(left->Discovery.DiscoveryEntry[1].chDeviceName, 7), "Printer");
}

TEST_F(P2p, TheNextEventWaitsForTheAcknowledgementOfTheLastAndDisablingEmptiesTheQueue)
{
    Start();
    ASSERT_EQ(Config(CONFIG_MODE_SCAN), QNWL_ERROR_SUCCESS);
    // Waited for and fetched by hand, because Next would acknowledge the event at once and hide
    // the rule under test.
    ASSERT_EQ(WaitForSingleObject(m_event, 30000), WAIT_OBJECT_0);
    WIFIDIRECT_STATUS st{};
    ASSERT_EQ(m_lib.QNWL_QueryWifiDirectStatus(&st), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(st.WifiDirectStatus, WIFIDIRECTEVENT_DISCOVERY_START);
    // This wait always runs its full length when the test passes, so it is kept short.
    EXPECT_EQ(WaitForSingleObject(m_event, 150), WAIT_TIMEOUT) << "nothing more until acknowledged";
    const ULONG ready = 1;
    m_lib.QNWL_OIDSetInfo(SET_P2P_EVENT_READY, &ready, sizeof ready);
    // The acknowledgement lets the second event through. It is signalled but deliberately not
    // fetched, so that disabling finds one pending.
    ASSERT_EQ(WaitForSingleObject(m_event, 30000), WAIT_OBJECT_0);

    ASSERT_EQ(m_lib.QNWL_DisableWifiDirect(), QNWL_ERROR_SUCCESS);
    EXPECT_NE(m_lib.QNWL_QueryWifiDirectStatus(&st), QNWL_ERROR_SUCCESS) << "nothing to fetch";
    // Acknowledging after the driver was disabled must not bring out events left over from the
    // scan.
    m_lib.QNWL_OIDSetInfo(SET_P2P_EVENT_READY, &ready, sizeof ready);
    EXPECT_EQ(WaitForSingleObject(m_event, 150), WAIT_TIMEOUT);
    EXPECT_NE(Config(CONFIG_MODE_SCAN), QNWL_ERROR_SUCCESS) << "off in the driver";
}

TEST_F(P2p, OnlyWritingTheFlagClearsTheStoredEnableBit)
{
    Start();
    // Sets the stored bit first, so that the check after QNWL_DisableWifiDirect can show it
    // unchanged.
    ASSERT_EQ(m_lib.QNWL_WriteWifiDirectFlag(TRUE), QNWL_ERROR_SUCCESS);
    WIFIDIRECT_CONTROL c{};
    ASSERT_EQ(m_lib.QNWL_DisableWifiDirect(), QNWL_ERROR_SUCCESS);
    ASSERT_EQ(m_lib.QNWL_ReadWifiDirectControl(&c), QNWL_ERROR_SUCCESS);
    // Enable bit and intent share one Flags word, so they are taken out one by one. Disabling
    // switches the driver off but leaves the stored bit at 1.
    EXPECT_EQ(QnGetBits(c.Flags, WIFIDIRECT_CONTROL_Enable), 1u);
    EXPECT_EQ(QnGetBits(c.Flags, WIFIDIRECT_CONTROL_Intent), 7u);
    ASSERT_EQ(m_lib.QNWL_WriteWifiDirectFlag(FALSE), QNWL_ERROR_SUCCESS);
    ASSERT_EQ(m_lib.QNWL_ReadWifiDirectControl(&c), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(QnGetBits(c.Flags, WIFIDIRECT_CONTROL_Enable), 0u);
}

TEST_F(P2p, PushButtonWithALowerIntentPeerMakesUsTheOwnerAndTheDhcpServerGivesItAnAddress)
{
    Start();
    // Our intent 7 is above the TV's 3, which makes this computer the group owner.
    const std::optional<WIFIDIRECT_STATUS> group = ConnectFully(kTv, WIFI_DIRECT_WPSE_PBC_MODE);
    ASSERT_TRUE(group);
    // The request for a DHCP server comes before the group update, so Until has already passed it
    // and it must be in m_seen.
    EXPECT_NE(std::find(m_seen.begin(), m_seen.end(), WIFIDIRECTEVENT_ENABLE_DHCP_SERVER), m_seen.end());
    ASSERT_EQ(group->Group.chGroupCount, 2);
    // The owner stands first in the table and its members follow; here entry 0 is this computer
    // and entry 1 the TV.
    const WIFIDIRECT_GROUP_ENTRY &self = group->Group.GroupEntry[0];
    EXPECT_EQ(self.rule, WIFI_DIRECT_IS_GO);
    // Only this one bit is compared, so other status bits may be set as well.
    EXPECT_EQ(self.EntryStatus & ENTRYSTATUS_GOREADY, ENTRYSTATUS_GOREADY);
    EXPECT_EQ(Ip(self.IpAddrs), "127.0.49.1");
    EXPECT_EQ(Ip(group->Group.GroupEntry[1].IpAddrs), "0.0.0.0") << "no DHCP server yet";

    ASSERT_EQ(m_lib.QNWL_EnableDhcpServer(FALSE), QNWL_ERROR_SUCCESS);
    const std::optional<WIFIDIRECT_STATUS> served = Until(WIFIDIRECTEVENT_STATUS_GROUP_UPDATE);
    ASSERT_TRUE(served);
    EXPECT_EQ(Ip(served->Group.GroupEntry[1].IpAddrs), "127.0.49.10");
    WIFIDIRECT_IP_INFO ip{};
    ASSERT_EQ(m_lib.QNWL_GetWifiDirectIP(&ip), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(Ip(ip.IpAddress), "127.0.49.1");
    char member[64] = {};
    ASSERT_EQ(m_lib.QNWL_GetIPfromMACTableLookup(kTv.data(), member), QNWL_ERROR_SUCCESS);
    EXPECT_STREQ(member, "127.0.49.10");

    // The server forgets what it gave; the group shows the member without it.
    ASSERT_EQ(m_lib.QNWL_CleanPort2DhcpIPAddress(), QNWL_ERROR_SUCCESS);
    // One lease, because the TV is the only member that was served.
    EXPECT_TRUE(JournalHas("dhcp port2 leases cleared: 1"));
    const std::optional<WIFIDIRECT_STATUS> cleaned = Until(WIFIDIRECTEVENT_STATUS_GROUP_UPDATE);
    ASSERT_TRUE(cleaned);
    EXPECT_EQ(Ip(cleaned->Group.GroupEntry[1].IpAddrs), "0.0.0.0");
    // The lookup by MAC must fail once the lease is gone, while our own address below remains.
    EXPECT_NE(m_lib.QNWL_GetIPfromMACTableLookup(kTv.data(), member), QNWL_ERROR_SUCCESS);
    ASSERT_EQ(m_lib.QNWL_GetWifiDirectIP(&ip), QNWL_ERROR_SUCCESS) << "the owner keeps its own";
    // Its pool starts again from the first address.
    ASSERT_EQ(m_lib.QNWL_EnableDhcpServer(FALSE), QNWL_ERROR_SUCCESS);
    const std::optional<WIFIDIRECT_STATUS> again = Until(WIFIDIRECTEVENT_STATUS_GROUP_UPDATE);
    ASSERT_TRUE(again);
    EXPECT_EQ(Ip(again->Group.GroupEntry[1].IpAddrs), "127.0.49.10");
}

// One way to agree on a PIN. A case fills either pin or typedPin: an empty typedPin skips the step
// in which the driver asks, and the keys in peer decide what the other side shows or types.
struct PinCase {
    const char *name;
    ULONG method;
    std::string pin;      // in the connection record
    std::string typedPin; // sent after the driver asks for it
    const char *peer;     // its scenario keys
    bool joins;
};
// GoogleTest finds this function by the argument's type and prints the case's name in a failure
// instead of its raw bytes.
void PrintTo(const PinCase &c, std::ostream *os)
{
    *os << c.name;
}

class P2pPin : public P2p, public ::testing::WithParamInterface<PinCase> {};

TEST_P(P2pPin, APinConnectionJoinsOnlyWhenBothSidesUseTheSamePin)
{
    const PinCase &c = GetParam();
    // The peer's keys go at the end of its own section, so each of them must be a full line.
    // Intent 14 is above our 7, so the peer owns the group in every case.
    Start(kPeers + "[P2P.Pad]\nMAC=02:11:22:33:44:09\nIntent=14\n" + c.peer);
    const std::array<BYTE, 6> pad{0x02, 0x11, 0x22, 0x33, 0x44, 0x09};
    ASSERT_EQ(Config(CONFIG_MODE_CONNECT, [&](auto &r) { Peer(r, pad, c.method, c.pin); }), QNWL_ERROR_SUCCESS);
    // Without a PIN in the connection record the driver has to ask for it, and the negotiation
    // goes on only after the answer.
    if (!c.typedPin.empty()) {
        const std::optional<WIFIDIRECT_STATUS> ask = Until(WIFIDIRECTEVENT_CONFIRM_ENTER_PIN_FORM_WPS_M2);
        ASSERT_TRUE(ask);
        EXPECT_EQ(std::memcmp(ask->ConnectRequest.PeerMac, pad.data(), 6), 0);
        char bytes[8];
        std::memset(bytes, 0xFF, sizeof bytes);
        // The PIN stands at the end of the eight bytes with 0xFF in front: "4321" becomes FF FF FF
        // FF 34 33 32 31, while "11112222" fills all eight.
        std::memcpy(bytes + 8 - c.typedPin.size(), c.typedPin.data(), c.typedPin.size());
        m_lib.QNWL_OIDSetInfo(QT_OID_P2P_CONNECT_PIN, bytes, 8);
    }
    const std::optional<WIFIDIRECT_STATUS> nego = Until(WIFIDIRECTEVENT_STATUS_GO_NEGO_DONE);
    ASSERT_TRUE(nego);
    EXPECT_EQ(nego->GoNegoDone.bIsGO, 0) << "the peer's intent is higher";
    // A wrong PIN does not show in the negotiation, which succeeds in every case; it shows only in
    // the WPS run.
    const std::optional<WIFIDIRECT_STATUS> outcome = RunWps(*nego);
    ASSERT_TRUE(outcome);
    if (!c.joins) {
        EXPECT_EQ(outcome->WifiDirectStatus, WIFIDIRECTEVENT_ERROR_CODE);
        EXPECT_EQ(outcome->Error.ErrorCode, 3u);
        // The WPS failure comes before the error code that ends the run, so it is found among the
        // codes already read.
        EXPECT_NE(std::find(m_seen.begin(), m_seen.end(), WIFIDIRECTEVENT_STATUS_WPS_FAIL), m_seen.end());
        return;
    }
    ASSERT_EQ(outcome->WifiDirectStatus, WIFIDIRECTEVENT_STATUS_WPS_DONE);
    EXPECT_EQ(outcome->WpsDone.WpsDoneContent.rule, WIFI_DIRECT_IS_CLIENT);
    ASSERT_EQ(m_lib.QNWL_ConnectWPSProfileWithWifiDirectWpse(0, &outcome->WpsDone.WpsDoneContent), QNWL_ERROR_SUCCESS);
    const std::optional<WIFIDIRECT_STATUS> group = Until(WIFIDIRECTEVENT_STATUS_GROUP_UPDATE);
    ASSERT_TRUE(group);
    // The owner is first again, but this time it is the peer, which puts this computer at index 1.
    EXPECT_EQ(group->Group.GroupEntry[0].rule, WIFI_DIRECT_IS_GO);
    EXPECT_EQ(Ip(group->Group.GroupEntry[0].IpAddrs), "127.0.49.1");
    EXPECT_EQ(Ip(group->Group.GroupEntry[1].IpAddrs), "127.0.49.10") << "this computer, the first client";
    // Comes after the group update, so reading on with Until still finds it.
    EXPECT_TRUE(Until(WIFIDIRECTEVENT_CONNECT_COMPLETE));
    WIFIDIRECT_IP_INFO ip{};
    ASSERT_EQ(m_lib.QNWL_GetWifiDirectIP(&ip), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(Ip(ip.IpAddress), "127.0.49.10");
}

// With REGISTRA_SPEC we show the PIN and the peer types it: the same one unless EnterPin gives
// another, as 13572400 does against 13572468. With USER_SPEC we type the PIN that the peer shows.
// The last two cases leave it out of the record, so the driver asks. GoogleTest accepts only
// letters, digits and underscores in the generated test names.
INSTANTIATE_TEST_SUITE_P(Methods, P2pPin,
                         ::testing::Values(PinCase{"WeShowAndThePeerTypesIt", WIFI_DIRECT_WPSE_PIN_MODE_REGISTRA_SPEC,
                                                   "13572468", "", "ConfigMethods=Keypad\n", true},
                                           PinCase{"ThePeerTypesAnotherPin", WIFI_DIRECT_WPSE_PIN_MODE_REGISTRA_SPEC,
                                                   "13572468", "", "ConfigMethods=Keypad\nEnterPin=13572400\n", false},
                                           PinCase{"WeTypeThePeersPin", WIFI_DIRECT_WPSE_PIN_MODE_USER_SPEC, "11112222",
                                                   "", "ConfigMethods=Display\nPIN=11112222\n", true},
                                           PinCase{"WeTypeAWrongPin", WIFI_DIRECT_WPSE_PIN_MODE_USER_SPEC, "11112229",
                                                   "", "ConfigMethods=Display\nPIN=11112222\n", false},
                                           PinCase{"TheDriverAsksForThePinWeType", WIFI_DIRECT_WPSE_PIN_MODE_USER_SPEC,
                                                   "", "11112222", "ConfigMethods=Display\nPIN=11112222\n", true},
                                           PinCase{"AFourDigitPin", WIFI_DIRECT_WPSE_PIN_MODE_USER_SPEC, "", "4321",
                                                   "ConfigMethods=Display\nPIN=4321\n", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// One reason why no group forms: the peer's keys, our method and intent, and the two values the
// error record must then hold.
struct RefusalCase {
    const char *name;
    const char *peer; // keys of the peer asked
    ULONG method;
    int intent;
    ULONG error;
    USHORT methods; // at offset 12
};
void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.name;
}

class P2pRefusal : public P2p, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(P2pRefusal, AConnectionThatCannotFormEndsWithItsErrorCode)
{
    const RefusalCase &c = GetParam();
    Start(kPeers + "[P2P.Asked]\nMAC=02:11:22:33:44:0A\n" + c.peer);
    const std::array<BYTE, 6> asked{0x02, 0x11, 0x22, 0x33, 0x44, 0x0A};
    ASSERT_EQ(Config(CONFIG_MODE_CONNECT,
                     [&](auto &r) {
                         Peer(r, asked, c.method);
                         // Must follow Peer, which sets the intent to 7 and would overwrite the
                         // case's value.
                         r.GoIntentIdx = static_cast<ULONG>(c.intent);
                     }),
              QNWL_ERROR_SUCCESS);
    const std::optional<WIFIDIRECT_STATUS> st = Until(WIFIDIRECTEVENT_ERROR_CODE);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->Error.ErrorCode, c.error);
    EXPECT_EQ(st->Error.ConfigMethod, c.methods);
    // The refusal has to come before the negotiation completes, so its event must not be among
    // those read.
    EXPECT_EQ(std::find(m_seen.begin(), m_seen.end(), WIFIDIRECTEVENT_STATUS_GO_NEGO_DONE), m_seen.end());
}

// The values stand in the order of the fields. Only the case without a push button carries methods
// in its error: 0x0100, which is the Keypad the peer has instead. In the last case both sides
// insist with 15, so neither gives way, whereas lower equal intents are settled by a tie-breaker.
INSTANTIATE_TEST_SUITE_P(
    Peers, P2pRefusal,
    ::testing::Values(RefusalCase{"OutOfRange", "Present=0\n", WIFI_DIRECT_WPSE_PBC_MODE, 7, 4, 0},
                      RefusalCase{"ItsUserRejects", "Accept=0\n", WIFI_DIRECT_WPSE_PBC_MODE, 7, 7, 0},
                      RefusalCase{"NoPushButton", "ConfigMethods=Keypad\n", WIFI_DIRECT_WPSE_PBC_MODE, 7, 5, 0x0100},
                      RefusalCase{"BothWantToOwnTheGroup", "Intent=15\n", WIFI_DIRECT_WPSE_PBC_MODE, 15, 1, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// Where the connection is when its peer goes out of range.
enum class VanishStep { Negotiating, AskingForThePin, InWps, AwaitingTheJoin };

struct VanishCase {
    const char *name;
    VanishStep step;
    const char *timing; // in place of the scenario's GroupMs: what holds the connection at its step
    bool wpsFails;      // the WPS exchange had started: its failure comes first
};
void PrintTo(const VanishCase &c, std::ostream *os)
{
    *os << c.name;
}

class P2pVanish : public P2p, public ::testing::WithParamInterface<VanishCase> {};

TEST_P(P2pVanish, APeerGoingOutOfRangeEndsTheConnectionAtOnceAsNotFound)
{
    const VanishCase &c = GetParam();
    std::string scenario = kPeers;
    // "GroupMs=20" and its newline are 11 characters, so exactly that line is replaced. The text
    // must be in kPeers as written, since replace throws when find has found nothing.
    scenario.replace(scenario.find("GroupMs=20\n"), 11, c.timing);
    Start(scenario);
    // Peer is called without a PIN, so the user-specified method makes the driver stop and ask for
    // one.
    const ULONG method =
        c.step == VanishStep::AskingForThePin ? WIFI_DIRECT_WPSE_PIN_MODE_USER_SPEC : WIFI_DIRECT_WPSE_PBC_MODE;
    ASSERT_EQ(Config(CONFIG_MODE_CONNECT, [&](auto &r) { Peer(r, kTv, method); }), QNWL_ERROR_SUCCESS);
    switch (c.step) {
    // Nothing to wait for: a GroupMs of 60000 keeps the negotiation going while the peer leaves.
    case VanishStep::Negotiating: break;
    case VanishStep::AskingForThePin: ASSERT_TRUE(Until(WIFIDIRECTEVENT_CONFIRM_ENTER_PIN_FORM_WPS_M2)); break;
    case VanishStep::InWps: {
        const std::optional<WIFIDIRECT_STATUS> nego = Until(WIFIDIRECTEVENT_STATUS_GO_NEGO_DONE);
        ASSERT_TRUE(nego);
        // StartWps and not RunWps, which would wait for the end of an exchange that
        // WpsStepMs=60000 is meant to hold open.
        StartWps(*nego);
        break;
    }
    case VanishStep::AwaitingTheJoin: {
        const std::optional<WIFIDIRECT_STATUS> nego = Until(WIFIDIRECTEVENT_STATUS_GO_NEGO_DONE);
        ASSERT_TRUE(nego);
        // WPS completes, but its credential is deliberately not handed back, so the connection
        // stays just short of the group.
        const std::optional<WIFIDIRECT_STATUS> done = RunWps(*nego);
        ASSERT_TRUE(done);
        ASSERT_EQ(done->WifiDirectStatus, WIFIDIRECTEVENT_STATUS_WPS_DONE);
        break;
    }
    }
    // Forgets the codes read on the way to the step, so that the check for a WPS failure covers
    // only what the departure causes.
    m_seen.clear();

    std::string out;
    ASSERT_EQ(Ctl({"p2p", "set", "TV", "Present=0"}, &out), 0) << out;
    // Each wait is limited to 30 seconds, less than the 60 that hold the negotiation and the WPS
    // step, so a late end by time-out would fail here.
    const std::optional<WIFIDIRECT_STATUS> error = Until(WIFIDIRECTEVENT_ERROR_CODE);
    ASSERT_TRUE(error) << "the connection would have waited for its time-out";
    EXPECT_EQ(error->Error.ErrorCode, 4u);
    // Compared as two truth values: the failure event must be there if WPS had started and must be
    // missing if it had not.
    EXPECT_EQ(std::find(m_seen.begin(), m_seen.end(), WIFIDIRECTEVENT_STATUS_WPS_FAIL) != m_seen.end(), c.wpsFails);
    EXPECT_FALSE(Next(200)) << "nothing follows the failure";
    ASSERT_EQ(Ctl({"p2p", "status"}, &out), 0) << out;
    EXPECT_NE(out.find("role=none"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, P2pVanish,
    ::testing::Values(VanishCase{"WhileNegotiating", VanishStep::Negotiating, "GroupMs=60000\n", false},
                      VanishCase{"WhileTheDriverAsksForThePin", VanishStep::AskingForThePin, "GroupMs=20\n", false},
                      VanishCase{"DuringTheWpsExchange", VanishStep::InWps, "GroupMs=20\nWpsStepMs=60000\n", true},
                      VanishCase{"BeforeTheGroupIsJoined", VanishStep::AwaitingTheJoin, "GroupMs=20\n", false}),
    [](const auto &info) { return std::string(info.param.name); });

// The Twin has our intent of 7, so the intents alone cannot name an owner. The first negotiation
// makes the peer the owner and the second makes it us.
TEST_F(P2p, EqualIntentsGoByTheTieBreakerWhichTogglesWithEachNegotiation)
{
    Start(kPeers + "[P2P.Twin]\nMAC=02:11:22:33:44:0B\nIntent=7\n");
    const std::array<BYTE, 6> twin{0x02, 0x11, 0x22, 0x33, 0x44, 0x0B};
    std::vector<int> owners;
    // Each round stops at the negotiation result without running WPS, and the second connect is
    // still accepted.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(Config(CONFIG_MODE_CONNECT, [&](auto &r) { Peer(r, twin, WIFI_DIRECT_WPSE_PBC_MODE); }),
                  QNWL_ERROR_SUCCESS);
        owners.push_back(Until(WIFIDIRECTEVENT_STATUS_GO_NEGO_DONE)->GoNegoDone.bIsGO);
    }
    EXPECT_EQ(owners, (std::vector<int>{0, 1}));
}

TEST_F(P2p, AnAutonomousGroupTakesInAPeerThatAsksToJoinOnceWeAnswer)
{
    Start();
    ASSERT_EQ(Config(CONFIG_MODE_CONNECT,
                     [](auto &r) {
                         // No peer is named, and 16 lies above the 15 a peer's intent may reach;
                         // together with an SSID and a key of our own this starts a group at once.
                         r.GoIntentIdx = 16;
                         r.SsidLength = 9;
                         std::memcpy(r.Ssid, "DIRECT-ab", 9);
                         r.KeyLength = 8;
                         std::memcpy(r.Key, "12345678", 8);
                     }),
              QNWL_ERROR_SUCCESS);
    const std::optional<WIFIDIRECT_STATUS> own = Until(WIFIDIRECTEVENT_STATUS_GROUP_UPDATE);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->Group.GroupEntry[0].rule, WIFI_DIRECT_IS_GO);
    // In this flow the DHCP request follows the group update; with a negotiated peer it comes
    // before.
    ASSERT_TRUE(Until(WIFIDIRECTEVENT_ENABLE_DHCP_SERVER));
    ASSERT_EQ(m_lib.QNWL_EnableDhcpServer(FALSE), QNWL_ERROR_SUCCESS);

    std::string out;
    // The connection starts from the other side here: the TV asks, and the driver passes the
    // question on before anything happens.
    ASSERT_EQ(Ctl({"p2p", "request", "TV"}, &out), 0) << out;
    const std::optional<WIFIDIRECT_STATUS> ask = Until(WIFIDIRECTEVENT_POPUP_SETTING_WINDOWS_FOR_AUTOGO);
    ASSERT_TRUE(ask);
    EXPECT_EQ(Name(ask->ConnectRequest.DeviceName, ask->ConnectRequest.DeviceNameLength), "Living Room TV");
    // This answer chooses the WPS method. The WPS-done event comes only after it.
    ASSERT_EQ(Config(CONFIG_MODE_SET_GO_WPS, [](auto &r) { r.WpsMethod = WIFI_DIRECT_WPSE_PBC_MODE; }),
              QNWL_ERROR_SUCCESS);
    const std::optional<WIFIDIRECT_STATUS> done = Until(WIFIDIRECTEVENT_STATUS_WPS_DONE);
    ASSERT_TRUE(done);
    // The credential given to the peer must be the SSID and key the group was started with, not
    // newly made ones.
    EXPECT_EQ(Name(reinterpret_cast<const char *>(done->WpsDone.WpsDoneContent.Ssid.Ssid), 9), "DIRECT-ab");
    EXPECT_EQ(std::string(done->WpsDone.WpsDoneContent.Key, done->WpsDone.WpsDoneContent.KeyLength), "12345678");
    // Handing the credential back is needed for an accepted peer too, before it shows as a member.
    ASSERT_EQ(m_lib.QNWL_ConnectWPSProfileWithWifiDirectWpse(0, &done->WpsDone.WpsDoneContent), QNWL_ERROR_SUCCESS);
    const std::optional<WIFIDIRECT_STATUS> group = Until(WIFIDIRECTEVENT_STATUS_GROUP_UPDATE);
    ASSERT_TRUE(group);
    ASSERT_EQ(group->Group.chGroupCount, 2);
    EXPECT_EQ(Ip(group->Group.GroupEntry[1].IpAddrs), "127.0.49.10");

    // The peer leaves; the autonomous group stays without it.
    ASSERT_EQ(Ctl({"p2p", "leave", "TV"}, &out), 0) << out;
    const std::optional<WIFIDIRECT_STATUS> after = Until(WIFIDIRECTEVENT_STATUS_GROUP_UPDATE);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->Group.chGroupCount, 1);
    EXPECT_EQ(after->Group.GroupEntry[0].rule, WIFI_DIRECT_IS_GO);
}

TEST_F(P2p, LeavingOurOwnerByHandOrByItsUserEndsTheGroupWithItsEvent)
{
    Start();
    // The Phone's intent 12 is above our 7, so it owns the group and we are its client.
    ASSERT_TRUE(ConnectFully(kPhone, WIFI_DIRECT_WPSE_PBC_MODE));
    ASSERT_EQ(m_lib.QNWL_DisConnectWifiDirectPerDevice(kPhone.data()), QNWL_ERROR_SUCCESS);
    // Two events report the end, in this order: a table that shows this computer alone as a plain
    // device, then the disconnect itself.
    const std::optional<WIFIDIRECT_STATUS> alone = Until(WIFIDIRECTEVENT_STATUS_GROUP_UPDATE);
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->Group.GroupEntry[0].rule, WIFI_DIRECT_IS_DEVICE);
    EXPECT_TRUE(Until(WIFIDIRECTEVENT_DISCONNECT));
    WIFIDIRECT_IP_INFO ip{};
    // A missing address has its own error code, so the caller can tell it from a general failure.
    EXPECT_EQ(m_lib.QNWL_GetWifiDirectIP(&ip), QNWL_ERROR_WIFIDIRECT_NO_IP);
    EXPECT_NE(m_lib.QNWL_DisConnectWifiDirectPerDevice(kPhone.data()), QNWL_ERROR_SUCCESS) << "no longer ours";

    // Connecting again after leaving shows that the first group left nothing behind that would
    // block a second one.
    ASSERT_TRUE(ConnectFully(kPhone, WIFI_DIRECT_WPSE_PBC_MODE));
    std::string out;
    ASSERT_EQ(Ctl({"p2p", "leave", "Phone"}, &out), 0) << out;
    // When the peer's user ends the group, a different event comes than for our own leaving, and
    // it names the peer.
    const std::optional<WIFIDIRECT_STATUS> manual = Until(WIFIDIRECTEVENT_DISCONNECT_MANUAL);
    ASSERT_TRUE(manual);
    EXPECT_EQ(std::memcmp(manual->ManualDisconnect.PeerMac, kPhone.data(), 6), 0);
}

TEST_F(P2p, APersistentGroupIsReinvokedAfterARestartUntilThePeerForgetsIt)
{
    Start();
    // Has to be on before the connection is made, so that the group is kept.
    ASSERT_EQ(m_lib.QNWL_SetAndWriteP2PPersist(TRUE), QNWL_ERROR_SUCCESS);
    const std::optional<WIFIDIRECT_STATUS> group = ConnectFully(kPhone, WIFI_DIRECT_WPSE_PBC_MODE);
    ASSERT_TRUE(group);
    WIFIDIRECT_PERSIST_ENTRY entry{};
    ASSERT_EQ(m_lib.QNWL_ReadWifiDirectWpsePerstEntry(&entry, kPhone.data()), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(entry.MyRule, 2) << "we were the client";
    // Entries are found by the peer's address, so the TV, which was never connected here, has
    // none.
    EXPECT_NE(m_lib.QNWL_ReadWifiDirectWpsePerstEntry(&entry, kTv.data()), QNWL_ERROR_SUCCESS);

    // Restart: a new world on the same store. The stored profile's record
    // names the group's SSID and carries its key.
    CloseHandle(m_event);
    // Start creates a new handle. Until then the null keeps TearDown from closing the old one a
    // second time, should the start fail earlier.
    m_event = nullptr;
    // The first connection left a negotiation event in the list, which would break the check below
    // that the reinvocation makes none.
    m_seen.clear();
    Start();
    // The result goes out through a reference because ASSERT_EQ needs a function that returns
    // void. The caller names the event to wait for, so the same request serves for success and for
    // both failures.
    auto reinvoke = [&](std::optional<WIFIDIRECT_STATUS> &outcome, UCHAR until) {
        ASSERT_EQ(Config(CONFIG_MODE_CONNECT,
                         [&](auto &r) {
                             Peer(r, kPhone, WIFI_DIRECT_WPSE_PBC_MODE);
                             const std::string s = "DIRECT-02Phone";
                             r.SsidLength = static_cast<ULONG>(s.size());
                             std::memcpy(r.Ssid, s.data(), s.size());
                             r.KeyLength = 8;
                             std::memcpy(r.Key, "anything", 8);
                         }),
                  QNWL_ERROR_SUCCESS);
        outcome = Until(until);
    };
    std::optional<WIFIDIRECT_STATUS> outcome;
    // WPS done is the first result waited for: the stored credential replaces both negotiation and
    // exchange.
    reinvoke(outcome, WIFIDIRECTEVENT_STATUS_WPS_DONE);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->WpsDone.bIsPersistent, 1);
    EXPECT_EQ(std::find(m_seen.begin(), m_seen.end(), WIFIDIRECTEVENT_STATUS_GO_NEGO_DONE), m_seen.end())
        << "no negotiation, no WPS";
    ASSERT_EQ(m_lib.QNWL_ConnectWPSProfileWithWifiDirectWpse(1, &outcome->WpsDone.WpsDoneContent), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(Until(WIFIDIRECTEVENT_CONNECT_COMPLETE));
    // The group must be left first, so that the next request starts from no connection.
    ASSERT_EQ(m_lib.QNWL_DisConnectWifiDirectPerDevice(kPhone.data()), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(Until(WIFIDIRECTEVENT_DISCONNECT));

    std::string out;
    // The peer drops its record while ours remains, and the request fails with an event of its own
    // that names the peer.
    ASSERT_EQ(Ctl({"p2p", "forget", "Phone"}, &out), 0) << out;
    reinvoke(outcome, WIFIDIRECTEVENT_PERSISTENT_CONNT_FAIL);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(std::memcmp(outcome->PersistentFail.PeerMac, kPhone.data(), 6), 0);

    // A peer that keeps no persistent groups at all ends the same request differently, with an
    // error code instead of the persistent failure.
    ASSERT_EQ(Ctl({"p2p", "set", "Phone", "Persistent=0"}, &out), 0) << out;
    reinvoke(outcome, WIFIDIRECTEVENT_ERROR_CODE);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->Error.ErrorCode, P2P_ERRCODE_PEER_WITHOUT_PERSISTENT_TABLE);
}

TEST_F(P2p, ThePeersAndTheDriverStateCanBeChangedAndReadWithQnsimctl)
{
    Start();
    std::string out;
    // A peer is added with the same key=value pairs that a scenario section uses; values may hold
    // spaces.
    ASSERT_EQ(Ctl({"p2p", "add", "Laptop", "MAC=02:11:22:33:44:20", "Type=1-0050F204-1", "Name=Work Laptop"}, &out), 0)
        << out;
    EXPECT_EQ(Ctl({"p2p", "add", "Clone", "MAC=02:11:22:33:44:20"}, &out), 1) << "the address is taken";
    // Three digits are not a PIN; the scenarios in use have four or eight. The new address makes
    // sure that the PIN is the only fault.
    EXPECT_EQ(Ctl({"p2p", "add", "Bad", "MAC=02:11:22:33:44:21", "PIN=123"}, &out), 1);
    EXPECT_EQ(Ctl({"p2p", "set", "Nobody", "Intent=3"}, &out), 1);
    ASSERT_EQ(Ctl({"p2p", "list"}, &out), 0) << out;
    EXPECT_NE(out.find("Laptop name=\"Work Laptop\" mac=02:11:22:33:44:20 type=1-0050F204-1"), std::string::npos)
        << out;
    // The first number picks the event and the second fills its error code, so a test can raise an
    // event without the situation behind it.
    ASSERT_EQ(Ctl({"p2p", "event", "21", "15"}, &out), 0) << out;
    const std::optional<WIFIDIRECT_STATUS> raised = Until(WIFIDIRECTEVENT_ERROR_CODE);
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->Error.ErrorCode, 15u);
    ASSERT_EQ(Ctl({"p2p", "status"}, &out), 0) << out;
    EXPECT_NE(out.find("on=1 event=1"), std::string::npos) << out;
}

TEST_F(P2p, ScenarioPeersWithFaultsAreRefusedWithTheirLine)
{
    // Each section has just one fault. The unknown member, for example, comes with GO=1, so that
    // only the missing peer B can be the reason, and intent 16 is one above the highest that is
    // allowed.
    const struct {
        const char *name;
        const char *section;
    } cases[] = {
        {"no MAC", "[P2P.A]\nName=A\n"},
        {"bad PIN", "[P2P.A]\nMAC=02:00:00:00:00:01\nPIN=12a4\n"},
        {"unknown method", "[P2P.A]\nMAC=02:00:00:00:00:01\nConfigMethods=PBC+Wink\n"},
        {"members without group", "[P2P.A]\nMAC=02:00:00:00:00:01\nMembers=B\n"},
        {"unknown member", "[P2P.A]\nMAC=02:00:00:00:00:01\nGO=1\nMembers=B\n"},
        {"intent", "[P2P.A]\nMAC=02:00:00:00:00:01\nIntent=16\n"},
        {"two peers one MAC", "[P2P.A]\nMAC=02:00:00:00:00:01\n[P2P.B]\nMAC=02:00:00:00:00:01\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = m_dir / "bad.ini";
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before it is loaded.
        std::ofstream(path) << c.section;
        std::string error;
        // The scenario is read directly, without library or driver, so this test needs no Start
        // and has no event to close.
        EXPECT_FALSE(sim::LoadScenario(path.string(), error));
        EXPECT_NE(error.find("bad.ini:"), std::string::npos) << error;
    }
}

} // namespace
