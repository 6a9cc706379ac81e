// The Hotspot 2.0 window on the simulated library and world: switching on
// and off, the priority table, the add pages, the hand-over file and the
// certification test page.
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "hotspot/HotSpotAddCredentialFrame.h"
#include "hotspot/HotSpotAddProfileFrame.h"
#include "hotspot/HotSpotForm.h"
#include "hotspot/HotSpotMainFrame.h"
#include "hotspot/HotSpotRecords.h"
#include "hotspot/HotSpotSigmaFrame.h"
#include "shell/MainForm.h"
#include "shell/TermSignal.h"
#include "station/InvalidIdPwdForm.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/support/NamedCases.h"
#include "tests/support/RunProgram.h"
#include "ui/MessageBoxDialog.h"
#include "ui/QnImage.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include <zlib.h>

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace std::chrono_literals;

namespace {

// Drives the window as a user does, by clicking its controls and typing into its fields, and
// checks the result in up to four places: the table on screen, the calls in the library's journal,
// the link in the simulated world and the hand-over file on disk. The fixture starts the program,
// answers its message boxes from a timer and collects their texts. Switching on reads the
// hand-over file and each change of the table writes it, so a test that prepares a file does so
// before SwitchOn. Derived fixtures add parameters or ways to end the program.
const char kBluewaveBssid[] = "00:11:22:33:45:01";
const char kHomeBssid[] = "00:11:22:33:44:55";

// Upper-case hex with colons, the form the BSSID constants here are compared in. Six pairs and
// five colons are 17 characters, and the ending zero makes 18.
std::string BssidText(const UCHAR (&b)[6])
{
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
    return text;
}

// A file that cannot be opened gives an empty text, the same as an empty file. Where the
// difference matters, the tests ask fs::exists as well.
std::string ReadAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class HotSpotWindow : public shelltest::ProgramTest {
protected:
    // Message boxes are answered from inside their own loop; a restart ends
    // the watch with the windows, so each start sets it.
    void AnswerBoxes()
    {
        // The text is recorded and whileBoxOpen has run before OK is clicked, because the click
        // ends the box and lets the program go on. A test can therefore look at the disk as it is
        // while the box is open, and finds the text in messages as soon as the action that raised
        // the box returns.
        Watch(std::chrono::milliseconds(10), [this] {
            if (FormMessageBox && FormMessageBox->Visible) {
                messages.push_back(FormMessageBox->m_strMessage);
                if (whileBoxOpen)
                    whileBoxOpen(FormMessageBox->m_strMessage);
                FormMessageBox->BtnOK->Click();
            }
        });
    }

    // The lines in world are put behind the two fixed settings of the scenario. A second call in
    // one test restarts the program without switching Hotspot 2.0 off, which is how the tests
    // stand in for a kill. The assertions here leave only this helper, not the test that called
    // it. The collected messages are not cleared by a restart.
    void StartWith(const std::string &world, const std::string &rest = {})
    {
        Start(shelltest::ScenarioText("WinOS=51\nAdmin=1\n" + world, "", "", rest));
        AnswerBoxes();
        ASSERT_NE(FormHotSpot, nullptr);
        ASSERT_NE(FormHotSpot->FrameHotSpotMain, nullptr);
    }

    // The program's default world, on fast timings.
    void StartDefault()
    {
        // The certificates have to be in the test's own folder before Start. StartWith does not
        // copy them, so tests on that start have no client certificate to offer.
        fs::copy(fs::path(QN_BIN_DIR) / "Certificates", dir / "Certificates", fs::copy_options::recursive);
        std::string text = ReadAll(fs::path(QN_BIN_DIR) / "QnSim.ini");
        // The pattern starts with the line break, so a key is matched only at the start of a line
        // and not as the tail of a longer one. A line "DhcpMs=300", for example, becomes
        // "DhcpMs=20", and the lines around it stay.
        for (const char *key : {"ScanMs", "AssociateMs", "AuthMs", "DhcpMs"})
            text = std::regex_replace(text, std::regex(std::string("\n") + key + "=\\d+"),
                                      std::string("\n") + key + "=20");
        Start(text);
        AnswerBoxes();
        ASSERT_NE(FormHotSpot, nullptr);
    }

    TFrameHotSpotMain &Page() { return *FormHotSpot->FrameHotSpotMain; }

    // Finds a control by its component name and checks its type in one step. A function that
    // returns a value cannot use ASSERT, so a wrong name is reported here and null is returned;
    // callers that use the result directly would then stop on the null pointer right after the
    // message.
    template <class T>
    T *On(TComponent *page, const char *name)
    {
        auto *control = dynamic_cast<T *>(page->FindComponent(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    // Setting Checked runs the same switch as a click, and the result is there when the assignment
    // returns, including the reading of the hand-over file and any box about it. This helper
    // demands success; the test of a library that does not start sets the button itself.
    void SwitchOn()
    {
        Page().rBtnEnableHS20->Checked = true;
        ASSERT_TRUE(Page().m_bHS20Enabled);
    }

    // Nothing is asserted here, since some tests expect the switch-off to be refused and the
    // window to stay on.
    void SwitchOff() { Page().rBtnDisableHS20->Checked = true; }

    // Fills the add-credential page as a user does and presses Add.
    void AddCredential(int type, const std::string &user, const std::string &password, const std::string &realm)
    {
        // The name field is left alone, so the entry gets the name the page proposes: Credential1
        // for the first one, Credential2 for the next. Tests rely on these names when they compare
        // rows.
        FormHotSpot->TabBtnHotSpotAddCredential->Click();
        TFrameHotSpotAddCredential *page = FormHotSpot->FrameHotSpotAddCredential;
        On<TComboBox>(page, "cBoxCredentialType")->UserSelected(type);
        On<TEdit>(page, "editUserName")->UserEdited(user);
        On<TEdit>(page, "editPassword")->UserEdited(password);
        On<TEdit>(page, "editRealm")->UserEdited(realm);
        On<TButton>(page, "BtnAddCredential")->Click();
    }

    // Type 1 is the personal kind with a pass phrase, type 0 the enterprise kind with a user name
    // and password. As with credentials, the proposed name is taken: Profile1, then Profile2.
    void AddPskProfile(const std::string &ssid, const std::string &phrase)
    {
        FormHotSpot->TabBtnHotSpotAddProfile->Click();
        TFrameHotSpotAddProfile *page = FormHotSpot->FrameHotSpotAddProfile;
        On<TComboBox>(page, "cBoxProfileType")->UserSelected(1);
        On<TEdit>(page, "editSSID")->UserEdited(ssid);
        On<TEdit>(page, "editPassPhrase")->UserEdited(phrase);
        On<TButton>(page, "BtnAddProfile")->Click();
    }

    // The rows as "mark|name".
    std::vector<std::string> Rows()
    {
        // The caption of a row is its mark, "P" for the preferred entry and empty for the others,
        // so a preferred Credential1 reads "P|Credential1" and a plain one "|Credential1". The
        // order is that of the table, highest priority first.
        std::vector<std::string> rows;
        for (int r = 0; r < Page().RowCount(); ++r)
            rows.push_back(Page().lvConnSettingTable->Items->Item[r]->Caption + "|" + Page().RowName(r));
        return rows;
    }

    void Select(int row) { Page().lvConnSettingTable->Items->Item[row]->Selected = true; }

    // The most recent journal line of that call, or an empty text when there was none, so a
    // comparison with an expected line fails cleanly instead of reading past the list. Callers
    // include the opening bracket to keep out longer names with the same start.
    std::string LastCall(const std::string &call)
    {
        const std::vector<std::string> calls = Calls(call);
        return calls.empty() ? std::string() : calls.back();
    }

    // Both halves are needed: the address tells which access point it is, the status that the link
    // to it is complete. The comparison is by text, so the argument must be written as BssidText
    // writes it.
    bool LinkedTo(const std::string &bssid)
    {
        const WLAN_STATUS st = WorldStatus();
        return st.status == QnStatus_Connected && BssidText(st.apBssid) == bssid;
    }

    std::string JournalText() { return ReadAll(JournalPath()); }

    // The rows the hand-over file on disk gives back, as "mark|name": by
    // weight, credentials before profiles where equal.
    std::vector<std::string> RowsOnDisk()
    {
        // Reads the file with the program's own reader and rebuilds the table from it, in the same
        // "mark|name" form as Rows(), so the two can be compared directly. It does not touch the
        // window, and works while Hotspot 2.0 is on or off.
        hs20::HandOverEntries entries;
        std::string why;
        EXPECT_TRUE(hs20::ReadHandOverFile(Page().m_szIniPath, entries, why)) << why;
        std::vector<std::pair<int, std::string>> rows;
        for (const HS20_CREDENTIAL &c : entries.credentials)
            rows.emplace_back(c.Weight, (c.Prefer == 1 ? "P|" : "|") + hs20::FieldString(c.Name));
        for (const HS20_PROFILE &p : entries.profiles)
            rows.emplace_back(p.Weight, (p.Prefer == 1 ? "P|" : "|") + hs20::FieldString(p.Name));
        // A stable sort keeps the order of insertion among equal weights, and the credentials were
        // put in first. With C0 at 80, C1 at 90 and P0 at 100 the result is P0, C1, C0.
        std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        std::vector<std::string> out;
        for (const auto &row : rows)
            out.push_back(row.second);
        return out;
    }

    // The texts of all boxes answered so far, oldest first. The list outlives a restart inside a
    // test, so tests that count boxes per step clear it before the step.
    std::vector<std::string> messages;
    // Runs while a box is open, before it is answered.
    std::function<void(const std::string &text)> whileBoxOpen;
};

TEST_F(HotSpotWindow, TheHandOverFileLivesInTheUsersOwnFolder)
{
    StartWith("");
    // The path is known as soon as the window exists, before any switch-on, which lets the tests
    // place a file there first.
    EXPECT_EQ(std::string(qn::FieldText(Page().m_szIniPath)), (folder.ConfigDir() / "QnUI" / "HS20.ini").string());
}

TEST_F(HotSpotWindow, WhenTheLibraryDoesNotStartHotspotStaysOff)
{
    // The world leaves this function out of the library. The switch is therefore tried directly
    // and not through SwitchOn, which would fail the test.
    StartWith("Omit=HS20_Init\n");
    const size_t mark = Mark();
    Page().rBtnEnableHS20->Checked = true;
    EXPECT_FALSE(Page().m_bHS20Enabled);
    EXPECT_FALSE(Page().lvConnSettingTable->Enabled);
    EXPECT_FALSE(Page().BtnReset->Enabled);
    EXPECT_TRUE(Page().grpBoxHotSpot20->Enabled);
    EXPECT_TRUE(Calls("HS20_Init(", mark).empty());
    // The text is preset so that a write to it would be seen: when there is no Hotspot 2.0 link,
    // the function returns false and leaves its argument alone.
    std::string text = "unchanged";
    EXPECT_FALSE(Page().IsConnectedHS20(text));
    EXPECT_EQ(text, "unchanged");
}

// The whole way a user goes: on, a credential of the default world's
// operator, the link through it, and the window and tray saying so.
TEST_F(HotSpotWindow, ACredentialOfTheOperatorConnectsThroughHotspot)
{
    // The program first links to the home network by itself. Waiting for that link makes the later
    // one to the operator's access point a change that the new credential caused.
    StartDefault();
    EXPECT_EQ(FormHotSpot->lblCaptionText->Caption, "Hotspot 2.0");
    ASSERT_TRUE(Pump([&] { return LinkedTo(kHomeBssid); }));
    SwitchOn();
    EXPECT_TRUE(FormHotSpot->TabBtnHotSpotAddCredential->Visible);
    EXPECT_TRUE(FormHotSpot->TabBtnHotSpotAddProfile->Visible);
    EXPECT_FALSE(FormHotSpot->TabBtnHotSpotSigma->Visible) << "HS20SIGMA is off";

    AddCredential(HS20_CRED_TTLS, "hsuser", "hs-pass", "bluewave.example");
    EXPECT_EQ(FormHotSpot->m_pCurrentPage, &Page()) << "Add returns to the table";
    EXPECT_EQ(Rows(), (std::vector<std::string>{"|Credential1"}));
    // Each group of the call is one slot of the table: used, kind (0 credential, 1 profile), index
    // within the kind, weight. Here the first slot holds credential 0 with weight 100 and the
    // second is empty, with 255 for kind and index. Only the start of the line is compared, as the
    // remaining empty slots follow.
    EXPECT_EQ(LastCall("HS20_Set_Weight(").rfind("HS20_Set_Weight({1,0,0,100} {0,255,255,90}", 0), 0u);

    // The link, the window's own answer and the caption are waited for one after the other,
    // because each may lag behind the one before it.
    ASSERT_TRUE(Pump([&] { return LinkedTo(kBluewaveBssid); }, 15s));
    std::string text;
    ASSERT_TRUE(Pump([&] { return Page().IsConnectedHS20(text); }, 15s));
    EXPECT_EQ(text, "Hotspot 2.0: Credential1 connected, EAP-TTLS");
    ASSERT_TRUE(Pump([&] { return Page().lblConnectedHS20->Caption == text; }, 15s));
    EXPECT_EQ(JournalText().find("hs-pass"), std::string::npos) << "no secret in the journal";
}

// An entry whose identity the network refuses: the prompt names the entry,
// not the profile of the link it replaced; that link comes back meanwhile;
// what is typed in the prompt changes the entry, which then connects. The
// profile of the working link is left as it was.
TEST_F(HotSpotWindow, ARefusedEntryIsAskedForByItsName)
{
    StartDefault();
    ASSERT_TRUE(Pump([&] { return LinkedTo(kHomeBssid); }));
    SwitchOn();
    // Set before the entry is added, so the two checks at the end cover everything the program
    // sent while it tried the entry, asked the user and connected.
    const size_t mark = Mark();
    std::string named;
    bool homeMeanwhile = false;
    // Runs on a timer for the rest of the test and plays the user at the prompt. A prompt that
    // already has a result is skipped: it may still be visible for a moment after OK, and must not
    // be filled in and pressed a second time.
    Watch(std::chrono::milliseconds(10), [&] {
        TFormInvalidIdPwd *prompt = FormInvalidIdPwd;
        if (!prompt || !prompt->Visible || prompt->ModalResult != mrNone)
            return;
        // Noted before the wait for the home link, so that a failure of that wait can still say
        // whom the prompt asked about.
        named = prompt->lblProfileName->Caption;
        // The prompt is left open until the old link is back. Each later tick looks again, which
        // proves that the link returns while the user is still being asked and not only after the
        // answer.
        if (!LinkedTo(kHomeBssid))
            return;
        homeMeanwhile = true;
        prompt->editTunnelID->Text = "mia@harbor.example";
        prompt->editTunnelPassword->Text = "harbor-pass";
        prompt->BtnOK->Click();
    });
    FormHotSpot->TabBtnHotSpotAddProfile->Click();
    TFrameHotSpotAddProfile *page = FormHotSpot->FrameHotSpotAddProfile;
    On<TEdit>(page, "editProfName")->UserEdited("Harbor Airport");
    // Type 0 is the enterprise kind, which signs in with the user name and password typed below.
    // Only the password is wrong, so the corrected entry can connect once the prompt is answered.
    On<TComboBox>(page, "cBoxProfileType")->UserSelected(0);
    On<TEdit>(page, "editSSID")->UserEdited("Harbor WiFi");
    On<TEdit>(page, "editUserName")->UserEdited("mia@harbor.example");
    On<TEdit>(page, "editPassword")->UserEdited("wrong-pass");
    On<TButton>(page, "BtnAddProfile")->Click();

    ASSERT_TRUE(Pump([&] { return homeMeanwhile; }, 20s)) << "asked about: " << named;
    EXPECT_EQ(named, "Harbor Airport");
    ASSERT_TRUE(Pump([&] { return LinkedTo("00:11:22:33:45:02"); }, 20s));
    EXPECT_TRUE(Calls("QNWL_SetWLANProfile(", mark).empty()) << "the working profile was not sent again";
    EXPECT_TRUE(Calls("QNWL_WriteIDnPasswd(", mark).empty()) << "nor given the entry's credentials";
}

// The add-credential page reads the certificate stores when it is entered,
// not when the window is made at start.
TEST_F(HotSpotWindow, TheCertificateListIsFilledWhenItsPageIsEntered)
{
    StartDefault();
    // The journal is read from its start here, without a mark: a read of the stores at any point
    // of the start would be found.
    EXPECT_TRUE(Calls("QNWL_EnumCert(").empty()) << "the start reads no certificate store";
    EXPECT_TRUE(Calls("QNWL_EnumMachineCert(").empty());
    SwitchOn();
    FormHotSpot->TabBtnHotSpotAddCredential->Click();
    auto *list = On<TComboBox>(FormHotSpot->FrameHotSpotAddCredential, "cBoxClientCert");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Items->Count, 3) << "the user's two personal certificates and the machine's one";
    // The first certificate is already chosen, so a credential of that type can be added without
    // opening the list.
    EXPECT_EQ(list->ItemIndex, 0);
    EXPECT_FALSE(Calls("QNWL_EnumCert(").empty());
}

// An entry that lacks what its type needs is refused with the reason:
// nothing goes to the library, the page keeps what was typed and the field
// to fill has the focus.
TEST_F(HotSpotWindow, AnEntryLackingWhatItsTypeNeedsIsRefusedWithTheReason)
{
    // One refused entry, or one that is taken. The fields in typed are filled in the given order
    // through their component names; what is not listed keeps what the page shows when it is
    // entered. The reason is looked for inside the box's text, so a part of the sentence is
    // enough.
    struct Case {
        const char *name;
        bool credential;
        int type;
        std::vector<std::pair<const char *, std::string>> typed;
        const char *field; // the field refused; null: the entry is taken
        const char *reason;
    };
    // All cases run in one window, and the accepted one stands last, as it adds a row. The
    // certificate case works because this start installs no certificates. In the control character
    // case the two bytes C2 9B are the UTF-8 form of the single character U+009B, which is how the
    // reason names it, while the line break and the tab are named in words.
    const Case cases[] = {
        {"a SIM credential without its numbers", true, HS20_CRED_SIM, {}, "editIMSI", "IMSI"},
        {"a SIM credential without its MNC", true, HS20_CRED_SIM, {{"editIMSI", "310150123456789"}}, "editMNC", "MNC"},
        {"a SIM credential without its MCC",
         true,
         HS20_CRED_SIM,
         {{"editIMSI", "310150123456789"}, {"editMNC", "150"}},
         "editMCC",
         "MCC"},
        {"a TTLS credential without its password",
         true,
         HS20_CRED_TTLS,
         {{"editUserName", "hsuser"}, {"editRealm", "bluewave.example"}},
         "editPassword",
         "password"},
        {"a TTLS credential without its realm",
         true,
         HS20_CRED_TTLS,
         {{"editUserName", "hsuser"}, {"editPassword", "hs-pass"}},
         "editRealm",
         "realm"},
        {"a credential without a name",
         true,
         HS20_CRED_TTLS,
         {{"editProfName", " "}, {"editUserName", "u"}, {"editPassword", "p"}, {"editRealm", "r.example"}},
         "editProfName",
         "name"},
        {"a TLS credential with no certificate installed",
         true,
         HS20_CRED_CERT,
         {{"editRealm", "bluewave.example"}},
         "cBoxClientCert",
         "client certificate"},
        {"a profile without its SSID", false, 1, {{"editPassPhrase", "quenor-home-2026"}}, "editSSID", "SSID"},
        {"a personal profile with a short pass phrase",
         false,
         1,
         {{"editSSID", "QuenorHome"}, {"editPassPhrase", "short"}},
         "editPassPhrase",
         "pass phrase"},
        {"an enterprise profile without its user name",
         false,
         0,
         {{"editSSID", "Campus"}, {"editPassword", "pw"}},
         "editUserName",
         "user name"},
        {"a TTLS credential whose realm ends in a pasted line break",
         true,
         HS20_CRED_TTLS,
         {{"editUserName", "hsuser"}, {"editPassword", "hs-pass"}, {"editRealm", "bluewave.example\n"}},
         "editRealm",
         "Realm cannot hold a line break at its end"},
        {"a TTLS credential whose user name holds a control character of its own",
         true,
         HS20_CRED_TTLS,
         {{"editUserName", "hs\xC2\x9Buser"}, {"editPassword", "hs-pass"}, {"editRealm", "bluewave.example"}},
         "editUserName",
         "User Name cannot hold a control character (U+009B)"},
        {"a personal profile whose pass phrase holds a tab",
         false,
         1,
         {{"editSSID", "QuenorHome"}, {"editPassPhrase", "quenor\thome"}},
         "editPassPhrase",
         "It holds a tab"},
        {"a SIM credential with its numbers",
         true,
         HS20_CRED_SIM,
         {{"editIMSI", "310150123456789"}, {"editMNC", "150"}, {"editMCC", "310"}},
         nullptr,
         nullptr},
    };
    StartWith("");
    SwitchOn();
    FormHotSpot->Show();
    // The click on the tab has to begin with fresh fields, although a refused page keeps its
    // texts. The case without a realm, for instance, follows one that typed a realm and was
    // refused; with the old realm still there its entry would be taken.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        (c.credential ? FormHotSpot->TabBtnHotSpotAddCredential : FormHotSpot->TabBtnHotSpotAddProfile)->Click();
        // The two pages are handled through their common base, so one loop can find the controls
        // of either by name.
        TFrameBase *page = c.credential ? static_cast<TFrameBase *>(FormHotSpot->FrameHotSpotAddCredential)
                                        : static_cast<TFrameBase *>(FormHotSpot->FrameHotSpotAddProfile);
        On<TComboBox>(page, c.credential ? "cBoxCredentialType" : "cBoxProfileType")->UserSelected(c.type);
        for (const auto &[field, text] : c.typed)
            On<TEdit>(page, field)->UserEdited(text);
        // Boxes and rows add up over the cases, so each case is judged by the difference from the
        // counts taken just before the button is pressed.
        const size_t mark = Mark(), shown = messages.size();
        const int rows = Page().RowCount();
        On<TButton>(page, c.credential ? "BtnAddCredential" : "BtnAddProfile")->Click();
        if (!c.field) {
            EXPECT_EQ(messages.size(), shown) << messages.back();
            EXPECT_EQ(Page().RowCount(), rows + 1);
            continue;
        }
        // Fatal, since the next line reads the last message and there would be none of this case
        // to read.
        ASSERT_EQ(messages.size(), shown + 1) << "refused without a word";
        EXPECT_NE(messages.back().find(c.reason), std::string::npos) << messages.back();
        // The shortened name matches both HS20_Add_Credential and HS20_Add_Profile.
        EXPECT_TRUE(Calls("HS20_Add_", mark).empty()) << "sent to the library";
        EXPECT_EQ(Page().RowCount(), rows);
        EXPECT_EQ(FormHotSpot->m_pCurrentPage, page) << "the page stays";
        for (const auto &[field, text] : c.typed)
            EXPECT_EQ(std::string(On<TEdit>(page, field)->Text), text) << field << " kept";
        // Compared by address with the control of that name, so the focus has to be on the field
        // itself and not merely on the right page.
        EXPECT_EQ(FormHotSpot->FocusedControl(), page->FindComponent(c.field)) << "the field to fill";
    }
}

// The buttons that act on a row follow the selection: with the only entry
// deleted, none of them is left to act on nothing.
TEST_F(HotSpotWindow, AfterTheOnlyEntryIsDeletedNoRowButtonIsLeftOn)
{
    StartWith("");
    SwitchOn();
    AddCredential(HS20_CRED_TTLS, "hsuser", "hs-pass", "bluewave.example");
    ASSERT_EQ(Page().RowCount(), 1);
    Select(0);
    // The arrows are missing from this list because a lone row has nowhere to move; below they are
    // checked along with the others.
    for (TControl *button : std::vector<TControl *>{Page().BtnModify, Page().BtnPrefer, Page().BtnDeleteSetting})
        EXPECT_TRUE(button->Enabled) << button->Name();
    Page().BtnDeleteSetting->Click();
    ASSERT_EQ(Page().RowCount(), 0);
    // All five must be off: the deletion leaves no row and no selection for any of them to work
    // on.
    for (TControl *button : std::vector<TControl *>{Page().BtnModify, Page().BtnPrefer, Page().BtnDeleteSetting,
                                                    Page().BtnUp, Page().BtnDown})
        EXPECT_FALSE(button->Enabled) << button->Name();
}

// On with entries, the window opens where Enter and Space end nothing, and
// the buttons that act on a row keep the focus through their press by key:
// Prefer marks the row and stays where the next key goes.
TEST_F(HotSpotWindow, WithEntriesItOpensOnWhatEndsNothingAndARowButtonKeepsTheFocus)
{
    // Two parts follow. The first presses both keys at the control where the window opens and
    // finds the table, the library and the switch unchanged. The second presses them on Prefer and
    // finds that it acted and still has the focus.
    StartWith("");
    SwitchOn();
    AddCredential(HS20_CRED_TTLS, "hsuser", "hs-pass", "bluewave.example");
    AddCredential(HS20_CRED_TTLS, "other", "other-pass", "harbor.example");
    ASSERT_EQ(Page().RowCount(), 2);
    // Hiding and showing makes the window choose its first control again, now with entries in the
    // table; the focus left from adding them would say nothing about how it opens.
    FormHotSpot->TabBtnHotSpot->Click();
    FormHotSpot->Hide();
    FormHotSpot->Show();
    ASSERT_TRUE(Activate(FormHotSpot));
    const TControl *first = FormHotSpot->FocusedControl();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->NeverFirstFocus) << "opens on " << first->Name();
    const std::vector<std::string> rows = Rows();
    for (int key : {Qt::Key_Return, Qt::Key_Space}) {
        const size_t mark = Mark();
        shelltest::PressKey(FormHotSpot, key);
        EXPECT_EQ(Rows(), rows) << "a key where it opens changed the table";
        EXPECT_TRUE(Calls("HS20_Del", mark).empty());
        EXPECT_TRUE(Page().m_bHS20Enabled);
        // The key may have acted on the control it reached, so the page and the first focus are
        // restored before the other key is tried from the same place.
        FormHotSpot->TabBtnHotSpot->Click();
        FormHotSpot->SelectFirst(FormHotSpot->FocusScope());
    }

    Select(1);
    // Both presses act on row 1, and Prefer toggles: Return sets the mark and Space takes it off
    // again. The library is told each time, which is why the same check serves both keys.
    for (int key : {Qt::Key_Return, Qt::Key_Space}) {
        FormHotSpot->FocusByKey(Page().BtnPrefer);
        ASSERT_EQ(FormHotSpot->FocusedControl(), Page().BtnPrefer);
        const size_t mark = Mark();
        shelltest::PressKey(FormHotSpot, key);
        EXPECT_FALSE(Calls("HS20_Set_Prefer(", mark).empty()) << "the press acted";
        EXPECT_EQ(FormHotSpot->FocusedControl(), Page().BtnPrefer);
    }
}

TEST_F(HotSpotWindow, TheTableOrdersPrefersDeletesAndResets)
{
    StartDefault();
    SwitchOn();
    AddCredential(HS20_CRED_TTLS, "hsuser", "hs-pass", "bluewave.example");
    AddPskProfile("QuenorHome", "quenor-home-2026");
    // The starting point for everything below: the credential was added first and has the higher
    // weight. Every later step builds on the rows the one before it left, so the steps cannot be
    // reordered.
    ASSERT_EQ(Rows(), (std::vector<std::string>{"|Credential1", "|Profile1"}));

    Select(1);
    EXPECT_TRUE(Page().BtnUp->Enabled);
    EXPECT_FALSE(Page().BtnDown->Enabled);
    Page().BtnUp->Click();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"|Profile1", "|Credential1"}));
    EXPECT_EQ(Page().lvConnSettingTable->ItemIndex, 0) << "the selection follows the row";
    // After the move, profile 0 leads with 100 and credential 0 follows with 90; the first free
    // slot is at 80. The weights belong to the places in the table, ten apart, and the entries
    // take the weight of the place they move to.
    EXPECT_EQ(LastCall("HS20_Set_Weight(").rfind("HS20_Set_Weight({1,1,0,100} {1,0,0,90} {0,255,255,80}", 0), 0u);
    ASSERT_TRUE(Pump([&] { return LinkedTo(kHomeBssid); }, 15s)) << "the profile on top takes the link";

    // The mark and the order are separate: preferring the second row leaves it second in the
    // table, yet the link goes to it.
    Select(1);
    Page().BtnPrefer->Click();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"|Profile1", "P|Credential1"}));
    EXPECT_EQ(LastCall("HS20_Set_Prefer("), "HS20_Set_Prefer(0x00010000)");
    ASSERT_TRUE(Pump([&] { return LinkedTo(kBluewaveBssid); }, 15s)) << "the preferred entry goes first";
    Select(0);
    Page().BtnPrefer->Click();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"P|Profile1", "|Credential1"})) << "the mark moves";
    Page().BtnPrefer->Click();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"|Profile1", "|Credential1"})) << "preferring it again unmarks it";
    // Marked once more, so that the deletion below removes the preferred entry and has to clear
    // the preference with it.
    Page().BtnPrefer->Click();

    Select(0);
    Page().BtnDeleteSetting->Click();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"|Credential1"}));
    EXPECT_EQ(Page().m_nPreferIndex, TFrameHotSpotMain::NO_PREFER);
    EXPECT_EQ(LastCall("HS20_Del_Profile("), "HS20_Del_Profile(0)");
    // The credential that stayed moves up to the first place and from weight 90 to 100. The
    // removed profile's place is not left as a gap.
    EXPECT_EQ(LastCall("HS20_Set_Weight(").rfind("HS20_Set_Weight({1,0,0,100} {0,255,255,90}", 0), 0u);

    Page().BtnReset->Click();
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(Calls("HS20_Reset_Default(").empty());
    // The numbers start over as well, since new names are derived from the entries in the table
    // and there are none.
    EXPECT_EQ(FormHotSpot->MakeNewEntryName(HS20_ENTRY_CREDENTIAL), "Credential1");
}

