// Exports a native Wayland window's surface for other programs (xdg-foreign)
// on a queue of its own, so that Qt's dispatch of its own events goes on
// undisturbed and nothing waits on the compositor without a bound.
#include "platform/vcl/qt/QtWaylandExport.h"
#include "platform/win32/Debug.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include "xdg-foreign-unstable-v1-client-protocol.h"
#include "xdg-foreign-unstable-v2-client-protocol.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <poll.h>

namespace vclqt {

namespace {

using Clock = std::chrono::steady_clock;

// The compositor's answers to one export, altogether.
constexpr std::chrono::seconds kAnswerBound{2};
// Handles are short names; a longer one is not taken.
constexpr size_t kHandleMax = 255;

// Sets the flag that WaylandRoundTrip waits on.
void SyncDone(void *data, wl_callback *, uint32_t)
{
    *static_cast<bool *>(data) = true;
}
const wl_callback_listener kSyncListener = {SyncDone};

// Which exporters the compositor offers (the global's name, 0 when not).
struct Offered {
    uint32_t v1 = 0;
    uint32_t v2 = 0;
};

// Notes the names of the two exporters as the registry announces its globals; other interfaces are
// passed over.
void GlobalAdded(void *data, wl_registry *, uint32_t name, const char *interface, uint32_t)
{
    auto *offered = static_cast<Offered *>(data);
    if (std::strcmp(interface, zxdg_exporter_v1_interface.name) == 0)
        offered->v1 = name;
    else if (std::strcmp(interface, zxdg_exporter_v2_interface.name) == 0)
        offered->v2 = name;
}
// The listener needs an entry for this event, though the registry is kept only for the length of
// one export.
void GlobalRemoved(void *, wl_registry *, uint32_t)
{}
const wl_registry_listener kRegistryListener = {GlobalAdded, GlobalRemoved};

// Copies the handle, since the string belongs to the event and is gone after the call. One that is
// too long leaves the kept string empty, which HandleOf reports as unusable.
void HandleSent(void *data, void *, const char *handle)
{
    auto *kept = static_cast<std::string *>(data);
    if (std::strlen(handle) <= kHandleMax)
        *kept = handle;
}
void HandleSentV1(void *data, zxdg_exported_v1 *exported, const char *handle)
{
    HandleSent(data, exported, handle);
}
void HandleSentV2(void *data, zxdg_exported_v2 *exported, const char *handle)
{
    HandleSent(data, exported, handle);
}
const zxdg_exported_v1_listener kExportedV1Listener = {HandleSentV1};
const zxdg_exported_v2_listener kExportedV2Listener = {HandleSentV2};

// Only the first reason in the program's run is written; later ones, even different ones, are
// dropped.
void SayOnce(const std::string &why)
{
    static bool said = false;
    if (said)
        return;
    said = true;
    OutputDebugStringA(("[vcl] the desktop's portal is told of no Wayland window: " + why + "\n").c_str());
}

// One window's export, kept while the surface it names is shown.
class Export : public QObject {
public:
    // The window becomes the parent and so owns the export. The constructor enters it in
    // Exports(), where WaylandExportedHandle finds it on the next call.
    explicit Export(QWindow *window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
        Exports()[window] = this;
    }
    ~Export() override
    {
        Drop();
        Exports().erase(m_window);
    }

    static std::map<QWindow *, Export *> &Exports()
    {
        // Never destroyed: an export may outlive the program's static objects.
        static auto *const exports = new std::map<QWindow *, Export *>;
        return *exports;
    }

