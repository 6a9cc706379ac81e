// The stored record the editor writes: the code conversions, the field
// rules, a round trip through every page, and renaming.
#include "EditorFixture.h"

#include "core/MenuHelpers.h"
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "platform/vcl/ComCtrls.h"
#include "station/ProfileEditCodes.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileEditSSOPage.h"
#include "station/ProfileEditServerCertPage.h"
#include "ui/ResourceForm.h"

#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <cstring>

using namespace edittest;
using namespace profedit;

namespace {

// Each row sets the editor's members directly, with no page involved, so BuildProfileRecord alone
// is under test. Its output depends on the combination, not on one code at a time: AUTH_WPA with
// ENC_TKIP gives 3 and 4 on both network types, but b8021X is 1 for network type 1 and 0 for
// network type 0.
TEST_F(EditorTest, EditorCodesBecomeTheRecordsCodes)
{
    StartWorld(EditorScenario(51));
    // The first three numbers are in the editor's codes, the last three in the record's. Both
    // AUTH_8021X rows store authentication 0, so in the record the encryption and b8021X are what
    // tell them apart. The last row gives numbers the tables do not hold, 2 and 9, and expects
    // them to fall back to 0 and 1.
    struct Row {
        const char *name;
        int auth, encry, networkType;
        LONG recordAuth, recordEncry;
        BOOL b8021X;
    } rows[] = {
        {"802.1X with WEP", AUTH_8021X, ENC_WEP, 1, 0, 0, 1},
        {"802.1X without WEP", AUTH_8021X, ENC_NONE, 1, 0, 1, 0},
        {"WPA infrastructure", AUTH_WPA, ENC_TKIP, 1, 3, 4, 1},
        {"WPA ad hoc", AUTH_WPA, ENC_TKIP, 0, 3, 4, 0},
        {"WPA2 AES-MFP", AUTH_WPA2, ENC_AES_MFP, 1, 6, 11, 1},
        {"WPA2-PSK", AUTH_WPA2PSK, ENC_AES, 1, 7, 6, 0},
        {"WPA-None", AUTH_WPANONE, ENC_TKIP, 0, 5, 4, 0},
        {"WAPI certificate", AUTH_WAPICERT, ENC_SMS4, 1, 11, 9, 0},
        {"CCKM", AUTH_CCKM, ENC_TKIP_MFP, 1, 13, 10, 1},
        {"unlisted", AUTH_UNLISTED, ENC_NONE, 1, 14, 1, 0},
        {"outside the tables", 2, 9, 1, 0, 1, 0},
    };
    TFormProfileEdit &ed = Editor();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // All rows share one editor, and the record is built from its fields, so the reset keeps a
        // value of the row before from reaching this one.
        ed.ResetProfileFields();
        ed.m_nAuthMode = r.auth;
        ed.m_nEncryption = r.encry;
        ed.m_nNetworkType = r.networkType;
        WLANPROFILE p{};
        ed.BuildProfileRecord(p);
        EXPECT_EQ(p.enumAuthenMode, r.recordAuth);
        EXPECT_EQ(p.enumEncryStatus, r.recordEncry);
        EXPECT_EQ(p.b8021X, r.b8021X);
    }
}