// The arrows are live, and drawn so, only while the selected row can move
// that way.
TEST_F(HotSpotWindow, TheArrowsFollowWhetherTheSelectedRowCanMove)
{
    StartDefault();
    // Checks the state and the picture of both arrows. These buttons are drawn from images, so one
    // could be disabled and still look live, or the other way round; the picture has to follow
    // Enabled.
    const auto arrows = [&](bool up, bool down) {
        for (const auto &[button, live] : {std::pair{Page().BtnUp, up}, std::pair{Page().BtnDown, down}}) {
            SCOPED_TRACE(std::string(button->Name));
            EXPECT_EQ(button->Enabled, live);
            EXPECT_EQ(button->GetImageIndex(), live ? QNIMAGE_NORMAL : QNIMAGE_DISABLED) << "the picture shown";
        }
    };
    {
        SCOPED_TRACE("off");
        arrows(false, false);
    }
    SwitchOn();
    AddCredential(HS20_CRED_TTLS, "hsuser", "hs-pass", "bluewave.example");
    AddPskProfile("QuenorHome", "quenor-home-2026");
    // With three entries there is a row that can move both ways, and after its deletion two
    // remain, enough for the arrows to matter.
    AddPskProfile("CafeOpen", "none-needed");
    {
        SCOPED_TRACE("on, nothing selected");
        arrows(false, false);
    }
    Select(1);
    {
        SCOPED_TRACE("a middle row");
        arrows(true, true);
    }
    // Deleting a row clears the selection and does not pass it to a neighbour. Two rows are left
    // that could change places, but none is chosen, so both arrows must go off.
    Page().BtnDeleteSetting->Click();
    ASSERT_EQ(Rows().size(), 2u);
    {
        SCOPED_TRACE("its row deleted");
        arrows(false, false);
    }
    Select(0);
    {
        SCOPED_TRACE("the first row");
        arrows(false, true);
    }
    // The first row was still selected with Down live when the switch went off, so the arrows have
    // to be turned off by the switch itself.
    SwitchOff();
    {
        SCOPED_TRACE("switched off");
        arrows(false, false);
    }
}

