/*
 * Checks the text that the record dumps write to the debug log: that secrets appear only as a
 * mask, that lengths stored in a record cannot carry a dump past its arrays, and that nothing is
 * written below level 4. Each test fills a record, runs one dump function with standard error
 * captured and then counts or searches for lines in the result. The fixture raises the global
 * debug level to 4 first, without which the captured text would be empty, and restores it
 * afterwards.
 */
#include "TestUtil.h"
#include "core/Dumps.h"
#include "core/QnwlLib.h"
#include "core/Records.h"

#include <cstring>
#include <memory>

namespace {

// Counts matches that do not overlap, since each search resumes behind the last match. The text to
// look for must not be empty, or the search would never move on.
size_t Count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

class DumpTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_saved = QNWLAPI.nDebugMode.load();
        QNWLAPI.nDebugMode = 4;
    }
    void TearDown() override { QNWLAPI.nDebugMode = m_saved; }

    // Redirects standard error only for the duration of the call, so a test can take several
    // separate captures, as the WPS test does.
    template <class F>
    std::string Capture(F &&dump)
    {
        qntest::StderrCapture capture;
        dump();
        return capture.Take();
    }

    int m_saved = 0;
};

} // namespace

TEST_F(DumpTest, ProfileShowsTheMaskInPlaceOfEverySecret)
{
    auto p = std::make_unique<WLANPROFILE>();
    // Zeroed so that key fields the test leaves alone read as empty; the expected "WEPKey1 = " and
    // "chPin = " lines with nothing behind them rest on this. The later lRtsThre value of 2347
    // comes from FillDefaultProfile.
    memset(p.get(), 0, sizeof *p);
    FillDefaultProfile(*p);
    p->SSID.SsidLength = 5;
    memcpy(p->SSID.Ssid, "HomeNetXYZ", 10); // bytes past the length are not the SSID
    strcpy(p->chPskKey, "correct horse battery");
    p->nPskKeyLen = 21;
    strcpy(p->chPassword, "hunter2!");
    memset(p->WEPKey2, 'A', sizeof p->WEPKey2); // fills its area, no terminator
    strcpy(p->chID, "alice");
    strcpy(p->strProfileName, "Home");

    std::string out = Capture([&] { DumpWlanProfile(p.get()); });
    // rfind with position 0 can match only at the start, so this tests a prefix without searching
    // the rest of the text.
    EXPECT_EQ(out.rfind("[QnUI] --> DumpWlanProfile\n[QnUI] struct WLANPROFILE:\n", 0), 0u) << out;
    EXPECT_TRUE(out.ends_with("[QnUI] <-- DumpWlanProfile\n"));
    for (const char *line :
         {"[QnUI] \tSSID = HomeN\n", "[QnUI] \tchPskKey = ********\n", "[QnUI] \tnPskKeyLen = 21\n",
          "[QnUI] \tchPassword = ********\n", "[QnUI] \tWEPKey1 = \n", "[QnUI] \tWEPKey2 = ********\n",
          "[QnUI] \tchPin = \n", "[QnUI] \tchID = alice\n", "[QnUI] \tstrProfileName= Home\n",
          "[QnUI] \tBSSID = 00:00:00:00:00:00\n", "[QnUI] \tlRtsThre = 2347\n", "[QnUI] --> DumpCCX2Ctrl\n",
          "[QnUI] \tPROF_SSO ssoInfo:\n"}) {
        SCOPED_TRACE(line);
        // Exactly one match is required, so a field printed twice fails just as a missing one
        // does.
        EXPECT_EQ(Count(out, line), 1u);
    }
    // The mask lines alone would not show a secret leaking through some other line, so the whole
    // output is searched for pieces of each secret and for the bytes behind the SSID's length.
    EXPECT_EQ(out.find("correct horse"), std::string::npos);
    EXPECT_EQ(out.find("hunter2"), std::string::npos);
    EXPECT_EQ(out.find("AAAA"), std::string::npos);
    EXPECT_EQ(out.find("XYZ"), std::string::npos);
}

TEST_F(DumpTest, LengthsFromTheRecordAreBoundedByItsAreas)
{
    auto p = std::make_unique<WLANPROFILE>();
    memset(p.get(), 0, sizeof *p);
    // The lengths below claim far more than the arrays hold; only user_cert has one that fits, to
    // show that a valid length is followed as it stands.
    p->CA_cert.BlobLength = 4000000;
    p->user_cert.BlobLength = 3;
    p->dwLenEapFastConfigBlob = 4000000;
    p->arySupDesRates.SupRateLen = 200;
    p->SSID.SsidLength = 4000000;
    memset(p->SSID.Ssid, 'S', sizeof p->SSID.Ssid);

    std::string out = Capture([&] { DumpWlanProfile(p.get()); });
    // Both certificates print under the same label, so the count is a sum: 4000000 is held to 152
    // entries for the first, and the second adds its 3.
    EXPECT_EQ(Count(out, "\tBlobData["), 152u + 3u);
    // Index 151 is the last of the 152 entries. It appears once because the second certificate
    // stops at index 2.
    EXPECT_EQ(Count(out, "\tBlobData[151] = "), 1u);
    EXPECT_EQ(Count(out, "\t\tpEapFastConfigBlob["), 3000u);
    EXPECT_EQ(Count(out, "\t\tSupRate["), 27u);
    EXPECT_EQ(Count(out, "[QnUI] \tSSID = " + std::string(32, 'S') + "\n"), 1u);
    // The stored length is still printed as it is; only the number of entries printed is held
    // back, to 3000.
    EXPECT_EQ(Count(out, "[QnUI] \tdwLenEapFastConfigBlob = 4000000\n"), 1u);
}

