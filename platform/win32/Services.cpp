/*
 * Simulates the Win32 service manager on top of a table of services that the provider supplies and
 * a record per service in the registry. A handle resolves to a service name and access mask, and
 * the start, stop, query and configuration calls then read or rewrite that service's record.
 * Starting or stopping may pass through a pending state, which ends when its time is up, either at
 * the next look at the service or by a background timer. Handles and timer entries share one mutex
 * and the records another; the provider is told of changes with neither held, so it may call back
 * in.
 */
#include "Services.h"

#include "Internal.h"
#include "SystemInternal.h"
#include "Time.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// What a handle stands for. Lookup hands out copies, so a call goes on with its own even if
// another thread closes the handle meanwhile. The name stays empty for a manager handle.
struct HandleEntry {
    bool manager = false;
    std::string name; // the service's name as the table spells it
    DWORD access = 0;
};

// The registry values of one service in memory. The two pending fields count only while the state
// is a pending one; Settle zeroes them when it ends.
struct Record {
    DWORD start = SERVICE_DEMAND_START;
    DWORD state = SERVICE_STOPPED;
    ULONGLONG pendingSince = 0; // GetTickCount64 when the pending state began
    DWORD pendingMs = 0;
};

// Everything here is guarded by m. The timer releases m before it touches the records, so m and
// StoreMutex are not held together.
struct State {
    std::mutex m;
    std::map<uintptr_t, HandleEntry> handles;
    // Moves on by 4 for each handle and never goes back, so a closed handle does not come to mean
    // a later one.
    uintptr_t next = 0x5C0000;
    // Settling timer: due times of services left pending.
    std::multimap<ULONGLONG, std::string> due;
    std::condition_variable cv;
    std::thread timer;
    pid_t timerProcess = 0; // a child made by fork has no timer thread
    bool ending = false;    // the process exits: the timer ends
};

// Never destroyed: the timer thread may still run while the process exits.
State &S()
{
    static State *s = new State;
    return *s;
}

// Serialises read-modify-write of service keys within the process.
std::mutex &StoreMutex()
{
    static std::mutex *m = new std::mutex;
    return *m;
}

std::string KeyPath(const std::string &name)
{
    return std::string(kQnServicesKey) + "\\" + name;
}

// Start and QnState must both be there for the record to count; the pending values are optional.
// Callers hold StoreMutex when they mean to write the record back.
bool LoadRecord(const std::string &name, Record &r)
{
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyPath(name).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    bool ok = qnw32::RegGetDword(k, "Start", r.start) && qnw32::RegGetDword(k, "QnState", r.state);
    std::string since;
    // Kept as text because a 64-bit tick count does not fit a DWORD, which would overflow after
    // about 49.7 days of uptime.
    if (qnw32::RegGetString(k, "QnPendingSince", since))
        r.pendingSince = std::strtoull(since.c_str(), nullptr, 10);
    qnw32::RegGetDword(k, "QnPendingMs", r.pendingMs);
    RegCloseKey(k);
    return ok;
}

// Creates the service's key if need be. Callers hold StoreMutex, and under an outer batch the
// write waits for that batch to end.
bool StoreRecord(const std::string &name, const Record &r)
{
    QnRegBatch batch; // the record's values in one write
    HKEY k = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, KeyPath(name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                        nullptr) != ERROR_SUCCESS)
        return false;
    bool ok = qnw32::RegSetDword(k, "Start", r.start) && qnw32::RegSetDword(k, "QnState", r.state) &&
              qnw32::RegSetString(k, "QnPendingSince", std::to_string(r.pendingSince)) &&
              qnw32::RegSetDword(k, "QnPendingMs", r.pendingMs);
    RegCloseKey(k);
    return ok;
}

bool IsPending(DWORD state)
{
    return state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
}

// A pending state settles when its time has passed; a tick count below the
// start means the machine was restarted since, which settles it too.
bool Settle(Record &r)
{
    if (!IsPending(r.state))
        return false;
    ULONGLONG now = GetTickCount64();
    // With a start at 10000 and 3000 ms, tick 12999 leaves the state pending and 13000 settles it.
    // After a restart, tick 500 lies below the start and settles it as well.
    if (now >= r.pendingSince && now - r.pendingSince < r.pendingMs)
        return false;
    r.state = r.state == SERVICE_START_PENDING ? SERVICE_RUNNING : SERVICE_STOPPED;
    r.pendingSince = 0;
    r.pendingMs = 0;
    return true;
}

// Asks the provider's table on every call and returns a copy, so the result does not depend on the
// table staying as it is. A null or empty name finds nothing.
std::optional<QnServiceConf> FindServiceConf(const char *name)
{
    if (!name || !*name)
        return std::nullopt;
    for (QnServiceConf &s : qnw32::ProviderServices())
        if (qnw32::EqualsFolded(s.name, name))
            return s;
    return std::nullopt;
}

