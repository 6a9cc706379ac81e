#pragma once
// The hardware radio switch turned off and on again sooner than the
// program's once-a-second radio poll can see it, bouncing, and slowly enough
// that the poll sees it: what the user had on the air is to be back on it
// after each, whichever way the program learnt that it went.
#include "tests/support/NamedCases.h"

#include <chrono>
#include <functional>
#include <string>

namespace directtest {

struct RadioBlip {
    const char *name;
    std::chrono::milliseconds off; // how long it stays off each time
    int times = 1;                 // off and on again, so many times in a row
    bool untilSeenOff = false;     // off until the program has seen it off
};
QN_CASE_PRINTS_ITS_NAME(RadioBlip)

inline const RadioBlip kRadioBlips[] = {
    {"OnAgainAtOnce", std::chrono::milliseconds(0)},
    {"OnAgainAfter300ms", std::chrono::milliseconds(300)},
    {"OnAgainAfter700ms", std::chrono::milliseconds(700)},
    {"OnAgainOnceThePollSawItOff", std::chrono::milliseconds(0), 1, true},
    {"SwitchBounce", std::chrono::milliseconds(0), 3},
};

// Moves the switch as the case says: `ctl` runs qnsimctl radio on|off,
// `run` lets the program run for a while, `waitSeenOff` until it has seen
// the radio off (failing the test when it never does).
inline void MoveTheSwitch(const RadioBlip &blip, const std::function<void(const std::string &)> &ctl,
                          const std::function<void(std::chrono::milliseconds)> &run,
                          const std::function<void()> &waitSeenOff)
{
    for (int i = 0; i < blip.times; ++i) {
        ctl("off");
        if (blip.untilSeenOff)
            waitSeenOff();
        if (blip.off.count() > 0)
            run(blip.off);
        ctl("on");
    }
}

} // namespace directtest
