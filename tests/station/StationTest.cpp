// The station windows in the program, on a world of the test's own: the site
// survey and connecting from it, the profile list, activation and the
// credential prompts, checked through the windows' controls, the world and
// the journal.
#include "tests/shell/ProgramFixture.h"

#include "core/QnwlLib.h"
#include "core/Text.h"
#include "platform/vcl/Vcl.h"
#include "platform/win32/Registry.h"
#include "shell/MainForm.h"
#include "sim/world/Profiles.h"
#include "sim/world/Scenario.h"
#include "station/HiddenSsidForm.h"
#include "station/InvalidIdPwdForm.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileEditWPSConnectPage.h"
#include "station/ProfileEditWPSPage.h"
#include "station/ProfileForm.h"
#include "station/SiteSurveyForm.h"
#include "tests/support/NamedCases.h"
#include "ui/LabelFit.h"
#include "ui/MessageBoxDialog.h"
#include "ui/ResourceForm.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTreeWidget>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Seven access points with seven different SSIDs, one of them hidden, which is why the tests wait
// for seven rows. The signals all differ, so sorting by signal has one right order. CorpNet
// accepts alice with alice-pw, and the other keys are those the tests type.
const std::string kNetworks = R"(
[AP.Open]
SSID=OpenCafe
BSSID=02:00:00:00:03:01
Channel=1
Signal=-50
Security=Open
WPS=1
[AP.Wep]
SSID=OldWep
BSSID=02:00:00:00:03:02
Channel=6
Signal=-55
Security=WEP
Key=abcde
Standard=g
[AP.Psk]
SSID=HomePsk
BSSID=02:00:00:00:03:03
Channel=11
Signal=-45
Security=WPA2PSK
Key=home-pass-1
[AP.Corp]
SSID=CorpNet
BSSID=02:00:00:00:03:04
Channel=36
Signal=-60
Security=WPA2
Standard=a
EapUser=PEAP,alice,alice-pw
[AP.Wapi]
SSID=WapiNet
BSSID=02:00:00:00:03:05
Channel=3
Signal=-70
Security=WAPIPSK
Key=wapi-key-1
Standard=g
[AP.Hidden]
SSID=HiddenLab
BSSID=02:00:00:00:03:06
Channel=9
Signal=-65
Hidden=1
[AP.Peer]
SSID=PeerAdhoc
BSSID=02:00:00:00:03:07
Channel=4
Signal=-75
Mode=AdHoc
Standard=g
)";

// File dialogs answered with a path of the test's choosing.
struct Dialogs : shelltest::RecordedDialogs {
    // While this is empty the dialog counts as cancelled. The same path answers the import and the
    // export dialogs, so a test sets it before each click that needs another file.
    std::string file;
    bool FileDialog(TOpenDialog &dialog) override
    {
        if (file.empty())
            return false;
        dialog.FileName = file;
        return true;
    }
};

// Runs the whole program on a scenario and works through its forms. Two things a user would answer
// are taken over: file dialogs get the path in files, and message boxes get boxAnswer after their
// text is put in boxes.
class Station : public shelltest::ProgramTest {
protected:
    // The hook is set after the base class has set itself up, so this test's dialogs are the ones
    // in force.
    void SetUp() override
    {
        ProgramTest::SetUp();
        SetDialogHook(&files);
    }

    // Passing a world text replaces the default, so a test that also needs the timing has to give
    // SignalJitter=0 again. Without jitter the signals stay as written, and the order of rows and
    // their icons can be checked exactly.
    void StartWorld(const std::string &rest, const std::string &world = "SignalJitter=0\n",
                    const std::string &timing = "")
    {
        Start(shelltest::ScenarioText("WinOS=51\nAdmin=1\n" + world, "RetryMs=200\n" + timing, "Bands=abg\n", rest));
        ASSERT_NE(FormSiteSurvey, nullptr);
        // The skinned message box: its text recorded, answered at once.
        Watch(10ms, [this] {
            // A box may stay visible for some ticks after it was answered. The check for a result
            // of 0 keeps its text from being recorded twice, which matters to tests that count the
            // boxes.
            if (FormMessageBox && FormMessageBox->Visible && FormMessageBox->ModalResult == 0) {
                boxes.push_back(FormMessageBox->m_strMessage);
                FormMessageBox->ModalResult = boxAnswer;
            }
        });
    }

    // Rescans and waits until the survey lists `rows` networks.
    void Scan(int rows)
    {
        // The number of rows may be right already from an earlier scan, so the wait also asks that
        // the rescan has ended. ForProfile and icon checks that follow then see a finished list.
        FormSiteSurvey->BtnSiteSurveyRescanClick(FormSiteSurvey);
        ASSERT_TRUE(
            Pump([&] { return FormSiteSurvey->lvApList->Items->Count == rows && !FormSiteSurvey->m_bRescan; }, 15s))
            << FormSiteSurvey->lvApList->Items->Count;
    }

    // The first sub-item holds the SSID. A hidden network is found under the empty text, and -1
    // means that no row has the name.
    int Row(const std::string &ssid)
    {
        TListView *list = FormSiteSurvey->lvApList;
        for (int i = 0; i < list->Items->Count; ++i)
            if (list->Items->Item[i]->SubItems->Strings[0] == ssid)
                return i;
        return -1;
    }

    // Setting the index also runs what a user's selection runs, which is how the tests get the
    // details filled in.
    void Select(const std::string &ssid)
    {
        const int row = Row(ssid);
        ASSERT_GE(row, 0) << ssid;
        FormSiteSurvey->lvApList->ItemIndex = row;
    }

    // Connect as the user presses it: once the button is enabled (it is not
    // while a rescan runs).
    void ClickConnect()
    {
        ASSERT_TRUE(Pump([] { return FormSiteSurvey->BtnSiteSurveyConnect->Enabled; }, 15s));
        FormSiteSurvey->BtnSiteSurveyConnectClick(FormSiteSurvey);
    }

    // Asks the world and not the windows. The state and the SSID are both needed, as the link may
    // still run with the network before, and the SSID is compared by its length.
    bool Connected(const std::string &ssid)
    {
        const WLAN_STATUS st = WorldStatus();
        return st.status == QnStatus_Connected &&
               std::string(reinterpret_cast<const char *>(st.ssid.Ssid), st.ssid.SsidLength) == ssid;
    }

    int ProfileRow(const std::string &name)
    {
        TListView *list = FormProfile->lvProfileList;
        for (int i = 0; i < list->Items->Count; ++i)
            if (list->Items->Item[i]->SubItems->Strings[0] == name)
                return i;
        return -1;
    }

    // Looks for a line that begins with the text, over the whole journal from the start of the
    // test. Where an earlier call must not count, the tests use Calls with a mark.
    bool JournalHasLine(const std::string &start)
    {
        const std::vector<std::string> lines = Journal();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string &l) { return l.rfind(start, 0) == 0; });
    }

    Dialogs files;
    std::vector<std::string> boxes;
    // Read at the moment a box appears, so a test that wants Cancel changes it before the click
    // that brings up the box.
    int boxAnswer = mrOk;
};

