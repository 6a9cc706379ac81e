// The EAP-FAST page's PAC files: found in the PAC folder whatever the case
// of their extension, imported from elsewhere, marked, removed inside the
// folder only, and kept with the profile.
#include "EditorFixture.h"

#include "core/QnwlLib.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "station/ProfileEditCodes.h"
#include "station/ProfileEditEAPFastPage.h"
#include "station/ProfileEditForm.h"
#include "ui/ResourceForm.h"

#include <fstream>
#include <unistd.h>

using namespace edittest;
using namespace profedit;
namespace fs = std::filesystem;

namespace {

// Answers the file dialog with a chosen path; message boxes as the fixture.
struct PickFile : shelltest::RecordedDialogs {
    std::string path;
    bool FileDialog(TOpenDialog &dialog) override
    {
        // An empty path plays the user who cancels the dialog.
        if (path.empty())
            return false;
        dialog.FileName = path;
        return true;
    }
};

// Keeps two sibling folders: m_pacs, made the current directory, holds the files the page is
// expected to find, and m_elsewhere holds files that can only come in by import.
class EditorPac : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        m_pacs = dir / "pacs";
        m_elsewhere = dir / "elsewhere";
        fs::create_directories(m_pacs);
        fs::create_directories(m_elsewhere);
        // The current directory belongs to the whole process, so it is saved before the change and
        // put back in TearDown; otherwise later tests in the same process would start in this
        // folder.
        m_cwd = fs::current_path();
        fs::current_path(m_pacs);
        SetDialogHook(&m_pick);
    }
    void TearDown() override
    {
        // Goes back first, so the process no longer sits in a folder under dir while the base
        // fixture tears down.
        fs::current_path(m_cwd);
        EditorTest::TearDown();
    }

    // The temporary stream closes at the end of the statement, so the file is complete on return.
    // The folder must already exist, as ofstream creates none.
    static void Touch(const fs::path &file) { std::ofstream(file) << "pac"; }

    // Joins each row's caption, which holds the mark, and its first subitem, the file name: a
    // marked file reads "V|B.PAC", an unmarked one "|a.pac".
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        TListView *list = Control<TListView>("lvPACList");
        for (int i = 0; i < list->Items->Count; ++i)
            rows.push_back(std::string(list->Items->Item[i]->Caption) + "|" +
                           std::string(list->Items->Item[i]->SubItems->Strings[0]));
        return rows;
    }

    // A new EAP-FAST profile on an older system, on the EAP-FAST page.
    void ToFastPage(const std::string &name)
    {
        OpenNew(name);
        Type("cboxSSID", "QuenorCorp");
        Next();
        Choose("cboxAuthentication", AUTH_WPA2);
        Choose("cboxEncryption", ENC_AES);
        Next();
        Choose("cBoxEAPMethod", EAP_FAST);
        Type("editAuthenID", "erin");
        Type("editAuthenPassword", "erin-pass");
        Next();
        ASSERT_EQ(Page(), "FrameProfileEditEAPFast");
    }

    // Rows count from 0 in the list's present order, so an index holds only until a row is added
    // or removed.
    void SelectRow(int row) { Control<TListView>("lvPACList")->Items->Item[row]->Selected = true; }

    fs::path m_pacs, m_elsewhere, m_cwd;
    PickFile m_pick;
};

TEST_F(EditorPac, PacFilesAreFoundImportedMarkedRemovedAndKept)
{
    Touch(m_pacs / "a.pac");
    Touch(m_pacs / "B.PAC");
    Touch(m_pacs / "notes.txt");
    // A directory with the right extension, which must stay out of the list just as notes.txt
    // does.
    fs::create_directories(m_pacs / "folder.pac");
    Touch(m_elsewhere / "remote.pac");
    StartWorld(EditorScenario(25));
    ToFastPage("Fast");
    // The expected order is by byte value, where 'B' comes before 'a', although a.pac was made
    // first.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"|B.PAC", "|a.pac"}));

    m_pick.path = (m_elsewhere / "remote.pac").string();
    Control<TButton>("BtnImport")->Click();
    // The dialog answers with the same path again, and this second import must add no row.
    Control<TButton>("BtnImport")->Click();
    // The list shows the extension as PAC while the file on disk is remote.pac, so the existence
    // check below uses the disk name.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"|B.PAC", "|a.pac", "|remote.PAC"})) << "imported once";

    // Marked twice is as before; marked once is used.
    TListView *list = Control<TListView>("lvPACList");
    SelectRow(1);
    // Calls the handler directly with the list as sender; it acts on the selected row, which must
    // therefore be set first.
    list->OnDblClick(list);
    list->OnDblClick(list);
    EXPECT_EQ(Rows()[1], "|a.pac");
    SelectRow(0);
    list->OnDblClick(list);
    EXPECT_EQ(Rows()[0], "V|B.PAC");

    // The imported file lives elsewhere: its row goes, the file stays.
    SelectRow(2);
    Control<TButton>("BtnRemove")->Click();
    EXPECT_TRUE(fs::exists(m_elsewhere / "remote.pac"));
    // Row 2 is gone but a.pac is still row 1. It lies inside the PAC folder, so this removal must
    // delete the file too.
    SelectRow(1);
    Control<TButton>("BtnRemove")->Click();
    EXPECT_FALSE(fs::exists(m_pacs / "a.pac"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"V|B.PAC"}));
    EXPECT_TRUE(TakeMessages().empty());

    for (int step = 0; step < 4 && Open(); ++step)
        Next();
    ASSERT_FALSE(Open());
    OpenEdit("Fast");
    // Stops as soon as the page appears, so nothing on it is changed before its rows are compared.
    for (int step = 0; step < 4 && Page() != "FrameProfileEditEAPFast"; ++step)
        Next();
    ASSERT_EQ(Page(), "FrameProfileEditEAPFast");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"V|B.PAC"})) << "the profile keeps its PAC list";
    Editor().SysBtnCloseClick(nullptr);
}

