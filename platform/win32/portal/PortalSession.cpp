// The desktop portal's screen-cast and remote-desktop sessions over GDBus,
// built as the module libqnportal.so (PortalSession.h). Every call to the
// bus runs on the session's own thread and main context; the callers only
// queue work there.
#include "platform/win32/PortalSession.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kPortal[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kScreenCast[] = "org.freedesktop.portal.ScreenCast";
constexpr char kRemoteDesktop[] = "org.freedesktop.portal.RemoteDesktop";
constexpr char kRequest[] = "org.freedesktop.portal.Request";
constexpr char kSession[] = "org.freedesktop.portal.Session";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";

// A call to the portal may start it first; a dialog's answer comes as a
// signal, which has no time limit.
constexpr int kCallMs = 25000;
// How long an end gives the portal to take the closing of its dialog and
// session before the connection goes, which ends them too.
constexpr guint kClosingMs = 600;
// How long an end waits for the session's thread.
constexpr auto kEndBound = std::chrono::milliseconds(1000);

// These are bits of masks, tested with & against what the portal reports. A device mask of 3 means
// keyboard and pointer, while 2 means the pointer alone. The two cursor values serve both as bits
// of the offered modes and as the one mode asked for.
constexpr guint32 kMonitor = 1;
constexpr guint32 kKeyboard = 1;
constexpr guint32 kPointer = 2;
constexpr guint32 kCursorHidden = 1;
constexpr guint32 kCursorEmbedded = 2;

// The portal's answers to a request.
constexpr guint32 kResponseCancelled = 1;

// The session bus as the environment names it, read where the session is made.
std::string SessionBusAddress()
{
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return address;
    // Where a desktop's login gives the bus without naming it.
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return {};
    const std::string path = std::string(runtime) + "/bus";
    struct stat st {};
    // lstat() does not follow a link, so just a socket of this user standing at that very place
    // counts. Anything else gives an empty address, which Begin turns into the NoPortal state.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid())
        return {};
    // The address syntax gives some characters a meaning of their own; a comma in the folder's
    // name, for one, would end the path value early.
    gchar *escaped = g_dbus_address_escape_value(path.c_str());
    std::string out = std::string("unix:path=") + escaped;
    g_free(escaped);
    return out;
}

// Everything one session shares between its thread and its callers. The first group is used
// without a lock by the session's thread, the second under `mutex`, and `ended` under `running`.
// No function here takes one of the two mutexes while holding the other. GDBus callbacks get a
// plain pointer to this object; it stays valid because Run holds a reference until those callbacks
// have been run to their end.
struct State {
    QnPortalOptions options;
    std::string address;
    GMainContext *context = nullptr;
    GMainLoop *loop = nullptr;

    // The session's thread alone.
    GDBusConnection *bus = nullptr;
    GCancellable *cancel = nullptr;
    std::string sender; // the bus name as the portal's object paths carry it
    unsigned tokens = 0;
    bool remote = false; // a RemoteDesktop session, else ScreenCast
    guint32 cursorMode = 0;
    std::string session;
    std::string request; // the request whose answer is awaited
    guint requestWatch = 0;
    guint sessionWatch = 0;
    std::function<void(guint32 code, GVariant *results)> onResponse;
    bool ending = false;
    int closing = 0; // close calls not answered yet

    // Between the thread and the callers.
    std::mutex mutex;
    QnShareAnswer answer; // never with a connection
    std::vector<QnShareAnswered> waiting;
    GDBusConnection *inputBus = nullptr; // a reference, while input can go
    std::string inputSession;
    bool threadDone = false;
    std::condition_variable threadDoneCv;
    // Held while an answer or a change runs; an end takes it, so none runs
    // after the end returned.
    std::mutex running;
    bool ended = false;

    ~State()
    {
        // Finish normally gives this reference back, but it does nothing once the session is
        // ending, so an end while the screen is shared leaves it to be dropped here. `bus` is not
        // released here, since Run does that on its own thread.
        if (inputBus)
            g_object_unref(inputBus);
        if (loop)
            g_main_loop_unref(loop);
        if (cancel)
            g_object_unref(cancel);
        if (context)
            g_main_context_unref(context);
    }
};

using StatePtr = std::shared_ptr<State>;

// GLib hands a job to the session's thread with locks of its own; this one,
// taken where the job is made and before it runs, says the same in the open
// (a thread checker sees it).
std::mutex &HandOver()
{
    static std::mutex mutex;
    return mutex;
}

