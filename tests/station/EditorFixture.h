#pragma once
// The program's windows on a world of the test's own, with the profile
// editor driven as a user drives it: its controls found by name, lists
// chosen by the codes their items carry, Next and Back pressed, and message
// boxes answered (their texts kept).
#include "tests/shell/ProgramFixture.h"

#include "platform/vcl/StdCtrls.h"
#include "sdk/QnWLAPI.h"

#include <filesystem>
#include <string>
#include <vector>

class TFormProfileEdit;

namespace edittest {

// The shipped certificate stores.
std::filesystem::path CertificateStores();

// A world at the given Windows version with the shipped certificate stores
// and the office, home and WAPI networks; `rest` adds sections.
std::string EditorScenario(int winOS, const std::string &rest = {});

class EditorTest : public shelltest::ProgramTest {
protected:
    void SetUp() override;

public:
    // The driving helpers are open to the case tables.

    // Starts the program on the scenario, with the settings the tests rely on.
    void StartWorld(const std::string &scenario);
    // Starts it (again) on the scenario with `settings` as they are; a
    // restart answers message boxes as the first start does.
    void StartProgram(const std::string &scenario);

    TFormProfileEdit &Editor();
    // The entry paths as the profile list and the site survey open the editor.
    void OpenNew(const std::string &name);
    void OpenEdit(const std::string &storedName);
    void OpenFromSurvey(const std::string &ssid, int securityClass, int secured, const std::string &cipher);

    // The name of the page in front.
    std::string Page();
    bool Open();
    // Presses Next (or Back); the message boxes it shows are answered.
    void Next();
    void Back();
    // Texts of the message boxes shown since the last call.
    std::vector<std::string> TakeMessages();

    // A control of the editor by name.
    template <class T>
    T *Control(const char *name)
    {
        return dynamic_cast<T *>(FindByName(name));
    }
    // Chooses the item carrying the code, as a user does.
    void Choose(const char *list, int code);
    void Type(const char *edit, const std::string &text);
    // Fills the key page or the 802.1X page in front as a network of this
    // encryption and EAP method needs (inner < 0: none chosen): a WEP key and
    // a passphrase, or the method, its inner one and an identity with its
    // password. Other pages are left as they are.
    void FillSecrets(int encry, int method, int inner);

    // The stored profile of that name, as the library gives it.
    bool Stored(const std::string &name, WLANPROFILE &profile);

    std::vector<std::string> m_messages;

private:
    TComponent *FindByName(const char *name);
    void AnswerMessageBoxes();
};

} // namespace edittest
