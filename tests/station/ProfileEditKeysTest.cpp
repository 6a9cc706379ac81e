// The editor by the keys, for every kind of security it offers: on each page
// its walk shows, every Tab stop is a control shown and enabled that draws
// its focus where the window shows it, and Tab neither stays nor goes round;
// on the WEP key page what is typed after Tab from Key Format lands in the
// key field shown, and is the key stored.
#include "EditorFixture.h"

#include "core/QnwlLib.h"
#include "station/ProfileEditCodes.h"
#include "station/ProfileEditControls.h"
#include "station/ProfileEditForm.h"
#include "tests/support/NamedCases.h"
#include "tools/tour/TabWalk.h"
#include "tools/tour/WindowWalk.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

using namespace edittest;
using namespace profedit;

namespace {

struct Kind {
    const char *name;
    int winOS;
    int auth, encry;
    int method = -1, inner = -1;
    bool adhoc = false;
};
QN_CASE_PRINTS_ITS_NAME(Kind)

// Each kind the editor offers, on the Windows version that shows its pages;
// the Advanced page ends every walk.
const Kind kKinds[] = {
    {"OpenNone", 51, AUTH_OPEN, ENC_NONE},
    {"OpenWep", 51, AUTH_OPEN, ENC_WEP},
    {"SharedWep", 41, AUTH_SHARED, ENC_WEP},
    {"WpaPsk", 51, AUTH_WPAPSK, ENC_TKIP},
    {"Wpa2Psk", 51, AUTH_WPA2PSK, ENC_AES},
    {"WapiPsk", 51, AUTH_WAPIPSK, ENC_SMS4},
    {"WapiCert", 51, AUTH_WAPICERT, ENC_SMS4},
    {"Wpa2Peap", 51, AUTH_WPA2, ENC_AES, EAP_PEAP, INNER_MSCHAPV2},
    {"WpaPeapTls", 51, AUTH_WPA, ENC_TKIP, EAP_PEAP, INNER_TLS},
    {"Wpa2Tls", 51, AUTH_WPA2, ENC_AES, EAP_TLS},
    {"XpTtls", 25, AUTH_WPA, ENC_TKIP, EAP_TTLS},
    {"Wpa2Leap", 51, AUTH_WPA2, ENC_AES, EAP_LEAP},
    {"CckmPeap", 51, AUTH_CCKM, ENC_AES, EAP_PEAP, INNER_MSCHAPV2},
    {"Dot1xWepPeap", 51, AUTH_8021X, ENC_WEP, EAP_PEAP, INNER_MSCHAPV2},
    {"Wpa2FastVista", 41, AUTH_WPA2, ENC_AES, EAP_FAST},
    {"XpFast", 25, AUTH_WPA2, ENC_AES, EAP_FAST, INNER_MSCHAPV2},
    {"XpMd5", 25, AUTH_8021X, ENC_WEP, EAP_MD5},
    {"XpAdHocWpaNone", 25, AUTH_WPANONE, ENC_TKIP, -1, -1, true},
};

const std::string W = "FrameProfileEditWireless", S = "FrameProfileEditSecurity", K = "FrameProfileEditKey",
                  X = "FrameProfileEdit8021X";

class EditorKeys : public EditorTest {
protected:
    void StartAt(int winOS, int auth)
    {
        StartWorld(EditorScenario(winOS));
        QNWLAPI.bProfAdvPage = 1;
        if (auth == AUTH_WAPICERT) {
            // One installed user certificate with its AS certificate.
            auto table = std::make_unique<WAPI_CERT_TABLE>();
            ASSERT_NE(QNWLAPI.QnCertMgr_WriteUserASCert, nullptr);
            ASSERT_EQ(QNWLAPI.QnCertMgr_WriteUserASCert(table.get(),
                                                        (CertificateStores() / "UserMY" / "Carol.pem").c_str(),
                                                        (CertificateStores() / "ROOT" / "QuenorTestCA.pem").c_str()),
                      0);
        }
    }

    // Through Wireless and Security to the kind's next page.
    void ToKind(const Kind &k)
    {
        Type("cboxSSID", k.adhoc ? "GameNight" : "OfficePrinter");
        if (k.adhoc)
            Control<TRadioButton>("rBtnAdHoc")->UserClicked();
        Next();
        ASSERT_EQ(Page(), S);
        Choose("cboxAuthentication", k.auth);
        Choose("cboxEncryption", k.encry);
        Next();
    }