// The lengths are chosen at or past the limits: 40 characters for an SSID of 32, a key of exactly
// 64, an identity of 200 of which 127 stay. Text that should be a number is given as words, to
// show what the record gets when nothing can be read from it.
TEST_F(EditorTest, FieldsAreCutToTheirRecordWidths)
{
    StartWorld(EditorScenario(51));
    TFormProfileEdit &ed = Editor();
    ed.ResetProfileFields();
    ed.m_strSSID = std::string(40, 's');
    ed.m_strPSK = std::string(64, 'a');
    ed.m_WpaInfo.strIdentity = std::string(200, 'i');
    ed.m_strChannel = "not a number";
    // Neither this nor the channel text is a number. The record gets profile ID 1 and frequency 0
    // in their place, so a bad text still gives a complete record.
    ed.m_strProfileID = "x";
    ed.m_nPreamble = 1;
    WLANPROFILE p{};
    ed.BuildProfileRecord(p);
    EXPECT_EQ(p.SSID.SsidLength, 32u);
    // The SSID is compared by an explicit length, because 32 characters fill it and leave no room
    // for a zero to end it. The same holds for the 64-byte key below, whose length is in
    // nPskKeyLen.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(p.SSID.Ssid), 32), std::string(32, 's'));
    EXPECT_EQ(p.nPskKeyLen, 64);
    EXPECT_EQ(std::string(p.chPskKey, 64), std::string(64, 'a')) << "all 64 bytes, no terminator";
    EXPECT_EQ(strnlen(p.chID, sizeof p.chID), 127u) << "a terminating zero stays";
    EXPECT_EQ(p.lFreq, 0);
    EXPECT_EQ(p.nProfileID, 1);
    EXPECT_EQ(p.enumPreamType, 0);
    // The preamble codes differ between the two sides: the editor's 1 was stored as 0, and its 0
    // is stored as 2. The second build goes into the same record, so it must overwrite what the
    // first one left there.
    ed.m_nPreamble = 0;
    ed.m_strChannel = "11";
    ed.BuildProfileRecord(p);
    EXPECT_EQ(p.enumPreamType, 2);
    // The expected frequency is asked of the library, so the test follows the library's channel
    // table and keeps none of its own.
    EXPECT_EQ(p.lFreq, QnCall(QNWLAPI.QNWL_ChannelToFrequency, 11));
}

// The SSID field takes no more than the record's 32 bytes, in characters of
// one byte and of three, and never half a character: typed, what does not
// fit stops at the limit; pasted over what the field held, what does not fit
// is refused whole and the field keeps what it had. A balloon says why, and
// what the field shows is what is stored.
TEST_F(EditorTest, TheSsidFieldTakesWhatTheRecordHolds)
{
    StartWorld(EditorScenario(51));
    const std::string kanji = "\xE6\x97\xA5"; // three bytes
    // Repeats the character n times. Fourteen of them make 42 bytes, well past the 32 of the
    // record, while ten make 30 and an eleventh would need 33.
    const auto kanjis = [&](int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += kanji;
        return out;
    };
    const std::string had = "CafeOpen";
    const std::string pastLength = "This field takes no more than 32 characters.";
    const std::string pastBytes =
        "This field takes no more than 32 bytes, and a character beyond plain ASCII takes 2 to 4 of them.";
    // What is put replaces the old text, and kept is expected on screen and in the record alike.
    // Typed, 30 letters and a three-byte character would need 33 bytes, so the letters stay and
    // two bytes go unused. Pasted, 29 letters and the same character make exactly 32, which fits,
    // and the empty balloon text means that nothing is explained.
    struct Row {
        const char *name;
        bool pasted;
        std::string put, kept, balloon;
    } rows[] = {
        {"TypedAscii", false, std::string(40, 's'), std::string(32, 's'), pastLength},
        {"PastedAscii", true, std::string(40, 's'), had,
         "The pasted text does not fit: this field takes no more than 32 characters. Nothing was pasted."},
        {"TypedThreeByteCharacters", false, kanjis(14), kanjis(10), pastBytes},
        {"PastedThreeByteCharacters", true, kanjis(14), had,
         "The pasted text does not fit: this field takes no more than 32 bytes, and a character beyond plain ASCII "
         "takes 2 to 4 of them. Nothing was pasted."},
        {"TypedTwoBytesShort", false, std::string(30, 's') + kanji, std::string(30, 's'), pastBytes},
        {"PastedFillingTheRecord", true, std::string(29, 's') + kanji, std::string(29, 's') + kanji, ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // The row's name is also the profile's name, so each row stores a profile of its own and
        // the lookup at the end cannot find an earlier row's record.
        OpenNew(r.name);
        auto *combo = Control<TComboBox>("cboxSSID");
        combo->Text = had;
        // The limit is checked on the edit line inside the combo box. A Qt combo box has one only
        // while it is editable, hence the null check before it is used.
        QLineEdit *line = static_cast<QComboBox *>(combo->Widget())->lineEdit();
        ASSERT_NE(line, nullptr);
        // With the old text selected, what comes next replaces it. Otherwise the eight bytes
        // already there would count towards the 32 and the expected cuts would move.
        line->selectAll();
        if (r.pasted) {
            // The whole text arrives as one change, as a paste does, without using the clipboard.
            line->insert(QString::fromUtf8(r.put));
        } else {
            // One key press is sent for each QChar, with the character as the event's text. The
            // three-byte character is a single UTF-16 unit, so it comes as one press and is taken
            // or refused as a whole.
            for (const QChar ch : QString::fromUtf8(r.put)) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                QCoreApplication::sendEvent(line, &press);
            }
        }
        EXPECT_EQ(std::string(combo->Text), r.kept);
        EXPECT_EQ(line->text().toStdString(), r.kept) << "what is shown";
        EXPECT_EQ(std::string(FieldBalloonText(combo)), r.balloon);
        // The rest of the walk takes the shortest way to a stored profile. Open with no encryption
        // needs no key, so the second Next ends the editor, and the record can then be read back.
        Next();
        Choose("cboxAuthentication", AUTH_OPEN);
        Choose("cboxEncryption", ENC_NONE);
        Next();
        ASSERT_FALSE(Open());
        WLANPROFILE p{};
        ASSERT_TRUE(Stored(r.name, p));
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(p.SSID.Ssid), p.SSID.SsidLength), r.kept)
            << "what is stored";
    }
}

