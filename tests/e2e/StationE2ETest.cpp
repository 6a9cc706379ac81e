// The real program on the station side: the active stored profile connects
// at start with its security kind, a wrong key ends disconnected, the link
// roams to a stronger access point and a rejected identity brings the prompt,
// all seen from the journal, the world's link and the program's log.
#include "Harness.h"

#include "tests/support/NamedCases.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace e2e;

namespace {

// A world that reaches 5 GHz, with an open, a WEP, a WPA2-PSK and a PEAP
// network, and a stored profile for each, none active yet.
testsupport::ScenarioBuilder StationWorld()
{
    // Each test starts from this world and sets on top only what it varies, such as Active to 1 or
    // a wrong key, so the keys here and in the profiles must agree for a connection to succeed.
    testsupport::ScenarioBuilder world;
    // CorpNet sits on channel 36, in the 5 GHz band, so the adapter's bands need the "a" beside
    // "b" and "g".
    world.FastWorld().Set("World", "Admin", "1").Set("World", "SignalJitter", "0").Set("Adapter", "Bands", "abg");
    // Returns the builder so that a call can be continued with settings only one kind of network
    // has, such as a key. Those calls must spell out the full section: ap("Wep", ...) fills
    // "AP.Wep".
    const auto ap = [&](const char *name, const char *ssid, const char *bssid, const char *channel,
                        const char *security) -> testsupport::ScenarioBuilder & {
        const std::string section = std::string("AP.") + name;
        return world.Set(section, "SSID", ssid)
            .Set(section, "BSSID", bssid)
            .Set(section, "Channel", channel)
            .Set(section, "Signal", "-55")
            .Set(section, "Security", security);
    };
    ap("Open", "OpenCafe", "02:00:00:00:05:01", "1", "Open");
    ap("Wep", "OldWep", "02:00:00:00:05:02", "6", "WEP").Set("AP.Wep", "Key", "abcde").Set("AP.Wep", "Standard", "g");
    ap("Psk", "HomePsk", "02:00:00:00:05:03", "11", "WPA2PSK").Set("AP.Psk", "Key", "home-pass-1");
    // The EapUser entry holds the method, identity and password, the same three values that
    // Profile.Corp gives below as PEAP, alice and alice-pw.
    ap("Corp", "CorpNet", "02:00:00:00:05:04", "36", "WPA2")
        .Set("AP.Corp", "Standard", "a")
        .Add("AP.Corp", "EapUser", "PEAP,alice,alice-pw");

    // An open network's profile names no security, cipher or key.
    world.Set("Profile.Cafe", "SSID", "OpenCafe").Set("Profile.Cafe", "Active", "0");
    world.Set("Profile.Wep", "SSID", "OldWep")
        .Set("Profile.Wep", "Security", "WEP")
        .Set("Profile.Wep", "Key", "abcde")
        .Set("Profile.Wep", "Active", "0");
    world.Set("Profile.Home", "SSID", "HomePsk")
        .Set("Profile.Home", "Security", "WPA2PSK")
        .Set("Profile.Home", "Cipher", "AES")
        .Set("Profile.Home", "Key", "home-pass-1")
        .Set("Profile.Home", "Active", "0");
    world.Set("Profile.Corp", "SSID", "CorpNet")
        .Set("Profile.Corp", "Security", "WPA2")
        .Set("Profile.Corp", "Cipher", "AES")
        .Set("Profile.Corp", "Method", "PEAP")
        .Set("Profile.Corp", "Identity", "alice")
        .Set("Profile.Corp", "Password", "alice-pw")
        .Set("Profile.Corp", "Active", "0");
    return world;
}

// Builds the journal's text for one callback. Callback(kLinkUp, "Home", "HomePsk") gives: callback
// 0x00000006 LINK_UP profile="Home" ssid="HomePsk". The closing quotes keep a name from matching a
// longer one that starts the same.
std::string Callback(const char *code, const std::string &profile, const std::string &ssid)
{
    return std::string("callback ") + code + " profile=\"" + profile + "\" ssid=\"" + ssid + "\"";
}
// Number and name together, spelled as the journal writes them; the tests compare text, so a
// change in either part breaks the match.
const char *const kLinkUp = "0x00000006 LINK_UP";
const char *const kLinkDown = "0x00000004 LINK_DOWN";
const char *const kPortSecured = "0x00000020 PORT_SECURED";
const char *const kMediaConnect = "0x0000001D MEDIA_CONNECT";
const char *const kRejected = "0x00000010 CLIENT_IDENTITY_REJECTED";

// The journal's lines whose body (the text after the time stamp) starts with `start`.
std::vector<std::string> Lines(const std::string &journal, const std::string &start)
{
    std::vector<std::string> found;
    std::istringstream in(journal);
    for (std::string line; std::getline(in, line);) {
        // Only the first blank separates the stamp from the body. A line without one is skipped,
        // and a line ending in it is harmless, since compare accepts a start position equal to the
        // length.
        const size_t blank = line.find(' ');
        if (blank != std::string::npos && line.compare(blank + 1, start.size(), start) == 0)
            found.push_back(line.substr(blank + 1));
    }
    return found;
}

class E2EStation : public ProgramTest {
protected:
    // What `qnsimctl link` answers; empty while the world cannot be reached.
    std::string Link()
    {
        // A failed command counts as no answer, so a caller that polls simply tries again while
        // the program is still starting.
        if (SimCtl({"link"}) != 0)
            return {};
        return ReadFile(LogFile("qnsimctl.log"));
    }

