// How the station side of the world behaves where the site survey and the
// link status show it: scan draws, roaming, rates and counters, the 802.1X
// checks, the journal's outcomes and qnsimctl's view and changes.
#include "SimFixture.h"

#include "core/BssidRepository.h"
#include "core/QnwlLib.h"
#include "sim/world/Certificates.h"
#include "sim/world/Radio.h"

#include <map>
#include <set>

using namespace simtest;

namespace {

// BSSID -> Rssi of one scan's list.
using Heard = std::map<std::string, LONG>;

// Helpers shared by the tests below. They reach the simulated world through the library handle
// `m_lib` and the `qnsimctl` runner, so a test sees what a client or a user at the command line
// would see. Where a test needs a world, it calls `UseScenario` first and `StartLibrary` second.
class StationWorld : public SimTest {
protected:
    // Runs one complete scan and returns its list. It uses `EXPECT` because the fatal `ASSERT`
    // forms only compile in functions returning void; after a failure it therefore carries on, and
    // the caller gets whatever was read.
    Heard ScanOnce()
    {
        // Read before the scan starts: a completion that arrived before the count was taken would
        // be included in it, and the wait would then run out.
        const int before = g_scans.load();
        EXPECT_EQ(m_lib.QNWL_SiteSurveyScan(&ScanDone), QNWL_ERROR_SUCCESS);
        EXPECT_TRUE(WaitFor([&] { return g_scans.load() > before; }));
        // One megabyte holds even the 500-entry list of a later test, so this helper needs no
        // retry with a larger buffer.
        std::vector<BYTE> list(1 << 20);
        ULONG size = static_cast<ULONG>(list.size());
        EXPECT_EQ(m_lib.QNWL_SiteSurveyQuery(reinterpret_cast<NDIS_802_11_BSSID_LIST_EX *>(list.data()), &size),
                  QNWL_ERROR_SUCCESS);
        Heard heard;
        const qn::BssidListView view(list.data(), size);
        for (ULONG i = 0; i < view.Count(); ++i) {
            const NDIS_WLAN_BSSID_EX e = view.Fixed(i);
            // Keyed by BSSID, so the map's size is the number of distinct access points, not of
            // list entries.
            heard[sim::MacText(e.MacAddress)] = e.Rssi;
        }
        return heard;
    }

    // Runs one `qnsimctl` command and returns its output for searching. Commands that must be
    // refused pass 1 as the exit code; on a mismatch the output is printed and the test goes on.
    std::string RunCtl(const std::vector<std::string> &args, int exitCode = 0)
    {
        std::string out;
        EXPECT_EQ(Ctl(args, &out), exitCode) << out;
        return out;
    }

    bool Connected() { return Status().status == QnStatus_Connected; }
    // Takes a fresh status on each call, which lets the roaming test poll it inside `WaitFor`.
    std::string Bssid() { return sim::MacText(Status().apBssid); }
};

// Three access points separate the cases: Steady is always heard, Gone is always missed because of
// `ScanMiss=1`, and Faint lies 1 dB under the -90 dBm floor. Steady's range is its signal plus or
// minus the jitter: -60 with 3 gives -63 to -57.
TEST_F(StationWorld, ScansJitterTheSignalRepeatablyAndMissWhatTheScenarioSays)
{
    const std::string world = std::string(kFastTiming) + R"(
[World]
Seed=7
SignalJitter=3
[AP.Steady]
SSID=Steady
BSSID=02:00:00:00:00:01
Signal=-60
[AP.Gone]
SSID=Gone
BSSID=02:00:00:00:00:02
ScanMiss=1
[AP.Faint]
SSID=Faint
BSSID=02:00:00:00:00:03
Signal=-91
)";
    UseScenario(world);
    StartLibrary();
    std::vector<LONG> first;
    for (int i = 0; i < 8; ++i) {
        const Heard heard = ScanOnce();
        ASSERT_EQ(heard.size(), 1u) << "a missed AP and one below -90 dBm are not listed";
        const LONG rssi = heard.at("02:00:00:00:00:01");
        EXPECT_GE(rssi, -63);
        EXPECT_LE(rssi, -57);
        first.push_back(rssi);
    }
    // The set folds equal readings together, so more than one element means at least two of the
    // eight scans differed. The fixed seed keeps this from depending on luck.
    EXPECT_GT(std::set<LONG>(first.begin(), first.end()).size(), 1u) << "the signal moves between scans";

