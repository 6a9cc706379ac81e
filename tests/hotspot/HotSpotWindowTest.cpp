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
#include "tests/shell/ProgramFixture.h"
#include "tests/support/NamedCases.h"
#include "ui/MessageBoxDialog.h"
#include "ui/QnImage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace std::chrono_literals;

namespace {

const char kBluewaveBssid[] = "00:11:22:33:45:01";
const char kHomeBssid[] = "00:11:22:33:44:55";

std::string BssidText(const UCHAR (&b)[6])
{
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
    return text;
}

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
        Watch(std::chrono::milliseconds(10), [this] {
            if (FormMessageBox && FormMessageBox->Visible) {
                messages.push_back(FormMessageBox->m_strMessage);
                FormMessageBox->BtnOK->Click();
            }
        });
    }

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
        fs::copy(fs::path(QN_BIN_DIR) / "Certificates", dir / "Certificates", fs::copy_options::recursive);
        std::string text = ReadAll(fs::path(QN_BIN_DIR) / "QnSim.ini");
        for (const char *key : {"ScanMs", "AssociateMs", "AuthMs", "DhcpMs"})
            text = std::regex_replace(text, std::regex(std::string("\n") + key + "=\\d+"),
                                      std::string("\n") + key + "=20");
        Start(text);
        AnswerBoxes();
        ASSERT_NE(FormHotSpot, nullptr);
    }

    TFrameHotSpotMain &Page() { return *FormHotSpot->FrameHotSpotMain; }

    template <class T>
    T *On(TComponent *page, const char *name)
    {
        auto *control = dynamic_cast<T *>(page->FindComponent(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    void SwitchOn()
    {
        Page().rBtnEnableHS20->Checked = true;
        ASSERT_TRUE(Page().m_bHS20Enabled);
    }

    void SwitchOff() { Page().rBtnDisableHS20->Checked = true; }

    // Fills the add-credential page as a user does and presses Add.
    void AddCredential(int type, const std::string &user, const std::string &password, const std::string &realm)
    {
        FormHotSpot->TabBtnHotSpotAddCredential->Click();
        TFrameHotSpotAddCredential *page = FormHotSpot->FrameHotSpotAddCredential;
        On<TComboBox>(page, "cBoxCredentialType")->UserSelected(type);
        On<TEdit>(page, "editUserName")->UserEdited(user);
        On<TEdit>(page, "editPassword")->UserEdited(password);
        On<TEdit>(page, "editRealm")->UserEdited(realm);
        On<TButton>(page, "BtnAddCredential")->Click();
    }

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
        std::vector<std::string> rows;
        for (int r = 0; r < Page().RowCount(); ++r)
            rows.push_back(Page().lvConnSettingTable->Items->Item[r]->Caption + "|" + Page().RowName(r));
        return rows;
    }

    void Select(int row) { Page().lvConnSettingTable->Items->Item[row]->Selected = true; }

    std::string LastCall(const std::string &call)
    {
        const std::vector<std::string> calls = Calls(call);
        return calls.empty() ? std::string() : calls.back();
    }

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
        hs20::HandOverEntries entries;
        std::string why;
        EXPECT_TRUE(hs20::ReadHandOverFile(Page().m_szIniPath, entries, why)) << why;
        std::vector<std::pair<int, std::string>> rows;
        for (const HS20_CREDENTIAL &c : entries.credentials)
            rows.emplace_back(c.Weight, (c.Prefer == 1 ? "P|" : "|") + hs20::FieldString(c.Name));
        for (const HS20_PROFILE &p : entries.profiles)
            rows.emplace_back(p.Weight, (p.Prefer == 1 ? "P|" : "|") + hs20::FieldString(p.Name));
        std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        std::vector<std::string> out;
        for (const auto &row : rows)
            out.push_back(row.second);
        return out;
    }

    std::vector<std::string> messages;
};