TEST_F(Station, TheSurveyShowsEverySecurityKindWithItsIconsAndDetails)
{
    StartWorld(kNetworks);
    Scan(7);
    TListView *list = FormSiteSurvey->lvApList;
    EXPECT_EQ(list->SmallImages->Count, 12);
    // The numbers are positions in the list's small images, and -1 is a cell without a picture.
    // The row with the empty SSID is the hidden network, which shows as Open with no encryption.
    struct Expected {
        const char *ssid;
        int type;     // sub-item 1
        int security; // sub-item 7
        int modeN;    // sub-item 6
        const char *auth;
        const char *encryption;
    };
    const Expected rows[] = {
        {"OpenCafe", 3, 10, 7, "Open", "NONE"},   {"OldWep", 3, 8, -1, "Open", "WEP"},
        {"HomePsk", 3, 8, 7, "WPA2-PSK", "AES"},  {"CorpNet", 3, 8, -1, "WPA2", "AES"},
        {"WapiNet", 3, 9, -1, "WAPI-PSK", "SMS"}, {"PeerAdhoc", 2, -1, -1, "Open", "NONE"},
        {"", 3, -1, 7, "Open", "NONE"},
    };
    for (const Expected &r : rows) {
        SCOPED_TRACE(r.ssid);
        const int row = Row(r.ssid);
        ASSERT_GE(row, 0);
        TListItem *item = list->Items->Item[row];
        EXPECT_EQ(item->SubItemImages[1], r.type);
        EXPECT_EQ(item->SubItemImages[7], r.security);
        EXPECT_EQ(item->SubItemImages[6], r.modeN);
        // The two labels belong to the selected row, so each row has to be selected before they
        // are read.
        list->ItemIndex = row;
        EXPECT_EQ(std::string(FormSiteSurvey->lblAuthentication->Caption), r.auth);
        EXPECT_EQ(std::string(FormSiteSurvey->lblEncryption->Caption), r.encryption);
    }
    // Sorted by SSID at first; by signal, strongest first.
    EXPECT_EQ(list->Items->Item[1]->SubItems->Strings[0], "CorpNet");
    // By SSID the hidden network's empty name came first, which put CorpNet at index 1. By signal
    // HomePsk leads with -45, ahead of OpenCafe with -50.
    FormSiteSurvey->OnSortBySignal(nullptr);
    EXPECT_EQ(list->Items->Item[0]->SubItems->Strings[0], "HomePsk");
    EXPECT_TRUE(FormSiteSurvey->ID_TRAY_SIGNAL->Checked);
    EXPECT_FALSE(FormSiteSurvey->ID_TRAY_SSID->Checked);
}

// The survey looks at its list every two seconds, whether or not it is
// open. While it is open for minutes, the rows whose mark did not change
// are left alone, and each picture of its image list is made into an icon
// once however often the rows are drawn or filled again: its memory stays
// flat once the rows are drawn.
TEST_F(Station, TheOpenSurveyMakesEachIconOnceAndLeavesSteadyRowsAlone)
{
    StartWorld(kNetworks + "[Profile.Psk]\nSSID=HomePsk\nSecurity=WPA2PSK\nCipher=AES\nKey=home-pass-1\nActive=1\n");
    ASSERT_TRUE(Pump([&] { return Connected("HomePsk"); }, 15s));
    Scan(7);
    FormSiteSurvey->Show();
    TListView *list = FormSiteSurvey->lvApList;
    // Image 0 is the connected mark. Waiting for it first keeps the change from unmarked to marked
    // out of the count of redrawn rows.
    ASSERT_TRUE(Pump([&] { return Row("HomePsk") >= 0 && list->Items->Item[Row("HomePsk")]->ImageIndex == 0; }, 10s));
    auto *view = dynamic_cast<QTreeWidget *>(list->Widget());
    ASSERT_NE(view, nullptr);
    // Copies of a QIcon share their cache key, while an icon made anew gets another one. The set
    // therefore grows exactly when a cell shows an icon not seen before, even if it looks the
    // same.
    std::set<qint64> icons;
    const auto collect = [&] {
        for (int r = 0; r < view->topLevelItemCount(); ++r)
            for (int c = 0; c < view->columnCount(); ++c)
                if (const QIcon icon = view->topLevelItem(r)->icon(c); !icon.isNull())
                    icons.insert(icon.cacheKey());
    };
    collect();
    const size_t drawn = icons.size();
    // At least five different pictures must be there, or the checks below would pass on an empty
    // view. More than the image list holds would mean that cells with the same picture got icons
    // of their own.
    EXPECT_GE(drawn, 5u);
    EXPECT_LE(drawn, static_cast<size_t>(list->SmallImages->Count));

    // Both signals are needed: a row can be drawn again by changing its data or by being removed
    // and inserted.
    int redrawn = 0;
    QObject::connect(view->model(), &QAbstractItemModel::dataChanged, [&redrawn] { ++redrawn; });
    QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, [&redrawn] { ++redrawn; });
    // Three minutes of ticks.
    for (int tick = 0; tick < 90; ++tick) {
        // Calls the timer's handler directly. Ninety ticks of two seconds stand for 180 seconds of
        // an open window without waiting for them.
        FormSiteSurvey->TimerSiteSurveyTimer(FormSiteSurvey->TimerSiteSurvey);
        Application->ProcessMessages();
        collect();
    }
    EXPECT_EQ(redrawn, 0) << "rows drawn again though their mark stayed";
    EXPECT_EQ(list->Items->Item[Row("HomePsk")]->ImageIndex, 0);
    EXPECT_EQ(icons.size(), drawn);

    // Filled again in another order, the rows show the icons made before.
    FormSiteSurvey->OnSortBySignal(nullptr);
    collect();
    // Sorting has to touch the rows. This shows that the counter works, so the zero before it
    // means quiet rows and not an unconnected signal.
    EXPECT_GT(redrawn, 0);
    EXPECT_EQ(icons.size(), drawn);
}

// The editor's last page is played by a watcher that fills in the members and calls
// SecurityConnection. The record is then compared as the journal writes it, with keys and
// passwords masked. Editor codes 6 and 3 arrive as 7 and 6, and codes 0 and 0 as 0 and 1.
TEST_F(Station, ConnectingFromTheSurveyBuildsTheRecordForEachSecurityKind)
{
    StartWorld(kNetworks);
    Scan(7);
    // The editor's last page: its settings, then SecurityConnection.
    struct Row {
        const char *ssid;
        int auth, encryption;
        std::string key;
        const char *journal; // the record as the library is given it
    };
    // The record carries the BSSID of the row that was chosen, which is what ties it to one access
    // point. The eap, id and password parts appear for CorpNet alone, although the watcher sets
    // them for all four rows.
    const Row rows[] = {
        {"OpenCafe", 0, 0, "",
         "QNWL_SetWLANProfile({name=\"\", ssid=\"OpenCafe\", type=1, auth=0, encry=1, key=, "
         "bssid=02:00:00:00:03:01})"},
        {"OldWep", 0, 1, "abcde",
         "QNWL_SetWLANProfile({name=\"\", ssid=\"OldWep\", type=1, auth=0, encry=0, "
         "key=********, bssid=02:00:00:00:03:02})"},
        {"HomePsk", 6, 3, "home-pass-1",
         "QNWL_SetWLANProfile({name=\"\", ssid=\"HomePsk\", type=1, auth=7, "
         "encry=6, key=********, bssid=02:00:00:00:03:03})"},
        {"CorpNet", 5, 3, "",
         "QNWL_SetWLANProfile({name=\"\", ssid=\"CorpNet\", type=1, auth=6, encry=6, key=, "
         "bssid=02:00:00:00:03:04, eap=0, id=\"alice\", password=********})"},
    };
    // Tells the watcher which row to play. It is captured by reference and stays null until the
    // loop starts, and while it is null the watcher leaves the editor alone.
    const Row *current = nullptr;
    std::string otherRow;
    Watch(20ms, [&] {
        if (!FormProfileEdit->Visible || !current)
            return;
        TFormProfileEdit &ed = *FormProfileEdit;
        ed.m_nAuthMode = current->auth;
        ed.m_nEncryption = current->encryption;
        // The same text goes into the first WEP key and the pass phrase. The chosen encryption
        // decides which of the two the record takes. Type 1 marks the WEP key as plain characters,
        // which fits the five of "abcde".
        ed.m_strWepKey[0] = current->key;
        ed.m_nWepKeyType[0] = 1;
        ed.m_strPSK = current->key;
        ed.m_WpaInfo.nEAPMethod = QN_EAP_PEAP;
        ed.m_WpaInfo.strIdentity = "alice";
        ed.m_WpaInfo.strPassword = "alice-pw";
        // Another row selected while the editor is open changes nothing.
        Select(otherRow);
        // Reads the members set above, so it comes after them, and the dialog is closed only when
        // it has run.
        FormSiteSurvey->SecurityConnection();
        ed.ModalResult = mrOk;
    });
    for (const Row &r : rows) {
        SCOPED_TRACE(r.ssid);
        current = &r;
        // Any row but the current one will do. If the connection were built from the list's
        // present selection, the journal would show this row's SSID and BSSID.
        otherRow = std::string(r.ssid) == "OpenCafe" ? "OldWep" : "OpenCafe";
        Select(r.ssid);
        const size_t mark = Mark();
        ClickConnect();
        ASSERT_TRUE(Pump([&] { return Connected(r.ssid); }, 15s))
            << ::testing::PrintToString(Calls("QNWL_SetWLANProfile", mark))
            << ::testing::PrintToString(Calls("callback", mark));
        const std::vector<std::string> calls = Calls("QNWL_SetWLANProfile(", mark);
        ASSERT_FALSE(calls.empty());
        // The first call after the click is the one the user's choice made, so later ones do not
        // matter here.
        EXPECT_EQ(calls.front(), r.journal);
    }

    // A wrong key ends in the link going down, which the journal shows.
    const Row wrong{"HomePsk", 6, 3, "wrong-pass-1", ""};
    // Points at a local record that lives until the end of the test, because the watcher goes on
    // reading through the pointer.
    current = &wrong;
    otherRow = "OpenCafe";
    Select("HomePsk");
    const size_t mark = Mark();
    ClickConnect();
    ASSERT_TRUE(Pump([&] { return WorldStatus().linkState == 8; }, 15s));
    EXPECT_EQ(WorldStatus().status, QnStatus_Disconnected);
    const std::vector<std::string> lines = Journal();
    // The search starts at the mark, since moving from one network to the next in the loop above
    // may have left lines of the same kind.
    EXPECT_NE(std::find_if(lines.begin() + static_cast<long>(mark), lines.end(),
                           [](const std::string &l) { return l.rfind("callback 0x00000004 LINK_DOWN", 0) == 0; }),
              lines.end());
}

