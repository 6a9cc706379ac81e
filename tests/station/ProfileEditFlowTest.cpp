// The editor's walk for every kind of security: which pages Next shows, in
// which order, and where Back leads from the last of them.
#include "EditorFixture.h"

#include "core/QnwlLib.h"
#include "station/ProfileEditCodes.h"
#include "station/ProfileEditForm.h"
#include "tests/support/NamedCases.h"

using namespace edittest;
using namespace profedit;

namespace {

// One row gives the system and security to choose and the exact page sequences expected both ways.
struct Walk {
    const char *name;
    int winOS;
    int auth, encry;
    // The value -1 stands for no EAP method or no inner method, as in the pre-shared key rows.
    int method = -1, inner = -1;
    std::vector<std::string> forward; // pages shown by Next, the profile stored after the last
    // The list begins with the last page itself, before Back is pressed: {"S", "W"} means one
    // press.
    std::vector<std::string> back;    // pages Back shows from the last page
    bool advancedPage = false;
};
QN_CASE_PRINTS_ITS_NAME(Walk)

const std::string W = "FrameProfileEditWireless", S = "FrameProfileEditSecurity", K = "FrameProfileEditKey",
                  X = "FrameProfileEdit8021X", C = "FrameProfileEditClientCert", V = "FrameProfileEditServerCert",
                  F = "FrameProfileEditEAPFast", A = "FrameProfileEditWAPICert", O = "FrameProfileEditSSO",
                  D = "FrameProfileEditAdvanced";

// The same security can lead to different pages by system: EAP_FAST ends on the SSO page at winOS
// 41 but on the EAP-FAST page at 25. Except for XpMd5, each back list is the forward list
// reversed.
const Walk kWalks[] = {
    {"OpenNone", 51, AUTH_OPEN, ENC_NONE, -1, -1, {W, S}, {S, W}},
    {"OpenWep", 51, AUTH_OPEN, ENC_WEP, -1, -1, {W, S, K, O}, {O, K, S, W}},
    {"SharedWep", 41, AUTH_SHARED, ENC_WEP, -1, -1, {W, S, K, O}, {O, K, S, W}},
    {"WpaPskTkip", 51, AUTH_WPAPSK, ENC_TKIP, -1, -1, {W, S, K, O}, {O, K, S, W}},
    {"Wpa2PskAes", 51, AUTH_WPA2PSK, ENC_AES, -1, -1, {W, S, K, O}, {O, K, S, W}},
    {"Wpa2PskAdvanced", 51, AUTH_WPA2PSK, ENC_AES, -1, -1, {W, S, K, O, D}, {D, O, K, S, W}, true},
    {"Wpa2Peap", 51, AUTH_WPA2, ENC_AES, EAP_PEAP, INNER_MSCHAPV2, {W, S, X, V}, {V, X, S, W}},
    {"WpaPeapTls", 51, AUTH_WPA, ENC_TKIP, EAP_PEAP, INNER_TLS, {W, S, X, C, V}, {V, C, X, S, W}},
    {"Wpa2Tls", 51, AUTH_WPA2, ENC_AES, EAP_TLS, -1, {W, S, X, C, V}, {V, C, X, S, W}},
    {"Wpa2Leap", 51, AUTH_WPA2, ENC_AES, EAP_LEAP, -1, {W, S, X, O}, {O, X, S, W}},
    {"CckmPeap", 51, AUTH_CCKM, ENC_AES, EAP_PEAP, INNER_MSCHAPV2, {W, S, X, V}, {V, X, S, W}},
    {"Dot1xWepPeap", 51, AUTH_8021X, ENC_WEP, EAP_PEAP, INNER_MSCHAPV2, {W, S, X, V}, {V, X, S, W}},
    {"Wpa2FastVista", 41, AUTH_WPA2, ENC_AES, EAP_FAST, -1, {W, S, X, O}, {O, X, S, W}},
    {"WapiPsk", 51, AUTH_WAPIPSK, ENC_SMS4, -1, -1, {W, S, K}, {K, S, W}},
    {"WapiCert", 51, AUTH_WAPICERT, ENC_SMS4, -1, -1, {W, S, A}, {A, S, W}},
    {"XpFast", 25, AUTH_WPA2, ENC_AES, EAP_FAST, INNER_MSCHAPV2, {W, S, X, F}, {F, X, S, W}},
    {"XpTtls", 25, AUTH_WPA, ENC_TKIP, EAP_TTLS, -1, {W, S, X, C, V}, {V, C, X, S, W}},
    // MD5 walks through the Key page for its static WEP key; Back goes to Security.
    {"XpMd5", 25, AUTH_8021X, ENC_WEP, EAP_MD5, -1, {W, S, X, K}, {K, S, W}},
};

class EditorWalk : public EditorTest, public ::testing::WithParamInterface<Walk> {
protected:
    // Fills what the page needs to be left and presses Next.
    void Complete()
    {
        const Walk &w = GetParam();
        const std::string page = Page();
        // Only the first two pages are filled from the row directly; what later pages require is
        // left to FillSecrets, which gets the row's encryption and methods.
        if (page == W) {
            Type("cboxSSID", "QuenorCorp");
        } else if (page == S) {
            Choose("cboxAuthentication", w.auth);
            Choose("cboxEncryption", w.encry);
        } else {
            FillSecrets(w.encry, w.method, w.inner);
        }
        Next();
    }
};

TEST_P(EditorWalk, NextAndBackFollowTheSecurity)
{
    const Walk &w = GetParam();
    StartWorld(EditorScenario(w.winOS));
    // Set for every row, not just the one that wants the Advanced page, and before the editor is
    // opened, so that the walk is made with the row's own value.
    QNWLAPI.bProfAdvPage = w.advancedPage;
    if (w.auth == AUTH_WAPICERT) {
        // One installed user certificate with its AS certificate.
        auto table = std::make_unique<WAPI_CERT_TABLE>();
        // The entry is a function pointer, so it is checked before the call below goes through it.
        ASSERT_NE(QNWLAPI.QnCertMgr_WriteUserASCert, nullptr);
        ASSERT_EQ(QNWLAPI.QnCertMgr_WriteUserASCert(table.get(), (CertificateStores() / "UserMY" / "Carol.pem").c_str(),
                                                    (CertificateStores() / "ROOT" / "QuenorTestCA.pem").c_str()),
                  0);
    }

    OpenNew(w.name);
    std::vector<std::string> forward;
    // The page is noted before it is completed, because the last Next closes the editor and leaves
    // no page to ask for. The limit of 12 is well above the longest walk, five pages, and ends a
    // walk that goes round.
    for (int step = 0; step < 12 && Open(); ++step) {
        forward.push_back(Page());
        Complete();
    }
    EXPECT_FALSE(Open());
    EXPECT_EQ(forward, w.forward);
    EXPECT_TRUE(TakeMessages().empty());
    WLANPROFILE stored{};
    EXPECT_TRUE(Stored(w.name, stored)) << "the walk's end stores the profile";

    // Again to the last page, then Back to the start.
    OpenNew(std::string(w.name) + "2");
    // Runs one time fewer than there are pages, so the last page is shown but not submitted: a
    // walk of four pages is completed three times. The new name keeps this profile apart from the
    // one just stored.
    for (size_t i = 0; i + 1 < w.forward.size(); ++i)
        Complete();
    ASSERT_EQ(Page(), w.forward.back());
    std::vector<std::string> back{Page()};
    // Ends on the first page, or after 12 presses if Back never gets there; the comparison below
    // then fails with the pages seen.
    for (int step = 0; step < 12 && Page() != W; ++step) {
        Back();
        back.push_back(Page());
    }
    EXPECT_EQ(back, w.back);
    EXPECT_FALSE(Editor().BtnProfileBack->Enabled) << "the first page has no way back";
    // This second profile is left unfinished, so the editor is still open and has to be closed
    // here.
    Editor().SysBtnCloseClick(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Securities, EditorWalk, ::testing::ValuesIn(kWalks), testsupport::CaseName{});

// From the site survey the walk starts on the Security page and ends by
// handing the settings over for a connection, never storing a profile.
TEST_F(EditorTest, FromTheSiteSurveyTheWalkEndsInAConnection)
{
    StartWorld(EditorScenario(51));
    struct Case {
        const char *name;
        int securityClass, secured;
        const char *cipher;
        std::vector<std::string> pages;
    } cases[] = {
        {"open", 0, 0, "", {"FrameProfileEditSecurity"}},
        {"WPA2-PSK", 5, 1, "AES", {"FrameProfileEditSecurity", "FrameProfileEditKey"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases use the same SSID, so calls are searched from this mark on; otherwise the
        // connection made by the first case would satisfy the second.
        const size_t mark = Mark();
        OpenFromSurvey("QuenorHome", c.securityClass, c.secured, c.cipher);
        EXPECT_FALSE(Editor().BtnProfileBack->Enabled);
        std::vector<std::string> pages;
        // The pages are collected until the editor closes, and the key is typed only where the Key
        // page turns up, so the open network passes with a single Next.
        for (int step = 0; step < 6 && Open(); ++step) {
            pages.push_back(Page());
            if (Page() == "FrameProfileEditKey")
                Type("editPSKey", "quenor-home-2026");
            Next();
        }
        EXPECT_EQ(pages, c.pages);
        // Checks that the walk's end wrote no profile, which sets it apart from a walk begun with
        // OpenNew.
        EXPECT_TRUE(Calls("QNWL_WriteProfile(", mark).empty());
        // The call may come only after the editor has closed, so it is waited for. The ASSERT also
        // guards front() below, which must not be used on an empty list.
        ASSERT_TRUE(Pump([&] { return !Calls("QNWL_SetWLANProfile(", mark).empty(); }));
        EXPECT_NE(Calls("QNWL_SetWLANProfile(", mark).front().find("ssid=\"QuenorHome\""), std::string::npos);
    }
}

} // namespace