TEST_F(HotSpotWindow, TheHandOverFileLivesInTheUsersOwnFolder)
{
    StartWith("");
    EXPECT_EQ(std::string(qn::FieldText(Page().m_szIniPath)), (folder.ConfigDir() / "QnUI" / "HS20.ini").string());
}

TEST_F(HotSpotWindow, WhenTheLibraryDoesNotStartHotspotStaysOff)
{
    StartWith("Omit=HS20_Init\n");
    const size_t mark = Mark();
    Page().rBtnEnableHS20->Checked = true;
    EXPECT_FALSE(Page().m_bHS20Enabled);
    EXPECT_FALSE(Page().lvConnSettingTable->Enabled);
    EXPECT_FALSE(Page().BtnReset->Enabled);
    EXPECT_TRUE(Page().grpBoxHotSpot20->Enabled);
    EXPECT_TRUE(Calls("HS20_Init(", mark).empty());
    std::string text = "unchanged";
    EXPECT_FALSE(Page().IsConnectedHS20(text));
    EXPECT_EQ(text, "unchanged");
}

// The whole way a user goes: on, a credential of the default world's
// operator, the link through it, and the window and tray saying so.
TEST_F(HotSpotWindow, ACredentialOfTheOperatorConnectsThroughHotspot)
{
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
    EXPECT_EQ(LastCall("HS20_Set_Weight(").rfind("HS20_Set_Weight({1,0,0,100} {0,255,255,90}", 0), 0u);

    ASSERT_TRUE(Pump([&] { return LinkedTo(kBluewaveBssid); }, 15s));
    std::string text;
    ASSERT_TRUE(Pump([&] { return Page().IsConnectedHS20(text); }, 15s));
    EXPECT_EQ(text, "Hotspot 2.0: Credential1 connected, EAP-TTLS");
    ASSERT_TRUE(Pump([&] { return Page().lblConnectedHS20->Caption == text; }, 15s));
    EXPECT_EQ(JournalText().find("hs-pass"), std::string::npos) << "no secret in the journal";
}

// The add-credential page reads the certificate stores when it is entered,
// not when the window is made at start.
TEST_F(HotSpotWindow, TheCertificateListIsFilledWhenItsPageIsEntered)
{
    StartDefault();
    EXPECT_TRUE(Calls("QNWL_EnumCert(").empty()) << "the start reads no certificate store";
    EXPECT_TRUE(Calls("QNWL_EnumMachineCert(").empty());
    SwitchOn();
    FormHotSpot->TabBtnHotSpotAddCredential->Click();
    auto *list = On<TComboBox>(FormHotSpot->FrameHotSpotAddCredential, "cBoxClientCert");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Items->Count, 3) << "the user's two personal certificates and the machine's one";
    EXPECT_EQ(list->ItemIndex, 0);
    EXPECT_FALSE(Calls("QNWL_EnumCert(").empty());
}