TEST_F(DumpTest, WpsRecordsMaskPinAndKeyAndStopAtEightCredentials)
{
    WPS_MODE mode{};
    mode.WpsMode = 1;
    memcpy(mode.PIN, "01234567", 8);
    mode.SsidLength = 3;
    // Five bytes are copied but the length says 3, so the dump must show "APx" and leave out the
    // rest.
    memcpy(mode.WpsSSID, "APxyz", 5);
    mode.Bssid[0] = 0xAB;
    std::string out = Capture([&] { DumpWPSMode(&mode); });
    EXPECT_EQ(Count(out, "[QnUI] \tPIN = ********\n"), 1u) << out;
    EXPECT_EQ(Count(out, "[QnUI] \tWpsSSID = APx\n"), 1u);
    EXPECT_EQ(Count(out, "[QnUI] \tBssid = AB:00:00:00:00:00\n"), 1u);
    EXPECT_EQ(out.find("01234567"), std::string::npos);

    auto profile = std::make_unique<WPS_PROFILE>();
    memset(profile.get(), 0, sizeof *profile);
    // The record claims 20 credentials, yet the dump must stop after index 7.
    profile->ProfileCnt = 20;
    for (auto &c : profile->Profile) {
        c.KeyLength = 10;
        memcpy(c.Key, "wpssecret1", 10);
    }
    // One of the eight credentials has length 0 although its key bytes are still filled in. It
    // must print an empty key, which leaves seven masks.
    profile->Profile[1].KeyLength = 0; // an open network's credential
    out = Capture([&] { DumpWPSProfile(profile.get()); });
    EXPECT_EQ(Count(out, "[QnUI] \t\tProfile["), 8u);
    EXPECT_EQ(Count(out, "[QnUI] \t\tProfile[7]:\n"), 1u);
    EXPECT_EQ(Count(out, "[QnUI] --> DumpOneWPSProfile\n"), 8u);
    EXPECT_EQ(Count(out, "[QnUI] \tKey = ********\n"), 7u);
    EXPECT_EQ(Count(out, "[QnUI] \tKey = \n"), 1u);
    EXPECT_EQ(out.find("wpssecret"), std::string::npos);
}

TEST_F(DumpTest, WrittenOnlyFromLevelFour)
{
    WLANPROFILE p{};
    // Modes 0 and 3 must give no text at all, so the entry and exit lines of the dump are held
    // back along with the fields.
    for (int mode : {0, 3}) {
        SCOPED_TRACE(mode);
        QNWLAPI.nDebugMode = mode;
        EXPECT_EQ(Capture([&] { DumpWlanProfile(&p); }), "");
    }
    QNWLAPI.nDebugMode = 4;
    EXPECT_NE(Capture([&] { DumpWlanProfile(&p); }), "");
}

TEST_F(DumpTest, AdvanceConfigShowsItsBitFields)
{
    ADVANCE_CONFIG_DATA cfg{};
    cfg.BGProtection = 2;
    // Each QnSetBits call returns the word with one more field set, so the inner result feeds the
    // outer call. 1023 is 0x3FF, ten one bits, so a field read back too narrow would print a
    // smaller number.
    cfg.CCX2Control.word = QnSetBits(QnSetBits(0, CCX2_Enable, 1), CCX2_TuLimit, 1023);
    TransmitSettingFields t;
    t.MCS = 7;
    t.LEGACYMODE = 3;
    cfg.TransmitSetting = EncodeTransmitSetting(t);
    std::string out = Capture([&] { DumpAdvanceCfg(&cfg); });
    // Strings that span several lines also fix the order of the fields and the place of the nested
    // dump, not just their presence.
    for (const char *line :
         {"[QnUI] --> DumpAdvanceCfg\n[QnUI] struct ADVANCE_CONFIG_DATA:\n[QnUI] \tBGProtection = 2\n"
          "[QnUI] --> DumpCCX2Ctrl\n[QnUI] struct CCX2_CONTROL:\n[QnUI] \tEnable = 1\n",
          "[QnUI] \tTuLimit = 1023\n",
          "[QnUI] \tTRANSMIT_SETTING TransmitSetting:\n[QnUI] \t\tPhyMode = 0\n"
          "[QnUI] \t\tMCS = 7\n",
          "[QnUI] \t\tLEGACYMODE = 3\n[QnUI] \tTransRate = 0\n"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(Count(out, line), 1u) << out;
    }
}
