// The editor as the profile list opens it: a profile added, renamed through
// Edit, and activated connects under its new name.
#include "EditorFixture.h"

#include "core/QnwlLib.h"
#include "station/ProfileEditCodes.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileForm.h"
#include "ui/MessageBoxDialog.h"
#include "ui/ResourceForm.h"

#include <map>

using namespace edittest;
using namespace profedit;

namespace {

TEST_F(EditorTest, AProfileAddedAndRenamedInTheListConnectsWhenActivated)
{
    StartWorld(EditorScenario(51));
    std::string rename;
    std::map<std::string, int> seen;
    // The editor runs modally: each tick fills the page in front and goes on.
    Watch(std::chrono::milliseconds(20), [&] {
        if (!FormProfileEdit->Visible || (FormMessageBox && FormMessageBox->Visible))
            return;
        const std::string page = Page();
        ++seen[page];
        if (page == "FrameProfileEditWireless") {
            if (rename.empty())
                Type("cboxSSID", "QuenorHome");
            else
                Type("editProfileName", rename);
        } else if (page == "FrameProfileEditSecurity") {
            Choose("cboxAuthentication", AUTH_WPA2PSK);
            Choose("cboxEncryption", ENC_AES);
        } else if (page == "FrameProfileEditKey" && rename.empty()) {
            Type("editPSKey", "quenor-home-2026");
        }
        Next();
    });

    FormProfile->BtnProfileAdd->Click();
    EXPECT_TRUE(TakeMessages().empty());
    WLANPROFILE added{};
    ASSERT_TRUE(Stored(UIStr(STR_PROF_DEFAULT), added));
    EXPECT_EQ(added.enumAuthenMode, Ndis802_11AuthModeWPA2PSK);

    rename = "Home Sweet Home";
    FormProfile->BtnProfileEdit->Click();
    EXPECT_TRUE(TakeMessages().empty());
    WLANPROFILE renamed{};
    ASSERT_TRUE(Stored(rename, renamed));
    EXPECT_FALSE(Stored(UIStr(STR_PROF_DEFAULT), added));
    EXPECT_STREQ(renamed.chPskKey, "quenor-home-2026") << "the key stays through the rename";
    EXPECT_EQ(seen["FrameProfileEditKey"], 2);

    FormProfile->BtnProfileActivate->Click();
    ASSERT_TRUE(Pump([&] {
        const WLAN_STATUS st = WorldStatus();
        return st.status == QnStatus_Connected &&
               std::string(reinterpret_cast<const char *>(st.ssid.Ssid), st.ssid.SsidLength) == "QuenorHome";
    }));
    char active[128] = {};
    QnCall(QNWLAPI.QNWL_ReadActiveProfileName, active);
    EXPECT_EQ(std::string(active), rename);
}

} // namespace
