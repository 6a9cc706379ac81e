#include "platform/vcl/MainThread.h"

#include "platform/win32/Window.h"

#include <deque>
#include <mutex>

namespace {

constexpr UINT kRunQueued = WM_USER;

class Queue : public IMessageTarget {
public:
    std::mutex m;
    std::deque<std::function<void()>> work;
    HWND hWnd = nullptr;
    bool stopped = false;

    LRESULT HandleWindowMessage(UINT msg, WPARAM, LPARAM) override
    {
        if (msg != kRunQueued)
            return 0;
        std::function<void()> next;
        {
            std::lock_guard<std::mutex> lock(m);
            if (work.empty())
                return 0;
            next = std::move(work.front());
            work.pop_front();
        }
        next();
        return 0;
    }
};

// Never destroyed: worker threads may still hand work over while the process ends.
Queue &Q()
{
    static Queue *q = new Queue;
    return *q;
}

} // namespace

void StartMainThreadQueue()
{
    std::lock_guard<std::mutex> lock(Q().m);
    Q().stopped = false;
    if (!Q().hWnd)
        Q().hWnd = CreateWindowHandle(&Q(), "");
}

void StopMainThreadQueue()
{
    HWND h;
    {
        std::lock_guard<std::mutex> lock(Q().m);
        h = Q().hWnd;
        Q().hWnd = nullptr;
        Q().stopped = true;
        Q().work.clear();
    }
    if (h)
        DestroyWindowHandle(h);
}

bool RunOnMainThread(std::function<void()> work)
{
    std::lock_guard<std::mutex> lock(Q().m);
    if (Q().stopped)
        return false;
    // A window handle is only an entry in a table: any thread may make it;
    // what is posted to it is delivered on the main thread.
    if (!Q().hWnd)
        Q().hWnd = CreateWindowHandle(&Q(), "");
    Q().work.push_back(std::move(work));
    // One message per item keeps each item in its place among other messages.
    return PostMessageA(Q().hWnd, kRunQueued, 0, 0) != FALSE;
}
