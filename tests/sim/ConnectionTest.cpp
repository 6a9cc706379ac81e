// The connection engine against the world: which profiles connect, and the
// call-back codes, link states and addresses each outcome shows.
#include "SimFixture.h"

#include <algorithm>
#include <optional>
#include <utility>

using namespace simtest;

namespace {

// Each network is there for one kind of outcome. Corp's users differ by method: alice has PEAP
// with a password, carol has TLS without one, dave must change his password and erin has FAST.
// DeadCorp knows the same alice, but its authentication server doesn't answer. PskNet has a fixed
// signal and subnet, so tests can expect exact values such as -50 and 192.168.20.105.
const std::string kWorld = std::string(kFastTiming) + R"(
[Adapter]
Bands=abg
MAC=00:0C:43:30:52:05
[AP.Psk]
SSID=PskNet
Channel=6
Signal=-50
Security=WPA2PSK
Cipher=AES
Key=right-pass-1
Subnet=192.168.20
[AP.Tkip]
SSID=TkipNet
Channel=2
Security=WPAPSK
Cipher=TKIP
Key=tkip-pass-1
[AP.Shared]
SSID=WepShared
Channel=1
Security=WEPShared
Key=0123456789
[AP.WepOpen]
SSID=WepOpen
Channel=11
Security=WEP
Key=abcde
[AP.Open]
SSID=OpenNet
Channel=3
Security=Open
[AP.Corp]
SSID=Corp
Channel=36
Security=WPA2
Cipher=AES
EapUser=PEAP,alice,alice-pw
EapUser=TLS,carol
EapUser=PEAP,dave,old-pw,change
EapUser=FAST,erin,erin-pw
[AP.Dead]
SSID=DeadCorp
Channel=40
Security=WPA2
Cipher=AES
EapServer=0
EapUser=PEAP,alice,alice-pw
)";

// A WPA2 profile with AES and no pre-shared key. MakeProfile fills the common part, and the EAP
// method, identity and password are added here.
WLANPROFILE Eap(const std::string &ssid, LONG method, const std::string &id, const std::string &pw)
{
    WLANPROFILE p = MakeProfile(ssid, Ndis802_11AuthModeWPA2, Ndis802_11Encryption3Enabled);
    p.enumAuthenProtocol = method;
    std::snprintf(p.chID, sizeof p.chID, "%s", id.c_str());
    std::snprintf(p.chPassword, sizeof p.chPassword, "%s", pw.c_str());
    return p;
}

// Decides what a row waits for before its status is read, and which extra checks apply to it.
enum class Outcome { Addressed, ConnectedNoAddress, Failed, NotFound };

struct Row {
    const char *name;
    WLANPROFILE profile;
    Outcome outcome;
    std::vector<DWORD> codes; // in this order (other codes may lie between)
    // The number Status() must show once the row's wait is over.
    ULONG linkState;
};

// Walks seen once and moves on in wanted at each match, so wanted must be a subsequence. With seen
// {1, 7, 2}, wanted {1, 2} matches: at goes to 1, the 7 is passed over, and at reaches 2. Wanted
// {2, 1} stops at 1 and fails. An empty wanted is true for any input, so a row that expects
// silence needs a check of its own.
bool InOrder(const std::vector<DWORD> &seen, const std::vector<DWORD> &wanted)
{
    size_t at = 0;
    for (DWORD c : seen)
        if (at < wanted.size() && c == wanted[at])
            ++at;
    return at == wanted.size();
}

// Turns the codes into text for failure messages.
std::string Show(const std::vector<DWORD> &codes)
{
    std::string out;
    for (DWORD c : codes)
        out += std::to_string(c) + " ";
    return out;
}

class Connection : public SimTest {
protected:
    // The world of these tests, the library started and linked to the
    // WPA2-PSK network with its address.
    void ConnectToPskNet()
    {
        // A fatal failure in here returns only from this method, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to end the test as well.
        UseScenario(kWorld);
        StartLibrary();
        const WLANPROFILE p =
            MakeProfile("PskNet", Ndis802_11AuthModeWPA2PSK, Ndis802_11Encryption3Enabled, "right-pass-1");
        ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&p), QNWL_ERROR_SUCCESS);
        ASSERT_TRUE(WaitForAddress());
    }
};

