/*
 * Keeps the simulated world's single state and the thread that moves it on. Load builds the state
 * from the scenario, the stored driver mode and the Load functions of the soft access point, Wi-Fi
 * Direct and Wi-Fi Display, and later steps are queued with Schedule and run one by one by
 * WorkerLoop. m_mutex guards the state, m_taskMutex the queue and m_deliveryMutex the handing out
 * of call-backs and messages, which happens with the state unlocked. The same object answers the
 * platform's questions about adapters, neighbours and services, and Store keeps values in the
 * registry between runs.
 */
#include "sim/world/World.h"

#include "sim/world/Wfd.h"

#include "platform/win32/Notify.h"
#include "platform/win32/Paths.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"
#include "sim/world/ControlProtocol.h"
#include "sim/world/Journal.h"
#include "sim/world/P2p.h"
#include "sim/world/Profiles.h"
#include "sim/world/SoftAp.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <unistd.h>

namespace sim {

namespace {

// The scenario's path; `named` when QNSIM_SCENARIO gave it, whose file must
// then be there (only the one beside the program may be left out).
std::string ResolveScenarioPath(bool &named)
{
    const char *env = std::getenv("QNSIM_SCENARIO");
    // A variable that is set but empty counts as not given.
    named = env && *env;
    if (named)
        return env;
    const std::string dir = QnExeDir();
    // The name is appended without a separator, so the directory has to end in one. An empty path
    // makes Load use a default scenario without reading a file.
    return dir.empty() ? std::string() : dir + "QnSim.ini";
}

// The device-interface class a network adapter is announced by: the NDIS
// LAN class, which the utility registers for.
constexpr GUID kNdisLanClass = {0xAD498944, 0x762F, 0x11D0, {0x8D, 0xCB, 0x00, 0xC0, 0x4F, 0xC3, 0x35, 0x8C}};

// Reading does not create the key, so a key that is absent simply yields null; writing creates it.
// The caller closes what it gets.
HKEY OpenLibraryKey(bool write)
{
    HKEY key = nullptr;
    const LONG rc =
        write ? RegCreateKeyExA(HKEY_CURRENT_USER, Store::kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
              : RegOpenKeyExA(HKEY_CURRENT_USER, Store::kKey, 0, KEY_READ, &key);
    return rc == ERROR_SUCCESS ? key : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Store

namespace Store {

bool GetDword(const char *name, DWORD &value)
{
    HKEY key = OpenLibraryKey(false);
    if (!key)
        return false;
    DWORD type = 0, v = 0, size = sizeof v;
    const LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(&v), &size);
    RegCloseKey(key);
    // The caller's value is written only after these checks, so a default put there beforehand
    // survives a missing value or one of another type. UpdateDword depends on this.
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof v)
        return false;
    value = v;
    return true;
}

void SetDword(const char *name, DWORD value)
{
    SetRaw(name, REG_DWORD, &value, sizeof value);
}

// A missing value counts as 0, so updating an absent one to 0 writes nothing.
void UpdateDword(const char *name, DWORD value)
{
    DWORD now = 0;
    GetDword(name, now);
    if (now != value)
        SetDword(name, value);
}

bool GetString(const char *name, std::string &value)
{
    HKEY key = OpenLibraryKey(false);
    if (!key)
        return false;
    DWORD type = 0, size = 0;
    LONG rc = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS || type != REG_SZ || size > 65536) {
        RegCloseKey(key);
        return false;
    }
    // One byte more than the stored size, all zeros, so the text is terminated even if the stored
    // value was not.
    std::string buf(size + 1, '\0');
    rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(buf.data()), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return false;
    // The stored size includes the terminator, so "abc" occupies 4 bytes and comes back as 3
    // characters. Text after an embedded null is cut off.
    value.assign(buf.c_str(), strnlen(buf.c_str(), size));
    return true;
}

void SetString(const char *name, std::string_view value)
{
    // A string_view need not end in a null, so the text is copied to get one; the + 1 below stores
    // it with the value.
    const std::string text(value);
    SetRaw(name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

bool GetBlob(const char *name, void *data, size_t size)
{
    HKEY key = OpenLibraryKey(false);
    if (!key)
        return false;
    DWORD type = 0, got = 0;
    LONG rc = RegQueryValueExA(key, name, nullptr, &type, nullptr, &got);
    // The size must match exactly, so a record stored with another length is refused here before
    // any of it reaches the caller's buffer.
    if (rc != ERROR_SUCCESS || got != size) {
        RegCloseKey(key);
        return false;
    }
    rc = RegQueryValueExA(key, name, nullptr, &type, static_cast<BYTE *>(data), &got);
    RegCloseKey(key);
    // The size is compared again because the value may have changed between the two queries.
    return rc == ERROR_SUCCESS && got == size;
}

void SetBlob(const char *name, const void *data, size_t size)
{
    SetRaw(name, REG_BINARY, data, static_cast<DWORD>(size));
}

void SetRaw(const char *name, DWORD type, const void *data, DWORD size)
{
    HKEY key = OpenLibraryKey(true);
    if (!key)
        return;
    RegSetValueExA(key, name, 0, type, static_cast<const BYTE *>(data), size);
    RegCloseKey(key);
}

void Delete(const char *name)
{
    HKEY key = OpenLibraryKey(true);
    if (!key)
        return;
    RegDeleteValueA(key, name);
    RegCloseKey(key);
}

} // namespace Store

// ---------------------------------------------------------------------------
// Life

World &World::Instance()
{
    // Never destroyed: the program's threads may still call the library
    // while the process exits. The world's own end then (EndThreads).
    static World *world = [] {
        // Start runs while the static is still being initialised, so it must not call Instance()
        // itself on this thread. Other threads that ask meanwhile wait until the lambda returns.
        auto *w = new World;
        w->Start();
        return w;
    }();
    return *world;
}

World::World()
{
    Load();
}

void World::Start()
{
    m_worker = std::thread([this] { WorkerLoop(); });
    // Remembered because a forked child inherits this object but not the thread; EndThreads
    // compares it before joining.
    m_workerProcess = ::getpid();
    ServeControlSocket();
    QnSetSystemProvider(this);
    std::atexit([] { Instance().EndThreads(); });
}

void World::EndThreads()
{
    std::unique_ptr<qnw32::SocketServer> control;
    {
        // The server is moved out under the lock and destroyed after it, so that stopping it does
        // not hold m_controlMutex.
        std::lock_guard<std::mutex> lock(m_controlMutex);
        m_controlEnded = true;
        control = std::move(m_controlServer);
    }
    // Stopped with no world lock held: a request being answered may need it.
    control.reset();
    {
        // Setting the flag under the queue's lock closes the gap between the worker's test of
        // m_ending and its wait; otherwise the notification could be missed. Steps still queued
        // are not run.
        std::lock_guard<std::mutex> lock(m_taskMutex);
        m_ending = true;
        m_taskCv.notify_all();
    }
    // In a forked child m_worker still looks joinable although no such thread runs there, and a
    // join could wait for ever.
    if (m_worker.joinable() && m_workerProcess == ::getpid())
        m_worker.join();
}

void World::Load()
{
    bool named = false;
    const std::string path = ResolveScenarioPath(named);
    std::string error;
    std::optional<Scenario> sc = path.empty() ? std::optional<Scenario>(Scenario{}) : LoadScenario(path, error, !named);
    if (!sc) {
        // A damaged world has no adapter: the library answers as for an
        // absent one.
        std::fprintf(stderr, "qnsim: refusing the scenario %s\n", error.c_str());
        sc = Scenario{};
    } else if (sc->adapters.empty()) {
        // A readable scenario that names no adapter gets one with default settings, whereas a
        // refused one is left without.
        sc->adapters.emplace_back();
    }
    const std::string controlPath = ControlSocketPath(ControlDir(), ::getpid());
    {
        // Released before m_mutex is taken. Schedule takes this lock while its caller may hold the
        // state, so nesting the two the other way round here could deadlock.
        std::lock_guard<std::mutex> taskLock(m_taskMutex);
        ++m_epoch;
        m_tasks.clear();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // The generation is carried over the reset and raised, which is how AbsentExports notices that
    // its cached lists are out of date. All else starts afresh, including the program's call-back,
    // its window and the selected adapter.
    const unsigned generation = m_state.generation + 1;
    m_state = State{};
    m_state.generation = generation;
    m_state.path = path;
    m_state.error = error;
    m_state.sc = std::move(*sc);
    m_state.random.seed(m_state.sc.seed);
    m_controlPath = controlPath;
    for (const AdapterConf &a : m_state.sc.adapters)
        m_state.adapters.push_back(AdapterState{a, a.present, true});
    for (const AccessPointConf &ap : m_state.sc.aps)
        m_state.aps.push_back(ApState{ap});
    for (const EnrolleeConf &e : m_state.sc.enrollees)
        m_state.enrollees.push_back(EnrolleeState{e});
    // Copied because ConsumeNotReady counts these down, while the scenario keeps its own figures.
    for (const auto &[name, n] : m_state.sc.notReady)
        m_state.notReadyLeft[name] = n;
    m_state.held.insert(m_state.sc.held.begin(), m_state.sc.held.end());
    m_anyHeld = !m_state.held.empty();
    // A call waiting looks again at what this scenario holds.
    m_releasedCv.notify_all();
    // With no adapter at all the hardware switch counts as on.
    m_state.hwRadio = m_state.adapters.empty() ? true : m_state.adapters.front().conf.hardwareRadio;
    m_state.session = m_state.sc.consoleSession;
    m_state.driverOpMode = m_state.sc.winOS >= QNWL_WINOS_HOSTED ? OP_MODE_STA_WIFI_DIRECT : OP_MODE_STATION;
    DWORD stored = 0;
    // A mode stored by an earlier run wins over the default for the system, provided it is within
    // the known range.
    if (Store::GetDword("OpMode", stored) && stored <= OP_MODE_STA_WIFI_DIRECT)
        m_state.driverOpMode = stored;
    SeedProfiles(m_state.sc);
    // These three run with m_mutex held and get the state by reference, so they must not lock the
    // world again.
    softap::Load(*this, m_state);
    p2p::Load(m_state);
    wfd::Load(m_state);
}

void World::Reload()
{
    Load();
    ServeControlSocket();
    // Called with no world lock held, because answering questions about the system goes through
    // methods such as Adapters, which lock m_mutex themselves.
    QnSystemProviderChanged();
}

std::string World::ScenarioPath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state.path;
}

int World::WinOS() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state.sc.winOS;
}

int World::WinType() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state.sc.winType;
}

bool World::IsOmitted(std::string_view entryPoint) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const std::string &name : m_state.sc.omitted)
        if (name == entryPoint)
            return true;
    return false;
}