// An entry that lacks what its type needs is refused with the reason:
// nothing goes to the library, the page keeps what was typed and the field
// to fill has the focus.
TEST_F(HotSpotWindow, AnEntryLackingWhatItsTypeNeedsIsRefusedWithTheReason)
{
    struct Case {
        const char *name;
        bool credential;
        int type;
        std::vector<std::pair<const char *, std::string>> typed;
        const char *field; // the field refused; null: the entry is taken
        const char *reason;
    };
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
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        (c.credential ? FormHotSpot->TabBtnHotSpotAddCredential : FormHotSpot->TabBtnHotSpotAddProfile)->Click();
        TFrameBase *page = c.credential ? static_cast<TFrameBase *>(FormHotSpot->FrameHotSpotAddCredential)
                                        : static_cast<TFrameBase *>(FormHotSpot->FrameHotSpotAddProfile);
        On<TComboBox>(page, c.credential ? "cBoxCredentialType" : "cBoxProfileType")->UserSelected(c.type);
        for (const auto &[field, text] : c.typed)
            On<TEdit>(page, field)->UserEdited(text);
        const size_t mark = Mark(), shown = messages.size();
        const int rows = Page().RowCount();
        On<TButton>(page, c.credential ? "BtnAddCredential" : "BtnAddProfile")->Click();
        if (!c.field) {
            EXPECT_EQ(messages.size(), shown) << messages.back();
            EXPECT_EQ(Page().RowCount(), rows + 1);
            continue;
        }
        ASSERT_EQ(messages.size(), shown + 1) << "refused without a word";
        EXPECT_NE(messages.back().find(c.reason), std::string::npos) << messages.back();
        EXPECT_TRUE(Calls("HS20_Add_", mark).empty()) << "sent to the library";
        EXPECT_EQ(Page().RowCount(), rows);
        EXPECT_EQ(FormHotSpot->m_pCurrentPage, page) << "the page stays";
        for (const auto &[field, text] : c.typed)
            EXPECT_EQ(std::string(On<TEdit>(page, field)->Text), text) << field << " kept";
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
    for (TControl *button : std::vector<TControl *>{Page().BtnModify, Page().BtnPrefer, Page().BtnDeleteSetting})
        EXPECT_TRUE(button->Enabled) << button->Name();
    Page().BtnDeleteSetting->Click();
    ASSERT_EQ(Page().RowCount(), 0);
    for (TControl *button : std::vector<TControl *>{Page().BtnModify, Page().BtnPrefer, Page().BtnDeleteSetting,
                                                    Page().BtnUp, Page().BtnDown})
        EXPECT_FALSE(button->Enabled) << button->Name();
}

TEST_F(HotSpotWindow, TheTableOrdersPrefersDeletesAndResets)
{
    StartDefault();
    SwitchOn();
    AddCredential(HS20_CRED_TTLS, "hsuser", "hs-pass", "bluewave.example");
    AddPskProfile("QuenorHome", "quenor-home-2026");
    ASSERT_EQ(Rows(), (std::vector<std::string>{"|Credential1", "|Profile1"}));

    Select(1);
    EXPECT_TRUE(Page().BtnUp->Enabled);
    EXPECT_FALSE(Page().BtnDown->Enabled);
    Page().BtnUp->Click();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"|Profile1", "|Credential1"}));
    EXPECT_EQ(Page().lvConnSettingTable->ItemIndex, 0) << "the selection follows the row";
    EXPECT_EQ(LastCall("HS20_Set_Weight(").rfind("HS20_Set_Weight({1,1,0,100} {1,0,0,90} {0,255,255,80}", 0), 0u);
    ASSERT_TRUE(Pump([&] { return LinkedTo(kHomeBssid); }, 15s)) << "the profile on top takes the link";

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
    Page().BtnPrefer->Click();

    Select(0);
    Page().BtnDeleteSetting->Click();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"|Credential1"}));
    EXPECT_EQ(Page().m_nPreferIndex, TFrameHotSpotMain::NO_PREFER);
    EXPECT_EQ(LastCall("HS20_Del_Profile("), "HS20_Del_Profile(0)");
    EXPECT_EQ(LastCall("HS20_Set_Weight(").rfind("HS20_Set_Weight({1,0,0,100} {0,255,255,90}", 0), 0u);

    Page().BtnReset->Click();
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(Calls("HS20_Reset_Default(").empty());
    EXPECT_EQ(FormHotSpot->MakeNewEntryName(HS20_ENTRY_CREDENTIAL), "Credential1");
}