// Each row gets a fresh world, applies one profile, waits for the event that settles its outcome,
// and then compares codes, link state and status.
TEST_F(Connection, OnlyAMatchingProfileConnectsAndEachFailureShowsItsCodes)
{
    // PBKDF2-SHA1("right-pass-1", "PskNet", 4096, 32): the key as 64 digits.
    const WLANPROFILE pmk = MakeProfile("PskNet", Ndis802_11AuthModeWPA2PSK, Ndis802_11Encryption3Enabled,
                                        "83d0b70f4cf902908c46f74fc166969b4cb48ed326aeb08e9c7ee32628516e6b");
    // Only the first digit changes, from 8 to 9. The key is still 64 valid hex digits, so it must
    // fail for being wrong and not for being malformed.
    WLANPROFILE pmkWrong = pmk;
    pmkWrong.chPskKey[0] = '9';
    WLANPROFILE tls = Eap("Corp", QN_EAP_TLS, "carol", "");
    // Carol has no password, so the profile refers to a client certificate instead. BlobLength has
    // to agree with the number of bytes copied.
    tls.bClientCert = 1;
    tls.user_cert.BlobLength = 8;
    std::memcpy(tls.user_cert.BlobData, "QNCERT:c", 8);
    WLANPROFILE wrongIndex = MakeProfile("WepShared", Ndis802_11AuthModeShared, Ndis802_11WEPEnabled, "0123456789");
    // The digits are the right ones but stand in the second key slot, with that slot as the
    // default. The row fails although the key text matches, which shows that the index counts too.
    wrongIndex.wepDefaultKey = 2;
    std::snprintf(wrongIndex.WEPKey2, sizeof wrongIndex.WEPKey2, "0123456789");

    // A Failed row waits for the last of its codes, so it must list at least one, and the one that
    // ends the attempt must stand last. The link state tells the failures apart: 8 for a wrong
    // pre-shared key, 6 for security that doesn't match, 5 for shared WEP, 4 for 802.1X and 1 for
    // a network that isn't found. Connected rows show 0, or 10 when 802.1X was used.
    const Row rows[] = {
        {"pre-shared key right",
         MakeProfile("PskNet", Ndis802_11AuthModeWPA2PSK, Ndis802_11Encryption3Enabled, "right-pass-1"),
         Outcome::Addressed,
         {QS_CBS_AU_STATUS_LINK_UP, QS_CBS_PORT_SECURED, QS_CBS_AU_STATUS_MEDIA_CONNECT},
         0},
        {"pre-shared key wrong",
         MakeProfile("PskNet", Ndis802_11AuthModeWPA2PSK, Ndis802_11Encryption3Enabled, "wrong-pass-1"),
         Outcome::Failed,
         {QS_CBS_AU_STATUS_LINK_UP, QS_CBS_AU_STATUS_LINK_DOWN},
         8},
        {"pre-shared key as 64 digits", pmk, Outcome::Addressed, {QS_CBS_AU_STATUS_MEDIA_CONNECT}, 0},
        {"64 digits wrong", pmkWrong, Outcome::Failed, {QS_CBS_AU_STATUS_LINK_DOWN}, 8},
        {"WPA with TKIP against WPA2 with AES",
         MakeProfile("PskNet", Ndis802_11AuthModeWPAPSK, Ndis802_11Encryption2Enabled, "right-pass-1"),
         Outcome::Failed,
         {QS_CBS_AU_STATUS_LINK_DOWN},
         6},
        {"shared WEP key right",
         MakeProfile("WepShared", Ndis802_11AuthModeShared, Ndis802_11WEPEnabled, "0123456789"),
         Outcome::Addressed,
         {QS_CBS_AU_STATUS_LINK_UP, QS_CBS_PORT_SECURED, QS_CBS_AU_STATUS_MEDIA_CONNECT},
         0},
        {"shared WEP key wrong",
         MakeProfile("WepShared", Ndis802_11AuthModeShared, Ndis802_11WEPEnabled, "9876543210"),
         Outcome::Failed,
         {QS_CBS_AU_STATUS_LINK_DOWN},
         5},
        {"shared WEP key under another index", wrongIndex, Outcome::Failed, {QS_CBS_AU_STATUS_LINK_DOWN}, 5},
        {"open-system WEP with a wrong key",
         MakeProfile("WepOpen", Ndis802_11AuthModeOpen, Ndis802_11WEPEnabled, "zzzzz"),
         Outcome::ConnectedNoAddress,
         {QS_CBS_AU_STATUS_LINK_UP, QS_CBS_AU_STATUS_MEDIA_CONNECT, QS_CBS_ICV_ERROR},
         0},
        {"open network",
         MakeProfile("OpenNet", Ndis802_11AuthModeOpen, Ndis802_11WEPDisabled),
         Outcome::Addressed,
         {QS_CBS_AU_STATUS_LINK_UP, QS_CBS_AU_STATUS_MEDIA_CONNECT},
         0},
        {"open profile for a secured network",
         MakeProfile("PskNet", Ndis802_11AuthModeOpen, Ndis802_11WEPDisabled),
         Outcome::Failed,
         {QS_CBS_AU_STATUS_LINK_DOWN},
         6},
        {"network not in range",
         MakeProfile("Elsewhere", Ndis802_11AuthModeOpen, Ndis802_11WEPDisabled),
         Outcome::NotFound,
         {},
         1},
        {"PEAP user right",
         Eap("Corp", QN_EAP_PEAP, "alice", "alice-pw"),
         Outcome::Addressed,
         {QS_CBS_AU_STATUS_START, QS_CBS_AU_STATUS_LINK_UP, QS_CBS_AU_STATUS_AUTHENTICATING,
          QS_CBS_AU_STATUS_AUTHENTICATED, QS_CBS_PORT_SECURED, QS_CBS_AU_STATUS_MEDIA_CONNECT},
         10},
        {"PEAP password wrong",
         Eap("Corp", QN_EAP_PEAP, "alice", "guess"),
         Outcome::Failed,
         {QS_CBS_AU_STATUS_AUTHENTICATING, QS_CBS_AU_STATUS_CLIENT_IDENTITY_REJECTED},
         4},
        {"identity unknown",
         Eap("Corp", QN_EAP_PEAP, "mallory", "x"),
         Outcome::Failed,
         {QS_CBS_AU_STATUS_CLIENT_IDENTITY_REJECTED},
         4},
        {"method the user does not have",
         Eap("Corp", QN_EAP_TTLS, "alice", "alice-pw"),
         Outcome::Failed,
         {QS_CBS_AU_STATUS_CLIENT_IDENTITY_REJECTED},
         4},
        {"TLS with a client certificate",
         tls,
         Outcome::Addressed,
         {QS_CBS_AU_STATUS_AUTHENTICATED, QS_CBS_AU_STATUS_MEDIA_CONNECT},
         10},
        {"authentication server silent",
         Eap("DeadCorp", QN_EAP_PEAP, "alice", "alice-pw"),
         Outcome::Failed,
         {QS_CBS_AU_STATUS_AUTHENTICATING, QS_CBS_AU_STATUS_AUTH_TIMEOUT},
         4},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        UseScenario(kWorld);
        // Emptied after the new world is in place and before the library starts, so that codes and
        // messages from the previous row can't satisfy this row's waits.
        Callbacks::Clear();
        m_messages.messages.clear();
        StartLibrary();
        ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&row.profile), QNWL_ERROR_SUCCESS);
        switch (row.outcome) {
        case Outcome::Addressed:
            ASSERT_TRUE(WaitForAddress());
            EXPECT_TRUE(WaitForMessage(QNWL_MSG_CONNECT_COMPLETE));
            break;
        // The link comes up despite the wrong key, since open-system WEP doesn't check it when
        // joining. The ICV error is the sign that data can't be decrypted.
        case Outcome::ConnectedNoAddress: ASSERT_TRUE(WaitForCode(QS_CBS_ICV_ERROR)); break;
        case Outcome::Failed: ASSERT_TRUE(WaitForCode(row.codes.back())); break;
        case Outcome::NotFound:
            // Nothing answers while the engine keeps looking (several
            // retries pass in this time).
            EXPECT_FALSE(WaitFor([] { return !Callbacks::Codes().empty(); }, 250));
            break;
        }
        // Read only after the wait above, as the engine works on its own thread and the status
        // would otherwise be a matter of timing.
        const WLAN_STATUS st = Status();
        EXPECT_TRUE(InOrder(Callbacks::Codes(), row.codes)) << Show(Callbacks::Codes());
        EXPECT_EQ(st.linkState, row.linkState);
        const bool connected = row.outcome == Outcome::Addressed || row.outcome == Outcome::ConnectedNoAddress;
        EXPECT_EQ(st.status, connected ? QnStatus_Connected : QnStatus_Disconnected);
        if (row.outcome == Outcome::ConnectedNoAddress) {
            // A first octet of 0 stands for having no address.
            EXPECT_EQ(st.localIP[0], 0);
        }
        if (row.outcome == Outcome::NotFound) {
            // Needed besides InOrder, which accepts any codes when a row lists none.
            EXPECT_TRUE(Callbacks::Codes().empty()) << Show(Callbacks::Codes());
        }
        const std::vector<DWORD> seen = Callbacks::Codes();
        // InOrder ignores codes that a row doesn't list, so a failed attempt that still reported a
        // media connect has to be caught here.
        if (!connected) {
            EXPECT_EQ(std::count(seen.begin(), seen.end(), QS_CBS_AU_STATUS_MEDIA_CONNECT), 0);
        }
    }
}