unsigned World::Generation() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state.generation;
}

std::string World::SetupProblem()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state.error.empty()
               ? std::string()
               : "The simulated world refuses its scenario (" + m_state.error + ") and has no adapter.";
}

std::string World::ScenarioError() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state.error;
}

// ---------------------------------------------------------------------------
// The world's thread

void World::Schedule(DWORD delayMs, std::function<void()> fn)
{
    std::lock_guard<std::mutex> lock(m_taskMutex);
    const ULONGLONG due = GetTickCount64() + delayMs;
    // The sequence number makes each key unique and keeps steps due at the same tick in the order
    // they were queued: (500, 7) runs before (500, 8). The epoch ties the step to the world that
    // was loaded when it was queued.
    m_tasks.emplace(std::make_pair(due, ++m_taskSeq), Task{m_epoch, std::move(fn)});
    m_taskCv.notify_one();
}

void World::WorkerLoop()
{
    std::unique_lock<std::mutex> lock(m_taskMutex);
    while (!m_ending) {
        if (m_tasks.empty()) {
            m_taskCv.wait(lock);
            continue;
        }
        const ULONGLONG now = GetTickCount64();
        auto first = m_tasks.begin();
        if (first->first.first > now) {
            // Sleeps until the first step is due, but a newly queued one wakes it early. The loop
            // then looks at the front again, so an earlier step is not held up by a later one.
            m_taskCv.wait_for(lock, std::chrono::milliseconds(first->first.first - now));
            continue;
        }
        Task task = std::move(first->second);
        m_tasks.erase(first);
        if (task.epoch != m_epoch)
            continue;
        // The step runs unlocked so that it can schedule others and take the world's lock. It was
        // moved out and erased beforehand, as the map may change meanwhile.
        lock.unlock();
        task.fn();
        lock.lock();
    }
}