TEST_F(EditorPac, AFullListRefusesImportsAndOnlyFiftyAreListed)
{
    // Makes p100.pac to p159.pac, ten more than the list takes.
    for (int i = 0; i < 60; ++i)
        Touch(m_pacs / ("p" + std::to_string(100 + i) + ".pac"));
    Touch(m_elsewhere / "one-more.pac");
    StartWorld(EditorScenario(25));
    ToFastPage("Full");
    EXPECT_EQ(Rows().size(), 50u);
    m_pick.path = (m_elsewhere / "one-more.pac").string();
    Control<TButton>("BtnImport")->Click();
    const std::vector<std::string> messages = TakeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("50"), std::string::npos);
    // A leftover placeholder would mean the limit was never formatted into the message.
    EXPECT_EQ(messages[0].find("%s"), std::string::npos);
    EXPECT_EQ(Rows().size(), 50u);
    Editor().SysBtnCloseClick(nullptr);
}

// A PAC file whose path is longer than the profile keeps is refused with
// the reason, not stored cut.
TEST_F(EditorPac, APathTheProfileCannotKeepIsRefused)
{
    // The folder name, a slash and deep.pac make 249 bytes. With the slash before them and a
    // parent path ending in /elsewhere the total is at least 260, past 255, while no single name
    // exceeds the usual 255-byte limit of a file system.
    const fs::path deep = m_elsewhere / std::string(240, 'd');
    fs::create_directories(deep);
    Touch(deep / "deep.pac");
    StartWorld(EditorScenario(25));
    ToFastPage("Deep");
    const std::vector<std::string> before = Rows();
    m_pick.path = (deep / "deep.pac").string();
    Control<TButton>("BtnImport")->Click();
    const std::vector<std::string> messages = TakeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("longer than the 255 bytes a profile keeps"), std::string::npos) << messages[0];
    EXPECT_EQ(Rows(), before);
    Editor().SysBtnCloseClick(nullptr);
}

// Names of a stored PAC list never reach outside the PAC folder.
TEST_F(EditorPac, StoredNamesWithPathsAreRefused)
{
    StartWorld(EditorScenario(25));
    Touch(dir / "outside.pac");
    std::vector<PAC_ENTRY> stored(4);
    const char *names[] = {"../outside.pac", "sub/inner.pac", "..", "kept.pac"};
    for (size_t i = 0; i < stored.size(); ++i) {
        std::snprintf(stored[i].PacName, sizeof stored[i].PacName, "%s", names[i]);
        std::snprintf(stored[i].PacFilePath, sizeof stored[i].PacFilePath, "%s", (m_pacs / names[i]).c_str());
    }
    TFrameProfileEditEAPFast &page = *Editor().FrameProfileEditEAPFast;
    page.SetPacTable(stored, 4);
    // No kept.pac exists on disk, so the entry is accepted for its plain name and the other three
    // are dropped for theirs.
    ASSERT_EQ(page.m_nPacCount, 1);
    EXPECT_EQ(page.m_PacTable[0].strName, "kept.pac");

    // The backslash is an ordinary character in a Linux file name, yet it has to be refused like a
    // slash.
    for (const char *name : {"../outside.pac", "sub/inner.pac", "..", "", "a\\b.pac"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(PlainFileName(name));
        // Seen from the PAC folder, ../outside.pac is a real file, so the empty result shows a
        // refusal and not a failed search.
        EXPECT_TRUE(FindFileIgnoringCase(m_pacs.string(), name).empty());
    }
    Touch(m_pacs / "Mixed.PaC");
    // The answer is the name as spelled on disk, not as asked for.
    EXPECT_EQ(FindFileIgnoringCase(m_pacs.string(), "MIXED.PAC"), "Mixed.PaC");
    EXPECT_TRUE(fs::exists(dir / "outside.pac"));
}

} // namespace