TEST_F(Connection, AConnectedStatusFillsTheWholeRecordAndCountsTraffic)
{
    ASSERT_NO_FATAL_FAILURE(ConnectToPskNet());
    // Whatever the switches, every part is there.
    WLAN_STATUS st{};
    // Only one of the five switches is set, yet the checks below expect every part to be filled.
    ASSERT_EQ(m_lib.QNWL_QueryWLANStatus(&st, WLAN_STATUS_SELECT{{0, 1, 0, 0, 0}}), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(st.status, QnStatus_Connected);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(st.ssid.Ssid), st.ssid.SsidLength), "PskNet");
    // The frequency is in kHz: channel 6 lies at 2407 + 5 * 6 = 2437 MHz.
    EXPECT_EQ(st.phyConfig.DSConfig, 2437000u);
    EXPECT_EQ(m_lib.QNWL_FrequencyToChannel(st.phyConfig.DSConfig), 6);
    EXPECT_EQ(st.authMode, static_cast<ULONG>(Ndis802_11AuthModeWPA2PSK));
    EXPECT_EQ(st.encryptStatus, static_cast<ULONG>(Ndis802_11Encryption3Enabled));
    // The signal configured for this network in kWorld.
    EXPECT_EQ(st.signal[0].rssi, -50);
    EXPECT_EQ(st.signal[0].percent, 100u);
    EXPECT_EQ(st.signal[0].nextChain, 1u); // two antennas
    // With two antennas the third place carries no reading and shows -200.
    EXPECT_EQ(st.signal[2].rssi, -200);
    EXPECT_GT(st.txRate, 50.0);
    // The configured subnet followed by host 105.
    EXPECT_EQ((std::vector<int>{st.localIP[0], st.localIP[1], st.localIP[2], st.localIP[3]}),
              (std::vector<int>{192, 168, 20, 105}));
    EXPECT_EQ((std::vector<int>{st.localMask[0], st.localMask[3]}), (std::vector<int>{255, 0}));
    UCHAR bssid[6] = {};
    ULONG returned = 0;
    // This call is checked for a nonzero result, unlike those compared with QNWL_ERROR_SUCCESS. It
    // must give the same BSSID as the status record, though by another route.
    ASSERT_NE(m_lib.QNWL_OIDQueryInfo(OID_802_11_BSSID, bssid, sizeof bssid, &returned), 0);
    EXPECT_EQ(std::memcmp(bssid, st.apBssid, 6), 0);
    AP_IP_ADDRESS ap{};
    ASSERT_TRUE(m_lib.QNWL_QueryAPIPAddress(&ap));
    // The access point holds host 1 of the subnet.
    EXPECT_EQ(ap.IpAddress[3], 1);

    // Waits for at least 8 fragments so that the comparison after the reset has room. Traffic goes
    // on meanwhile, so the counter may already be above zero when it is read again, but it must be
    // lower than before.
    ASSERT_TRUE(WaitFor(
        [&] { return Status().statistics.TransmittedFragmentCount >= 8 && Status().TxByteCount > st.TxByteCount; }));
    const ULONGLONG before = Status().statistics.TransmittedFragmentCount;
    ASSERT_EQ(m_lib.QNWL_ResetCounter(), QNWL_ERROR_SUCCESS);
    EXPECT_LT(Status().statistics.TransmittedFragmentCount, before);
}