// The arrows are live, and drawn so, only while the selected row can move
// that way.
TEST_F(HotSpotWindow, TheArrowsFollowWhetherTheSelectedRowCanMove)
{
    StartDefault();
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
    EXPECT_NE(LastCall("HS20_Modify_Credential(").find("weight=100"), std::string::npos);
    EXPECT_TRUE(FormHotSpot->TabBtnHotSpot->Visible);
    EXPECT_TRUE(page->BtnAddCredential->Visible) << "the page is back in adding mode";
    EXPECT_EQ(page->editUserName->Text, "");

    Select(1);
    Page().BtnModify->Click();
    FormHotSpot->FrameHotSpotAddProfile->BtnCancelModify->Click();
    EXPECT_EQ(FormHotSpot->m_pCurrentPage, &Page());
    EXPECT_TRUE(Calls("HS20_Modify_Profile(").empty());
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
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "nobody else reaches the folder";
    EXPECT_EQ(JournalText().find("quenor-home-2026"), std::string::npos);

    const size_t mark = Mark();
    SwitchOff();
    EXPECT_TRUE(Calls("HS20_", mark).empty()) << "switching off while off calls nothing";

    const std::string handedOver = ReadAll(file);
    SwitchOn();
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(ReadAll(file), handedOver);
    EXPECT_EQ(Calls("HS20_Add_Profile(", mark).size(), 2u);
    EXPECT_EQ(LastCall("HS20_Set_Weight(").rfind("HS20_Set_Weight({1,0,0,100} {1,1,1,90} {1,1,0,80}", 0), 0u);
}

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
    const HandOverCase &c = GetParam();
    StartWith("");
    const fs::path file = Page().m_szIniPath;
    std::ofstream(file, std::ios::binary) << c.file;
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    SwitchOn();
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(fs::exists(file), !c.refused) << "a file read stays until a newer one replaces it";
    if (c.refused) {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(file.string() + ".damaged"), std::string::npos) << messages[0];
        EXPECT_EQ(ReadAll(file.string() + ".damaged"), c.file) << "kept as it was";
        EXPECT_TRUE(Calls("HS20_Add_").empty());
    } else {
        EXPECT_TRUE(messages.empty());
    }
}

const std::string kLongName(100, 'n');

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
        HandOverCase{"AnEmptyNameIsAName", "[Credential 0]\nCredenType=0\nName=\"\"\n", false, {"|"}}),
    testsupport::CaseName{});

// A program that ends while Hotspot 2.0 is on (killed, crashed, the power
// gone) leaves the file it read as it was: the next start has its entries.
TEST_F(HotSpotWindow, EntriesOutliveAProgramThatEndsWithoutSwitchingOff)
{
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
    const std::vector<std::string> damaged = {"[Credential 0]\nCredenType=zero\nPassword=first\n",
                                              "[Profile 0]\nIsPSK=7\nPassPhrase=second\n"};
    const std::vector<std::string> kept = {file.string() + ".damaged", file.string() + ".damaged.1"};
    for (size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        messages.clear();
        std::ofstream(file, std::ios::trunc) << damaged[i];
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        SwitchOn();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("The file was kept as " + kept[i] + "."), std::string::npos) << messages[0];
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
    Select(1);
    Page().BtnModify->Click();
    EXPECT_EQ(FormHotSpot->FrameHotSpotAddCredential->editRealm->Text, quoted) << "the text as typed";
    EXPECT_TRUE(messages.empty());
}

struct ObstacleCase {
    const char *name;
    std::function<void(const fs::path &file, const fs::path &elsewhere)> place;
    const char *reason;
};
QN_CASE_PRINTS_ITS_NAME(ObstacleCase)

class HotSpotUnsaved : public HotSpotWindow, public ::testing::WithParamInterface<ObstacleCase> {};

