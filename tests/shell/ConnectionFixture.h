#pragma once
// The program's windows in this process with the main window's own timers
// stopped, so that every queue request is the test's, and the credential
// dialogs answered by the test.
#include "ProgramFixture.h"

#include "platform/vcl/Forms.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace connection {

using namespace std::chrono_literals;

// A world of one adapter on the given Windows version, fast timings, and the
// access points and profiles of `rest`.
std::string Scenario(int winOS, const std::string &rest = "", const std::string &timing = "");

// Profiles built by the test, as a requester would hand them to the queue.
WLANPROFILE PskProfile(const char *name, const char *ssid);
// PEAP with a generic-token-card inner method and a soft-token password.
WLANPROFILE SoftTokenProfile(const char *name, const char *ssid);

// Answers a modal window from inside its own loop: each time `form` shows,
// `answer` runs once with the number of that showing (1 for the first).
class DialogAnswerer {
public:
    DialogAnswerer(TCustomForm *form, std::function<void(int)> answer);
    int Showings() const { return m_showings; }

private:
    TCustomForm *m_form;
    std::function<void(int)> m_answer;
    TTimer m_timer;
    bool m_answered = false;
    bool m_ticked = false;
    int m_showings = 0;
};

class ConnectionWorld : public shelltest::ProgramTest {
protected:
    // Creates the program's windows on the scenario's world with the main
    // window's own timers stopped.
    void Start(const std::string &scenario);

    // The profile names QNWL_SetWLANProfile was given, in order.
    std::vector<std::string> ConnectedNames() const;
    // The world's link state (3: connected).
    ULONG LinkStatus() const { return WorldStatus().status; }

private:
    // A credential dialog nobody answers would hold the test in its loop:
    // after a while it is closed and the test fails.
    void CloseForgottenDialogs();
    std::chrono::steady_clock::time_point m_shownSince[2];
};

} // namespace connection