// A renewal of the lease the server still grants changes nothing and says
// nothing (a connect-complete would have the program renew again); a server
// that now hands out another network gives the new address with the message.
TEST_F(Connection, ARenewalKeepsAValidLeaseQuietlyAndTakesANewOneWithItsMessage)
{
    ASSERT_NO_FATAL_FAILURE(ConnectToPskNet());
    // The first connection's own message must have arrived before the loop starts clearing. If it
    // came later, it would look like one sent by a renewal.
    ASSERT_TRUE(WaitForMessage(QNWL_MSG_CONNECT_COMPLETE));
    // Reads the status anew at each call, so the same lambda serves before and after the change of
    // subnet.
    const auto address = [this] {
        const WLAN_STATUS st = Status();
        return std::to_string(st.localIP[0]) + "." + std::to_string(st.localIP[1]) + "." +
               std::to_string(st.localIP[2]) + "." + std::to_string(st.localIP[3]);
    };

    // Repeated to show that a kept lease stays quiet each time and not just once. Each round
    // allows 300 ms for a message that must not come.
    for (int renewal = 0; renewal < 3; ++renewal) {
        m_messages.messages.clear();
        ASSERT_EQ(m_lib.QNWL_RenewIPAddr(), QNWL_ERROR_SUCCESS);
        EXPECT_EQ(address(), "192.168.20.105") << "the address stays through the renewal";
        EXPECT_FALSE(WaitForMessage(QNWL_MSG_CONNECT_COMPLETE, 300));
    }
    EXPECT_TRUE(JournalHas("dhcp renew: 192.168.20.105 kept"));

    std::string out;
    // Changes the network while the link is up, so the address in use no longer belongs to the
    // subnet the server hands out.
    ASSERT_EQ(Ctl({"ap", "set", "Psk", "Subnet=192.168.30"}, &out), 0) << out;
    // Cleared after the change and before the renewal, so the message awaited next belongs to the
    // renewal.
    m_messages.messages.clear();
    ASSERT_EQ(m_lib.QNWL_RenewIPAddr(), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitForMessage(QNWL_MSG_CONNECT_COMPLETE));
    EXPECT_EQ(address(), "192.168.30.105");
}

TEST_F(Connection, APasswordChangeIsAskedForAndTheNewPasswordHolds)
{
    UseScenario(kWorld);
    StartLibrary();
    // Set before the profile, because the call-back runs on the library's thread and may ask for
    // the old password as soon as the connection starts.
    Callbacks::Answer("old-pw");
    const WLANPROFILE dave = Eap("Corp", QN_EAP_PEAP, "dave", "old-pw");
    ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&dave), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitForCode(QS_CBS_CHANGE_PASSWORD_REQUEST));
    // The link must not count as connected while the change is still open.
    EXPECT_EQ(Status().status, QnStatus_Disconnected);
    // Completes the pending change. The identity is left empty, and only the new password is
    // given.
    ASSERT_EQ(m_lib.QNWL_WriteIDnPasswd("", "new-pw"), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitForAddress());
    EXPECT_TRUE(InOrder(Callbacks::Codes(), {QS_CBS_CHANGE_PASSWORD_REQUEST, QS_CBS_CHANGE_PASSWORD_SUCCESS,
                                             QS_CBS_AU_STATUS_AUTHENTICATED}));
    EXPECT_TRUE(JournalHas("QNWL_WriteIDnPasswd(\"\", ********)"));

    // The old password is gone; the new one connects without a request.
    Callbacks::Clear();
    // The profile dave started with is now refused, so the change took hold in the world's account
    // and not just in that one connection.
    const WLANPROFILE stale = Eap("Corp", QN_EAP_PEAP, "dave", "old-pw");
    ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&stale), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitForCode(QS_CBS_AU_STATUS_CLIENT_IDENTITY_REJECTED));
    // Without this, codes from the rejected attempt would still be in the list while the next one
    // is judged.
    Callbacks::Clear();
    const WLANPROFILE fresh = Eap("Corp", QN_EAP_PEAP, "dave", "new-pw");
    ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&fresh), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitForAddress());
    // The account's demand for a change must be gone as well, or each new connection would ask
    // again.
    EXPECT_FALSE(WaitForCode(QS_CBS_CHANGE_PASSWORD_REQUEST, 50));
}

