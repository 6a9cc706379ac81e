/*
 * Keeps one table of window handles and one message queue for the process, and hands queued
 * messages to their targets in order. A post checks the handle, appends and calls the waker, which
 * has to bring the main thread to the dispatch. A send from another thread queues the same record
 * with a wait object and blocks until the dispatch or the window's destruction finishes it.
 * Entries without a target stand for windows of other processes, and calls on them go through the
 * broker. The table's lock is let go before a handler, the waker or the broker is called, since
 * those may come back here.
 */
#include "Window.h"

#include "Broker.h"
#include "Errors.h"
#include "Internal.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

struct WindowEntry {
    IMessageTarget *target = nullptr; // null for a window of another process
    std::string title;
    qnw32::RemoteWindow remote;
};

// A SendMessageA from another thread waits on this until the main thread ran it.
struct SendWait {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    LRESULT result = 0;

    // The result is set before `done`, both under the lock, so a sender that sees `done` reads the
    // right result. The record and the sender each hold a reference to this object, so either may
    // go first.
    void Finish(LRESULT r)
    {
        std::lock_guard<std::mutex> lock(m);
        result = r;
        done = true;
        cv.notify_all();
    }
};

// One queued message; `wait` is null for a plain post and set when a sender blocks on the result.
struct Posted {
    uintptr_t hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    std::shared_ptr<SendWait> wait;
};

// `m` guards the table, the counter, the queue and the waker. The main thread's id is outside it
// and is read only after `mainMarked` was seen set.
struct State {
    std::mutex m;
    std::map<uintptr_t, WindowEntry> windows; // in creation order
    // Handles go 0x10000, 0x10010, 0x10020 and are not given out again, so none is null and an old
    // handle does not come to mean a newer window. The rising numbers also make the map's order
    // the order of creation.
    uintptr_t next = 0x10000;
    std::deque<Posted> queue;
    std::function<void()> waker;
    std::atomic<bool> mainMarked{false};
    std::thread::id mainThread;
};

// Never destroyed: threads may still post while the process exits.
State &S()
{
    static State *s = new State;
    return *s;
}

HWND ToHwnd(uintptr_t v)
{
    return reinterpret_cast<HWND>(v);
}

uintptr_t FromHwnd(HWND h)
{
    return reinterpret_cast<uintptr_t>(h);
}

void Wake()
{
    // Called from a copy, without the lock, so that the waker may use the functions here.
    std::function<void()> waker;
    {
        std::lock_guard<std::mutex> lock(S().m);
        waker = S().waker;
    }
    if (waker)
        waker();
}

// Looks up a window; remote: true with its reference filled.
bool Find(HWND hWnd, IMessageTarget *&target, qnw32::RemoteWindow *remote)
{
    std::lock_guard<std::mutex> lock(S().m);
    auto it = S().windows.find(FromHwnd(hWnd));
    if (it == S().windows.end())
        return false;
    // A null target is still a hit, a window of another process, so callers test the result and
    // the target separately.
    target = it->second.target;
    if (!target && remote)
        *remote = it->second.remote;
    return true;
}

// Finding the same remote window again gives the same handle, so that handles can be compared and
// the table does not grow with each search. The new entry's target stays null, which marks it as
// remote.
HWND RemoteHandle(const qnw32::RemoteWindow &r)
{
    std::lock_guard<std::mutex> lock(S().m);
    for (auto &[id, e] : S().windows)
        if (!e.target && e.remote.id == r.id && e.remote.endpoint == r.endpoint)
            return ToHwnd(id);
    uintptr_t id = S().next;
    S().next += 0x10;
    S().windows[id].remote = r;
    return ToHwnd(id);
}

bool PostLocal(uintptr_t hwnd, UINT msg, WPARAM wParam, LPARAM lParam, std::shared_ptr<SendWait> wait)
{
    {
        // The check and the append share one lock with DestroyWindowHandle's erase and clean-up;
        // otherwise a message could be queued just after that clean-up, and its sender would wait
        // on.
        std::lock_guard<std::mutex> lock(S().m);
        auto it = S().windows.find(hwnd);
        if (it == S().windows.end() || !it->second.target)
            return false;
        S().queue.push_back({hwnd, msg, wParam, lParam, std::move(wait)});
    }
    Wake();
    return true;
}