// The prompt is confirmed twice, first empty and then with a name. The empty answer must bring a
// message and leave the prompt open, and the name must reach the library without the blanks around
// it.
TEST_F(Station, AHiddenNetworkIsNamedInThePrompt)
{
    StartWorld(kNetworks);
    Scan(7);
    Select("");
    int shown = 0;
    Watch(20ms, [&] {
        // While the message box is up the prompt behind it is still visible. Pressing its button
        // then would answer twice, so the watcher waits until the box has gone.
        if (!FormHiddenSsid->Visible || (FormMessageBox && FormMessageBox->Visible))
            return;
        ++shown;
        if (shown == 1) {
            FormHiddenSsid->BtnOK->Click(); // nothing typed: the prompt stays
            return;
        }
        // The blanks are there on purpose: the record below is expected with ssid="HiddenLab" and
        // nothing around it.
        FormHiddenSsid->editPassword->Text = "  HiddenLab ";
        FormHiddenSsid->BtnOK->Click();
    });
    const size_t mark = Mark();
    ClickConnect();
    ASSERT_TRUE(Pump([&] { return Connected("HiddenLab"); }, 15s));
    EXPECT_GE(shown, 2);
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), UIStr(STR_HIDDEN_TEXT)), boxes.end());
    const std::vector<std::string> calls = Calls("QNWL_SetWLANProfile(", mark);
    ASSERT_FALSE(calls.empty());
    // The whole line is compared, so a bssid part would make it fail. The records built for
    // visible networks do have one.
    EXPECT_EQ(calls.front(), "QNWL_SetWLANProfile({name=\"\", ssid=\"HiddenLab\", type=1, auth=0, encry=1, key=})")
        << "by its SSID only";
}

// Goes through the life of a profile whose name holds an ampersand, quotes and a letter beyond
// ASCII. Each step needs the state the one before left: the first import finds the profile still
// stored, the second finds it deleted.
TEST_F(Station, TheProfileListAddsEditsDeletesImportsAndExports)
{
    StartWorld(kNetworks + "[Profile.Home]\nSSID=HomePsk\nSecurity=WPA2PSK\nCipher=AES\nKey=home-pass-1\n"
                           "[Profile.Odd & \"Named\" Café]\nSSID=OpenCafe\nActive=0\n");
    FormProfile->Show();
    FormProfile->RefreshProfileList();
    TListView *list = FormProfile->lvProfileList;
    ASSERT_EQ(list->Items->Count, 2);

    // Add and Edit open the editor on the profile they name.
    std::vector<std::string> opened;
    // Notes the name and the SSID the editor was opened with, then cancels it, so neither Add nor
    // Edit changes the list.
    Watch(20ms, [&] {
        if (FormProfileEdit->Visible) {
            opened.push_back(FormProfileEdit->m_strProfileName + "/" + FormProfileEdit->m_strSSID);
            FormProfileEdit->ModalResult = mrCancel;
        }
    });
    FormProfile->BtnProfileAddClick(nullptr);
    list->ItemIndex = 1;
    FormProfile->BtnProfileEditClick(nullptr);
    ASSERT_EQ(opened.size(), 2u);
    // A new profile gets a proposed name, the word for a profile with the number 1, and no SSID,
    // so nothing follows the slash.
    EXPECT_EQ(opened[0], UIStr(STR_PROF) + "1/");
    const std::string editedName = list->Items->Item[1]->SubItems->Strings[0];
    const std::string editedSsid = list->Items->Item[1]->SubItems->Strings[1];
    EXPECT_EQ(opened[1], editedName + "/" + editedSsid);

    // Export the odd name, delete it, import it back: the name survives.
    const int odd = list->Items->Item[0]->SubItems->Strings[0] == "Home" ? 1 : 0;
    list->ItemIndex = odd;
    const std::string path = (dir / "odd.prof").string();
    files.file = path;
    FormProfile->BtnProfileExportClick(nullptr);
    ASSERT_TRUE(std::filesystem::exists(path));
    // The dialog still gives the file just exported. The profile is in the store under the same
    // name, so the import is refused with a message.
    FormProfile->BtnProfileImportClick(nullptr);
    EXPECT_EQ(boxes.back(), UIStr(STR_IM_EXPORT_PROFILE_EXIST));
    // The row is selected again before Delete, so that it is the odd profile that goes and not
    // whichever row the refused import left selected.
    list->ItemIndex = odd;
    FormProfile->BtnProfileDeleteClick(nullptr);
    ASSERT_EQ(list->Items->Count, 1);
    FormProfile->BtnProfileImportClick(nullptr);
    ASSERT_EQ(list->Items->Count, 2);
    // Searched by name, as the imported profile need not come back in its old row.
    bool found = false;
    for (int i = 0; i < list->Items->Count; ++i)
        found = found || list->Items->Item[i]->SubItems->Strings[0] == "Odd & \"Named\" Café";
    EXPECT_TRUE(found);

    // Damaged files and files of no profile change nothing.
    std::ofstream(dir / "damaged.prof") << "QNPROF1 not really";
    files.file = (dir / "damaged.prof").string();
    FormProfile->BtnProfileImportClick(nullptr);
    EXPECT_EQ(boxes.back(), UIStr(STR_IM_EXPORT_NO_PROFILE));
    EXPECT_EQ(list->Items->Count, 2);

    // Deleting the active profile asks first; Cancel keeps it.
    FormProfile->RefreshProfileList();
    const int active = FormProfile->FindActiveProfileItem();
    ASSERT_GE(active, 0);
    list->ItemIndex = active;
    // Has to change before the click. The watcher reads it when the question appears, and the
    // default would confirm the deletion.
    boxAnswer = mrCancel;
    FormProfile->BtnProfileDeleteClick(nullptr);
    EXPECT_EQ(boxes.back(), UIStr(STR_DELCURRENTPROF));
    EXPECT_EQ(list->Items->Count, 2);
}