void World::EmitCallback(State &s, DWORD code, std::vector<BYTE> data, std::function<void(const char *out)> after)
{
    // The journal names the profile the link ran when the code was raised.
    const WLANPROFILE &p = s.link.profile;
    // Copied now, while the caller holds the state, since the link may run another profile by the
    // time the call-back is delivered.
    std::string profile = FieldText(p.strProfileName, sizeof p.strProfileName);
    std::string ssid(reinterpret_cast<const char *>(p.SSID.Ssid), std::min<ULONG>(p.SSID.SsidLength, 32));
    Schedule(0, [this, code, data = std::move(data), after = std::move(after), profile = std::move(profile),
                 ssid = std::move(ssid)]() mutable {
        PFN_QNWL_CALLBACK cb = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Looked up at delivery and not when the code was raised, so a call-back registered or
            // removed in between takes effect.
            cb = m_state.callback;
        }
        char out[QNWL_CALLBACK_OUT_SIZE] = {};
        if (cb)
            Deliver([&] {
                Journal::WriteCallback(code, profile, ssid);
                cb(code, data.empty() ? nullptr : data.data(), out);
            });
        // Ends the text even if the call-back filled the whole buffer. With no call-back, or after
        // the library was deinitialised, the follow-up still runs and gets an empty text.
        out[sizeof out - 1] = '\0';
        if (after)
            after(out);
    });
}