bool HasMainThread()
{
    return S().mainMarked.load();
}

} // namespace

namespace qnw32 {

// A null title takes the first titled window in creation order; windows without a title are not
// found at all.
uint64_t LocalFindWindow(const char *title)
{
    std::lock_guard<std::mutex> lock(S().m);
    for (auto &[id, e] : S().windows)
        if (e.target && !e.title.empty() && (!title || e.title == title))
            return id;
    return 0;
}

bool LocalPost(uint64_t hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return PostLocal(static_cast<uintptr_t>(hwnd), msg, wParam, lParam, nullptr);
}

bool LocalIsWindow(uint64_t hwnd)
{
    std::lock_guard<std::mutex> lock(S().m);
    auto it = S().windows.find(static_cast<uintptr_t>(hwnd));
    return it != S().windows.end() && it->second.target;
}

std::vector<uint64_t> LocalWindows()
{
    std::lock_guard<std::mutex> lock(S().m);
    std::vector<uint64_t> out;
    for (const auto &[h, w] : S().windows)
        if (w.target)
            out.push_back(h);
    return out;
}

bool LocalGetText(uint64_t hwnd, std::string &text)
{
    std::lock_guard<std::mutex> lock(S().m);
    auto it = S().windows.find(static_cast<uintptr_t>(hwnd));
    if (it == S().windows.end() || !it->second.target)
        return false;
    text = it->second.title;
    return true;
}

} // namespace qnw32

HWND CreateWindowHandle(IMessageTarget *target, const char *title)
{
    bool titled = title && *title;
    uintptr_t id;
    {
        std::lock_guard<std::mutex> lock(S().m);
        id = S().next;
        S().next += 0x10;
        WindowEntry &e = S().windows[id];
        e.target = target;
        e.title = title ? title : "";
    }
    if (titled)
        BrokerEnsureListening();
    return ToHwnd(id);
}

void DestroyWindowHandle(HWND hWnd)
{
    // Sorted under the lock but finished after it, so that the senders do not wake while the table
    // is still held.
    std::deque<Posted> dropped;
    {
        std::lock_guard<std::mutex> lock(S().m);
        auto it = S().windows.find(FromHwnd(hWnd));
        if (it == S().windows.end() || !it->second.target)
            return;
        S().windows.erase(it);
        std::deque<Posted> kept;
        for (Posted &p : S().queue)
            (p.hwnd == FromHwnd(hWnd) ? dropped : kept).push_back(std::move(p));
        S().queue.swap(kept);
    }
    // A sender waiting for a dropped message gets 0.
    for (Posted &p : dropped)
        if (p.wait)
            p.wait->Finish(0);
}

BOOL IsWindow(HWND hWnd)
{
    IMessageTarget *target = nullptr;
    qnw32::RemoteWindow remote;
    if (!Find(hWnd, target, &remote))
        return FALSE;
    if (target)
        return TRUE;
    return qnw32::BrokerIsWindow(remote) ? TRUE : FALSE;
}

BOOL SetWindowTextA(HWND hWnd, const char *title)
{
    bool titled = title && *title;
    {
        std::lock_guard<std::mutex> lock(S().m);
        auto it = S().windows.find(FromHwnd(hWnd));
        if (it == S().windows.end() || !it->second.target) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        it->second.title = title ? title : "";
    }
    if (titled)
        BrokerEnsureListening();
    return TRUE;
}