// A file that cannot be imported or exported says why: the file itself, a
// profile sealed for someone else, or the key exports are sealed with.
TEST_F(Station, ImportAndExportFailuresSayTheirCause)
{
    StartWorld(kNetworks + "[Profile.Home]\nSSID=HomePsk\nSecurity=WPA2PSK\nCipher=AES\nKey=home-pass-1\n");
    FormProfile->Show();
    FormProfile->RefreshProfileList();
    // The file with the key that exports are sealed with. The cases below swap it, put it back and
    // replace it by a folder.
    const fs::path key = folder.ConfigDir() / "QnUI" / "qnwlapi.key";
    const std::string saveRequire = UIStr(STR_IM_EXPORT_SAVE_ANOTHER_FILENAME_REQUIRE);
    // Exported once while the user's own key is in place. A later case imports this file under
    // another key, and the link case points at it.
    const fs::path exported = dir / "home.prof";
    files.file = exported.string();
    FormProfile->lvProfileList->ItemIndex = 0;
    FormProfile->BtnProfileExportClick(nullptr);
    ASSERT_TRUE(fs::exists(exported));
    // The cases run in order and build on each other's files: one puts the key aside as own.key
    // and the next brings it back. Moving or removing a case therefore changes what the following
    // ones start from.
    const struct {
        const char *name;
        bool import;
        std::function<fs::path()> prepare; // the file the dialog gives
        std::string box;
    } cases[] = {
        {"ImportingAProfileWhoseNameTheStoreCannotKey", true,
         [&] {
             // As another program's library may have written it.
             WLANPROFILE p{};
             // In the registry a backslash separates keys, so this name cannot be one key's name.
             // The file itself is well formed, and the refusal comes when the profile is stored.
             std::snprintf(p.strProfileName, sizeof p.strProfileName, "Bin\\Net");
             p.SSID.SsidLength = 4;
             std::memcpy(p.SSID.Ssid, "Cafe", 4);
             EXPECT_TRUE(sim::ExportProfiles({p}, (dir / "bin.prof").string()));
             return dir / "bin.prof";
         },
         "The profile could not be imported from " + (dir / "bin.prof").string() +
             ": the wireless LAN library refused it."},
        {"ImportingANamedPipe", true,
         [&] {
             EXPECT_EQ(::mkfifo((dir / "pipe.prof").c_str(), 0600), 0);
             return dir / "pipe.prof";
         },
         "The profile could not be imported from " + (dir / "pipe.prof").string() + ": it is a named pipe (FIFO)."},
        {"ImportingAnotherUsersExport", true,
         [&] {
             // The own key is kept aside and 32 other bytes take its place. The file exported
             // before is unchanged, so the key is the one thing that no longer matches.
             fs::rename(key, dir / "own.key");
             std::ofstream(key) << std::string(32, 'o');
             fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
             return exported;
         },
         "The profile could not be imported from " + exported.string() +
             ": it was exported by another user or sealed with another key."},
        {"ExportingOverALink", false,
         [&] {
             // Brings the right key back first, so that the link is the single reason left for the
             // export to fail.
             fs::remove(key);
             fs::rename(dir / "own.key", key);
             fs::create_symlink(exported, dir / "link.prof");
             return dir / "link.prof";
         },
         saveRequire + "\n\n" + (dir / "link.prof").string() + ": it is a symbolic link, which is left alone."},
        {"ExportingWithoutAKeyToSealWith", false,
         [&] {
             // A folder now stands where the key file is looked for, and the box has to name that
             // path and say that it is a folder.
             fs::rename(key, dir / "own.key");
             fs::create_directory(key);
             return dir / "new.prof";
         },
         "The profile could not be saved: " + key.string() + " cannot be used (it is a folder)."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The preparation runs here, just before its own click, and not while the table is built.
        // Otherwise all the changes to the key would be made before the first case.
        files.file = c.prepare().string();
        const size_t before = boxes.size();
        FormProfile->lvProfileList->ItemIndex = 0;
        if (c.import)
            FormProfile->BtnProfileImportClick(nullptr);
        else
            FormProfile->BtnProfileExportClick(nullptr);
        // Exactly one new box: a cause told twice, or none at all, fails here before the text is
        // compared.
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_EQ(boxes.back(), c.box);
        EXPECT_EQ(FormProfile->lvProfileList->Items->Count, 1);
    }
    // An export that cannot be sealed must not leave a file behind under the chosen name.
    EXPECT_FALSE(fs::exists(dir / "new.prof"));
}

// With two profiles and no selection, Activate asks for one to be chosen. With a row selected, the
// profile is copied into the current setting and the link follows.
TEST_F(Station, ActivatingAProfileConnectsWithIt)
{
    StartWorld(kNetworks + "[Profile.Cafe]\nSSID=OpenCafe\nActive=0\n"
                           "[Profile.Home]\nSSID=HomePsk\nSecurity=WPA2PSK\nCipher=AES\nKey=home-pass-1\nActive=0\n");
    FormProfile->RefreshProfileList();
    TListView *list = FormProfile->lvProfileList;
    ASSERT_EQ(list->Items->Count, 2);
    list->ClearSelection();
    // Cleared by hand as well, so that an index the window remembered from before cannot stand in
    // for a selection.
    FormProfile->m_nSelectedIndex = -1;
    FormProfile->BtnProfileActivateClick(nullptr);
    EXPECT_EQ(boxes.back(), UIStr(STR_NOPROFSELECTED));

    for (int i = 0; i < list->Items->Count; ++i)
        if (list->Items->Item[i]->SubItems->Strings[0] == "Home")
            list->ItemIndex = i;
    const size_t mark = Mark();
    FormProfile->BtnProfileActivateClick(nullptr);
    // The library call is checked apart from the link, so a connection that came about in another
    // way would not be enough.
    EXPECT_FALSE(Calls("QNWL_CopyProfileToCurrentSetting(\"Home\")", mark).empty());
    ASSERT_TRUE(Pump([&] { return Connected("HomePsk"); }, 15s));
    EXPECT_EQ(FormProfile->m_strProfile, "Home");
    EXPECT_EQ(FormProfile->m_bActiveProfile, 1);
}

// Profiles written straight into the store as the library keeps them, one
// write for them all: "Net-0001", "Net-0002", ... in the order of their ids.
std::string StoredName(int id)
{
    // Padding with zeros gives "Net-0007" and "Net-5000" the same length, so up to 9999 sorting by
    // name and by id agree.
    char name[16];
    std::snprintf(name, sizeof name, "Net-%04d", id);
    return name;
}

// Both ends of the range are stored. The batch object spans the loop, so the writes are gathered
// for as long as it lives. A failed assertion ends this function and not the calling test.
void StoreProfiles(int from, int to)
{
    QnRegBatch batch;
    for (int id = from; id <= to; ++id) {
        WLANPROFILE p{};
        const std::string name = StoredName(id);
        qn::CopyToField(p.strProfileName, name);
        // The name doubles as the SSID. Its eight bytes are well inside the 32 of the field, and
        // SsidLength counts them.
        std::memcpy(p.SSID.Ssid, name.data(), name.size());
        p.SSID.SsidLength = static_cast<ULONG>(name.size());
        p.enumNetworkType = Ndis802_11Infrastructure;
        p.enumEncryStatus = Ndis802_11WEPDisabled;
        p.nProfileID = id;
        ASSERT_TRUE(sim::WriteStoredProfile(name, p)) << name;
    }
}

// The count is the size of the store. The name becomes part of the test's name, through the case
// printer used where the suite is made.
struct ManyCase {
    const char *name;
    int count;
};
QN_CASE_PRINTS_ITS_NAME(ManyCase)

class ManyProfiles : public Station, public ::testing::WithParamInterface<ManyCase> {};

// The store is filled after the program started, so the window must read it when the button opens
// it. The first and the last row are checked against the ids as well as the number of rows, which
// would catch a list cut short or out of order.
TEST_P(ManyProfiles, EveryStoredProfileIsListedAndTheButtonsAct)
{
    const int count = GetParam().count;
    StartWorld(kNetworks);
    StoreProfiles(1, count);

    FormMain->BtnProfileClick(FormMain->BtnProfile);
    ASSERT_TRUE(FormProfile->Visible);
    TListView *list = FormProfile->lvProfileList;
    ASSERT_EQ(list->Items->Count, count);
    EXPECT_EQ(list->Items->Item[0]->SubItems->Strings[0], StoredName(1));
    EXPECT_EQ(list->Items->Item[count - 1]->SubItems->Strings[0], StoredName(count));
    // These buttons act on a profile, so with a list this long they must come up enabled without a
    // click on a row.
    for (TQnImage *button : {FormProfile->BtnProfileDelete, FormProfile->BtnProfileEdit, FormProfile->BtnProfileExport,
                             FormProfile->BtnProfileActivate})
        EXPECT_TRUE(button->Enabled) << std::string(button->Name);
}

INSTANTIATE_TEST_SUITE_P(Stores, ManyProfiles,
                         ::testing::Values(ManyCase{"OneOverAThousand", 1001}, ManyCase{"FiveThousand", 5000}),
                         testsupport::CaseName{});

// The library's list entry point, with a profile stored after it told the
// count and before the records were asked for, once.
decltype(QNWLAPI.QNWL_ReadProfileList) g_realReadProfileList = nullptr;
// Armed by the test and put out by the first count query, so exactly one profile is added. It is a
// global because the library table holds a plain function pointer, which cannot carry state.
bool g_storeOneWhileCounting = false;

// Stands in for the library's function. A call without a buffer asks for the count. The real
// answer, 3, is taken first and a fourth profile is stored after it, so the caller comes back with
// a buffer that is one too small.
int ReadProfileListStoringOne(WLANPROFILE *records, ULONG *count)
{
    const int result = g_realReadProfileList(records, count);
    if (!records && g_storeOneWhileCounting) {
        // Put out before storing, so the next count query passes straight through and the caller's
        // second try sees a steady store.
        g_storeOneWhileCounting = false;
        StoreProfiles(4, 4);
    }
    return result;
}

// The list must notice that the store grew between its two calls and ask again, instead of showing
// three rows or none.
TEST_F(Station, AProfileStoredBetweenTheCountAndTheRecordsIsListedToo)
{
    StartWorld(kNetworks);
    StoreProfiles(1, 3);
    g_realReadProfileList = QNWLAPI.QNWL_ReadProfileList;
    QNWLAPI.QNWL_ReadProfileList = &ReadProfileListStoringOne;
    g_storeOneWhileCounting = true;

    const size_t mark = Mark();
    FormMain->BtnProfileClick(FormMain->BtnProfile);
    QNWLAPI.QNWL_ReadProfileList = g_realReadProfileList;
    ASSERT_FALSE(g_storeOneWhileCounting);
    TListView *list = FormProfile->lvProfileList;
    ASSERT_EQ(list->Items->Count, 4);
    EXPECT_EQ(list->Items->Item[3]->SubItems->Strings[0], StoredName(4));
    EXPECT_FALSE(Calls("QNWL_ReadProfileList -> -10", mark).empty()) << "the records were asked for with room for 3";
}

// With the hardware switch off the software one is on: a profile connected
// meanwhile is kept, marked neither connected nor failed, and links as soon
// as the switch goes on.
TEST_F(Station, AProfileConnectedWhileTheHardwareSwitchIsOffLinksWhenItGoesOn)
{
    StartWorld(kNetworks + "[Profile.Cafe]\nSSID=OpenCafe\nActive=0\n"
                           "[Profile.Home]\nSSID=HomePsk\nSecurity=WPA2PSK\nCipher=AES\nKey=home-pass-1\nActive=0\n");
    ASSERT_EQ(SimCtl({"radio", "off"}), 0);
    // The switch is thrown in the simulated world, so the program has to hear of it before its
    // buttons mean anything.
    ASSERT_TRUE(Pump([] { return FormMain->m_bIsHardwareRadioOff == 1; }));
    // Works out the buttons' state now, without waiting for the window to do it on its own.
    FormSiteSurvey->ButtonShowHide();
    EXPECT_FALSE(FormSiteSurvey->BtnSiteSurveyRescan->Enabled) << "nothing scans";
    FormProfile->Show();
    TListView *list = FormProfile->lvProfileList;
    list->ItemIndex = ProfileRow("Home");
    const size_t mark = Mark();
    FormProfile->BtnProfileActivateClick(nullptr);
    ASSERT_TRUE(Pump([&] { return !Calls("QNWL_SetWLANProfile({name=\"Home\"", mark).empty(); }))
        << "the request reaches the driver";
    // Gives the list three chances to put a failure mark on the profile. Calling the handler
    // directly makes them certain to happen.
    for (int tick = 0; tick < 3; ++tick)
        FormProfile->TimerProfileTimer(nullptr);
    EXPECT_EQ(FormProfile->m_strProfile, "Home");
    EXPECT_EQ(list->Items->Item[ProfileRow("Home")]->ImageIndex, -1) << "nothing was tried, nothing failed";

    ASSERT_EQ(SimCtl({"radio", "on"}), 0);
    EXPECT_TRUE(Pump([&] { return Connected("HomePsk"); }));
    FormProfile->TimerProfileTimer(nullptr);
    EXPECT_EQ(list->Items->Item[ProfileRow("Home")]->ImageIndex, 0) << "connected";
    // The buttons' state is worked out anew at each look, since the wait would otherwise depend on
    // when the window next does it.
    EXPECT_TRUE(Pump([] {
        FormSiteSurvey->ButtonShowHide();
        return FormSiteSurvey->BtnSiteSurveyRescan->Enabled;
    }));
}

// Selecting a row shows what the driver stores for that profile.
TEST_F(Station, TheSelectedProfilesDetailsAreShown)
{
    StartWorld(kNetworks + "[Profile.Home]\nSSID=HomePsk\nSecurity=WPA2PSK\nCipher=AES\nKey=home-pass-1\n"
                           "[Profile.Cafe]\nSSID=OpenCafe\nActive=0\n"
                           "[Profile.Old]\nSSID=OldWep\nSecurity=WEP\nKey=abcde\nActive=0\n"
                           "[Profile.Corp]\nSSID=CorpNet\nSecurity=WPA\nCipher=TKIP\nMethod=PEAP\n"
                           "Identity=alice\nPassword=alice-pw\nActive=0\n"
                           "[Profile.Zürich-Hauptbahnhof-Gäste]\nSSID=Café-Zürich-Süd-Ost-Nord\nActive=0\n"
                           "[Profile.Wapi]\nSSID=WapiNet\nSecurity=WAPICERT\nActive=0\n");
    FormProfile->Show();
    FormProfile->RefreshProfileList();
    // The expected texts are given as string ids and looked up when compared, so the cases hold in
    // any language. WEP is listed with the open system, because its key belongs to the encryption
    // and not to the authentication.
    struct Details {
        const char *name;
        const char *ssid;
        TUIStrId auth;
        TUIStrId encryption;
    };
    const Details cases[] = {
        {"Cafe", "OpenCafe", STR_OPENSYSTEM, STR_NONE}, {"Old", "OldWep", STR_OPENSYSTEM, STR_WEP},
        {"Home", "HomePsk", STR_WPA2PSK, STR_AES},      {"Corp", "CorpNet", STR_WPA, STR_TKIP},
        {"Wapi", "WapiNet", STR_WAPICA, STR_SMS4},
    };
    for (const Details &d : cases) {
        SCOPED_TRACE(d.name);
        const int row = ProfileRow(d.name);
        ASSERT_GE(row, 0);
        // Selecting the row is the one step taken; the remembered index, the labels, the hints and
        // the buttons must all follow from it.
        FormProfile->lvProfileList->ItemIndex = row;
        EXPECT_EQ(FormProfile->m_nSelectedIndex, row);
        EXPECT_EQ(std::string(FormProfile->lblProfileName->Caption), d.name);
        EXPECT_EQ(std::string(FormProfile->lblSSID->Caption), d.ssid);
        EXPECT_EQ(std::string(FormProfile->lblAuthentication->Caption), UIStr(d.auth));
        EXPECT_EQ(std::string(FormProfile->lblEncryption->Caption), UIStr(d.encryption));
        EXPECT_EQ(std::string(FormProfile->lblSSID->Hint), d.ssid) << "a cut value is read whole in its hint";
        EXPECT_TRUE(FitsOnOneLine(FormProfile->lblAuthentication, UIStr(d.auth))) << "every kind is read whole";
        EXPECT_TRUE(FormProfile->BtnProfileActivate->Enabled);
        EXPECT_TRUE(FormProfile->BtnProfileEdit->Enabled);
    }

    // Names wider than their labels keep their first whole characters and
    // "..", and are read whole in their hints.
    const int row = ProfileRow("Zürich-Hauptbahnhof-Gäste");
    ASSERT_GE(row, 0);
    FormProfile->lvProfileList->ItemIndex = row;
    const std::pair<TLabel *, std::string> wide[] = {{FormProfile->lblProfileName, "Zürich-Hauptbahnhof-Gäste"},
                                                     {FormProfile->lblSSID, "Café-Zürich-Süd-Ost-Nord"}};
    // The two names are longer than their labels and hold letters of two bytes in UTF-8, so a cut
    // made by counting bytes could fall inside one.
    for (const auto &[label, whole] : wide) {
        SCOPED_TRACE(label->Name());
        const std::string shown = label->Caption;
        // Guards the next lines: with a shorter caption the size less 2 would wrap round, and
        // substr would throw.
        ASSERT_GT(shown.size(), 2u);
        EXPECT_EQ(shown.substr(shown.size() - 2), "..");
        // Takes the two dots off and asks whether the name begins with the rest.
        EXPECT_EQ(whole.rfind(shown.substr(0, shown.size() - 2), 0), 0u) << shown << ": its first characters, whole";
        // Half a character is not valid UTF-8 and would turn into a replacement character on the
        // way through QString, so the text would not come back the same.
        EXPECT_EQ(QString::fromUtf8(shown).toUtf8().toStdString(), shown) << "no character cut in two";
        EXPECT_TRUE(FitsOnOneLine(label, shown)) << shown;
        EXPECT_EQ(std::string(label->Hint), whole);
    }
}

// Deleting the connected profile, after the question, drops the link and
// the profile; deleting the last one empties the details and leaves only
// Add and Import.
TEST_F(Station, DeletingTheConnectedProfileDropsTheLinkAndTheLastEmptiesTheWindow)
{
    // Home connects on its own when the world starts, while Cafe is marked as not active. The test
    // waits for that link because the question and the library's flag depend on it.
    StartWorld(kNetworks + "[Profile.Home]\nSSID=HomePsk\nSecurity=WPA2PSK\nCipher=AES\nKey=home-pass-1\n"
                           "[Profile.Cafe]\nSSID=OpenCafe\nActive=0\n");
    ASSERT_TRUE(Pump([&] { return Connected("HomePsk"); }, 15s));
    FormProfile->Show();
    FormProfile->RefreshProfileList();
    TListView *list = FormProfile->lvProfileList;
    ASSERT_EQ(list->Items->Count, 2);

    // With two rows and none selected, Delete only says so.
    list->ClearSelection();
    FormProfile->BtnProfileDeleteClick(nullptr);
    EXPECT_EQ(boxes.back(), UIStr(STR_NOSELECTEDITEM));
    EXPECT_EQ(list->Items->Count, 2);

    list->ItemIndex = ProfileRow("Home");
    const size_t mark = Mark();
    boxAnswer = mrOk;
    FormProfile->BtnProfileDeleteClick(nullptr);
    EXPECT_EQ(boxes.back(), UIStr(STR_DELCURRENTPROF));
    // The second argument says whether the profile was the connected one: 1 here, and 0 for Cafe
    // further down.
    EXPECT_FALSE(Calls("QNWL_DeleteProfile(\"Home\", 1)", mark).empty()) << "the library hears it was connected";
    EXPECT_EQ(ProfileRow("Home"), -1);
    ASSERT_EQ(list->Items->Count, 1);
    // The window must forget the active profile's name too, or its next tick would look for a
    // profile that has gone.
    EXPECT_TRUE(FormProfile->m_strProfile.empty());
    EXPECT_TRUE(Pump([&] { return !Connected("HomePsk"); }, 15s)) << "the link of a deleted profile ends";

    // The only row is the one Delete takes, selected or not.
    list->ClearSelection();
    const size_t last = Mark();
    FormProfile->BtnProfileDeleteClick(nullptr);
    EXPECT_FALSE(Calls("QNWL_DeleteProfile(\"Cafe\", 0)", last).empty());
    // No row is left, so the labels must be emptied and the four buttons that need a profile
    // switched off. Add and Import stay, as they are the ways to get one.
    EXPECT_EQ(list->Items->Count, 0);
    for (TLabel *value : {FormProfile->lblProfileName, FormProfile->lblSSID, FormProfile->lblAuthentication,
                          FormProfile->lblEncryption})
        EXPECT_EQ(std::string(value->Caption), "") << value->Name();
    for (TQnImage *button : {FormProfile->BtnProfileDelete, FormProfile->BtnProfileEdit,
                             FormProfile->BtnProfileActivate, FormProfile->BtnProfileExport})
        EXPECT_FALSE(button->Enabled) << button->Name();
    EXPECT_TRUE(FormProfile->BtnProfileAdd->Enabled);
    EXPECT_TRUE(FormProfile->BtnProfileImport->Enabled);
}

// With one profile in the list, Activate takes it whether selected or not.
TEST_F(Station, TheOnlyProfileIsActivatedWithoutASelection)
{
    StartWorld(kNetworks + "[Profile.Cafe]\nSSID=OpenCafe\nActive=0\n");
    FormProfile->RefreshProfileList();
    ASSERT_EQ(FormProfile->lvProfileList->Items->Count, 1);
    // Without a selection the single row is taken. With two rows the same click only brings the
    // message that none is selected.
    FormProfile->lvProfileList->ClearSelection();
    const size_t mark = Mark();
    FormProfile->BtnProfileActivateClick(nullptr);
    EXPECT_FALSE(Calls("QNWL_CopyProfileToCurrentSetting(\"Cafe\")", mark).empty());
    ASSERT_TRUE(Pump([&] { return Connected("OpenCafe"); }, 15s));
    EXPECT_EQ(FormProfile->FindActiveProfileItem(), 0);
}

// The profile holds wrong-pw where the network wants alice-pw, so the link fails and the prompt
// appears. The first answer ends in a line break and is refused, the second is right, and one of
// them alone may be written to the store.
TEST_F(Station, ARejectedIdentityIsCorrectedThroughThePrompt)
{
    StartWorld(kNetworks + "[Profile.Corp]\nSSID=CorpNet\nSecurity=WPA2\nCipher=AES\nMethod=PEAP\n"
                           "Identity=alice\nPassword=wrong-pw\nActive=0\n");
    int prompts = 0;
    Watch(20ms, [&] {
        // As with the hidden network's prompt, nothing is pressed while the message about the line
        // break is still on top.
        if (!FormInvalidIdPwd->Visible || (FormMessageBox && FormMessageBox->Visible))
            return;
        // Counts the answers given, which also decides the password for this one: the first has
        // the line break, the later ones do not.
        ++prompts;
        FormInvalidIdPwd->editTunnelID->Text = "alice";
        // First pasted with its line break, which is refused with the reason.
        FormInvalidIdPwd->editTunnelPassword->Text = prompts == 1 ? "alice-pw\n" : "alice-pw";
        FormInvalidIdPwd->BtnOK->Click();
    });
    FormProfile->RefreshProfileList();
    FormProfile->lvProfileList->ItemIndex = 0;
    const size_t mark = Mark();
    FormProfile->BtnProfileActivateClick(nullptr);
    ASSERT_TRUE(Pump([&] { return Connected("CorpNet"); }, 20s)) << prompts;
    EXPECT_GE(prompts, 2);
    EXPECT_NE(std::find(boxes.begin(), boxes.end(),
                        "The password cannot hold a line break at its end. Please enter it again without that "
                        "character."),
              boxes.end());
    // The refused answer must not reach the library, not even to be overwritten by the next one.
    EXPECT_EQ(Calls("QNWL_WriteIDnPasswd(", mark).size(), 1u) << "only the password taken is written";
    EXPECT_TRUE(JournalHasLine("QNWL_WriteIDnPasswd(\"alice\", ********)"));
}

// Two access points share one SSID, so the connected mark can only be right if it goes by the
// BSSID. Hall starts out stronger, -60 against -80, and later Desk is raised above it.
TEST_F(Station, RoamingMovesTheConnectedMarkToTheStrongerAccessPoint)
{
    StartWorld(R"(
[AP.Hall]
SSID=Office
BSSID=02:00:00:00:04:01
Channel=1
Signal=-60
Security=Open
[AP.Desk]
SSID=Office
BSSID=02:00:00:00:04:02
Channel=11
Signal=-80
Security=Open
[Profile.Office]
SSID=Office
)",
               "SignalJitter=0\n");
    ASSERT_TRUE(Pump([&] { return Connected("Office"); }, 15s));
    Scan(2);
    TListView *list = FormSiteSurvey->lvApList;
    // Gives the address of the row that bears the connected mark, or an empty text. Both rows read
    // Office, so the row's index is taken to the survey's own list, whose offset leads to the
    // entry in the raw scan buffer and its address. The size check covers a moment when the rows
    // and that list differ in length.
    const auto markedMac = [&]() -> std::string {
        for (int i = 0; i < list->Items->Count; ++i)
            if (list->Items->Item[i]->ImageIndex == 0 && FormSiteSurvey->m_pSiteSurveyList.size() > size_t(i)) {
                const size_t at = FormSiteSurvey->m_pSiteSurveyList[size_t(i)].nEntryOffset;
                return sim::MacText(FormSiteSurvey->m_pBssidList + at + offsetof(NDIS_WLAN_BSSID_EX, MacAddress));
            }
        return {};
    };
    ASSERT_TRUE(Pump([&] { return markedMac() == "02:00:00:00:04:01"; }, 10s));

    // At -40 Desk is now 20 above Hall. The test waits for the adapter to have moved before it
    // looks at the window, so a late mark and a missing roam fail in different places.
    ASSERT_EQ(SimCtl({"ap", "signal", "Desk", "-40"}), 0);
    ASSERT_TRUE(Pump([&] { return sim::MacText(WorldStatus().apBssid) == "02:00:00:00:04:02"; }, 15s));
    Scan(2);
    EXPECT_TRUE(Pump([&] { return markedMac() == "02:00:00:00:04:02"; }, 10s));
    // Channel 11 lies at 2462 MHz, and the record counts in kHz. It shows that the whole radio
    // setting moved and not the address alone.
    EXPECT_EQ(WorldStatus().phyConfig.DSConfig, 2462000u);
}