// Runs fn on the session's thread.
void OnThread(const StatePtr &st, std::function<void(State &)> fn)
{
    // The job carries its own reference to the state, so the state is still there when the job
    // runs, even if the Session object has gone by then.
    struct Job {
        StatePtr st;
        std::function<void(State &)> fn;
    };
    Job *job = nullptr;
    {
        std::lock_guard<std::mutex> lock(HandOver());
        job = new Job{st, std::move(fn)};
    }
    // From the session's own thread the job runs at once, inside this call. From another thread it
    // becomes a source in the context, and one queued before the loop runs waits there for it. The
    // last function frees the job after it ran.
    g_main_context_invoke_full(
        st->context, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            {
                std::lock_guard<std::mutex> lock(HandOver());
            }
            auto *job = static_cast<Job *>(data);
            job->fn(*job->st);
            return G_SOURCE_REMOVE;
        },
        job,
        [](gpointer data) {
            {
                std::lock_guard<std::mutex> lock(HandOver());
            }
            delete static_cast<Job *>(data);
        });
}

// Runs what goes outside (an answer, a change) unless the session ended.
template <class F>
void Outside(State &st, F &&f)
{
    // The lock is held for as long as `f` runs. End takes the same lock to set `ended`, so it
    // waits for a callback already under way, and a callback that comes later finds `ended` set
    // and is skipped.
    std::lock_guard<std::mutex> lock(st.running);
    if (!st.ended)
        f();
}

void TellChange(State &st)
{
    QnShareAnswer copy;
    {
        // The callback gets a copy and runs without `mutex`, so it may itself call Ask or Input,
        // which take that lock.
        std::lock_guard<std::mutex> lock(st.mutex);
        copy = st.answer;
    }
    Outside(st, [&] {
        if (st.options.changed)
            st.options.changed(copy);
    });
}

// An answer that gives no connection, to everyone waiting.
void AnswerWaiting(State &st)
{
    std::vector<QnShareAnswered> waiting;
    QnShareAnswer answer;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        // Taking the whole list under the lock means each ask is answered once; an ask added while
        // the callbacks run stays for the next turn.
        waiting.swap(st.waiting);
        answer = st.answer;
    }
    for (QnShareAnswered &answered : waiting) {
        QnShareAnswer copy = answer;
        Outside(st, [&] { answered(copy); });
    }
}

// Puts the session in a final state, tells the change and then answers those waiting. The first
// final state stays, so a later failure does not replace the reason of the one before. The thread
// and its loop go on until End, so that an ask made afterwards still gets this answer through
// Serve.
void Finish(State &st, QnShareState state, const std::string &why)
{
    if (st.ending)
        return;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        if (QnShareStateFinal(st.answer.state))
            return;
        st.answer.state = state;
        st.answer.why = why;
        st.answer.fd = -1;
        st.answer.pointer = st.answer.keyboard = false;
        // Without this reference Input refuses, so no further key or pointer event is sent after
        // the sharing is over.
        if (st.inputBus)
            g_object_unref(st.inputBus);
        st.inputBus = nullptr;
    }
    TellChange(st);
    AnswerWaiting(st);
}

std::string Message(const GError *error)
{
    return error && error->message ? error->message : "no reason given";
}

// One call on the bus, whose reply (or error) goes to `next` on the thread.
struct Step {
    State *st;
    std::function<void(GVariant *reply, GError *error)> next;
};

void Replied(GObject *source, GAsyncResult *result, gpointer data)
{
    // Owns the step from here on, so it is freed on each way out, also when `next` is not called.
    std::unique_ptr<Step> step(static_cast<Step *>(data));
    GError *error = nullptr;
    GVariant *reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // Once the session is ending, or the call was cancelled, the continuation is dropped. The
    // steps built on Call therefore need no check of their own for an end. The reply and the error
    // are released below, so `next` may use them but not keep them.
    if (!step->st->ending && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        step->next(reply, error);
    if (reply)
        g_variant_unref(reply);
    if (error)
        g_error_free(error);
}

void Call(State &st, const char *iface, const char *method, GVariant *params, const char *replyType,
          std::function<void(GVariant *, GError *)> next)
{
    // GLib checks the reply against `replyType` and turns a mismatch into an error, so a
    // continuation can unpack a reply without testing its type. The call takes over `params` when
    // it is a fresh, floating value.
    g_dbus_connection_call(st.bus, kPortal, kPortalPath, iface, method, params,
                           replyType ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NONE, kCallMs, st.cancel,
                           Replied, new Step{&st, std::move(next)});
}

// A property of the portal's interface; `next` gets it, or null with the error.
void GetProperty(State &st, const char *iface, const char *name, std::function<void(GVariant *, GError *)> next)
{
    Call(st, kProperties, "Get", g_variant_new("(ss)", iface, name), "(v)",
         [next = std::move(next)](GVariant *reply, GError *error) {
             GVariant *value = nullptr;
             // The property arrives wrapped in a variant; the inner value is a reference of this
             // function's own, given back once `next` has returned.
             if (reply)
                 g_variant_get(reply, "(v)", &value);
             next(value, error);
             if (value)
                 g_variant_unref(value);
         });
}

// A missing value or one of another type counts as 0, that is, as nothing offered. AskPortal
// relies on this where it ignores the error of a property.
guint32 Uint(GVariant *value)
{
    return value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32) ? g_variant_get_uint32(value) : 0;
}