    UseScenario(world); // the same seed draws the same signals
    StartLibrary();
    // Compared position by position, so both runs must make the same sequence of scans from a
    // freshly loaded world.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ScanOnce().at("02:00:00:00:00:01"), first[static_cast<size_t>(i)]);

    // The two miss settings are swapped while the library runs, so the next scan must list exactly
    // the access point that was absent before and drop the one that was present.
    RunCtl({"ap", "miss", "Gone", "0"});
    RunCtl({"ap", "miss", "Steady", "1"});
    const Heard heard = ScanOnce();
    EXPECT_EQ(heard.count("02:00:00:00:00:02"), 1u);
    EXPECT_EQ(heard.count("02:00:00:00:00:01"), 0u);
    // A miss value of 1 is accepted above, while 1.5 is out of range and must end with exit code
    // 1.
    RunCtl({"ap", "miss", "Steady", "1.5"}, 1);
}

TEST_F(StationWorld, FiveHundredAccessPointsOutgrowTheSmallBufferAndAreReadWhole)
{
    std::string world = std::string(kFastTiming) + "[World]\nSignalJitter=0\n";
    // The index is split over the last two BSSID bytes to keep all 500 distinct: 499 gives 01:F3.
    // Channels cycle through 1 to 11. A section takes about 100 characters, well within the 160 of
    // the array.
    for (int i = 0; i < 500; ++i) {
        char section[160];
        std::snprintf(section, sizeof section,
                      "[AP.N%03d]\nSSID=Network-%03d\nBSSID=02:00:00:00:%02X:%02X\nChannel=%d\nSecurity=WPA2PSK\n"
                      "Key=pass-phrase-%03d\n",
                      i, i, i / 256, i % 256, 1 + i % 11, i);
        world += section;
    }
    UseScenario(world);
    StartLibrary();
    // The scan is made through `m_lib`; the second handle below only queries, so it reads the
    // result of this scan.
    ScanOnce();

    QNWLLIB lib;
    ASSERT_TRUE(lib.LoadAPI((std::string(QN_BIN_DIR) + "/QnWLAPI.dll").c_str()));
    // `QueryScanList` may replace the buffer and raise the size, so both are read again after the
    // call. A raw pointer taken from `buffer` beforehand could dangle.
    ULONG size = QNWL_SCAN_BUFFER_LARGE;
    auto buffer = std::make_unique<BYTE[]>(size);
    ASSERT_EQ(qn::QueryScanList(lib, buffer, size), QNWL_ERROR_SUCCESS);
    EXPECT_GT(size, QNWL_SCAN_BUFFER_LARGE) << "the list needed more than 64 KB";
    EXPECT_EQ(qn::BssidListView(buffer.get(), size).Count(), 500u);

    lib.UpdateRepositBssidList(buffer.get(), size);
    // The repository must have grown to hold the whole list; the count that follows shows that no
    // entry was cut off in the copy.
    EXPECT_GE(lib.ulRepositBufSize, size);
    EXPECT_EQ(qn::BssidListView(lib.pRepositBssidList, lib.ulRepositBufSize).Count(), 500u);
}

