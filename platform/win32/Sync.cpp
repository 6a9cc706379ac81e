/*
 * Implements Win32 critical sections, threads, events and mutexes on POSIX and the C++ library.
 * Handles are numbers in one process-wide table of shared objects; calls find their object under
 * the table's lock and let go of it before they wait. An event is a pipe, or a FIFO in the runtime
 * directory when it has a name, and is signalled while a byte waits in it. A named mutex holds a
 * file lock that shows other processes the name is taken, while ownership among threads stays in
 * memory. Started threads are tracked apart from their handles and joined later.
 */
#include "Sync.h"

#include "Internal.h"
#include "Paths.h"
#include "Time.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <system_error>
#include <thread>
#include <unistd.h>

// ---- critical sections ----

static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::storage));
static_assert(alignof(std::recursive_mutex) <= 16);

// Valid only between InitializeCriticalSection and DeleteCriticalSection: the mutex is built by
// hand in raw storage, and launder gives a usable pointer to it.
static std::recursive_mutex *CsMutex(CRITICAL_SECTION *cs)
{
    return std::launder(reinterpret_cast<std::recursive_mutex *>(cs->storage));
}

void InitializeCriticalSection(CRITICAL_SECTION *cs)
{
    new (cs->storage) std::recursive_mutex();
}