TEST_F(HotSpotWindow, ModifyFillsThePageAndSubmitChangesTheEntryInPlace)
{
    StartDefault();
    SwitchOn();
    AddCredential(HS20_CRED_TTLS, "hsuser", "hs-pass", "bluewave.example");
    AddPskProfile("QuenorHome", "quenor-home-2026");
    // Row 0 is the credential, so Modify must open the credential page with its record loaded; row
    // 1 further down takes the other path, to the profile page.
    Select(0);
    Page().BtnModify->Click();
    TFrameHotSpotAddCredential *page = FormHotSpot->FrameHotSpotAddCredential;
    ASSERT_EQ(FormHotSpot->m_pCurrentPage, page);
    EXPECT_EQ(page->editProfName->Text, "Credential1") << "the tab keeps the loaded name";
    EXPECT_EQ(page->editRealm->Text, "bluewave.example");
    EXPECT_TRUE(page->BtnSubmitCredential->Visible);
    EXPECT_FALSE(page->BtnAddCredential->Visible);
    EXPECT_FALSE(FormHotSpot->TabBtnHotSpot->Visible) << "only Submit or Cancel leave";

    page->editProfName->UserEdited("Airport");
    page->BtnSubmitCredential->Click();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"|Airport", "|Profile1"}));
    EXPECT_NE(LastCall("HS20_Modify_Credential(").find("name=\"Airport\""), std::string::npos);
    // The record sent back carries the weight of its row, 100 for the first one, so that a changed
    // name does not cost the entry its place.
    EXPECT_NE(LastCall("HS20_Modify_Credential(").find("weight=100"), std::string::npos);
    EXPECT_TRUE(FormHotSpot->TabBtnHotSpot->Visible);
    EXPECT_TRUE(page->BtnAddCredential->Visible) << "the page is back in adding mode";
    EXPECT_EQ(page->editUserName->Text, "");

    // The other way out: Cancel returns to the table, and the journal shows that nothing was sent
    // to the library for the profile.
    Select(1);
    Page().BtnModify->Click();
    FormHotSpot->FrameHotSpotAddProfile->BtnCancelModify->Click();
    EXPECT_EQ(FormHotSpot->m_pCurrentPage, &Page());
    EXPECT_TRUE(Calls("HS20_Modify_Profile(").empty());
}