// The server waits PasswordChangeMs for the new password, however short its
// time for an authentication that never answers: a person types it.
TEST_F(Connection, AnUnansweredPasswordChangeEndsAfterPasswordChangeMsNotEapTimeoutMs)
{
    // Replaces the timing that kWorld starts with: the substr call keeps only the text from
    // [Adapter] on. EapTimeoutMs is ten minutes and PasswordChangeMs 100 ms, so a timeout seen
    // soon after the request can only come from the latter.
    UseScenario("[Timing]\nScanMs=40\nAssociateMs=20\nAuthMs=20\nDhcpMs=20\nRetryMs=60\nEapTimeoutMs=600000\n"
                "PasswordChangeMs=100\n" +
                kWorld.substr(kWorld.find("[Adapter]")));
    StartLibrary();
    Callbacks::Answer("old-pw");
    const WLANPROFILE dave = Eap("Corp", QN_EAP_PEAP, "dave", "old-pw");
    ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&dave), QNWL_ERROR_SUCCESS);
    // No password is written after this request. The test simply lets the time run out.
    ASSERT_TRUE(WaitForCode(QS_CBS_CHANGE_PASSWORD_REQUEST));
    ASSERT_TRUE(WaitForCode(QS_CBS_AU_STATUS_AUTH_TIMEOUT));
    EXPECT_TRUE(InOrder(Callbacks::Codes(), {QS_CBS_CHANGE_PASSWORD_REQUEST, QS_CBS_AU_STATUS_AUTH_TIMEOUT}));
    EXPECT_EQ(Status().status, QnStatus_Disconnected);
}

TEST_F(Connection, TheShippedScenarioGivesAPersonAMinuteToChangeAPassword)
{
    std::string error;
    // Loads the file without installing it in the world, as only its values matter here.
    const std::optional<sim::Scenario> shipped =
        sim::LoadScenario(std::string(QN_SOURCE_DIR) + "/resources/QnSim.ini", error);
    ASSERT_TRUE(shipped) << error;
    EXPECT_GE(shipped->timing.passwordChangeMs, 60000u);
    // The built-in default is held to the same minimum, so a scenario that leaves the setting out
    // gives a person the same time.
    EXPECT_GE(sim::Timing{}.passwordChangeMs, 60000u);
}

TEST_F(Connection, AWrongAnswerToThePasswordChangeIsRejected)
{
    UseScenario(kWorld);
    StartLibrary();
    // The profile carries the right password, so the rejection can only come from this answer to
    // the request.
    Callbacks::Answer("not-the-old-one");
    const WLANPROFILE dave = Eap("Corp", QN_EAP_PEAP, "dave", "old-pw");
    ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&dave), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitForCode(QS_CBS_AU_STATUS_CLIENT_IDENTITY_REJECTED));
    EXPECT_EQ(Status().status, QnStatus_Disconnected);
}

TEST_F(Connection, ACallBackMayCallTheLibraryBack)
{
    UseScenario(kWorld);
    StartLibrary();
    // The call-back below is a plain function pointer and its lambda can't capture, so it reaches
    // the library and the flag through statics. The flag outlives the test body and is therefore
    // reset before use.
    static Library *lib = &m_lib;
    static std::atomic<int> answered{0};
    answered = 0;
    // Re-select with a call-back that queries the status from inside.
    ASSERT_EQ(m_lib.QNWL_AdapterSelect(
                  &m_adapter,
                  [](DWORD code, void *, char *) {
                      // Sets the flag only if the query succeeds and already shows the link as
                      // connected. Were the library to hold a lock during the call-back that the
                      // query needs, the flag would stay 0 and the wait at the end would fail.
                      if (code == QS_CBS_AU_STATUS_MEDIA_CONNECT) {
                          WLAN_STATUS st{};
                          if (lib->QNWL_QueryWLANStatus(&st, WLAN_STATUS_SELECT{{0, 1, 0, 0, 0}}) ==
                                  QNWL_ERROR_SUCCESS &&
                              st.status == QnStatus_Connected)
                              answered = 1;
                      }
                  },
                  m_wnd),
              1);
    const WLANPROFILE p = MakeProfile("OpenNet", Ndis802_11AuthModeOpen, Ndis802_11WEPDisabled);
    ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&p), QNWL_ERROR_SUCCESS);
    EXPECT_TRUE(WaitFor([] { return answered.load() == 1; }));
}