void StopWatchingRequest(State &st)
{
    if (st.requestWatch)
        g_dbus_connection_signal_unsubscribe(st.bus, st.requestWatch);
    st.requestWatch = 0;
}

void ResponseArrived(GDBusConnection *, const gchar *, const gchar *path, const gchar *, const gchar *,
                     GVariant *params, gpointer data)
{
    State &st = *static_cast<State *>(data);
    // Compares the text of the path, so a late signal for an earlier request is not taken for the
    // answer to the present one.
    if (st.ending || path != st.request)
        return;
    StopWatchingRequest(st);
    st.request.clear();
    // An answer of an unexpected form keeps this code, which is neither success nor a
    // cancellation, so Answered reports it as a failure.
    guint32 code = 2;
    GVariant *results = nullptr;
    if (g_variant_is_of_type(params, G_VARIANT_TYPE("(ua{sv})")))
        g_variant_get(params, "(u@a{sv})", &code, &results);
    // Moved out before it is called, because the continuation often starts the next request, which
    // stores a new function in `onResponse` and would overwrite the one still running.
    auto next = std::move(st.onResponse);
    st.onResponse = nullptr;
    if (next)
        next(code, results);
    if (results)
        g_variant_unref(results);
}

void WatchRequest(State &st, const std::string &path)
{
    // One request is watched at a time, so the steps of a session have to follow one another and
    // cannot overlap.
    StopWatchingRequest(st);
    st.request = path;
    // The answer comes from the portal's own connection, whose name the
    // object path already ties to this one.
    st.requestWatch = g_dbus_connection_signal_subscribe(st.bus, nullptr, kRequest, "Response", path.c_str(), nullptr,
                                                         G_DBUS_SIGNAL_FLAGS_NONE, ResponseArrived, &st, nullptr);
}