void EnterCriticalSection(CRITICAL_SECTION *cs)
{
    CsMutex(cs)->lock();
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION *cs)
{
    // The mutex is recursive, so the thread that holds it succeeds again and owes one
    // LeaveCriticalSection for each entry.
    return CsMutex(cs)->try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(CRITICAL_SECTION *cs)
{
    CsMutex(cs)->unlock();
}

void DeleteCriticalSection(CRITICAL_SECTION *cs)
{
    CsMutex(cs)->~recursive_mutex();
}

// ---- kernel objects and handles ----

namespace {

// The virtual destructor also makes the type polymorphic, which the dynamic casts from handle to
// object need.
struct KernelObject {
    virtual ~KernelObject() = default;
};

// Has no link to the running thread: closing the handle neither stops nor joins it. Joining goes
// through StartedThreads.
struct ThreadObject : KernelObject {};

// Both descriptors lead to the same pipe or FIFO and are non-blocking, so Signal and Drain cannot
// hang on a full or empty one.
struct EventObject : KernelObject {
    qnw32::Fd readFd;
    qnw32::Fd writeFd;
    // True: a wait leaves the bytes in place, and the event stays signalled until ResetEvent.
    bool manual = false;
};

struct MutexObject : KernelObject {
    std::string name;  // empty for an unnamed mutex
    qnw32::Fd lockFd;  // holds the name's lock while this process owns the name
    bool local = true; // false: the name is held by another process
    std::mutex m;
    std::condition_variable cv;
    // Thread id of the holder, meaningful only while count is above zero. Once the object is
    // shared, m guards both.
    DWORD owner = 0;
    unsigned count = 0;
};

struct HandleTable {
    std::mutex mutex;
    std::map<uintptr_t, std::shared_ptr<KernelObject>> handles;
    // Values run 0x1000, 0x1004, 0x1008 and so on. A closed value is not handed out again, so a
    // stale handle is not found instead of reaching a newer object.
    uintptr_t next = 0x1000;
    // Named mutexes of this process, so a second create finds the same object.
    std::map<std::string, std::weak_ptr<MutexObject>> namedMutexes;
};

// Never destroyed: detached threads may still wait or signal during exit.
HandleTable &H()
{
    static HandleTable *t = new HandleTable;
    return *t;
}

// Takes the table's lock itself, and that lock is not recursive: a caller already holding it must
// insert by hand, as CreateMutexA does.
HANDLE AddHandle(std::shared_ptr<KernelObject> obj)
{
    std::lock_guard<std::mutex> lock(H().mutex);
    uintptr_t h = H().next;
    H().next += 4;
    H().handles.emplace(h, std::move(obj));
    return reinterpret_cast<HANDLE>(h);
}

// Null for an unknown handle and for one of another kind alike. The returned pointer keeps the
// object alive even if another thread closes the handle meanwhile.
template <class T>
std::shared_ptr<T> Lookup(HANDLE h)
{
    std::lock_guard<std::mutex> lock(H().mutex);
    auto it = H().handles.find(reinterpret_cast<uintptr_t>(h));
    if (it == H().handles.end())
        return nullptr;
    return std::dynamic_pointer_cast<T>(it->second);
}

// Object names as file names: safe characters stay, the rest is %XX.
bool NameToFile(const char *name, std::string &out)
{
    std::string_view n = name;
    // The prefixes make no difference here: Local\App and Global\App both become the file App.
    for (std::string_view prefix : {"Local\\", "Global\\"})
        if (n.substr(0, prefix.size()) == prefix)
            n.remove_prefix(prefix.size());
    if (n.empty())
        return false;
    static const char hex[] = "0123456789ABCDEF";
    out.clear();
    for (size_t i = 0; i < n.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(n[i]);
        // A leading dot is escaped, so no name can become ".", ".." or DirLock's ".lock". A slash
        // is escaped as well, which keeps the file inside its directory.
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || (c == '.' && i > 0);
        if (safe) {
            out += static_cast<char>(c);
        } else {
            // A slash, 0x2F, becomes %2F. The percent sign itself becomes %25, so two different
            // names cannot meet in one file name.
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    // Measured after escaping, where one byte may have become three characters.
    return out.size() <= 200;
}

// Serializes create/open of named objects among the user's processes.
class DirLock {
public:
    explicit DirLock(const std::string &dir)
    {
        m_fd.Reset(::open((dir + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (m_fd.Valid())
            while (::flock(m_fd.Get(), LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    bool Ok() const { return m_fd.Valid(); }

private:
    // The flock lasts as long as this descriptor stays open, so a guard must live until the create
    // or open is complete.
    qnw32::Fd m_fd;
};

// Looks at the open descriptor, not the path, so the answer is about the very file that will be
// used. Mode 0600 passes; 0640 fails.
bool IsOwnFifo(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Opens a live named event; a FIFO that no process holds any more is removed.
std::shared_ptr<EventObject> OpenLiveEvent(const std::string &dir, const std::string &file)
{
    // The reset kind is part of the file name, so whoever opens the event takes the creator's
    // kind. Callers hold the DirLock: without it, a FIFO just made but not yet opened by its
    // creator would look dead and be removed.
    for (char kind : {'a', 'm'}) {
        std::string path = dir + "/" + kind + "-" + file;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        // A non-blocking open for writing succeeds only while someone has the FIFO open for
        // reading, and fails with ENXIO otherwise. Each EventObject keeps a read end open, so this
        // tells whether the event is live.
        qnw32::Fd probe(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
        if (!probe.Valid()) {
            if (errno == ENXIO)
                ::unlink(path.c_str()); // its last holder is gone
            continue;
        }
        if (!IsOwnFifo(probe.Get()))
            continue;
        auto ev = std::make_shared<EventObject>();
        // Opened for both directions, the FIFO always has a reader and a writer here: unread
        // signals are kept, poll sees no hang-up, and another process's probe finds the event
        // live.
        ev->readFd.Reset(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
        if (!ev->readFd.Valid() || !IsOwnFifo(ev->readFd.Get()))
            continue;
        ev->writeFd.Reset(::dup(ev->readFd.Get()));
        ev->manual = kind == 'm';
        return ev;
    }
    return nullptr;
}

void Signal(EventObject &ev)
{
    char b = 1;
    // A full pipe is a signalled event already.
    while (::write(ev.writeFd.Get(), &b, 1) < 0 && errno == EINTR) {
    }
}

// Takes every pending signal; true when there was one.
bool Drain(EventObject &ev)
{
    // Reads until the pipe is empty, so several signals count as one: after three SetEvent calls,
    // one wait on an auto-reset event passes and the next one blocks.
    bool any = false;
    char buf[512];
    for (;;) {
        ssize_t n = ::read(ev.readFd.Get(), buf, sizeof buf);
        if (n > 0) {
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return any;
    }
}

DWORD WaitEvent(EventObject &ev, DWORD ms)
{
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        int timeout = -1;
        if (ms != INFINITE) {
            // Worked out anew each round, so an interruption or a lost signal does not lengthen
            // the wait: with ms 500 and 120 gone, poll gets 380. At zero it still looks once
            // without sleeping.
            ULONGLONG elapsed = GetTickCount64() - start;
            timeout = elapsed >= ms ? 0 : static_cast<int>(ms - elapsed);
        }
        struct pollfd p {
            ev.readFd.Get(), POLLIN, 0
        };
        int rc = ::poll(&p, 1, timeout);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        if (rc == 0)
            return WAIT_TIMEOUT;
        if (ev.manual)
            return WAIT_OBJECT_0;
        // Poll may wake several waiters for the same byte; only the one whose Drain gets it may
        // return.
        if (Drain(ev))
            return WAIT_OBJECT_0;
        // Another waiter took the signal first; wait on.
    }
}

DWORD WaitMutex(MutexObject &mx, DWORD ms)
{
    // The name belonged to another process when this object was made. Its in-memory state knows
    // nothing of that holder, so a wait fails rather than grant ownership.
    if (!mx.local) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return WAIT_FAILED;
    }
    DWORD self = GetCurrentThreadId();
    std::unique_lock<std::mutex> lock(mx.m);
    // The holder passes at once and count goes up, so it must call ReleaseMutex as many times as
    // it waited.
    auto free = [&] { return mx.count == 0 || mx.owner == self; };
    if (ms == INFINITE)
        mx.cv.wait(lock, free);
    else if (!mx.cv.wait_for(lock, std::chrono::milliseconds(ms), free))
        return WAIT_TIMEOUT;
    mx.owner = self;
    ++mx.count;
    return WAIT_OBJECT_0;
}

} // namespace

// ---- threads ----

DWORD GetCurrentThreadId()
{
    return static_cast<DWORD>(::syscall(SYS_gettid));
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(::getpid());
}

namespace {

// A thread CreateThread started. `ended` is its last write; the entry goes
// only once the thread was joined.
struct StartedThread {
    std::thread thread;
    std::atomic<bool> ended{false};
};

// Never destroyed: a thread may end while the process exits.
struct StartedThreads {
    std::mutex m;
    std::list<StartedThread> threads;
    pid_t process = ::getpid(); // a child made by fork has none of them
};

StartedThreads &Started()
{
    static StartedThreads *s = new StartedThreads;
    return *s;
}

// Joins the threads that have ended. Caller holds the lock.
void JoinEndedLocked(StartedThreads &s)
{
    for (auto it = s.threads.begin(); it != s.threads.end();) {
        // The flag is set after the routine has returned, so this join waits only for the thread
        // to wind down, not for its work.
        if (it->ended.load()) {
            it->thread.join();
            it = s.threads.erase(it);
        } else {
            ++it;
        }
    }
}

// One still running when the process exits ends with it, as on Windows.
void JoinEndedAtExit()
{
    StartedThreads &s = Started();
    std::lock_guard<std::mutex> lock(s.m);
    if (s.process == ::getpid())
        JoinEndedLocked(s);
}

} // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, size_t, LPTHREAD_START_ROUTINE routine, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId)
{
    // A suspended start is refused rather than run at once.
    if (!routine || (creationFlags & CREATE_SUSPENDED)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    static std::once_flag hook;
    std::call_once(hook, [] { std::atexit(JoinEndedAtExit); });
    std::promise<DWORD> started;
    std::future<DWORD> id = started.get_future();
    {
        StartedThreads &s = Started();
        std::lock_guard<std::mutex> lock(s.m);
        // Ended threads are collected on each new start, so they do not pile up until exit.
        JoinEndedLocked(s);
        // The entry exists before its thread, which keeps a pointer to the flag inside it. A list
        // keeps that address valid when other entries go or this one is spliced elsewhere.
        StartedThread &entry = s.threads.emplace_back();
        try {
            entry.thread = std::thread([routine, parameter, ended = &entry.ended, p = std::move(started)]() mutable {
                p.set_value(GetCurrentThreadId());
                routine(parameter);
                ended->store(true);
            });
        } catch (const std::system_error &) {
            // The entry has no thread in it; left in the list, QnJoinThreads would call join on
            // it, which throws.
            s.threads.pop_back();
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    // Blocks until the new thread has reported its id, so threadId is filled before this returns.
    // The routine may be running by then.
    DWORD tid = id.get();
    if (threadId)
        *threadId = tid;
    SetLastError(ERROR_SUCCESS);
    return AddHandle(std::make_shared<ThreadObject>());
}

// Waits without a time limit, also for threads still at work. Threads started after the list is
// taken are left for a later call.
void QnJoinThreads()
{
    StartedThreads &s = Started();
    std::list<StartedThread> all;
    {
        std::lock_guard<std::mutex> lock(s.m);
        // Moved out so that the joins run without the lock: a thread being waited for may call
        // CreateThread, which needs it.
        all.splice(all.end(), s.threads);
    }
    for (auto it = all.begin(); it != all.end();) {
        if (it->thread.get_id() == std::this_thread::get_id()) {
            // Called from one of them: that one is joined later.
            auto self = it++;
            std::lock_guard<std::mutex> lock(s.m);
            s.threads.splice(s.threads.end(), all, self);
            continue;
        }
        it->thread.join();
        ++it;
    }
}

// ---- events ----

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, const char *name)
{
    if (!name || !*name) {
        int fds[2];
        if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        auto ev = std::make_shared<EventObject>();
        ev->readFd.Reset(fds[0]);
        ev->writeFd.Reset(fds[1]);
        ev->manual = manualReset != FALSE;
        if (initialState)
            Signal(*ev);
        SetLastError(ERROR_SUCCESS);
        return AddHandle(ev);
    }

    std::string file;
    if (!NameToFile(name, file)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    std::string dir = QnRuntimeDir("qnwin32/events");
    if (dir.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Held until return, so the search for a live event, the mkfifo and the open are one step to
    // other processes, and two creators cannot both make the event.
    DirLock guard(dir);
    if (!guard.Ok()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (auto existing = OpenLiveEvent(dir, file)) {
        HANDLE h = AddHandle(existing);
        // The handle is valid all the same; this code is how the caller learns that the event
        // existed. Its reset kind and state stay as they were, whatever the arguments say.
        SetLastError(ERROR_ALREADY_EXISTS);
        return h;
    }
    // Nothing live has this name, so a file still at this path is a leftover, and mkfifo would
    // fail on it.
    std::string path = dir + "/" + (manualReset ? "m-" : "a-") + file;
    ::unlink(path.c_str());
    if (::mkfifo(path.c_str(), 0600) != 0) {
        SetLastError(qnw32::ErrnoToWin32(errno));
        return nullptr;
    }
    auto ev = std::make_shared<EventObject>();
    ev->readFd.Reset(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
    if (!ev->readFd.Valid() || !IsOwnFifo(ev->readFd.Get())) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    ev->writeFd.Reset(::dup(ev->readFd.Get()));
    ev->manual = manualReset != FALSE;
    if (initialState)
        Signal(*ev);
    SetLastError(ERROR_SUCCESS);
    return AddHandle(ev);
}

HANDLE OpenEventA(DWORD, BOOL, const char *name)
{
    std::string file;
    if (!name || !NameToFile(name, file)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string dir = QnRuntimeDir("qnwin32/events");
    if (dir.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    DirLock guard(dir);
    // Never creates the event. A lock that cannot be taken is reported like a missing event.
    auto ev = guard.Ok() ? OpenLiveEvent(dir, file) : nullptr;
    if (!ev) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return AddHandle(ev);
}

BOOL SetEvent(HANDLE event)
{
    auto ev = Lookup<EventObject>(event);
    if (!ev) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Signal(*ev);
    return TRUE;
}

BOOL ResetEvent(HANDLE event)
{
    auto ev = Lookup<EventObject>(event);
    if (!ev) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Drain(*ev);
    return TRUE;
}

BOOL QnSignalNamedEvent(const char *name)
{
    HANDLE h = OpenEventA(EVENT_MODIFY_STATE, FALSE, name);
    if (!h)
        return FALSE;
    // The byte stays in the FIFO after this handle closes, as long as another holder keeps it
    // open.
    BOOL ok = SetEvent(h);
    CloseHandle(h);
    return ok;
}

// ---- mutexes ----

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, const char *name)
{
    auto mx = std::make_shared<MutexObject>();
    if (!name || !*name) {
        if (initialOwner) {
            // No lock is needed yet, as no other thread can reach the object.
            mx->owner = GetCurrentThreadId();
            mx->count = 1;
        }
        SetLastError(ERROR_SUCCESS);
        return AddHandle(mx);
    }
    std::string file;
    if (!NameToFile(name, file)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    {
        // One lock covers both the search and the new handle. An object found here keeps its
        // owner: initialOwner is not applied, and the caller has to wait for it.
        std::lock_guard<std::mutex> lock(H().mutex);
        auto it = H().namedMutexes.find(file);
        if (it != H().namedMutexes.end()) {
            if (auto same = it->second.lock()) {
                uintptr_t h = H().next;
                H().next += 4;
                H().handles.emplace(h, same);
                SetLastError(ERROR_ALREADY_EXISTS);
                return reinterpret_cast<HANDLE>(h);
            }
        }
    }
    std::string dir = QnRuntimeDir("qnwin32/mutex");
    if (dir.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // The file may well exist already and that means nothing; only the lock on it tells whether
    // the name is taken.
    qnw32::Fd fd(::open((dir + "/" + file).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.Valid()) {
        SetLastError(qnw32::ErrnoToWin32(errno));
        return nullptr;
    }
    mx->name = file;
    // The lock dies with the process, so a crashed holder frees the name.
    int rc;
    // Does not block: a name held elsewhere is an answer, not something to wait for.
    while ((rc = ::flock(fd.Get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    DWORD err = ERROR_SUCCESS;
    if (rc == 0) {
        mx->lockFd = std::move(fd);
        if (initialOwner) {
            mx->owner = GetCurrentThreadId();
            mx->count = 1;
        }
        std::lock_guard<std::mutex> lock(H().mutex);
        // Also replaces an entry whose object is gone.
        H().namedMutexes[file] = mx;
    } else {
        // The caller still gets a handle, but waits on it fail; what counts is the error code.
        mx->local = false;
        err = ERROR_ALREADY_EXISTS;
    }
    HANDLE h = AddHandle(mx);
    SetLastError(err);
    return h;
}

BOOL ReleaseMutex(HANDLE mutex)
{
    auto mx = Lookup<MutexObject>(mutex);
    if (!mx) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(mx->m);
    // A mutex held by another process has count 0 here and is refused too.
    if (mx->count == 0 || mx->owner != GetCurrentThreadId()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    // Only the outermost release frees it: from count 2 the first call leaves 1, and waiters sleep
    // on.
    if (--mx->count == 0) {
        mx->owner = 0;
        mx->cv.notify_all();
    }
    return TRUE;
}

// ---- waits and handles ----

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    std::shared_ptr<KernelObject> obj;
    {
        // Released before the wait, or SetEvent and ReleaseMutex could not look up their handles
        // to end it. The copy in obj keeps the object alive if the handle is closed meanwhile.
        std::lock_guard<std::mutex> lock(H().mutex);
        auto it = H().handles.find(reinterpret_cast<uintptr_t>(handle));
        if (it != H().handles.end())
            obj = it->second;
    }
    if (auto ev = std::dynamic_pointer_cast<EventObject>(obj))
        return WaitEvent(*ev, milliseconds);
    if (auto mx = std::dynamic_pointer_cast<MutexObject>(obj))
        return WaitMutex(*mx, milliseconds);
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

BOOL CloseHandle(HANDLE handle)
{
    std::shared_ptr<KernelObject> obj;
    {
        std::lock_guard<std::mutex> lock(H().mutex);
        auto it = H().handles.find(reinterpret_cast<uintptr_t>(handle));
        if (it == H().handles.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Moved out of the table so that, if this was the last reference, the object is destroyed
        // after the lock is released.
        obj = std::move(it->second);
        H().handles.erase(it);
    }
    // The object goes when its last handle (or running wait) lets go of it.
    return TRUE;
}
