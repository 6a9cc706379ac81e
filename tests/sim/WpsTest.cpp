// WPS runs of the station against the world's access points and enrollees:
// as enrollee by push button and PIN, as registrar of an access point, as
// external registrar of an enrollee, the adapter's own button and every way
// a run is stopped. The sequences are read from the run's recorded history,
// never sampled.
#include "SimFixture.h"

#include "sim/world/Radio.h"

#include <algorithm>
#include <memory>
#include <utility>

using namespace simtest;

namespace {

// The world of these tests: a walk time that ends failing runs soon, a short
// hold, and steps a few milliseconds apart.
std::string World(int walkMs = 1500, int stepMs = 5)
{
    // The three Wps keys must come before the first [AP.…] header: they are appended directly to
    // kFastTiming and so belong to the section that text leaves open, while the raw string below
    // opens sections of its own.
    return std::string(kFastTiming) + "WpsWalkMs=" + std::to_string(walkMs) + "\nWpsStepMs=" + std::to_string(stepMs) +
           "\nWpsHoldMs=40\n" + R"(
[AP.Home]
SSID=QuenorHome
BSSID=00:11:22:33:44:55
Channel=6
Security=WPA2PSK
Cipher=AES
Key=quenor-home-2026
WPS=1
WPSPin=12345670
UUID=home-uuid
[AP.Lobby]
SSID=QuenorLobby
BSSID=00:11:22:33:44:66
Channel=1
Security=Open
WPS=1
WPSRegistrar=0
[AP.Plain]
SSID=NoWps
Channel=11
Security=Open
[Enrollee.Printer]
MAC=00:AA:BB:CC:DD:01
Model=Quenor Printer
PIN=87654325
[Enrollee.Camera]
MAC=00:AA:BB:CC:DD:02
Model=Quenor Camera
Method=PBC
)";
}

// The default world, with 1500 ms of walk time and 5 ms steps, for tests in which no button press
// has to stand for long.
const std::string kWpsWorld = World();
// A press, and a run looking for its peer, last the walk time: where the
// test presses a button around the run, through qnsimctl, no walk may run
// out however long a loaded machine takes.
constexpr int kLongWalkMs = 120000;
// These two must equal the BSSID lines of [AP.Home] and [AP.Lobby] in World(); a PIN run is aimed
// at its access point by this address alone, its SSID being left empty.
constexpr BYTE kHome[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
constexpr BYTE kLobby[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x66};

// The steps of an enrollee's exchange from the search on, up to `last`.
std::vector<ULONG> EnrolleeSteps(ULONG last)
{
    // The search status stands outside the loop, so `last` has to be one of the statuses listed
    // below. Any other value, the search itself included, never meets the break and gives the full
    // list of sixteen.
    std::vector<ULONG> steps{STATUS_WPS_SCAN_AP};
    for (ULONG st :
         {STATUS_WPS_START_ASSOC, STATUS_WPS_LINK_UP, STATUS_WPS_EAPOL_START_SENT, STATUS_WPS_EAP_RSP_ID_SENT,
          STATUS_WPS_EAP_REQ_START_RECEIVED, STATUS_WPS_EAP_M1_SENT, STATUS_WPS_EAP_M2_RECEIVED, STATUS_WPS_EAP_M3_SENT,
          STATUS_WPS_EAP_M4_RECEIVED, STATUS_WPS_EAP_M5_SENT, STATUS_WPS_EAP_M6_RECEIVED, STATUS_WPS_EAP_M7_SENT,
          STATUS_WPS_EAP_M8_RECEIVED, STATUS_WPS_EAP_RSP_DONE_SENT, STATUS_WPS_EAP_CONFIGURED}) {
        // Pushed before the comparison, so `last` is part of the result: with
        // STATUS_WPS_EAP_M1_SENT the list ends after seven entries, M1 included.
        steps.push_back(st);
        if (st == last)
            break;
    }
    return steps;
}

// Takes the list by value and appends to its own copy, which lets a table row add a failing end to
// a regular beginning: EnrolleeSteps up to M4 received gives ten statuses, and the mismatch and
// the failure make it twelve.
std::vector<ULONG> Then(std::vector<ULONG> steps, std::initializer_list<ULONG> more)
{
    steps.insert(steps.end(), more);
    return steps;
}

// Builds the request for a PIN run. The PIN field holds eight bytes without a terminator, and a
// null bssid leaves the address all zero, naming no access point.
WPS_MODE PinMode(const char *pin, const BYTE *bssid, UCHAR config = WPS_CONFIG_ENROLLEE)
{
    WPS_MODE mode{};
    mode.WpsMode = WPS_MODE_PIN;
    mode.ConfigMode = config;
    const size_t n = std::strlen(pin);
    // A four-digit PIN goes into the last four bytes behind four 0xFF bytes, which mark it as
    // short: "1234" becomes FF FF FF FF 31 32 33 34.
    if (n == 4) {
        std::memset(mode.PIN, 0xFF, 4);
        std::memcpy(mode.PIN + 4, pin, 4);
    } else {
        // At most eight characters are taken. A text of another length below eight would keep zero
        // bytes at its end from the initialisation above.
        std::memcpy(mode.PIN, pin, std::min<size_t>(n, 8));
    }
    if (bssid)
        std::memcpy(mode.Bssid, bssid, 6);
    return mode;
}

// A push-button request carries no PIN and no address: which peer it finds depends on whose button
// is pressed, not on the caller.
WPS_MODE PbcMode(UCHAR config = WPS_CONFIG_ENROLLEE)
{
    WPS_MODE mode{};
    mode.WpsMode = WPS_MODE_PBC;
    mode.ConfigMode = config;
    return mode;
}

// Fills a credential whose SSID and key are delimited by their length fields, not by a terminator.
// Both texts must fit the arrays of WPS_CREDENTIAL, as the copies go by the size of the text
// alone.
WPS_CREDENTIAL MakeCredential(const std::string &ssid, ULONG auth, ULONG encr, const std::string &key)
{
    WPS_CREDENTIAL c{};
    c.SsidLength = static_cast<ULONG>(ssid.size());
    std::memcpy(c.SSID, ssid.data(), ssid.size());
    c.AuthType = auth;
    c.EncrType = encr;
    c.KeyIndex = 1;
    c.KeyLength = static_cast<ULONG>(key.size());
    std::memcpy(c.Key, key.data(), key.size());
    return c;
}

// Reads exactly SsidLength bytes, since MakeCredential and the library's profiles give the name by
// length and a terminator cannot be counted on.
std::string SsidOf(const WPS_CREDENTIAL &c)
{
    return std::string(reinterpret_cast<const char *>(c.SSID), c.SsidLength);
}

class Wps : public SimTest {
protected:
    // The status as the program sees it through the library. It can carry the WPS_STATUS_PIN_RUN
    // bit on top of the plain code, so after a PIN run an exact comparison belongs on History()
    // instead.
    ULONG WpsStatus()
    {
        ULONG st = 0;
        m_lib.QNWL_QueryWPSStatus(&st);
        return st;
    }

    // Every status the world's run took, as it recorded them.
    static std::vector<ULONG> History() { return sim::World::Instance().Lock()->wps.history; }
    // Reads the world directly, past the library. The lock is held just for this expression, so a
    // caller polling it leaves the world's thread free to go on between two looks.
    static bool Running() { return sim::World::Instance().Lock()->wps.running; }
    // Waits until the run is over (its last status taken).
    bool WaitForEnd(int ms = 30000)
    {
        // Also true at once when no run has begun. Callers therefore let QNWL_SetWPSMode succeed
        // first and count on the run being marked as running by the time that call returns.
        return WaitFor([] { return !Running(); }, ms);
    }

    // Looks an access point up by its section name, "Home" for [AP.Home], and returns null when
    // the world has none. The result points at the fixture's copy, so it stays readable after the
    // lock is gone, but the next successful lookup overwrites it: use one before asking for
    // another.
    const sim::AccessPointConf *Ap(const std::string &name)
    {
        auto world = sim::World::Instance().Lock();
        for (const sim::ApState &ap : world->aps)
            if (ap.conf.name == name) {
                m_apCopy = ap.conf;
                return &m_apCopy;
            }
        return nullptr;
    }

    // The station connected to Home with an address.
    void ConnectHome()
    {
        // The key is read from the world's current state rather than repeated here, so this keeps
        // working when the scenario text changes its key.
        WLANPROFILE p =
            MakeProfile("QuenorHome", Ndis802_11AuthModeWPA2PSK, Ndis802_11Encryption3Enabled, Ap("Home")->key);
        ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&p), QNWL_ERROR_SUCCESS);
        // The external registrar refuses to start without a link, so the tests that use it must
        // not go on before the station is really connected.
        ASSERT_TRUE(WaitForAddress());
    }

    sim::AccessPointConf m_apCopy;
};