// Modify pressed by the keys, its page left with Escape (its Cancel) or
// Enter on Submit: the keyboard comes back to Modify, the row it modified
// still chosen, and Enter modifies it again.
TEST_F(HotSpotWindow, BackFromModifyTheKeyboardIsOnModifyWithTheRowChosen)
{
    StartDefault();
    SwitchOn();
    AddCredential(HS20_CRED_TTLS, "hsuser", "hs-pass", "bluewave.example");
    AddPskProfile("QuenorHome", "quenor-home-2026");
    AddPskProfile("CafeOpen", "none-needed");
    FormHotSpot->Show();
    ASSERT_TRUE(Activate(FormHotSpot));
    TListView *table = Page().lvConnSettingTable;
    // With nothing selected, the first Down picks row 0 and the second row 1. Without this step
    // the count of presses would depend on what the additions left selected.
    table->Selected = nullptr;
    FormHotSpot->FocusByKey(table);
    shelltest::PressKey(FormHotSpot, Qt::Key_Down);
    shelltest::PressKey(FormHotSpot, Qt::Key_Down);
    ASSERT_EQ(table->ItemIndex, 1);
    // Tabs forward until Modify has the focus, for at most one press more than there are tab
    // stops. When the button cannot be reached the loop still ends, and the assertion behind it
    // reports that.
    for (size_t press = 0; press <= FormHotSpot->TabStops().size() && FormHotSpot->FocusedControl() != Page().BtnModify;
         ++press)
        shelltest::PressKey(FormHotSpot, Qt::Key_Tab);
    ASSERT_EQ(FormHotSpot->FocusedControl(), Page().BtnModify);

    TFrameHotSpotAddProfile *profile = FormHotSpot->FrameHotSpotAddProfile;
    // Each way of leaving the page is a step run by the loop below. Escape changes nothing; Submit
    // sends the entry back as it was loaded, so the rows are the same after both.
    const std::pair<const char *, std::function<void()>> leaves[] = {
        {"Escape", [] { shelltest::PressKey(FormHotSpot, Qt::Key_Escape); }},
        {"Submit",
         [profile] {
             FormHotSpot->FocusByKey(profile->BtnSubmitProfile);
             shelltest::PressKey(FormHotSpot, Qt::Key_Return);
         }},
    };
    for (const auto &[name, leave] : leaves) {
        SCOPED_TRACE(name);
        // No focus is set before this press. The first round uses the focus reached by Tab, and
        // the second works only if Escape really brought the keyboard back to Modify with the row
        // still chosen.
        shelltest::PressKey(FormHotSpot, Qt::Key_Return);
        ASSERT_EQ(FormHotSpot->m_pCurrentPage, profile) << "Enter did not modify the row";
        leave();
        ASSERT_EQ(FormHotSpot->m_pCurrentPage, &Page());
        TControl *focus = FormHotSpot->FocusedControl();
        EXPECT_EQ(focus, Page().BtnModify) << "the focus went to " << (focus ? focus->Name() : "no control");
        EXPECT_EQ(table->ItemIndex, 1);
        EXPECT_TRUE(Page().BtnModify->Enabled);
    }
    EXPECT_EQ(Rows(), (std::vector<std::string>{"|Credential1", "|Profile1", "|Profile2"}));
}

// Switched off, the library hands the table over in a file only the user
// may read; switched on, the table comes back from it, and the file stays
// until the next switch-off replaces it.
TEST_F(HotSpotWindow, TheTableOutlivesSwitchingOffInAPrivateFile)
{
    StartDefault();
    SwitchOn();
    AddCredential(HS20_CRED_TTLS, "hsuser", "hs-pass", "bluewave.example");
    AddPskProfile("QuenorHome", "quenor-home-2026");
    AddPskProfile("CafeOpen", "none-needed");
    // Profile1 is marked and then moved down past Profile2. The mark, the order and entries of
    // both kinds then differ from a freshly filled table, so losing any of them in the file would
    // show.
    Select(1);
    Page().BtnPrefer->Click();
    Page().BtnDown->Click();
    const std::vector<std::string> before = Rows();
    ASSERT_EQ(before, (std::vector<std::string>{"|Credential1", "|Profile2", "P|Profile1"}));

    SwitchOff();
    EXPECT_FALSE(Page().m_bHS20Enabled);
    EXPECT_TRUE(Rows().empty());
    const fs::path file = Page().m_szIniPath;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Read and write for the owner and nothing for anybody else, because the file holds the
    // passwords in plain text. The folder is tested more loosely: the mask 077 picks out only the
    // rights of group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "nobody else reaches the folder";
    EXPECT_EQ(JournalText().find("quenor-home-2026"), std::string::npos);

    // Serves two checks: first that a second switch-off makes no call, then that the calls counted
    // after the switch-on are those made while loading.
    const size_t mark = Mark();
    SwitchOff();
    EXPECT_TRUE(Calls("HS20_", mark).empty()) << "switching off while off calls nothing";

    // Compared byte for byte after the switch-on, so loading must neither rewrite nor remove the
    // file.
    const std::string handedOver = ReadAll(file);
    SwitchOn();
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(ReadAll(file), handedOver);
    EXPECT_EQ(Calls("HS20_Add_Profile(", mark).size(), 2u);
    // The slots match the rows: credential 0 with 100, then profile 1 (Profile2) with 90, then
    // profile 0 (Profile1) with 80. The index is the entry's number within its kind, not its row.
    EXPECT_EQ(LastCall("HS20_Set_Weight(").rfind("HS20_Set_Weight({1,0,0,100} {1,1,1,90} {1,1,0,80}", 0), 0u);
}

// The adapter's removal switches Hotspot 2.0 off; its return brings it back
// as the user left it, with its entries, also when the radio is off by then.
TEST_F(HotSpotWindow, OnAtAnUnplugItIsOnAgainWithItsEntriesAfterTheReplug)
{
    StartWith("");
    SwitchOn();
    AddCredential(HS20_CRED_TTLS, "hsuser", "hs-pass", "bluewave.example");
    AddPskProfile("QuenorHome", "quenor-home-2026");
    const std::vector<std::string> before = Rows();

    ASSERT_EQ(SimCtl({"unplug"}), 0);
    // The removal reaches the program through its message loop, so the test waits for the main
    // window to have noticed it before it looks at the switch.
    ASSERT_TRUE(Pump([] { return FormMain->m_bPreStatusDeviceExist == 0; }));
    EXPECT_FALSE(Page().m_bHS20Enabled);
    // The radio is turned off while the adapter is out, so that it is already off when the adapter
    // comes back. The return of Hotspot 2.0 must not wait for the radio.
    ASSERT_EQ(SimCtl({"radio", "off"}), 0);
    const size_t mark = Mark();
    ASSERT_EQ(SimCtl({"plug"}), 0);
    ASSERT_TRUE(Pump([] { return FormMain->m_bPreStatusDeviceExist == 1; }));
    EXPECT_TRUE(Pump([this] { return Page().m_bHS20Enabled; })) << "Hotspot 2.0 comes back with the adapter";
    EXPECT_TRUE(Page().rBtnEnableHS20->Checked);
    EXPECT_EQ(Rows(), before);
    // Exactly one start of the library: the return of the adapter must not switch on twice.
    EXPECT_EQ(Calls("HS20_Init(", mark).size(), 1u);

    // Off by the user, it stays off through the next replug.
    SwitchOff();
    ASSERT_EQ(SimCtl({"unplug"}), 0);
    ASSERT_TRUE(Pump([] { return FormMain->m_bPreStatusDeviceExist == 0; }));
    // A new mark, since the first replug did start the library and its call would be found
    // otherwise.
    const size_t again = Mark();
    ASSERT_EQ(SimCtl({"plug"}), 0);
    ASSERT_TRUE(Pump([] { return FormMain->m_bPreStatusDeviceExist == 1; }));
    EXPECT_FALSE(Page().m_bHS20Enabled);
    EXPECT_TRUE(Calls("HS20_Init(", again).empty());
}

// The bytes placed as the hand-over file, whether the reader must refuse them, and the rows the
// table shows after switching on. A refused file leaves no rows, however sound some of its entries
// are.
struct HandOverCase {
    const char *name;
    std::string file;
    bool refused;
    std::vector<std::string> rows;
};
QN_CASE_PRINTS_ITS_NAME(HandOverCase)

class HotSpotHandOver : public HotSpotWindow, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(HotSpotHandOver, TheFileIsReadBackOrRefusedWholeAndKept)
{
    // The file is placed after the start and before the switch-on, which is when it is read. A
    // refused file is moved to the name with ".damaged" and reported in one box; a file that was
    // read stays where it is without a box.
    const HandOverCase &c = GetParam();
    StartWith("");
    const fs::path file = Page().m_szIniPath;
    std::ofstream(file, std::ios::binary) << c.file;
    // The rights the program itself gives the file.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    SwitchOn();
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(fs::exists(file), !c.refused) << "a file read stays until a newer one replaces it";
    if (c.refused) {
        // Fatal, because the following lines read the first message.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(file.string() + ".damaged"), std::string::npos) << messages[0];
        EXPECT_EQ(ReadAll(file.string() + ".damaged"), c.file) << "kept as it was";
        EXPECT_TRUE(Calls("HS20_Add_").empty());
    } else {
        EXPECT_TRUE(messages.empty());
    }
}

// Longer than the 64 bytes a record keeps of a name, for the test of cut texts.
const std::string kLongName(100, 'n');

// The section the library opens its file with, vouching for `body`.
std::string Vouched(const std::string &body, int entries)
{
    // Eight hex digits and the ending zero. Length and checksum cover only the body, not this
    // section; for an empty body they are 0 and 00000000. The number of entries is passed in and
    // not counted, so a case can state a wrong one.
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08lX", crc32_z(0, reinterpret_cast<const Bytef *>(body.data()), body.size()));
    return "[HS20 File]\nEntries=" + std::to_string(entries) + "\nLength=" + std::to_string(body.size()) +
           "\nCRC32=" + crc + "\n\n" + body;
}

// A credential section as the library writes it, without the key `without`.
std::string WrittenCredential(int i, const std::string &name, const std::string &without = {})
{
    // An empty without matches no key, so by default all eleven are written. Leaving one out makes
    // an entry that is fine in a hand-made file but not in one that carries the library's own
    // section. The blank line at the end separates the sections.
    std::string out = "[Credential " + std::to_string(i) + "]\n";
    for (const auto &[key, value] : std::vector<std::pair<std::string, std::string>>{{"CredenType", "0"},
                                                                                     {"UserName", "\"ann\""},
                                                                                     {"Password", "\"ann-pass\""},
                                                                                     {"RootCa", "\"\""},
                                                                                     {"Realm", "\"bluewave.example\""},
                                                                                     {"IMSI", "\"\""},
                                                                                     {"MNC", "\"\""},
                                                                                     {"MCC", "\"\""},
                                                                                     {"Prefer", "0"},
                                                                                     {"Weight", "100"},
                                                                                     {"Name", "\"" + name + "\""}})
        if (key != without)
            out += key + "=" + value + "\n";
    return out + "\n";
}

std::string ChangedCopy(std::string text, const std::string &from, const std::string &to)
{
    // Changes the first occurrence only. The text looked for must be there, as replace throws when
    // find has found nothing. With a replacement of the same size, such as C0 to C9, the stated
    // length stays right and only the checksum can tell.
    text.replace(text.find(from), from.size(), to);
    return text;
}