void World::EmitMessage(State &s, UINT msg, WPARAM wParam, LPARAM lParam)
{
    (void)s;
    Schedule(0, [this, msg, wParam, lParam] {
        HWND wnd = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            wnd = m_state.msgWnd;
        }
        // Without a window the message is dropped and does not appear in the journal.
        if (wnd)
            Deliver([&] {
                Journal::WriteMessage(msg, wParam, lParam);
                PostMessageA(wnd, msg, wParam, lParam);
            });
    });
}

void World::Deliver(const std::function<void()> &deliver)
{
    // Held throughout the delivery, which is what AwaitDeliveries waits on. The state lock below
    // is let go before the call, so a call-back may enter the library again.
    std::lock_guard<std::mutex> delivering(m_deliveryMutex);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_state.deinitialised)
            return;
    }
    deliver();
}

void World::AwaitDeliveries()
{
    // A call-back that ends the library itself waits for nothing.
    if (std::this_thread::get_id() == m_worker.get_id())
        return;
    // Taking the lock is the whole wait: it succeeds once a delivery under way has finished. The
    // caller must not hold m_mutex, which Deliver needs while it has this lock. Later deliveries
    // are stopped by the deinitialised flag, not by this.
    std::lock_guard<std::mutex> delivering(m_deliveryMutex);
}

bool World::ConsumeNotReady(State &s, std::string_view entryPoint)
{
    auto it = s.notReadyLeft.find(std::string(entryPoint));
    if (it == s.notReadyLeft.end() || it->second <= 0)
        return false;
    // A count of 2 makes two calls answer true and the third false; the entry then stays at 0.
    --it->second;
    return true;
}

void World::AwaitRelease(std::string_view entryPoint)
{
    // Lets calls pass without taking the state lock when the scenario holds nothing.
    if (!m_anyHeld)
        return;
    const std::string name(entryPoint);
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto released = [&] { return m_state.held.count(name) == 0; };
    if (released())
        return;
    Journal::WriteLine("hold " + name);
    // The wait gives up m_mutex, so a release or a reload can change the held names. After a
    // timeout the name is erased, so later calls to that entry point go straight through.
    if (!m_releasedCv.wait_for(lock, std::chrono::seconds(60), released)) {
        m_state.held.erase(name);
        Journal::WriteLine("hold " + name + " ended: not released in 60 s");
    }
}

