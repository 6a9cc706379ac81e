#pragma once
// The program's windows in this process on a world of the test's own: its
// scenario, journal, registry store and runtime folder, qnsimctl against it,
// and the message box and soft-AP dialog answered as they come up.
#include "platform/vcl/ExtCtrls.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace modes {

using namespace std::chrono_literals;

// "[World]\nWinOS=..\n" + extra world keys, one adapter (+ its extra keys).
std::string Scenario(int winOS, const std::string &world = "", const std::string &adapter = "",
                     const std::string &rest = "");

class AdapterWorld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the program's windows on the scenario's world.
    void Start(const std::string &scenario);

    std::string JournalPath() const { return (dir / "journal.txt").string(); }
    std::vector<std::string> Journal() const;
    // Journal lines from `from` on that start with `call` ("QNWL_Release(").
    std::vector<std::string> Calls(const std::string &call, size_t from = 0) const;
    size_t Mark() const { return Journal().size(); }

    // Lets timers and posted messages run until pred holds.
    bool Pump(const std::function<bool()> &pred, std::chrono::milliseconds timeout = 10s);
    // Lets posted messages run for a short while.
    void Settle(std::chrono::milliseconds time = 100ms);

    // qnsimctl against this process's world; its exit code.
    int SimCtl(const std::vector<std::string> &args);

    // The arguments QnUIReLaunch was started with, one entry per start.
    std::vector<std::vector<std::string>> Relaunches() const;
    bool WaitForRelaunches(size_t count, std::chrono::milliseconds timeout = 10s) const;

    // The texts of the message boxes shown so far (each answered with OK).
    std::vector<std::string> messages;
    // How the soft-AP settings dialog is answered, and how often it came up.
    int softApAnswer = 2;
    int softApShown = 0;

    std::filesystem::path dir;

private:
    void AnswerModals();
    TTimer *m_answer = nullptr;
};

} // namespace modes
