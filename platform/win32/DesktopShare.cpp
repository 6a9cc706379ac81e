/*
 * Keeps the process's one screen-sharing session with the desktop's portal and passes its news on
 * to the watching windows. QnAskDesktopShare creates the session through a function loaded from a
 * separate module; the session reports to Changed, which stores the answer, logs it and posts it
 * to the watchers. All of them share one Share under its mutex. A session is ended only with that
 * mutex released, because its thread may be waiting for it in Changed. Input and parent window are
 * read when a session is created, so windows must be watching before the ask to affect it.
 */
#include "DesktopShare.h"

#include "Debug.h"
#include "Module.h"
#include "PortalSession.h"
#include "Window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr char kModuleName[] = "libqnportal.so";

struct Watcher {
    HWND window;
    UINT msg;
    std::string name; // as the portal names it
};

struct Share {
    std::mutex mutex;
    std::unique_ptr<QnPortalSession> session;
    std::vector<Watcher> watchers;
    // Once a watcher wants input this stays set until QnEndDesktopShare.
    bool input = false;
    QnShareAnswer last;
    std::function<std::string(HWND)> namer;
};

// Lives to the end of the process: a session's thread may answer late.
Share &S()
{
    static Share *share = new Share;
    return *share;
}

// The module is looked up once, and a failure is remembered too: later calls return null without
// trying again.
decltype(&QnPortalSessionNew) Module()
{
    static std::once_flag once;
    static decltype(&QnPortalSessionNew) make = nullptr;
    std::call_once(once, [] {
        if (void *entry = QnModuleEntryBeside(reinterpret_cast<const void *>(&QnWaylandDesktop), kModuleName,
                                              QN_PORTAL_ENTRY, "win32"))
            make = reinterpret_cast<decltype(&QnPortalSessionNew)>(entry);
    });
    return make;
}

const char *Name(QnShareState s)
{
    switch (s) {
    case QnShareState::None: return "none";
    case QnShareState::Asking: return "asking the desktop";
    case QnShareState::Shared: return "shared";
    case QnShareState::Refused: return "refused";
    case QnShareState::NoPortal: return "no portal";
    case QnShareState::Failed: return "failed";
    case QnShareState::Ended: return "ended by the desktop";
    case QnShareState::NotSent: return "shared, not sent";
    }
    return "?";
}

// On the session's thread: kept, logged, and told to the watching windows.
void Changed(const QnShareAnswer &answer)
{
    // Copied, so that logging and posting run without the lock.
    std::vector<Watcher> watchers;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        S().last = answer;
        // The connection belongs to whoever asked and will be closed there, so its number must not
        // be handed out again by QnDesktopShareState.
        S().last.fd = -1;
        watchers = S().watchers;
    }
    std::string line = std::string("[win32] screen sharing: ") + Name(answer.state);
    if (answer.state == QnShareState::Shared)
        line += answer.pointer ? ", input can come back" : ", no input";
    if (!answer.why.empty())
        line += " (" + answer.why + ")";
    OutputDebugStringA((line + "\n").c_str());
    for (const Watcher &w : watchers)
        PostMessageA(w.window, w.msg, static_cast<WPARAM>(answer.state), answer.pointer ? 1 : 0);
}

} // namespace

bool QnWaylandDesktop()
{
    // An empty WAYLAND_DISPLAY counts as unset.
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    const char *session = std::getenv("XDG_SESSION_TYPE");
    return (wayland && *wayland) || (session && std::strcmp(session, "wayland") == 0);
}

void QnAskDesktopShare(bool cursor, QnShareAnswered answered)
{
    // A session that refused, failed or ended is asked again afresh, once
    // the old one can tell nothing more.
    std::unique_ptr<QnPortalSession> old;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        // Only a finished session is replaced; one still asking or sharing is kept and asked again
        // below.
        if (S().session && QnShareStateFinal(S().last.state))
            old = std::move(S().session);
    }
    if (old)
        old->End();
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        if (!S().session) {
            if (auto make = Module()) {
                QnPortalOptions options;
                options.input = S().input;
                options.cursor = cursor;
                options.changed = Changed;
                // The window registered last becomes the parent of the dialog.
                if (!S().watchers.empty())
                    options.parentWindow = S().watchers.back().name;
                // Otherwise the old session's final state would make the next ask discard the new
                // session.
                S().last = QnShareAnswer{};
                S().session.reset(make(options));
            }
        }
        // Under the lock: an end elsewhere cannot take the session meanwhile.
        if (S().session) {
            S().session->Ask(std::move(answered));
            return;
        }
    }
    // Reached only when no session could be made. `answered` then runs on the caller's thread,
    // before this function returns.
    QnShareAnswer answer;
    answer.state = QnShareState::Failed;
    answer.why = std::string("the desktop's portal cannot be reached: ") + kModuleName + " cannot be loaded";
    Changed(answer);
    answered(answer);
}

void QnSetPortalWindowNamer(std::function<std::string(HWND)> namer)
{
    std::lock_guard<std::mutex> lock(S().mutex);
    S().namer = std::move(namer);
}

BOOL QnWatchDesktopShare(HWND hWnd, UINT msg, BOOL input)
{
    if (!IsWindow(hWnd))
        return FALSE;
    // Copied out so that the namer runs without the lock and may itself call functions here that
    // take it.
    std::function<std::string(HWND)> namer;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        namer = S().namer;
    }
    // The window's widgets are the main thread's.
    const std::string name = namer && IsMainThread() ? namer(hWnd) : std::string();
    std::lock_guard<std::mutex> lock(S().mutex);
    auto &w = S().watchers;
    // Registering again replaces the window's message and moves it to the end, which also makes it
    // the parent for the next session.
    w.erase(std::remove_if(w.begin(), w.end(), [&](const Watcher &x) { return x.window == hWnd; }), w.end());
    w.push_back({hWnd, msg, name});
    S().input = S().input || input;
    return TRUE;
}

void QnDesktopShareSending(bool sent, const std::string &why)
{
    QnShareAnswer answer;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        // Only a real change passes: with `sent` false, Shared becomes NotSent, and a second such
        // call finds NotSent and returns without telling the watchers again.
        const QnShareState from = sent ? QnShareState::NotSent : QnShareState::Shared;
        if (S().last.state != from)
            return;
        // Starts from the last answer, so the granted devices, stream and size are kept; only
        // state and reason change.
        answer = S().last;
    }
    answer.state = sent ? QnShareState::Shared : QnShareState::NotSent;
    answer.why = sent ? std::string() : why;
    Changed(answer);
}

QnShareAnswer QnDesktopShareState()
{
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().last;
}

// Everything is reset before End runs, so a new ask can already start afresh with no watchers and
// no wish for input.
void QnEndDesktopShare()
{
    std::unique_ptr<QnPortalSession> session;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        session = std::move(S().session);
        S().watchers.clear();
        S().input = false;
        S().last = QnShareAnswer{};
    }
    // Outside the lock: an answer still running may need it.
    if (session)
        session->End();
}

bool QnDesktopShareInput(const QnDesktopInput &input, std::string &why)
{
    // Held during the call, so that the session cannot be taken and ended while it is handling the
    // input.
    std::lock_guard<std::mutex> lock(S().mutex);
    if (!S().session) {
        why = "the screen is not shared through the desktop's portal";
        return false;
    }
    return S().session->Input(input, why);
}