// The first case sorts by weight: P0 with 100, C1 with 90, C0 with 80. The type 355 is reduced by
// 256 to the 99 in the case's name; such an entry is dropped while the rest is read, whereas type
// 7 refuses the whole file. The literal with the s suffix is needed to keep the bytes behind the
// zero byte. One pair of quotes is taken off a value, so ""q" gives "q with its quote. A truly
// empty file is a valid table without entries.
INSTANTIATE_TEST_SUITE_P(
    Files, HotSpotHandOver,
    ::testing::Values(
        HandOverCase{"RowsFollowTheFilesWeights",
                     "[Credential 0]\nCredenType=0\nWeight=80\nName=C0\n[Credential 1]\nCredenType=0\nWeight=90\n"
                     "Name=C1\n[Profile 0]\nIsPSK=1\nWeight=100\nName=P0\n",
                     false,
                     {"|P0", "|C1", "|C0"}},
        HandOverCase{"TheLaterPreferredEntryKeepsTheMark",
                     "[Credential 0]\nCredenType=0\nPrefer=1\nName=C0\n[Profile 3]\nIsPSK=1\nPrefer=1\nName=P3\n",
                     false,
                     {"|C0", "P|P3"}},
        HandOverCase{"ATypeOf355ReadsAs99AndHoldsNoEntry",
                     "[Credential 0]\nCredenType=355\nName=gone\n[Profile 0]\nIsPSK=0\nName=kept\n",
                     false,
                     {"|kept"}},
        HandOverCase{"EmptyFileGivesAnEmptyTable", "", false, {}},
        HandOverCase{"BinaryData", "[Credential 0]\nCredenType=0\nName=a\0b\n"s, true, {}},
        HandOverCase{"ANumberThatIsNoNumber", "[Credential 0]\nCredenType=zero\nName=x\n", true, {}},
        HandOverCase{"AnUnknownType", "[Profile 0]\nIsPSK=7\nName=x\n", true, {}},
        HandOverCase{"NoEntrySections", "garbage that is no hand-over file\n", true, {}},
        // What a file cut inside a value leaves: a quote opened, never closed.
        HandOverCase{"AValueCutBeforeItsClosingQuote",
                     "[Credential 0]\nCredenType=0\nUserName=\"hsuser\"\nPassword=\"hs-pass\"\nRootCa=\"\"\n"
                     "Realm=\"d",
                     true,
                     {}},
        HandOverCase{"AnEntryWithoutItsName", "[Profile 0]\nIsPSK=1\nSsid=\"Home\"\nWeight=90\n", true, {}},
        // The library encloses every text in one pair of quotes, whatever
        // quotes the text holds itself.
        HandOverCase{"QuotesOfTheTextItselfAreKept",
                     "[Credential 0]\r\nCredenType=0\r\nRealm=\"\"d\"\r\nName=\"\"q\"\r\n",
                     false,
                     {"|\"q"}},
        HandOverCase{"AnEmptyNameIsAName", "[Credential 0]\nCredenType=0\nName=\"\"\n", false, {"|"}},
        // A file the library wrote vouches for itself.
        HandOverCase{"TheLibrarysFileWithoutEntries", Vouched("", 0), false, {}},
        HandOverCase{"TheLibrarysFileWithItsEntries",
                     Vouched(WrittenCredential(0, "C0") + WrittenCredential(1, "C1"), 2),
                     false,
                     {"|C0", "|C1"}},
        HandOverCase{"AnEntryOfTheLibrarysFileWithoutAKeyItWrites",
                     Vouched(WrittenCredential(0, "C0") + WrittenCredential(1, "C1", "Password"), 2),
                     true,
                     {}},
        HandOverCase{"TheLibrarysFileChangedSinceItWasWritten",
                     ChangedCopy(Vouched(WrittenCredential(0, "C0"), 1), "Name=\"C0\"", "Name=\"C9\""),
                     true,
                     {}},
        HandOverCase{"TheLibrarysFileWithFewerEntriesThanItSays", Vouched(WrittenCredential(0, "C0"), 2), true, {}},
        HandOverCase{"TheLibrarysSectionBelowTheEntries",
                     WrittenCredential(0, "C0") + Vouched(WrittenCredential(1, "C1"), 1),
                     true,
                     {}}),
    testsupport::CaseName{});

// A program that ends while Hotspot 2.0 is on (killed, crashed, the power
// gone) leaves the file it read as it was: the next start has its entries.
TEST_F(HotSpotWindow, EntriesOutliveAProgramThatEndsWithoutSwitchingOff)
{
    // The file has no section of the library's own and no quotes, so it also shows that a plain
    // hand-written file is accepted. By weight P0 (100) comes before C0 (90), although it stands
    // second in the file.
    StartWith("");
    const fs::path file = Page().m_szIniPath;
    const std::string entries = "[Credential 0]\nCredenType=0\nUserName=hsuser\nPassword=hs-pass\nWeight=90\n"
                                "Name=C0\n[Profile 0]\nIsPSK=1\nSsid=Home\nPassPhrase=home-pass\nWeight=100\n"
                                "Name=P0\n";
    std::ofstream(file) << entries;
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    SwitchOn();
    ASSERT_EQ(Rows(), (std::vector<std::string>{"|P0", "|C0"}));
    // What is on disk now is what a kill leaves.
    EXPECT_EQ(ReadAll(file), entries);

    // A second start without SwitchOff, as after a kill. The mark keeps the first program's calls
    // out, so the single call counted is this start's own load.
    StartWith("");
    const size_t mark = Mark();
    SwitchOn();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"|P0", "|C0"}));
    EXPECT_EQ(Calls("HS20_Add_Credential(", mark).size(), 1u);
}

// Each damaged hand-over file is kept under a name of its own: a later one
// never takes the place of a copy kept before.
TEST_F(HotSpotWindow, TwoDamagedFilesInARowLeaveTwoKeptCopies)
{
    StartWith("");
    const fs::path file = Page().m_szIniPath;
    // Two different faults, a number that is none and an unknown type, so that the two kept copies
    // can be told apart by their contents.
    const std::vector<std::string> damaged = {"[Credential 0]\nCredenType=zero\nPassword=first\n",
                                              "[Profile 0]\nIsPSK=7\nPassPhrase=second\n"};
    const std::vector<std::string> kept = {file.string() + ".damaged", file.string() + ".damaged.1"};
    for (size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        messages.clear();
        // The earlier switch-off may have written a file of its own; truncating makes sure that
        // only the damaged text is read.
        std::ofstream(file, std::ios::trunc) << damaged[i];
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        SwitchOn();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("The file was kept as " + kept[i] + "."), std::string::npos) << messages[0];
        // The next round needs Hotspot 2.0 off, as the file is read when it is switched on.
        SwitchOff();
    }
    for (size_t i = 0; i < damaged.size(); ++i)
        EXPECT_EQ(ReadAll(kept[i]), damaged[i]);
}

// Every change while Hotspot 2.0 is on is on disk at once: a program killed
// before switching off leaves all of it for the next start.
TEST_F(HotSpotWindow, EachChangeIsOnDiskBeforeTheProgramCanBeKilled)
{
    StartWith("");
    SwitchOn();
    const std::string quoted = "\"quoted\" realm";
    using Step = std::pair<const char *, std::function<void()>>;
    // The steps build on each other. The additions give Credential1, Credential2, Credential3,
    // Profile1; Up on row 3 puts Profile1 above Credential3; Prefer marks Credential2; Modify
    // renames row 0 to Airport; the deletion of row 2 removes Profile1. Airport, the marked
    // Credential2 and Credential3 remain.
    const std::vector<Step> steps = {
        {"add", [&] { AddCredential(HS20_CRED_TTLS, "ann", "ann-pass", "bluewave.example"); }},
        {"add a text in quotes", [&] { AddCredential(HS20_CRED_TTLS, "bob", "bob-pass", quoted); }},
        {"add a third", [&] { AddCredential(HS20_CRED_TTLS, "cy", "cy-pass", "harbor.example"); }},
        {"add a profile", [&] { AddPskProfile("QuenorHome", "quenor-home-2026"); }},
        {"up",
         [&] {
             Select(3);
             Page().BtnUp->Click();
         }},
        {"prefer",
         [&] {
             Select(1);
             Page().BtnPrefer->Click();
         }},
        {"modify",
         [&] {
             Select(0);
             Page().BtnModify->Click();
             FormHotSpot->FrameHotSpotAddCredential->editProfName->UserEdited("Airport");
             FormHotSpot->FrameHotSpotAddCredential->BtnSubmitCredential->Click();
         }},
        {"delete",
         [&] {
             Select(2);
             Page().BtnDeleteSetting->Click();
         }},
    };
    for (const auto &[name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        // Compared straight after each step, with no switch-off and no waiting in between: the
        // write has to be finished when the click returns.
        EXPECT_EQ(RowsOnDisk(), Rows());
    }
    const std::vector<std::string> before = Rows();
    ASSERT_EQ(before, (std::vector<std::string>{"|Airport", "P|Credential2", "|Credential3"}));
    EXPECT_TRUE(Calls("HS20_Deinit(").empty()) << "nothing was switched off";
    EXPECT_TRUE(messages.empty());

    // Restarted without switching off, as after a kill.
    StartWith("");
    SwitchOn();
    EXPECT_EQ(Rows(), before);
    // Row 1 is the entry whose realm starts with a quote. Opening it shows that the quotes typed
    // by the user came through the file's own quoting unchanged.
    Select(1);
    Page().BtnModify->Click();
    EXPECT_EQ(FormHotSpot->FrameHotSpotAddCredential->editRealm->Text, quoted) << "the text as typed";
    EXPECT_TRUE(messages.empty());
}

// The files of the hand-over as a kill would leave them: the file, its kept
// copies and temporary files, by name.
using HandOverFiles = std::map<std::string, std::string>;

// Takes the file, its kept copies and the hidden temporary files, each with its bytes. Other files
// in the folder, such as the settings store, are left out, so PutBack does not disturb them.
HandOverFiles Snapshot(const fs::path &folder)
{
    HandOverFiles files;
    for (const fs::directory_entry &e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("HS20.ini", 0) == 0 || name.rfind(".HS20.ini", 0) == 0)
            files[name] = ReadAll(e.path());
    }
    return files;
}

void PutBack(const fs::path &folder, const HandOverFiles &files)
{
    // The removal comes first: a file that did not exist at the time of the snapshot would
    // otherwise stay and be seen by the next start.
    for (const auto &[name, bytes] : Snapshot(folder))
        fs::remove(folder / name);
    for (const auto &[name, bytes] : files)
        std::ofstream(folder / name, std::ios::binary) << bytes;
}

