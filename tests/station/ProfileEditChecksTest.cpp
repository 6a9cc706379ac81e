// Each check of the walk with a value it refuses and one it takes: the
// refusal shows its message, keeps the page and stores nothing.
#include "EditorFixture.h"

#include "core/QnwlLib.h"
#include "station/ProfileEditCodes.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileEditKeyPage.h"
#include "tests/support/NamedCases.h"
#include "ui/ResourceForm.h"

#include <cstdio>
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
    // What the message adds: why this value is refused (kSaid: all of the
    // message is the program's own and holds this text).
    const char *reason = nullptr;
};
QN_CASE_PRINTS_ITS_NAME(Check)

constexpr TUIStrId kTaken = static_cast<TUIStrId>(-1);
constexpr TUIStrId kSaid = static_cast<TUIStrId>(-2);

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

// A name past the field's 32 characters, which the keys cannot put in: as
// the name of a profile another program stored reaches the field.
std::function<void(EditorTest &)> NameFromElsewhere(const std::string &name)
{
    return [=](EditorTest &t) {
        t.Control<TEdit>("editProfileName")->Text = name;
        t.Type("cboxSSID", "QuenorCorp");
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

// Every printable ASCII character from the blank up to "^": 63 of them.
std::string Printable63()
{
    std::string out;
    for (char c = ' '; c <= '^'; ++c)
        out += c;
    return out;
}

const Check kChecks[] = {
    {"NameEmpty", 51, kNothing, Name(""), STR_INPUTPROFILENAME},
    {"NameBlanks", 51, kNothing, Name("   "), STR_PURESPACE_PROFILENAME},
    {"NameTooLong", 51, kNothing, NameFromElsewhere(std::string(33, 'n')), STR_PROFILENAMELENGTH},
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
    {"Passphrase63Printable", 51, Security(AUTH_WPA2PSK, ENC_AES), Psk(Printable63()), kTaken},
    {"Wpa2PskOf64HexDigits", 51, Security(AUTH_WPA2PSK, ENC_AES), Psk(std::string(32, 'F') + std::string(32, '0')),
     kTaken},
    {"Wpa2PskWithATabInside", 51, Security(AUTH_WPA2PSK, ENC_AES), Psk("shop-guest\t2026"), STR_MSGWPA2PSKKEYINVALID,
     "It holds a tab."},
    {"Wpa2PskPastedWithItsLineBreak", 51, Security(AUTH_WPA2PSK, ENC_AES), Psk("shop-guest-2026\n"),
     STR_MSGWPA2PSKKEYINVALID, "It holds a line break at its end."},
    {"WpaPskOutsideAscii", 51, Security(AUTH_WPAPSK, ENC_TKIP), Psk("caf\xC3\xA9-au-lait"), STR_MSGPSKKEYINVALID,
     "It holds the character \"\xC3\xA9\"."},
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
    {"WapiAsciiWithALineBreak", 51, Security(AUTH_WAPIPSK, ENC_SMS4), Psk("wapi-key-1\r\n"), STR_MSGWAPIPSKKEYINVALID,
     "It holds a line break at its end."},
    {"WepHexKey2OfEleven", 51, Security(AUTH_OPEN, ENC_WEP), Wep(2, 0, "0123456789a"), STR_MSGHEXWEPKEYINVALID},
    {"WepHexKey2OfTen", 51, Security(AUTH_OPEN, ENC_WEP), Wep(2, 0, "0123456789"), kTaken},
    {"WepHexNotHex", 51, Security(AUTH_OPEN, ENC_WEP), Wep(1, 0, "012345678z"), STR_MSGHEXWEPKEYINVALID},
    {"WepAsciiOfSix", 51, Security(AUTH_OPEN, ENC_WEP), Wep(1, 1, "abcdef"), STR_MSGASCIIWEPKEYINVALID},
    {"WepAsciiOfThirteen", 51, Security(AUTH_OPEN, ENC_WEP), Wep(1, 1, "abcdefghijklm"), kTaken},
    {"WepAsciiWithATab", 51, Security(AUTH_OPEN, ENC_WEP), Wep(1, 1, "ab\tde"), STR_MSGASCIIWEPKEYINVALID,
     "It holds a tab."},
    {"PeapWithoutIdentity", 51, Security(AUTH_WPA2, ENC_AES), Credentials(EAP_PEAP, INNER_MSCHAPV2, "", "pw"),
     STR_IDREQUIRED},
    {"PeapWithoutPassword", 51, Security(AUTH_WPA2, ENC_AES), Credentials(EAP_PEAP, INNER_MSCHAPV2, "alice", ""),
     STR_PWDREQUIRED},
    {"PeapWithBoth", 51, Security(AUTH_WPA2, ENC_AES), Credentials(EAP_PEAP, INNER_MSCHAPV2, "alice", "pw"), kTaken},
    {"PeapIdentityPastedWithItsLineBreak", 51, Security(AUTH_WPA2, ENC_AES),
     Credentials(EAP_PEAP, INNER_MSCHAPV2, "alice\n", "pw"), kSaid,
     "The identity cannot hold a line break at its end."},
    {"PeapPasswordWithATab", 51, Security(AUTH_WPA2, ENC_AES), Credentials(EAP_PEAP, INNER_MSCHAPV2, "alice", "p\tw"),
     kSaid, "The password cannot hold a tab."},
    // Identities and passwords are UTF-8: the characters that show pass, the
    // C1 controls and the Unicode line separators do not.
    {"PeapIdentityWithALineSeparator", 51, Security(AUTH_WPA2, ENC_AES),
     Credentials(EAP_PEAP, INNER_MSCHAPV2,
                 "alice\xE2\x80\xA8"
                 "bob",
                 "pw"),
     kSaid, "The identity cannot hold a line separator (U+2028)."},
    {"PeapPasswordEndingInANextLine", 51, Security(AUTH_WPA2, ENC_AES),
     Credentials(EAP_PEAP, INNER_MSCHAPV2, "alice", "p\xC3\xA4ss\xC2\x85"), kSaid,
     "The password cannot hold a line break (U+0085) at its end."},
    {"PeapPasswordWithAnUmlaut", 51, Security(AUTH_WPA2, ENC_AES),
     Credentials(EAP_PEAP, INNER_MSCHAPV2, "j\xC3\xBCrgen", "p\xC3\xA4ss"), kTaken},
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
        ASSERT_EQ(messages.size(), 1u) << "refused without a word";
        if (c.refused != kSaid) {
            EXPECT_EQ(messages[0].substr(0, UIStr(c.refused).size()), UIStr(c.refused));
        }
        if (c.reason) {
            EXPECT_NE(messages[0].find(c.reason), std::string::npos) << messages[0];
        } else {
            EXPECT_EQ(messages[0], UIStr(c.refused));
        }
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

const char *const kBinNet = "[Profile.BinNet]\nSSID=QuenorHome\nSecurity=WPA2PSK\nCipher=AES\nKey=quenor-home-2026\n";

// The names of the stored profiles, as the library lists them.
std::vector<std::string> StoredNames()
{
    ULONG count = 0;
    QnCall(QNWLAPI.QNWL_ReadProfileList, static_cast<WLANPROFILE *>(nullptr), &count);
    std::vector<WLANPROFILE> records(count);
    if (count > 0)
        QnCall(QNWLAPI.QNWL_ReadProfileList, records.data(), &count);
    std::vector<std::string> names;
    for (const WLANPROFILE &p : records)
        names.emplace_back(p.strProfileName);
    return names;
}

// The store keys profiles by name and separates its keys with a backslash;
// it keeps no control or line-separator character (C0 and C1 controls, DEL,
// U+2028, U+2029), which shows as nothing or as a box. Such a name, through
// Add and through a
// rename, is refused on the Wireless page with the reason: the editor stays
// open with the name as typed in its field and the focus on it, and nothing
// is written. A name the store can hold is stored as typed.
TEST_F(EditorTest, ANameTheStoreCannotKeyIsRefusedWithTheReasonAndKept)
{
    StartWorld(EditorScenario(51, kBinNet));
    const std::vector<std::string> stored = StoredNames();
    struct Row {
        const char *name;
        const char *reason; // null: the store holds it
    } rows[] = {
        {"Office\\Guest", "cannot hold a backslash (\\): the profile store separates names with it."},
        {"\\Guest", "cannot hold a backslash (\\) at its start"},
        {"Office\\", "cannot hold a backslash (\\) at its end"},
        {"\\", "cannot hold a backslash (\\)"},
        {"Office\tGuest", "cannot hold a tab."},
        {"\tOffice", "cannot hold a tab at its start."},
        {"Office\t", "cannot hold a tab at its end."},
        {"\t", "cannot hold a tab."},
        {"Office\nGuest", "cannot hold a line break."},
        {"\nOffice", "cannot hold a line break at its start."},
        {"Office\r\n", "cannot hold a line break at its end."},
        {"\n", "cannot hold a line break."},
        {"Office\x7FGuest", "cannot hold a control character (U+007F)."},
        {"Office\xE2\x80\xA8Guest", "cannot hold a line separator (U+2028)."},
        {"\xE2\x80\xA9Office", "cannot hold a paragraph separator (U+2029) at its start."},
        {"Office\xC2\x85", "cannot hold a line break (U+0085) at its end."},
        {"Office\xC2\x9B"
         "1m",
         "cannot hold a control character (U+009B)."},
        {"Office\xC2\xA0Guest", nullptr},
        {"Office/Guest (2)", nullptr},
        {"Caf\xC3\xA9 \xE5\x96\xAB\xE8\x8C\xB6", nullptr},
    };
    for (const bool rename : {false, true}) {
        for (const Row &r : rows) {
            SCOPED_TRACE(std::string(rename ? "renamed to " : "added as ") + r.name);
            const size_t mark = Mark();
            if (rename)
                OpenEdit("BinNet");
            else
                OpenNew("PROF1");
            Type("editProfileName", r.name);
            Type("cboxSSID", "CafeOpen");
            Next();
            const std::vector<std::string> messages = TakeMessages();
            if (!r.reason) {
                EXPECT_TRUE(messages.empty()) << messages.front();
                Choose("cboxAuthentication", AUTH_OPEN);
                Choose("cboxEncryption", ENC_NONE);
                Next();
                EXPECT_FALSE(Open());
                WLANPROFILE p{};
                ASSERT_TRUE(Stored(r.name, p));
                EXPECT_STREQ(p.strProfileName, r.name);
                // Back to the store the rows start from.
                if (rename) {
                    std::snprintf(p.strProfileName, sizeof p.strProfileName, "BinNet");
                    ASSERT_EQ(QnCall(QNWLAPI.QNWL_WriteProfile, r.name, static_cast<const WLANPROFILE *>(&p)),
                              QNWL_ERROR_SUCCESS);
                } else {
                    ASSERT_EQ(QnCall(QNWLAPI.QNWL_DeleteProfile, r.name, FALSE), QNWL_ERROR_SUCCESS);
                }
                continue;
            }
            ASSERT_EQ(messages.size(), 1u) << "refused without a word";
            EXPECT_NE(messages[0].find(r.reason), std::string::npos) << messages[0];
            EXPECT_TRUE(Open());
            EXPECT_EQ(Page(), "FrameProfileEditWireless");
            auto *field = Control<TEdit>("editProfileName");
            EXPECT_EQ(std::string(field->Text), r.name) << "what was typed";
            EXPECT_EQ(Editor().FocusedControl(), field);
            EXPECT_TRUE(Calls("QNWL_WriteProfile(", mark).empty());
            Editor().SysBtnCloseClick(nullptr);
            EXPECT_EQ(StoredNames(), stored);
        }
    }
}

// What the library refuses to store is said, and the walk stays where it
// was with all that was typed: here another program took the new name
// between the check of the Wireless page and the end of the walk.
TEST_F(EditorTest, AWriteTheLibraryRefusesIsSaidAndTheEditorStaysOpen)
{
    StartWorld(EditorScenario(51, kBinNet));
    OpenEdit("BinNet");
    Type("editProfileName", "Taken Meanwhile");
    Next();
    ASSERT_EQ(Page(), "FrameProfileEditSecurity");
    WLANPROFILE other{};
    ASSERT_TRUE(Stored("BinNet", other));
    std::snprintf(other.strProfileName, sizeof other.strProfileName, "Taken Meanwhile");
    ASSERT_EQ(QnCall(QNWLAPI.QNWL_WriteProfile, "Taken Meanwhile", static_cast<const WLANPROFILE *>(&other)),
              QNWL_ERROR_SUCCESS);
    Choose("cboxAuthentication", AUTH_OPEN);
    Choose("cboxEncryption", ENC_NONE);
    const size_t mark = Mark();
    Next();
    ASSERT_EQ(Calls("QNWL_WriteProfile(", mark).size(), 1u);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{ProfileNotStoredText("Taken Meanwhile")});
    EXPECT_TRUE(Open());
    EXPECT_EQ(Page(), "FrameProfileEditSecurity");
    WLANPROFILE kept{};
    ASSERT_TRUE(Stored("BinNet", kept)) << "the profile under its old name stays";
    EXPECT_EQ(kept.enumAuthenMode, Ndis802_11AuthModeWPA2PSK);
    Back();
    EXPECT_EQ(std::string(Control<TEdit>("editProfileName")->Text), "Taken Meanwhile");
    Editor().SysBtnCloseClick(nullptr);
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