int GetWindowTextA(HWND hWnd, char *buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // Emptied first, so that the failures below leave an empty string in the buffer.
    buffer[0] = '\0';
    IMessageTarget *target = nullptr;
    qnw32::RemoteWindow remote;
    if (!Find(hWnd, target, &remote)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    std::string text;
    if (target ? !qnw32::LocalGetText(FromHwnd(hWnd), text) : !qnw32::BrokerGetText(remote, text))
        return 0;
    return static_cast<int>(qnw32::CopyCut(buffer, static_cast<size_t>(size), text));
}

HWND FindWindowA(const char *, const char *title)
{
    if (uint64_t local = qnw32::LocalFindWindow(title))
        return ToHwnd(static_cast<uintptr_t>(local));
    qnw32::RemoteWindow remote;
    bool unanswered = false;
    if (qnw32::BrokerFind(title, remote, &unanswered))
        return RemoteHandle(remote);
    // A busy process's windows were not looked at: not the same as none.
    SetLastError(unanswered ? ERROR_TIMEOUT : ERROR_FILE_NOT_FOUND);
    return nullptr;
}

BOOL PostMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    IMessageTarget *target = nullptr;
    qnw32::RemoteWindow remote;
    if (!Find(hWnd, target, &remote)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool ok = target ? PostLocal(FromHwnd(hWnd), msg, wParam, lParam, nullptr)
                     : qnw32::BrokerPost(remote, msg, wParam, lParam);
    if (!ok) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

LRESULT SendMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    IMessageTarget *target = nullptr;
    if (!Find(hWnd, target, nullptr) || !target) {
        // A window of another process cannot be sent to: its answer could not
        // come back in time without risking a lock-up of both main threads.
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The main thread would wait for itself, so it runs the handler directly, ahead of what is
    // queued. Without a marked main thread nobody is known to empty the queue, and the handler
    // runs on the caller's thread.
    if (IsMainThread() || !HasMainThread())
        return target->HandleWindowMessage(msg, wParam, lParam);
    auto wait = std::make_shared<SendWait>();
    if (!PostLocal(FromHwnd(hWnd), msg, wParam, lParam, wait))
        return 0;
    std::unique_lock<std::mutex> lock(wait->m);
    // The condition covers a Finish that came before the wait began, and wake-ups without cause.
    wait->cv.wait(lock, [&] { return wait->done; });
    return wait->result;
}

void SetMessageWaker(std::function<void()> waker)
{
    bool pending;
    {
        std::lock_guard<std::mutex> lock(S().m);
        S().waker = std::move(waker);
        // Messages posted before there was a waker had nobody to announce them, so one call is
        // made for them now.
        pending = !S().queue.empty() && S().waker;
    }
    if (pending)
        Wake();
}

void DispatchPostedMessages()
{
    // Only what is queued now: a handler that keeps posting to itself must
    // not keep the event loop from running.
    size_t budget;
    {
        std::lock_guard<std::mutex> lock(S().m);
        // With three messages queued and the first handler posting a fourth, three run here and
        // the fourth gets a new wake at the end.
        budget = S().queue.size();
    }
    for (; budget > 0; --budget) {
        Posted p;
        IMessageTarget *target = nullptr;
        {
            std::lock_guard<std::mutex> lock(S().m);
            // The queue can be shorter than the budget, since a handler may destroy a window and
            // drop its messages.
            if (S().queue.empty())
                return;
            // Taken out before the handler runs, so that neither an exception nor a nested
            // dispatch delivers it twice.
            p = std::move(S().queue.front());
            S().queue.pop_front();
            auto it = S().windows.find(p.hwnd);
            if (it != S().windows.end())
                target = it->second.target;
        }
        if (!target) {
            if (p.wait)
                p.wait->Finish(0);
            continue;
        }
        try {
            LRESULT r = target->HandleWindowMessage(p.msg, p.wParam, p.lParam);
            if (p.wait)
                p.wait->Finish(r);
        } catch (...) {
            // The sender is released before the exception goes on, or it would wait for good.
            if (p.wait)
                p.wait->Finish(0);
            Wake(); // the rest of the queue still needs a turn
            throw;
        }
    }
    bool more;
    {
        std::lock_guard<std::mutex> lock(S().m);
        more = !S().queue.empty();
    }
    if (more)
        Wake();
}

void MarkMainThread()
{
    // The id has to be written before the mark, since other threads read it as soon as they see
    // the mark.
    S().mainThread = std::this_thread::get_id();
    S().mainMarked.store(true);
}

bool IsMainThread()
{
    return S().mainMarked.load() && S().mainThread == std::this_thread::get_id();
}
