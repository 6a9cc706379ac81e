// The certificate pages on real certificate files: what they list, the
// expired certificate refused, damaged files skipped, and the stored choice
// found again when the profile is edited.
#include "EditorFixture.h"

#include "core/QnwlLib.h"
#include "station/ProfileEditClientCertPage.h"
#include "station/ProfileEditCodes.h"
#include "station/ProfileEditForm.h"
#include "ui/ResourceForm.h"

#include <fstream>

using namespace edittest;
using namespace profedit;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Items(TComboBox *list)
{
    // Items keep their list order, so comparing the result checks the order as well as the
    // content.
    std::vector<std::string> items;
    for (int i = 0; i < list->Items->Count; ++i)
        items.push_back(list->Items->Strings[i]);
    return items;
}

class EditorCertificates : public EditorTest {
protected:
    // A new TLS profile, on its client-certificate page.
    void ToClientPage(const std::string &name)
    {
        OpenNew(name);
        Type("cboxSSID", "QuenorCorp");
        Next();
        Choose("cboxAuthentication", AUTH_WPA2);
        Choose("cboxEncryption", ENC_AES);
        Next();
        // TLS is what brings the client-certificate page next. It is given an identity but no
        // password.
        Choose("cBoxEAPMethod", EAP_TLS);
        Type("editAuthenID", "carol");
        Next();
        // A failure here ends only this helper, not the test that called it.
        ASSERT_EQ(Page(), "FrameProfileEditClientCert");
    }
};

TEST_F(EditorCertificates, UserThenMachineCertificatesAndTheExpiredOneIsRefused)
{
    StartWorld(EditorScenario(51));
    ToClientPage("Certs");
    auto *list = Control<TComboBox>("cBoxClientCert");
    // The two user certificates come first and the machine's last; the selections by index below
    // rely on this order.
    EXPECT_EQ(Items(list), (std::vector<std::string>{"carol@quenor.example", "carol-old@quenor.example", "QUENOR-PC"}));
    // Nothing has been selected yet, so these labels show that the page describes the first
    // certificate by itself.
    EXPECT_EQ(std::string(Control<TLabel>("lblIssuedby")->Caption), "Quenor Test CA");
    EXPECT_EQ(std::string(Control<TLabel>("lblExpirationDate")->Caption), "2044/12/31");
    EXPECT_EQ(std::string(Control<TLabel>("lblFriendlyName")->Caption), "Carol");

    // Index 1 is carol-old, whose last day, 2021/12/31, has passed, so Next must give one message
    // and keep the page.
    list->UserSelected(1);
    EXPECT_EQ(std::string(Control<TLabel>("lblExpirationDate")->Caption), "2021/12/31");
    Next();
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{UIStr(STR_ERROR_CERT_INVALID_EXPDATE)});
    EXPECT_EQ(Page(), "FrameProfileEditClientCert");

    // Index 2 is the machine certificate. It differs from the first item, so the reopened page
    // below can't pass by merely showing its default.
    list->UserSelected(2);
    Next();
    EXPECT_TRUE(TakeMessages().empty());
    ASSERT_EQ(Page(), "FrameProfileEditServerCert");
    // The box is ticked before the CA list is read and chosen from. Index 1 is the named CA, after
    // the entry for any trusted one.
    Control<TCheckBox>("chBoxEnableServerCert")->UserToggled();
    EXPECT_EQ(Items(Control<TComboBox>("cBoxServerCert")),
              (std::vector<std::string>{"- Any Trusted CA -", "Quenor Test CA"}));
    Control<TComboBox>("cBoxServerCert")->UserSelected(1);
    Next();
    ASSERT_FALSE(Open());

    // Opened again, both pages show what the profile holds.
    OpenEdit("Certs");
    // Three presses lead through the wireless, security and 802.1X pages, all filled from the
    // stored profile. The bound of four stops the loop if a page refuses to move on.
    for (int step = 0; step < 4 && Page() != "FrameProfileEditClientCert"; ++step)
        Next();
    ASSERT_EQ(Page(), "FrameProfileEditClientCert");
    EXPECT_EQ(std::string(Control<TLabel>("lblIssueto")->Caption), "QUENOR-PC");
    Next();
    ASSERT_EQ(Page(), "FrameProfileEditServerCert");
    EXPECT_TRUE(Control<TCheckBox>("chBoxEnableServerCert")->Checked);
    EXPECT_EQ(std::string(Control<TComboBox>("cBoxServerCert")->Text), "Quenor Test CA");
    // The walk is left on the server page without a last Next, so the editor is closed here.
    Editor().SysBtnCloseClick(nullptr);
}

TEST_F(EditorCertificates, DamagedFilesAreLeftOutAndAnEmptyStoreNeedsACertificate)
{
    const fs::path store = dir / "store";
    fs::create_directories(store);
    // The PEM frame is intact and only the body is unreadable, so the file looks like a
    // certificate until it is decoded.
    std::ofstream(store / "damaged.pem") << "-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n";
    struct Case {
        const char *name;
        bool withCarol;
        std::vector<std::string> listed;
        bool refused;
    } cases[] = {
        {"a damaged file beside a good one", true, {"carol@quenor.example"}, false},
        {"only a damaged file", false, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // The first round has no carol.pem to remove, and the error code keeps that from
        // mattering. The second round removes the copy left by the first, so only the damaged file
        // remains.
        fs::remove(store / "carol.pem", ec);
        if (c.withCarol)
            fs::copy_file(CertificateStores() / "UserMY" / "Carol.pem", store / "carol.pem");
        // This directory is never created, so the machine store adds nothing to the list.
        const fs::path empty = dir / "none";
        // EditorScenario would name the shipped stores, so the scenario is written out here with
        // the test's own.
        StartWorld(shelltest::ScenarioText("WinOS=51\n", "", "",
                                           "[Certificates]\nUserMY=" + store.string() +
                                               "\nMachineMY=" + empty.string() +
                                               "\n[AP.Office]\nSSID=QuenorCorp\n"
                                               "BSSID=00:11:22:33:44:88\nSecurity=WPA2\nCipher=AES\n"));
        // The case name is also the profile name, so it must pass the name check: the first has
        // exactly 32 characters, and the checks test has 33 refused.
        ToClientPage(c.name);
        EXPECT_EQ(Items(Control<TComboBox>("cBoxClientCert")), c.listed);
        Next();
        EXPECT_EQ(TakeMessages(),
                  c.refused ? std::vector<std::string>{UIStr(STR_CHECKRULE5)} : std::vector<std::string>{});
        const std::vector<std::string> journal = Journal();
        EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), [&](const std::string &l) {
            // The text searched for stops after the path, leaving open whatever the journal line
            // says next.
            return l.find("CertificateSkipped(\"" + (store / "damaged.pem").string()) != std::string::npos;
        })) << "the damaged file is reported";
        // The forms go before the next round starts the program again on a changed store.
        Application->DestroyForms();
    }
}

} // namespace