// A pass phrase pasted with the keys into the WPA2-PSK key field that is
// longer than the field's 64 characters (64 hexadecimal digits and a "b")
// is refused whole with the reason by the field, which is masked and would
// not show a cut: the field keeps what it had, over a selection too, and
// what it had is what is stored, as a pass phrase.
TEST_F(EditorTest, APastedKeyLongerThanItsFieldIsRefusedWithTheReason)
{
    StartWorld(EditorScenario(51));
    OpenNew("Pasted");
    Type("cboxSSID", "QuenorHome");
    Next();
    Choose("cboxAuthentication", AUTH_WPA2PSK);
    Choose("cboxEncryption", ENC_AES);
    Next();
    ASSERT_EQ(Page(), "FrameProfileEditKey");
    ASSERT_TRUE(Activate(&Editor()));
    auto *key = Control<TEdit>("editPSKey");
    ASSERT_NE(key->PasswordChar, '\0') << "the field is masked";
    // The keys are sent to the form and not to the field, so the field must have the focus for the
    // typing and the shortcuts to reach it.
    key->SetFocus();
    const std::string refused =
        "The pasted text does not fit: this field takes no more than 64 characters. Nothing was pasted.";
    // Goes the way of the user, through the clipboard and Ctrl+V, where the SSID test inserts into
    // the edit line.
    const auto paste = [&](const std::string &clip) {
        QGuiApplication::clipboard()->setText(QString::fromUtf8(clip));
        shelltest::PressKey(&Editor(), Qt::Key_V, Qt::ControlModifier);
    };

    // These are 65 characters for a field of 64. A silent cut would leave 64 hexadecimal digits,
    // which is the form of a raw WPA2-PSK key, so the mistake would pass for a valid key of
    // another kind.
    paste(std::string(64, 'a') + "b");
    EXPECT_EQ(std::string(key->Text), "");
    EXPECT_EQ(std::string(FieldBalloonText(key)), refused);

    shelltest::TypeText(&Editor(), "quenor-home-2026");
    EXPECT_EQ(std::string(FieldBalloonText(key)), "") << "put away by the keys typed";
    // Selects the 16 characters typed. An accepted paste would delete the selection first, so this
    // shows that the refusal comes before anything is removed.
    shelltest::PressKey(&Editor(), Qt::Key_A, Qt::ControlModifier);
    paste(std::string(64, 'a') + "b");
    EXPECT_EQ(std::string(key->Text), "quenor-home-2026");
    EXPECT_EQ(std::string(FieldBalloonText(key)), refused);
    EXPECT_EQ(Editor().FocusedControl(), key) << "the balloon takes no focus";

    // What fits is taken as pasted.
    shelltest::PressKey(&Editor(), Qt::Key_A, Qt::ControlModifier);
    // The text is the one the field already holds, so the empty balloon is what tells this
    // accepted paste from the refused one before it.
    paste("quenor-home-2026");
    EXPECT_EQ(std::string(key->Text), "quenor-home-2026");
    EXPECT_EQ(std::string(FieldBalloonText(key)), "");
    Next();
    EXPECT_NE(Page(), "FrameProfileEditKey");
    Next();
    EXPECT_TRUE(TakeMessages().empty());
    ASSERT_FALSE(Open());
    WLANPROFILE p{};
    ASSERT_TRUE(Stored("Pasted", p));
    // The key is read by its stored length, since a key of full width has no zero behind it. The
    // 16 characters also show that no part of the refused paste got into the record.
    EXPECT_EQ(std::string(p.chPskKey, static_cast<size_t>(p.nPskKeyLen)), "quenor-home-2026");
}