// A portal method that answers through a Request object: `options` gets the
// handle token; the answer's code and results go to `next`.
void PortalRequest(State &st, const char *iface, const char *method, const std::string &session,
                   GVariantBuilder *options, bool parentWindow, std::function<void(guint32, GVariant *)> next)
{
    // Both sides can work out the request's path from this token. For process 4711, counter 2 and
    // the sender 1_42 the path ends in /request/1_42/qn4711_2. The counter keeps the paths of one
    // session's requests apart.
    const std::string token = "qn" + std::to_string(::getpid()) + "_" + std::to_string(++st.tokens);
    g_variant_builder_add(options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    // Subscribed before the call, so that an answer that comes at once is not lost.
    WatchRequest(st, std::string(kPortalPath) + "/request/" + st.sender + "/" + token);
    st.onResponse = std::move(next);
    // The three argument forms follow the portal's methods: CreateSession has no session yet and
    // passes an empty one, Start adds the parent window, and the selecting methods take the
    // session and the options. g_variant_new() uses up the builder, so callers do not clear it.
    GVariant *params = nullptr;
    if (session.empty())
        params = g_variant_new("(a{sv})", options);
    else if (parentWindow)
        params = g_variant_new("(osa{sv})", session.c_str(), st.options.parentWindow.c_str(), options);
    else
        params = g_variant_new("(oa{sv})", session.c_str(), options);
    // The reply to the call holds just the request's path. The result itself comes through
    // ResponseArrived, possibly much later, when the user has answered the dialog.
    Call(st, iface, method, params, "(o)", [&st, method](GVariant *reply, GError *error) {
        if (error) {
            StopWatchingRequest(st);
            Finish(st, QnShareState::Failed, std::string(method) + ": " + Message(error));
            return;
        }
        // An older portal chose the request's path itself.
        const gchar *handle = nullptr;
        g_variant_get(reply, "(&o)", &handle);
        if (handle && st.request != handle && !st.request.empty())
            WatchRequest(st, handle);
    });
}

// True lets the caller go on to its next step. Otherwise the session has been finished here, with
// a refusal by the user kept apart from a failure, and the caller has nothing left to do but
// return. `what` is worded to fit both sentences, as in "the user refused sharing the screen in
// the desktop's dialog".
bool Answered(State &st, guint32 code, const char *what)
{
    if (code == 0)
        return true;
    if (code == kResponseCancelled)
        Finish(st, QnShareState::Refused, std::string("the user refused ") + what + " in the desktop's dialog");
    else
        Finish(st, QnShareState::Failed, std::string("the portal ended ") + what);
    return false;
}

// A new connection to the PipeWire remote for one ask.
void OpenRemote(State &st, QnShareAnswered answered)
{
    // Call cannot be used here, since this reply brings a file descriptor beside the message. The
    // pair keeps the asker's callback until the reply comes and is freed there, whatever the
    // outcome.
    auto *step = new std::pair<State *, QnShareAnswered>(&st, std::move(answered));
    g_dbus_connection_call_with_unix_fd_list(
        st.bus, kPortal, kPortalPath, kScreenCast, "OpenPipeWireRemote",
        g_variant_new("(oa{sv})", st.session.c_str(), nullptr), G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, kCallMs,
        nullptr, st.cancel,
        [](GObject *source, GAsyncResult *result, gpointer data) {
            std::unique_ptr<std::pair<State *, QnShareAnswered>> step(
                static_cast<std::pair<State *, QnShareAnswered> *>(data));
            State &st = *step->first;
            GError *error = nullptr;
            GUnixFDList *fds = nullptr;
            GVariant *reply =
                g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(source), &fds, result, &error);
            int fd = -1;
            if (reply) {
                // The "h" in the reply is an index into the descriptor list, not a descriptor.
                // g_unix_fd_list_get() returns a duplicate, which stays open when the list is
                // released below.
                gint32 index = -1;
                g_variant_get(reply, "(h)", &index);
                fd = fds ? g_unix_fd_list_get(fds, index, &error) : -1;
                g_variant_unref(reply);
            }
            if (fds)
                g_object_unref(fds);
            const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
            if (fd < 0 && !cancelled && !st.ending)
                Finish(st, QnShareState::Failed, "the screen's stream cannot be opened: " + Message(error));
            if (error)
                g_error_free(error);
            // Read after Finish, so that a failure just recorded is in the copy with its reason.
            // This asker had already left the waiting list, so Finish did not answer it and it
            // gets its one answer here.
            QnShareAnswer answer;
            {
                std::lock_guard<std::mutex> lock(st.mutex);
                answer = st.answer;
            }
            answer.fd = fd;
            // When the call was cancelled the shared state was left as it was; this answer must
            // still not say Shared without a connection.
            if (fd < 0 && answer.state == QnShareState::Shared)
                answer.state = QnShareState::Failed;
            // The descriptor becomes the asker's once the callback ran. If the session ended first
            // nobody takes it, and it is closed here.
            bool taken = false;
            Outside(st, [&] {
                taken = true;
                step->second(answer);
            });
            if (!taken && fd >= 0)
                ::close(fd);
        },
        step);
}

// Answers the asks waiting: a connection each where the screen is shared.
void Serve(State &st)
{
    QnShareState state;
    std::vector<QnShareAnswered> waiting;
    {
        // The state is read and the list emptied under one lock. While the portal is still being
        // asked nothing is taken, and the asks wait for Started or Finish to come back to them.
        std::lock_guard<std::mutex> lock(st.mutex);
        state = st.answer.state;
        if (state != QnShareState::Shared && !QnShareStateFinal(state))
            return;
        if (state == QnShareState::Shared)
            waiting.swap(st.waiting);
    }
    if (state != QnShareState::Shared) {
        AnswerWaiting(st);
        return;
    }
    // Each ask gets a connection of its own, so one asker closing its descriptor does not disturb
    // another.
    for (QnShareAnswered &answered : waiting)
        OpenRemote(st, std::move(answered));
}

