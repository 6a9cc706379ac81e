// Each check of the walk with a value it refuses and one it takes: the
// refusal shows its message, keeps the page and stores nothing.
#include "EditorFixture.h"

#include "core/QnwlLib.h"
#include "station/ProfileEditCodes.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileEditKeyPage.h"
#include "tests/support/NamedCases.h"
#include "ui/ResourceForm.h"

#include <functional>

using namespace edittest;
using namespace profedit;

namespace {

struct Check {
    const char *name;
    int winOS;
    // Brings the editor to the page under test.
    std::function<void(EditorTest &)> reach;
    // Fills the page; "" for a value the check takes.
    std::function<void(EditorTest &)> fill;
    TUIStrId refused; // the message, or -1 when the value is taken
};
QN_CASE_PRINTS_ITS_NAME(Check)

constexpr TUIStrId kTaken = static_cast<TUIStrId>(-1);

void ToSecurity(EditorTest &t, const std::string &name = "Checked")
{
    t.Type("editProfileName", name);
    t.Type("cboxSSID", "QuenorCorp");
}

class EditorCheck : public EditorTest, public ::testing::WithParamInterface<Check> {};

// Through Wireless and Security with the given security.
std::function<void(EditorTest &)> Security(int auth, int encry)
{
    return [=](EditorTest &t) {
        auto &c = t;
        ToSecurity(t);
        c.Next();
        c.Choose("cboxAuthentication", auth);
        c.Choose("cboxEncryption", encry);
        c.Next();
    };
}

std::function<void(EditorTest &)> Psk(const std::string &key)
{
    return [=](EditorTest &t) { t.Type("editPSKey", key); };
}

// A WEP key in a format, as key `index` made the default.
std::function<void(EditorTest &)> Wep(int index, int format, const std::string &key)
{
    return [=](EditorTest &t) {
        auto &c = t;
        c.Choose("cboxDefaultTxKey", index);
        c.Choose("cboxWEPKeyFormat", format);
        c.Type(("editWEPKey" + std::to_string(index)).c_str(), key);
    };
}

std::function<void(EditorTest &)> Credentials(int method, int inner, const std::string &id, const std::string &pw)
{
    return [=](EditorTest &t) {
        auto &c = t;
        c.Choose("cBoxEAPMethod", method);
        if (inner >= 0)
            c.Choose("cBoxTunnelAuthen", inner);
        c.Type("editAuthenID", id);
        c.Type("editAuthenPassword", pw);
    };
}

std::function<void(EditorTest &)> Name(const std::string &name, const std::string &ssid = "QuenorCorp")
{
    return [=](EditorTest &t) {
        auto &c = t;
        c.Type("editProfileName", name);
        c.Type("cboxSSID", ssid);
    };
}

const auto kNothing = [](EditorTest &) {};

std::string Repeat(const std::string &text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}
const std::string k64Hex(64, 'a');

const Check kChecks[] = {
    {"NameEmpty", 51, kNothing, Name(""), STR_INPUTPROFILENAME},
    {"NameBlanks", 51, kNothing, Name("   "), STR_PURESPACE_PROFILENAME},
    {"NameTooLong", 51, kNothing, Name(std::string(33, 'n')), STR_PROFILENAMELENGTH},
    {"NameOf32AccentedCharacters", 51, kNothing, Name(Repeat("\xC3\xA9", 32)), kTaken},
    {"NameOfTheLargestNumber", 51, kNothing, Name("prof4294967295"), STR_PROFILENAME_INVALIDINT},
    {"NameBelowTheLargestNumber", 51, kNothing, Name("PROF4294967294"), kTaken},
    {"NameOfAStoredProfile", 51, kNothing, Name("Home"), STR_DUPLIPROF},
    {"SsidEmpty", 51, kNothing, Name("NoSsid", ""), STR_ADHOCINPUTSSID},
    {"XpInfrastructureWithoutSsid", 25, kNothing, Name("NoSsid", ""), kTaken},
    {"Wpa2PskOfSeven", 51, Security(AUTH_WPA2PSK, ENC_AES), Psk("1234567"), STR_MSGWPA2PSKKEYINVALID},
    {"Wpa2PskOfEight", 51, Security(AUTH_WPA2PSK, ENC_AES), Psk("12345678"), kTaken},
    {"WpaPskOf64Hex", 51, Security(AUTH_WPAPSK, ENC_TKIP), Psk(k64Hex), kTaken},
    {"WpaPskOf64WithG", 51, Security(AUTH_WPAPSK, ENC_TKIP), Psk(k64Hex.substr(1) + "g"), STR_MSGPSKKEYINVALID},
    {"Passphrase63AnyCharacters", 51, Security(AUTH_WPA2PSK, ENC_AES), Psk(std::string(63, '%')), kTaken},
    {"WapiHexOfNine", 51, Security(AUTH_WAPIPSK, ENC_SMS4),
     [](EditorTest &t) {
         auto &c = t;
         c.Choose("cBoxPSKKeyFormat", 0);
         c.Type("editPSKey", "123456789");
     },
     STR_MSGHEXWAPIPSKKEYINVALID},
    {"WapiHexWithX", 51, Security(AUTH_WAPIPSK, ENC_SMS4),
     [](EditorTest &t) {
         auto &c = t;
         c.Choose("cBoxPSKKeyFormat", 0);
         c.Type("editPSKey", "12345x78");
     },
     STR_MSGWAPIPSKKEYINVALID},
    {"WapiAsciiOfEight", 51, Security(AUTH_WAPIPSK, ENC_SMS4), Psk("wapi-key"), kTaken},
    {"WepHexKey2OfEleven", 51, Security(AUTH_OPEN, ENC_WEP), Wep(2, 0, "0123456789a"), STR_MSGHEXWEPKEYINVALID},
    {"WepHexKey2OfTen", 51, Security(AUTH_OPEN, ENC_WEP), Wep(2, 0, "0123456789"), kTaken},
    {"WepHexNotHex", 51, Security(AUTH_OPEN, ENC_WEP), Wep(1, 0, "012345678z"), STR_MSGHEXWEPKEYINVALID},
    {"WepAsciiOfSix", 51, Security(AUTH_OPEN, ENC_WEP), Wep(1, 1, "abcdef"), STR_MSGASCIIWEPKEYINVALID},
    {"WepAsciiOfThirteen", 51, Security(AUTH_OPEN, ENC_WEP), Wep(1, 1, "abcdefghijklm"), kTaken},
    {"PeapWithoutIdentity", 51, Security(AUTH_WPA2, ENC_AES), Credentials(EAP_PEAP, INNER_MSCHAPV2, "", "pw"),
     STR_IDREQUIRED},
    {"PeapWithoutPassword", 51, Security(AUTH_WPA2, ENC_AES), Credentials(EAP_PEAP, INNER_MSCHAPV2, "alice", ""),
     STR_PWDREQUIRED},
    {"PeapWithBoth", 51, Security(AUTH_WPA2, ENC_AES), Credentials(EAP_PEAP, INNER_MSCHAPV2, "alice", "pw"), kTaken},
    {"TlsWithoutIdentity", 51, Security(AUTH_WPA2, ENC_AES), Credentials(EAP_TLS, -1, "", ""), STR_IDREQUIRED},
    {"LeapWithWindowsPassword", 51, Security(AUTH_WPA2, ENC_AES),
     [](EditorTest &t) {
         auto &c = t;
         c.Choose("cBoxEAPMethod", EAP_LEAP);
         c.Choose("cBoxPasswordMode", PWD_WINDOWS);
     },
     kTaken},
    {"WapiCertWithoutCertificates", 51, Security(AUTH_WAPICERT, ENC_SMS4), kNothing, STR_NO_USER_CERT},
    {"XpMd5WithoutPassword", 25, Security(AUTH_8021X, ENC_WEP), Credentials(EAP_MD5, -1, "student", ""),
     STR_CHECKRULE4},
};

TEST_P(EditorCheck, RefusesWithItsMessageAndStoresNothing)
{
    const Check &c = GetParam();
    StartWorld(EditorScenario(c.winOS, "[Profile.Home]\nSSID=QuenorHome\nSecurity=WPA2PSK\nCipher=AES\n"
                                       "Key=quenor-home-2026\n"));
    OpenNew("Checked");
    c.reach(*this);
    ASSERT_TRUE(TakeMessages().empty());
    const std::string page = Page();
    const size_t mark = Mark();
    c.fill(*this);
    Next();
    const std::vector<std::string> messages = TakeMessages();
    if (c.refused == kTaken) {
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_TRUE(!Open() || Page() != page) << "a value taken leaves the page";
    } else {
        EXPECT_EQ(messages, std::vector<std::string>{UIStr(c.refused)});
        EXPECT_EQ(Page(), page);
        EXPECT_TRUE(Calls("QNWL_WriteProfile(", mark).empty());
    }
    Editor().SysBtnCloseClick(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Values, EditorCheck, ::testing::ValuesIn(kChecks), testsupport::CaseName{});

// The ASCII WEP refusal also limits the key's edit to 13 characters, and
// an ad hoc profile on newer systems offers only the first key.
TEST_F(EditorTest, WepKeysFollowTheirFormatAndTheNetworkType)
{
    StartWorld(EditorScenario(51));
    OpenNew("Wep");
    Type("cboxSSID", "QuenorCorp");
    Next();
    Choose("cboxAuthentication", AUTH_OPEN);
    Choose("cboxEncryption", ENC_WEP);
    Next();
    Choose("cboxWEPKeyFormat", 1);
    Type("editWEPKey1", "abcdef");
    Next();
    ASSERT_EQ(TakeMessages(), std::vector<std::string>{UIStr(STR_MSGASCIIWEPKEYINVALID)});
    EXPECT_EQ(Control<TEdit>("editWEPKey1")->MaxLength, 13);
    // Another key chosen and back: the committed text of key 1 returns.
    Type("editWEPKey1", "typed-not-kept");
    Choose("cboxDefaultTxKey", 3);
    Choose("cboxDefaultTxKey", 1);
    EXPECT_EQ(std::string(Control<TEdit>("editWEPKey1")->Text), "abcdef");
    Editor().SysBtnCloseClick(nullptr);

    Editor().m_nNetworkType = 0;
    Editor().FillWepKeyControls();
    EXPECT_EQ(Control<TComboBox>("cboxDefaultTxKey")->Items->Count, 1);
    EXPECT_EQ(Editor().m_nWepDefaultKey, 1);
}

TEST(ProfileNameNumber, OnlyNamesOfThePrefixCount)
{
    struct Row {
        const char *name;
        bool tooLarge;
    } rows[] = {
        {"PROF4294967295", true}, {"prof4294967296x", true},   {"PROF4294967294", false},
        {"PROF", false},          {"MyPROF4294967295", false}, {"PROF00004294967295", true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(ProfileNameNumberTooLarge(r.name, "PROF"), r.tooLarge);
    }
}

TEST(CertificateExpiry, TheLastValidDayStillCounts)
{
    std::tm today{};
    today.tm_year = 2026 - 1900;
    today.tm_mon = 4; // May
    today.tm_mday = 15;
    struct Row {
        const char *expiration;
        bool expired;
    } rows[] = {
        {"2026/05/15", false}, {"2026/05/14", true},  {"2026/04/30", true}, {"2025/12/31", true},
        {"2026/06/01", false}, {"2027/01/01", false}, {"2026/5/16", false}, {"", true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.expiration);
        EXPECT_EQ(CertificateExpired(r.expiration, today), r.expired);
    }
}

} // namespace
