// The editor as the profile list opens it: a profile added, renamed through
// Edit, and activated connects under its new name; the list's details name
// the authentication the editor shows for each stored kind; and the radio
// switched on after a start with it off leaves the editor offering what it
// offers after a start with the radio on.
#include "EditorFixture.h"

#include "core/QnwlLib.h"
#include "shell/MainForm.h"
#include "station/ProfileEditCodes.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileEditSecurityPage.h"
#include "station/ProfileForm.h"
#include "tests/support/NamedCases.h"
#include "ui/MessageBoxDialog.h"
#include "ui/ResourceForm.h"

#include <chrono>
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

// What the adapter answers and what the editor offers depend on the adapter
// the library was given. The radio switched off in the main window, the
// program started again with it off (the start gives the library the adapter
// and takes it back with the radio), and the radio switched on in the
// window: the answers are those of a start with the radio on.
struct SystemFamily {
    const char *name;
    int winOS;
};
QN_CASE_PRINTS_ITS_NAME(SystemFamily)

class RadioOnAfterAStartWithItOff : public EditorTest, public ::testing::WithParamInterface<SystemFamily> {
protected:
    const std::string stored = "Home WPA2";

    void StoreWpa2PskProfile()
    {
        WLANPROFILE p{};
        std::memcpy(p.strProfileName, stored.data(), stored.size());
        const std::string ssid = "QuenorHome", key = "quenor-home-2026";
        p.SSID.SsidLength = static_cast<ULONG>(ssid.size());
        std::memcpy(p.SSID.Ssid, ssid.data(), ssid.size());
        std::memcpy(p.chPskKey, key.data(), key.size());
        p.enumNetworkType = Ndis802_11Infrastructure;
        p.enumAuthenMode = Ndis802_11AuthModeWPA2PSK;
        p.enumEncryStatus = Ndis802_11Encryption3Enabled;
        ASSERT_EQ(QnCall(QNWLAPI.QNWL_WriteProfile, stored.c_str(), &p), QNWL_ERROR_SUCCESS);
    }

    // The answers, as a user meets them: the library's, the kinds the
    // editor offers for a profile added in the list, whether the stored
    // profile can be edited and the kind the editor shows for it (chosen
    // in brackets). Once per start.
    std::string Answers()
    {
        std::string seen = "WPA capable " + std::to_string(QnCall(QNWLAPI.QNWL_IsWpaCapable));
        // The editor runs modally: each tick names the network on the
        // first page and goes on, and reads the second.
        Watch(std::chrono::milliseconds(20), [this] {
            if (m_read || !FormProfileEdit->Visible || (FormMessageBox && FormMessageBox->Visible))
                return;
            if (Page() == "FrameProfileEditWireless") {
                if (std::string(Control<TComboBox>("cboxSSID")->Text).empty())
                    Type("cboxSSID", "QuenorHome");
                Next();
            } else if (Page() == "FrameProfileEditSecurity") {
                const TComboBox *box = Control<TComboBox>("cboxAuthentication");
                for (int i = 0; i < box->Items->Count; ++i) {
                    const std::string kind = box->Items->Strings[i];
                    m_shown += (i == box->ItemIndex ? "[" + kind + "]" : kind) + " ";
                }
                m_read = true;
                Editor().BtnProfileCancel->Click();
            }
        });
        m_read = false;
        m_shown.clear();
        FormProfile->BtnProfileAdd->Click();
        seen += "; Add offers " + m_shown;

        TFormProfile &list = *FormProfile;
        list.RefreshProfileList();
        for (int i = 0; i < list.lvProfileList->Items->Count; ++i)
            if (list.lvProfileList->Items->Item[i]->SubItems->Strings[0] == stored)
                list.lvProfileList->ItemIndex = i;
        seen += "; Edit " + std::string(list.BtnProfileEdit->Enabled ? "enabled" : "disabled");
        if (list.BtnProfileEdit->Enabled) {
            m_read = false;
            m_shown.clear();
            list.BtnProfileEdit->Click();
            seen += ", shows " + m_shown;
        }
        m_read = true;
        return seen;
    }

private:
    bool m_read = true;
    std::string m_shown;
};

TEST_P(RadioOnAfterAStartWithItOff, AnswersAsAStartWithTheRadioOn)
{
    const std::string scenario = EditorScenario(GetParam().winOS);
    StartWorld(scenario);
    ASSERT_NO_FATAL_FAILURE(StoreWpa2PskProfile());
    ASSERT_EQ(FormMain->m_bRadio, 1);
    const std::string radioOnAtStart = Answers();
    ASSERT_NE(radioOnAtStart.find("[" + UIStr(STR_WPA2PSK) + "]"), std::string::npos) << radioOnAtStart;

    FormMain->ImgRadioOn->Click();
    ASSERT_EQ(QnCall(QNWLAPI.QNWL_ReadRadioStatus), 0) << "the window's switch is stored off";
    StartProgram(scenario);
    ASSERT_EQ(FormMain->m_bRadio, 0);
    ASSERT_TRUE(FormMain->ImgRadioOff->Visible);
    ASSERT_TRUE(FormMain->ImgRadioOff->Enabled);
    FormMain->ImgRadioOff->Click();
    ASSERT_EQ(FormMain->m_bRadio, 1);
    EXPECT_EQ(Answers(), radioOnAtStart);
}

INSTANTIATE_TEST_SUITE_P(Families, RadioOnAfterAStartWithItOff,
                         ::testing::Values(SystemFamily{"Xp", 21}, SystemFamily{"Vista", 31},
                                           SystemFamily{"Windows7", 41}, SystemFamily{"Windows8", 51}),
                         testsupport::CaseName{});

} // namespace