// A call-back that reads the link's encryption status from inside each
// code, as the program's windows may; the world's next step waits for it.
struct EncryptionAtCallBack {
    // Never destroyed, as the world's thread may call back during the exit.
    struct Seen {
        // Guards both lib and list, which the library's thread and the test's thread share.
        std::mutex mutex;
        Library *lib = nullptr;
        std::vector<std::pair<DWORD, WLAN_STATUS>> list;
    };
    static Seen &S()
    {
        // The language makes this initialisation safe between threads, so either the test or a
        // call-back may be the first to get here.
        static Seen *seen = new Seen;
        return *seen;
    }
    // Reads through the test's library while it lives: a call-back still
    // queued when the test ends must not reach a library already unloaded.
    struct Attach {
        explicit Attach(Library &lib)
        {
            std::lock_guard<std::mutex> lock(S().mutex);
            S().lib = &lib;
        }
        ~Attach()
        {
            // CallBack holds the same mutex throughout its query, so this waits for a query in
            // progress and only then takes the library away. An Attach is a local of the test body
            // and so ends before the fixture takes its library down.
            std::lock_guard<std::mutex> lock(S().mutex);
            S().lib = nullptr;
        }
    };
    static void CallBack(DWORD code, void *data, char *out)
    {
        // Recorded first and whether or not a library is attached, so Callbacks and its waits work
        // as with the usual call-back. It also means that a code can be visible there a moment
        // before its status is in the list.
        Callbacks::Record(code, data, out);
        std::lock_guard<std::mutex> lock(S().mutex);
        if (!S().lib)
            return;
        WLAN_STATUS st{};
        S().lib->QNWL_QueryWLANStatus(&st, WLAN_STATUS_SELECT{{0, 1, 0, 0, 0}});
        S().list.emplace_back(code, st);
    }
    static void Clear()
    {
        // Both lists are emptied, so that the codes and the statuses cover the same stretch of
        // time.
        Callbacks::Clear();
        std::lock_guard<std::mutex> lock(S().mutex);
        S().list.clear();
    }
    // The status at the first call-back with the code since Clear.
    static std::optional<WLAN_STATUS> At(DWORD code)
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        // Returns a copy of the first match, so the caller needs no lock and later repeats of the
        // code don't change the answer.
        for (const auto &[c, st] : S().list)
            if (c == code)
                return st;
        return std::nullopt;
    }
};

std::string SsidOf(const WLAN_STATUS &st)
{
    // An SSID isn't terminated, so its length decides. It is capped at 32, the most an SSID can
    // have, so a bad length can't read past the field.
    return std::string(reinterpret_cast<const char *>(st.ssid.Ssid), std::min<ULONG>(st.ssid.SsidLength, 32));
}

