// The Wi-Fi Direct window on the simulated library: what it asks of the main
// window when Wi-Fi Direct goes on and off, and the requests and balloons it
// hands over, recorded in place of the main window.
#include "core/Text.h"
#include "direct/WiFiDirectForm.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/support/RecordingMainWindow.h"
#include "ui/ResourceForm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Asked = std::vector<std::string>;

class WiFiDirectWindow : public shelltest::ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        Start(shelltest::ScenarioText("WinOS=51\nAdmin=1\n", "", "", ""));
        ASSERT_NE(FormWiFiDirect, nullptr);
    }
};

TEST_F(WiFiDirectWindow, SwitchingShowsTheStateOnTheTrayIconAndHandsTheAdapterToTheService)
{
    testsupport::RecordingMainWindow main;
    FormWiFiDirect->ImgWiFiDirectOffDblClick(nullptr);
    EXPECT_EQ(main.Calls(), (Asked{"StartZeroConfigService(0)", "ModifyTrayIcon(1, 3)"}));
    EXPECT_TRUE(FormWiFiDirect->ImgWiFiDirectOn->Visible);
    EXPECT_FALSE(FormWiFiDirect->ImgWiFiDirectOff->Visible);

    main.Clear();
    FormWiFiDirect->ImgWiFiDirectOnDblClick(nullptr);
    EXPECT_EQ(main.Calls(), (Asked{"ModifyTrayIcon(1, 1)"}));
    EXPECT_FALSE(FormWiFiDirect->ImgWiFiDirectOn->Visible);
    EXPECT_TRUE(FormWiFiDirect->lblHintToEnable->Visible);
}

// The records the requests came from change with the next driver event; the
// main window gets them while the call lasts.
TEST_F(WiFiDirectWindow, APseudoProfileAndACredentialAreQueuedFromTheEventRecord)
{
    testsupport::RecordingMainWindow main;
    WIFIDIRECT_STATUS &status = FormWiFiDirect->m_WiFiDirectStatus;
    status = WIFIDIRECT_STATUS{};
    std::memcpy(status.PseudoAdhoc.Ssid.Ssid, "DIRECT-pseudo", 13);
    status.PseudoAdhoc.Ssid.SsidLength = 200; // more than the field holds
    std::memcpy(status.WpsDone.WpsDoneContent.Key, "group-key", 9);
    status.WpsDone.WpsDoneContent.KeyLength = 9;

    FormWiFiDirect->GenerateSeudoWiFiDirectProfile();
    FormWiFiDirect->ConnectWiFiDirectCredential();

    EXPECT_EQ(main.Calls(), (Asked{"InsertAction(1)", "InsertAction(5)"}));
    ASSERT_EQ(main.queuedProfiles.size(), 1u);
    const WLANPROFILE &p = main.queuedProfiles[0];
    EXPECT_EQ(p.enumNetworkType, Quenor802_11NetworkTypeP2P);
    EXPECT_EQ(p.SSID.SsidLength, sizeof p.SSID.Ssid);
    EXPECT_EQ(std::memcmp(p.SSID.Ssid, "DIRECT-pseudo", 13), 0);
    EXPECT_EQ(p.enumAuthenMode, Ndis802_11AuthModeOpen);
    EXPECT_EQ(p.enumEncryStatus, Ndis802_11WEPDisabled);
    ASSERT_EQ(main.queuedCredentials.size(), 1u);
    EXPECT_EQ(main.queuedCredentials[0].WpsDoneContent.KeyLength, 9u);
}

TEST_F(WiFiDirectWindow, APeersRequestIsABalloonCutToItsFields)
{
    testsupport::RecordingMainWindow main;
    const std::string text(300, 'x');
    FormWiFiDirect->PopMsgAndInitSetting(text);
    ASSERT_EQ(main.balloons.size(), 1u);
    const NOTIFYICONDATAA &b = main.balloons[0];
    EXPECT_EQ(std::string(qn::FieldText(b.szInfo)), std::string(sizeof b.szInfo - 1, 'x'));
    EXPECT_EQ(std::string(qn::FieldText(b.szInfoTitle)), UIStr(STR_TRAY_WIFIDIRECT_MSG_TITLE));
}

} // namespace