// The program killed at each step of a hand-over, and started again: the
// entries are there. The steps: the first entry saved; the next write killed
// half-way (its temporary file left beside the file); and the write after a
// hand edit, with the box about the changed file open and once answered. The
// changed file stays in place until the new one replaces it whole, and the
// box comes after.
TEST_F(HotSpotWindow, AKillAtEachStepOfTheHandOverLeavesTheEntriesForTheNextStart)
{
    StartWith("");
    SwitchOn();
    const fs::path file = Page().m_szIniPath;
    const fs::path folder = file.parent_path();
    // The files as a kill at this point would leave them, and the rows a new start must show from
    // them.
    struct Step {
        std::string name;
        HandOverFiles files;
        std::vector<std::string> rows;
    };
    std::vector<Step> steps;
    AddCredential(HS20_CRED_TTLS, "ann", "ann-pass", "bluewave.example");
    steps.push_back({"the first entry saved", Snapshot(folder), Rows()});
    // The same complete file with the first 40 bytes of a write beside it under a temporary name.
    // The rows expected are those of the complete file, as the part must not be taken for it.
    Step cut{"a write killed half-way", steps.back().files, Rows()};
    cut.files[".HS20.ini.qn-tmp-Ab12Cd"] = ReadAll(file).substr(0, 40);
    steps.push_back(cut);

    // Appended behind the program's back, so the file no longer matches what was written. The next
    // change, Prefer on row 0, has to notice that before it replaces the file.
    std::ofstream(file, std::ios::app | std::ios::binary) << "; note\n";
    HandOverFiles whileOpen;
    // Takes the snapshot from inside the box about the changed file and ignores other boxes. It
    // refers to variables of this test, so it is cleared again as soon as the click has returned.
    whileBoxOpen = [&](const std::string &text) {
        if (text.find("was changed since the program wrote it") != std::string::npos)
            whileOpen = Snapshot(folder);
    };
    Select(0);
    Page().BtnPrefer->Click();
    whileBoxOpen = nullptr;
    ASSERT_EQ(messages.size(), 1u);
    ASSERT_FALSE(whileOpen.empty()) << "the box was shown";
    ASSERT_EQ(Rows(), (std::vector<std::string>{"P|" + Page().RowName(0)}));
    // The rows already carry the mark here: by the time the box is shown the new file is in place,
    // and a kill with the box open must not lose the change.
    steps.push_back({"the box about the changed file open", whileOpen, Rows()});
    steps.push_back({"the box answered", Snapshot(folder), Rows()});
    EXPECT_NE(ReadAll(file.string() + ".damaged").find("; note"), std::string::npos) << "the changed file was kept";

    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        messages.clear();
        StartWith("");
        // Put back after the start and before the switch-on, so the files are read exactly as the
        // snapshot has them.
        PutBack(folder, step.files);
        SwitchOn();
        EXPECT_EQ(Rows(), step.rows);
        EXPECT_TRUE(messages.empty()) << messages.front();
        // Asks the simulated library for its own entries, since the window's table alone would not
        // show an entry the library never received. The program's messages go on being handled
        // while the answer is awaited.
        const std::string library = testsupport::QnsimctlAnswer({"hs20"}, [] { Application->ProcessMessages(); });
        EXPECT_NE(library.find("credentials=1"), std::string::npos) << library;
        SwitchOff();
    }
}

// One thing that can stand in the file's place and stop a write: place puts it there, and reason
// is the part of the message that must name it. The second path is a file of the user's, used as
// the target of the link.
struct ObstacleCase {
    const char *name;
    std::function<void(const fs::path &file, const fs::path &elsewhere)> place;
    const char *reason;
};
QN_CASE_PRINTS_ITS_NAME(ObstacleCase)

class HotSpotUnsaved : public HotSpotWindow, public ::testing::WithParamInterface<ObstacleCase> {};

// Entries that cannot be saved are said once, not once a change, and are not
// given up: Hotspot 2.0 stays on with them until a write succeeds, and each
// switch-off refused meanwhile says why.
TEST_P(HotSpotUnsaved, EntriesThatCannotBeSavedAreSaidOnceAndKept)
{
    const ObstacleCase &c = GetParam();
    StartWith("");
    SwitchOn();
    const fs::path file = Page().m_szIniPath;
    const fs::path elsewhere = dir / "elsewhere.txt";
    // Known contents, checked after all the refused writes: a write that followed the link would
    // have changed them.
    std::ofstream(elsewhere) << "keep";
    AddCredential(HS20_CRED_TTLS, "ann", "ann-pass", "bluewave.example");
    ASSERT_TRUE(messages.empty());
    // The saved file has to go first, because a link, pipe or folder can only be made under a free
    // name.
    fs::remove(file);
    c.place(file, elsewhere);

    AddCredential(HS20_CRED_TTLS, "bob", "bob-pass", "bluewave.example");
    AddCredential(HS20_CRED_TTLS, "cy", "cy-pass", "bluewave.example");
    // Together with the two additions this makes three changes that could not be saved, but only
    // one box may have appeared.
    Select(2);
    Page().BtnUp->Click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(file.string()), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(c.reason), std::string::npos) << messages[0];
    EXPECT_FALSE(Calls("HS20_Write_IniFile(refused: ").empty()) << "the failure is the library's";

    // Each switch-off it refuses says why, however often it is tried.
    for (size_t tried = 1; tried <= 2; ++tried) {
        // Unlike the changes, each refused switch-off gets a box, as the user asked for something
        // that did not happen. With the one from before, there are two after the first try and
        // three after the second.
        SCOPED_TRACE(tried);
        SwitchOff();
        EXPECT_TRUE(Page().m_bHS20Enabled) << "the entries are not given up";
        EXPECT_TRUE(Page().rBtnEnableHS20->Checked);
        EXPECT_FALSE(Page().rBtnDisableHS20->Checked);
        EXPECT_EQ(Rows().size(), 3u);
        EXPECT_TRUE(Page().BtnReset->Enabled);
        EXPECT_TRUE(Calls("HS20_Deinit(").empty());
        ASSERT_EQ(messages.size(), 1 + tried);
        EXPECT_NE(messages.back().find(c.reason), std::string::npos) << messages.back();
        EXPECT_NE(messages.back().find("switched off only once they are saved"), std::string::npos) << messages.back();
    }
    EXPECT_EQ(ReadAll(elsewhere), "keep");

    // Takes the obstacle away, whichever it is: for the link only the link itself goes, and the
    // folder is empty. The next switch-off can then write the three entries and succeeds.
    fs::remove(file);
    const std::vector<std::string> rows = Rows();
    SwitchOff();
    EXPECT_FALSE(Page().m_bHS20Enabled);
    EXPECT_EQ(RowsOnDisk(), rows);

    // Said again when it fails again after a write that succeeded.
    SwitchOn();
    fs::remove(file);
    c.place(file, elsewhere);
    Select(0);
    Page().BtnDeleteSetting->Click();
    // One box for the changes at first, two for the refused switch-offs, and this one. The
    // successful write in between has ended the silence about failed changes.
    EXPECT_EQ(messages.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, HotSpotUnsaved,
    ::testing::Values(
        ObstacleCase{"ALink",
                     [](const fs::path &file, const fs::path &elsewhere) { fs::create_symlink(elsewhere, file); },
                     "symbolic link"},
        ObstacleCase{"APipe",
                     [](const fs::path &file, const fs::path &) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
                     "named pipe"},
        ObstacleCase{"AFolder", [](const fs::path &file, const fs::path &) { fs::create_directory(file); }, "folder"}),
    testsupport::CaseName{});

// A file cut inside a value is kept aside as it was; nothing of it reaches
// the library, and what is written next holds only sound entries.
TEST_F(HotSpotWindow, ACutFileIsKeptAsideAndNothingOfItIsWrittenBack)
{
    StartWith("");
    SwitchOn();
    AddCredential(HS20_CRED_TTLS, "ann", "ann-pass", "bluewave.example");
    AddCredential(HS20_CRED_TTLS, "bob", "bob-pass", "dune.example");
    const fs::path file = Page().m_szIniPath;
    const std::string whole = ReadAll(file);
    const size_t realm = whole.find("Realm=\"dune");
    ASSERT_NE(realm, std::string::npos) << whole;
    // Eight characters from there are Realm="d, so the file ends inside a value whose quote is
    // open. The first credential before it is whole, and it must be refused along with the rest.
    const std::string cut = whole.substr(0, realm + 8);

    StartWith("");
    std::ofstream(file, std::ios::trunc) << cut;
    const size_t mark = Mark();
    SwitchOn();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("the file was cut short"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("The file was kept as " + file.string() + ".damaged."), std::string::npos)
        << messages[0];
    // The whole cut text is compared, so the entries in it are not lost to the user although none
    // is loaded.
    EXPECT_EQ(ReadAll(file.string() + ".damaged"), cut);
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(Calls("HS20_Add_Credential(", mark).empty()) << "the library has what the window shows";

    AddCredential(HS20_CRED_TTLS, "cy", "cy-pass", "harbor.example");
    SwitchOff();
    const std::string written = ReadAll(file);
    // The broken value, an opening quote and a d, would be written as ""d if it had been taken for
    // a text. The next check looks for an entry that came through without a name.
    EXPECT_EQ(written.find("\"\"d"), std::string::npos) << written;
    EXPECT_EQ(written.find("Name=\"\""), std::string::npos) << written;
    // The new entry is Credential1, not a later number: nothing from the cut file counted as
    // present.
    EXPECT_EQ(RowsOnDisk(), (std::vector<std::string>{"|Credential1"}));
}

// A hand edit of the hand-over file while Hotspot 2.0 is on is kept aside
// as it was and said before the next write replaces it; the file is the
// program's again after that, and the next write says nothing.
TEST_F(HotSpotWindow, AFileChangedSinceItWasWrittenIsKeptAsideBeforeTheNextWrite)
{
    // Two edits that the program has to recognize in different ways, each with the end of the
    // sentence it must say.
    const struct {
        const char *name;
        std::function<std::string(std::string)> edit;
        std::string said; // after "was changed since the program wrote it"
    } cases[] = {
        {"AValueEdited", [](std::string text) { return text.replace(text.find("ann-pass"), 8, "ann-word"); },
         " (its entries do not match the checksum they were written with: the file was changed or damaged)"},
        {"ItsCheckRemoved", [](std::string text) { return text.substr(text.find("\n\n") + 2); }, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StartWith("");
        const fs::path file = Page().m_szIniPath;
        const std::string kept = file.string() + ".damaged";
        // Clears what the case before left behind. A kept copy from it would push the next one to
        // ".damaged.1" and the expected text would not match.
        fs::remove(file);
        fs::remove(kept);
        SwitchOn();
        AddCredential(HS20_CRED_TTLS, "ann", "ann-pass", "bluewave.example");
        const std::string edited = c.edit(ReadAll(file));
        std::ofstream(file, std::ios::trunc | std::ios::binary) << edited;

        AddCredential(HS20_CRED_TTLS, "bob", "bob-pass", "dune.example");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "The Hotspot 2.0 file " + file.string() + " was changed since the program wrote it" +
                                   c.said + ". It was kept as " + kept + " before the entries were saved.");
        EXPECT_EQ(ReadAll(kept), edited);
        EXPECT_EQ(RowsOnDisk(), Rows());
        EXPECT_EQ(Rows().size(), 2u);

        // A second write after the hand edit. The file on disk is now the one the program wrote,
        // so no new box may come and the count stays at one.
        Select(0);
        Page().BtnDeleteSetting->Click();
        EXPECT_EQ(messages.size(), 1u) << messages.back();
        EXPECT_EQ(RowsOnDisk(), Rows());
        messages.clear();
    }
}

// A changed file that cannot be kept aside (every kept name taken) is not
// written over, and the refused write says why; the kept copies stay as
// they were.
TEST_F(HotSpotWindow, AChangedFileThatCannotBeKeptAsideIsNotWrittenOver)
{
    StartWith("");
    SwitchOn();
    AddCredential(HS20_CRED_TTLS, "ann", "ann-pass", "bluewave.example");
    const fs::path file = Page().m_szIniPath;
    // The plain name and the numbers 1 to 999 make the 1000 names that can be used; with all of
    // them taken there is no place left for the edited file.
    std::vector<fs::path> copies = {file.string() + ".damaged"};
    for (int n = 1; n < 1000; ++n)
        copies.push_back(file.string() + ".damaged." + std::to_string(n));
    // Each copy holds its own name, so an overwritten or exchanged one is found at the end.
    for (const fs::path &copy : copies)
        std::ofstream(copy) << "kept " << copy.filename().string();
    std::string edited = ReadAll(file);
    edited.replace(edited.find("ann-pass"), 8, "ann-word");
    std::ofstream(file, std::ios::trunc | std::ios::binary) << edited;

    AddCredential(HS20_CRED_TTLS, "bob", "bob-pass", "dune.example");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("The Hotspot 2.0 entries could not be saved in " + file.string() +
                                    " (it was changed since the program wrote it and could not be kept aside: "
                                    "there are 1000 kept copies already).",
                                0),
              0u)
        << messages[0];
    // The edited file still stands as the user left it. Losing the new entry on disk is the lesser
    // harm, and the window still has it.
    EXPECT_EQ(ReadAll(file), edited);
    for (const fs::path &copy : copies)
        ASSERT_EQ(ReadAll(copy), "kept " + copy.filename().string());
    // The same obstacle stops the switch-off, because that would give up entries that are not on
    // disk.
    Page().rBtnDisableHS20->Checked = true;
    EXPECT_TRUE(Page().m_bHS20Enabled) << "the entries are not given up";
}

