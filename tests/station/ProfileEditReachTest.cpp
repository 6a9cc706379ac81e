// The table of the settings (docs/trying-by-hand.md) that reach each security kind and each
// page they decide, walked through the editor on the shipped scenario and
// settings: each row's kind is offered with the settings the row names and
// not without any one of them, and where the row names a network of the
// scenario, the profile made for it connects. The rows are read from the
// document itself, so the table and the program cannot drift apart.
#include "EditorFixture.h"

#include "core/MenuHelpers.h"
#include "core/QnwlLib.h"
#include "core/Text.h"
#include "sim/world/World.h"
#include "station/InvalidIdPwdForm.h"
#include "station/PeapIdPwdForm.h"
#include "station/ProfileEditCodes.h"
#include "station/ProfileEditForm.h"
#include "tests/support/NamedCases.h"
#include "ui/MainWindow.h"

#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

using namespace edittest;
using namespace profedit;

namespace fs = std::filesystem;

namespace {

// How a user reaches one kind in the editor: the first column of its row.
struct Reach {
    const char *name; // the test's
    const char *kind;
    int auth, encry;
    int eap = -1;             // the 802.1X page's method, -1 when none
    const char *page = "";    // a page the walk must show
    const char *control = ""; // a control of that page that must show
    bool adhoc = false;
    // The network of the scenario it connects to ("" for none) and what the
    // walk and the prompts take.
    const char *ssid = "";
    const char *identity = "";
    const char *password = "";
    const char *key = "";
    int wepFormat = -1; // 0 hexadecimal, 1 ASCII
};
QN_CASE_PRINTS_ITS_NAME(Reach)

const Reach kReach[] = {
    {.name = "OpenSystem", .kind = "Open System", .auth = AUTH_OPEN, .encry = ENC_NONE, .ssid = "CafeOpen"},
    {.name = "OpenSystemWep",
     .kind = "Open System with WEP",
     .auth = AUTH_OPEN,
     .encry = ENC_WEP,
     .ssid = "OfficePrinter",
     .key = "print",
     .wepFormat = 1},
    {.name = "SharedKey",
     .kind = "Shared Key",
     .auth = AUTH_SHARED,
     .encry = ENC_WEP,
     .ssid = "Basement",
     .key = "0123456789",
     .wepFormat = 0},
    {.name = "WpaPsk",
     .kind = "WPA-PSK",
     .auth = AUTH_WPAPSK,
     .encry = ENC_TKIP,
     .ssid = "ShopGuest",
     .key = "shop-guest-2026"},
    {.name = "Wpa2Psk",
     .kind = "WPA2-PSK",
     .auth = AUTH_WPA2PSK,
     .encry = ENC_AES,
     .ssid = "QuenorHome",
     .key = "quenor-home-2026"},
    {.name = "WapiPsk",
     .kind = "WAPI-PSK",
     .auth = AUTH_WAPIPSK,
     .encry = ENC_SMS4,
     .ssid = "WapiNet",
     .key = "wapi-key-1234"},
    {.name = "WapiCertificate",
     .kind = "WAPI Certificate",
     .auth = AUTH_WAPICERT,
     .encry = ENC_SMS4,
     .page = "FrameProfileEditWAPICert"},
    {.name = "AdHoc", .kind = "Ad hoc", .auth = AUTH_OPEN, .encry = ENC_NONE, .adhoc = true, .ssid = "LaptopAdhoc"},
    {.name = "WpaNone",
     .kind = "WPA-None",
     .auth = AUTH_WPANONE,
     .encry = ENC_TKIP,
     .adhoc = true,
     .ssid = "GameNight",
     .key = "game-night-key"},
    {.name = "Dot1xWep",
     .kind = "802.1X",
     .auth = AUTH_8021X,
     .encry = ENC_WEP,
     .eap = EAP_PEAP,
     .ssid = "CampusLegacy",
     .identity = "student",
     .password = "student-pass"},
    {.name = "Wpa",
     .kind = "WPA",
     .auth = AUTH_WPA,
     .encry = ENC_TKIP,
     .eap = EAP_PEAP,
     .ssid = "QuenorCorp",
     .identity = "alice",
     .password = "alice-pass"},
    {.name = "Cckm",
     .kind = "CCKM",
     .auth = AUTH_CCKM,
     .encry = ENC_AES,
     .eap = EAP_LEAP,
     .ssid = "QuenorCorp",
     .identity = "frank",
     .password = "frank-pass"},
    {.name = "Peap",
     .kind = "PEAP",
     .auth = AUTH_WPA2,
     .encry = ENC_AES,
     .eap = EAP_PEAP,
     .ssid = "QuenorCorp",
     .identity = "alice",
     .password = "alice-pass"},
    {.name = "Tls",
     .kind = "TLS / Smart Card",
     .auth = AUTH_WPA2,
     .encry = ENC_AES,
     .eap = EAP_TLS,
     .ssid = "QuenorCorp",
     .identity = "carol"},
    {.name = "Leap",
     .kind = "LEAP",
     .auth = AUTH_WPA2,
     .encry = ENC_AES,
     .eap = EAP_LEAP,
     .ssid = "QuenorCorp",
     .identity = "frank",
     .password = "frank-pass"},
    {.name = "EapFast",
     .kind = "EAP-FAST",
     .auth = AUTH_WPA2,
     .encry = ENC_AES,
     .eap = EAP_FAST,
     .ssid = "QuenorCorp",
     .identity = "erin",
     .password = "erin-pass"},
    {.name = "Ttls",
     .kind = "TTLS",
     .auth = AUTH_WPA2,
     .encry = ENC_AES,
     .eap = EAP_TTLS,
     .ssid = "QuenorCorp",
     .identity = "bob",
     .password = "bob-pass"},
    {.name = "Md5",
     .kind = "MD5-Challenge",
     .auth = AUTH_8021X,
     .encry = ENC_WEP,
     .eap = EAP_MD5,
     .ssid = "CampusLegacy",
     .identity = "student",
     .password = "student-pass",
     .key = "campuswep1234",
     .wepFormat = 1},
    {.name = "EapFastPage",
     .kind = "EAP-FAST page",
     .auth = AUTH_WPA2,
     .encry = ENC_AES,
     .eap = EAP_FAST,
     .page = "FrameProfileEditEAPFast",
     .identity = "erin",
     .password = "erin-pass"},
    {.name = "ProvisioningTunnel",
     .kind = "Provisioning tunnel",
     .auth = AUTH_WPA2,
     .encry = ENC_AES,
     .eap = EAP_FAST,
     .page = "FrameProfileEditEAPFast",
     .control = "cBoxProvisioningTunnel",
     .identity = "erin",
     .password = "erin-pass"},
    {.name = "PersistentConnectionPage",
     .kind = "Persistent connection page",
     .auth = AUTH_WPA2PSK,
     .encry = ENC_AES,
     .page = "FrameProfileEditSSO",
     .key = "quenor-home-2026"},
    {.name = "AdvancedPage",
     .kind = "Advanced page",
     .auth = AUTH_WPA2PSK,
     .encry = ENC_AES,
     .page = "FrameProfileEditAdvanced",
     .key = "quenor-home-2026"},
};

// A setting a row names: a key of QnSim.ini's [World] or of QnUI.ini.
struct Setting {
    std::string section, key, value;
};

struct ReadmeRow {
    std::string kind;
    std::vector<Setting> settings; // none: the shipped files reach it
    std::string network;
};

std::string Trim(const std::string &text)
{
    const size_t from = text.find_first_not_of(" \t");
    const size_t to = text.find_last_not_of(" \t");
    return from == std::string::npos ? std::string() : text.substr(from, to - from + 1);
}

// The rows of the document's table whose header begins "| Security kind or
// page |": its cells split at "|", the settings from `[Section] Key=Value`.
std::vector<ReadmeRow> ReadmeRows()
{
    std::ifstream in(fs::path(QN_SOURCE_DIR) / "docs" / "trying-by-hand.md");
    std::vector<ReadmeRow> rows;
    bool inTable = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("| Security kind or page |", 0) == 0) {
            inTable = true;
            continue;
        }
        if (!inTable)
            continue;
        if (line.rfind("|", 0) != 0)
            break;
        if (line.rfind("| ---", 0) == 0)
            continue;
        std::vector<std::string> cells;
        std::stringstream split(line.substr(1));
        for (std::string cell; std::getline(split, cell, '|');)
            cells.push_back(Trim(cell));
        if (cells.size() < 4)
            continue;
        ReadmeRow row;
        row.kind = cells[0];
        // The kind's name is its first words, up to a parenthesis.
        if (const size_t paren = row.kind.find(" ("); paren != std::string::npos)
            row.kind = row.kind.substr(0, paren);
        const std::regex setting(R"(\[([A-Za-z]+)\] ([A-Za-z0-9-]+)=([0-9A-Za-z]+))");
        for (std::sregex_iterator it(cells[2].begin(), cells[2].end(), setting), end; it != end; ++it)
            row.settings.push_back({(*it)[1], (*it)[2], (*it)[3]});
        row.network = cells[3];
        rows.push_back(std::move(row));
    }
    return rows;
}