TEST_F(StationWorld, AStrongerAccessPointOfTheNetworkTakesTheLinkOver)
{
    // `RoamMs` is appended straight after `kFastTiming`, before any new section header, so it
    // belongs to the section that text leaves open.
    UseScenario(std::string(kFastTiming) + "RoamMs=300\n" + R"(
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
[AP.Other]
SSID=Office
BSSID=02:00:00:00:01:03
Channel=6
Signal=-80
Security=WPA2PSK
Key=another-pass
)");
    StartLibrary();
    const WLANPROFILE p = MakeProfile("Office", Ndis802_11AuthModeWPA2PSK, Ndis802_11Encryption3Enabled, "office-pass");
    ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&p), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitForAddress());
    ASSERT_EQ(Bssid(), "02:00:00:00:01:01");

    // Another key is another network; a margin below 8 dB is no reason to move.
    RunCtl({"ap", "signal", "Other", "-30"});
    // Desk is now 5 dB stronger than Hall (-55 against -60), under the 8 dB margin. Other is 30 dB
    // stronger but has a different key.
    RunCtl({"ap", "signal", "Desk", "-55"});
    // Passing means waiting out the full 900 ms, three times `RoamMs`, so that a wrong move has
    // time to show.
    EXPECT_FALSE(WaitFor([&] { return Bssid() != "02:00:00:00:01:01"; }, 900));

    // Drops the call-backs of the first connection. Without this, its link-up would satisfy the
    // check below even if the roam reported none.
    Callbacks::Clear();
    // Desk now leads by 15 dB, -45 against -60, which is past the margin.
    RunCtl({"ap", "signal", "Desk", "-45"});
    ASSERT_TRUE(WaitFor([&] { return Bssid() == "02:00:00:00:01:02"; }));
    const WLAN_STATUS st = Status();
    // The frequency is in kHz: channel 11 is 2407 + 5 × 11 = 2462 MHz. It proves that the reported
    // channel moved along with the BSSID.
    EXPECT_EQ(st.phyConfig.DSConfig, 2462000u);
    EXPECT_NE(st.localIP[0], 0) << "the address stays";
    // The call-backs come from the world's thread, after the link moved.
    EXPECT_TRUE(WaitForCode(QS_CBS_PORT_SECURED));
    const std::vector<DWORD> codes = Callbacks::Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), QS_CBS_AU_STATUS_LINK_UP), codes.end());
    // A roam must look like a fresh link-up without a disconnect, so that clients do not treat it
    // as a lost network.
    EXPECT_EQ(std::find(codes.begin(), codes.end(), QS_CBS_AU_STATUS_MEDIA_DISCONNECT), codes.end());
    EXPECT_NE(RunCtl({"link"}).find("ap=Desk"), std::string::npos);
}