AdapterState *World::CurrentAdapter(State &s)
{
    // A selected adapter that is unplugged or disabled gives null; no other one stands in for it.
    // The search below is for the case where no valid index is selected.
    if (s.selected >= 0 && static_cast<size_t>(s.selected) < s.adapters.size()) {
        AdapterState &a = s.adapters[static_cast<size_t>(s.selected)];
        if (a.present && a.enabled)
            return &a;
        return nullptr;
    }
    for (AdapterState &a : s.adapters)
        if (a.present && a.enabled)
            return &a;
    return nullptr;
}

void World::PlugChanged(State &s, int index, bool arrival)
{
    AdapterState &a = s.adapters[static_cast<size_t>(index)];
    const std::string name =
        "\\\\?\\" + a.conf.hardwareId + "#" + a.conf.guid + "#{AD498944-762F-11D0-8DCB-00C04FC3358C}\\" + a.conf.guid;
    if (!arrival) {
        // Told for whichever adapter leaves, because the access point may be hosted by one that is
        // not selected.
        softap::AdapterDown(*this, s, index, "its adapter is gone");
        // With nothing selected, the link, the group and the TDLS links are treated as belonging
        // to the adapter that left.
        if (s.selected == index || s.selected < 0) {
            DropLink(s, 1, false);
            s.link.wanted = false;
            // Its Wi-Fi Direct group and TDLS links go with it.
            p2p::AdapterGone(s);
            wfd::AdapterGone(s);
        }
        if (s.scanning) {
            s.scanning = false;
            s.scanWaiters.clear();
        }
    }
    // Queued because the caller holds the state, and the system's questions that follow the change
    // need that lock. The arrival message below is queued afterwards and so comes second.
    Schedule(0, [name, arrival] {
        QnSystemProviderChanged();
        QnRaiseDeviceChange(arrival, kNdisLanClass, name.c_str());
    });
    if (arrival)
        EmitMessage(s, QNWL_MSG_INTERFACE_ARRIVAL);
}

// ---------------------------------------------------------------------------
// System provider

std::vector<QnNetAdapter> World::Adapters()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<QnNetAdapter> out;
    DWORD ifIndex = 10;
    for (size_t i = 0; i < m_state.adapters.size(); ++i) {
        const AdapterState &a = m_state.adapters[i];
        // Counted for absent adapters too, so an index stays with its adapter: the second one is
        // 12 even while the first is unplugged. ArpTable relies on the same numbering.
        ++ifIndex;
        if (!a.present)
            continue;
        QnNetAdapter n;
        n.guid = a.conf.guid;
        n.description = a.conf.description;
        n.connectionName = a.conf.connectionName;
        n.pnpInstanceId = a.conf.hardwareId + "\\4&1A2B3C4D&0&00E" + std::to_string(i);
        std::memcpy(n.mac, a.conf.mac.data(), 6);
        n.ifIndex = ifIndex;
        n.kind = QnAdapterKind::Wireless;
        // There is one link for the whole world; with nothing selected it is shown on the first
        // adapter.
        const bool bound = m_state.selected < 0 ? i == 0 : static_cast<size_t>(m_state.selected) == i;
        const Link &l = m_state.link;
        if (bound && a.enabled && l.phase == Phase::Connected) {
            n.up = true;
            // The level rises step by step: no traffic when merely connected, local network once
            // there is an address, and internet only if the access point offers both internet and
            // DHCP.
            DWORD conn = NLM_CONNECTIVITY_IPV4_NOTRAFFIC;
            if (l.addressed) {
                char ip[16], mask[16];
                std::snprintf(ip, sizeof ip, "%u.%u.%u.%u", l.ip[0], l.ip[1], l.ip[2], l.ip[3]);
                std::snprintf(mask, sizeof mask, "%u.%u.%u.%u", l.mask[0], l.mask[1], l.mask[2], l.mask[3]);
                n.ipv4.push_back(QnIPv4Entry{ip, mask});
                conn = NLM_CONNECTIVITY_IPV4_LOCALNETWORK;
                for (const ApState &ap : m_state.aps)
                    if (ap.conf.name == l.apName && ap.conf.internet && ap.conf.dhcp)
                        conn = NLM_CONNECTIVITY_IPV4_INTERNET;
            }
            n.connections.push_back(conn);
        }
        out.push_back(std::move(n));
    }
    softap::AppendAdapters(m_state, out);
    return out;
}