// A file the library wrote, cut anywhere (at the end of each of its lines,
// before each line break and inside each line), is never taken for a whole
// one: each cut is kept aside as it was and said, and nothing of it reaches
// the library or the table.
TEST_F(HotSpotWindow, AWrittenFileCutAnywhereIsKeptAsideAndSaid)
{
    StartWith("");
    SwitchOn();
    // The password holds the characters an INI reader might trip over, quotes, an equals sign,
    // comment signs and a backslash, and a two-byte character, so that cuts can fall next to each
    // of them.
    AddCredential(HS20_CRED_TTLS, "ann", "a \"pass\" =;#\\ é", "bluewave.example");
    AddCredential(HS20_CRED_TTLS, "bob", "bob-pass", "dune.example");
    AddPskProfile("QuenorHome", "quenor-home-2026");
    const fs::path file = Page().m_szIniPath;
    const std::string whole = ReadAll(file);
    ASSERT_EQ(whole.rfind("[HS20 File]\nEntries=3\n", 0), 0u) << whole;
    std::set<size_t> cuts;
    for (size_t start = 0; start < whole.size();) {
        const size_t end = whole.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "the library ends every line";
        // The first line, [HS20 File], is 11 characters long and starts at 0, so it gives the cuts
        // 1, 5, 11 and 12: behind its first character, in its middle, before its line break and
        // behind it. On short or empty lines some of these coincide or fall outside; the set and
        // the condition take care of that.
        for (size_t at : {start + 1, (start + end) / 2, end, end + 1})
            if (at > start && at <= end + 1)
                cuts.insert(at);
        start = end + 1;
    }
    // The full length is no cut. A cut at 0 does not arise either, which matters because an empty
    // file is a valid table without entries.
    cuts.erase(whole.size());
    ASSERT_GT(cuts.size(), 100u);

    // Empties the table, so that a row seen after a load could only have come from the cut file.
    Page().BtnReset->Click();
    ASSERT_TRUE(messages.empty());
    const std::string kept = file.string() + ".damaged";
    for (const size_t at : cuts) {
        SCOPED_TRACE(at);
        const std::string cut = whole.substr(0, at);
        std::ofstream(file, std::ios::trunc | std::ios::binary) << cut;
        messages.clear();
        const size_t mark = Mark();
        // The load is called directly while Hotspot 2.0 stays on, which spares a switch off and on
        // for each of more than a hundred cuts.
        EXPECT_FALSE(Page().LoadHS20IniFile()) << cut;
        ASSERT_EQ(messages.size(), 1u) << cut;
        EXPECT_NE(messages[0].find("The file was kept as " + kept + "."), std::string::npos) << messages[0];
        EXPECT_EQ(ReadAll(kept), cut);
        EXPECT_TRUE(Calls("HS20_Add_", mark).empty()) << cut;
        EXPECT_EQ(Page().RowCount(), 0);
        // Frees the name, so the next cut is kept under the same one and not with a number behind
        // it.
        fs::remove(kept);
    }
}

// A user's own files beside the store and beside the hand-over file, of
// every short name, outlive a start, a save of the store and a Hotspot 2.0
// write: the tidy-up removes only what the program's own writes left, by
// the name it gives them (hidden, with its mark).
TEST_F(HotSpotWindow, TheUsersFilesBesideTheStoreAndTheHandOverFileStay)
{
    const fs::path qnui = folder.ConfigDir() / "QnUI";
    fs::create_directories(qnui);
    // The folder is made before the program's first start, so the test gives it the owner-only
    // rights.
    fs::permissions(qnui, fs::perms::owner_all, fs::perm_options::replace);
    std::vector<std::string> theirs;
    for (const char *base : {"registry", "HS20.ini"}) {
        for (const char *suffix : {"b", "old", "bak1", "notes", "backup", "notes1", "mycopy", "Ab12Cd", "000000",
                                   "backup1", "lock.old", "damaged7"})
            theirs.push_back(std::string(base) + "." + suffix);
        // Each of these misses the program's own pattern by one detail: without the mark, with
        // five characters at the end instead of six, with seven, and without the leading dot. A
        // tidy-up that matches too loosely would remove one of them.
        for (const char *name : {".%s.Ab12Cd", ".%s.qn-tmp-Ab12C", ".%s.qn-tmp-Ab12Cd7", "%s.qn-tmp-Ab12Cd"}) {
            char text[64];
            std::snprintf(text, sizeof text, name, base);
            theirs.push_back(text);
        }
    }
    // The exact form of a temporary file, one for the store and one for the hand-over file: a dot,
    // the file's name, the mark and six characters.
    const std::vector<std::string> leftovers = {".registry.qn-tmp-Ab12Cd", ".HS20.ini.qn-tmp-Zz09zZ"};
    for (const std::string &name : theirs) {
        std::ofstream(qnui / name) << "the user's " << name << "\n";
        fs::permissions(qnui / name, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    }
    for (const std::string &name : leftovers)
        std::ofstream(qnui / name) << "left by a killed write";

    // The two starts, the save of the store and the write of the hand-over file give the tidy-up
    // every occasion to run before the files are looked at.
    StartWith("");
    ASSERT_EQ(QnCall(QNWLAPI.QNWL_WriteWifiDirectFlag, TRUE), 1) << "a save of the store";
    SwitchOn();
    AddCredential(HS20_CRED_TTLS, "ann", "ann-pass", "bluewave.example");
    ASSERT_TRUE(fs::exists(qnui / "HS20.ini"));
    StartWith("");
    SwitchOn();
    ASSERT_EQ(Rows(), (std::vector<std::string>{"|Credential1"}));

    for (const std::string &name : theirs)
        EXPECT_EQ(ReadAll(qnui / name), "the user's " + name + "\n") << name;
    for (const std::string &name : leftovers)
        EXPECT_FALSE(fs::exists(qnui / name)) << name;
    EXPECT_TRUE(messages.empty()) << ::testing::PrintToString(messages);
}

// A field takes no more than its record keeps, counted in the record's
// bytes (UTF-8): a character typed past that is not taken, so the text shown
// is the text saved. Typed key by key into the real line edits.
struct FieldCase {
    // The page and the edit by their names, and the size in bytes of the record field behind it.
    const char *name;
    bool profile; // else the credential page
    const char *edit;
    size_t bytes;
};
QN_CASE_PRINTS_ITS_NAME(FieldCase)

class HotSpotFields : public HotSpotWindow, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(HotSpotFields, TakeNoMoreThanTheirRecordKeeps)
{
    const FieldCase &c = GetParam();
    StartWith("");
    SwitchOn();
    FormHotSpot->Show();
    TFrameBase *page = c.profile ? static_cast<TFrameBase *>(FormHotSpot->FrameHotSpotAddProfile)
                                 : static_cast<TFrameBase *>(FormHotSpot->FrameHotSpotAddCredential);
    (c.profile ? FormHotSpot->TabBtnHotSpotAddProfile : FormHotSpot->TabBtnHotSpotAddCredential)->Click();
    // The pass phrase belongs to the personal kind and the other profile fields are tried with the
    // enterprise kind.
    if (c.profile)
        On<TComboBox>(page, "cBoxProfileType")->UserSelected(std::string(c.edit) == "editPassPhrase" ? 1 : 0);
    TEdit *edit = On<TEdit>(page, c.edit);
    ASSERT_NE(edit, nullptr);
    // Reads the field out of the record the page would send, without pressing Add, so the other
    // fields need not be filled in. A map lookup by an edit name that is not listed throws, which
    // fails the test instead of comparing with an empty text.
    const auto saved = [&] {
        if (c.profile) {
            const HS20_PROFILE r = FormHotSpot->FrameHotSpotAddProfile->BuildRecord();
            const std::map<std::string, std::string> texts = {
                {"editProfName", hs20::FieldString(r.Name)},         {"editSSID", hs20::FieldString(r.Ssid)},
                {"editUserName", hs20::FieldString(r.UserName)},     {"editPassword", hs20::FieldString(r.Password)},
                {"editPassPhrase", hs20::FieldString(r.PassPhrase)}, {"editRootCa", hs20::FieldString(r.RootCa)}};
            return texts.at(c.edit);
        }
        const HS20_CREDENTIAL r = FormHotSpot->FrameHotSpotAddCredential->BuildRecord();
        const std::map<std::string, std::string> texts = {{"editProfName", hs20::FieldString(r.Name)},
                                                          {"editUserName", hs20::FieldString(r.UserName)},
                                                          {"editPassword", hs20::FieldString(r.Password)},
                                                          {"editRealm", hs20::FieldString(r.Realm)},
                                                          {"editIMSI", hs20::FieldString(r.IMSI)}};
        return texts.at(c.edit);
    };
    // Sends one key press per character to the real line edit, starting from an empty field, so
    // the limit is applied while typing and not when a whole text is set. The é is a single
    // character here but two bytes in the record.
    const auto type = [&](const std::string &text) {
        edit->Text = "";
        QWidget *w = edit->Widget();
        for (const QChar ch : QString::fromUtf8(text)) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(w, &press);
        }
    };
    // One byte short of the field, then a two-byte character: it does not fit.
    const std::string full = std::string(c.bytes - 1, 'a');
    // For a field of 32 bytes: 31 letters and the two bytes of é would make 33. The letter is
    // refused whole, and 31 bytes stay in the edit, on screen and in the record.
    type(full + "é");
    EXPECT_EQ(std::string(edit->Text), full);
    EXPECT_EQ(static_cast<QLineEdit *>(edit->Widget())->text().toStdString(), full) << "what is shown";
    EXPECT_EQ(saved(), full) << "what is saved";
    // Two bytes short: it fits, whole.
    const std::string fits = std::string(c.bytes - 2, 'a') + "é";
    // The other side of the limit: 30 letters and two bytes are exactly 32. The field is then
    // full, with no room for an ending zero, and still reads back whole.
    type(fits);
    EXPECT_EQ(std::string(edit->Text), fits);
    EXPECT_EQ(saved(), fits);
}

INSTANTIATE_TEST_SUITE_P(Pages, HotSpotFields,
                         ::testing::Values(FieldCase{"CredentialName", false, "editProfName", 64},
                                           FieldCase{"CredentialUserName", false, "editUserName", 32},
                                           FieldCase{"CredentialPassword", false, "editPassword", 32},
                                           FieldCase{"CredentialRealm", false, "editRealm", 64},
                                           FieldCase{"CredentialImsi", false, "editIMSI", 32},
                                           FieldCase{"ProfileName", true, "editProfName", 64},
                                           FieldCase{"ProfileSsid", true, "editSSID", 32},
                                           FieldCase{"ProfileUserName", true, "editUserName", 32},
                                           FieldCase{"ProfilePassword", true, "editPassword", 32},
                                           FieldCase{"ProfilePassPhrase", true, "editPassPhrase", 32},
                                           FieldCase{"ProfileRootCa", true, "editRootCa", 64}),
                         testsupport::CaseName{});

