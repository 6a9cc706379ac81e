#pragma once
// The program's windows in this process with the program's own message box
// and the soft-AP dialog answered as they come up, and a recorder standing
// in for QnUIReLaunch.
#include "ProgramFixture.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace modes {

using namespace std::chrono_literals;

// "[World]\nWinOS=..\n" + extra world keys, one adapter (+ its extra keys).
std::string Scenario(int winOS, const std::string &world = "", const std::string &adapter = "",
                     const std::string &rest = "");

class AdapterWorld : public shelltest::ProgramTest {
protected:
    // The program's own message boxes are answered here; the class library's
    // are left to the platform.
    AdapterWorld() { recordBoxes = false; }

    void SetUp() override;
    void TearDown() override;

    // Creates the program's windows on the scenario's world.
    void Start(const std::string &scenario);

    // The arguments QnUIReLaunch was started with, one entry per start.
    std::vector<std::vector<std::string>> Relaunches() const;
    bool WaitForRelaunches(size_t count, std::chrono::milliseconds timeout = 10s) const;

    // The texts of the message boxes shown so far (each answered with OK).
    std::vector<std::string> messages;
    // How the soft-AP settings dialog is answered, and how often it came up.
    // `softApFill`, when set, answers it instead, as a user does (typing and
    // pressing a button).
    int softApAnswer = 2;
    int softApShown = 0;
    std::function<void()> softApFill;

private:
    void AnswerModals();
};

} // namespace modes