// The profile list's connection mark: a check on the active profile while
// the link runs with it, the failure mark on the profile the adapter tried
// without a link, and no mark on a profile nobody tried.
enum class MarkStep { SurveyWrongKey, AnotherProfileFails, WpsPushButton, Import };

// One way of getting a connection attempt that is not a plain activation from the list. The text
// names the row that is allowed to have failed or been made by it.
struct MarkCase {
    const char *name;
    MarkStep step;
    std::string crossable; // the only row that may show the failure mark ("": none)
};
QN_CASE_PRINTS_ITS_NAME(MarkCase)

class ConnectionMark : public Station, public ::testing::WithParamInterface<MarkCase> {
protected:
    // Positions in the list's images. A row without a mark has -1.
    static constexpr int kCheck = 0;
    static constexpr int kCross = 1;

    // A missing row gives -2, so that it cannot be taken for a row that is there without a mark.
    int Image(const std::string &name)
    {
        const int row = ProfileRow(name);
        return row < 0 ? -2 : FormProfile->lvProfileList->Items->Item[row]->ImageIndex;
    }

    // Every mark each row showed, in order, as the loop saw them.
    void RecordMarks()
    {
        // Looks every 5 ms, ten times in each 50 ms tick of the list's timer, so a mark that is
        // set on one tick and corrected on the next is still seen.
        Watch(5ms, [this] {
            TListView *list = FormProfile->lvProfileList;
            for (int i = 0; i < list->Items->Count; ++i) {
                const std::string name = list->Items->Item[i]->SubItems->Strings[0];
                const int image = list->Items->Item[i]->ImageIndex;
                // Stores a mark only when it differs from the last one, which keeps the record of
                // a long run down to its changes.
                if (shown[name].empty() || shown[name].back() != image)
                    shown[name].push_back(image);
            }
        });
    }