void Started(State &st, guint32 code, GVariant *results)
{
    if (!Answered(st, code, "sharing the screen"))
        return;
    // Width and height stay 0 when the portal names no size for the stream.
    guint32 node = 0;
    gint32 width = 0, height = 0;
    GVariant *streams = results ? g_variant_lookup_value(results, "streams", G_VARIANT_TYPE("a(ua{sv})")) : nullptr;
    const bool any = streams && g_variant_n_children(streams) > 0;
    if (any) {
        GVariant *props = nullptr;
        // The first stream is the one used; SelectSources asked for a single one.
        g_variant_get_child(streams, 0, "(u@a{sv})", &node, &props);
        g_variant_lookup(props, "size", "(ii)", &width, &height);
        g_variant_unref(props);
    }
    if (streams)
        g_variant_unref(streams);
    if (!any) {
        Finish(st, QnShareState::Failed, "the portal shared no stream");
        return;
    }
    // Stays 0 for a plain screen-cast session, and then neither device is marked as granted nor a
    // connection kept for input.
    guint32 devices = 0;
    if (st.remote && results)
        g_variant_lookup(results, "devices", "u", &devices);
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        st.answer.state = QnShareState::Shared;
        st.answer.node = node;
        st.answer.width = width;
        st.answer.height = height;
        st.answer.pointer = (devices & kPointer) != 0;
        st.answer.keyboard = (devices & kKeyboard) != 0;
        // Sharing without input is not a failure. The state is Shared all the same, and the reason
        // tells what is missing: the user's consent, or a desktop that offers no remote desktop.
        st.answer.why = st.remote && !devices            ? "the user did not allow remote interaction"
                        : st.options.input && !st.remote ? "the desktop offers no remote desktop"
                                                         : "";
        if (devices) {
            // A second reference, guarded by `mutex`, lets Input send from the caller's thread,
            // while `bus` itself stays with the session's thread.
            st.inputBus = G_DBUS_CONNECTION(g_object_ref(st.bus));
            st.inputSession = st.session;
        }
    }
    // The change is told before any connection is asked for, so the listener hears of the sharing
    // ahead of the asks being answered with a descriptor.
    TellChange(st);
    Serve(st);
}

void Start(State &st)
{
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    // Start goes to the interface the session was made on. It is the one request that passes the
    // parent window.
    PortalRequest(st, st.remote ? kRemoteDesktop : kScreenCast, "Start", st.session, &options, true,
                  [&st](guint32 code, GVariant *results) { Started(st, code, results); });
}

void SelectSources(State &st)
{
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "types", g_variant_new_uint32(kMonitor));
    g_variant_builder_add(&options, "{sv}", "multiple", g_variant_new_boolean(FALSE));
    // Without a usable mode the option is left out and the portal keeps its own default.
    if (st.cursorMode)
        g_variant_builder_add(&options, "{sv}", "cursor_mode", g_variant_new_uint32(st.cursorMode));
    // The screen is chosen through the ScreenCast interface for a remote-desktop session too; the
    // two interfaces share the session.
    PortalRequest(st, kScreenCast, "SelectSources", st.session, &options, false, [&st](guint32 code, GVariant *) {
        if (Answered(st, code, "choosing the screen"))
            Start(st);
    });
}

void SessionClosed(GDBusConnection *, const gchar *, const gchar *, const gchar *, const gchar *, GVariant *,
                   gpointer data)
{
    State &st = *static_cast<State *>(data);
    bool shared = false;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        shared = st.answer.state == QnShareState::Shared;
    }
    // Cleared so that a later end does not ask the portal to close a session that is already gone.
    // Whether the screen was shared before decides between Ended and Failed.
    st.session.clear();
    Finish(st, shared ? QnShareState::Ended : QnShareState::Failed,
           shared ? "the desktop stopped sharing the screen" : "the desktop closed the session");
}