// Calls `sim::LinkRate` directly, so it needs no scenario and no running library.
TEST_F(StationWorld, TheRateFollowsTheSignalAndHighThroughputNeedsAesOrNoCipher)
{
    sim::AccessPointConf n;
    n.standard = "n";
    sim::AccessPointConf n40 = n;
    n40.width = 40;
    sim::AccessPointConf g;
    g.standard = "g";
    sim::AccessPointConf b;
    b.standard = "b";
    // The three abilities differ only in the last two values: the number of streams, and whether
    // AES is used.
    const sim::RateAbility aes{true, false, 2, true};
    const sim::RateAbility tkip{true, false, 2, false};
    const sim::RateAbility oneStream{true, false, 1, true};
    struct Row {
        const char *name;
        // A reference to one of the configurations above, which must outlive the table.
        const sim::AccessPointConf &ap;
        sim::RateAbility ability;
        int signal;
        double rate;
    };
    // Each 20 MHz stream gives up to 72.2 Mbit/s, so two give 144.4. At -95 dBm the rate stays at
    // the lowest step, 14.4, and does not fall to zero. TKIP rules out the 802.11n rates, which
    // leaves the 54 of 802.11g.
    const Row rows[] = {
        {"n, two streams, strong", n, aes, -40, 144.4},
        {"n, one stream, strong", n, oneStream, -40, 72.2},
        {"n, 40 MHz, strong", n40, aes, -40, 300.0},
        {"n, weak", n, aes, -80, 14.4},
        {"n below every step", n, aes, -95, 14.4},
        {"n with TKIP falls back to g", n, tkip, -40, 54.0},
        {"g, fair", g, aes, -74, 24.0},
        {"b, strong", b, aes, -40, 11.0},
        {"b, weak", b, aes, -88, 1.0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // The 802.11n rates are rounded in the table: 144.4 stands for 144.44…, which is off by
        // about 0.044 and so just inside the tolerance.
        EXPECT_NEAR(sim::LinkRate(r.ap, r.ability, r.signal), r.rate, 0.05);
    }
}

// Contrasts two wrong keys. Open authentication with WEP never tests the key, so the station
// associates and only the data fails to decrypt. With WPA2-PSK the key is proved during the
// handshake, so the link itself fails.
TEST_F(StationWorld, AWrongWepKeyPassesNoDataAndTheJournalTellsTheStory)
{
    UseScenario(std::string(kFastTiming) + R"(
[AP.Wep]
SSID=WepNet
Security=WEP
Key=abcde
[AP.Psk]
SSID=PskNet
Security=WPA2PSK
Key=right-pass-1
)");
    StartLibrary();
    const WLANPROFILE wep = MakeProfile("WepNet", Ndis802_11AuthModeOpen, Ndis802_11WEPEnabled, "zzzzz");
    ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&wep), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitForCode(QS_CBS_ICV_ERROR));
    // Waits until traffic has been sent and has failed; otherwise the zero counters checked next
    // could be zero merely because nothing had happened yet.
    ASSERT_TRUE(WaitFor([&] {
        const WLAN_STATUS st = Status();
        return st.statistics.WEPICVErrorCount > 0 && st.statistics.TransmittedFragmentCount > 0;
    }));
    const WLAN_STATUS st = Status();
    EXPECT_EQ(st.statistics.DecryptSuccessCount, 0u);
    EXPECT_EQ(st.rxOkCount, 0u);
    EXPECT_EQ(st.localIP[0], 0);

    WLANPROFILE psk = MakeProfile("PskNet", Ndis802_11AuthModeWPA2PSK, Ndis802_11Encryption3Enabled, "wrong-pass-1");
    // The profile name differs from the SSID so that the journal line shows each in its own field.
    std::snprintf(psk.strProfileName, sizeof psk.strProfileName, "Mine");
    ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&psk), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitFor([&] { return Status().linkState == 8; }));
    // From the journal alone: the call, its result, then the link down for
    // that profile (its line may follow the link state by a moment).
    const std::string down = "callback 0x00000004 LINK_DOWN profile=\"Mine\" ssid=\"PskNet\"";
    std::vector<std::string> lines;
    ASSERT_TRUE(WaitFor([&] {
        lines = JournalLines();
        return std::find(lines.begin(), lines.end(), down) != lines.end();
    }));
    // `rfind` with position 0 is a prefix test. The profile name in the prefix keeps the earlier
    // WEP call from matching.
    const auto call = std::find_if(lines.begin(), lines.end(), [](const std::string &l) {
        return l.rfind("QNWL_SetWLANProfile({name=\"Mine\"", 0) == 0;
    });
    ASSERT_NE(call, lines.end());
    EXPECT_EQ(*std::next(call), "QNWL_SetWLANProfile -> 1");
    // The search starts at the call, so a link-down line written before it would not count.
    EXPECT_NE(std::find(call, lines.end(), down), lines.end());
    // The passphrase must not appear in any journal line, including the one that records the
    // profile.
    for (const std::string &l : lines)
        EXPECT_EQ(l.find("wrong-pass-1"), std::string::npos);
}