    // Waits for `count` more ticks of the list's status timer.
    bool Ticks(int count)
    {
        // Counts from now on, so ticks that passed before the call do not shorten the wait.
        const int until = ticks + count;
        return Pump([&] { return ticks >= until; }, 15s);
    }

    // Filled by RecordMarks under the profile's name, since a row's number can change when
    // profiles are added or deleted.
    std::map<std::string, std::vector<int>> shown;
    int ticks = 0;
};

// Cafe is connected first in all four cases, then something else is tried. The final marks are
// checked in each branch, and the recorded ones after the switch, because a failure mark that
// shows for a moment on the wrong row is an error as well.
TEST_P(ConnectionMark, LandsOnTheProfileThatFailedOnly)
{
    const MarkCase &c = GetParam();
    // Home is stored with a wrong key on purpose, for the case where it is tried. The default for
    // the world has to be repeated to reach the last argument, which shortens the steps of the WPS
    // run.
    StartWorld(kNetworks + "[AP.Wps]\nSSID=WpsHome\nBSSID=02:00:00:00:03:08\nChannel=6\nSignal=-50\n"
                           "Security=WPA2PSK\nCipher=AES\nKey=wps-home-1\nWPS=1\nWPSPin=12345670\nUUID=wps-home\n"
                           "[Profile.Cafe]\nSSID=OpenCafe\nActive=0\n"
                           "[Profile.Home]\nSSID=HomePsk\nSecurity=WPA2PSK\nCipher=AES\nKey=wrong-pass-1\nActive=0\n",
               "SignalJitter=0\n", "WpsStepMs=5\n");
    // The reconnection a start runs after a while stays out of the way.
    FormMain->TimerReconnect->Enabled = false;
    FormProfile->Show();
    TTimer *timer = FormProfile->TimerProfile;
    // The status is looked at every 50 ms, which makes a wait for three ticks short.
    timer->Interval = 50;
    // The list's own handler is kept and runs first, and the count goes up after it. A tick that
    // was counted is therefore one whose marks are already set.
    const TNotifyEvent tick = timer->OnTimer;
    timer->OnTimer = [this, tick](TObject *sender) {
        tick(sender);
        ++ticks;
    };
    // The profile the user runs before.
    FormProfile->lvProfileList->ItemIndex = ProfileRow("Cafe");
    FormProfile->BtnProfileActivateClick(nullptr);
    ASSERT_TRUE(Pump([&] { return Connected("OpenCafe") && Image("Cafe") == kCheck; }, 15s));
    // Starts once Cafe has its check, so whatever the rows showed on the way there is not held
    // against them.
    RecordMarks();

    switch (c.step) {
    case MarkStep::SurveyWrongKey: {
        // A wrong key typed for a network of the site survey, then another
        // network joined from there: neither is a stored profile.
        struct Typed {
            int auth, encryption;
            std::string key;
        } typed{6, 3, "wrong-pass-1"};
        // Plays the editor for both networks of this case. It reads what was typed when the editor
        // opens, so changing that text is enough to go from the wrong pass phrase to the WEP key.
        Watch(20ms, [&] {
            if (!FormProfileEdit->Visible)
                return;
            FormProfileEdit->m_nAuthMode = typed.auth;
            FormProfileEdit->m_nEncryption = typed.encryption;
            FormProfileEdit->m_strPSK = typed.key;
            FormProfileEdit->m_strWepKey[0] = typed.key;
            FormProfileEdit->m_nWepKeyType[0] = 1;
            FormSiteSurvey->SecurityConnection();
            FormProfileEdit->ModalResult = mrOk;
        });
        // One more than elsewhere, since this world adds WpsHome to the seven networks.
        Scan(8);
        Select("HomePsk");
        ClickConnect();
        ASSERT_TRUE(Pump([&] { return WorldStatus().linkState == 8; }, 15s));
        ASSERT_TRUE(Ticks(3));
        typed = {0, 1, "abcde"};
        Select("OldWep");
        ClickConnect();
        ASSERT_TRUE(Pump([&] { return Connected("OldWep"); }, 15s));
        ASSERT_TRUE(Ticks(3));
        // The link now runs with a network that no stored profile asked for, so Cafe loses its
        // check. It was not the one that failed, so it gets no failure mark either.
        EXPECT_EQ(Image("Cafe"), -1);
        break;
    }
    case MarkStep::AnotherProfileFails:
        // The library goes on with another stored profile, as the WPS
        // result does, and its key is wrong.
        ASSERT_EQ(QnCall(QNWLAPI.QNWL_CopyProfileToCurrentSetting, "Home"), QNWL_ERROR_SUCCESS);
        // Applies the setting just copied without the list's Activate button, so the window must
        // find out by itself that the adapter is now trying Home and not Cafe.
        FormProfile->SetOidFromReg(FALSE);
        ASSERT_TRUE(Pump([&] { return WorldStatus().linkState == 8; }, 15s));
        ASSERT_TRUE(Ticks(3));
        EXPECT_EQ(Image("Home"), kCross);
        EXPECT_EQ(Image("Cafe"), -1);
        break;
    case MarkStep::WpsPushButton: {
        // Asked for before the run starts, because afterwards the name is taken and another one
        // would be proposed.
        const std::string made = FormProfile->MakeNewProfileName();
        ASSERT_EQ(made, c.crossable) << "the profile the run makes is the one it connects";
        TFormProfileEdit &ed = *FormProfileEdit;
        // Once the program's scan has found the AP.
        ASSERT_TRUE(Pump([&] { return ed.InitWpsPages(made, FormProfile->GetNextProfileId()) == 1; }, 15s));
        ed.m_bNewProfile = 1;
        FormProfile->m_bWPSButton = 1;
        ed.m_nWPSMode = 2;
        ed.FrameProfileEditWPS->chBoxExternalRegistrar->Checked = false;
        ed.Show();
        ed.BtnProfileNext->Click();
        ASSERT_EQ(ed.m_pCurrentPage, ed.FrameProfileEditWPSConnect);
        ASSERT_TRUE(ed.FrameProfileEditWPSConnect->BtnPBC->Enabled);
        ed.FrameProfileEditWPSConnect->BtnPBC->Click();
        // Presses the button on the access point's side, after the one in the editor. The name is
        // the world's section, AP.Wps, and not the SSID.
        ASSERT_EQ(SimCtl({"wps", "Wps"}), 0);
        // Three things have to come together: the editor closes by itself, the link is up, and the
        // new profile's row has its check.
        ASSERT_TRUE(Pump([&] { return !ed.Visible && Connected("WpsHome") && Image(made) == kCheck; }, 30s));
        ASSERT_TRUE(Ticks(3));
        EXPECT_EQ(Image(made), kCheck);
        EXPECT_EQ(Image("Cafe"), -1);
        break;
    }
    case MarkStep::Import: {
        const std::string file = (dir / "home.prof").string();
        // The export is expected to return something other than 0, while the deletion is compared
        // with the success code.
        ASSERT_NE(QnCall(QNWLAPI.QNWL_ExportProfile, "Home", file.c_str()), 0);
        ASSERT_EQ(QnCall(QNWLAPI.QNWL_DeleteProfile, "Home", 0), QNWL_ERROR_SUCCESS);
        // Home's row has to be gone first, so that finding it after the import shows that the
        // import brought it back.
        FormProfile->RefreshProfileList();
        files.file = file;
        FormProfile->BtnProfileImportClick(nullptr);
        ASSERT_GE(ProfileRow("Home"), 0);
        EXPECT_EQ(Image("Cafe"), kCheck) << "known at once";
        // The mark must also last: the ticks give the list time to put it wrong after the refill.
        ASSERT_TRUE(Ticks(3));
        EXPECT_EQ(Image("Cafe"), kCheck);
        break;
    }
    }
    for (const auto &[name, images] : shown) {
        SCOPED_TRACE(name);
        // The one row that may have failed is passed over. For the others a single failure mark at
        // any time fails the test, and an empty name in the case means that no row is passed over.
        if (name != c.crossable) {
            EXPECT_EQ(std::count(images.begin(), images.end(), kCross), 0) << ::testing::PrintToString(images);
        }
    }
}

