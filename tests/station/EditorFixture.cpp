/*
 * Drives the program's profile editor for tests through its own windows. A test first starts the
 * program on a scenario text, since Editor() dereferences the global form pointer, then opens the
 * editor by one of three routes and works the controls it finds by name. Clicks run the real
 * handlers, and a timed watch closes the message boxes they raise and collects the texts in
 * m_messages until TakeMessages empties it. Stored reads the result back through the library and
 * not from the form.
 */
#include "EditorFixture.h"

#include "core/MenuHelpers.h"
#include "core/QnwlLib.h"
#include "shell/MainForm.h"
#include "station/ProfileEditCodes.h"
#include "station/ProfileEditForm.h"
#include "station/ProfileForm.h"
#include "tests/support/ScenarioBuilder.h"
#include "ui/BaseFrame.h"
#include "ui/MessageBoxDialog.h"

#include <cstring>

namespace fs = std::filesystem;

namespace edittest {

fs::path CertificateStores()
{
    return fs::path(QN_SOURCE_DIR) / "resources" / "Certificates";
}

std::string EditorScenario(int winOS, const std::string &rest)
{
    const fs::path stores = CertificateStores();
    // `rest` lands straight after the EapUser lines, so it has to begin with a section header of
    // its own, as "[Profile.Home]" does; otherwise its lines would continue the AP.Office section.
    return shelltest::ScenarioText("WinOS=" + std::to_string(winOS) + "\n", "", "",
                                   "[Certificates]\nUserMY=" + (stores / "UserMY").string() + "\nMachineMY=" +
                                       (stores / "MachineMY").string() + "\nROOT=" + (stores / "ROOT").string() + "\n" +
                                       testsupport::ScenarioBuilder().HomeNetwork("quenor-home-2026").Text() +
                                       "[AP.Office]\nSSID=QuenorCorp\nBSSID=00:11:22:33:44:88\nChannel=11\n"
                                       "Security=WPA2\nCipher=AES\nEapServerCA=QuenorTestCA\n"
                                       "EapUser=PEAP,alice,alice-pass\nEapUser=TLS,carol\n" +
                                       rest);
}

void EditorTest::SetUp()
{
    shelltest::ProgramTest::SetUp();
    AnswerMessageBoxes();
}

void EditorTest::AnswerMessageBoxes()
{
    // Message boxes are answered from inside their own loop.
    Watch(std::chrono::milliseconds(10), [this] {
        // The form can exist while no box is up, so visibility is tested too. The text is taken
        // before the click that ends the box.
        if (FormMessageBox && FormMessageBox->Visible) {
            m_messages.push_back(FormMessageBox->m_strMessage);
            FormMessageBox->BtnOK->Click();
        }
    });
}

void EditorTest::StartProgram(const std::string &scenario)
{
    // A restart ends the first program's watches with its windows.
    const bool restart = FormMain != nullptr;
    // `restart` is worked out before this call, because the started program has a main form of its
    // own. On a first start the watch from SetUp still serves.
    Start(scenario);
    if (restart)
        AnswerMessageBoxes();
}

void EditorTest::StartWorld(const std::string &scenario)
{
    Start(scenario);
    // The shipped settings of the editor's walk.
    QNWLAPI.bProfAdvPage = 0;
    // Set after Start, so these values hold whatever the start left in the fields.
    QNWLAPI.bSupportWAPI = 1;
    QNWLAPI.bShowPassword = 0;
}

TFormProfileEdit &EditorTest::Editor()
{
    return *FormProfileEdit;
}

void EditorTest::OpenNew(const std::string &name)
{
    TFormProfileEdit &ed = Editor();
    // The two flags tell the routes apart: new is edit 0 and new 1, a stored profile is edit 1 and
    // new 0, and the survey route sets both to 0.
    ed.m_bEditProfile = 0;
    ed.InitNewProfile(name, "0");
    ed.m_bNewProfile = 1;
    ed.Show();
}

void EditorTest::OpenEdit(const std::string &storedName)
{
    TFormProfileEdit &ed = Editor();
    ed.ResetProfileFields();
    ed.m_strProfileName = ed.m_strOrigProfileName = storedName;
    WLANPROFILE p{};
    // The record is fetched just for its numeric ID; the values for the pages come from
    // ReadProfileFromLibrary below.
    Stored(storedName, p);
    ed.m_strProfileID = std::to_string(p.nProfileID);
    ed.m_bEditProfile = 1;
    ed.ReadProfileFromLibrary();
    ed.LoadProfileToPages();
    ed.m_bNewProfile = 0;
    ed.Show();
}

void EditorTest::OpenFromSurvey(const std::string &ssid, int securityClass, int secured, const std::string &cipher)
{
    TFormProfileEdit &ed = Editor();
    ed.m_bEditProfile = 0;
    ed.m_bNewProfile = 0;
    // The buffer holds only the fixed part of a survey entry, with no information elements behind
    // it, and Length gives that same size.
    std::vector<BYTE> entry(NDIS_WLAN_BSSID_EX_FIXED_SIZE);
    NDIS_WLAN_BSSID_EX fixed{};
    fixed.Length = static_cast<ULONG>(entry.size());
    fixed.Ssid.SsidLength = static_cast<ULONG>(ssid.size());
    // `ssid` must fit the 32 bytes of this array.
    std::memcpy(fixed.Ssid.Ssid, ssid.data(), ssid.size());
    fixed.InfrastructureMode = 1;
    fixed.Configuration.DSConfig = 2437000;
    std::memcpy(entry.data(), &fixed, entry.size());
    ed.InitProfileFromSiteSurvey(reinterpret_cast<const NDIS_WLAN_BSSID_EX *>(entry.data()), "PROF9", "0",
                                 securityClass, secured, cipher);
    ed.Show();
}

std::string EditorTest::Page()
{
    TFrameBase *page = Editor().m_pCurrentPage;
    return page ? std::string(page->Name) : std::string();
}

bool EditorTest::Open()
{
    return Editor().Visible;
}

void EditorTest::Next()
{
    // The click returns only after its handler has finished, so boxes it showed are already
    // answered and recorded.
    Editor().BtnProfileNext->Click();
}

void EditorTest::Back()
{
    Editor().BtnProfileBack->Click();
}

std::vector<std::string> EditorTest::TakeMessages()
{
    std::vector<std::string> taken;
    // Swapping empties the member, so each text is handed out once; texts not taken show up in the
    // next call.
    taken.swap(m_messages);
    return taken;
}

TComponent *EditorTest::FindByName(const char *name)
{
    TFormProfileEdit &ed = Editor();
    if (TComponent *c = ed.FindComponent(name))
        return c;
    // Controls on a page belong to its frame and not to the form, so the search goes one level
    // down. With a name used twice, the first owner wins.
    for (int i = 0; i < ed.ComponentCount; ++i)
        if (TComponent *c = ed.Components[i]->FindComponent(name))
            return c;
    return nullptr;
}

void EditorTest::Choose(const char *list, int code)
{
    auto *combo = Control<TComboBox>(list);
    ASSERT_NE(combo, nullptr) << list;
    // Codes are item data, not positions: code 3 selects the item that carries 3, wherever it
    // stands. A failed assertion ends only this helper, and the calling test runs on.
    const int index = ComboFindItemData(combo, code);
    ASSERT_GE(index, 0) << list << " offers no item " << code;
    combo->UserSelected(index);
}

void EditorTest::FillSecrets(int encry, int method, int inner)
{
    const std::string page = Page();
    if (page == "FrameProfileEditKey") {
        // Both fields are filled whatever the encryption; `encry` only picks the passphrase.
        Type("editWEPKey1", "0123456789");
        Type("editPSKey", encry == profedit::ENC_SMS4 ? "wapi-key-1234" : "passphrase-1");
    } else if (page == "FrameProfileEdit8021X") {
        Choose("cBoxEAPMethod", method);
        if (inner >= 0)
            Choose("cBoxTunnelAuthen", inner);
        Type("editAuthenID", "alice");
        Type("editAuthenPassword", "alice-pass");
    }
}

void EditorTest::Type(const char *edit, const std::string &text)
{
    auto *control = Control<TWinControl>(edit);
    ASSERT_NE(control, nullptr) << edit;
    // Names may lead to an edit or to an editable combo box, and each has its own UserEdited.
    if (auto *e = dynamic_cast<TEdit *>(control))
        e->UserEdited(text);
    else if (auto *c = dynamic_cast<TComboBox *>(control))
        c->UserEdited(text);
}

bool EditorTest::Stored(const std::string &name, WLANPROFILE &profile)
{
    char buffer[128] = {};
    // At most 127 bytes are copied, so the last zero of the buffer always ends the name; a name of
    // 200 bytes would be cut to 127.
    std::memcpy(buffer, name.data(), std::min<size_t>(name.size(), 127));
    profile = {};
    return QnCall(QNWLAPI.QNWL_ReadProfileData, &profile, static_cast<const char *>(buffer)) == QNWL_ERROR_SUCCESS;
}

} // namespace edittest