// A profile with much set through the pages is stored as set; opened for
// editing and walked through unchanged, it is stored again the same.
TEST_F(EditorTest, EveryFieldRoundTripsThroughThePages)
{
    StartWorld(EditorScenario(41));
    // Both library flags are set before the editor opens, ahead of the walk that expects the
    // advanced page and ticks the diagnostic box on it.
    QNWLAPI.bProfAdvPage = 1;
    QNWLAPI.bSupportCCX = 1;

    OpenNew("RoundTrip");
    Type("cboxSSID", "QuenorCorp");
    Next();
    Choose("cboxAuthentication", AUTH_WPA2);
    Choose("cboxEncryption", ENC_AES);
    Next();
    Choose("cBoxEAPMethod", EAP_PEAP);
    Choose("cBoxTunnelAuthen", INNER_MSCHAPV2);
    Type("editAuthenID", "alice");
    Type("editAuthenPassword", "alice-pass");
    // One toggle leaves nSessionResumption at 0 in the record below, so the box starts out ticked,
    // and this changes a default that an edit could lose.
    Control<TCheckBox>("chBoxSessionResumption")->UserToggled();
    Next();
    ASSERT_EQ(Page(), "FrameProfileEditServerCert");
    Control<TCheckBox>("chBoxEnableServerCert")->UserToggled();
    Choose("cBoxServerCert", 0);
    // The entry at index 1 is the selection that stands. The record must then name that root by
    // its thumbprint, for which 20 bytes are expected, and not by its place in the list.
    Control<TComboBox>("cBoxServerCert")->UserSelected(1);
    Next();
    ASSERT_EQ(Page(), "FrameProfileEditAdvanced");
    Choose("cboxTxPower", 3);
    // The box and the slider are stored apart, as bUseRTSThre and lRtsThre, and the fragment pair
    // below works the same way. The positions 500 and 1000 are checked as exact values, so
    // rounding on the way would show.
    Control<TCheckBox>("chboxRTS")->UserToggled();
    Control<TTrackBar>("trackBarRTS")->Position = 500;
    Control<TCheckBox>("chboxFragment")->UserToggled();
    Control<TTrackBar>("trackBarFragment")->Position = 1000;
    Control<TCheckBox>("chBoxDiagnosticCapability")->UserToggled();
    Next();
    ASSERT_FALSE(Open());
    ASSERT_TRUE(TakeMessages().empty());

    WLANPROFILE first{};
    ASSERT_TRUE(Stored("RoundTrip", first));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(first.SSID.Ssid), first.SSID.SsidLength), "QuenorCorp");
    EXPECT_EQ(first.enumAuthenMode, Ndis802_11AuthModeWPA2);
    EXPECT_EQ(first.enumEncryStatus, Ndis802_11Encryption3Enabled);
    EXPECT_EQ(first.b8021X, 1);
    EXPECT_EQ(first.enumAuthenProtocol, EAP_PEAP);
    EXPECT_EQ(first.enumTunnel, INNER_MSCHAPV2);
    EXPECT_EQ(first.nSessionResumption, 0);
    EXPECT_STREQ(first.chID, "alice");
    EXPECT_STREQ(first.chPassword, "alice-pass");
    EXPECT_EQ(first.bServerCert, 1);
    EXPECT_EQ(first.CA_cert.BlobLength, 20u) << "the root's thumbprint";
    EXPECT_EQ(first.lTxPower, 3);
    EXPECT_EQ(first.bUseRTSThre, 1);
    EXPECT_EQ(first.lRtsThre, 500);
    EXPECT_EQ(first.bUseFragThre, 1);
    EXPECT_EQ(first.lFragThre, 1000);
    EXPECT_EQ(first.bUseDiagnostic, 1);
    EXPECT_EQ(first.bCacheUserInfo, 1);
    EXPECT_STREQ(first.strProfileName, "RoundTrip");

    OpenEdit("RoundTrip");
    // The limit of ten steps ends the walk if a page refuses to be left. The check after the loop
    // then fails, where an open loop would hang.
    for (int step = 0; step < 10 && Open(); ++step)
        Next();
    ASSERT_FALSE(Open());
    ASSERT_TRUE(TakeMessages().empty());
    WLANPROFILE second{};
    ASSERT_TRUE(Stored("RoundTrip", second));
    // Comparing the whole records also covers the fields that no check above names, and the bytes
    // behind the end of a string. A leftover there would make two records with equal texts differ.
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0) << "the unchanged walk stores the same record";
}