// Follows the cipher status of each kind of network through five stages: searching, joining,
// connected, joining again and disconnected.
TEST_F(Connection, TheEncryptionReadsKeyAbsentUntilTheKeysAreInPlaceOnEveryLinkBeingMade)
{
    struct Kind {
        const char *name;
        const char *ap; // its section name
        WLANPROFILE profile;
        ULONG absent, enabled;
        std::vector<DWORD> absentAt; // the link is being made at these codes
        std::vector<DWORD> enabledAt;
    };
    // Open and WEP networks have no handshake that delivers keys, so their absent and enabled
    // values are the same, absentAt is empty, and the link already counts as connected at LINK_UP.
    // With TKIP and AES the keys exist only after the handshake, so LINK_UP still reads key-absent
    // and the change shows at PORT_SECURED. With 802.1X the key-absent stretch also covers the
    // authentication.
    const Kind kinds[] = {
        {"open",
         "Open",
         MakeProfile("OpenNet", Ndis802_11AuthModeOpen, Ndis802_11WEPDisabled),
         Ndis802_11WEPDisabled,
         Ndis802_11WEPDisabled,
         {},
         {QS_CBS_AU_STATUS_LINK_UP, QS_CBS_AU_STATUS_MEDIA_CONNECT}},
        {"WEP",
         "WepOpen",
         MakeProfile("WepOpen", Ndis802_11AuthModeOpen, Ndis802_11WEPEnabled, "abcde"),
         Ndis802_11WEPEnabled,
         Ndis802_11WEPEnabled,
         {},
         {QS_CBS_AU_STATUS_LINK_UP, QS_CBS_PORT_SECURED, QS_CBS_AU_STATUS_MEDIA_CONNECT}},
        {"TKIP",
         "Tkip",
         MakeProfile("TkipNet", Ndis802_11AuthModeWPAPSK, Ndis802_11Encryption2Enabled, "tkip-pass-1"),
         Ndis802_11Encryption2KeyAbsent,
         Ndis802_11Encryption2Enabled,
         {QS_CBS_AU_STATUS_LINK_UP},
         {QS_CBS_PORT_SECURED, QS_CBS_AU_STATUS_MEDIA_CONNECT}},
        {"AES",
         "Psk",
         MakeProfile("PskNet", Ndis802_11AuthModeWPA2PSK, Ndis802_11Encryption3Enabled, "right-pass-1"),
         Ndis802_11Encryption3KeyAbsent,
         Ndis802_11Encryption3Enabled,
         {QS_CBS_AU_STATUS_LINK_UP},
         {QS_CBS_PORT_SECURED, QS_CBS_AU_STATUS_MEDIA_CONNECT}},
        {"AES by 802.1X",
         "Corp",
         Eap("Corp", QN_EAP_PEAP, "alice", "alice-pw"),
         Ndis802_11Encryption3KeyAbsent,
         Ndis802_11Encryption3Enabled,
         {QS_CBS_AU_STATUS_START, QS_CBS_AU_STATUS_LINK_UP, QS_CBS_AU_STATUS_AUTHENTICATING},
         {QS_CBS_PORT_SECURED, QS_CBS_AU_STATUS_MEDIA_CONNECT}},
    };
    // Declared outside the loop, so it stays attached while the kinds follow one another.
    const EncryptionAtCallBack::Attach attach(m_lib);
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.name);
        UseScenario(kWorld);
        StartLibrary();
        // Selecting the adapter again puts this call-back in place of the one StartLibrary
        // registered.
        ASSERT_EQ(m_lib.QNWL_AdapterSelect(&m_adapter, &EncryptionAtCallBack::CallBack, m_wnd), 1);
        EncryptionAtCallBack::Clear();
        const std::string ssid(reinterpret_cast<const char *>(k.profile.SSID.Ssid), k.profile.SSID.SsidLength);

        // Looking for the network: it names the network and its cipher.
        ASSERT_EQ(Ctl({"ap", "signal", k.ap, "-95"}), 0);
        ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&k.profile), QNWL_ERROR_SUCCESS);
        // The signal was lowered to -95 before the profile was set, so no link can be made yet.
        // The status read here is that of the search, whatever the timing.
        WLAN_STATUS st = Status();
        EXPECT_EQ(st.status, QnStatus_Disconnected);
        EXPECT_EQ(SsidOf(st), ssid);
        EXPECT_EQ(st.authMode, static_cast<ULONG>(k.profile.enumAuthenMode));
        EXPECT_EQ(st.encryptStatus, k.absent);

        // Association, 802.1X and the handshake, then the keys.
        ASSERT_EQ(Ctl({"ap", "signal", k.ap, "-50"}), 0);
        // The profile isn't set again: the engine was still looking and joins by itself once the
        // signal is back at -50.
        ASSERT_TRUE(WaitForAddress());
        for (DWORD code : k.absentAt) {
            SCOPED_TRACE("at code " + std::to_string(code));
            const std::optional<WLAN_STATUS> at = EncryptionAtCallBack::At(code);
            ASSERT_TRUE(at.has_value());
            // Key-absent goes with a link that isn't counted as connected yet. The roam test below
            // shows the one case where the two come apart.
            EXPECT_EQ(at->status, QnStatus_Disconnected);
            EXPECT_EQ(at->encryptStatus, k.absent);
        }
        for (DWORD code : k.enabledAt) {
            SCOPED_TRACE("at code " + std::to_string(code));
            const std::optional<WLAN_STATUS> at = EncryptionAtCallBack::At(code);
            ASSERT_TRUE(at.has_value());
            EXPECT_EQ(at->status, QnStatus_Connected);
            EXPECT_EQ(at->encryptStatus, k.enabled);
        }
        EXPECT_EQ(Status().encryptStatus, k.enabled);

        // A re-join: the old link goes down while the new one is being made.
        EncryptionAtCallBack::Clear();
        ASSERT_EQ(m_lib.QNWL_WlanDisconnect(), QNWL_ERROR_SUCCESS);
        ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&k.profile), QNWL_ERROR_SUCCESS);
        // Read at once, perhaps while the old link is still going down, so only the network's name
        // is checked. It must already be that of the wanted profile.
        st = Status();
        EXPECT_EQ(SsidOf(st), ssid);
        ASSERT_TRUE(WaitForAddress());
        for (DWORD code : k.absentAt) {
            const std::optional<WLAN_STATUS> at = EncryptionAtCallBack::At(code);
            ASSERT_TRUE(at.has_value());
            // The second join must go through key-absent again and not carry over the status of
            // the first.
            EXPECT_EQ(at->encryptStatus, k.absent) << "again at code " << code;
        }
        EXPECT_EQ(Status().encryptStatus, k.enabled);

        // No profile wanted: no network, no cipher.
        ASSERT_EQ(m_lib.QNWL_Disconnect(), QNWL_ERROR_SUCCESS);
        // QNWL_Disconnect gives up the profile too, unlike QNWL_WlanDisconnect above, after which
        // the profile is set again. With nothing wanted, the status names no network and falls
        // back to the value for no encryption.
        st = Status();
        EXPECT_EQ(st.ssid.SsidLength, 0u);
        EXPECT_EQ(st.encryptStatus, static_cast<ULONG>(Ndis802_11WEPDisabled));
    }
}