void CreateSession(State &st)
{
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    // Takes a number from the same counter as the request tokens: the first session of process
    // 4711 is qn4711_s1 and the request that makes it carries qn4711_2.
    const std::string token = "qn" + std::to_string(::getpid()) + "_s" + std::to_string(++st.tokens);
    g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(token.c_str()));
    PortalRequest(st, st.remote ? kRemoteDesktop : kScreenCast, "CreateSession", {}, &options, false,
                  [&st](guint32 code, GVariant *results) {
                      if (!Answered(st, code, "making the session"))
                          return;
                      GVariant *handle = results ? g_variant_lookup_value(results, "session_handle", nullptr) : nullptr;
                      if (handle && (g_variant_is_of_type(handle, G_VARIANT_TYPE_STRING) ||
                                     g_variant_is_of_type(handle, G_VARIANT_TYPE_OBJECT_PATH)))
                          st.session = g_variant_get_string(handle, nullptr);
                      if (handle)
                          g_variant_unref(handle);
                      // The handle goes into later calls as an object path, and building those
                      // with text that is not a valid path would be a programming error to GLib,
                      // so it is checked here once.
                      if (st.session.empty() || !g_variant_is_object_path(st.session.c_str())) {
                          st.session.clear();
                          Finish(st, QnShareState::Failed, "the portal gave no session");
                          return;
                      }
                      // Watched from the moment the session exists, so that a closing during the
                      // dialogs that follow is noticed as well.
                      st.sessionWatch = g_dbus_connection_signal_subscribe(
                          st.bus, nullptr, kSession, "Closed", st.session.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                          SessionClosed, &st, nullptr);
                      if (!st.remote) {
                          SelectSources(st);
                          return;
                      }
                      // Both devices are requested. What the user granted is known when Start is
                      // answered, and Started reads it there.
                      GVariantBuilder devices;
                      g_variant_builder_init(&devices, G_VARIANT_TYPE_VARDICT);
                      g_variant_builder_add(&devices, "{sv}", "types", g_variant_new_uint32(kKeyboard | kPointer));
                      PortalRequest(st, kRemoteDesktop, "SelectDevices", st.session, &devices, false,
                                    [&st](guint32 code, GVariant *) {
                                        if (Answered(st, code, "choosing keyboard and pointer"))
                                            SelectSources(st);
                                    });
                  });
}

// What the portal offers: keyboard and pointer (where asked for), a monitor
// to share, and how the pointer may be drawn.
void AskPortal(State &st)
{
    // Kept as a function because it runs either at once or after the device question. The callback
    // below holds a copy, since this local is gone by the time the property arrives.
    auto screenCast = [&st] {
        GetProperty(st, kScreenCast, "AvailableSourceTypes", [&st](GVariant *value, GError *error) {
            if (error) {
                Finish(st, QnShareState::NoPortal, "the desktop has no screen-cast portal: " + Message(error));
                return;
            }
            if (!(Uint(value) & kMonitor)) {
                Finish(st, QnShareState::NoPortal, "the desktop's screen-cast portal shares no monitor");
                return;
            }
            GetProperty(st, kScreenCast, "AvailableCursorModes", [&st](GVariant *modes, GError *) {
                const guint32 m = Uint(modes);
                // With both modes offered (3), a wanted cursor gives 2 and an unwanted one 1. If
                // just the embedded mode is offered and no cursor is wanted, the result is 0 and
                // no mode is asked for.
                st.cursorMode = st.options.cursor && (m & kCursorEmbedded) ? kCursorEmbedded
                                : (m & kCursorHidden)                      ? kCursorHidden
                                                                           : 0;
                CreateSession(st);
            });
        });
    };
    if (!st.options.input) {
        screenCast();
        return;
    }
    // An error or an empty mask here is not the end: `remote` stays false and the session goes on
    // as a plain screen cast, without input.
    GetProperty(st, kRemoteDesktop, "AvailableDeviceTypes", [&st, screenCast](GVariant *value, GError *) {
        st.remote = (Uint(value) & (kKeyboard | kPointer)) != 0;
        screenCast();
    });
}

void Connected(GObject *, GAsyncResult *result, gpointer data)
{
    GError *error = nullptr;
    GDBusConnection *bus = g_dbus_connection_new_for_address_finish(result, &error);
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        g_error_free(error);
        return;
    }
    State &st = *static_cast<State *>(data);
    // The connection may have been made just as the end began. It is stored so that Run releases
    // it after its last round of callbacks.
    if (st.ending) {
        st.bus = bus; // let go where the thread ends
        if (error)
            g_error_free(error);
        return;
    }
    if (!bus) {
        Finish(st, QnShareState::NoPortal, "the session bus cannot be reached: " + Message(error));
        g_error_free(error);
        return;
    }
    st.bus = bus;
    // The connection goes with the session, not with the process.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    // The portal writes the bus name into its object paths without the colon and with underscores
    // for dots: ":1.42" becomes "1_42".
    std::string name = g_dbus_connection_get_unique_name(bus);
    if (!name.empty() && name[0] == ':')
        name.erase(0, 1);
    for (char &c : name)
        if (c == '.')
            c = '_';
    st.sender = name;
    AskPortal(st);
}

void Begin(State &st)
{
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        st.answer.state = QnShareState::Asking;
    }
    TellChange(st);
    if (st.address.empty()) {
        Finish(st, QnShareState::NoPortal, "there is no session bus (DBUS_SESSION_BUS_ADDRESS is not set)");
        return;
    }
    // A private connection and not the process's shared one, so that closing it ends this session
    // alone. The message-bus flag makes GLib register with the bus, which gives the unique name
    // Connected needs.
    g_dbus_connection_new_for_address(st.address.c_str(),
                                      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                      nullptr, st.cancel, Connected, &st);
}