// Call it with no lock held: the mutexes are not recursive, and a provider that called a service
// function from here would otherwise block itself.
void Notify(const std::string &name, const Record &r)
{
    if (ISystemProvider *p = QnGetSystemProvider())
        p->ServiceChanged(name, r.state, r.start);
}

// A stored record wins over the table, so a service that was stopped or disabled stays so in later
// runs. The caller holds StoreMutex.
void SeedOne(const QnServiceConf &conf)
{
    Record r;
    if (LoadRecord(conf.name, r))
        return;
    r.start = conf.startType;
    // Anything but running is seeded as stopped, since a pending state without a start time and
    // duration would have nothing to settle by.
    r.state = conf.state == SERVICE_RUNNING ? SERVICE_RUNNING : SERVICE_STOPPED;
    StoreRecord(conf.name, r);
}

// The current record, settled and written back when its time has come.
// Calls the provider when it settled, outside every lock.
bool Current(const std::string &name, Record &r)
{
    bool settled;
    {
        std::lock_guard<std::mutex> lock(StoreMutex());
        if (!LoadRecord(name, r))
            return false;
        // Settling under the lock lets just one thread of the process see the change: a query and
        // the timer arriving together give one notification, not two.
        settled = Settle(r);
        if (settled)
            StoreRecord(name, r);
    }
    if (settled)
        Notify(name, r);
    return true;
}

// Sleeps until the earliest due time, then lets Current settle that service. An entry may be out
// of date, for example when a query settled the start and a stop has begun since; Current then
// finds the new pending time not over and changes nothing.
void TimerLoop()
{
    State &s = S();
    std::unique_lock<std::mutex> lock(s.m);
    while (!s.ending) {
        if (s.due.empty()) {
            s.cv.wait(lock);
            continue;
        }
        ULONGLONG now = GetTickCount64();
        auto first = s.due.begin();
        if (first->first > now) {
            // Woken early by a new entry or by the end of the process, so the loop looks at
            // everything afresh instead of trusting the wait.
            s.cv.wait_for(lock, std::chrono::milliseconds(first->first - now));
            continue;
        }
        // Copied first, because erasing the entry destroys its string.
        std::string name = first->second;
        s.due.erase(first);
        // Current takes StoreMutex and may call the provider, which may start or stop a service
        // and so need m in ScheduleSettle.
        lock.unlock();
        Record r;
        Current(name, r);
        lock.lock();
    }
}

// As the process exits, however it ends: a service still pending stays so.
void EndTimerAtExit()
{
    State &s = S();
    {
        std::lock_guard<std::mutex> lock(s.m);
        s.ending = true;
        s.cv.notify_all();
    }
    // The lock is released by now, as the loop needs it to see the flag and finish. A forked child
    // has a copy of the thread object but no such thread to wait for.
    if (s.timerProcess == ::getpid())
        s.timer.join();
    else
        s.timer.detach();
}

// At tick 50000 with 3000 ms the entry is due at 53001, by which time the start that Begin stored
// just before is at least 3000 ms old.
void ScheduleSettle(const std::string &name, DWORD ms)
{
    State &s = S();
    std::lock_guard<std::mutex> lock(s.m);
    // A little late rather than early: the settling checks the stored time.
    s.due.emplace(GetTickCount64() + ms + 1, name);
    // The thread starts with the first pending service and then serves all. It waits for m until
    // this function returns.
    if (!s.timer.joinable() && !s.ending) {
        try {
            s.timer = std::thread(TimerLoop);
            s.timerProcess = ::getpid();
            std::atexit(EndTimerAtExit);
        } catch (const std::system_error &) {
            // Not settled by time: each look at the service settles it.
        }
    }
    // The new entry may be due sooner than the one the timer is sleeping for.
    s.cv.notify_all();
}

// The handle is a number cast to a pointer type, good only as a key of the map and never to be
// dereferenced.
SC_HANDLE NewHandle(HandleEntry e)
{
    State &s = S();
    std::lock_guard<std::mutex> lock(s.m);
    uintptr_t id = s.next;
    s.next += 4;
    s.handles[id] = std::move(e);
    return reinterpret_cast<SC_HANDLE>(id);
}

bool Lookup(SC_HANDLE h, HandleEntry &out)
{
    State &s = S();
    std::lock_guard<std::mutex> lock(s.m);
    auto it = s.handles.find(reinterpret_cast<uintptr_t>(h));
    if (it == s.handles.end())
        return false;
    out = it->second;
    return true;
}

