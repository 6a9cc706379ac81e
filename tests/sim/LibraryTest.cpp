// Library-wide rules of the stand-in: private requests in both code spaces,
// the journal's masking, damaged scenarios, not-ready answers and the
// answers before QNWL_Initial.
#include "SimFixture.h"

#include "platform/win32/Services.h"

#include <functional>

using namespace simtest;

namespace {

// Drives the simulated wireless library through its QNWL_ entry points and checks rules that cut
// across single calls: what private requests give back, what the journal writes and hides, how a
// bad scenario is refused and how lists report their size. A test first writes its scenario with
// UseScenario and usually calls StartLibrary before it uses m_lib. Results are read from return
// values and buffers, and often also from the journal, a text file that records the calls. Some
// tests run qnsimctl through Ctl or reach sim::World directly, so the state they check is shared
// between the library, the tool and the store on disk.
class Library_ : public SimTest {};

// Every row is set with one code and read back with the same code less QT_OID_SET_BIT, so the
// pairing of the two codes is tested along with the bytes.
TEST_F(Library_, PrivateRequestsKeepTheirValuesInBothCodeSpaces)
{
    UseScenario(kFastTiming);
    StartLibrary();
    struct Row {
        const char *name;
        ULONG setCode;
        ULONG queryCode;
        std::vector<BYTE> data;
    };
    const Row rows[] = {
        {"local address, later path", QT_OID_SET_LOCAL_IP, QT_OID_SET_LOCAL_IP & ~QT_OID_SET_BIT, {192, 168, 10, 5}},
        {"HT mode, XP path",
         OID_SET_HT_PHYMODE,
         OID_SET_HT_PHYMODE & ~QT_OID_SET_BIT,
         {9, 0, 0, 0, 1, 1, 0, 7, 1, 0, 1, 0}},
        {"P2P ready, XP path", SET_P2P_EVENT_READY_XP, SET_P2P_EVENT_READY_XP & ~QT_OID_SET_BIT, {1, 0, 0, 0}},
        {"P2P ready, later path", SET_P2P_EVENT_READY, SET_P2P_EVENT_READY & ~QT_OID_SET_BIT, {0, 0, 0, 0}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // These two calls answer non-zero for success. A refused set stops the test here, because
        // the comparisons below would otherwise run against a value that was not stored.
        ASSERT_NE(m_lib.QNWL_OIDSetInfo(row.setCode, row.data.data(), static_cast<ULONG>(row.data.size())), 0);
        // Eight spare bytes of 0xEE show how far the library writes: the 4-byte address gets a
        // 12-byte buffer, and back[4] must still be 0xEE afterwards.
        std::vector<BYTE> back(row.data.size() + 8, 0xEE);
        ULONG returned = 0;
        ASSERT_NE(m_lib.QNWL_OIDQueryInfo(row.queryCode, back.data(), static_cast<ULONG>(back.size()), &returned), 0);
        EXPECT_EQ(returned, row.data.size());
        EXPECT_TRUE(std::equal(row.data.begin(), row.data.end(), back.begin()));
        EXPECT_EQ(back[row.data.size()], 0xEE) << "nothing past the value";
        // A buffer too small is refused with the size it needs.
        std::vector<BYTE> small(row.data.size() - 1, 0xEE);
        // Reset so that the size checked below comes from the refused call and not from the
        // successful one before it.
        returned = 0;
        EXPECT_EQ(m_lib.QNWL_OIDQueryInfo(row.queryCode, small.data(), static_cast<ULONG>(small.size()), &returned), 0);
        EXPECT_EQ(returned, row.data.size());
        // A refusal must not copy a part of the value. The check works because no row's data
        // begins with 0xEE.
        EXPECT_EQ(small[0], 0xEE);
    }
    // The two code spaces are apart: the XP code does not answer for the
    // later one.
    BYTE out[16];
    ULONG returned = 0;
    // The journal lines below show the codes at work: 0xFFF10701 sets, 0xFF710701 queries, and the
    // mask turns the latter into 0x0D710701, which must find nothing although the address was
    // stored.
    EXPECT_EQ(m_lib.QNWL_OIDQueryInfo(QT_OID_SET_LOCAL_IP & ~QT_OID_SET_BIT & 0x0DFFFFFF, out, sizeof out, &returned),
              0);
    EXPECT_EQ(m_lib.QNWL_OIDQueryInfo(0xFF7199F0, out, sizeof out, &returned), 0);
    // Six bytes are enough for a BSSID, so the refusal comes from the missing association and not
    // from a lack of room.
    EXPECT_EQ(m_lib.QNWL_OIDQueryInfo(OID_802_11_BSSID, out, 6, &returned), 0) << "no BSSID while not associated";
    std::vector<BYTE> hs20(QT_OID_HS20_SUPPORT_SIZE);
    // This request answers although the test has set no value for it.
    EXPECT_NE(m_lib.QNWL_OIDQueryInfo(QT_OID_HS20_SUPPORT, hs20.data(), QT_OID_HS20_SUPPORT_SIZE, &returned), 0);
    // A set is logged with its value in hex, so 192, 168, 10, 5 appears as C0A80A05, followed by
    // the size.
    EXPECT_TRUE(JournalHas("QNWL_OIDSetInfo(0xFFF10701, 4 bytes:C0A80A05, 4)"));
    // A query shows "out" for its pointers and the room it was given: 4 bytes of value plus the 8
    // spare ones make 12.
    EXPECT_TRUE(JournalHas("QNWL_OIDQueryInfo(0xFF710701, out, 12, out)"));
}

// Masking is checked from two sides: the exact line must carry the mask, and the whole file must
// be free of the plain text, which also catches a leak through some other line.
TEST_F(Library_, TheJournalMasksEverySecret)
{
    UseScenario(kFastTiming);
    StartLibrary();
    WLANPROFILE psk =
        MakeProfile("Home\"Net", Ndis802_11AuthModeWPA2PSK, Ndis802_11Encryption3Enabled, "psk-plain-text");
    // MakeProfile leaves the profile name empty, as the expected lines for the other two profiles
    // show. Filling it here lets one line prove that name and SSID are logged separately.
    std::snprintf(psk.strProfileName, sizeof psk.strProfileName, "Home");
    m_lib.QNWL_SetWLANProfile(&psk);
    WLANPROFILE wep = MakeProfile("Old", Ndis802_11AuthModeShared, Ndis802_11WEPEnabled, "wep-plain-te");
    m_lib.QNWL_WriteProfile("Old", &wep);
    WLANPROFILE open = MakeProfile("Cafe", Ndis802_11AuthModeOpen, Ndis802_11WEPDisabled);
    m_lib.QNWL_SetWLANProfile(&open);
    m_lib.QNWL_WriteIDnPasswd("alice", "eap-plain-text");
    // Eight characters without a terminator, so the length must travel beside the pointer.
    const BYTE pin[8] = {'1', '2', '3', '4', '5', '6', '7', '0'};
    m_lib.QNWL_OIDSetInfo(QT_OID_P2P_CONNECT_PIN, pin, sizeof pin);

    // The quote inside the SSID has to come out escaped, otherwise it would end the quoted field
    // early.
    EXPECT_TRUE(JournalHas(
        "QNWL_SetWLANProfile({name=\"Home\", ssid=\"Home\\\"Net\", type=1, auth=7, encry=6, key=********})"));
    EXPECT_TRUE(
        JournalHas("QNWL_WriteProfile(\"Old\", {name=\"\", ssid=\"Old\", type=1, auth=1, encry=0, key=********})"));
    // With no key set the field stays empty instead of masked, so the journal still tells a
    // profile without a key from one whose key is hidden.
    EXPECT_TRUE(JournalHas("QNWL_SetWLANProfile({name=\"\", ssid=\"Cafe\", type=1, auth=0, encry=1, key=})"));
    EXPECT_TRUE(JournalHas("QNWL_WriteIDnPasswd(\"alice\", ********)"));
    // For this code the mask takes the place of the hex dump that other set requests get; the size
    // stays visible.
    EXPECT_TRUE(JournalHas("QNWL_OIDSetInfo(0xFF8C004D, ********, 8)"));
    std::ifstream in(Journal());
    const std::string all((std::istreambuf_iterator<char>(in)), {});
    // An empty or unreadable journal would pass this search too; it means something only because
    // the lines above were found first.
    for (const char *secret : {"psk-plain-text", "wep-plain-te", "eap-plain-text", "12345670"})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret;
}

// Each row is a full round: the scenario is loaded, its complaint is read from stderr and from the
// world, and then the library must behave as a machine with no adapter.
TEST_F(Library_, ADamagedScenarioIsRefusedWithItsFileAndLineAndNoAdapterAnswers)
{
    struct Row {
        const char *name;
        std::string text;
        // Counted from 1, comment and blank lines included. A fault in a single key gives that
        // key's line, while a fault between several keys gives the line of their section:
        // "Channel=15" is reported at 3, but a cipher that does not suit its security at 1.
        int line;
        const char *what;
    };
    // Names are compared without regard to case, so "channel" repeats "Channel" and "[ap.a]"
    // repeats "[AP.A]".
    const Row rows[] = {
        {"a line that is no key", "[World]\nWinOS=51\nthis is not a key\n", 3, "expected \"key=value\""},
        {"an unknown section", "[World]\n\n[Weather]\nRain=1\n", 3, "unknown section [Weather]"},
        {"a channel that is none", "[AP.A]\nSSID=A\nChannel=15\n", 3, "Channel"},
        {"a signal out of range", "[AP.A]\nSSID=A\n; comment\nSignal=12\n", 4, "Signal"},
        {"a short pass phrase", "[AP.A]\nSSID=A\nSecurity=WPA2PSK\nKey=short\n", 1, "pass phrase"},
        {"a bad MAC", "[Adapter]\nMAC=00:11:22:33:44\n", 2, "MAC"},
        {"an unclosed section", "[World\n", 1, "closing"},
        {"a bad EAP user", "[AP.A]\nSSID=A\nSecurity=WPA2\nEapUser=KERBEROS,x,y\n", 4, "EapUser"},
        {"a key given twice", "[AP.A]\nSSID=A\nChannel=1\nchannel=6\n", 4, "channel: the key is there already"},
        {"a section given twice", "[AP.A]\nSSID=A\n[ap.a]\nSSID=B\n", 3, "there already"},
        {"a security no cipher serves", "[AP.A]\nSSID=A\nSecurity=WPA2PSK\nCipher=WEP\nKey=12345678\n", 1, "Cipher"},
        {"a standard that has no such channel", "[AP.A]\nSSID=A\nStandard=g\nChannel=36\n", 1, "Standard"},
        {"a multicast BSSID", "[AP.A]\nSSID=A\nBSSID=01:00:5E:00:00:01\n", 3, "multicast"},
        {"an entry point no stand-in has", "[World]\nOmit=QNWL_GetWinOS,QNWL_NoSuchName\n", 2, "QNWL_NoSuchName"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Capturing has to begin before the scenario is put in place, because the complaint is
        // written while it is loaded.
        testing::internal::CaptureStderr();
        UseScenario(row.text);
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string where = (m_dir / "QnSim.ini").string() + ":" + std::to_string(row.line) + ":";
        EXPECT_NE(err.find(where), std::string::npos) << err;
        EXPECT_NE(err.find(row.what), std::string::npos) << err;
        // Searching backwards from position 0 can match only at the start, so the stored error
        // must begin with the file and line.
        EXPECT_EQ(sim::World::Instance().ScenarioError().rfind(where, 0), 0u);

        // There is room for one adapter, so a count of 0 means that none exists and not that none
        // would fit.
        std::vector<BYTE> buffer(ADAPTER_LIST_HEADER_SIZE + sizeof(ADAPTER_INFO));
        auto *list = reinterpret_cast<ADAPTER_LIST *>(buffer.data());
        EXPECT_EQ(m_lib.QNWL_GetAvailableAdapters(list, 1), QNWL_ERROR_SUCCESS);
        EXPECT_EQ(list->ulCount, 0u);
        WLAN_STATUS st{};
        EXPECT_EQ(m_lib.QNWL_QueryWLANStatus(&st, WLAN_STATUS_SELECT{{1, 1, 1, 1, 1}}), QNWL_ERROR_FAILURE);
        EXPECT_EQ(st.status, 0u);
        EXPECT_EQ(m_lib.QNWL_ReadRadioStatus(), 0);
        // GoogleTest allows one stderr capture at a time, so the first had to be fetched before
        // this one starts. QNWL_Initial must name the same place again.
        testing::internal::CaptureStderr();
        EXPECT_EQ(m_lib.QNWL_Initial("Quenor", nullptr), QNWL_ERROR_FAILURE);
        EXPECT_NE(testing::internal::GetCapturedStderr().find(where), std::string::npos);
    }
    // The scenario of the last row is still in place after the loop, and the tool must fail on it
    // as well.
    EXPECT_EQ(Ctl({"status"}), 1) << "qnsimctl reports the refused scenario";
}

// The number after the entry point is how many calls are put off: with 2, the first and second
// answer not ready and the third succeeds. The fourth shows that the count does not start over.
TEST_F(Library_, NotReadyAnswersRunOutAfterTheirCount)
{
    UseScenario(std::string(kFastTiming) + "[NotReady]\nQNWL_InitWifiDisplay=2\n");
    StartLibrary();
    int dummy = 0;
    EXPECT_EQ(m_lib.QNWL_InitWifiDisplay(&dummy), QNWL_ERROR_NOT_READY);
    EXPECT_EQ(m_lib.QNWL_InitWifiDisplay(&dummy), QNWL_ERROR_NOT_READY);
    EXPECT_EQ(m_lib.QNWL_InitWifiDisplay(&dummy), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(m_lib.QNWL_InitWifiDisplay(&dummy), QNWL_ERROR_SUCCESS);
}

// A held entry point keeps its caller, as a slow driver does, until qnsimctl
// releases it, and holds nothing else: other calls and qnsimctl are answered
// meanwhile. Released, it is held no more.
TEST_F(Library_, AHeldCallWaitsForItsReleaseAndHoldsNothingElse)
{
    UseScenario(std::string(kFastTiming) + "[Hold]\nQNWL_SiteSurveyQuery=1\n");
    StartLibrary();
    // Written by the calling thread and read by the test's thread, hence atomic.
    std::atomic<bool> returned{false};
    // The held call blocks whoever makes it, so it needs a thread of its own while the test goes
    // on.
    std::thread caller([&] {
        ULONG size = 0;
        m_lib.QNWL_SiteSurveyQuery(nullptr, &size);
        returned = true;
    });
    // The journal line tells that the call has reached its hold. Without this wait the checks
    // below could run before the call had even begun and prove nothing.
    const bool held =
        testsupport::WaitUntil([&] { return JournalHas("hold QNWL_SiteSurveyQuery"); }, std::chrono::seconds(30));
    // EXPECT and not ASSERT: leaving the test here would destroy a thread that is not yet joined,
    // which ends the whole process.
    EXPECT_TRUE(held) << "the call never held";
    EXPECT_EQ(m_lib.QNWL_ReadRadioStatus(), 1) << "another entry point answers meanwhile";
    EXPECT_EQ(Ctl({"status"}), 0) << "qnsimctl is answered meanwhile";
    EXPECT_FALSE(returned) << "the call returned before its release";
    EXPECT_EQ(Ctl({"release", "QNWL_SiteSurveyQuery"}), 0);
    // Joined before the journal is read, so that the call has finished and its answer can be
    // there.
    caller.join();
    EXPECT_TRUE(JournalHas("QNWL_SiteSurveyQuery -> -10")) << "the call went on once released";

    EXPECT_EQ(Ctl({"release", "QNWL_SiteSurveyQuery"}), 1) << "released already";
    EXPECT_EQ(Ctl({"release", "QNWL_ReadRadioStatus"}), 1) << "never held";
    ULONG size = 0;
    // Made on the test's own thread: were the hold still in force, the test would block here. The
    // count of one hold line below confirms that it passed straight through.
    m_lib.QNWL_SiteSurveyQuery(nullptr, &size);
    const std::vector<std::string> lines = JournalLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "hold QNWL_SiteSurveyQuery"), 1);
}

TEST_F(Library_, QueriesBeforeInitialAnswerFromTheAdapter)
{
    UseScenario(kFastTiming);
    EXPECT_EQ(m_lib.QNWL_ReadRadioStatus(), 1);
    WLAN_STATUS st{};
    // Only the second selector is set, and the status field is what the test then reads.
    ASSERT_EQ(m_lib.QNWL_QueryWLANStatus(&st, WLAN_STATUS_SELECT{{0, 1, 0, 0, 0}}), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(st.status, QnStatus_Disconnected);
    char desc[128] = {};
    ASSERT_EQ(m_lib.QNWL_ReadDriverDesc(desc), QNWL_ERROR_SUCCESS);
    EXPECT_STREQ(desc, "Quenor Wireless LAN Adapter");
    // Unlike the queries above, this one needs a bound adapter: it turns true after StartLibrary
    // and false again after QNWL_Release.
    EXPECT_FALSE(m_lib.QNWL_IsWpaCapable()) << "nothing is bound before the selection";
    StartLibrary();
    EXPECT_TRUE(m_lib.QNWL_IsWpaCapable());
    EXPECT_EQ(m_lib.QNWL_Release(), QNWL_ERROR_SUCCESS);
    EXPECT_FALSE(m_lib.QNWL_IsWpaCapable());
}

TEST_F(Library_, OperationModeAndRadioPersistInTheStore)
{
    UseScenario(std::string(kFastTiming) + "[World]\nWinOS=41\n");
    StartLibrary();
    EXPECT_EQ(m_lib.QNWL_QueryOPMode(), static_cast<int>(OP_MODE_STA_WIFI_DIRECT));
    ASSERT_TRUE(m_lib.QNWL_SetAndWriteOPMode(OP_MODE_APCLIENT));
    ASSERT_TRUE(m_lib.QNWL_SetAndWriteRadioState(FALSE));
    // Dropping the world's state makes the checks below depend on what was stored; without it,
    // values kept in memory would satisfy them.
    sim::World::Instance().Reload(); // as after a restart of the program
    EXPECT_EQ(m_lib.QNWL_QueryOPMode(), static_cast<int>(OP_MODE_APCLIENT));
    EXPECT_EQ(m_lib.QNWL_ReadOpMode(), static_cast<int>(OP_MODE_APCLIENT));
    EXPECT_EQ(m_lib.QNWL_ReadRadioStatus(), 0);
    // A mode the library does not know is refused and not stored as given.
    EXPECT_FALSE(m_lib.QNWL_SetAndWriteOPMode(7));
}

// Each list handed out by the size protocol, holding two entries: asked for
// the count alone or with room for one, the library tells the two it needs
// (the profile list answers the count itself when asked for it alone);
// with room for two it hands both.
TEST_F(Library_, ListsAskedWithTooLittleRoomTellTheCountTheyNeed)
{
    // Two adapters with different GUIDs, so that the adapter list holds two entries like the other
    // three lists.
    UseScenario(std::string(kFastTiming) + "[Adapter]\nGUID={1B2C3D4E-0000-4000-8000-00000000000A}\n"
                                           "[Adapter.2]\nGUID={1B2C3D4E-0000-4000-8000-00000000000B}\n"
                                           "MAC=00:0C:43:30:52:78\n");
    ASSERT_EQ(m_lib.QNWL_Initial("Quenor", nullptr), QNWL_ERROR_SUCCESS);
    for (const char *name : {"Home", "Office"}) {
        const WLANPROFILE p = MakeProfile(name, Ndis802_11AuthModeOpen, Ndis802_11WEPDisabled);
        ASSERT_EQ(m_lib.QNWL_WriteProfile(name, &p), QNWL_ERROR_SUCCESS);
        WIFIDIRECT_WPSE_PROFILE wpse{};
        std::snprintf(wpse.ProfileName, sizeof wpse.ProfileName, "%s", name);
        ASSERT_EQ(m_lib.QNWL_WriteWifiDirectWpseProfile(name, &wpse), QNWL_ERROR_SUCCESS);
    }
    // The PACs are written as one list of two under "Home" and must be read back under that same
    // name.
    PAC_ENTRY pacs[2] = {};
    const PAC_LIST pacList{2, pacs};
    ASSERT_EQ(m_lib.QNWL_WritePACList(&pacList, "Home"), QNWL_ERROR_SUCCESS);

    std::vector<BYTE> adapters;
    struct Row {
        const char *what;
        int countAnswer; // with no room
        // The first three lists take the room through count and return the number of entries in
        // it. The adapter list takes the room as an argument and reports in its header, so its row
        // copies ulCount into count.
        std::function<int(ULONG room, ULONG &count)> ask;
    };
    const Row rows[] = {
        {"profiles", 2,
         [&](ULONG room, ULONG &count) {
             // With no room a null pointer is passed, which asks for the count alone.
             std::vector<WLANPROFILE> out(room);
             return m_lib.QNWL_ReadProfileList(room ? out.data() : nullptr, &count);
         }},
        {"Wi-Fi Direct profiles", QNWL_ERROR_BUFFER_TOO_SMALL,
         [&](ULONG room, ULONG &count) {
             std::vector<WIFIDIRECT_WPSE_PROFILE> out(room);
             return m_lib.QNWL_ReadWifiDirectWpseProfileList(room ? out.data() : nullptr, &count);
         }},
        {"PACs", QNWL_ERROR_BUFFER_TOO_SMALL,
         [&](ULONG room, ULONG &count) {
             std::vector<PAC_ENTRY> out(room);
             return m_lib.QNWL_ReadPACList(room ? out.data() : nullptr, &count, "Home");
         }},
        {"adapters", QNWL_ERROR_BUFFER_TOO_SMALL,
         [&](ULONG room, ULONG &count) {
             // Even for room 0 the buffer holds the header and one entry, because the library
             // writes the count into the header and the row reads it from there.
             adapters.assign(ADAPTER_LIST_HEADER_SIZE + std::max<ULONG>(room, 1) * sizeof(ADAPTER_INFO), 0);
             auto *list = reinterpret_cast<ADAPTER_LIST *>(adapters.data());
             const int r = m_lib.QNWL_GetAvailableAdapters(list, room);
             count = list->ulCount;
             return r;
         }},
    };
    for (const Row &row : rows) {
        ULONG count = 0;
        EXPECT_EQ(row.ask(0, count), row.countAnswer) << row.what;
        EXPECT_EQ(count, 2u) << row.what;
        // The call before left 2 here. It must be set back to the real room, or the library would
        // be told that two entries fit where only one does.
        count = 1;
        EXPECT_EQ(row.ask(1, count), QNWL_ERROR_BUFFER_TOO_SMALL) << row.what;
        EXPECT_EQ(count, 2u) << row.what;
        count = 2;
        // Only a positive answer is asked for, since the rows need not agree on the exact value.
        EXPECT_GT(row.ask(2, count), 0) << row.what;
        EXPECT_EQ(count, 2u) << row.what;
    }
}

TEST_F(Library_, StoredRecordsComeBackAsSetWithTheirSecretsMasked)
{
    UseScenario(kFastTiming);
    StartLibrary();
    WPS_MODE mode{};
    mode.WpsMode = WPS_MODE_PIN;
    std::memcpy(mode.PIN, "01234567", 8);
    mode.ConfigMode = WPS_CONFIG_REGISTRAR;
    WPS_PROFILE profile{};
    profile.ProfileCnt = 1;
    profile.Profile[0].SsidLength = 4;
    std::memcpy(profile.Profile[0].SSID, "Home", 4);
    // SSID and key carry their lengths beside them, 4 for "Home" and 10 for "wps-secret", and are
    // copied without a terminator.
    profile.Profile[0].KeyLength = 10;
    std::memcpy(profile.Profile[0].Key, "wps-secret", 10);
    ASSERT_EQ(m_lib.QNWL_WriteWPSProfile(mode, profile), QNWL_ERROR_SUCCESS);
    WPS_MODE modeBack{};
    WPS_PROFILE profileBack{};
    ASSERT_EQ(m_lib.QNWL_ReadWPSProfile(&modeBack, &profileBack), QNWL_ERROR_SUCCESS);
    // Whole records are compared, so the fields left at zero must come back as zero too.
    EXPECT_EQ(std::memcmp(&modeBack, &mode, sizeof mode), 0);
    EXPECT_EQ(std::memcmp(&profileBack, &profile, sizeof profile), 0);
    // A credential count that is too high must be refused, not written.
    profile.ProfileCnt = 9;
    EXPECT_EQ(m_lib.QNWL_WriteWPSProfile(mode, profile), QNWL_ERROR_FAILURE);

    WIFIDIRECT_WPSE_PROFILE wpse{};
    std::snprintf(wpse.ProfileName, sizeof wpse.ProfileName, "Phone");
    std::snprintf(wpse.Key, sizeof wpse.Key, "p2p-secret");
    ASSERT_EQ(m_lib.QNWL_WriteWifiDirectWpseProfile("Phone", &wpse), QNWL_ERROR_SUCCESS);
    ULONG n = 0;
    EXPECT_EQ(m_lib.QNWL_ReadWifiDirectWpseProfileList(nullptr, &n), QNWL_ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(n, 1u);
    WIFIDIRECT_WPSE_PROFILE back{};
    // n still holds the 1 from the call before and now serves as the room for one entry.
    ASSERT_EQ(m_lib.QNWL_ReadWifiDirectWpseProfileList(&back, &n), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(std::memcmp(&back, &wpse, sizeof wpse), 0);
    ASSERT_EQ(m_lib.QNWL_DeleteWifiDirectWpseProfile("Phone"), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(m_lib.QNWL_ReadWifiDirectWpseProfile(&back, "Phone"), QNWL_ERROR_FAILURE);

    DEFAULT_WPA_PSK psk{}, again{};
    ASSERT_EQ(m_lib.QNWL_ReadWiFiDirectDefaultWPAPSK(&psk), QNWL_ERROR_SUCCESS);
    // The key is not given by the scenario, so reading it again and comparing is the way to show
    // that it stays the same.
    ASSERT_EQ(m_lib.QNWL_ReadWiFiDirectDefaultWPAPSK(&again), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(psk.KeyLength, 8u);
    EXPECT_EQ(std::memcmp(&psk, &again, sizeof psk), 0) << "made once, then kept";

    // The mode and the configuration role stay readable, the PIN is masked, and of the credentials
    // only their number is logged.
    EXPECT_TRUE(JournalHas("QNWL_WriteWPSProfile(0x10000000, ********, 2, 1 credentials)"));
    EXPECT_TRUE(JournalHas("QNWL_WriteWifiDirectWpseProfile(\"Phone\", {name=\"Phone\", key=********})"));
    std::ifstream in(Journal());
    const std::string all((std::istreambuf_iterator<char>(in)), {});
    // This key is known only at run time, so it is cut out by its length and joins the fixed
    // secrets in the search.
    const std::string pskText(psk.Key, psk.KeyLength);
    for (const std::string &secret :
         {std::string("01234567"), std::string("wps-secret"), std::string("p2p-secret"), pskText})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret;
}

TEST_F(Library_, TheMediaServerRunsAsAServiceOfTheMachine)
{
    UseScenario(kFastTiming);
    StartLibrary();
    // Asks the Windows service manager itself and not the library, with new handles each time. If
    // the service cannot be opened the state stays 0, which equals neither SERVICE_STOPPED nor
    // SERVICE_RUNNING, so the checks fail.
    auto state = [] {
        SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE svc = OpenServiceA(scm, "QnMediaServer", SERVICE_QUERY_STATUS);
        SERVICE_STATUS st{};
        QueryServiceStatus(svc, &st);
        CloseServiceHandle(svc);
        CloseServiceHandle(scm);
        return st.dwCurrentState;
    };
    EXPECT_EQ(state(), SERVICE_STOPPED);
    ASSERT_EQ(m_lib.QNWL_StartMediaServer(), QNWL_ERROR_SUCCESS);
    // The state is polled because a service can still be on its way up or down when the call that
    // started or stopped it returns.
    EXPECT_TRUE(WaitFor([&] { return state() == SERVICE_RUNNING; }));
    ASSERT_EQ(m_lib.QNWL_StopMediaServer(), QNWL_ERROR_SUCCESS);
    EXPECT_TRUE(WaitFor([&] { return state() == SERVICE_STOPPED; }));
}

} // namespace
