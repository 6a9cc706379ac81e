#pragma once
// Waiting for a condition with a time-out: the one poll loop of the tests.
#include <chrono>
#include <functional>

namespace testsupport {

struct WaitOptions {
    // Sleep between two looks; zero for none (when `between` waits itself).
    std::chrono::milliseconds poll{5};
    // Runs before each look: an event loop that must go on serving, the
    // window messages to dispatch.
    std::function<void()> between{};
};

// Looks at `done` until it holds or `timeout` has passed; true when it held.
// The last look comes after the time-out, so a condition that became true
// while the machine was busy still counts.
bool WaitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout, const WaitOptions &options = {});

} // namespace testsupport
