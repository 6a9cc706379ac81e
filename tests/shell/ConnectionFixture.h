#pragma once
// The program's windows in this process on a world of the test's own (its
// scenario, journal, registry store and runtime folder), with the main
// window's own timers stopped so that every queue request is the test's.
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ExtCtrls.h"
#include "sdk/QnWLAPI.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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

// Message boxes are recorded and answered with OK.
struct RecordedBoxes : TDialogHook {
    std::vector<std::string> texts;
    int MessageBox(const String &text, const String &, TMsgDlgType, TMsgDlgButtons) override
    {
        texts.push_back(text);
        return mrOk;
    }
};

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

class ConnectionWorld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the program's windows on the scenario's world.
    void Start(const std::string &scenario);

    std::string JournalPath() const { return (dir / "journal.txt").string(); }
    // Journal lines that start with `call` ("QNWL_SetWLANProfile(").
    std::vector<std::string> Calls(const std::string &call) const;
    // The profile names QNWL_SetWLANProfile was given, in order.
    std::vector<std::string> ConnectedNames() const;

    // Lets timers and posted messages run until pred holds.
    bool Pump(const std::function<bool()> &pred, std::chrono::milliseconds timeout = 10s);
    // Lets posted messages run for a short while.
    void Settle(std::chrono::milliseconds time = 100ms);
    // qnsimctl against this process's world; its exit code.
    int SimCtl(const std::vector<std::string> &args);
    // The world's link state (3: connected).
    ULONG LinkStatus() const;

    RecordedBoxes boxes;
    std::filesystem::path dir;

private:
    // A credential dialog nobody answers would hold the test in its loop:
    // after a while it is closed and the test fails.
    void CloseForgottenDialogs();
    TTimer *m_guard = nullptr;
    std::chrono::steady_clock::time_point m_shownSince[2];
};

} // namespace connection