std::vector<QnServiceConf> World::Services()
{
    std::vector<QnServiceConf> services = QnDefaultServices();
    services.push_back(softap::SharingService());
    return services;
}

bool World::InternetReachable()
{
    // Takes no lock here, because Adapters locks m_mutex and a second lock on the same thread
    // would hang.
    for (const QnNetAdapter &a : Adapters())
        for (DWORD c : a.connections)
            if (c & NLM_CONNECTIVITY_IPV4_INTERNET)
                return true;
    return false;
}

std::vector<QnArpEntry> World::ArpTable()
{
    std::vector<QnArpEntry> out;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Added before the tests of the access point link, so a Wi-Fi Direct owner is listed even when
    // that link is down.
    wfd::GroupNeighbours(m_state, out);
    const Link &l = m_state.link;
    // An address beginning with 169 is taken as self-assigned, so no gateway row is given for it.
    if (l.phase != Phase::Connected || !l.addressed || l.ip[0] == 169)
        return out;
    for (const ApState &ap : m_state.aps) {
        if (ap.conf.name != l.apName)
            continue;
        QnArpEntry e;
        // Matches the numbering in Adapters: selected 1 gives 12, and nothing selected gives 11,
        // the first adapter.
        e.ifIndex = 11 + static_cast<DWORD>(std::max(m_state.selected, 0));
        char ip[16];
        std::snprintf(ip, sizeof ip, "%d.%d.%d.1", ap.conf.subnet[0], ap.conf.subnet[1], ap.conf.subnet[2]);
        e.address = ip;
        std::memcpy(e.mac, ap.conf.gatewayMac.data(), 6);
        out.push_back(e);
    }
    return out;
}

DWORD World::ActiveConsoleSessionId()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state.session;
}

std::string World::LocalAddress()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state.sc.wifiDisplay.address;
}

std::vector<QnDisplayMode> World::DisplayModes()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<QnDisplayMode> out;
    for (const DisplayModeConf &m : m_state.sc.wifiDisplay.displayModes)
        out.push_back(QnDisplayMode{m.width, m.height, m.bitsPerPixel, m.frequency});
    return out;
}

WiFiDisplayConf World::WiFiDisplay()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state.sc.wifiDisplay;
}

// ---------------------------------------------------------------------------

const char *const *AbsentExports(std::span<const char *const> ownNames)
{
    // The module loader walks a returned list after the call, possibly while
    // another thread asks again, so lists are kept, never freed or reused.
    struct Cached {
        unsigned generation;
        const std::vector<const char *> *list;
    };
    static std::mutex mutex;
    // A deque leaves its existing elements in place when one is added at the end, so pointers to
    // earlier lists stay valid; a vector could move them.
    static std::deque<std::vector<const char *>> lists;
    static std::map<const char *const *, Cached> cache;

    World &world = World::Instance();
    // Read before the list is built. If the scenario changes in between, the list is filed under
    // the older number and the next call builds it anew.
    const unsigned generation = world.Generation();
    std::lock_guard<std::mutex> lock(mutex);
    // The address of the caller's name array serves as the key, so the same array must be passed
    // each time for the cache to be of use.
    auto it = cache.find(ownNames.data());
    if (it != cache.end() && it->second.generation == generation)
        return it->second.list->data();
    std::vector<const char *> &list = lists.emplace_back();
    for (const char *name : ownNames)
        if (name && world.IsOmitted(name))
            list.push_back(name);
    // The null marks the end. When nothing is omitted the caller still gets a valid list, holding
    // just this entry.
    list.push_back(nullptr);
    cache[ownNames.data()] = Cached{generation, &list};
    return list.data();
}

} // namespace sim
