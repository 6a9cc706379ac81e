#pragma once
// Windows and pages that a user reaches only under other settings than the
// ones in use. The tour pictures each of them in a pass of its own: a start
// of the program, in a process of its own, with those settings (or that
// simulated world), and names the settings in the picture's file name.
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qntour {

struct Key {
    const char *section;
    const char *key;
    const char *value;
};

// A window, or one page of it; no page: the window with all its pages.
struct Target {
    const char *form;
    const char *page;
};

struct Pass {
    const char *name;          // added to the pictures' names: "SupportCCX=1"
    std::vector<Key> settings; // keys of the program's settings file
    std::vector<Key> world;    // keys of the simulated world's scenario
    std::vector<Target> targets;
    // The targets are pictured by the tour as well: the pass shows them
    // again in another state.
    bool again = false;
};

const std::vector<Pass> &Passes();

// Whether the settings file and the scenario hold every key of the pass:
// then the settings in use reach its targets already.
bool Holds(const Pass &pass, const std::filesystem::path &settings, const std::filesystem::path &scenario);

// The pass a window or page (empty: the window itself) waits for, among
// `needed`; -1 when the settings in use reach it.
int PassOf(const std::set<int> &needed, const std::string &form, const std::string &page);

// What the pictures showed, by window and page names, and what did not fit
// or does not look as it is, each line once. A pass hands its share to the
// tour in a file.
struct Findings {
    std::set<std::string> windows, pages, messageBoxes;
    std::set<std::string> texts, outside, headers, bars, boxes, drawings, disabled, fields, gaps;
    std::set<std::string> untabbed, tabOrder;
    std::set<std::string> traps, inertFocus, endingFocus, unmarked, deadTabs, lostFocus, movedFocus;
    std::set<std::string> unreadable, frames;
    // Menu items a pick by the keys found doing nothing, and menus the keys did not open.
    std::set<std::string> idleMenuItems;
    int pictures = 0;
    int failures = 0;
    // The sets of lines, each with the word that names it in a pass's file.
    std::vector<std::pair<const char *, std::set<std::string> *>> Kinds();
};
bool WriteFindings(const std::filesystem::path &file, const Findings &found);
bool ReadFindings(const std::filesystem::path &file, Findings &found);

// Runs pass `index` as a process of this program in `folder` (a folder of
// the pass's own: its settings, store and runtime folders), pictures into
// `pictures`, and reads back what it found. False when it could not run or
// did not end in time.
bool RunPass(int index, const std::filesystem::path &folder, const std::filesystem::path &settings,
             const std::filesystem::path &scenario, const std::filesystem::path &pictures, Findings &found);

} // namespace qntour