// PROF1 is the name the program gives the first profile it makes, and the WPS case checks that
// before it goes on. That row may pass through a failure mark while the run is under way, but must
// end with the check.
INSTANTIATE_TEST_SUITE_P(Attempts, ConnectionMark,
                         ::testing::Values(MarkCase{"SiteSurveyWrongKey", MarkStep::SurveyWrongKey, ""},
                                           MarkCase{"AnotherStoredProfileFails", MarkStep::AnotherProfileFails, "Home"},
                                           MarkCase{"WpsPushButton", MarkStep::WpsPushButton, "PROF1"},
                                           MarkCase{"Import", MarkStep::Import, ""}),
                         testsupport::CaseName{});

// An ad hoc profile connected to its network is marked connected, whatever
// channel its record keeps: joining a network takes that network's channel.
struct AdHocCase {
    // The system version differs between the cases, and the world text brings the network and a
    // profile named Party, which the test looks up.
    const char *name;
    int winOS;
    std::string world; // the network and its stored profile
    const char *ssid;
};
QN_CASE_PRINTS_ITS_NAME(AdHocCase)

class AdHocMark : public Station, public ::testing::WithParamInterface<AdHocCase> {};

// Starts the program without the class's own StartWorld, which fixes WinOS at 51. The message box
// watcher is not set up this way, so no box is expected here.
TEST_P(AdHocMark, AConnectedAdHocProfileIsMarkedConnected)
{
    const AdHocCase &c = GetParam();
    Start(shelltest::ScenarioText("WinOS=" + std::to_string(c.winOS) + "\nAdmin=1\nSignalJitter=0\n", "RetryMs=200\n",
                                  "Bands=abg\n", c.world));
    ASSERT_TRUE(Pump([&] { return Connected(c.ssid); })) << "the ad hoc profile never connected";
    const WLAN_STATUS st = WorldStatus();
    EXPECT_EQ(st.networkType, 0u) << "ad hoc";
    FormProfile->Show();
    // One direct tick is enough, since the link is already up when the window opens.
    FormProfile->TimerProfileTimer(nullptr);
    const int row = ProfileRow("Party");
    ASSERT_GE(row, 0);
    EXPECT_EQ(FormProfile->m_pProfileList[static_cast<size_t>(row)].nActive, 0);
    EXPECT_EQ(FormProfile->lvProfileList->Items->Item[row]->ImageIndex, 0) << "the check, not the red cross";
}