// Keys of every slot survive an edit that only looks at the default key.
TEST_F(EditorTest, EveryWepKeyRoundTrips)
{
    StartWorld(EditorScenario(41));
    OpenNew("FourKeys");
    Type("cboxSSID", "QuenorCorp");
    Next();
    Choose("cboxAuthentication", AUTH_SHARED);
    Choose("cboxEncryption", ENC_WEP);
    Next();
    // Format 0 goes with hexadecimal digits and format 1 with plain characters. The lengths cover
    // both WEP sizes: 10 digits or 5 characters for a 40-bit key, 26 digits for a 104-bit one.
    const char *keys[] = {"0123456789", "abcdefabcdef0123456789abcd", "12345", "fedcba9876"};
    const int formats[] = {0, 0, 1, 0};
    // Counts from 1, as the key list and the names editWEPKey1 to editWEPKey4 do; the arrays are
    // read at k - 1.
    for (int k = 1; k <= 4; ++k) {
        Choose("cboxDefaultTxKey", k);
        Choose("cboxWEPKeyFormat", formats[k - 1]);
        Type(("editWEPKey" + std::to_string(k)).c_str(), keys[k - 1]);
        // Committing the page is what keeps a key before another is chosen.
        Editor().m_strWepKey[k - 1] = keys[k - 1];
    }
    // The loop ended on slot 4 with format 0. Slot 3 holds five plain characters, so it is chosen
    // together with format 1 before the page is left, and the record must then say 3 for the
    // default key and 1 for its type.
    Choose("cboxDefaultTxKey", 3);
    Choose("cboxWEPKeyFormat", 1);
    Next();
    for (int step = 0; step < 4 && Open(); ++step)
        Next();
    ASSERT_FALSE(Open());
    WLANPROFILE first{};
    ASSERT_TRUE(Stored("FourKeys", first));
    EXPECT_EQ(first.wepDefaultKey, 3);
    EXPECT_STREQ(first.WEPKey1, keys[0]);
    EXPECT_STREQ(first.WEPKey2, keys[1]);
    EXPECT_STREQ(first.WEPKey3, keys[2]);
    EXPECT_STREQ(first.WEPKey4, keys[3]);
    EXPECT_EQ(first.WEPKey3Type, 1);

    OpenEdit("FourKeys");
    for (int step = 0; step < 6 && Open(); ++step)
        Next();
    ASSERT_FALSE(Open());
    WLANPROFILE second{};
    ASSERT_TRUE(Stored("FourKeys", second));
    // During the second walk slots 1, 2 and 4 are not touched, so equal records mean that their
    // keys and formats were loaded and written back as they were.
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
}

