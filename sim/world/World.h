#pragma once
// The simulated world: one object per process, shared by the stand-in
// libraries, described by a scenario file.
//
// The scenario is QNSIM_SCENARIO when that is set, else QnSim.ini beside the
// executable; a missing file gives the defaults. It is an INI file:
//   [World]
//   WinOS=51     Windows version code QNWL_GetWinOS answers
//   WinType=51   Windows edition code QNWL_GetWinType answers; any value but
//                14 (Starter) and 31 is a full edition
//   Omit=QNWL_GetWinType, HS20_Init
//                entry points the stand-ins leave out (each library takes
//                the names of its own list)
#include <cstddef>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class World {
public:
    static constexpr int kDefaultWinOS = 51;
    static constexpr int kDefaultWinType = 51;

    // Created, and the scenario read, on first use.
    static World &Instance();

    // Reads the scenario again (QNSIM_SCENARIO is looked up anew).
    void Reload();

    std::string ScenarioPath() const;
    int WinOS() const;
    int WinType() const;
    bool IsOmitted(std::string_view entryPoint) const;

    // Changes with every Reload, so derived answers know when to refresh.
    unsigned Generation() const;

    World(const World &) = delete;
    World &operator=(const World &) = delete;

private:
    World();
    void Load();

    mutable std::mutex m_mutex;
    std::string m_scenarioPath;
    int m_winOS = kDefaultWinOS;
    int m_winType = kDefaultWinType;
    std::vector<std::string> m_omitted;
    unsigned m_generation = 0;
};

// The answer of a stand-in's QnAbsentExports: the names of its own list
// (ownNames, a static array of the stand-in) that the scenario omits, as a
// null-terminated list. The list stays valid for the life of the process.
const char *const *AbsentExports(std::span<const char *const> ownNames);

} // namespace sim