// The service behind a handle, with the right checked; the last error is set
// on failure.
bool ServiceOf(SC_HANDLE h, DWORD right, HandleEntry &e)
{
    if (!Lookup(h, e) || e.manager) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // Every bit of the right must be granted; a right of 0 checks the handle alone.
    if ((e.access & right) != right) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

// A null status is allowed, since StartServiceA passes none. A stop is announced as accepted only
// while running, matching what ControlService lets through.
void Fill(const Record &r, SERVICE_STATUS *st)
{
    if (!st)
        return;
    std::memset(st, 0, sizeof *st);
    st->dwServiceType = SERVICE_WIN32_SHARE_PROCESS;
    st->dwCurrentState = r.state;
    st->dwControlsAccepted = r.state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    if (IsPending(r.state)) {
        st->dwCheckPoint = 1;
        st->dwWaitHint = r.pendingMs;
    }
}

// Moves the service into a pending state (or straight to the end state when
// it has no pending time) and tells the provider.
void Begin(const std::string &name, Record r, DWORD pending, DWORD pendingMs, SERVICE_STATUS *st)
{
    // A service with no pending time goes straight to running or stopped, and no timer entry is
    // made for it.
    if (pendingMs == 0) {
        r.state = pending == SERVICE_START_PENDING ? SERVICE_RUNNING : SERVICE_STOPPED;
    } else {
        r.state = pending;
        r.pendingSince = GetTickCount64();
        r.pendingMs = pendingMs;
    }
    {
        // Stored before the timer entry is made, so that the timer finds the pending record when
        // it wakes.
        std::lock_guard<std::mutex> lock(StoreMutex());
        StoreRecord(name, r);
    }
    Fill(r, st);
    if (pendingMs)
        ScheduleSettle(name, pendingMs);
    Notify(name, r);
}

} // namespace

namespace qnw32 {

void SeedServiceKeys(const std::vector<QnServiceConf> &services)
{
    std::lock_guard<std::mutex> lock(StoreMutex());
    // Declared after the lock, so it ends first: the table is written before another thread can
    // get at the records.
    QnRegBatch batch; // the whole table in one write
    for (const QnServiceConf &s : services)
        SeedOne(s);
}

} // namespace qnw32

SC_HANDLE OpenSCManagerA(const char *machineName, const char *databaseName, DWORD desiredAccess)
{
    // Null or an empty string means this machine; any other name is answered as unreachable.
    if (machineName && *machineName) {
        SetLastError(RPC_S_SERVER_UNAVAILABLE);
        return nullptr;
    }
    if (databaseName && !qnw32::EqualsFolded(databaseName, "ServicesActive")) {
        SetLastError(ERROR_DATABASE_DOES_NOT_EXIST);
        return nullptr;
    }
    ISystemProvider *p = QnGetSystemProvider();
    // Without a provider the manager counts as available.
    if (p && !p->ServiceManagerAvailable()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    HandleEntry e;
    e.manager = true;
    e.access = desiredAccess;
    SetLastError(ERROR_SUCCESS);
    return NewHandle(std::move(e));
}

SC_HANDLE OpenServiceA(SC_HANDLE manager, const char *serviceName, DWORD desiredAccess)
{
    HandleEntry m;
    if (!Lookup(manager, m) || !m.manager) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!serviceName || !*serviceName) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    std::optional<QnServiceConf> conf = FindServiceConf(serviceName);
    if (!conf) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return nullptr;
    }
    {
        // Makes sure a record exists even if the service entered the table after the seeding or
        // its key was deleted.
        std::lock_guard<std::mutex> lock(StoreMutex());
        SeedOne(*conf);
    }
    HandleEntry e;
    // The table's spelling, not the caller's, so the provider hears one form of the name.
    e.name = conf->name;
    // Kept as asked for; each later call compares it with the right it needs.
    e.access = desiredAccess;
    SetLastError(ERROR_SUCCESS);
    return NewHandle(std::move(e));
}