    // A key pressed and let go where the desktop sends it: the focused
    // control of the active window, with the text it types.
    void Key(int key, const QString &text = {})
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        ASSERT_NE(target, nullptr) << "no window is active";
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent e(type, key, Qt::NoModifier, text);
            QApplication::sendEvent(target, &e);
        }
    }

    void TypeByKeys(const std::string &text)
    {
        for (char c : text)
            Key(QChar(c).isDigit() ? Qt::Key_0 + (c - '0') : Qt::Key_A, QString(QChar(c)));
    }

    std::string FocusName()
    {
        const TControl *c = Editor().FocusedControl();
        return c ? qntour::PathOf(c) : std::string("(none)");
    }
};

class EditorKindKeys : public EditorKeys, public ::testing::WithParamInterface<Kind> {};

TEST_P(EditorKindKeys, EveryTabStopOfEveryPageIsShownAndDrawsItsFocus)
{
    const Kind &k = GetParam();
    StartAt(k.winOS, k.auth);
    if (HasFatalFailure())
        return;
    OpenNew(k.name);
    ASSERT_TRUE(Activate(&Editor()));
    std::vector<std::string> pages;
    for (int step = 0; step < 12 && Open(); ++step) {
        const std::string page = Page();
        SCOPED_TRACE(page);
        pages.push_back(page);
        if (page == S) {
            Choose("cboxAuthentication", k.auth);
            Choose("cboxEncryption", k.encry);
        } else if (page == X) {
            FillSecrets(k.encry, k.method, k.inner);
        }
        ASSERT_TRUE(Editor().Active) << "the editor is no longer where the keys go";
        const qntour::KeyWalk walk = qntour::WalkKeys(&Editor());
        EXPECT_TRUE(walk.traps.empty()) << testing::PrintToString(walk.traps);
        for (const TControl *c : walk.unmarked)
            ADD_FAILURE() << qntour::PathOf(c) << ": a Tab stop drawn without focus, or out of sight";
        for (TControl *c : Editor().TabStops())
            EXPECT_TRUE(c->Widget()->isVisible() && c->Widget()->isEnabled())
                << qntour::PathOf(c) << ": a Tab stop hidden or disabled";
        if (page == W) {
            Type("cboxSSID", k.adhoc ? "GameNight" : "OfficePrinter");
            if (k.adhoc)
                Control<TRadioButton>("rBtnAdHoc")->UserClicked();
        } else {
            FillSecrets(k.encry, k.method, k.inner);
        }
        Next();
        ASSERT_TRUE(!Open() || Page() != page) << "Next keeps the page: " << testing::PrintToString(TakeMessages());
    }
    EXPECT_FALSE(Open()) << "the walk never ends";
    EXPECT_EQ(pages.back(), "FrameProfileEditAdvanced") << testing::PrintToString(pages);
    EXPECT_TRUE(TakeMessages().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, EditorKindKeys, ::testing::ValuesIn(kKinds), testsupport::CaseName{});

// The WEP key page by the keys: Tab from Key Format goes to the key field
// shown (the default key's), what is typed then lands there, and Next stores
// it as that key.
struct WepTyping {
    const char *name;
    Kind kind;
    int defaultKey;
    int format; // 0 hexadecimal, 1 ASCII
    const char *typed;
};
QN_CASE_PRINTS_ITS_NAME(WepTyping)

const WepTyping kWepTypings[] = {
    {"OpenHex", {"", 51, AUTH_OPEN, ENC_WEP}, 1, 0, "0123456789"},
    {"OpenAscii", {"", 51, AUTH_OPEN, ENC_WEP}, 1, 1, "print"},
    {"SharedThirdKeyAscii", {"", 41, AUTH_SHARED, ENC_WEP}, 3, 1, "abcdefghijklm"},
    {"OpenFourthKeyHex", {"", 25, AUTH_OPEN, ENC_WEP}, 4, 0, "0123456789abcdef0123456789"},
    {"Md5SecondKeyHex", {"", 25, AUTH_8021X, ENC_WEP, EAP_MD5}, 2, 0, "0a1b2c3d4e"},
};

class EditorWepTyping : public EditorKeys, public ::testing::WithParamInterface<WepTyping> {};

TEST_P(EditorWepTyping, AKeyTypedAfterTabFromKeyFormatIsInTheKeyFieldShown)
{
    const WepTyping &t = GetParam();
    StartAt(t.kind.winOS, t.kind.auth);
    QNWLAPI.bProfAdvPage = 0;
    OpenNew(t.name);
    ToKind(t.kind);
    if (t.kind.method >= 0) {
        ASSERT_EQ(Page(), X);
        Choose("cBoxEAPMethod", t.kind.method);
        Type("editAuthenID", "student");
        Type("editAuthenPassword", "student-pass");
        Next();
    }
    ASSERT_EQ(Page(), K);
    Choose("cboxDefaultTxKey", t.defaultKey);
    Choose("cboxWEPKeyFormat", t.format);
    const std::string field = "editWEPKey" + std::to_string(t.defaultKey);
    ASSERT_TRUE(Activate(&Editor()));

    Editor().FocusByKey(Control<TControl>("cboxWEPKeyFormat"));
    ASSERT_EQ(FocusName(), "FormProfileEdit.FrameProfileEditKey.PanelWEP.cboxWEPKeyFormat");
    Key(Qt::Key_Tab);
    EXPECT_EQ(FocusName(), "FormProfileEdit.FrameProfileEditKey.PanelWEP." + field);
    TypeByKeys(t.typed);
    EXPECT_EQ(std::string(Control<TEdit>(field.c_str())->Text), t.typed);
    for (int key = 1; key <= 4; ++key) {
        auto *edit = Control<TEdit>(("editWEPKey" + std::to_string(key)).c_str());
        EXPECT_EQ(edit->Widget()->isVisible(), key == t.defaultKey) << "key " << key;
    }

    for (int step = 0; step < 4 && Open(); ++step)
        Next();
    ASSERT_FALSE(Open()) << "the walk stays on " << Page() << ": " << testing::PrintToString(TakeMessages());
    WLANPROFILE stored{};
    ASSERT_TRUE(Stored(t.name, stored));
    const char *keys[] = {stored.WEPKey1, stored.WEPKey2, stored.WEPKey3, stored.WEPKey4};
    EXPECT_STREQ(keys[t.defaultKey - 1], t.typed);
}

INSTANTIATE_TEST_SUITE_P(Keys, EditorWepTyping, ::testing::ValuesIn(kWepTypings), testsupport::CaseName{});

// The WEP key page keeps what is typed in each key's field until the editor
// closes: through switches of Default Key away and back, a key's Key Format
// changed and changed back, and a walk back to the security page and on
// again; each key is stored as typed, with the format chosen for it, and a
// key nobody typed keeps its stored text and format.
struct WepKeysKept {
    const char *name;
    // Typed in this order: the key (its field brought to the front by
    // Default Key), its format (0 hexadecimal, 1 ASCII), the text.
    struct Typing {
        int key, format;
        const char *text;
    };
    std::vector<Typing> typed;
    // Default Key switched to each of these in turn, each key's field then
    // looked at; the last one is the default key stored.
    std::vector<int> switches;
    // Key Format of the key shown switched to the other format and back.
    bool formatBackAndForth = false;
    // Back to the security page and Next again before the last switch.
    bool walkBack = false;
    // An existing profile edited (its keys: "stored-1" hexadecimal in key 1,
    // "ascii" in key 4), else a new one.
    bool edited = false;
};
QN_CASE_PRINTS_ITS_NAME(WepKeysKept)

const WepKeysKept kWepKeysKept[] = {
    {"SecondKeyThroughTheFirst", {{2, 1, "print"}}, {1, 2}},
    {"EveryKeyItsOwnFormat",
     {{1, 0, "0123456789"}, {2, 1, "print"}, {3, 1, "abcdefghijklm"}, {4, 0, "0123456789abcdef0123456789"}},
     {4, 1, 3, 2, 4, 3}},
    {"LongHexKeyThroughAnAsciiFormat", {{1, 0, "0123456789abcdef0123456789"}, {2, 1, "print"}}, {2, 1}, true},
    {"ThroughAWalkBack", {{3, 1, "abcde"}, {1, 0, "a1b2c3d4e5"}}, {2, 3, 1}, false, true},
    {"EditedProfileTypedInOneKey", {{3, 1, "fresh"}}, {1, 4, 3}, false, false, true},
};

class EditorWepKeysKept : public EditorKeys, public ::testing::WithParamInterface<WepKeysKept> {
protected:
    TEdit *Field(int key) { return Control<TEdit>(("editWEPKey" + std::to_string(key)).c_str()); }
    int ShownKey()
    {
        for (int key = 1; key <= 4; ++key)
            if (Field(key)->Visible)
                return key;
        return 0;
    }
    int ShownFormat() { return SelectedCode(Control<TComboBox>("cboxWEPKeyFormat"), -1); }
};

TEST_P(EditorWepKeysKept, EachKeyKeepsWhatWasTypedInItAndIsStoredSo)
{
    const WepKeysKept &t = GetParam();
    StartAt(51, AUTH_OPEN);
    // What each key should hold and be stored as: text and format.
    std::string text[4];
    int format[4] = {};
    if (t.edited) {
        OpenNew(t.name);
        ToKind({"", 51, AUTH_OPEN, ENC_WEP});
        ASSERT_EQ(Page(), K);
        Choose("cboxDefaultTxKey", 4);
        Choose("cboxWEPKeyFormat", 1);
        Type("editWEPKey4", "ascii");
        Choose("cboxDefaultTxKey", 1);
        Choose("cboxWEPKeyFormat", 0);
        Type("editWEPKey1", "0123456789");
        for (int step = 0; step < 4 && Open(); ++step)
            Next();
        ASSERT_FALSE(Open()) << Page() << ": " << testing::PrintToString(TakeMessages());
        text[0] = "0123456789", text[3] = "ascii", format[3] = 1;
        OpenEdit(t.name);
        Next();
        Next();
    } else {
        OpenNew(t.name);
        ToKind({"", 51, AUTH_OPEN, ENC_WEP});
    }
    ASSERT_EQ(Page(), K);
    for (const WepKeysKept::Typing &typing : t.typed) {
        Choose("cboxDefaultTxKey", typing.key);
        Choose("cboxWEPKeyFormat", typing.format);
        Type(("editWEPKey" + std::to_string(typing.key)).c_str(), typing.text);
        text[typing.key - 1] = typing.text;
        format[typing.key - 1] = typing.format;
    }
    if (t.formatBackAndForth) {
        const int key = ShownKey();
        ASSERT_GE(key, 1);
        Choose("cboxWEPKeyFormat", 1 - format[key - 1]);
        Choose("cboxWEPKeyFormat", format[key - 1]);
    }
    for (size_t i = 0; i < t.switches.size(); ++i) {
        if (t.walkBack && i + 1 == t.switches.size()) {
            Back();
            ASSERT_EQ(Page(), S);
            Next();
            ASSERT_EQ(Page(), K);
        }
        const int key = t.switches[i];
        Choose("cboxDefaultTxKey", key);
        SCOPED_TRACE("Default Key switched to key " + std::to_string(key));
        ASSERT_EQ(ShownKey(), key);
        EXPECT_EQ(std::string(Field(key)->Text), text[key - 1]);
        EXPECT_EQ(ShownFormat(), format[key - 1]) << "Key Format shows the key's own";
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(std::string(Field(k)->Text), text[k - 1]) << "key " << k;
    }

    for (int step = 0; step < 4 && Open(); ++step)
        Next();
    ASSERT_FALSE(Open()) << Page() << ": " << testing::PrintToString(TakeMessages());
    WLANPROFILE stored{};
    ASSERT_TRUE(Stored(t.name, stored));
    const char *keys[] = {stored.WEPKey1, stored.WEPKey2, stored.WEPKey3, stored.WEPKey4};
    const LONG types[] = {stored.WEPKey1Type, stored.WEPKey2Type, stored.WEPKey3Type, stored.WEPKey4Type};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(std::string(keys[k]), text[k]) << "key " << k + 1;
        EXPECT_EQ(types[k], format[k]) << "key " << k + 1;
    }
    EXPECT_EQ(stored.wepDefaultKey, t.switches.back());
}

INSTANTIATE_TEST_SUITE_P(Keys, EditorWepKeysKept, ::testing::ValuesIn(kWepKeysKept), testsupport::CaseName{});

} // namespace
