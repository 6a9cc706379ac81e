#pragma once
// The tour's Wi-Fi Display sessions: one in each role, played through the
// program's windows as a user plays them, with a simulated display device in
// a process of its own. Each runs on a loopback address of the tour's own,
// so a program running beside the tour (on 127.0.0.1:7236) is never in the
// way, and each prints one line saying how it went.
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

class TCustomForm;

namespace qntour {

// What the sessions use of the tour.
struct SessionTour {
    // Pictures a window, or the whole screen, under a name.
    std::function<bool(TCustomForm *form, const std::string &name)> save;
    std::function<bool(const std::string &name)> saveScreen;
    // Counts a step that went wrong.
    std::function<void()> fail;
    // Modal windows the session answers itself instead of the tour's OK.
    std::set<TCustomForm *> *answeredBySession = nullptr;
};

// Writes the tour's world into its folder (the scenario in use with the
// tour's own addresses) and has the program use it; called before the
// program starts. False, with a line on standard error, when it cannot be
// written: the sessions then run on the scenario's own addresses.
bool PrepareSessionWorld(const std::filesystem::path &folder);
// Removes what PrepareSessionWorld wrote.
void RemoveSessionWorld();

// The source session (this computer streams to the television over TDLS),
// then the sink session (it shows the phone's stream over TDLS).
void PlaySessions(const SessionTour &tour);

} // namespace qntour