// `text` with `[section] key=value`: the key replaced where the section has
// it, else added at the section's top.
std::string SetKey(std::string text, const std::string &section, const std::string &key, const std::string &value)
{
    const std::string header = "[" + section + "]\n";
    const size_t at = text.find(header);
    if (at == std::string::npos)
        return text + header + key + "=" + value + "\n";
    const size_t body = at + header.size();
    const size_t next = text.find("\n[", body);
    const size_t end = next == std::string::npos ? text.size() : next + 1;
    const std::regex line("(^|\n)" + key + "=[^\n]*");
    std::string part = text.substr(body, end - body);
    if (std::regex_search(part, line))
        part = std::regex_replace(part, line, "$1" + key + "=" + value, std::regex_constants::format_first_only);
    else
        part = key + "=" + value + "\n" + part;
    return text.substr(0, body) + part + text.substr(end);
}

std::string ReadText(const fs::path &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program on the shipped scenario and settings.
class ShippedEditor : public EditorTest {
protected:
    // The shipped scenario and settings with the row's settings; the
    // certificate stores named by their whole path, the timings short.
    void StartWith(const std::vector<Setting> &settingsOfRow)
    {
        std::string world = shelltest::ShippedScenario();
        std::string program = ReadText(fs::path(QN_BIN_DIR) / "QnUI.ini");
        for (const Setting &s : settingsOfRow)
            if (s.section == "World")
                world = SetKey(world, s.section, s.key, s.value);
            else
                program = SetKey(program, s.section, s.key, s.value);
        for (const auto &[key, value] : {std::pair<const char *, const char *>{"ScanMs", "40"},
                                         {"AssociateMs", "20"},
                                         {"AuthMs", "20"},
                                         {"DhcpMs", "20"},
                                         {"RetryMs", "200"}})
            world = SetKey(world, "Timing", key, value);
        for (const char *store : {"UserMY", "MachineMY", "ROOT"})
            world = SetKey(world, "Certificates", store, (CertificateStores() / store).string());
        // The home network's stored profile waits to be chosen: only the
        // profile the test makes connects.
        world = SetKey(world, "Profile.Home", "Active", "0");
        settings = program;
        StartProgram(world);
        AnswerPrompts();
    }

    // The credentials a connection asks for are typed as a user does.
    void AnswerPrompts()
    {
        Watch(std::chrono::milliseconds(10), [this] {
            for (auto [form, id, password, ok] : {std::tuple<TForm *, TEdit *, TEdit *, TButton *>{
                                                      FormPeapIdPwd, FormPeapIdPwd->editTunnelID,
                                                      FormPeapIdPwd->editTunnelPassword, FormPeapIdPwd->BtnOK},
                                                  {FormInvalidIdPwd, FormInvalidIdPwd->editTunnelID,
                                                   FormInvalidIdPwd->editTunnelPassword, FormInvalidIdPwd->BtnOK}}) {
                if (!form->Visible)
                    continue;
                ++m_prompts;
                m_promptCaptions.push_back(form->Caption);
                m_promptIdentities.push_back(id->Visible ? std::string(id->Text) : std::string());
                // An identity the prompt proposes is kept.
                if (id->Enabled && id->Visible && !m_typedIdentity.empty())
                    id->UserEdited(m_typedIdentity);
                if (password->Enabled && password->Visible)
                    password->UserEdited(m_typedPassword);
                ok->Click();
            }
        });
    }

    bool ConnectedTo(const std::string &ssid)
    {
        const WLAN_STATUS st = WorldStatus();
        return st.status == QnStatus_Connected &&
               std::string(reinterpret_cast<const char *>(st.ssid.Ssid), st.ssid.SsidLength) == ssid;
    }

    // What a user types when asked, and what each prompt showed.
    std::string m_typedIdentity, m_typedPassword;
    int m_prompts = 0;
    std::vector<std::string> m_promptCaptions, m_promptIdentities;
};

class EditorReach : public ShippedEditor, public ::testing::WithParamInterface<Reach> {
protected:
    void SetUp() override
    {
        ShippedEditor::SetUp();
        m_typedIdentity = GetParam().identity;
        m_typedPassword = GetParam().password;
    }

    // Opens a new profile and walks to the row's kind; false when the editor
    // does not offer it.
    bool Offered()
    {
        const Reach &r = GetParam();
        // Each opening makes a profile of its own name: a walk that ended
        // stored the one before.
        m_name = "Reach" + std::to_string(++m_openings);
        OpenNew(m_name);
        Type("cboxSSID", *r.ssid ? r.ssid : "ReachNet");
        if (r.adhoc) {
            auto *adhoc = Control<TRadioButton>("rBtnAdHoc");
            if (!adhoc->Visible || !adhoc->Enabled)
                return false;
            adhoc->UserClicked();
        }
        Next();
        if (Page() != "FrameProfileEditSecurity" || !Offers("cboxAuthentication", r.auth))
            return false;
        Choose("cboxAuthentication", r.auth);
        if (!Offers("cboxEncryption", r.encry))
            return false;
        Choose("cboxEncryption", r.encry);
        if (r.eap >= 0) {
            Next();
            if (Page() != "FrameProfileEdit8021X" || !Offers("cBoxEAPMethod", r.eap))
                return false;
            Choose("cBoxEAPMethod", r.eap);
            FillPage();
        }
        if (!*r.page)
            return true;
        for (int step = 0; step < 8 && Open() && Page() != r.page; ++step) {
            Next();
            if (Open())
                FillPage();
        }
        if (!Open() || Page() != r.page)
            return false;
        if (!*r.control)
            return true;
        auto *control = Control<TControl>(r.control);
        return control && control->Visible && control->Enabled;
    }

    bool Offers(const char *list, int code)
    {
        auto *combo = Control<TComboBox>(list);
        return combo && ComboFindItemData(combo, code) >= 0;
    }

    // What a user types on the page in front.
    void FillPage()
    {
        const Reach &r = GetParam();
        const std::string page = Page();
        if (page == "FrameProfileEditKey") {
            if (r.wepFormat >= 0) {
                Choose("cboxWEPKeyFormat", r.wepFormat);
                Type("editWEPKey1", r.key);
            } else {
                Type("editPSKey", r.key);
            }
        } else if (page == "FrameProfileEdit8021X") {
            auto *id = Control<TEdit>("editAuthenID");
            auto *password = Control<TEdit>("editAuthenPassword");
            if (id->Enabled)
                Type("editAuthenID", r.identity);
            if (password->Enabled)
                Type("editAuthenPassword", r.password);
        }
    }

    int m_openings = 0;
    std::string m_name;
};

TEST(EditorReachTable, EveryRowOfTheReadmesTableNamesAKindTheTestWalks)
{
    const std::vector<ReadmeRow> rows = ReadmeRows();
    ASSERT_FALSE(rows.empty()) << "no table headed \"| Security kind or page |\" in docs/trying-by-hand.md";
    for (const ReadmeRow &row : rows) {
        SCOPED_TRACE(row.kind);
        EXPECT_TRUE(
            std::any_of(std::begin(kReach), std::end(kReach), [&](const Reach &r) { return row.kind == r.kind; }));
    }
}

TEST_P(EditorReach, TheSettingsItsReadmeRowNamesReachItAndItsNetworkConnects)
{
    const Reach &r = GetParam();
    const std::vector<ReadmeRow> rows = ReadmeRows();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const ReadmeRow &row) { return row.kind == r.kind; });
    ASSERT_NE(row, rows.end()) << "docs/trying-by-hand.md's table has no row \"" << r.kind << "\"";
    if (*r.ssid)
        EXPECT_NE(row->network.find(std::string("`") + r.ssid + "`"), std::string::npos) << row->network;
    else
        EXPECT_EQ(row->network, "") << "no network connects in this row's test";

    // Without any one of the settings the row names, the editor does not
    // offer it.
    for (size_t left = 0; left < row->settings.size(); ++left) {
        std::vector<Setting> fewer = row->settings;
        fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(left));
        SCOPED_TRACE("without [" + row->settings[left].section + "] " + row->settings[left].key);
        StartWith(fewer);
        EXPECT_FALSE(Offered());
        if (HasFatalFailure())
            return;
    }

    StartWith(row->settings);
    ASSERT_TRUE(Offered()) << "not reached on the page " << Page();
    if (!*r.ssid) {
        EXPECT_TRUE(TakeMessages().empty());
        return;
    }
    for (int step = 0; step < 8 && Open(); ++step) {
        Next();
        if (Open())
            FillPage();
        if (HasFatalFailure())
            return;
    }
    ASSERT_FALSE(Open()) << "the walk stays on the page " << Page();
    const std::vector<std::string> messages = TakeMessages();
    ASSERT_TRUE(messages.empty()) << messages.front();

    WLANPROFILE stored{};
    ASSERT_TRUE(Stored(m_name, stored));
    IMainWindow *main = MainWindow();
    ASSERT_NE(main, nullptr);
    main->InsertAction(ACTION_PROFILE, reinterpret_cast<uintptr_t>(&stored));
    EXPECT_TRUE(Pump([&] { return ConnectedTo(r.ssid); }))
        << "the world never connected with the stored profile; prompts answered: " << m_prompts;
}

