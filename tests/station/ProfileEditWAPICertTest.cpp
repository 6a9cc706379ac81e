// The WAPI certificate page: manual selection keeps the chosen certificate's
// identities, which select it again when the profile is edited; automatic
// selection keeps none.
#include "EditorFixture.h"

#include "core/QnwlLib.h"
#include "station/ProfileEditCodes.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileEditWAPICertPage.h"

using namespace edittest;
using namespace profedit;

namespace {

// Puts certificates into the library's store and leads the editor to the certificate page. Both
// helpers use fatal assertions, which end the helper but not the test that called it.
class EditorWapi : public EditorTest {
protected:
    // The path is relative to the test's certificate stores. Each certificate is written together
    // with the same test root as its issuer.
    void Install(const char *user)
    {
        auto table = std::make_unique<WAPI_CERT_TABLE>();
        ASSERT_NE(QNWLAPI.QnCertMgr_WriteUserASCert, nullptr);
        ASSERT_EQ(QNWLAPI.QnCertMgr_WriteUserASCert(table.get(), (CertificateStores() / user).c_str(),
                                                    (CertificateStores() / "ROOT" / "QuenorTestCA.pem").c_str()),
                  0);
    }
    // Ends on the certificate page for a new and for a stored profile alike. When editing, the
    // SSID and the authentication are entered again with the same values.
    void ToWapiPage(const std::string &name, bool edit)
    {
        if (edit)
            OpenEdit(name);
        else
            OpenNew(name);
        Type("cboxSSID", "WapiCertNet");
        Next();
        Choose("cboxAuthentication", AUTH_WAPICERT);
        Next();
        ASSERT_EQ(Page(), "FrameProfileEditWAPICert");
    }
};

TEST_F(EditorWapi, TheManualChoiceIsFoundAgainAndAutomaticKeepsNone)
{
    StartWorld(EditorScenario(51));
    Install("UserMY/Carol.pem");
    Install("MachineMY/QuenorPC.der");
    ToWapiPage("Wapi", false);
    auto *certs = Control<TComboBox>("cbBooxWAPICert");
    EXPECT_FALSE(certs->Enabled) << "automatic selection at first";
    Choose("cbBoxSelectMode", 1);
    ASSERT_EQ(certs->Items->Count, 2);
    // Picks the second of two entries, so that a fallback to the first one cannot pass for a
    // remembered choice when the profile is opened again.
    certs->UserSelected(1);
    EXPECT_NE(std::string(Control<TLabel>("lblIssuer")->Caption).find("Quenor Test CA"), std::string::npos);
    EXPECT_NE(std::string(Control<TLabel>("lblValidPeriod")->Caption).find(" - "), std::string::npos);
    Next();
    ASSERT_FALSE(Open());
    WLANPROFILE stored{};
    ASSERT_TRUE(Stored("Wapi", stored));
    EXPECT_EQ(stored.nWAPICertSelectMode, 1);
    EXPECT_GT(stored.UserCertIdentity.Length, 0);
    EXPECT_GT(stored.ASCertIdentity.Length, 0);

    ToWapiPage("Wapi", true);
    EXPECT_EQ(certs->ItemIndex, 1) << "the stored identities select their certificate";
    // Going back to automatic clears both identities in the editor at once, before the page is
    // left, so no stale certificate can be stored with that mode.
    Choose("cbBoxSelectMode", 0);
    EXPECT_EQ(Editor().m_UserCertIdentity.Length, 0);
    EXPECT_EQ(Editor().m_ASCertIdentity.Length, 0);
    EXPECT_EQ(certs->ItemIndex, -1);

    // The certificate centre is the advanced window's certificate tab.
    auto *advanced = dynamic_cast<TCustomForm *>(Application->FindComponent("FormAdvanced"));
    ASSERT_NE(advanced, nullptr);
    Control<TControl>("BtnWAPICertCenter")->Click();
    EXPECT_TRUE(advanced->Visible);
    Editor().SysBtnCloseClick(nullptr);
}

// The bytes 01 02 0A 00 give "01020a": two digits for each byte with leading zeros kept, and the
// zero byte at the end dropped. A length of 0 gives an empty text.
TEST(WapiSerial, LowerCaseHexWithoutATrailingZeroByte)
{
    const unsigned char serial[] = {0x01, 0x02, 0x0A, 0x00};
    EXPECT_EQ(WapiSerialText(serial, 4), "01020a");
    const unsigned char single[] = {0x7F};
    EXPECT_EQ(WapiSerialText(single, 1), "7f");
    EXPECT_EQ(WapiSerialText(serial, 0), "");
}

} // namespace
