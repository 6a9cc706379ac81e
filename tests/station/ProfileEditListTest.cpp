// The editor as the profile list opens it: a profile added, renamed through
// Edit, and activated connects under its new name; the list's details name
// the authentication the editor shows for each stored kind.
#include "EditorFixture.h"

#include "core/QnwlLib.h"
#include "station/ProfileEditCodes.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileEditSecurityPage.h"
#include "station/ProfileForm.h"
#include "tests/support/NamedCases.h"
#include "ui/MessageBoxDialog.h"
#include "ui/ResourceForm.h"

#include <cstring>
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

// A stored profile's security as the record codes it, and the
// authentication the editor shows for it.
struct StoredAuth {
    const char *name;
    LONG auth, encry;
    BOOL dot1x;
    int eap;
    TUIStrId shown;
};
QN_CASE_PRINTS_ITS_NAME(StoredAuth)

const StoredAuth kStoredAuths[] = {
    {"OpenNone", Ndis802_11AuthModeOpen, Ndis802_11WEPDisabled, 0, 0, STR_OPENSYSTEM},
    {"OpenWep", Ndis802_11AuthModeOpen, Ndis802_11WEPEnabled, 0, 0, STR_OPENSYSTEM},
    {"SharedWep", Ndis802_11AuthModeShared, Ndis802_11WEPEnabled, 0, 0, STR_SHARED},
    {"WpaTkip", Ndis802_11AuthModeWPA, Ndis802_11Encryption2Enabled, 1, EAP_PEAP, STR_WPA},
    {"WpaPskTkip", Ndis802_11AuthModeWPAPSK, Ndis802_11Encryption2Enabled, 0, 0, STR_WPAPSK},
    {"Wpa2Aes", Ndis802_11AuthModeWPA2, Ndis802_11Encryption3Enabled, 1, EAP_TLS, STR_WPA2},
    {"Wpa2PskAes", Ndis802_11AuthModeWPA2PSK, Ndis802_11Encryption3Enabled, 0, 0, STR_WPA2PSK},
    {"CckmAes", Ndis802_11AuthModeCCKM, Ndis802_11Encryption3Enabled, 1, EAP_LEAP, STR_CCKM},
    {"WapiPsk", Ndis802_11AuthModeWAPIPSK, Ndis802_11EncryptionSMS4Enabled, 0, 0, STR_WAPIPSK},
    // 802.1X over WEP: open authentication with the 802.1X switch.
    {"PeapOverWep", Ndis802_11AuthModeOpen, Ndis802_11WEPEnabled, 1, EAP_PEAP, STR_8021X},
    {"Md5OverWep", Ndis802_11AuthModeOpen, Ndis802_11WEPEnabled, 1, EAP_MD5, STR_8021X},
    // The switch without WEP is no 802.1X profile.
    {"OpenNoneWith8021XSwitch", Ndis802_11AuthModeOpen, Ndis802_11WEPDisabled, 1, EAP_PEAP, STR_OPENSYSTEM},
};

class ListDetails : public EditorTest, public ::testing::WithParamInterface<StoredAuth> {};

TEST_P(ListDetails, NameTheAuthenticationTheEditorShows)
{
    const StoredAuth &c = GetParam();
    StartWorld(EditorScenario(41));
    WLANPROFILE p{};
    const std::string name = "Stored";
    std::memcpy(p.strProfileName, name.data(), name.size());
    const std::string ssid = "QuenorCorp";
    p.SSID.SsidLength = static_cast<ULONG>(ssid.size());
    std::memcpy(p.SSID.Ssid, ssid.data(), ssid.size());
    p.enumNetworkType = Ndis802_11Infrastructure;
    p.enumAuthenMode = c.auth;
    p.enumEncryStatus = c.encry;
    p.b8021X = c.dot1x;
    p.enumAuthenProtocol = c.eap;
    ASSERT_EQ(QnCall(QNWLAPI.QNWL_WriteProfile, name.c_str(), &p), QNWL_ERROR_SUCCESS);

    TFormProfile &list = *FormProfile;
    list.RefreshProfileList();
    int row = -1;
    for (int i = 0; i < list.lvProfileList->Items->Count; ++i)
        if (list.lvProfileList->Items->Item[i]->SubItems->Strings[0] == name)
            row = i;
    ASSERT_GE(row, 0);
    list.lvProfileList->ItemIndex = row;
    const std::string listed = list.lblAuthentication->Caption;

    OpenEdit(name);
    TComboBox *box = Editor().FrameProfileEditSecurity->cboxAuthentication;
    ASSERT_GE(box->ItemIndex, 0) << "the editor offers the stored kind";
    const std::string edited = box->Items->Strings[box->ItemIndex];
    Editor().BtnProfileCancel->Click();

    EXPECT_EQ(edited, UIStr(c.shown));
    EXPECT_EQ(listed, edited);
    EXPECT_EQ(list.lblAuthentication->Hint, listed);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ListDetails, ::testing::ValuesIn(kStoredAuths), testsupport::CaseName{});

} // namespace