void Closed(State &st)
{
    // Counts a failed close like one that was taken, so the last reply of either kind lets the
    // loop end.
    if (--st.closing <= 0)
        g_main_loop_quit(st.loop);
}

// Closes the dialog still open and the session; the loop ends once the
// portal took both, or after a bound.
void BeginEnd(State &st)
{
    // Set first, so that replies and signals arriving from now on start no further step.
    st.ending = true;
    // With no connection there is nothing to close at the portal; at most the connecting is under
    // way, and it is cancelled.
    if (!st.bus) {
        g_cancellable_cancel(st.cancel);
        g_main_loop_quit(st.loop);
        return;
    }
    const auto close = [&st](const std::string &path, const char *iface) {
        ++st.closing;
        // Not tied to `cancel`, which stops the ordinary calls. Auto-start is off because a portal
        // that is not running has nothing to close.
        g_dbus_connection_call(
            st.bus, kPortal, path.c_str(), iface, "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
            static_cast<int>(kClosingMs), nullptr,
            [](GObject *source, GAsyncResult *result, gpointer data) {
                GVariant *reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                if (reply)
                    g_variant_unref(reply);
                Closed(*static_cast<State *>(data));
            },
            &st);
    };
    // The dialog still open goes with its request, the sharing with the
    // session.
    if (!st.request.empty())
        close(st.request, kRequest);
    if (!st.session.empty())
        close(st.session, kSession);
    if (!st.closing) {
        g_main_loop_quit(st.loop);
        return;
    }
    // Attached to the session's own context by hand, since g_timeout_add() would use the default
    // one, which this thread does not run.
    GSource *bound = g_timeout_source_new(kClosingMs);
    g_source_set_callback(
        bound,
        [](gpointer data) -> gboolean {
            g_main_loop_quit(static_cast<State *>(data)->loop);
            return G_SOURCE_REMOVE;
        },
        &st, nullptr);
    g_source_attach(bound, st.context);
    g_source_unref(bound);
}

void Run(const StatePtr &st)
{
    // GDBus delivers replies and signals to the context that is the thread's default when a call
    // or subscription is made, so this has to come before Begin.
    g_main_context_push_thread_default(st->context);
    Begin(*st);
    g_main_loop_run(st->loop);
    st->ending = true;
    // Calls still open now complete as cancelled. Their callbacks run in the loop below and free
    // what they carry.
    g_cancellable_cancel(st->cancel);
    if (st->bus) {
        StopWatchingRequest(*st);
        if (st->sessionWatch)
            g_dbus_connection_signal_unsubscribe(st->bus, st->sessionWatch);
        // The portal ends whatever this connection still had.
        g_dbus_connection_close(st->bus, nullptr, nullptr, nullptr);
    }
    // What the cancellation and the closing hand back runs here, to its end.
    while (g_main_context_iteration(st->context, FALSE)) {
    }
    // Released after the last callbacks, some of which are still handed this connection.
    if (st->bus)
        g_object_unref(st->bus);
    st->bus = nullptr;
    g_main_context_pop_thread_default(st->context);
    // The flag is set when nothing but leaving the function remains, so an End that sees it can
    // join without a noticeable wait.
    std::lock_guard<std::mutex> lock(st->mutex);
    st->threadDone = true;
    st->threadDoneCv.notify_all();
}

class Session final : public QnPortalSession {
public:
    // The context, the loop and the cancellable are all made before the thread starts, so Run can
    // use them without a lock. The thread holds its own reference to the state and can outlive
    // this object.
    explicit Session(const QnPortalOptions &options) : m_st(std::make_shared<State>())
    {
        m_st->options = options;
        m_st->address = SessionBusAddress();
        m_st->context = g_main_context_new();
        m_st->loop = g_main_loop_new(m_st->context, FALSE);
        m_st->cancel = g_cancellable_new();
        m_thread = std::thread([st = m_st] { Run(st); });
    }

    ~Session() override { End(); }

