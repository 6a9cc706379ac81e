// Profiles made in the editor connect on the simulated world: pre-shared
// key, PEAP, and TLS with a real client certificate and the server checked
// against the test CA.
#include "EditorFixture.h"

#include "core/QnwlLib.h"
#include "station/ProfileEditCodes.h"
#include "station/ProfileEditForm.h"
#include "tests/support/NamedCases.h"
#include "ui/MainWindow.h"

#include <functional>

using namespace edittest;
using namespace profedit;

namespace {

// One row ties the name used for both the test case and the profile to the choices made on the
// first two pages; fill is then called for pages after those two, so it has to tell them apart by
// name.
struct Made {
    const char *name;
    const char *ssid;
    int auth, encry;
    // Fills each page the walk shows.
    std::function<void(EditorTest &, const std::string &page)> fill;
};
QN_CASE_PRINTS_ITS_NAME(Made)

const Made kMade[] = {
    {"Wpa2Psk", "QuenorHome", AUTH_WPA2PSK, ENC_AES,
     [](EditorTest &t, const std::string &page) {
         // A page that is not matched gets no input, so the walk relies on Next accepting it with
         // its defaults.
         if (page == "FrameProfileEditKey")
             t.Type("editPSKey", "quenor-home-2026");
     }},
    {"Peap", "QuenorCorp", AUTH_WPA2, ENC_AES,
     [](EditorTest &t, const std::string &page) {
         if (page == "FrameProfileEdit8021X") {
             t.Choose("cBoxEAPMethod", EAP_PEAP);
             t.Type("editAuthenID", "alice");
             t.Type("editAuthenPassword", "alice-pass");
         }
     }},
    {"Tls", "QuenorCorp", AUTH_WPA2, ENC_AES,
     [](EditorTest &t, const std::string &page) {
         if (page == "FrameProfileEdit8021X") {
             t.Choose("cBoxEAPMethod", EAP_TLS);
             t.Type("editAuthenID", "carol");
         } else if (page == "FrameProfileEditClientCert") {
             // The first certificate of the user's store: carol's valid one.
             ASSERT_EQ(std::string(t.Control<TComboBox>("cBoxClientCert")->Text), "carol@quenor.example");
         } else if (page == "FrameProfileEditServerCert") {
             t.Control<TCheckBox>("chBoxEnableServerCert")->UserToggled();
             t.Control<TComboBox>("cBoxServerCert")->UserSelected(1);
         }
     }},
};

class EditorConnect : public EditorTest, public ::testing::WithParamInterface<Made> {};

TEST_P(EditorConnect, TheStoredProfileConnects)
{
    const Made &m = GetParam();
    StartWorld(EditorScenario(51));
    OpenNew(m.name);
    Type("cboxSSID", m.ssid);
    Next();
    Choose("cboxAuthentication", m.auth);
    Choose("cboxEncryption", m.encry);
    // The step limit turns a page that refuses Next into a failure at the check below instead of
    // an endless loop. Next comes first in the body because the Security page is already filled
    // in.
    for (int step = 0; step < 8 && Open(); ++step) {
        Next();
        // Next may have ended the walk, so a page is filled only while the editor is still open.
        if (Open())
            m.fill(*this, Page());
        // An ASSERT inside fill returns from the lambda alone; without this check the walk would
        // go on after a fatal failure.
        if (HasFatalFailure())
            return;
    }
    ASSERT_FALSE(Open());
    ASSERT_TRUE(TakeMessages().empty());

    WLANPROFILE stored{};
    ASSERT_TRUE(Stored(m.name, stored));
    IMainWindow *main = MainWindow();
    ASSERT_NE(main, nullptr);
    // The action carries the profile as a plain address, and stored stays in scope through the
    // wait below.
    main->InsertAction(ACTION_PROFILE, reinterpret_cast<uintptr_t>(&stored));
    ASSERT_TRUE(Pump([&] {
        const WLAN_STATUS st = WorldStatus();
        // The SSID is a counted byte array, so the string is built from its length and not up to a
        // terminator. Comparing it as well rules out a connection to another network.
        return st.status == QnStatus_Connected &&
               std::string(reinterpret_cast<const char *>(st.ssid.Ssid), st.ssid.SsidLength) == m.ssid;
    })) << "the world never connected with the stored profile";
}

INSTANTIATE_TEST_SUITE_P(Securities, EditorConnect, ::testing::ValuesIn(kMade), testsupport::CaseName{});

} // namespace
