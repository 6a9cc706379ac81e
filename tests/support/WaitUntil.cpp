/*
 * Polls a condition against a deadline on the steady clock, which setting the system's time does
 * not move.
 */
#include "tests/support/WaitUntil.h"

#include <thread>

namespace testsupport {

bool WaitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout, const WaitOptions &options)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Read before the look: one that began in time and failed is followed by another.
        const bool late = std::chrono::steady_clock::now() >= end;
        if (options.between)
            options.between();
        if (done())
            return true;
        if (late)
            return false;
        if (options.poll.count() > 0)
            std::this_thread::sleep_for(options.poll);
    }
}

} // namespace testsupport