    void Ask(QnShareAnswered answered) override
    {
        {
            std::lock_guard<std::mutex> lock(m_st->mutex);
            // Nobody would run the job any more, so the ask is dropped without an answer.
            if (m_st->threadDone)
                return;
            m_st->waiting.push_back(std::move(answered));
        }
        // The list is filled first and the thread called after it, so the job finds the ask there.
        // If the portal has not answered yet, Serve leaves it waiting.
        OnThread(m_st, [](State &st) {
            if (st.ending)
                return;
            bool shared = false;
            {
                std::lock_guard<std::mutex> lock(st.mutex);
                shared = st.answer.state == QnShareState::Shared;
            }
            // Asked again while shared (a capture started again): said again.
            if (shared)
                TellChange(st);
            Serve(st);
        });
    }

    // Stops the callbacks first, then has the thread close the session, and waits for it within a
    // limit. A second call returns at once, so the destructor may follow an explicit end.
    void End() override
    {
        {
            std::lock_guard<std::mutex> lock(m_st->running);
            if (m_st->ended)
                return;
            m_st->ended = true;
        }
        OnThread(m_st, [](State &st) { BeginEnd(st); });
        // A thread cannot join itself, nor wait here for work that it has yet to do.
        if (std::this_thread::get_id() == m_thread.get_id()) {
            m_thread.detach();
            return;
        }
        std::unique_lock<std::mutex> lock(m_st->mutex);
        // The limit of 1000 ms is longer than the 600 ms the thread allows the portal for closing,
        // so an ordinary end is waited for in full.
        const bool done = m_st->threadDoneCv.wait_for(lock, kEndBound, [this] { return m_st->threadDone; });
        lock.unlock();
        // A thread held up by the bus ends on its own later; what it uses
        // lives as long as it does.
        if (done)
            m_thread.join();
        else
            m_thread.detach();
    }

    bool Input(const QnDesktopInput &in, std::string &why) override
    {
        // Held to the end of the function, so that the session's path, the stream and the
        // connection belong together while the message is built, and events from several threads
        // go out one after another.
        std::lock_guard<std::mutex> lock(m_st->mutex);
        const QnShareAnswer &a = m_st->answer;
        const bool key = in.kind == QnDesktopInput::Kind::Key;
        if (a.state != QnShareState::Shared || !m_st->inputBus) {
            why = a.state == QnShareState::Shared ? "the desktop did not grant keyboard and pointer"
                                                  : "the screen is not shared through the desktop's portal";
            return false;
        }
        // Each device is granted separately; with the pointer alone allowed, a key is refused here
        // while a movement passes.
        if (key ? !a.keyboard : !a.pointer) {
            why = key ? "the desktop did not grant the keyboard" : "the desktop did not grant the pointer";
            return false;
        }
        const char *method = nullptr;
        GVariant *params = nullptr;
        const char *session = m_st->inputSession.c_str();
        switch (in.kind) {
        case QnDesktopInput::Kind::MoveTo:
            method = "NotifyPointerMotionAbsolute";
            // The position is relative to the shared stream, which is why its node goes along. The
            // null stands for an empty options dictionary, as in the other messages.
            params = g_variant_new("(oa{sv}udd)", session, nullptr, a.node, in.x, in.y);
            break;
        case QnDesktopInput::Kind::MoveBy:
            method = "NotifyPointerMotion";
            params = g_variant_new("(oa{sv}dd)", session, nullptr, in.x, in.y);
            break;
        case QnDesktopInput::Kind::Button:
            method = "NotifyPointerButton";
            params = g_variant_new("(oa{sv}iu)", session, nullptr, in.code, in.pressed ? 1u : 0u);
            break;
        case QnDesktopInput::Kind::Scroll:
            method = "NotifyPointerAxisDiscrete";
            // `code` names the axis here and `steps` how far to turn, with its sign for the
            // direction.
            params = g_variant_new("(oa{sv}ui)", session, nullptr, static_cast<guint32>(in.code), in.steps);
            break;
        case QnDesktopInput::Kind::Key:
            method = "NotifyKeyboardKeysym";
            params = g_variant_new("(oa{sv}iu)", session, nullptr, in.code, in.pressed ? 1u : 0u);
            break;
        }
        // Sent in the order given, one connection's messages keep it; nothing
        // waits for the reply.
        g_dbus_connection_call(m_st->inputBus, kPortal, kPortalPath, kRemoteDesktop, method, params, nullptr,
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
        // True means the message was handed to the connection, not that the portal acted on it.
        return true;
    }

private:
    StatePtr m_st;
    std::thread m_thread;
};

} // namespace

// C linkage keeps the exported name plain, so it can be looked up in the loaded module. The object
// belongs to the caller, and deleting it ends the session.
extern "C" __attribute__((visibility("default"))) QnPortalSession *QnPortalSessionNew(const QnPortalOptions &options)
{
    return new Session(options);
}