    // The handle of `surface`, exported now unless it is already.
    std::string HandleOf(wl_display *display, wl_surface *surface, std::string &why)
    {
        // A window shown again may have a new surface, and an export of the old one says nothing
        // about it.
        if (surface != m_surface)
            Drop();
        if (m_exported)
            return m_handle;
        m_queue = wl_display_create_queue(display);
        // The queue is set on a wrapper, not on the display itself, which would move Qt's own new
        // objects to this queue as well. The registry takes over the wrapper's queue when created,
        // so the wrapper can go right after.
        auto *wrapper = static_cast<wl_display *>(wl_proxy_create_wrapper(display));
        if (!m_queue || !wrapper) {
            if (wrapper)
                wl_proxy_wrapper_destroy(wrapper);
            why = "no queue of its own on the Wayland connection";
            Drop();
            return {};
        }
        wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapper), m_queue);
        wl_registry *registry = wl_display_get_registry(wrapper);
        wl_proxy_wrapper_destroy(wrapper);
        Offered offered;
        wl_registry_add_listener(registry, &kRegistryListener, &offered);
        // One deadline covers both round trips: if the first takes 1.5 seconds, the second has 0.5
        // left.
        const Clock::time_point deadline = Clock::now() + kAnswerBound;
        if (!WaylandRoundTrip(display, m_queue, deadline))
            why = "the compositor did not say what it offers in time";
        // GTK's dialogs, the portal's, import with v1 whatever their version:
        // v2 only where the compositor speaks it alone.
        else if (offered.v1) {
            auto *exporter =
                static_cast<zxdg_exporter_v1 *>(wl_registry_bind(registry, offered.v1, &zxdg_exporter_v1_interface, 1));
            auto *exported = zxdg_exporter_v1_export(exporter, surface);
            // The listener writes straight into m_handle, so this object must outlive the exported
            // proxy; Drop destroys the proxy first.
            zxdg_exported_v1_add_listener(exported, &kExportedV1Listener, &m_handle);
            zxdg_exporter_v1_destroy(exporter);
            m_exported = reinterpret_cast<wl_proxy *>(exported);
            m_version = 1;
        } else if (offered.v2) {
            auto *exporter =
                static_cast<zxdg_exporter_v2 *>(wl_registry_bind(registry, offered.v2, &zxdg_exporter_v2_interface, 1));
            auto *exported = zxdg_exporter_v2_export_toplevel(exporter, surface);
            zxdg_exported_v2_add_listener(exported, &kExportedV2Listener, &m_handle);
            zxdg_exporter_v2_destroy(exporter);
            m_exported = reinterpret_cast<wl_proxy *>(exported);
            m_version = 2;
        } else
            why = "the compositor offers no exporter of windows (xdg-foreign)";
        // The handle arrives as an event after the export request, so a second round trip is
        // needed before it can be read.
        if (m_exported && !WaylandRoundTrip(display, m_queue, deadline))
            why = "the compositor did not export the window in time";
        else if (m_exported && m_handle.empty())
            why = "the compositor gave the window no usable handle";
        // The registry's listener points at the local `offered` and its proxy sits on m_queue, so
        // it must go before this method returns and before Drop destroys the queue.
        wl_registry_destroy(registry);
        // An empty `why` means success, so the caller has to pass it in empty.
        if (!why.empty()) {
            Drop();
            return {};
        }
        // Noted only on success; with the same surface, the next call returns the kept handle
        // without asking the compositor.
        m_surface = surface;
        return m_handle;
    }

private:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Qt's surface goes, or may go, and the handle with it.
        if (event->type() == QEvent::Hide || (event->type() == QEvent::PlatformSurface &&
                                              static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() ==
                                                  QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed))
            Drop();
        return false;
    }

    // Ends the export, which makes its handle invalid, and returns to the state before any export.
    // The proxy goes before the queue it is attached to, and unset members are skipped, so it may
    // be called at any stage.
    void Drop()
    {
        if (m_exported) {
            if (m_version == 1)
                zxdg_exported_v1_destroy(reinterpret_cast<zxdg_exported_v1 *>(m_exported));
            else
                zxdg_exported_v2_destroy(reinterpret_cast<zxdg_exported_v2 *>(m_exported));
        }
        if (m_queue)
            wl_event_queue_destroy(m_queue);
        m_exported = nullptr;
        m_queue = nullptr;
        m_surface = nullptr;
        m_handle.clear();
    }

    QWindow *m_window;
    wl_surface *m_surface = nullptr;
    wl_event_queue *m_queue = nullptr;
    wl_proxy *m_exported = nullptr;
    int m_version = 0;
    std::string m_handle;
};

} // namespace