// Entries that cannot be saved are said once, not once a change, and are not
// given up: Hotspot 2.0 stays on with them until a write succeeds.
TEST_P(HotSpotUnsaved, EntriesThatCannotBeSavedAreSaidOnceAndKept)
{
    const ObstacleCase &c = GetParam();
    StartWith("");
    SwitchOn();
    const fs::path file = Page().m_szIniPath;
    const fs::path elsewhere = dir / "elsewhere.txt";
    std::ofstream(elsewhere) << "keep";
    AddCredential(HS20_CRED_TTLS, "ann", "ann-pass", "bluewave.example");
    ASSERT_TRUE(messages.empty());
    fs::remove(file);
    c.place(file, elsewhere);

    AddCredential(HS20_CRED_TTLS, "bob", "bob-pass", "bluewave.example");
    AddCredential(HS20_CRED_TTLS, "cy", "cy-pass", "bluewave.example");
    Select(2);
    Page().BtnUp->Click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(file.string()), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(c.reason), std::string::npos) << messages[0];
    EXPECT_FALSE(Calls("HS20_Write_IniFile(refused: ").empty()) << "the failure is the library's";

    SwitchOff();
    EXPECT_TRUE(Page().m_bHS20Enabled) << "the entries are not given up";
    EXPECT_TRUE(Page().rBtnEnableHS20->Checked);
    EXPECT_FALSE(Page().rBtnDisableHS20->Checked);
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_TRUE(Page().BtnReset->Enabled);
    EXPECT_TRUE(Calls("HS20_Deinit(").empty());
    EXPECT_EQ(messages.size(), 1u) << "said once until a write succeeds";
    EXPECT_EQ(ReadAll(elsewhere), "keep");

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
    EXPECT_EQ(messages.size(), 2u);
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
    const std::string cut = whole.substr(0, realm + 8);

    StartWith("");
    std::ofstream(file, std::ios::trunc) << cut;
    const size_t mark = Mark();
    SwitchOn();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("closing quote"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("The file was kept as " + file.string() + ".damaged."), std::string::npos)
        << messages[0];
    EXPECT_EQ(ReadAll(file.string() + ".damaged"), cut);
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(Calls("HS20_Add_Credential(", mark).empty()) << "the library has what the window shows";

    AddCredential(HS20_CRED_TTLS, "cy", "cy-pass", "harbor.example");
    SwitchOff();
    const std::string written = ReadAll(file);
    EXPECT_EQ(written.find("\"\"d"), std::string::npos) << written;
    EXPECT_EQ(written.find("Name=\"\""), std::string::npos) << written;
    EXPECT_EQ(RowsOnDisk(), (std::vector<std::string>{"|Credential1"}));
}

TEST_F(HotSpotWindow, LongTextsAreCutToTheirFieldsAndTheTableHoldsTen)
{
    StartWith("");
    std::string file;
    for (int i = 0; i < 10; ++i)
        file += "[Credential " + std::to_string(i) + "]\nCredenType=0\nRealm=" + std::string(300, 'r') +
                "\nName=" + (i ? "C" + std::to_string(i) : kLongName) + "\n";
    for (int i = 0; i < 3; ++i)
        file += "[Profile " + std::to_string(i) + "]\nIsPSK=1\nName=P" + std::to_string(i) + "\n";
    std::ofstream(Page().m_szIniPath) << file;
    SwitchOn();
    ASSERT_EQ(Page().RowCount(), TFrameHotSpotMain::MAX_HS20_TABLE) << "the library keeps ten entries";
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
    EXPECT_EQ(FormHotSpot->MakeNewEntryName(HS20_ENTRY_CREDENTIAL), "Credential41");
    EXPECT_EQ(FormHotSpot->MakeNewEntryName(HS20_ENTRY_PROFILE), "Profile1");
}

TEST_F(HotSpotWindow, TheTestPageSendsItsRequestsToTheDriver)
{
    StartWith("");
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
    sigma.editMac->Text = "0011";
    sigma.BtnSend->Click();
    sigma.BtnAssoc->Click();
    const std::vector<std::string> calls = Calls("QNWL_OIDSetInfo(", mark);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "QNWL_OIDSetInfo(0xFFF10708, 1 bytes:01, 1)",
                         "QNWL_OIDSetInfo(0xFFF1070B, 16 bytes:000000000100200000112233AABB0000, 16)",
                         "QNWL_OIDSetInfo(0xFFF1070B, 16 bytes:01000000010000000011000000000000, 16)",
                         "QNWL_OIDSetInfo(0xFFF1070D, null, 0)",
                     }));
}

} // namespace