BOOL CloseServiceHandle(SC_HANDLE handle)
{
    State &s = S();
    std::lock_guard<std::mutex> lock(s.m);
    if (s.handles.erase(reinterpret_cast<uintptr_t>(handle)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status)
{
    HandleEntry e;
    if (!ServiceOf(service, SERVICE_QUERY_STATUS, e))
        return FALSE;
    if (!status) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::optional<QnServiceConf> conf = FindServiceConf(e.name.c_str());
    Record r;
    if (!conf) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return FALSE;
    }
    // A service set to fail queries is turned away before Current runs, so this call neither
    // settles nor reports it.
    if (conf->queryFails || !Current(e.name, r)) {
        SetLastError(ERROR_SERVICE_REQUEST_TIMEOUT);
        return FALSE;
    }
    Fill(r, status);
    return TRUE;
}

BOOL QueryServiceStatusEx(SC_HANDLE service, SC_STATUS_TYPE infoLevel, LPBYTE buffer, DWORD bufSize,
                          LPDWORD bytesNeeded)
{
    HandleEntry e;
    if (!ServiceOf(service, SERVICE_QUERY_STATUS, e))
        return FALSE;
    if (infoLevel != SC_STATUS_PROCESS_INFO) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Set before the size check, so a caller can pass a null buffer to learn the size and then
    // call again.
    if (bytesNeeded)
        *bytesNeeded = sizeof(SERVICE_STATUS_PROCESS);
    if (!buffer || bufSize < sizeof(SERVICE_STATUS_PROCESS)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    SERVICE_STATUS st;
    if (!QueryServiceStatus(service, &st))
        return FALSE;
    SERVICE_STATUS_PROCESS out{};
    // SERVICE_STATUS_PROCESS begins with the same fields as SERVICE_STATUS; the process id and
    // flags after them stay zero.
    std::memcpy(&out, &st, sizeof st);
    std::memcpy(buffer, &out, sizeof out);
    return TRUE;
}

BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status)
{
    HandleEntry e;
    // Other controls need no right here, so that a bad handle or an unknown service is reported
    // before the invalid control.
    DWORD right = control == SERVICE_CONTROL_STOP          ? SERVICE_STOP
                  : control == SERVICE_CONTROL_INTERROGATE ? SERVICE_INTERROGATE
                                                           : 0;
    if (!ServiceOf(service, right, e))
        return FALSE;
    std::optional<QnServiceConf> conf = FindServiceConf(e.name.c_str());
    Record r;
    if (!conf || !Current(e.name, r)) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return FALSE;
    }
    if (right == 0) {
        SetLastError(ERROR_INVALID_SERVICE_CONTROL);
        return FALSE;
    }
    // Filled ahead of the state checks, so the caller learns the current state even when the
    // control is refused.
    Fill(r, status);
    if (control == SERVICE_CONTROL_INTERROGATE) {
        if (r.state == SERVICE_STOPPED) {
            SetLastError(ERROR_SERVICE_NOT_ACTIVE);
            return FALSE;
        }
        return TRUE;
    }
    if (r.state == SERVICE_STOPPED) {
        SetLastError(ERROR_SERVICE_NOT_ACTIVE);
        return FALSE;
    }
    // What is left here is a pending state, in which a stop is not taken.
    if (r.state != SERVICE_RUNNING) {
        SetLastError(ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
        return FALSE;
    }
    // Fills the status again, now with the state after the stop was taken.
    Begin(e.name, r, SERVICE_STOP_PENDING, conf->pendingMs, status);
    return TRUE;
}

BOOL StartServiceA(SC_HANDLE service, DWORD, const char **)
{
    HandleEntry e;
    if (!ServiceOf(service, SERVICE_START, e))
        return FALSE;
    std::optional<QnServiceConf> conf = FindServiceConf(e.name.c_str());
    Record r;
    if (!conf || !Current(e.name, r)) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return FALSE;
    }
    // Checked before the state, so a disabled service that is still running reports disabled, not
    // already running.
    if (r.start == SERVICE_DISABLED) {
        SetLastError(ERROR_SERVICE_DISABLED);
        return FALSE;
    }
    // Both pending states count as already running too; a stopping service can be started again
    // once it has settled.
    if (r.state != SERVICE_STOPPED) {
        SetLastError(ERROR_SERVICE_ALREADY_RUNNING);
        return FALSE;
    }
    // The record is left alone, so the service stays stopped and the provider hears nothing.
    if (conf->startFails) {
        SetLastError(ERROR_SERVICE_REQUEST_TIMEOUT);
        return FALSE;
    }
    Begin(e.name, r, SERVICE_START_PENDING, conf->pendingMs, nullptr);
    return TRUE;
}

// Only the start type is used; the other settings are ignored. The state does not change: a
// running service that gets disabled runs on, and the next start is refused.
BOOL ChangeServiceConfigA(SC_HANDLE service, DWORD, DWORD startType, DWORD, const char *, const char *, LPDWORD,
                          const char *, const char *, const char *, const char *)
{
    HandleEntry e;
    if (!ServiceOf(service, SERVICE_CHANGE_CONFIG, e))
        return FALSE;
    if (startType != SERVICE_NO_CHANGE && startType != SERVICE_AUTO_START && startType != SERVICE_DEMAND_START &&
        startType != SERVICE_DISABLED) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Record r;
    {
        // Held from load to store, so a state change by another thread cannot slip in between and
        // be overwritten. A pending time is written back as it was and goes on running.
        std::lock_guard<std::mutex> lock(StoreMutex());
        if (!LoadRecord(e.name, r)) {
            SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
            return FALSE;
        }
        // Succeeds without a write or a notification, but only for a service that has a record.
        if (startType == SERVICE_NO_CHANGE)
            return TRUE;
        r.start = startType;
        StoreRecord(e.name, r);
    }
    Notify(e.name, r);
    return TRUE;
}