    bool WaitForLink(const std::string &text, std::chrono::milliseconds timeout)
    {
        // Each poll asks the world anew through Link(). An empty answer contains no text to find,
        // so it only prolongs the wait until the timeout.
        return testsupport::WaitUntil([&] { return Link().find(text) != std::string::npos; }, timeout, {.poll = 100ms});
    }

    // Reads the whole file at each call, so two calls may see different lengths while the program
    // runs; checks that belong together should share one copy.
    std::string Journal() const { return ReadFile(folder.Journal()); }
};

// One row for each security kind. The profile is used both as the suffix of the scenario's section
// and as the name expected in the journal, and record is compared character by character.
struct ActiveCase {
    const char *name;
    const char *profile;
    const char *ssid;
    const char *bssid;
    // The record the library is given, after the profile's name.
    const char *record;
    bool secured; // the world reports the port secured (every kind but open)
};
QN_CASE_PRINTS_ITS_NAME(ActiveCase)

const ActiveCase kActiveCases[] = {
    {"Open", "Cafe", "OpenCafe", "02:00:00:00:05:01", "ssid=\"OpenCafe\", type=1, auth=0, encry=1, key=}", false},
    {"Wep", "Wep", "OldWep", "02:00:00:00:05:02", "ssid=\"OldWep\", type=1, auth=0, encry=0, key=********}", true},
    {"Wpa2Psk", "Home", "HomePsk", "02:00:00:00:05:03", "ssid=\"HomePsk\", type=1, auth=7, encry=6, key=********}",
     true},
    {"Peap", "Corp", "CorpNet", "02:00:00:00:05:04",
     "ssid=\"CorpNet\", type=1, auth=6, encry=6, key=, eap=0, id=\"alice\", password=********}", true},
};

class E2EStationActive : public E2EStation, public ::testing::WithParamInterface<ActiveCase> {};

TEST_P(E2EStationActive, TheActiveProfileConnectsAtStartWithItsSecurity)
{
    const ActiveCase &c = GetParam();
    // Only this case's profile becomes active; the other three stay at 0, so the first record in
    // the journal must be this one's.
    folder.WriteScenario(StationWorld().Set(std::string("Profile.") + c.profile, "Active", "1").Text());
    Process program(folder, {"-s"}, LogFile("program.log"));

    ASSERT_TRUE(WaitForText(folder.Journal(), Callback(kLinkUp, c.profile, c.ssid), kStart)) << program.Log();
    const std::vector<std::string> records = Lines(Journal(), "QNWL_SetWLANProfile(");
    ASSERT_FALSE(records.empty());
    // The record brings its own closing brace. For Cafe the whole line is:
    // QNWL_SetWLANProfile({name="Cafe", ssid="OpenCafe", type=1, auth=0, encry=1, key=}). As the
    // match is exact, a key or password written in clear instead of as asterisks fails it.
    EXPECT_EQ(records.front(), std::string("QNWL_SetWLANProfile({name=\"") + c.profile + "\", " + c.record + ")");
    // The port is reported secured, if at all, before the media connects.
    ASSERT_TRUE(WaitForText(folder.Journal(), Callback(kMediaConnect, c.profile, c.ssid), kStart));
    // Checks both ways: the secured kinds must have the callback and the open one must not. Its
    // absence means something only because the media connect, which comes later, has been waited
    // for.
    EXPECT_EQ(Journal().find(Callback(kPortSecured, c.profile, c.ssid)) != std::string::npos, c.secured);
    EXPECT_TRUE(WaitForLink(std::string("state=connected"), kStart)) << Link();
    EXPECT_NE(Link().find(std::string("bssid=") + c.bssid), std::string::npos) << Link();
    // The program hears of it and the link status shows the channel.
    EXPECT_TRUE(WaitForText(folder.Journal(), "MSG_CONNECT_COMPLETE", kStart));
    EXPECT_TRUE(program.WaitForLog("DisplayChannel : m_strChannel = ", kStart)) << program.Log();

    PostExit(program);
}

// A further security kind needs a row in kActiveCases and also its access point and profile in
// StationWorld().
INSTANTIATE_TEST_SUITE_P(SecurityKinds, E2EStationActive, ::testing::ValuesIn(kActiveCases), testsupport::CaseName{});

TEST_F(E2EStation, AWrongKeyEndsDisconnected)
{
    // Only the profile's key changes; the access point keeps home-pass-1, so the two sides no
    // longer agree.
    folder.WriteScenario(
        StationWorld().Set("Profile.Home", "Key", "wrong-pass-1").Set("Profile.Home", "Active", "1").Text());
    Process program(folder, {"-s"}, LogFile("program.log"));

    ASSERT_TRUE(WaitForText(folder.Journal(), Callback(kLinkDown, "Home", "HomePsk"), kStart)) << program.Log();
    EXPECT_TRUE(WaitForLink("state=failed", kStart)) << Link();
    EXPECT_TRUE(program.WaitForLog(">>QS_CBS_AU_STATUS_LINK_DOWN<<", kStart)) << program.Log();
    // Taken after the failure has shown in the journal. Read earlier, the two absences below would
    // hold merely because nothing had happened yet.
    const std::string journal = Journal();
    EXPECT_EQ(journal.find(Callback(kPortSecured, "Home", "HomePsk")), std::string::npos) << "no keys agreed";
    EXPECT_EQ(journal.find("MSG_CONNECT_COMPLETE"), std::string::npos);

    PostExit(program);
}

TEST_F(E2EStation, TheLinkRoamsToAStrongerAccessPointOfItsNetwork)
{
    // Two open access points share one SSID. At -60 against -80 Hall is the stronger, so the link
    // is expected there first.
    folder.WriteScenario(StationWorld()
                             .Set("AP.Hall", "SSID", "Office")
                             .Set("AP.Hall", "BSSID", "02:00:00:00:06:01")
                             .Set("AP.Hall", "Channel", "1")
                             .Set("AP.Hall", "Signal", "-60")
                             .Set("AP.Hall", "Security", "Open")
                             .Set("AP.Desk", "SSID", "Office")
                             .Set("AP.Desk", "BSSID", "02:00:00:00:06:02")
                             .Set("AP.Desk", "Channel", "11")
                             .Set("AP.Desk", "Signal", "-80")
                             .Set("AP.Desk", "Security", "Open")
                             .Set("Profile.Office", "SSID", "Office")
                             .Set("Profile.Office", "Active", "1")
                             .Text());
    Process program(folder, {"-s"}, LogFile("program.log"));
    ASSERT_TRUE(WaitForLink("bssid=02:00:00:00:06:01", kStart)) << Link();
    ASSERT_TRUE(program.WaitForLog("DisplayChannel : m_strChannel = 1 (2412 MHz)", kStart)) << program.Log();

    // The first connection has already written the same link-up text, so the length so far marks
    // where the search for a second one begins.
    const size_t before = Journal().size();
    // Raises Desk from -80 to -40, 20 above Hall's -60, while the program is connected.
    ASSERT_EQ(SimCtl({"ap", "set", "Desk", "Signal=-40"}), 0) << ReadFile(LogFile("qnsimctl.log"));
    ASSERT_TRUE(WaitForLink("bssid=02:00:00:00:06:02", kStart)) << Link();
    EXPECT_NE(Link().find("channel=11"), std::string::npos) << Link();
    // The program's link status follows to the new channel.
    EXPECT_TRUE(program.WaitForLog("DisplayChannel : m_strChannel = 11 (2462 MHz)", kStart)) << program.Log();
    EXPECT_NE(Journal().find(Callback(kLinkUp, "Office", "Office"), before), std::string::npos)
        << Journal().substr(before);

    PostExit(program);
}

TEST_F(E2EStation, ARejectedIdentityBringsThePrompt)
{
    // The identity alice stays known to the access point; only the password differs from alice-pw.
    folder.WriteScenario(
        StationWorld().Set("Profile.Corp", "Password", "wrong-pw").Set("Profile.Corp", "Active", "1").Text());
    Process program(folder, {"-s"}, LogFile("program.log"));

    ASSERT_TRUE(WaitForText(folder.Journal(), Callback(kRejected, "Corp", "CorpNet"), kStart)) << program.Log();
    EXPECT_TRUE(program.WaitForLog("[QnUI] --> TFormMain::ShowInvalidIdPwd", kStart)) << program.Log();
    EXPECT_EQ(Journal().find(Callback(kPortSecured, "Corp", "CorpNet")), std::string::npos);
    const std::string link = Link();
    // Also guards the next check: an empty answer has no state=connected either and would pass it,
    // but fails here.
    EXPECT_NE(link.find("profile=\"Corp\""), std::string::npos) << link;
    EXPECT_EQ(link.find("state=connected"), std::string::npos) << link;

    PostExit(program);
}

} // namespace