// The networks run on channels 10 and 3 while the profiles name none, so the channel in the stored
// record cannot be counted on to match. One case has a key and the other is open.
INSTANTIATE_TEST_SUITE_P(
    Networks, AdHocMark,
    ::testing::Values(AdHocCase{"WpaNoneOnChannel10", 21,
                                "[AP.Games]\nSSID=GameNight\nBSSID=02:AA:BB:CC:DD:02\nChannel=10\nSignal=-70\n"
                                "Mode=AdHoc\nSecurity=WPANone\nCipher=TKIP\nKey=game-night-key\nDhcp=0\n"
                                "[Profile.Party]\nSSID=GameNight\nMode=AdHoc\nSecurity=WPANone\nCipher=TKIP\n"
                                "Key=game-night-key\nActive=1\n",
                                "GameNight"},
                      AdHocCase{"OpenOnChannel3", 41,
                                "[AP.Peer]\nSSID=LaptopAdhoc\nBSSID=02:AA:BB:CC:DD:01\nChannel=3\nSignal=-74\n"
                                "Mode=AdHoc\nSecurity=Open\nDhcp=0\n"
                                "[Profile.Party]\nSSID=LaptopAdhoc\nMode=AdHoc\nSecurity=Open\nActive=1\n",
                                "LaptopAdhoc"}),
    testsupport::CaseName{});

} // namespace