// A stored authentication that the Security page does not offer opens with
// no authentication chosen, not as the first one offered; the encryption
// list is then Open's.
TEST_F(EditorTest, AStoredAuthenticationTheListLacksOpensWithNoneChosen)
{
    // The system decides what the list offers, so each case pairs a record code with a system
    // whose list lacks it. The 14 is the code that AUTH_UNLISTED gets in the conversion test
    // above.
    struct Case {
        const char *name;
        int winOS;
        LONG recordAuth, recordEncry;
    } cases[] = {
        {"CCX on a newer system", 51, 14, Ndis802_11Encryption3Enabled},
        {"CCKM on an older system", 25, Ndis802_11AuthModeCCKM, Ndis802_11Encryption2Enabled},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StartWorld(EditorScenario(c.winOS));
        // The record is written through the library and not through the editor, whose own list
        // does not offer this authentication.
        WLANPROFILE p{};
        qn::CopyToField(p.strProfileName, "Unlisted");
        // The SSID is ten bytes counted by SsidLength, with no terminating zero copied.
        std::memcpy(p.SSID.Ssid, "QuenorCorp", 10);
        p.SSID.SsidLength = 10;
        p.enumNetworkType = 1;
        p.nProfileID = 7;
        p.enumAuthenMode = c.recordAuth;
        p.enumEncryStatus = c.recordEncry;
        ASSERT_EQ(QnCall(QNWLAPI.QNWL_WriteProfile, "Unlisted", static_cast<const WLANPROFILE *>(&p)),
                  QNWL_ERROR_SUCCESS);
        OpenEdit("Unlisted");
        Next();
        ASSERT_EQ(Page(), "FrameProfileEditSecurity");
        EXPECT_EQ(Control<TComboBox>("cboxAuthentication")->ItemIndex, -1);
        TComboBox *encryption = Control<TComboBox>("cboxEncryption");
        // Collects the codes behind the entries and not their captions. The comparison then fixes
        // the number and the order of the entries, whatever language the texts are in.
        std::vector<int> offered;
        for (int i = 0; i < encryption->Items->Count; ++i) {
            int code = -1;
            ComboGetItemData(encryption, i, &code);
            offered.push_back(code);
        }
        EXPECT_EQ(offered, (std::vector<int>{ENC_NONE, ENC_WEP}));
        // Closes the editor without storing, so that the next case can start another world.
        Editor().SysBtnCloseClick(nullptr);
    }
}