// Each table row changes one thing about the method, the server check or the source of the
// credentials, and expects its own call-back and link state. The certificate's thumbprint is
// computed from the same root directory the scenario uses, so the profile can name the issuer it
// trusts.
TEST_F(StationWorld, EapNeedsAMethodThatSuitsTheNetworkAndATrustedServer)
{
    const std::string roots = std::string(QN_SOURCE_DIR) + "/resources/Certificates/ROOT";
    const std::optional<sim::certs::Certificate> ca = sim::certs::ReadFile(roots + "/QuenorTestCA.pem");
    ASSERT_TRUE(ca);
    const std::string thumbprint = sim::certs::ThumbprintBytes(*ca);
    UseScenario(std::string(kFastTiming) + "[Certificates]\nROOT=" + roots + R"(
[World]
LogonIdentity=winuser
LogonPassword=win-pw
[AP.Corp]
SSID=Corp
Security=WPA2
Cipher=AES
EapServerName=radius.corp.example
EapServerCA=QuenorTestCA
EapUser=PEAP/MSCHAPV2,alice,alice-pw
EapUser=MD5,mallory,md5-pw
EapUser=PEAP,winuser,win-pw
EapUser=PEAP,asker,ask-pw
)");
    StartLibrary();
    // Builds a WPA2 802.1X profile with a stored password and no server check; the variants below
    // change single fields of it.
    const auto eap = [](const char *id, const char *pw, LONG method, LONG tunnel) {
        WLANPROFILE p = MakeProfile("Corp", Ndis802_11AuthModeWPA2, Ndis802_11Encryption3Enabled);
        p.b8021X = 1;
        p.enumAuthenProtocol = method;
        p.enumTunnel = tunnel;
        p.nPasswordMode = QN_PASSWORD_STATIC;
        std::snprintf(p.chID, sizeof p.chID, "%s", id);
        std::snprintf(p.chPassword, sizeof p.chPassword, "%s", pw);
        return p;
    };
    WLANPROFILE trusting = eap("alice", "alice-pw", QN_EAP_PEAP, QN_EAP_TYPE_MSCHAPV2);
    trusting.bServerCert = 1;
    trusting.nServerNameRule = 1;
    // Only the end of the server's name is given: `radius.corp.example` is accepted for
    // `corp.example` under this rule.
    std::snprintf(trusting.chServerName, sizeof trusting.chServerName, "corp.example");
    std::memcpy(trusting.CA_cert.BlobData, thumbprint.data(), thumbprint.size());
    trusting.CA_cert.BlobLength = static_cast<ULONG>(thumbprint.size());
    // Copied once `trusting` is complete, so each variant differs from the accepted profile in a
    // single field.
    WLANPROFILE wrongServer = trusting;
    std::snprintf(wrongServer.chServerName, sizeof wrongServer.chServerName, "evil.example");
    WLANPROFILE wrongCa = trusting;
    // Flipping all eight bits changes the byte whatever its value, so the thumbprint is sure to
    // differ.
    wrongCa.CA_cert.BlobData[0] ^= 0xFF;
    // The identity and password given here match no `EapUser`. The row can only succeed if the
    // scenario's logon identity, `winuser`, is used in their place.
    WLANPROFILE logon = eap("ignored", "ignored", QN_EAP_PEAP, QN_EAP_TYPE_MSCHAPV2);
    logon.nPasswordMode = QN_PASSWORD_WINDOWS_LOGON;

    struct Row {
        const char *name;
        WLANPROFILE profile;
        DWORD code;
        ULONG linkState;
    };
    // State 10 is a secured port. State 4 means 802.1X itself failed: a rejection by the server
    // reports the identity as rejected, while a server the client does not accept reports link
    // down. MD5 derives no key material, so it ends in state 8, as a wrong passphrase does.
    const Row rows[] = {
        {"the inner method the server wants", eap("alice", "alice-pw", QN_EAP_PEAP, QN_EAP_TYPE_MSCHAPV2),
         QS_CBS_PORT_SECURED, 10},
        {"another inner method", eap("alice", "alice-pw", QN_EAP_PEAP, QN_EAP_TYPE_GTC),
         QS_CBS_AU_STATUS_CLIENT_IDENTITY_REJECTED, 4},
        {"MD5 gives WPA2 no keys", eap("mallory", "md5-pw", QN_EAP_MD5, 0), QS_CBS_AU_STATUS_LINK_DOWN, 8},
        {"the server's name and issuer", trusting, QS_CBS_PORT_SECURED, 10},
        {"another server name", wrongServer, QS_CBS_AU_STATUS_LINK_DOWN, 4},
        {"another issuer", wrongCa, QS_CBS_AU_STATUS_LINK_DOWN, 4},
        {"the logon credentials", logon, QS_CBS_PORT_SECURED, 10},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Several rows expect the same code, so a call-back left from the row before would satisfy
        // the wait.
        Callbacks::Clear();
        ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&r.profile), QNWL_ERROR_SUCCESS);
        EXPECT_TRUE(WaitForCode(r.code));
        EXPECT_TRUE(WaitFor([&] { return Status().linkState == r.linkState; }));
        // Ends this row's link before the next profile is set, since neighbouring rows can expect
        // the same state.
        m_lib.QNWL_Disconnect();
    }

    // A password asked for each time: the stored one does not count; what
    // the user gives after the rejection is tried at once.
    WLANPROFILE ask = eap("asker", "ask-pw", QN_EAP_PEAP, 0);
    ask.nPasswordMode = QN_PASSWORD_ASK;
    Callbacks::Clear();
    ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&ask), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitForCode(QS_CBS_AU_STATUS_CLIENT_IDENTITY_REJECTED));
    // The same text as in the stored profile, so the only difference between rejection and success
    // is that it was supplied on request. The arrays are writable because the call takes non-const
    // strings.
    char id[128] = "asker", pw[128] = "ask-pw";
    ASSERT_EQ(m_lib.QNWL_WriteIDnPasswd(id, pw), QNWL_ERROR_SUCCESS);
    EXPECT_TRUE(WaitForCode(QS_CBS_AU_STATUS_AUTHENTICATED));
    EXPECT_TRUE(WaitForAddress());
}