INSTANTIATE_TEST_SUITE_P(Rows, EditorReach, ::testing::ValuesIn(kReach), testsupport::CaseName{});

// The documented way for dave, whose password must change: a PEAP profile with
// his old password; connecting opens "PEAP Login" with his identity, the new
// password typed there connects, and it holds for the next connection.
TEST_F(ShippedEditor, DavesPasswordChangeIsTypedIntoThePromptAndHolds)
{
    StartWith({});
    OpenNew("Dave");
    Type("cboxSSID", "QuenorCorp");
    Next();
    Choose("cboxAuthentication", AUTH_WPA2);
    Choose("cboxEncryption", ENC_AES);
    Next();
    Choose("cBoxEAPMethod", EAP_PEAP);
    Type("editAuthenID", "dave");
    Type("editAuthenPassword", "old-pass");
    for (int step = 0; step < 8 && Open(); ++step)
        Next();
    ASSERT_FALSE(Open()) << "the walk stays on the page " << Page();
    ASSERT_TRUE(TakeMessages().empty());

    // The server waits a person's time for the new password.
    EXPECT_GE(sim::World::Instance().Lock()->sc.timing.passwordChangeMs, 60000u);
    m_typedPassword = "dave-new-1";
    WLANPROFILE dave{};
    ASSERT_TRUE(Stored("Dave", dave));
    MainWindow()->InsertAction(ACTION_PROFILE, reinterpret_cast<uintptr_t>(&dave));
    ASSERT_TRUE(Pump([&] { return ConnectedTo("QuenorCorp"); })) << "prompts answered: " << m_prompts;
    ASSERT_EQ(m_promptCaptions, std::vector<std::string>{"PEAP Login"});
    EXPECT_EQ(m_promptIdentities, std::vector<std::string>{"dave"});
    EXPECT_TRUE(Pump([&] { return !Calls("QNWL_WriteIDnPasswd(").empty(); }));

    // The server keeps the new password: a profile holding it connects
    // without a prompt.
    QnCall(QNWLAPI.QNWL_Disconnect);
    ASSERT_TRUE(Pump([&] { return !ConnectedTo("QuenorCorp"); }));
    qn::CopyToField(dave.chPassword, std::string("dave-new-1"));
    MainWindow()->InsertAction(ACTION_PROFILE, reinterpret_cast<uintptr_t>(&dave));
    ASSERT_TRUE(Pump([&] { return ConnectedTo("QuenorCorp"); }));
    EXPECT_EQ(m_prompts, 1);
}

} // namespace