// Renaming stores under the new name; renaming the active profile also
// resets the connection settings, keeping its name does not.
TEST_F(EditorTest, RenamingTheActiveProfileResetsTheConnectionSettings)
{
    StartWorld(EditorScenario(51, "[Profile.Home]\nSSID=QuenorHome\nSecurity=WPA2PSK\nCipher=AES\n"
                                  "Key=quenor-home-2026\nActive=1\n"
                                  "[Profile.Other]\nSSID=QuenorCorp\nSecurity=Open\nActive=0\n"));
    // The cases run in this order on one store. The second leaves Elsewhere and the third leaves
    // HomeRenamed, and the refused rename after the loop needs both names.
    struct Case {
        const char *name;
        const char *from, *to;
        bool reset;
    } cases[] = {
        {"active kept", "Home", "Home", false},
        {"other renamed", "Other", "Elsewhere", false},
        {"active renamed", "Home", "HomeRenamed", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the editor opens, so a reset recorded for an earlier case does not count
        // for this one.
        const size_t mark = Mark();
        OpenEdit(c.from);
        Type("editProfileName", c.to);
        for (int step = 0; step < 6 && Open(); ++step) {
            // The key of the stored profile must be in the field again. An empty field here would
            // make a plain rename lose the key.
            if (Page() == "FrameProfileEditKey") {
                ASSERT_EQ(std::string(Control<TEdit>("editPSKey")->Text), "quenor-home-2026");
            }
            Next();
        }
        ASSERT_FALSE(Open());
        EXPECT_TRUE(TakeMessages().empty());
        // The search compares text, so the function's name must stay spelled as the journal writes
        // it.
        EXPECT_EQ(!Calls("QNWL_ResetToDefaultConnecctionSetting(", mark).empty(), c.reset);
        WLANPROFILE p{};
        EXPECT_TRUE(Stored(c.to, p));
        // Where the name was kept, the old name is the new one and must of course still be found.
        if (std::string(c.from) != c.to) {
            EXPECT_FALSE(Stored(c.from, p));
        }
    }
    // Renaming to another stored profile's name is refused.
    OpenEdit("Elsewhere");
    // HomeRenamed was stored by the last case, so the name is taken and leaving the page gives the
    // one message about a duplicate.
    Type("editProfileName", "HomeRenamed");
    Next();
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{UIStr(STR_DUPLIPROF)});
}

// An EAP-FAST profile of the WPA family opens the system's EAP
// configuration after it is stored, on newer systems only.
TEST_F(EditorTest, EapFastOpensTheSystemConfigurationOnNewerSystems)
{
    // AUTH_8021X opens the configuration as AUTH_WPA2 does. The PSK row has the EAP method set as
    // well, yet nothing opens, so the method alone does not decide.
    struct Case {
        const char *name;
        int winOS;
        int auth;
        bool shown;
    } cases[] = {
        {"WPA2 on a newer system", 41, AUTH_WPA2, true},
        {"802.1X on a newer system", 41, AUTH_8021X, true},
        {"WPA2 on an older system", 25, AUTH_WPA2, false},
        {"WPA2-PSK on a newer system", 41, AUTH_WPA2PSK, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StartWorld(EditorScenario(c.winOS));
        TFormProfileEdit &ed = Editor();
        ed.ResetProfileFields();
        // With both names equal the write counts as an edit that keeps its name, and no rename
        // mixes into the calls.
        ed.m_strProfileName = ed.m_strOrigProfileName = "Fast";
        ed.m_strSSID = "QuenorCorp";
        ed.m_nAuthMode = c.auth;
        // AUTH_8021X is paired with WEP because, as the conversion test shows, the record has
        // b8021X set for it with WEP and not without encryption.
        ed.m_nEncryption = c.auth == AUTH_8021X ? ENC_WEP : ENC_AES;
        ed.m_WpaInfo.nEAPMethod = EAP_FAST;
        const size_t mark = Mark();
        ed.WriteBackProfileToRegistry();
        // The PAC list is written in all four cases, including those where no configuration opens.
        EXPECT_FALSE(Calls("QNWL_WritePACList(", mark).empty());
        EXPECT_EQ(!Calls("QNWL_StartEapHostPeerInvokeConfigUI(\"Fast\"", mark).empty(), c.shown);
        // Removes this case's forms before the next case starts a world with another system
        // version.
        Application->DestroyForms();
    }
}

} // namespace
