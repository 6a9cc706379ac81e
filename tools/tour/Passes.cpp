/*
 * Holds the table of extra program starts and runs one of them as a child process. A pass is known
 * by its index in that table: PassOf returns it, and RunPass hands it to the child on the command
 * line. RunPass writes changed copies of the settings and, where needed, of the scenario, starts
 * this program on them and waits for its end. The results come back through a text file of lines
 * made of a kind and a text, with one list of kinds shared by WriteFindings and ReadFindings.
 */
#include "tools/tour/Passes.h"

#include "core/Settings.h"
#include "platform/win32/Paths.h"
#include "tools/tour/IniText.h"

#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>
#include <thread>

extern char **environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace qntour {

namespace {

// A pass starts the program, waits for its link and pictures a few windows;
// far less than this on a busy machine.
constexpr auto kPassTime = 240s;

} // namespace

// Built at the first call and kept, so references into it stay good. The position is the pass's
// identity, counted from 0: "WinOS=21" is 10.
const std::vector<Pass> &Passes()
{
    // The switches and the simulated Windows version that decide whether a
    // user can reach the window or page. The advanced window's wireless page
    // is reached under no settings: no pass pictures it.
    static const std::vector<Pass> passes = {
        {"SupportCCX=1", {{"Advance", "SupportCCX", "1"}}, {}, {{"FormAdvanced", "FrameAdvancedCCX"}}},
        {"SupportWMM=1", {{"Advance", "SupportWMM", "1"}}, {}, {{"FormAdvanced", "FrameAdvancedWMM"}}},
        {"ShowTestDialog=1",
         {{"Advance", "ShowTestDialog", "1"}},
         {},
         {{"FormAdvanced", "FrameAdvancedTest"}, {"FormMFPTest", nullptr}, {"Form80211nSetting", nullptr}}},
        {"ProfAdvPage=1", {{"Profile", "ProfAdvPage", "1"}}, {}, {{"FormProfileEdit", "FrameProfileEditAdvanced"}}},
        {"ExternalRegistrar=1",
         {{"WPS", "ExternalRegistrar", "1"}},
         {},
         {{"FormProfileEdit", "FrameProfileEditExtregWPSProfile"}}},
        {"ExternalRegistrar=1-EnrolleeInfoDialog=1",
         {{"WPS", "ExternalRegistrar", "1"}, {"WPS", "EnrolleeInfoDialog", "1"}},
         {},
         {{"FormSelEnrollee", nullptr}}},
        {"WPS2WiFiTestDialog=1", {{"WPS", "WPS2WiFiTestDialog", "1"}}, {}, {{"FormWPS20WiFiTestBed", nullptr}}},
        {"HS20SIGMA=1", {{"Settings", "HS20SIGMA", "1"}}, {}, {{"FormHotSpot", "FrameHotSpotSigma"}}},
        {"SupportAdvanceSettings=1",
         {{"WiFiDirect", "SupportAdvanceSettings", "1"}},
         {},
         {{"FormWiFiDirectSetting", "FrameWiFiDirectSettingAdvanced"}}},
        // Linked to an ad hoc network, the WMM tab shows and cannot open its
        // page (WPA-None ad hoc joins on the XP family only).
        {"SupportWMM=1-AdHoc",
         {{"Advance", "SupportWMM", "1"}},
         {{"World", "WinOS", "21"},
          {"Profile.Home", "Active", "0"},
          // The XP family joins the first profile of its list in range:
          // the tour's first profile becomes the ad hoc one.
          {"Profile.Office", "SSID", "GameNight"},
          {"Profile.Office", "Mode", "AdHoc"},
          {"Profile.Office", "Security", "WPANone"},
          {"Profile.Office", "Cipher", "TKIP"},
          {"Profile.Office", "Key", "game-night-key"},
          {"Profile.Office", "Active", "1"}},
         {{"FormAdvanced", "FrameAdvancedCertManagement"}},
         true},
        // The editor goes to its EAP-FAST page on the XP family only.
        {"WinOS=21", {}, {{"World", "WinOS", "21"}}, {{"FormProfileEdit", "FrameProfileEditEAPFast"}}},
    };
    return passes;
}

// A key missing from its file reads as empty text and so does not match. An empty list holds by
// itself: "SupportCCX=1" has no world keys, so the settings file alone decides.
bool Holds(const Pass &pass, const fs::path &settings, const fs::path &scenario)
{
    const auto holds = [](const std::vector<Key> &keys, const fs::path &file) {
        const SettingsFile ini(file.string());
        for (const Key &k : keys)
            if (ini.Str(k.section, k.key, "") != k.value)
                return false;
        return true;
    };
    return holds(pass.settings, settings) && holds(pass.world, scenario);
}

// The set is ordered, so the lowest fitting index wins. A target without a page fits whatever page
// is asked for: "FormMFPTest" gives 2 if 2 is needed. Passes marked `again` are skipped, since the
// settings in use reach their targets too.
int PassOf(const std::set<int> &needed, const std::string &form, const std::string &page)
{
    for (int index : needed) {
        if (Passes()[static_cast<size_t>(index)].again)
            continue;
        for (const Target &t : Passes()[static_cast<size_t>(index)].targets)
            if (form == t.form && (!t.page || page == t.page))
                return index;
    }
    return -1;
}

// The pointers lead into this object and are good no longer than it is. A word here must hold no
// blank, because the reader splits a line at its first one, and must not be "pictures" or
// "failures", which name the counts.
std::vector<std::pair<const char *, std::set<std::string> *>> Findings::Kinds()
{
    return {{"window", &windows},
            {"page", &pages},
            {"message-box", &messageBoxes},
            {"text", &texts},
            {"outside", &outside},
            {"header", &headers},
            {"bar", &bars},
            {"box", &boxes},
            {"drawing", &drawings},
            {"disabled", &disabled},
            {"field", &fields},
            {"gap", &gaps},
            {"untabbed", &untabbed},
            {"tab-order", &tabOrder},
            {"trap", &traps},
            {"inert-focus", &inertFocus},
            {"ending-focus", &endingFocus},
            {"unmarked", &unmarked},
            {"dead-tab", &deadTabs},
            {"lost-focus", &lostFocus},
            {"moved-focus", &movedFocus},
            {"unreadable", &unreadable},
            {"frame", &frames},
            {"idle-menu-item", &idleMenuItems}};
}

bool WriteFindings(const fs::path &file, const Findings &found)
{
    std::ofstream out(file);
    // Kinds() hands out pointers for writing and is not const, hence the copy.
    Findings lines = found;
    for (const auto &[kind, set] : lines.Kinds())
        for (const std::string &line : *set)
            out << kind << ' ' << line << '\n';
    // The failures line stays last: the reader takes it as the sign that the file was written to
    // its end.
    out << "pictures " << found.pictures << '\n' << "failures " << found.failures << '\n';
    // Flushed before the state is looked at, so that a write failing late still gives false.
    out.flush();
    return static_cast<bool>(out);
}

// Adds the lines to the sets already in `found` but replaces its two counts. A file that cannot be
// opened yields no lines and gives false.
bool ReadFindings(const fs::path &file, Findings &found)
{
    std::ifstream in(file);
    bool complete = false;
    const auto kinds = found.Kinds();
    for (std::string line; std::getline(in, line);) {
        const size_t blank = line.find(' ');
        if (blank == std::string::npos)
            continue;
        // Only the first blank splits: "trap Tab stays on X" becomes kind "trap" and text "Tab
        // stays on X".
        const std::string kind = line.substr(0, blank), text = line.substr(blank + 1);
        for (const auto &[name, lines] : kinds)
            if (kind == name)
                lines->insert(text);
        if (kind == "pictures") {
            found.pictures = std::atoi(text.c_str());
        } else if (kind == "failures") {
            found.failures = std::atoi(text.c_str());
            complete = true;
        }
    }
    return complete;
}

// `index` must be a valid position in Passes(). False does not mean that `found` is untouched: a
// child that wrote its findings but exited with a status other than 0 has them merged all the
// same.
bool RunPass(int index, const fs::path &folder, const fs::path &settings, const fs::path &scenario,
             const fs::path &pictures, Findings &found)
{
    const Pass &pass = Passes()[static_cast<size_t>(index)];
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The program's start as a user's first: a store of its own, and a
    // runtime folder of its own (private, as the program wants it).
    const fs::path config = folder / "config", runtime = folder / "run";
    fs::create_directories(config, ec);
    // mkdir also fails on a folder that exists, so each run needs a fresh `folder`.
    if (::mkdir(runtime.c_str(), 0700) != 0) {
        std::fprintf(stderr, "tour: pass %s: no runtime folder in %s\n", pass.name, folder.c_str());
        return false;
    }
    std::vector<std::string> lines;
    const fs::path passSettings = folder / "QnUI.ini", passScenario = folder / "world.ini";
    // Settings that cannot be read count as empty, and the pass's keys then stand alone. A
    // scenario that has to be changed must be readable.
    if (!ReadLines(settings, lines))
        lines.clear();
    for (const Key &k : pass.settings)
        SetKey(lines, k.section, k.key, k.value);
    bool written = WriteLines(passSettings, lines);
    fs::path world = scenario;
    if (!pass.world.empty()) {
        written = written && ReadLines(scenario, lines);
        for (const Key &k : pass.world)
            SetKey(lines, k.section, k.key, k.value);
        written = written && WriteLines(passScenario, lines);
        world = passScenario;
    }
    if (!written) {
        std::fprintf(stderr, "tour: pass %s: cannot write its settings into %s\n", pass.name, folder.c_str());
        return false;
    }

    const fs::path findings = folder / "findings";
    std::vector<std::string> args = {QnExePath(),  pictures.string(),     "--pass",     std::to_string(index),
                                     "--settings", passSettings.string(), "--findings", findings.string()};
    std::vector<std::string> env;
    // The inherited values are dropped, not just followed by new ones: with a name there twice, a
    // lookup may find the old one.
    for (char **e = environ; *e; ++e) {
        const std::string_view v(*e);
        if (!v.starts_with("XDG_CONFIG_HOME=") && !v.starts_with("XDG_RUNTIME_DIR=") &&
            !v.starts_with("QNSIM_SCENARIO="))
            env.emplace_back(*e);
    }
    env.push_back("XDG_CONFIG_HOME=" + config.string());
    env.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    // Without a scenario the variable is left out altogether.
    if (!world.empty())
        env.push_back("QNSIM_SCENARIO=" + world.string());
    // These point into the strings of args and env, which must not change or go away before the
    // spawn. Both arrays end with a null pointer.
    std::vector<char *> argv, envp;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    // Returns an error number, not -1, and takes argv[0] as a path without searching PATH.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
        std::fprintf(stderr, "tour: pass %s: cannot start %s\n", pass.name, argv[0]);
        return false;
    }
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + kPassTime;
    pid_t ended = 0;
    // With WNOHANG, 0 means that the child still runs, so this looks every 50 ms until the time is
    // up.
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(50ms);
    if (ended != pid) {
        kill(pid, SIGKILL);
        // Waits once more so that the killed child leaves no zombie.
        waitpid(pid, &status, 0);
        std::fprintf(stderr, "tour: pass %s did not end in %lld s\n", pass.name,
                     static_cast<long long>(kPassTime.count()));
        return false;
    }
    if (!ReadFindings(findings, found)) {
        std::fprintf(stderr, "tour: pass %s ended without its findings\n", pass.name);
        return false;
    }
    // A child ended by a signal has no exit status and counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace qntour