// The password of the report: 32 characters, the last one "é", typed into
// the add-credential page. The field keeps the 31 that fit its 32 bytes,
// and those are what the library is given and what the file hands back.
TEST_F(HotSpotWindow, APasswordEndingInATwoByteCharacterIsSavedAsShown)
{
    StartWith("");
    SwitchOn();
    FormHotSpot->Show();
    FormHotSpot->TabBtnHotSpotAddCredential->Click();
    TFrameHotSpotAddCredential *page = FormHotSpot->FrameHotSpotAddCredential;
    page->editUserName->UserEdited("ann");
    page->editRealm->UserEdited("bluewave.example");
    // Typed key by key as in the test above, since the limit acts on each key press.
    for (const QChar ch : QString::fromUtf8(std::string(31, 'p') + "é")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(page->editPassword->Widget(), &press);
    }
    const std::string shown = page->editPassword->Text;
    EXPECT_EQ(shown, std::string(31, 'p'));
    page->BtnAddCredential->Click();
    // Off and on again sends the password through the file and the library, so what Modify shows
    // below is what was stored and not what the page remembered.
    SwitchOff();
    SwitchOn();
    Select(0);
    Page().BtnModify->Click();
    EXPECT_EQ(std::string(page->editPassword->Text), shown);
}

// At the program's exit (SIGTERM, as a desktop session that ends sends it,
// the exit message another program posts, the tray's Exit) Hotspot 2.0 goes
// off whether or not its entries can be saved: a failed write is named on
// standard error, file and reason, and no box waits for a click. Nothing
// says the entries are kept.
enum class Exit { Sigterm, Message, TrayMenu };

// Ends the running program in one of three ways and checks what they have in common: no box, one
// HS20_Deinit, and the program terminated.
class HotSpotExit : public HotSpotWindow {
protected:
    // Ends the program as `how` says, SIGTERM to this process with the
    // program's handler in place; the loop runs until the program has
    // ended. What standard error got meanwhile.
    std::string EndBy(Exit how = Exit::Sigterm)
    {
        // Cleared so that a box recorded from here on belongs to the exit. The capture of standard
        // error also begins before the program is told to end, as its report may come at once.
        messages.clear();
        const size_t mark = Mark();
        ::testing::internal::CaptureStderr();
        if (how == Exit::Sigterm) {
            // The handler must be in place before the signal: without it SIGTERM would end the
            // test process itself.
            InstallTermSignal();
            ::kill(::getpid(), SIGTERM);
        } else if (how == Exit::Message) {
            // Only posts the message, so the program takes it up in the loop that Pump runs below.
            PostMessageA(FormMain->Handle, TFormMain::MSG_TRAY_EXIT, 0, 0);
        } else {
            FormMain->ID_TRAY_EXIT->Click();
        }
        const bool ended = Pump([] { return Application->Terminated; }, 120s);
        // Fetched before the checks, which stops the capture in any case and lets a failure show
        // what the program said.
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(ended) << said;
        EXPECT_TRUE(messages.empty()) << "no box: " << ::testing::PrintToString(messages);
        EXPECT_EQ(Calls("HS20_Deinit(", mark).size(), 1u) << "Hotspot 2.0 goes off";
        return said;
    }

    // The line standard error gets for `file` and `reason`.
    static std::string Said(const fs::path &file, const std::string &reason)
    {
        // The complete line with its line break. A test may compare it with all of standard error,
        // and then anything else printed during the exit fails it.
        return "[QnUI] Files: The Hotspot 2.0 entries could not be saved in " + file.string() + " (" + reason +
               ") as the program ended; what the file held before stays as it was.\n";
    }
};

struct ExitCase {
    const char *name;
    Exit how;
};
QN_CASE_PRINTS_ITS_NAME(ExitCase)

class HotSpotExitWays : public HotSpotExit, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(HotSpotExitWays, TheProgramEndsWhenAFolderStandsForTheFile)
{
    StartWith("");
    SwitchOn();
    AddCredential(HS20_CRED_TTLS, "ann", "ann-pass", "bluewave.example");
    const fs::path file = Page().m_szIniPath;
    // The entry was saved without trouble first; then a folder takes the file's place, so the
    // write at the exit is the one that fails.
    fs::remove(file);
    fs::create_directory(file);
    const std::string said = EndBy(GetParam().how);
    EXPECT_EQ(said, Said(file, "it is a folder"));
    EXPECT_EQ(said.find("kept"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Ways, HotSpotExitWays,
                         ::testing::Values(ExitCase{"OneSigterm", Exit::Sigterm},
                                           ExitCase{"TheExitMessage", Exit::Message},
                                           ExitCase{"TheTrayMenusExit", Exit::TrayMenu}),
                         testsupport::CaseName{});

// The same on a full disk. The configuration folder lies on a full file
// system of its own, which only a process started inside it sees: this test
// runs itself again there (the QNTEST_FULL_CONFIG run) and reads what it said.
TEST_F(HotSpotExit, OneSigtermEndsTheProgramWhenTheDiskIsFull)
{
    // The inner run, started by the code further down with this variable set. The folder must be
    // put into the environment before the program starts, because the start reads and writes
    // there.
    if (const char *full = std::getenv("QNTEST_FULL_CONFIG")) {
        ::setenv("XDG_CONFIG_HOME", full, 1);
        StartWith("");
        SwitchOn();
        AddCredential(HS20_CRED_TTLS, "ann", "ann-pass", "bluewave.example");
        // On the full disk the first addition already fails to save, and the reason in the box is
        // the system's own text for that error.
        ASSERT_FALSE(messages.empty());
        EXPECT_NE(messages.back().find(std::strerror(ENOSPC)), std::string::npos) << messages.back();
        // The store's own report comes by a timer; it is in before the exit
        // (one that would come after is said on standard error).
        ASSERT_TRUE(Pump([&] {
            return std::any_of(messages.begin(), messages.end(), [](const std::string &m) {
                return m.rfind("Changes to the settings cannot be saved", 0) == 0;
            });
        })) << ::testing::PrintToString(messages);
        const std::string said = EndBy();
        // For the run that started this one.
        std::fprintf(stderr, "%s", said.c_str());
        return;
    }
    // The outer run. The seed folder holds what the full file system is to contain from the start,
    // an empty QnUI with owner-only rights, since nothing could be added to it later.
    const fs::path config = dir / "full", seed = dir / "seed";
    fs::create_directories(seed / "QnUI");
    fs::permissions(seed / "QnUI", fs::perms::owner_all, fs::perm_options::replace);
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string output;
    testsupport::RunOptions options;
    options.output = &output;
    // Longer than the 120 seconds the inner run may wait for the program's end, so that the inner
    // run can report a hang itself.
    options.timeout = 240s;
    options.environment = {"QNTEST_FULL_CONFIG=" + config.string()};
    // Runs the helper with the two folders and, behind the dashes, this same test program,
    // restricted to this one test by the filter. The link in /proc names the program file whatever
    // folder it was started from.
    const int status = testsupport::RunProgram(
        {QNW32_FULLFS, config.string(), seed.string(), "--", fs::read_symlink("/proc/self/exe").string(),
         std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()},
        options);
    if (output.rfind("unavailable", 0) == 0)
        GTEST_SKIP() << "no full file system can be made here: " << output;
    EXPECT_EQ(status, 0) << output;
    // The same path holds inside and outside, as the full file system is seen at config by the
    // inner run.
    EXPECT_NE(output.find(Said(config / "QnUI" / "HS20.ini", std::strerror(ENOSPC))), std::string::npos) << output;
}

TEST_F(HotSpotWindow, LongTextsAreCutToTheirFieldsAndTheTableHoldsTen)
{
    StartWith("");
    std::string file;
    // Ten credentials, the first with the name of 100 characters and each with a realm of 300,
    // fill the table before the three profiles come.
    for (int i = 0; i < 10; ++i)
        file += "[Credential " + std::to_string(i) + "]\nCredenType=0\nRealm=" + std::string(300, 'r') +
                "\nName=" + (i ? "C" + std::to_string(i) : kLongName) + "\n";
    for (int i = 0; i < 3; ++i)
        file += "[Profile " + std::to_string(i) + "]\nIsPSK=1\nName=P" + std::to_string(i) + "\n";
    std::ofstream(Page().m_szIniPath) << file;
    SwitchOn();
    ASSERT_EQ(Page().RowCount(), TFrameHotSpotMain::MAX_HS20_TABLE) << "the library keeps ten entries";
    // Name and realm are both cut at 64 bytes, once seen in the window's row and once in what the
    // library was given.
    EXPECT_EQ(Page().RowName(0), kLongName.substr(0, 64));
    EXPECT_NE(LastCall("HS20_Add_Credential(").find("realm=\"" + std::string(64, 'r') + "\""), std::string::npos);
    EXPECT_EQ(Calls("HS20_Add_Profile(").size(), 3u) << "each offered; the library refuses past ten";
}

TEST_F(HotSpotWindow, NewEntryNamesCountOnFromTheHighestOfTheirPrefix)
{
    StartWith("");
    std::ofstream(Page().m_szIniPath) << "[Credential 0]\nCredenType=0\nName=Credential2\n"
                                         "[Credential 1]\nCredenType=0\nName=Credential7x\n"
                                         "[Credential 2]\nCredenType=0\nName=Other9\n"
                                         "[Profile 0]\nIsPSK=1\nName=Credential40\n";
    SwitchOn();
    // The highest number behind the word Credential is 40, and it belongs to a profile: the text
    // of the name decides, not the kind of the entry. No name starts with Profile, so that count
    // begins at 1.
    EXPECT_EQ(FormHotSpot->MakeNewEntryName(HS20_ENTRY_CREDENTIAL), "Credential41");
    EXPECT_EQ(FormHotSpot->MakeNewEntryName(HS20_ENTRY_PROFILE), "Profile1");
}

TEST_F(HotSpotWindow, TheTestPageSendsItsRequestsToTheDriver)
{
    StartWith("");
    // Set before the page is switched on, because switching on is itself the first of the four
    // requests expected.
    const size_t mark = Mark();
    TFrameHotSpotSigma &sigma = *FormHotSpot->FrameHotSpotSigma;
    EXPECT_FALSE(sigma.BtnSend->Enabled);
    sigma.rBtnSigmaOn->Checked = true;
    EXPECT_TRUE(sigma.BtnSend->Enabled);
    sigma.chBoxAnqpCapList->Checked = true;
    sigma.chBoxOpClass->Checked = true;
    sigma.editMac->Text = "00112233AABB";
    sigma.BtnSend->Click();
    sigma.rBtnGroup2->Checked = true;
    sigma.rBtnTdlsSetup->Checked = true;
    // Only two of the six bytes are typed; the rest count as 0, so the address is sent as 00 11 00
    // 00 00 00.
    sigma.editMac->Text = "0011";
    sigma.BtnSend->Click();
    sigma.BtnAssoc->Click();
    // The list must match in full and in order. In the two requests of 16 bytes the address stands
    // at bytes 8 to 13, 00112233AABB in the first and 001100000000 in the second, and the first
    // byte changes from 00 to 01 between them. The last request carries no data.
    const std::vector<std::string> calls = Calls("QNWL_OIDSetInfo(", mark);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "QNWL_OIDSetInfo(0xFFF10708, 1 bytes:01, 1)",
                         "QNWL_OIDSetInfo(0xFFF1070B, 16 bytes:000000000100200000112233AABB0000, 16)",
                         "QNWL_OIDSetInfo(0xFFF1070B, 16 bytes:01000000010000000011000000000000, 16)",
                         "QNWL_OIDSetInfo(0xFFF1070D, null, 0)",
                     }));
}

} // namespace