// Sends a sync request on the queue and handles events until it is answered, so that answers to
// earlier requests on that queue have arrived too. Returns false at the deadline or on a
// connection error.
bool WaylandRoundTrip(wl_display *display, wl_event_queue *queue, Clock::time_point deadline)
{
    auto *wrapper = static_cast<wl_display *>(wl_proxy_create_wrapper(display));
    if (!wrapper)
        return false;
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapper), queue);
    wl_callback *callback = wl_display_sync(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    bool done = false;
    wl_callback_add_listener(callback, &kSyncListener, &done);
    bool failed = false;
    while (!done && !failed) {
        // Reading can't be prepared while the queue still holds events; they are dispatched first,
        // which may already set `done`.
        if (wl_display_prepare_read_queue(display, queue) != 0) {
            failed = wl_display_dispatch_queue_pending(display, queue) < 0;
            continue;
        }
        short events = POLLIN;
        // EAGAIN means the socket is full and part of the requests is unsent, so the poll also
        // waits for room to write; another error ends the wait.
        if (wl_display_flush(display) < 0) {
            if (errno != EAGAIN) {
                wl_display_cancel_read(display);
                break;
            }
            events |= POLLOUT;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd fd = {wl_display_get_fd(display), events, 0};
        // With no time left the poll is skipped and counts as timed out.
        const int ready = left > 0 ? ::poll(&fd, 1, static_cast<int>(left)) : 0;
        // Each prepared read has to end in a read or a cancel, or other threads reading this
        // connection would wait for it. An interrupted poll, or one that reports only room to
        // write, goes round again.
        if (ready <= 0 || !(fd.revents & POLLIN)) {
            wl_display_cancel_read(display);
            failed = ready == 0 || (ready < 0 && errno != EINTR) || (fd.revents & (POLLERR | POLLHUP));
            continue;
        }
        failed = wl_display_read_events(display) < 0 || wl_display_dispatch_queue_pending(display, queue) < 0;
    }
    // The callback's listener points at the local `done`, so it is destroyed before returning.
    wl_callback_destroy(callback);
    return done;
}

// Returns the handle of the window's exported surface, or an empty string with the reason passed
// to SayOnce. The checks run from connection to window, and the request itself is left to the
// window's Export.
std::string WaylandExportedHandle(QWindow *window)
{
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    auto *display = native ? static_cast<wl_display *>(native->nativeResourceForIntegration("wl_display")) : nullptr;
    if (!display) {
        SayOnce("Qt gives no Wayland connection");
        return {};
    }
    // Only a shown top-level window has the role the compositor exports;
    // asking for another is a fault that ends the whole connection.
    auto *surface = window && window->isVisible()
                        ? static_cast<wl_surface *>(native->nativeResourceForWindow("surface", window))
                        : nullptr;
    if (!surface || !native->nativeResourceForWindow("xdg_toplevel", window)) {
        SayOnce("the window is not a shown top-level window");
        return {};
    }
    // After a fatal error the connection takes no more requests, so none is tried.
    if (wl_display_get_error(display) != 0) {
        SayOnce("the Wayland connection failed");
        return {};
    }
    const auto found = Export::Exports().find(window);
    // A window keeps one record for its lifetime, even after a failed export, so a later call
    // tries again with the same object.
    Export *record = found != Export::Exports().end() ? found->second : new Export(window);
    std::string why;
    std::string handle = record->HandleOf(display, surface, why);
    if (handle.empty())
        SayOnce(why);
    return handle;
}

} // namespace vclqt
