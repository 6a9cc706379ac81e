#include "sim/world/World.h"

#include "platform/win32/Ini.h"
#include "platform/win32/Paths.h"

#include <cstdlib>
#include <deque>
#include <map>
#include <memory>

namespace sim {

namespace {

constexpr const char *kSection = "World";
// Room for a long Omit list: every entry point of the three libraries.
constexpr DWORD kOmitBufferSize = 64 * 1024;

std::string_view Trim(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::vector<std::string> SplitNames(std::string_view list)
{
    std::vector<std::string> names;
    while (!list.empty()) {
        const size_t comma = list.find(',');
        const std::string_view item = Trim(list.substr(0, comma));
        if (!item.empty())
            names.emplace_back(item);
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return names;
}

std::string ResolveScenarioPath()
{
    const char *env = std::getenv("QNSIM_SCENARIO");
    if (env && *env)
        return env;
    const std::string dir = QnExeDir();
    return dir.empty() ? std::string() : dir + "QnSim.ini";
}

} // namespace

World &World::Instance()
{
    static World world;
    return world;
}

World::World()
{
    Load();
}

void World::Reload()
{
    Load();
}

void World::Load()
{
    const std::string path = ResolveScenarioPath();
    int winOS = kDefaultWinOS;
    int winType = kDefaultWinType;
    std::vector<std::string> omitted;
    if (!path.empty()) {
        winOS = static_cast<int>(GetPrivateProfileIntA(kSection, "WinOS", kDefaultWinOS, path.c_str()));
        winType = static_cast<int>(GetPrivateProfileIntA(kSection, "WinType", kDefaultWinType, path.c_str()));
        auto buffer = std::make_unique<char[]>(kOmitBufferSize);
        const DWORD n = GetPrivateProfileStringA(kSection, "Omit", "", buffer.get(), kOmitBufferSize, path.c_str());
        omitted = SplitNames(std::string_view(buffer.get(), n));
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scenarioPath = path;
    m_winOS = winOS;
    m_winType = winType;
    m_omitted = std::move(omitted);
    ++m_generation;
}

std::string World::ScenarioPath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_scenarioPath;
}

int World::WinOS() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_winOS;
}

int World::WinType() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_winType;
}

bool World::IsOmitted(std::string_view entryPoint) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const std::string &name : m_omitted)
        if (name == entryPoint)
            return true;
    return false;
}

unsigned World::Generation() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_generation;
}

const char *const *AbsentExports(std::span<const char *const> ownNames)
{
    // The module loader walks a returned list after the call, possibly while
    // another thread asks again, so lists are kept, never freed or reused.
    struct Cached {
        unsigned generation;
        const std::vector<const char *> *list;
    };
    static std::mutex mutex;
    static std::deque<std::vector<const char *>> lists;
    static std::map<const char *const *, Cached> cache;

    World &world = World::Instance();
    const unsigned generation = world.Generation();
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(ownNames.data());
    if (it != cache.end() && it->second.generation == generation)
        return it->second.list->data();
    std::vector<const char *> &list = lists.emplace_back();
    for (const char *name : ownNames)
        if (name && world.IsOmitted(name))
            list.push_back(name);
    list.push_back(nullptr);
    cache[ownNames.data()] = Cached {generation, &list};
    return list.data();
}

} // namespace sim
