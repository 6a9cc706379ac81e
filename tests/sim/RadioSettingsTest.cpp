// The simulated driver's radio settings: regions and modes decide channels
// and standards, HT options decide rates, and the test tools (block ack,
// MFP, admission control, coexistence, diagnostics) keep their state.
#include "SimFixture.h"

#include "platform/win32/Registry.h"
#include "sim/world/Radio.h"
#include "sim/world/RadioSettings.h"
#include "sim/world/Scenario.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace simtest;
namespace radio = sim::radio;

// Counts from first up to and including last, so Channels(36, 64, 4) gives the eight channels 36,
// 40 and so on to 64. The step has to be positive, or the loop would not end.
std::vector<int> Channels(int first, int last, int step)
{
    std::vector<int> out;
    for (int ch = first; ch <= last; ch += step)
        out.push_back(ch);
    return out;
}

// Takes the first list by value, so the caller's own list stays as it was. It neither sorts nor
// drops duplicates: the parts must be joined in the order the driver reports them, because the
// comparison of two vectors depends on order.
std::vector<int> Join(std::vector<int> a, const std::vector<int> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One row of the region table. The flag band5 picks the lookup, and an empty channel list stands
// for a region number the model does not have.
struct RegionCase {
    const char *name;
    LONG model;
    bool band5;
    ULONG region;
    std::vector<int> channels;
};

TEST(RadioRegions, EachDeviceModelNumbersItsRegionsAsItsListsDo)
{
    // The same number means different channels on different models: 2.4 GHz region 7 is 3 to 9 on
    // model 0 but 5 to 13 on model 5. The rows just past the end of a model's list pin down where
    // its numbering stops.
    const RegionCase cases[] = {
        {"model 0 FCC", 0, false, 0, Channels(1, 11, 1)},
        {"model 0 ETSI", 0, false, 2, Channels(1, 13, 1)},
        {"model 0 SPAIN", 0, false, 3, Channels(10, 11, 1)},
        {"model 0 MKK", 0, false, 5, {14}},
        {"model 0 ISRAEL", 0, false, 7, Channels(3, 9, 1)},
        {"model 0 has no ninth 2.4 GHz region", 0, false, 8, {}},
        {"model 3 region 1", 3, false, 1, Channels(1, 13, 1)},
        {"model 5 region 7", 5, false, 7, Channels(5, 13, 1)},
        {"model 0 5 GHz row 7 reaches 173", 0, true, 7,
         Join(Join(Channels(36, 64, 4), Channels(100, 140, 4)), Channels(149, 173, 4))},
        {"model 0 has no tenth 5 GHz region", 0, true, 9, {}},
        {"model 2 Japan's old channels", 2, true, 9, Channels(34, 46, 4)},
        {"model 3 region 10", 3, true, 10, Join(Channels(34, 48, 2), Channels(52, 64, 4))},
        {"model 3 has no eleventh 5 GHz region", 3, true, 11, {}},
        {"model 8 region 7 stops at 165", 8, true, 7,
         Join(Join(Channels(36, 64, 4), Channels(100, 140, 4)), Channels(149, 165, 4))},
        {"model 4 region 9 skips 120 to 128", 4, true, 9,
         Join(Join(Join(Channels(36, 64, 4), Channels(100, 116, 4)), Channels(132, 140, 4)), Channels(149, 165, 4))},
        {"model 6 region 15", 6, true, 15, Channels(149, 173, 4)},
        {"model 9 reads as models 0 and 1", 9, true, 8, Channels(52, 64, 4)},
    };
    for (const RegionCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Both lookups return a plain channel list, so one comparison serves both bands and also
        // the rows that expect nothing.
        EXPECT_EQ(c.band5 ? radio::RegionChannels5(c.model, c.region) : radio::RegionChannels24(c.model, c.region),
                  c.channels);
    }
}

TEST(RadioRegions, ChannelFourteenIsLeftToModesWithDsss)
{
    // Model 0's region 6 is channels 1 to 14.
    EXPECT_EQ(radio::AvailableChannels(0, 6, 7, radio::PHY_BG, false), Channels(1, 14, 1));
    // Same region as above, but a mode without DSSS loses channel 14 and keeps the other thirteen.
    EXPECT_EQ(radio::AvailableChannels(0, 6, 7, radio::PHY_G, false), Channels(1, 13, 1));
    // Region 5 of model 0 is channel 14 alone, so leaving it out empties the list instead of
    // falling back to another region.
    EXPECT_EQ(radio::AvailableChannels(0, 5, 7, radio::PHY_GN, false), std::vector<int>{});
    // In a 5 GHz mode the third argument, the 5 GHz region, decides. Region 2 there is 36 to 64,
    // and no 2.4 GHz channel is mixed in.
    EXPECT_EQ(radio::AvailableChannels(0, 2, 2, radio::PHY_AN, true), Channels(36, 64, 4));
    EXPECT_EQ(radio::AvailableChannels(0, 2, 2, radio::PHY_AN, false), std::vector<int>{})
        << "no 5 GHz radio, no 5 GHz channel";
}

// One pairing of a wireless mode with an access point. The channel tells the access point's band,
// and adapterAC says whether the adapter itself can do 802.11ac.
struct StandardCase {
    const char *name;
    LONG mode;
    const char *ap;
    int channel;
    bool adapterAC;
    unsigned standard; // 0: refused
};

TEST(RadioModes, TheModeDecidesWhichAccessPointsConnectAndWithWhichStandard)
{
    // A link runs the best standard that both the mode and the access point allow, so b/g with an
    // n access point steps down to g. It is refused when they share no standard, when the bands
    // differ, or when the mode code is unknown. Missing ac in the adapter is no refusal: the link
    // steps down to n.
    const StandardCase cases[] = {
        {"b/g/n with an n AP", radio::PHY_BGN, "n", 6, false, radio::STD_N},
        {"b/g with an n AP runs g", radio::PHY_BG, "n", 6, false, radio::STD_G},
        {"b only with a g AP runs b", radio::PHY_B, "g", 6, false, radio::STD_B},
        {"g only refuses a b AP", radio::PHY_G, "b", 1, false, 0},
        {"n only refuses a g AP", radio::PHY_N24, "g", 6, false, 0},
        {"a 2.4 GHz mode refuses a 5 GHz AP", radio::PHY_BGN, "ac", 36, true, 0},
        {"a 5 GHz mode refuses a 2.4 GHz AP", radio::PHY_AN, "n", 6, false, 0},
        {"a/n with an ac AP runs n", radio::PHY_AN, "ac", 36, true, radio::STD_N},
        {"a only with an ac AP runs a", radio::PHY_A, "ac", 36, true, radio::STD_A},
        {"the widest mode with ac", radio::PHY_ABGNAC, "ac", 149, true, radio::STD_AC},
        {"ac needs the adapter's ac", radio::PHY_ABGNAC, "ac", 149, false, radio::STD_N},
        {"no mode has code 12", 12, "n", 6, false, 0},
    };
    for (const StandardCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(radio::LinkStandard(c.mode, c.ap, c.channel, true, c.adapterAC), c.standard);
    }
}

// One record to be judged. The refused rows each spoil one thing, so that the refusal can be
// traced to it.
struct FaultCase {
    const char *name;
    ULONG mode, region24, region5, rate;
    int mcs; // -1: no HT settings
    bool refused;
};

TEST(RadioRecords, TheAdapterRefusesWhatItCannotUse)
{
    sim::AdapterConf adapter; // model 0, 2.4 GHz only, 802.11n, two antennas
    // The rows in the a and a/b/g/n modes need a 5 GHz radio. With it on, the row for the tenth 5
    // GHz region tests the region number and not the missing band.
    adapter.bandA = true;
    const FaultCase cases[] = {
        {"a dual-band 11n record", radio::PHY_ABGN, 2, 7, 0, 33, false},
        {"no mode 12", 12, 2, 7, 0, -1, true},
        {"no ninth 2.4 GHz region on model 0", radio::PHY_BGN, 8, 7, 0, 33, true},
        {"no tenth 5 GHz region on model 0", radio::PHY_ABGN, 2, 9, 0, 33, true},
        {"11 Mbit/s is no 802.11a rate", radio::PHY_A, 2, 7, 11, -1, true},
        {"54 Mbit/s in b/g", radio::PHY_BG, 2, 7, 54, -1, false},
        {"a fixed rate in an 11n mode", radio::PHY_BGN, 2, 7, 24, 33, true},
        {"MCS 15 on two streams", radio::PHY_BGN, 2, 7, 0, 15, false},
        {"MCS 16 needs three streams", radio::PHY_BGN, 2, 7, 0, 16, true},
        {"MCS 32", radio::PHY_BGN, 2, 7, 0, 32, false},
        {"802.11ac on an adapter without it", radio::PHY_ABGNAC, 2, 7, 0, 33, true},
    };
    for (const FaultCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from zeros in each round, so no field of one row leaks into the next.
        ADVANCE_CONFIG_DATA cfg{};
        cfg.WirelessMode = c.mode;
        cfg.CountryRegion = c.region24;
        cfg.CountryRegionABand = c.region5;
        cfg.TransRate = c.rate;
        // The two fields share one word, so the inner call sets the number of transmit streams to
        // 2 and the outer call adds the MCS to that result. Eight MCS values belong to each stream
        // count: 15 / 8 + 1 is 2 streams, 16 / 8 + 1 is 3. The test for -1 keeps the marker from
        // being cast to a huge unsigned number.
        if (c.mcs >= 0)
            cfg.TransmitSetting = QnSetBits(QnSetBits(0, TRANSMIT_TRANSNO, 2), TRANSMIT_MCS, static_cast<DWORD>(c.mcs));
        // ConfigFault answers with the text of the fault, and an empty text means the record is
        // accepted. The text is printed on a mismatch, to show which rule was applied.
        EXPECT_EQ(!radio::ConfigFault(cfg, adapter, 0, 0).empty(), c.refused) << radio::ConfigFault(cfg, adapter, 0, 0);
    }
    // A region beyond the adapter's highest is refused as well.
    ADVANCE_CONFIG_DATA capped{};
    // Region 5 does exist on model 0, so the refusal here comes from the limit of 4 passed as the
    // third argument. The rows above pass 0 there and have region 2 accepted, so 0 sets no limit.
    capped.WirelessMode = radio::PHY_BGN;
    capped.CountryRegion = 5;
    EXPECT_FALSE(radio::ConfigFault(capped, adapter, 4, 0).empty());
}

// The width belongs to the access point, while wide and shortGI are the adapter's choices. An mcs
// of -1 and a legacy rate of 0 mean that nothing is fixed.
struct RateCase {
    const char *name;
    const char *standard;
    int width;
    bool wide, shortGI;
    int mcs;
    double legacy;
    double mbps;
};

TEST(RadioRates, HTOptionsDecideTheRateAtAStrongSignal)
{
    // The n rates follow from the 802.11n symbol. Two streams at 40 MHz carry 1080 data bits per
    // symbol: 1080 / 3.6 µs is 300 with the short guard interval, 1080 / 4 µs is 270 with the long
    // one. At 20 MHz it is 520 bits, and 520 / 3.6 gives 144.4. MCS 12 carries 648 bits at 40 MHz,
    // so 180.
    const RateCase cases[] = {
        {"40 MHz, short GI, two streams", "n", 40, true, true, -1, 0, 300.0},
        {"20 MHz by choice", "n", 40, false, true, -1, 0, 144.4},
        {"long guard interval", "n", 40, true, false, -1, 0, 270.0},
        {"20 MHz AP whatever the choice", "n", 20, true, true, -1, 0, 144.4},
        {"fixed MCS 7 at 20 MHz, long GI", "n", 20, true, false, 7, 0, 65.0},
        {"fixed MCS 12 at 40 MHz, short GI", "n", 40, true, true, 12, 0, 180.0},
        {"fixed legacy rate on a g AP", "g", 20, true, true, -1, 24, 24.0},
    };
    for (const RateCase &c : cases) {
        SCOPED_TRACE(c.name);
        sim::AccessPointConf ap;
        ap.standard = c.standard;
        ap.width = c.width;
        sim::RateAbility ability;
        ability.wide = c.wide;
        ability.shortGI = c.shortGI;
        ability.fixedMcs = c.mcs;
        ability.fixedLegacy = c.legacy;
        // The signal of -40 is the same for all rows, so only the options can change the rate. The
        // comparison allows just rounding noise, so LinkRate has to return 144.4 itself and not
        // 144.444.
        EXPECT_DOUBLE_EQ(sim::LinkRate(ap, ability, -40), c.mbps);
    }
}

// The driver on a world with one 802.11n access point on channel 6 and a
// 5 GHz one, connected to the first.
class RadioWorld : public SimTest {
protected:
    // Leaves every test with a running library and a link to Home that has an address. The
    // scenario has to be in place before the library starts. When one of the assertions here
    // fails, googletest skips the test body, so no test runs without its link.
    void SetUp() override
    {
        // The override hides the base version, so the base set-up has to be called by hand.
        SimTest::SetUp();
        // Tests below lean on these values. Two antennas and Width=40 give the rate of 300,
        // Channel=6 is the one a region change takes away, and Lab is named as a diagnostic
        // profile while Home is not.
        UseScenario(std::string("[World]\nWinOS=51\nDiagnosticProfiles=Lab\n") + kFastTiming +
                    "[Adapter]\nBands=abg\nN=1\nAntennas=2\n"
                    "[AP.Home]\nSSID=Home\nBSSID=00:11:22:33:44:55\nChannel=6\nSignal=-40\nSecurity=WPA2PSK\n"
                    "Cipher=AES\nKey=home-key-123\nStandard=n\nWidth=40\n"
                    "[AP.Five]\nSSID=Five\nBSSID=00:11:22:33:44:66\nChannel=44\nSignal=-40\nStandard=n\n"
                    "[Profile.Lab]\nSSID=Home\nSecurity=WPA2PSK\nCipher=AES\nKey=home-key-123\n");
        StartLibrary();
        // Name, security, cipher and key repeat those of AP.Home in the scenario, so a change to
        // one has to be made in both places.
        WLANPROFILE p = MakeProfile("Home", Ndis802_11AuthModeWPA2PSK, Ndis802_11Encryption3Enabled, "home-key-123");
        ASSERT_EQ(m_lib.QNWL_SetWLANProfile(&p), QNWL_ERROR_SUCCESS);
        ASSERT_TRUE(WaitForAddress());
    }

    // Hands out a copy of the current record. Tests change one field of it and write it back,
    // which leaves all other settings as they were.
    ADVANCE_CONFIG_DATA Record()
    {
        ADVANCE_CONFIG_DATA cfg{};
        m_lib.QNWL_ReadAdvanceCfgData(&cfg);
        return cfg;
    }

    // Uses EXPECT and not ASSERT, because the fatal googletest macros return without a value and
    // cannot stand in a function that returns one.
    BA_TABLE Table()
    {
        BA_TABLE t{};
        EXPECT_EQ(m_lib.QNWL_QueryBATable(&t), QNWL_ERROR_SUCCESS);
        return t;
    }

    // The BSSID of AP.Home in bytes. It has to match the text in the scenario, since the block ack
    // tests compare peers with it.
    static constexpr BYTE kHome[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
};

TEST_F(RadioWorld, AnHTOptionChangesTheRateOfTheRunningLink)
{
    // The starting point: 300 needs both 40 MHz and the short guard interval, so the default
    // record must have them on.
    EXPECT_DOUBLE_EQ(Status().txRate, 300.0);
    ADVANCE_CONFIG_DATA cfg = Record();
    // Touches only the bandwidth bits. Guard interval and MCS stay, so the rate falls to the 144.4
    // of the "20 MHz by choice" row.
    cfg.TransmitSetting = QnSetBits(cfg.TransmitSetting, TRANSMIT_BW, 0);
    ASSERT_EQ(m_lib.QNWL_WriteAdvanceCfgData(cfg), QNWL_ERROR_SUCCESS);
    EXPECT_DOUBLE_EQ(Status().txRate, 144.4);
    // 40 MHz intolerance announced by the coexistence test narrows it too.
    cfg.TransmitSetting = QnSetBits(cfg.TransmitSetting, TRANSMIT_BW, 1);
    // Back to 40 MHz first. Otherwise the next 144.4 could still come from the bandwidth option
    // and would prove nothing about the coexistence command.
    ASSERT_EQ(m_lib.QNWL_WriteAdvanceCfgData(cfg), QNWL_ERROR_SUCCESS);
    char command[256] = "40 Intolerant \"1\" in AssocReq";
    ASSERT_EQ(m_lib.QNWL_SetCoexMode(command), QNWL_ERROR_SUCCESS);
    EXPECT_DOUBLE_EQ(Status().txRate, 144.4);
    char unknown[256] = "40 Intolerant \"2\"";
    EXPECT_EQ(m_lib.QNWL_SetCoexMode(unknown), QNWL_ERROR_FAILURE);
    // The journal repeats the refused command word for word, including its inner quotes.
    EXPECT_TRUE(JournalHas("radio coex refused: \"40 Intolerant \"2\"\""));
}

TEST_F(RadioWorld, ARefusedRecordChangesNothing)
{
    const ADVANCE_CONFIG_DATA before = Record();
    ADVANCE_CONFIG_DATA bad = before;
    // Model 0 numbers its 2.4 GHz regions 0 to 7, so 9 is outside the list.
    bad.CountryRegion = 9;
    EXPECT_EQ(m_lib.QNWL_WriteAdvanceCfgData(bad), QNWL_ERROR_FAILURE);
    const ADVANCE_CONFIG_DATA after = Record();
    // Compares the whole record byte by byte, so a partial write of any field would show, not only
    // one of the region.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof after), 0);
    EXPECT_EQ(Status().status, QnStatus_Connected);
    EXPECT_TRUE(JournalHas("radio record refused: 2.4 GHz region 9 is not one of the adapter's"));
}

TEST_F(RadioWorld, ARegionWithoutTheLinksChannelEndsTheLinkAndTheScanLosesIt)
{
    ADVANCE_CONFIG_DATA cfg = Record();
    cfg.CountryRegion = 3; // SPAIN, channels 10 and 11
    // Home sits on channel 6, which region 3 lacks. The link is already down when the write
    // returns, so the next check needs no wait.
    ASSERT_EQ(m_lib.QNWL_WriteAdvanceCfgData(cfg), QNWL_ERROR_SUCCESS);
    EXPECT_NE(Status().status, QnStatus_Connected);
    std::string report;
    ASSERT_EQ(Ctl({"radio", "settings"}, &report), 0);
    // The two numbers are the 2.4 GHz region, now 3, and the 5 GHz region, still 7.
    EXPECT_NE(report.find("region 3 7"), std::string::npos) << report;
    // The 5 GHz channels follow straight after 10 and 11, which shows that channel 6 is gone and
    // that the other band was left alone.
    EXPECT_NE(report.find("channels 10 11 36"), std::string::npos) << report;
}

TEST_F(RadioWorld, BlockAckSessionsAreKeptPerPeerDirectionAndTid)
{
    // Manual set-up: the table holds only sessions added by hand.
    BA_CAP_SETTING manual{0x20, 0x20, 1, 0, 0, 0, 3, 0};
    ASSERT_EQ(m_lib.QNWL_SetBACap(manual), QNWL_ERROR_SUCCESS);
    // The automatic session on TID 0, which a fresh link has, disappears with the change to manual
    // set-up. The bitmaps below therefore show only what this test adds.
    EXPECT_EQ(Table().Originator[0].TidBitmap, 0);

    BA_PEER_LIST peers{};
    ULONG returned = 0;
    ASSERT_EQ(m_lib.QNWL_OIDQueryInfo(QT_OID_802_11_BA_PEER_LIST, &peers, sizeof peers, &returned), QNWL_ERROR_SUCCESS);
    // Only the joined access point counts as a peer. AP.Five is in the same world but is not
    // listed.
    ASSERT_EQ(peers.Count, 1u);
    EXPECT_EQ(std::memcmp(peers.Peer[0].PeerMac, kHome, 6), 0);

    BA_ADD_REQUEST add{};
    std::memcpy(add.PeerMac, kHome, 6);
    add.Tid = 3;
    add.BAWindowSize = 32;
    ASSERT_EQ(m_lib.QNWL_AddIMMEBA(add), QNWL_ERROR_SUCCESS);
    add.Tid = 5;
    add.BAWindowSize = 16;
    ASSERT_EQ(m_lib.QNWL_AddIMMEBA(add), QNWL_ERROR_SUCCESS);
    // Direction 1 files the session under the recipient, while the zero used so far means
    // originator. The window of 16 carries over from the request before.
    add.Direction = 1;
    add.Tid = 0;
    ASSERT_EQ(m_lib.QNWL_AddIMMEBA(add), QNWL_ERROR_SUCCESS);
    BA_TABLE t = Table();
    EXPECT_EQ(std::memcmp(t.Originator[0].PeerMac, kHome, 6), 0);
    // One bit per TID: 1 << 3 is 0x08 and 1 << 5 is 0x20, together 0x28. The TID 0 session went to
    // the other direction and does not appear here.
    EXPECT_EQ(t.Originator[0].TidBitmap, 0x28);
    EXPECT_EQ(t.Originator[0].TidValue[3], 32);
    EXPECT_EQ(t.Originator[0].TidValue[5], 16);
    EXPECT_EQ(t.Recipient[0].TidBitmap, 0x01);
    EXPECT_TRUE(JournalHas("radio ba add originator 00:11:22:33:44:55 tid 3 window 32"));

    struct Refused {
        const char *name;
        BA_ADD_REQUEST request;
    };
    // Starts from the request accepted last, so each row below differs from a good one in a single
    // field.
    BA_ADD_REQUEST bad = add;
    // Each lambda is called on the spot and returns a changed copy, so bad itself never changes.
    // The last row uses the final byte of AP.Five's address, a real access point that is not the
    // connected peer.
    const Refused refused[] = {
        {"tid 8",
         [&] {
             BA_ADD_REQUEST r = bad;
             r.Tid = 8;
             return r;
         }()},
        {"window 0",
         [&] {
             BA_ADD_REQUEST r = bad;
             r.BAWindowSize = 0;
             return r;
         }()},
        {"window 65",
         [&] {
             BA_ADD_REQUEST r = bad;
             r.BAWindowSize = 65;
             return r;
         }()},
        {"direction 2",
         [&] {
             BA_ADD_REQUEST r = bad;
             r.Direction = 2;
             return r;
         }()},
        {"another peer",
         [&] {
             BA_ADD_REQUEST r = bad;
             r.PeerMac[5] = 0x66;
             return r;
         }()},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(m_lib.QNWL_AddIMMEBA(r.request), QNWL_ERROR_FAILURE);
    }

    BA_DELETE_REQUEST del{};
    std::memcpy(del.PeerMac, kHome, 6);
    del.Tid = 3;
    ASSERT_EQ(m_lib.QNWL_OIDSetInfo(QT_OID_802_11_DELETE_BA, &del, sizeof del), QNWL_ERROR_SUCCESS);
    // Taking TID 3 out leaves 0x28 - 0x08 = 0x20, the session on TID 5.
    EXPECT_EQ(Table().Originator[0].TidBitmap, 0x20);
    // With this flag the Tid field no longer matters: it still says 3, yet the session on TID 5
    // goes too.
    del.bAllTid = 1;
    ASSERT_EQ(m_lib.QNWL_OIDSetInfo(QT_OID_802_11_DELETE_BA, &del, sizeof del), QNWL_ERROR_SUCCESS);
    t = Table();
    EXPECT_EQ(t.Originator[0].TidBitmap, 0);
    EXPECT_EQ(t.Recipient[0].TidBitmap, 0x01) << "the recipient's session stays";
    EXPECT_EQ(m_lib.QNWL_OIDSetInfo(QT_OID_802_11_DELETE_BA, &del, sizeof del), QNWL_ERROR_FAILURE)
        << "nothing left to delete";

    // A new link starts without the old link's sessions.
    ASSERT_EQ(m_lib.QNWL_Disconnect(), QNWL_ERROR_SUCCESS);
    // The recipient's session had survived both deletes, so only the end of the link can have
    // removed it.
    EXPECT_EQ(Table().Recipient[0].TidBitmap, 0);
}

TEST_F(RadioWorld, AutomaticSetUpOpensTidZeroBothWays)
{
    // Read straight after the link came up, with no block ack call before it, so this is the
    // driver's default.
    const BA_TABLE t = Table();
    EXPECT_EQ(t.Originator[0].TidBitmap, 0x01);
    // 64 is also the largest window a request may ask for, since 65 is refused above.
    EXPECT_EQ(t.Originator[0].TidValue[0], 64);
    EXPECT_EQ(t.Recipient[0].TidBitmap, 0x01);
    BA_CAP_SETTING off{0x20, 0x20, 2, 0, 0, 0, 3, 1};
    ASSERT_EQ(m_lib.QNWL_SetBACap(off), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(Table().Originator[0].TidBitmap, 0) << "no aggregation, no session";
}

TEST_F(RadioWorld, MfpTriggersRunOnceAndAreCleared)
{
    MFP_CTRL c{};
    c.bMFPEnable = 1;
    c.bInjectDeauth = 1;
    c.bUnprotected = 1;
    // bInject is the trigger. The two flags before it only choose which frame is injected.
    c.bInject = 1;
    ASSERT_EQ(m_lib.QNWL_SetMFPCtrl(c), QNWL_ERROR_SUCCESS);
    EXPECT_TRUE(JournalHas("radio mfp inject deauth unprotected -> discarded"));
    EXPECT_EQ(Status().status, QnStatus_Connected) << "a protected link ignores a forged deauthentication";
    MFP_CTRL read{};
    ASSERT_EQ(m_lib.QNWL_QueryMFPCtrl(&read), QNWL_ERROR_SUCCESS);
    // The trigger reads back as 0 while the options keep their values, so writing back a record
    // that was read does not inject again.
    EXPECT_EQ(read.bInject, 0);
    EXPECT_EQ(read.bMFPEnable, 1);
    EXPECT_EQ(read.bInjectDeauth, 1);

    // The local copy still has bInject set, so this write fires a second time. Now the frame is
    // protected and therefore believed, and the link ends.
    c.bUnprotected = 0;
    ASSERT_EQ(m_lib.QNWL_SetMFPCtrl(c), QNWL_ERROR_SUCCESS);
    EXPECT_TRUE(JournalHas("radio mfp inject deauth -> link ended"));
    EXPECT_NE(Status().status, QnStatus_Connected);
    // The silent link-down below needs a link to end, so the test has to wait for the new one.
    ASSERT_TRUE(WaitForAddress()) << "the wanted profile joins again";

    // Built from the record read back, whose bInject is 0, so the silent link-down is the only
    // trigger in this write.
    MFP_CTRL silent = read;
    silent.bSilentLinkDown = 1;
    ASSERT_EQ(m_lib.QNWL_SetMFPCtrl(silent), QNWL_ERROR_SUCCESS);
    EXPECT_TRUE(JournalHas("radio mfp silent link down -> link ended"));
    MFP_CTRL bad{};
    // This flag takes 0 or 1, and a record with another value is refused as a whole.
    bad.bForceSHA256 = 2;
    EXPECT_EQ(m_lib.QNWL_SetMFPCtrl(bad), QNWL_ERROR_FAILURE);
}

TEST_F(RadioWorld, AdmissionControlNeedsCcxAndWmmAndCountsStreams)
{
    ACM_CMD addts{};
    // Command 1 adds a stream, 2 removes one and 3 resets them all.
    addts.Command = 1;
    addts.Param = 1;
    EXPECT_EQ(m_lib.QNWL_SetACMCmd(addts), QNWL_ERROR_FAILURE) << "CCX and WMM are off";
    const DWORD ccx = 1;
    // Both switches have to be on before a stream can be added, and this sets the first of them
    // through the driver's registry values.
    ASSERT_EQ(m_lib.QNWL_WriteRegValue("CCX2Control", REG_DWORD, &ccx, 4), QNWL_ERROR_SUCCESS);
    WMM_SETTING wmm{};
    wmm.bWMMEnable = 1;
    ASSERT_EQ(m_lib.QNWL_UpdateWMMEnable(wmm), QNWL_ERROR_SUCCESS);
    ASSERT_EQ(m_lib.QNWL_SetACMCmd(addts), QNWL_ERROR_SUCCESS);
    ASSERT_EQ(m_lib.QNWL_SetACMCmd(addts), QNWL_ERROR_SUCCESS);
    // The count is 2 and not 3, so the request refused at the start left no trace.
    EXPECT_TRUE(JournalHas("radio acm addts -> 2 streams"));
    ACM_CMD reset{};
    reset.Command = 3;
    reset.Param = 1;
    ASSERT_EQ(m_lib.QNWL_SetACMCmd(reset), QNWL_ERROR_SUCCESS);
    // Keeps the Param of the reset and changes only the command. The reset dropped both streams,
    // so there is nothing to remove.
    ACM_CMD delts = reset;
    delts.Command = 2;
    EXPECT_EQ(m_lib.QNWL_SetACMCmd(delts), QNWL_ERROR_FAILURE) << "no stream left";
}

TEST_F(RadioWorld, WmmSettersChangeOnlyTheirOwnFields)
{
    WMM_SETTING s{};
    s.bWMMEnable = 1;
    s.bAPSDEnable = 1;
    ASSERT_EQ(m_lib.QNWL_UpdateWMMEnable(s), QNWL_ERROR_SUCCESS);
    WMM_SETTING categories{};
    // bWMMEnable is 0 in this record, yet WMM must stay on: this setter takes only the
    // per-category flags.
    categories.bAPSD_AC_VO = 1;
    ASSERT_EQ(m_lib.QNWL_SetAndWriteAPSDSetting(categories), QNWL_ERROR_SUCCESS);
    // All zeros, but only the APSD switch is taken from it. The voice category set above survives,
    // as the read below shows.
    WMM_SETTING apsdOff{};
    ASSERT_EQ(m_lib.QNWL_EnableAPSD(apsdOff), QNWL_ERROR_SUCCESS);
    WMM_SETTING read{};
    ASSERT_EQ(m_lib.QNWL_QueryAndReadWMMCapability(&read), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(read.bWMMEnable, 1u);
    EXPECT_EQ(read.bAPSDEnable, 0u);
    EXPECT_EQ(read.bAPSD_AC_VO, 1u);
    EXPECT_TRUE(JournalHas("radio wmm on apsd off be 0 bk 0 vi 0 vo 1"));
}

TEST_F(RadioWorld, TheDiagnosticTestRunsWithADiagnosticProfileUntilAborted)
{
    char notDiag[128] = "Home";
    EXPECT_EQ(m_lib.QNWL_WlanIsCCXDiagnosticProfile(notDiag), 0);
    char lab[128] = "Lab";
    // Lab counts as diagnostic because the scenario lists it under DiagnosticProfiles. Home is the
    // connected profile and still gives 0.
    EXPECT_EQ(m_lib.QNWL_WlanIsCCXDiagnosticProfile(lab), 1);
    const std::u16string wide = u"Lab";
    // The name is copied unit by unit into a zeroed buffer, so the zeros after it end the string.
    std::vector<WCHAR> buffer(1024, 0);
    std::copy(wide.begin(), wide.end(), buffer.begin());
    EXPECT_EQ(m_lib.QNWL_WlanSendClientAbort(), QNWL_ERROR_FAILURE) << "nothing runs";
    ASSERT_EQ(m_lib.QNWL_WlanSendS64Start(buffer.data()), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(m_lib.QNWL_WlanSendS64Start(buffer.data()), QNWL_ERROR_FAILURE) << "one test at a time";
    // An abort works only while a test runs, which is why the same call failed before the start.
    ASSERT_EQ(m_lib.QNWL_WlanSendClientAbort(), QNWL_ERROR_SUCCESS);
    EXPECT_TRUE(JournalHas("radio diag start Lab"));
    EXPECT_TRUE(JournalHas("radio diag abort Lab"));
}

} // namespace
