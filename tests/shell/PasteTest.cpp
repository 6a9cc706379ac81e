// Every key, pass phrase and password field of the program, in its window
// as a user opens it: a paste longer than the field is refused whole with
// the reason by the field, which keeps what it had and the focus, and a
// paste of the field's full length is taken. Most of them are masked, where
// a cut would not show.
#include "ProgramFixture.h"

#include "core/MenuHelpers.h"
#include "core/QnwlLib.h"
#include "platform/vcl/StdCtrls.h"
#include "shell/MainForm.h"
#include "station/PeapIdPwdForm.h"
#include "station/ProfileEditCodes.h"
#include "station/ProfileEditForm.h"
#include "tools/tour/WindowWalk.h"

#include <QClipboard>
#include <QGuiApplication>

// A namespace of its own: the test programs are built as one unit.
namespace pastetest {

using namespace std::chrono_literals;
using namespace profedit;

class Paste : public shelltest::ProgramTest {};

// The field of that name inside `root` (a window, or one of its pages).
TEdit *FieldNamed(TWinControl *root, const std::string &name)
{
    TEdit *found = nullptr;
    qntour::ForEachControl(root, [&](TControl *c) {
        if (!found && c->Name() == name)
            found = dynamic_cast<TEdit *>(c);
    });
    return found;
}

// Chooses an item of the list as a user does: the one carrying the code, or
// (byIndex) the one at that place.
void Choose(TWinControl *root, const char *list, int code, bool byIndex = false)
{
    TComboBox *combo = nullptr;
    qntour::ForEachControl(root, [&](TControl *c) {
        if (!combo && c->Name() == list)
            combo = dynamic_cast<TComboBox *>(c);
    });
    ASSERT_NE(combo, nullptr) << list;
    const int index = byIndex ? code : ComboFindItemData(combo, code);
    ASSERT_TRUE(index >= 0 && index < combo->Items->Count) << list << " offers no item " << code;
    combo->UserSelected(index);
}

// A new profile in the editor with this security, as the walk reaches its
// key and 802.1X pages.
std::function<void()> NewProfile(int auth, int encryption)
{
    return [=] {
        FormProfileEdit->m_bEditProfile = 0;
        FormProfileEdit->InitNewProfile("Pasted", "0");
        FormProfileEdit->m_bNewProfile = 1;
        FormProfileEdit->m_nAuthMode = auth;
        FormProfileEdit->m_nEncryption = encryption;
    };
}

TEST_F(Paste, EveryKeyAndPasswordFieldRefusesAPastePastItsLengthWithTheReason)
{
    struct Row {
        const char *name;
        const char *window;
        const char *page; // null: the window itself
        const char *field;
        int limit; // characters
        // The state that shows the field, before the window opens and after
        // its page does.
        std::function<void()> before;
        std::function<void(TWinControl *page)> after;
    };
    const auto nothing = [] {};
    const auto asOpened = [](TWinControl *) {};
    const Row rows[] = {
        {"WPA2-PSK key", "FormProfileEdit", "FrameProfileEditKey", "editPSKey", 64, NewProfile(AUTH_WPA2PSK, ENC_AES),
         asOpened},
        {"WAPI key", "FormProfileEdit", "FrameProfileEditKey", "editPSKey", 64, NewProfile(AUTH_WAPIPSK, ENC_SMS4),
         asOpened},
        {"WEP key in hexadecimal digits", "FormProfileEdit", "FrameProfileEditKey", "editWEPKey1", 26,
         NewProfile(AUTH_OPEN, ENC_WEP), asOpened},
        {"WEP key in characters", "FormProfileEdit", "FrameProfileEditKey", "editWEPKey1", 13,
         NewProfile(AUTH_OPEN, ENC_WEP), [](TWinControl *page) { Choose(page, "cboxWEPKeyFormat", 1); }},
        {"802.1X password", "FormProfileEdit", "FrameProfileEdit8021X", "editAuthenPassword", 100,
         NewProfile(AUTH_WPA2, ENC_AES), asOpened},
        {"PEAP sign-in password", "FormPeapIdPwd", nullptr, "editTunnelPassword", 100,
         [] { FormPeapIdPwd->m_pProfile->enumAuthenProtocol = 0; }, asOpened},
        {"password asked again", "FormInvalidIdPwd", nullptr, "editTunnelPassword", 100,
         [] { FormMain->m_nInvalidIdPwdReason = 1; }, asOpened},
        {"hidden network's key", "FormHiddenSsid", nullptr, "editPassword", 32, nothing, asOpened},
        {"soft access point's key", "FormExtendedAP", "FrameExtendedAPConfig", "editPSKKey", 64, nothing, asOpened},
        {"soft access point's first key", "FormExtendedAPIdPwd", nullptr, "editPSKKey", 64, nothing, asOpened},
        {"Wi-Fi Direct group owner's key", "FormWiFiDirectSetting", "FrameWiFiDirectSettingAutonomousGO",
         "editlPreshedKey", 64, nothing, asOpened},
        {"Hotspot 2.0 pass phrase", "FormHotSpot", "FrameHotSpotAddProfile", "editPassPhrase", 32, nothing,
         [](TWinControl *page) { Choose(page, "cBoxProfileType", 1, true); }},
        {"Hotspot 2.0 profile's password", "FormHotSpot", "FrameHotSpotAddProfile", "editPassword", 32, nothing,
         [](TWinControl *page) { Choose(page, "cBoxProfileType", 0, true); }},
        {"Hotspot 2.0 credential's password", "FormHotSpot", "FrameHotSpotAddCredential", "editPassword", 32, nothing,
         asOpened},
    };
    StartLinked();
    if (HasFatalFailure())
        return;
    // The soft access point's window stays open where its button shows.
    FormMain->m_bHideAPButton = 0;
    FormMain->ShoworHideSTAButton();
    const auto paste = [](TCustomForm *form, const std::string &clip) {
        QGuiApplication::clipboard()->setText(QString::fromUtf8(clip));
        shelltest::PressKey(form, Qt::Key_V, Qt::ControlModifier);
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TCustomForm *form = qntour::FormNamed(r.window);
        ASSERT_NE(form, nullptr) << r.window;
        r.before();
        form->Show();
        TWinControl *root = form;
        if (r.page) {
            TFrame *page = qntour::PageNamed(form, r.page);
            ASSERT_NE(page, nullptr) << r.page;
            if (!qntour::OpenPage(form, page))
                qntour::SwitchToPage(page);
            root = page;
        }
        r.after(root);
        TEdit *field = FieldNamed(root, r.field);
        ASSERT_NE(field, nullptr) << r.field;
        ASSERT_TRUE(Activate(form)) << "not activated";
        ASSERT_TRUE(qntour::Shown(field, form, qntour::PagesBehind(dynamic_cast<TFrame *>(root))))
            << "the field does not show";
        field->SetFocus();
        field->Text = "1234";

        paste(form, std::string(static_cast<size_t>(r.limit) + 1, '7'));
        EXPECT_EQ(std::string(field->Text), "1234") << "what the field had";
        EXPECT_EQ(std::string(FieldBalloonText(field)), "The pasted text does not fit: this field takes no more than " +
                                                            std::to_string(r.limit) +
                                                            " characters. Nothing was pasted.");
        EXPECT_EQ(form->FocusedControl(), field);

        shelltest::PressKey(form, Qt::Key_A, Qt::ControlModifier);
        paste(form, std::string(static_cast<size_t>(r.limit), '7'));
        EXPECT_EQ(std::string(field->Text), std::string(static_cast<size_t>(r.limit), '7')) << "the full length";
        EXPECT_EQ(std::string(FieldBalloonText(field)), "");
        field->Text = "";
        form->Hide();
    }
}

} // namespace pastetest