// Follows the command-line tool from listing, through changes that act on a live link, to changes
// that must be refused, and ends with the journal's record of them.
TEST_F(StationWorld, QnsimctlListsChangesInPlaceAndRefusesWhatTheScenarioWould)
{
    UseScenario(std::string(kFastTiming) + R"(
[AP.Home]
SSID=Home
BSSID=02:00:00:00:02:01
Channel=6
Standard=g
Security=WPA2PSK
Key=home-pass-1
[AP.Lab]
SSID=Lab
BSSID=02:00:00:00:02:02
Channel=36
Standard=a
)");
    StartLibrary();
    const std::string list = RunCtl({"ap", "list"});
    // The leading newline ties the match to the start of a row and also requires a line before it.
    EXPECT_NE(list.find("\nHome ssid=\"Home\" bssid=02:00:00:00:02:01 channel=6"), std::string::npos) << list;
    EXPECT_NE(list.find("\nLab ssid=\"Lab\""), std::string::npos) << list;
    // Home sets no cipher, so AES here is what WPA2PSK implies; after the change to Open below,
    // the cipher reads None.
    EXPECT_NE(list.find("security=WPA2PSK cipher=AES"), std::string::npos) << list;
    EXPECT_NE(RunCtl({"adapter", "list"}).find("\n1 description="), std::string::npos);
    std::string help;
    EXPECT_EQ(Ctl({"--help"}, &help), 0);
    EXPECT_NE(help.find("Exit codes"), std::string::npos);

    const WLANPROFILE p = MakeProfile("Home", Ndis802_11AuthModeWPA2PSK, Ndis802_11Encryption3Enabled, "home-pass-1");
    ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&p), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitForAddress());
    EXPECT_NE(RunCtl({"link"}).find("state=connected"), std::string::npos);
    EXPECT_NE(RunCtl({"status"}).find("ap=Home"), std::string::npos);

    // A new key sends the station away; it cannot come back with the old one.
    RunCtl({"ap", "set", "Home", "Key=home-pass-2"});
    ASSERT_TRUE(WaitFor([&] { return Status().linkState == 8; }));
    EXPECT_NE(RunCtl({"status"}).find("link=failed"), std::string::npos);
    RunCtl({"ap", "set", "Home", "Security=Open", "Hidden=1"});
    EXPECT_NE(RunCtl({"ap", "list"}).find("security=Open cipher=None"), std::string::npos);
    // Each setting is valid in some network, but the combination is not: WPA2PSK cannot use WEP,
    // and 802.11b on the next line has no channel 44.
    RunCtl({"ap", "set", "Home", "Security=WPA2PSK", "Cipher=WEP", "Key=home-pass-3"}, 1);
    RunCtl({"ap", "set", "Home", "Standard=b", "Channel=44"}, 1);

    m_lib.QNWL_Disconnect();
    // The space after the equals sign matters: it shows that the name is empty and the next field
    // follows.
    EXPECT_NE(RunCtl({"status"}).find("ap= "), std::string::npos) << "no access point after the link drops";
    // Home is 802.11g and so limited to 2.4 GHz channels; Lab is 802.11a and limited to 5 GHz.
    // Channel 36 fails for Home and 6 for Lab, while 40 suits Lab.
    RunCtl({"ap", "move", "Home", "36"}, 1);
    RunCtl({"ap", "move", "Lab", "6"}, 1);
    RunCtl({"ap", "move", "Lab", "40"});

    const std::vector<std::string> lines = JournalLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "qnsimctl ap move Lab 40 -> ok"), lines.end());
    // `std::find` compares whole lines, so the entry for a refused command must end at the colon,
    // with no reason after it.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "qnsimctl ap move Home 36 -> error:"), lines.end());
}

} // namespace