TEST_F(Connection, ARoamRunsTheHandshakeAgainAndTheKeysAreAbsentUntilItIsDone)
{
    // RoamMs is joined straight to kFastTiming, before any new section header, so it stays among
    // the timing settings. The two access points share name, security and key and differ in BSSID,
    // channel and signal. Hall is the stronger at first, at -60 against -75.
    UseScenario(std::string(kFastTiming) + "RoamMs=100\n" + R"(
[AP.Hall]
SSID=Office
BSSID=02:00:00:00:01:01
Channel=1
Signal=-60
Security=WPA2PSK
Key=office-pass
[AP.Desk]
SSID=Office
BSSID=02:00:00:00:01:02
Channel=11
Signal=-75
Security=WPA2PSK
Key=office-pass
)");
    StartLibrary();
    const EncryptionAtCallBack::Attach attach(m_lib);
    ASSERT_EQ(m_lib.QNWL_AdapterSelect(&m_adapter, &EncryptionAtCallBack::CallBack, m_wnd), 1);
    const WLANPROFILE p = MakeProfile("Office", Ndis802_11AuthModeWPA2PSK, Ndis802_11Encryption3Enabled, "office-pass");
    ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&p), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitForAddress());

    // Drops the statuses of the first join, so those looked up below belong to the roam.
    EncryptionAtCallBack::Clear();
    // Desk is now 20 dB stronger than Hall, which makes the engine move over without any call from
    // the program.
    ASSERT_EQ(Ctl({"ap", "signal", "Desk", "-40"}), 0);
    // The last code of the roam is awaited, while the statuses looked up next belong to earlier
    // codes and are therefore already stored.
    ASSERT_TRUE(WaitForCode(QS_CBS_AU_STATUS_MEDIA_CONNECT));
    const std::optional<WLAN_STATUS> moved = EncryptionAtCallBack::At(QS_CBS_AU_STATUS_LINK_UP);
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->status, QnStatus_Connected) << "the link stays up through the roam";
    EXPECT_EQ(sim::MacText(moved->apBssid), "02:00:00:00:01:02");
    // Connected and key-absent at the same time: the link is kept, but the new access point's
    // handshake hasn't delivered its keys yet.
    EXPECT_EQ(moved->encryptStatus, static_cast<ULONG>(Ndis802_11Encryption3KeyAbsent));
    const std::optional<WLAN_STATUS> secured = EncryptionAtCallBack::At(QS_CBS_PORT_SECURED);
    ASSERT_TRUE(secured.has_value());
    EXPECT_EQ(secured->encryptStatus, static_cast<ULONG>(Ndis802_11Encryption3Enabled));
    EXPECT_EQ(Status().encryptStatus, static_cast<ULONG>(Ndis802_11Encryption3Enabled));
    EXPECT_NE(Status().localIP[0], 0) << "the address stays";
}

// The program's part in EAP-FAST: keep the authority, save the PAC when the
// library hands one over, load it when asked.
struct FastProgram {
    // Static because the call-back is a plain function. lib has to be set before this call-back is
    // registered, since the save and load branches use it unchecked.
    static inline Library *lib = nullptr;
    static inline char aid[QNWL_PAC_AID_SIZE] = {};
    static void CallBack(DWORD code, void *data, char *out)
    {
        Callbacks::Record(code, data, out);
        // Keeps the authority's name for the save that follows, so this code has to come before
        // the one for saving. The precision bounds the read even if data has no terminator and
        // leaves room for one in aid.
        if (code == QS_CBS_FAST_PAC_AID_INFO)
            std::snprintf(aid, sizeof aid, "%.*s", static_cast<int>(QNWL_PAC_AID_SIZE - 1),
                          static_cast<const char *>(data));
        if (code == QS_CBS_FAST_SAVE_PAC) {
            // Copied bytewise into a local record, so nothing depends on the alignment of data,
            // and the library gets the program's own copy.
            FAST_PAC_DATA pac{};
            std::memcpy(&pac, data, sizeof pac);
            lib->QNWL_FastPacSave(&pac, "", aid);
        }
        if (code == QS_CBS_FAST_LOAD_PAC) {
            // Zeroed first, so if the load writes nothing the library gets an empty name back. The
            // name goes through out, which holds QNWL_CALLBACK_OUT_SIZE bytes.
            char file[256] = {};
            lib->QNWL_FastPacLoad(file, sizeof file, "", 1);
            std::snprintf(out, QNWL_CALLBACK_OUT_SIZE, "%s", file);
        }
    }
};

TEST_F(Connection, EapFastProvisionsAPacOnceAndLoadsItAfterwards)
{
    UseScenario(kWorld);
    StartLibrary();
    FastProgram::lib = &m_lib;
    ASSERT_EQ(m_lib.QNWL_AdapterSelect(&m_adapter, &FastProgram::CallBack, m_wnd), 1);
    const WLANPROFILE erin = Eap("Corp", QN_EAP_FAST, "erin", "erin-pw");
    ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&erin), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitForAddress());
    // The authority must be announced before the PAC is saved, because the save passes that name
    // on.
    EXPECT_TRUE(
        InOrder(Callbacks::Codes(), {QS_CBS_FAST_PAC_AID_INFO, QS_CBS_FAST_SAVE_PAC,
                                     QS_CBS_AU_STATUS_FAST_PROVISIONING_SUCCESS, QS_CBS_AU_STATUS_AUTHENTICATED}))
        << Show(Callbacks::Codes());
    EXPECT_STREQ(FastProgram::aid, "QuenorAS-Corp");

    // Cleared first, so the authentication awaited next is that of the second connection.
    Callbacks::Clear();
    ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&erin), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitForCode(QS_CBS_AU_STATUS_AUTHENTICATED));
    const std::vector<DWORD> second = Callbacks::Codes();
    // This time the library asks for the stored PAC before it authenticates. A new save would mean
    // that the first one wasn't found or wasn't accepted.
    EXPECT_TRUE(InOrder(second, {QS_CBS_FAST_LOAD_PAC, QS_CBS_AU_STATUS_AUTHENTICATED})) << Show(second);
    EXPECT_EQ(std::count(second.begin(), second.end(), QS_CBS_FAST_SAVE_PAC), 0) << "the kept PAC serves";
}

} // namespace