// The run starts before any button is pressed and the press follows, so that the history has to
// show the waiting status between the search and the association.
TEST_F(Wps, APushButtonRunWaitsForTheButtonAndBringsTheCredentials)
{
    UseScenario(World(kLongWalkMs));
    StartLibrary();
    ASSERT_EQ(m_lib.QNWL_SetWPSMode(PbcMode()), QNWL_ERROR_SUCCESS);
    // The press must not come before this status is seen: a run that found the button at its first
    // look would skip STATUS_WPS_PBC_NO_AP, and the history expected below would not match.
    ASSERT_TRUE(WaitFor([&] { return WpsStatus() == STATUS_WPS_PBC_NO_AP; })) << "no button pressed yet";
    std::string out;
    ASSERT_EQ(Ctl({"wps", "Home"}, &out), 0) << out;
    ASSERT_TRUE(WaitFor([&] { return WpsStatus() == STATUS_WPS_EAP_CONFIGURED; }));
    std::vector<ULONG> expected = EnrolleeSteps(STATUS_WPS_EAP_CONFIGURED);
    // The fruitless search is recorded once, however long the wait for the button was, so one
    // status is put in at index 1, between STATUS_WPS_SCAN_AP and STATUS_WPS_START_ASSOC, which
    // makes seventeen in all.
    expected.insert(expected.begin() + 1, STATUS_WPS_PBC_NO_AP);
    EXPECT_EQ(History(), expected) << "the run passes through every step once, in order";
    WPS_PROFILE p{};
    ASSERT_EQ(m_lib.QNWL_QueryWPSProfile(&p), QNWL_ERROR_SUCCESS);
    ASSERT_EQ(p.ProfileCnt, 1u);
    EXPECT_EQ(SsidOf(p.Profile[0]), "QuenorHome");
    EXPECT_EQ(p.Profile[0].AuthType, WPS_AUTHTYPE_WPA2PSK);
    EXPECT_EQ(p.Profile[0].EncrType, WPS_ENCRTYPE_AES);
    EXPECT_EQ(std::string(p.Profile[0].Key, p.Profile[0].KeyLength), "quenor-home-2026");
    UCHAR channel = 0;
    ASSERT_EQ(m_lib.QNWL_QueryWPSAPChannel(&channel), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(channel, 6);
    EXPECT_TRUE(JournalHas("wps station status 15 EAP_CONFIGURED"));
    // A run that has ended keeps showing its last status; this call is what brings it back to
    // STATUS_WPS_NOTUSED.
    ASSERT_EQ(m_lib.QNWL_WPSDisconnect(), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(WpsStatus(), STATUS_WPS_NOTUSED);
}

// Both rows expect the same shape of history: the search, one status saying what is wrong with the
// buttons, and the failure. No association is ever started, since there is no single access point
// to join.
TEST_F(Wps, APushButtonRunEndsAtTheWalkTimeWithoutExactlyOneButton)
{
    // Buttons pressed before the run: an overlap fails the session at once.
    struct Row {
        const char *name;
        std::vector<std::string> pressed;
        ULONG shown;
    };
    const Row rows[] = {{"no access point pressed", {}, STATUS_WPS_PBC_NO_AP},
                        {"two pressed overlap", {"Home", "Lobby"}, STATUS_WPS_PBC_TOO_MANY_AP}};
    // The first press must still stand when the second is made and the run
    // looks, each a qnsimctl away; the run then lasts the walk time too.
    // Without a press nothing needs to stand: the short walk.
    constexpr int kWalkMs = 8000;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        UseScenario(row.pressed.empty() ? World() : World(kWalkMs));
        StartLibrary();
        for (const std::string &ap : row.pressed)
            ASSERT_EQ(Ctl({"wps", ap}), 0);
        ASSERT_EQ(m_lib.QNWL_SetWPSMode(PbcMode()), QNWL_ERROR_SUCCESS);
        // The limit is the longer walk time plus 30 seconds, 38000 ms, and serves the row with the
        // short walk as well.
        ASSERT_TRUE(WaitForEnd(kWalkMs + 30000));
        EXPECT_EQ(History(), (std::vector<ULONG>{STATUS_WPS_SCAN_AP, row.shown, STATUS_WPS_EAP_FAILED}));
        EXPECT_EQ(WpsStatus(), STATUS_WPS_EAP_FAILED) << "the end stays until the next run";
    }
}

// Shows at which message each wrong PIN is noticed. The PIN is proved in two halves, the first
// with M4 and the second with M6, so the place where the history breaks off tells which half was
// wrong.
TEST_F(Wps, APinRunEndsWhereThePinOrTheAccessPointFailsIt)
{
    struct Row {
        const char *name;
        const char *pin;
        const BYTE *ap;
        // The whole history expected of the run, its end included, in plain codes without the PIN
        // bit.
        std::vector<ULONG> history;
        // The PIN its user types into the access point first (qnsimctl ap set).
        const char *typed = nullptr;
    };
    // Home's PIN is 12345670. 12355670 splits into 1235 and 5670, so the first half differs and
    // the run ends after M4; 12345678 splits into 1234 and 5678, so it passes M4 and ends after
    // M6. A four-digit PIN against an eight-digit one, either way round, already fails at the
    // first half.
    const Row rows[] = {
        {"right PIN", "12345670", kHome, EnrolleeSteps(STATUS_WPS_EAP_CONFIGURED)},
        {"wrong first half", "12355670", kHome,
         Then(EnrolleeSteps(STATUS_WPS_EAP_M4_RECEIVED), {STATUS_WPS_PASSWORD_MISMATCH, STATUS_WPS_EAP_FAILED})},
        {"wrong second half", "12345678", kHome,
         Then(EnrolleeSteps(STATUS_WPS_EAP_M6_RECEIVED), {STATUS_WPS_PASSWORD_MISMATCH, STATUS_WPS_EAP_FAILED})},
        {"four digits against eight", "1234", kHome,
         Then(EnrolleeSteps(STATUS_WPS_EAP_M4_RECEIVED), {STATUS_WPS_PASSWORD_MISMATCH, STATUS_WPS_EAP_FAILED})},
        {"access point without a registrar", "12345670", kLobby,
         Then(EnrolleeSteps(STATUS_WPS_EAP_M1_SENT), {STATUS_WPS_EAP_M2D_RECEIVED, STATUS_WPS_EAP_FAILED})},
        {"the shown PIN typed into the access point", "04921739", kHome, EnrolleeSteps(STATUS_WPS_EAP_CONFIGURED),
         "04921739"},
        {"four digits typed into the access point", "0492", kHome, EnrolleeSteps(STATUS_WPS_EAP_CONFIGURED), "0492"},
        {"eight digits against four typed", "04921739", kHome,
         Then(EnrolleeSteps(STATUS_WPS_EAP_M4_RECEIVED), {STATUS_WPS_PASSWORD_MISMATCH, STATUS_WPS_EAP_FAILED}),
         "0492"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Loaded anew for each row, since a PIN typed into Home for one row must not be met by the
        // next.
        UseScenario(kWpsWorld);
        StartLibrary();
        // Changes the access point's own PIN before the run starts; a row without a typed PIN
        // keeps the one from the scenario.
        if (row.typed) {
            std::string out;
            ASSERT_EQ(Ctl({"ap", "set", "Home", std::string("WPSPin=") + row.typed}, &out), 0) << out;
        }
        ASSERT_EQ(m_lib.QNWL_SetWPSMode(PinMode(row.pin, row.ap)), QNWL_ERROR_SUCCESS);
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(History(), row.history);
        // Tested as a mask because the bit comes on top of the run's last status, and it must
        // still be there after the run has ended.
        EXPECT_TRUE(WpsStatus() & WPS_STATUS_PIN_RUN);
        // The PIN must not appear in the journal. It is written as eight stars for every row, also
        // for those that pass only four digits.
        EXPECT_TRUE(JournalHas("QNWL_SetWPSMode({mode=0x10000000, pin=********, ssid=\"\", bssid=" +
                               sim::MacText(row.ap) + ", config=1})"));
    }
}

// What the looks of the test below saw: the run's status and the link the
// station reports, once for each change. Kept under the world's lock.
struct RunLooks {
    std::vector<std::pair<ULONG, ULONG>> seen;
    // Set by the first look that finds the run going and never cleared. Until then "not running"
    // means not yet begun; only afterwards does it mean ended.
    bool started = false;
    bool over = false;
};

// One look, on the world's own thread, at the run and the link under one lock
// of the world; the next is queued a millisecond on until the run is over.
// The world's thread takes its tasks in the order they fall due (in the order
// queued when due together), and each step of the run queues the next at
// least a step's time on (a few milliseconds): a look comes between every two
// steps, however long the machine keeps any thread waiting.
void LookAtTheRun(const std::shared_ptr<RunLooks> &looks)
{
    sim::World &world = sim::World::Instance();
    {
        // The status and the link are taken from the same locked state, so each pair belongs to
        // one moment. The block ends the lock before the next look is queued.
        auto state = world.Lock();
        WLAN_STATUS st{};
        world.FillStatus(*state, st);
        looks->started = looks->started || state->wps.running;
        if (looks->started &&
            (looks->seen.empty() || looks->seen.back() != std::make_pair(state->wps.status, st.status)))
            looks->seen.emplace_back(state->wps.status, st.status);
        // Set after the pair above was stored, so the run's final status is already in `seen` when
        // a reader finds `over` true.
        looks->over = looks->started && !state->wps.running;
        if (looks->over)
            return;
    }
    // The queued task holds its own share of the looks, so they outlive a test body that leaves
    // early on a failed assertion.
    world.Schedule(1, [looks] { LookAtTheRun(looks); });
}

// Uses a PIN whose second half is wrong: the run gets as far as M6 and then fails, so the test
// sees the link come up, hold through the mismatch and go with the failure.
TEST_F(Wps, ThePinRunsLinkStandsFromLinkUpToItsEnd)
{
    UseScenario(World(1500, 30));
    StartLibrary();
    const auto looks = std::make_shared<RunLooks>();
    // This first look is made on the test's thread while there is no run yet. It records nothing
    // and queues the next one, so the looks are already going when the request below starts the
    // run.
    LookAtTheRun(looks);
    ASSERT_EQ(m_lib.QNWL_SetWPSMode(PinMode("12345678", kHome)), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitFor([&] {
        // `over` is written on the world's thread, so it is read under the lock even though the
        // state itself is not used here.
        auto state = sim::World::Instance().Lock();
        return looks->over;
    })) << "the run's end, looked at";
    std::vector<std::pair<ULONG, ULONG>> seen;
    {
        auto state = sim::World::Instance().Lock();
        seen = looks->seen;
    }
    // One status can stand in several neighbouring pairs when the link changes while the status
    // stays, so repeats are folded together before the comparison with the history.
    std::vector<ULONG> statuses;
    for (const auto &look : seen)
        if (statuses.empty() || statuses.back() != look.first)
            statuses.push_back(look.first);
    ASSERT_EQ(statuses, History()) << "every step of the run looked at";
    bool linked = false;
    // `linked` stays true once STATUS_WPS_LINK_UP is seen. The search and the start of the
    // association must thus show no link, every status from link up to the password mismatch a
    // connected one, and only the final failure a disconnected one again.
    for (const auto &[wps, link] : seen) {
        linked = linked || wps == STATUS_WPS_LINK_UP;
        const bool over = wps == STATUS_WPS_EAP_FAILED;
        SCOPED_TRACE("status " + std::to_string(wps));
        EXPECT_EQ(link, linked && !over ? QnStatus_Connected : QnStatus_Disconnected);
    }
}

// The first request carries a wrong PIN and the second the right one, so anything left over from
// the first run would show either as extra statuses or as a mismatch.
TEST_F(Wps, ANewRequestRestartsTheRunCleanly)
{
    // Steps 100 ms apart leave time to interrupt: after M2 the first run still has M3, M4, M5 and
    // M6 before it, at least 400 ms, until its wrong second half ends it.
    UseScenario(World(3000, 100));
    StartLibrary();
    ASSERT_EQ(m_lib.QNWL_SetWPSMode(PinMode("12345678", kHome)), QNWL_ERROR_SUCCESS);
    // The run's own record says it reached M2: a loaded machine may look at
    // the status only after that step has passed.
    ASSERT_TRUE(WaitFor([] {
        // Kept in a variable because History() returns a new copy at each call, and both iterators
        // must come from the same one.
        const std::vector<ULONG> steps = History();
        return std::find(steps.begin(), steps.end(), STATUS_WPS_EAP_M2_RECEIVED) != steps.end();
    }));
    ASSERT_EQ(m_lib.QNWL_SetWPSMode(PinMode("12345670", kHome)), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitForEnd(30000));
    EXPECT_EQ(History(), EnrolleeSteps(STATUS_WPS_EAP_CONFIGURED)) << "nothing of the first run is left";
}

// Each of these calls has to stop a push-button run that is still waiting for its button, and to
// leave the status unused rather than failed.
TEST_F(Wps, EveryStopPathEndsARun)
{
    struct Row {
        const char *name;
        std::function<int(Library &)> stop;
    };
    const Row rows[] = {
        {"QNWL_WPSDisconnect", [](Library &l) { return l.QNWL_WPSDisconnect(); }},
        {"QNWL_Disconnect", [](Library &l) { return l.QNWL_Disconnect(); }},
        {"QNWL_WlanDisconnect", [](Library &l) { return l.QNWL_WlanDisconnect(); }},
        {"QNWL_StopAuth", [](Library &l) { return l.QNWL_StopAuth(); }},
        {"QNWL_SetAuthMode(0)", [](Library &l) { return l.QNWL_SetAuthMode(0); }},
        {"QNWL_WriteWPSFlag(0)", [](Library &l) { return l.QNWL_WriteWPSFlag(FALSE); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        UseScenario(kWpsWorld);
        StartLibrary();
        ASSERT_EQ(m_lib.QNWL_SetWPSMode(PbcMode()), QNWL_ERROR_SUCCESS);
        ASSERT_TRUE(WaitFor([&] { return WpsStatus() == STATUS_WPS_PBC_NO_AP; }));
        EXPECT_EQ(row.stop(m_lib), QNWL_ERROR_SUCCESS);
        // Checked without waiting: the run must already be over when the stopping call returns.
        EXPECT_FALSE(Running());
        EXPECT_EQ(WpsStatus(), STATUS_WPS_NOTUSED);
        // A button pressed now finds no run to join.
        ASSERT_EQ(Ctl({"wps", "Home"}), 0);
        // Counted after the press and then watched for 100 ms, room for twenty of the 5 ms steps,
        // in which a run still alive would have joined Home and added to the history.
        const size_t steps = History().size();
        EXPECT_FALSE(WaitFor([&] { return History().size() != steps; }, 100));
    }
}

// The press at the adapter does two things: it is reported to the program once, and it starts an
// exchange of the driver's own without any QNWL_SetWPSMode.
TEST_F(Wps, TheAdaptersButtonIsOnePressAndRunsTheDriversOwnExchange)
{
    UseScenario(World(kLongWalkMs));
    StartLibrary();
    // Starts at 1 so that the 0 expected below must have been written by the query.
    ULONG pressed = 1;
    ASSERT_EQ(m_lib.QNWL_QueryWPSHwPbc(&pressed), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(pressed, 0u);
    std::string out;
    ASSERT_EQ(Ctl({"wps", "adapter"}, &out), 0) << out;
    ASSERT_EQ(m_lib.QNWL_QueryWPSHwPbc(&pressed), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(pressed, 1u);
    // The query before this one consumed the press, so a program that polls sees each press a
    // single time.
    ASSERT_EQ(m_lib.QNWL_QueryWPSHwPbc(&pressed), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(pressed, 0u);
    // The utility clears the station's link as it follows the press; the
    // driver's run goes on and joins the AP whose button is pressed.
    EXPECT_EQ(m_lib.QNWL_WlanDisconnect(), QNWL_ERROR_SUCCESS);
    // In EveryStopPathEndsARun this call and QNWL_WlanDisconnect each end a run the program asked
    // for; the run begun by the adapter's button has to outlive both.
    EXPECT_EQ(m_lib.QNWL_SetAuthMode(0), QNWL_ERROR_SUCCESS);
    ASSERT_EQ(Ctl({"wps", "Home"}), 0);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(WpsStatus(), STATUS_WPS_EAP_CONFIGURED);
    EXPECT_EQ(Ctl({"wps", "Plain"}, &out), 1) << "an access point without WPS has no button";
}

// With the station as registrar the roles turn round: it receives the odd messages M1 to M7 and
// sends the even ones M2 to M8. Whether its credential is adopted depends on the access point
// being unconfigured or on leave to reconfigure it.
TEST_F(Wps, ARegistrarConfiguresTheAccessPointWhenItMay)
{
    struct Row {
        const char *name;
        const char *configured;
        int reconfigure; // -1: not asked
        std::string ssidAfter;
    };
    const Row rows[] = {
        {"unconfigured access point", "0", -1, "QuenorNew"},
        {"configured, not reconfigured", "1", 0, "QuenorHome"},
        {"configured and reconfigured", "1", 1, "QuenorNew"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        UseScenario(kWpsWorld);
        StartLibrary();
        ASSERT_EQ(Ctl({"ap", "set", "Home", std::string("WPSConfigured=") + row.configured}), 0);
        // With -1 the call is left out altogether, which is a case of its own and not the same as
        // passing 0.
        if (row.reconfigure >= 0) {
            ASSERT_EQ(m_lib.QNWL_ReConfigureAP(row.reconfigure), QNWL_ERROR_SUCCESS);
        }
        ASSERT_EQ(m_lib.QNWL_SetWPSMode(PinMode("12345670", kHome, WPS_CONFIG_REGISTRAR)), QNWL_ERROR_SUCCESS);
        WPS_PROFILE given{};
        given.ProfileCnt = 1;
        given.Profile[0] = MakeCredential("QuenorNew", WPS_AUTHTYPE_WPA2PSK, WPS_ENCRTYPE_AES, "new-network-key");
        ASSERT_EQ(m_lib.QNWL_SetWPSProfile(given), QNWL_ERROR_SUCCESS);
        ASSERT_TRUE(WaitForEnd());
        // The same exchange is expected of all three rows: a configured access point that may not
        // be changed still finishes the run as configured. The difference shows only in the
        // network it runs afterwards.
        EXPECT_EQ(History(), (std::vector<ULONG>{
                                 STATUS_WPS_SCAN_AP, STATUS_WPS_START_ASSOC, STATUS_WPS_LINK_UP,
                                 STATUS_WPS_EAPOL_START_SENT, STATUS_WPS_EAP_RSP_ID_SENT, STATUS_WPS_EAP_M1_RECEIVED,
                                 STATUS_WPS_EAP_M2_SENT, STATUS_WPS_EAP_M3_RECEIVED, STATUS_WPS_EAP_M4_SENT,
                                 STATUS_WPS_EAP_M5_RECEIVED, STATUS_WPS_EAP_M6_SENT, STATUS_WPS_EAP_M7_RECEIVED,
                                 STATUS_WPS_EAP_M8_SENT, STATUS_WPS_EAP_REQ_DONE_RECEIVED, STATUS_WPS_EAP_CONFIGURED}));
        EXPECT_EQ(Ap("Home")->ssid, row.ssidAfter);
        WPS_PROFILE p{};
        ASSERT_EQ(m_lib.QNWL_QueryWPSProfile(&p), QNWL_ERROR_SUCCESS);
        EXPECT_EQ(SsidOf(p.Profile[0]), row.ssidAfter) << "the station learns what the AP now runs";
        // Only the rows that took the new network check the rest of it. The last check matters
        // most for the row that began with WPSConfigured=0: taking a credential makes the access
        // point a configured one.
        if (row.ssidAfter == "QuenorNew") {
            EXPECT_EQ(Ap("Home")->key, "new-network-key");
            EXPECT_EQ(Ap("Home")->auth, std::vector<sim::ApAuth>{sim::ApAuth::Wpa2Psk});
            EXPECT_TRUE(Ap("Home")->wpsConfigured);
        }
    }
}

// Every row shares the first seven statuses, up to M2 sent, and differs in its tail. Whatever the
// reason for the refusal, the access point must still run its old network at the end.
TEST_F(Wps, ARegistrarIsRefusedByAWrongPinALockedApOrCredentialsTheApCannotRun)
{
    struct Row {
        const char *name;
        const char *pin;
        // Applied in every row before the run starts; rows that need nothing special state
        // WPSLocked=0.
        const char *apSetting;
        WPS_CREDENTIAL given;
        std::vector<ULONG> tail;
    };
    const WPS_CREDENTIAL fine = MakeCredential("QuenorNew", WPS_AUTHTYPE_WPA2PSK, WPS_ENCRTYPE_AES, "new-network-key");
    // The two wrong PINs fail by halves as in the enrollee's table, here after M5 and after M7.
    // "short" has five characters where a WPA2 pass phrase needs at least eight, and it is refused
    // only after M8 and the closing message. That row sets WPSConfigured=0, so that an access
    // point free to take a new network turns this one down for its key alone.
    const Row rows[] = {
        {"wrong first half",
         "12355670",
         "WPSLocked=0",
         fine,
         {STATUS_WPS_EAP_M3_RECEIVED, STATUS_WPS_EAP_M4_SENT, STATUS_WPS_EAP_M5_RECEIVED, STATUS_WPS_PASSWORD_MISMATCH,
          STATUS_WPS_EAP_FAILED}},
        {"wrong second half",
         "12345678",
         "WPSLocked=0",
         fine,
         {STATUS_WPS_EAP_M3_RECEIVED, STATUS_WPS_EAP_M4_SENT, STATUS_WPS_EAP_M5_RECEIVED, STATUS_WPS_EAP_M6_SENT,
          STATUS_WPS_EAP_M7_RECEIVED, STATUS_WPS_PASSWORD_MISMATCH, STATUS_WPS_EAP_FAILED}},
        {"locked access point", "12345670", "WPSLocked=1", fine, {STATUS_WPS_EAP_FAIL_RECEIVED, STATUS_WPS_EAP_FAILED}},
        {"a pass phrase too short",
         "12345670",
         "WPSConfigured=0",
         MakeCredential("QuenorNew", WPS_AUTHTYPE_WPA2PSK, WPS_ENCRTYPE_AES, "short"),
         {STATUS_WPS_EAP_M3_RECEIVED, STATUS_WPS_EAP_M4_SENT, STATUS_WPS_EAP_M5_RECEIVED, STATUS_WPS_EAP_M6_SENT,
          STATUS_WPS_EAP_M7_RECEIVED, STATUS_WPS_EAP_M8_SENT, STATUS_WPS_EAP_REQ_DONE_RECEIVED,
          STATUS_WPS_EAP_INVALID_DATA, STATUS_WPS_EAP_FAILED}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        UseScenario(kWpsWorld);
        StartLibrary();
        ASSERT_EQ(Ctl({"ap", "set", "Home", row.apSetting}), 0);
        ASSERT_EQ(m_lib.QNWL_SetWPSMode(PinMode(row.pin, kHome, WPS_CONFIG_REGISTRAR)), QNWL_ERROR_SUCCESS);
        WPS_PROFILE given{};
        given.ProfileCnt = 1;
        given.Profile[0] = row.given;
        ASSERT_EQ(m_lib.QNWL_SetWPSProfile(given), QNWL_ERROR_SUCCESS);
        ASSERT_TRUE(WaitForEnd());
        std::vector<ULONG> expected{STATUS_WPS_SCAN_AP,          STATUS_WPS_START_ASSOC,     STATUS_WPS_LINK_UP,
                                    STATUS_WPS_EAPOL_START_SENT, STATUS_WPS_EAP_RSP_ID_SENT, STATUS_WPS_EAP_M1_RECEIVED,
                                    STATUS_WPS_EAP_M2_SENT};
        // The part up to M2 is written once above; the row adds what follows it.
        expected.insert(expected.end(), row.tail.begin(), row.tail.end());
        EXPECT_EQ(History(), expected);
        EXPECT_EQ(Ap("Home")->ssid, "QuenorHome") << "the AP keeps its network";
    }
}

// Follows the registrar from discovery to a configured enrollee: the list is read, one entry is
// chosen by its MAC, and only that one may end up with the network.
TEST_F(Wps, TheExternalRegistrarConfiguresTheChosenEnrollee)
{
    // Camera's press is made first and still checked in the last lines, so the walk time of 60
    // seconds has to cover the whole test.
    UseScenario(World(60000));
    StartLibrary();
    ASSERT_EQ(Ctl({"enrollee", "press", "Camera"}), 0);
    ConnectHome();
    ASSERT_EQ(m_lib.QNWL_StartExtregWPS(sim::WpsUuidText(*Ap("Home")).c_str()), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitForCode(QC_STATUS_WPS_EAP_DEVICE_FOUND));
    ASSERT_TRUE(WaitForCode(QC_STATUS_WPS_EAP_PROBREQ_RECEIVED)) << "the enrollees' probe requests reach it";

    ULONG count = 0;
    // Asking without a buffer is the way to learn the size: the call reports the buffer as too
    // small and still writes the number of enrollees, here Printer and Camera.
    ASSERT_EQ(m_lib.QNWL_GetEnrolleeInfo(nullptr, 0, &count), QNWL_ERROR_BUFFER_TOO_SMALL);
    ASSERT_EQ(count, 2u);
    std::vector<WSC_EXTREG_ENR_INFO> list(count);
    ASSERT_EQ(m_lib.QNWL_GetEnrolleeInfo(list.data(), count, &count), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(std::string(list[0].ModelName), "Quenor Printer");
    EXPECT_EQ(list[0].DevicePasswordId, WPS_DEVICE_PASSWORD_PIN);
    EXPECT_EQ(list[1].DevicePasswordId, WPS_DEVICE_PASSWORD_PBC) << "pressed";

    // The credential the registrar hands out, as the program stores it.
    WPS_MODE stored{};
    WPS_PROFILE given{};
    given.ProfileCnt = 1;
    given.Profile[0] = MakeCredential("QuenorHome", WPS_AUTHTYPE_WPA2PSK, WPS_ENCRTYPE_AES, "quenor-home-2026");
    ASSERT_EQ(m_lib.QNWL_WriteWPSProfile(stored, given), QNWL_ERROR_SUCCESS);
    ASSERT_EQ(m_lib.QNWL_UseEnrolleeList(FALSE), QNWL_ERROR_SUCCESS) << "the driver offers the list";
    ASSERT_EQ(m_lib.QNWL_UseEnrolleeList(TRUE), QNWL_ERROR_SUCCESS);
    // Drops the codes of the discovery, so that the exact comparison below sees only what the run
    // itself reports.
    Callbacks::Clear();
    ASSERT_EQ(m_lib.QNWL_SetWPSMode(PinMode("87654325", nullptr, WPS_CONFIG_EXTERNAL_REGISTRAR)), QNWL_ERROR_SUCCESS);
    // One entry, the search for enrollees, is all the history may hold until a MAC is chosen; 100
    // ms would be time for twenty steps.
    EXPECT_FALSE(WaitFor([&] { return History().size() > 1; }, 100)) << "it waits for the choice";
    ASSERT_EQ(m_lib.QNWL_SetSelEnrolleeMAC(list[0].MacAddr), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitForEnd());
    // The history holds just these three statuses for this role; the messages M1 to M8 show as
    // call-backs instead, which are compared next.
    EXPECT_EQ(History(), (std::vector<ULONG>{STATUS_WPS_EXTREG_SCAN_ENROLLEE, STATUS_WPS_EXTREG_SCAN_ONE_ENROLLEE,
                                             STATUS_WPS_EAP_CONFIGURED}));
    EXPECT_EQ(Callbacks::Codes(), (std::vector<DWORD>{QC_STATUS_WPS_EAP_PROBREQ_RECEIVED, QC_STATUS_WPS_EAP_M1_RECEIVED,
                                                      QC_STATUS_WPS_EAP_M2_SENT, QC_STATUS_WPS_EAP_M3_RECEIVED,
                                                      QC_STATUS_WPS_EAP_M4_SENT, QC_STATUS_WPS_EAP_M5_RECEIVED,
                                                      QC_STATUS_WPS_EAP_M6_SENT, QC_STATUS_WPS_EAP_M7_RECEIVED,
                                                      QC_STATUS_WPS_EAP_M8_SENT, QC_STATUS_WPS_EAP_WSC_DONE_RECEIVED}));
    for (std::thread::id id : Callbacks::Threads())
        EXPECT_NE(id, std::this_thread::get_id()) << "call-backs come from the world's thread";
    std::string out;
    ASSERT_EQ(Ctl({"enrollee", "list"}, &out), 0);
    EXPECT_NE(out.find("Printer mac=00:AA:BB:CC:DD:01 model=\"Quenor Printer\" method=PIN pressed=0 configured=1 "
                       "ssid=\"QuenorHome\""),
              std::string::npos)
        << out;
    // Camera's button is still pressed and yet it stays unconfigured: a PIN run for Printer must
    // not serve another enrollee.
    EXPECT_NE(out.find("Camera mac=00:AA:BB:CC:DD:02 model=\"Quenor Camera\" method=PBC pressed=1 configured=0"),
              std::string::npos)
        << out;
}

// With a button there is no choice by MAC, so the registrar has to find exactly one pressed
// enrollee. None and two each give a status of their own before the same failure.
TEST_F(Wps, TheExternalRegistrarsPushButtonNeedsExactlyOneEnrollee)
{
    struct Row {
        const char *name;
        // Each inner list is one qnsimctl command line, run in order; Phone has to be added before
        // it can be pressed.
        std::vector<std::vector<std::string>> commands;
        std::vector<ULONG> history;
    };
    const Row rows[] = {
        {"one pressed",
         {{"enrollee", "press", "Camera"}},
         {STATUS_WPS_EXTREG_SCAN_ENROLLEE, STATUS_WPS_EXTREG_SCAN_ONE_ENROLLEE, STATUS_WPS_EAP_CONFIGURED}},
        {"two pressed",
         {{"enrollee", "press", "Camera"},
          {"enrollee", "add", "Phone", "MAC=00:AA:BB:CC:DD:03", "Method=PBC"},
          {"enrollee", "press", "Phone"}},
         {STATUS_WPS_EXTREG_SCAN_ENROLLEE, STATUS_WPS_EXTREG_PBC_TOO_MANY_ENROLLEE, STATUS_WPS_EAP_FAILED}},
        {"none pressed",
         {},
         {STATUS_WPS_EXTREG_SCAN_ENROLLEE, STATUS_WPS_EXTREG_PBC_NO_ENROLLEE, STATUS_WPS_EAP_FAILED}},
    };
    // A press lasts the walk time, and it must still stand when the registrar
    // looks, however long the presses before it took to arrive; a failing run
    // then lasts the walk time too. Without a press nothing needs to stand:
    // the short walk.
    constexpr int kWalkMs = 8000;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        UseScenario(row.commands.empty() ? World() : World(kWalkMs));
        StartLibrary();
        ConnectHome();
        ASSERT_EQ(m_lib.QNWL_StartExtregWPS(sim::WpsUuidText(*Ap("Home")).c_str()), QNWL_ERROR_SUCCESS);
        WPS_PROFILE given{};
        given.ProfileCnt = 1;
        given.Profile[0] = MakeCredential("QuenorHome", WPS_AUTHTYPE_WPA2PSK, WPS_ENCRTYPE_AES, "quenor-home-2026");
        ASSERT_EQ(m_lib.QNWL_WriteWPSProfile(WPS_MODE{}, given), QNWL_ERROR_SUCCESS);
        // The presses come as late as possible, after the connection and the registrar's start, so
        // that little of their walk time is used up before the run looks for them.
        for (const std::vector<std::string> &c : row.commands)
            ASSERT_EQ(Ctl(c), 0);
        ASSERT_EQ(m_lib.QNWL_SetWPSMode(PbcMode(WPS_CONFIG_EXTERNAL_REGISTRAR)), QNWL_ERROR_SUCCESS);
        ASSERT_TRUE(WaitForEnd(kWalkMs + 30000));
        EXPECT_EQ(History(), row.history);
    }
}

// Goes through the registrar's life in order: refused without a link, started with a UUID nobody
// has, started with the right one, and stopped when its access point disappears.
TEST_F(Wps, TheExternalRegistrarNeedsTheLinkedApsUuidAndStopsWhenTheLinkGoes)
{
    UseScenario(kWpsWorld);
    StartLibrary();
    EXPECT_EQ(m_lib.QNWL_StartExtregWPS(sim::WpsUuidText(*Ap("Home")).c_str()), QNWL_ERROR_FAILURE)
        << "no link, no UPnP discovery";
    EXPECT_EQ(m_lib.QNWL_SetWPSMode(PbcMode(WPS_CONFIG_EXTERNAL_REGISTRAR)), QNWL_ERROR_FAILURE)
        << "no external registrar runs";
    EXPECT_EQ(WpsStatus(), STATUS_WPS_NOTUSED);
    ConnectHome();
    // The call succeeds although no device will be found: the outcome of the discovery arrives
    // later, as a call-back code.
    ASSERT_EQ(m_lib.QNWL_StartExtregWPS("00000000-0000-0000-0000-000000000000"), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitForCode(QC_STATUS_WPS_EAP_DEVICE_NOT_FOUND));
    // Started again with no stop in between; the earlier search that found nothing must not stand
    // in the way.
    ASSERT_EQ(m_lib.QNWL_StartExtregWPS(sim::WpsUuidText(*Ap("Home")).c_str()), QNWL_ERROR_SUCCESS);
    ASSERT_TRUE(WaitForCode(QC_STATUS_WPS_EAP_DEVICE_FOUND));
    ASSERT_EQ(Ctl({"ap", "remove", "Home"}), 0);
    ASSERT_TRUE(WaitForCode(QC_STATUS_WPS_EAP_DEVICE_REMOVED));
    // Starts at 5 so that the 0 must have been written. With no enrollee to hand over, the missing
    // buffer is no error, unlike the query in TheExternalRegistrarConfiguresTheChosenEnrollee.
    ULONG count = 5;
    EXPECT_EQ(m_lib.QNWL_GetEnrolleeInfo(nullptr, 0, &count), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(count, 0u) << "a stopped registrar knows no enrollee";
}

// The values in the scenario are where the adapter begins, not fixed ones: the program can read
// them and then set another version over the first.
TEST_F(Wps, TheAdaptersWpsVersionAndTestBedSwitchesComeFromTheScenario)
{
    UseScenario(std::string(kFastTiming) + "[Adapter]\nWPSVersion=0x57\nWPS20TestBed=0x0C\n");
    StartLibrary();
    ULONG version = 0, switches = 0;
    ASSERT_EQ(m_lib.QNWL_QueryWPSVersion(&version), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(version, 0x57u);
    ASSERT_EQ(m_lib.QNWL_QueryWPS20TestBed(&switches), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(switches, 0x0Cu);
    ASSERT_EQ(m_lib.QNWL_SetWPSVersion(WPS_VERSION_2), QNWL_ERROR_SUCCESS);
    ASSERT_EQ(m_lib.QNWL_QueryWPSVersion(&version), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(version, WPS_VERSION_2);
}

// Needs no running library, as it hands the scenario text straight to the loader. Each text holds
// one mistake, and the message has to name it, not merely refuse the file.
TEST(WpsScenario, RefusesBadEnrolleesAndWpsTimings)
{
    struct Row {
        const char *name;
        const char *text;
        const char *fault;
    };
    const Row rows[] = {
        {"enrollee without MAC", "[Enrollee.Printer]\nModel=P\n", "has no MAC"},
        {"enrollee PIN of five digits", "[Enrollee.Printer]\nMAC=00:AA:BB:CC:DD:01\nPIN=12345\n", "PIN"},
        {"enrollee method", "[Enrollee.Printer]\nMAC=00:AA:BB:CC:DD:01\nMethod=NFC\n", "Method"},
        {"two enrollees, one MAC", "[Enrollee.A]\nMAC=00:AA:BB:CC:DD:01\n[Enrollee.B]\nMAC=00:AA:BB:CC:DD:01\n",
         "two enrollees"},
        {"adapter WPS version", "[Adapter]\nWPSVersion=0x30\n", "WPSVersion"},
        {"walk time", "[Timing]\nWpsWalkMs=-1\n", "WpsWalkMs"},
    };
    testsupport::TestFolder folder{"qnsim-wps-scenario"};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::filesystem::path path = folder.Path() / "QnSim.ini";
        // The stream is a temporary, closed and written out at the end of this statement, so the
        // loader below reads the complete file. Opening it also empties the file left by the row
        // before.
        std::ofstream(path) << row.text;
        std::string error;
        EXPECT_FALSE(sim::LoadScenario(path.string(), error));
        EXPECT_NE(error.find(row.fault), std::string::npos) << error;
    }
}

} // namespace
