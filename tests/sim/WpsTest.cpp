// WPS runs of the station as enrollee against the world's access points.
#include "SimFixture.h"

using namespace simtest;

namespace {

const std::string kWorld = std::string(kFastTiming) + R"(
[AP.Home]
SSID=QuenorHome
BSSID=00:11:22:33:44:55
Channel=6
Security=WPA2PSK
Cipher=AES
Key=quenor-home-2026
WPS=1
WPSPin=12345670
[AP.Plain]
SSID=NoWps
Channel=1
Security=Open
)";

class Wps : public SimTest {
protected:
    ULONG WpsStatus()
    {
        ULONG st = 0;
        m_lib.QNWL_QueryWPSStatus(&st);
        return st;
    }
};

TEST_F(Wps, APushButtonRunWaitsForTheButtonAndBringsTheCredentials)
{
    UseScenario(kWorld);
    StartLibrary();
    WPS_MODE mode{};
    mode.WpsMode = WPS_MODE_PBC;
    mode.ConfigMode = WPS_CONFIG_ENROLLEE;
    ASSERT_EQ(m_lib.QNWL_SetWPSMode(mode), QNWL_ERROR_SUCCESS);
    EXPECT_FALSE(WaitFor([&] { return WpsStatus() != STATUS_WPS_SCAN_AP; }, 150)) << "no button pressed yet";
    std::string out;
    ASSERT_EQ(Ctl({"wps", "Home"}, &out), 0) << out;
    std::vector<ULONG> seen;
    ASSERT_TRUE(WaitFor([&] {
        const ULONG st = WpsStatus();
        if (seen.empty() || seen.back() != st)
            seen.push_back(st);
        return st == STATUS_WPS_EAP_CONFIGURED;
    }));
    EXPECT_GE(seen.size(), 4u) << "the run passes through its steps";
    WPS_PROFILE p{};
    ASSERT_EQ(m_lib.QNWL_QueryWPSProfile(&p), QNWL_ERROR_SUCCESS);
    ASSERT_EQ(p.ProfileCnt, 1u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(p.Profile[0].SSID), p.Profile[0].SsidLength), "QuenorHome");
    EXPECT_EQ(p.Profile[0].AuthType, WPS_AUTHTYPE_WPA2PSK);
    EXPECT_EQ(p.Profile[0].EncrType, WPS_ENCRTYPE_AES);
    EXPECT_EQ(std::string(p.Profile[0].Key, p.Profile[0].KeyLength), "quenor-home-2026");
    UCHAR channel = 0;
    ASSERT_EQ(m_lib.QNWL_QueryWPSAPChannel(&channel), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(channel, 6);
    ASSERT_EQ(m_lib.QNWL_WPSDisconnect(), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(WpsStatus(), STATUS_WPS_NOTUSED);
}

TEST_F(Wps, APinRunSucceedsOnlyWithTheAccessPointsPin)
{
    struct Row {
        const char *name;
        const char pin[9];
        ULONG last;
    };
    const Row rows[] = {{"right PIN", "12345670", STATUS_WPS_EAP_CONFIGURED},
                        {"wrong PIN", "12345678", STATUS_WPS_EAP_REQ_NACK_RECEIVED}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        UseScenario(kWorld);
        StartLibrary();
        WPS_MODE mode{};
        mode.WpsMode = WPS_MODE_PIN;
        mode.ConfigMode = WPS_CONFIG_ENROLLEE;
        std::memcpy(mode.PIN, row.pin, 8);
        std::memcpy(mode.Bssid, "\x00\x11\x22\x33\x44\x55", 6);
        ASSERT_EQ(m_lib.QNWL_SetWPSMode(mode), QNWL_ERROR_SUCCESS);
        ASSERT_TRUE(WaitFor([&] { return (WpsStatus() & WPS_STATUS_CODE_MASK) == row.last; }));
        EXPECT_TRUE(WpsStatus() & WPS_STATUS_PIN_RUN);
        EXPECT_TRUE(JournalHas(
            "QNWL_SetWPSMode({mode=0x10000000, pin=********, ssid=\"\", bssid=00:11:22:33:44:55, config=1})"));
    }
}

TEST_F(Wps, TheAdaptersButtonIsOnePress)
{
    UseScenario(kWorld);
    StartLibrary();
    ULONG pressed = 1;
    ASSERT_EQ(m_lib.QNWL_QueryWPSHwPbc(&pressed), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(pressed, 0u);
    std::string out;
    ASSERT_EQ(Ctl({"wps", "adapter"}, &out), 0) << out;
    ASSERT_EQ(m_lib.QNWL_QueryWPSHwPbc(&pressed), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(pressed, 1u);
    ASSERT_EQ(m_lib.QNWL_QueryWPSHwPbc(&pressed), QNWL_ERROR_SUCCESS);
    EXPECT_EQ(pressed, 0u);
    EXPECT_EQ(Ctl({"wps", "Plain"}, &out), 1) << "an access point without WPS has no button";
}

} // namespace
