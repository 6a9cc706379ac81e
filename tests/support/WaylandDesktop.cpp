/*
 * Runs a headless GNOME desktop for a test: a private D-Bus session bus, PipeWire with
 * WirePlumber, mutter with one virtual monitor and, on request, the desktop portal. The
 * constructor brings them up in that order and counts the desktop as running once a first picture
 * of the screen has come; any failure ends in m_failure. Pictures travel from mutter's screen cast
 * through a PipeWire node into a GStreamer pipeline, which hands back RGB bytes. Pointer input
 * goes through a remote-desktop session, made at the first click or drag and kept in Bus, and a
 * picture after each motion makes sure the compositor has drawn before the next step.
 */
#include "tests/support/WaylandDesktop.h"

#include "tests/support/WaitUntil.h"

#include <gio/gio.h>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <QLibraryInfo>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// How long a busy machine may take to bring each part of the desktop up.
constexpr auto kStart = 60s;
// How long one call to the compositor, or one picture, may take.
constexpr int kCallMs = 20000;
constexpr auto kPicture = 10s;

// Mutter gets this bare name and makes the socket in the runtime folder; clients get the full
// path, so they find it whatever their own XDG_RUNTIME_DIR is.
constexpr char kDisplayName[] = "wl-qn";
// This name and the next serve both as the bus name to call and as the interface of the object
// that creates sessions.
constexpr char kScreenCast[] = "org.gnome.Mutter.ScreenCast";
constexpr char kRemoteDesktop[] = "org.gnome.Mutter.RemoteDesktop";
constexpr char kPortal[] = "org.freedesktop.portal.Desktop";
constexpr char kGnomePortal[] = "org.freedesktop.impl.portal.desktop.gnome";

// Linux input code of the left button.
constexpr int kLeftButton = 0x110;

// The folders where a distribution keeps the desktop portal's programs.
const char *const kLibexec[] = {"/usr/libexec", "/usr/lib/xdg-desktop-portal", "/usr/lib"};

// Gives the first executable match in the order of kLibexec, or an empty string. Missing() and
// StartPortal() both look here, so what the first finds is what the second starts.
std::string Libexec(const char *name)
{
    for (const char *dir : kLibexec) {
        const std::string path = std::string(dir) + "/" + name;
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

// Walks PATH entry by entry. With "/usr/bin::/bin" the entries start at 0, 9 and 10; the one at 9
// is empty and skipped, and the last, with no colon after it, ends the loop.
bool OnPath(const char *name)
{
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t at = 0;
    while (at <= dirs.size()) {
        const size_t end = dirs.find(':', at);
        const std::string dir = dirs.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return false;
}

// The D-Bus service file of `name` as the system has it, for the desktop's
// own bus, which starts only the services it copied.
bool CopyService(const fs::path &to, const char *name)
{
    // The first folder whose file can be copied wins. A failed copy only moves on to the next
    // folder, since the error code keeps the file system calls from throwing.
    for (const char *dir : {"/usr/share/dbus-1/services", "/usr/local/share/dbus-1/services"}) {
        const fs::path from = fs::path(dir) / (std::string(name) + ".service");
        std::error_code ec;
        if (fs::exists(from, ec) && fs::copy_file(from, to / from.filename(), ec))
            return true;
    }
    return false;
}

std::string Error(GError *error)
{
    std::string text = error && error->message ? error->message : "no reason given";
    if (error)
        g_error_free(error);
    return text;
}

// A call on the compositor's bus; null with why.
GVariant *CallSync(GDBusConnection *bus, const char *name, const char *path, const char *iface, const char *method,
                   GVariant *params, const char *reply, std::string &why)
{
    // A floating `params` is consumed by the call, so callers build it in place and never release
    // it. The result belongs to the caller. With `reply` given, an answer of another type counts
    // as an error, so the callers can unpack it without checking; `why` is written only on
    // failure.
    GError *error = nullptr;
    GVariant *r =
        g_dbus_connection_call_sync(bus, name, path, iface, method, params, reply ? G_VARIANT_TYPE(reply) : nullptr,
                                    G_DBUS_CALL_FLAGS_NONE, kCallMs, nullptr, &error);
    if (!r)
        why = std::string(method) + ": " + Error(error);
    return r;
}

// A stream of mutter's screen cast started, and its PipeWire node.
struct Cast {
    std::string session;
    std::string stream;
    // Zero until the signal with the node's number has come; RecordMonitor waits on that.
    guint32 node = 0;
};

// Records the monitor in `session` (made by the caller) and starts the
// session `starter` names once the stream's signal is watched.
bool RecordMonitor(GDBusConnection *bus, Cast &cast, const std::function<bool(std::string &)> &start, std::string &why)
{
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&props, "{sv}", "cursor-mode", g_variant_new_uint32(0));
    GVariant *r = CallSync(bus, kScreenCast, cast.session.c_str(), "org.gnome.Mutter.ScreenCast.Session",
                           "RecordMonitor", g_variant_new("(sa{sv})", "", &props), "(o)", why);
    if (!r)
        return false;
    // "&o" only borrows the string from the answer, so it is copied into `cast` before the answer
    // is released.
    const gchar *stream = nullptr;
    g_variant_get(r, "(&o)", &stream);
    cast.stream = stream;
    g_variant_unref(r);

    // GDBus delivers a signal in the context that was the thread's default at the time of
    // subscribing. With a context of its own the wait below runs just this subscription, and no
    // other sources of the test's main loop.
    GMainContext *context = g_main_context_new();
    g_main_context_push_thread_default(context);
    // Subscribed before the session starts: the signal comes once, and one sent before the
    // subscription would be lost. The handler writes straight into cast.node, so `cast` must
    // outlive the subscription.
    const guint watch = g_dbus_connection_signal_subscribe(
        bus, nullptr, "org.gnome.Mutter.ScreenCast.Stream", "PipeWireStreamAdded", cast.stream.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection *, const gchar *, const gchar *, const gchar *, const gchar *, GVariant *params,
           gpointer data) { g_variant_get(params, "(u)", static_cast<guint32 *>(data)); },
        &cast.node, nullptr);
    bool ok = start(why);
    if (ok) {
        // Nothing else runs the private context, so it is emptied before each look; without that
        // the signal would stay queued and the node zero until the time-out.
        ok = WaitUntil([&] { return cast.node != 0; }, 20s, {.poll = 5ms, .between = [context] {
                                                                 while (g_main_context_iteration(context, FALSE)) {
                                                                 }
                                                             }});
        if (!ok)
            why = "the compositor gave its stream no PipeWire node";
    }
    // Unsubscribed first, then whatever was still queued is run off while the context and `cast`
    // exist. Both the good and the failed way come through here, so the thread gets its former
    // default context back.
    g_dbus_connection_signal_unsubscribe(bus, watch);
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return ok;
}

// A connection of this process's own to the desktop's PipeWire.
int PipeWireConnection(const fs::path &runtime)
{
    // The path is built from the desktop's runtime folder because Enter() leaves this process's
    // XDG_RUNTIME_DIR alone, where PipeWire would otherwise look.
    const std::string path = (runtime / "pipewire-0").string();
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    // The size must leave room for the closing zero: with the 108 bytes Linux has for sun_path, a
    // path of 107 characters fits and one of 108 is refused.
    if (path.size() >= sizeof at.sun_path)
        return -1;
    std::memcpy(at.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&at), sizeof at) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One frame of the node, as RGB.
bool Frame(const fs::path &runtime, guint32 node, WaylandDesktop::Picture &picture, std::string &why)
{
    // `picture` is written only once a frame has been mapped, so a failure before that leaves it
    // as the caller gave it.
    const int fd = PipeWireConnection(runtime);
    if (fd < 0) {
        why = "the desktop's PipeWire cannot be reached";
        return false;
    }
    // videoconvert brings whatever format the compositor sends to packed RGB, three bytes a pixel.
    // sync=false hands the frame over as it arrives instead of holding it for the pipeline's
    // clock.
    const std::string description = "pipewiresrc fd=" + std::to_string(fd) + " path=" + std::to_string(node) +
                                    " always-copy=true ! videoconvert ! video/x-raw,format=RGB ! "
                                    "appsink name=out sync=false max-buffers=1";
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.c_str(), &error);
    // gst_parse_launch may return a pipeline and set an error as well, for a description it could
    // build only in part. Either sign counts as failure, and a partial pipeline is released.
    if (!pipeline || error) {
        why = "the picture's pipeline: " + Error(error);
        if (pipeline)
            gst_object_unref(pipeline);
        ::close(fd);
        return false;
    }
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    // Waits for at most kPicture, given in nanoseconds (10 s are 10,000,000,000). Null means that
    // the time ran out or the stream ended.
    GstSample *sample = gst_app_sink_try_pull_sample(
        GST_APP_SINK(sink), std::chrono::duration_cast<std::chrono::nanoseconds>(kPicture).count());
    bool ok = false;
    if (!sample)
        why = "no frame of the screen came";
    else {
        GstVideoInfo info;
        GstVideoFrame frame;
        if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
            gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
            picture.width = GST_VIDEO_INFO_WIDTH(&info);
            picture.height = GST_VIDEO_INFO_HEIGHT(&info);
            picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
            // Rows are copied one by one, as GStreamer may pad them: at a width of 1366 a row has
            // 4098 bytes of pixels but a usual stride of 4100. Picture keeps no padding, which
            // At() relies on.
            const auto *data = static_cast<const uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
            const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
            for (int y = 0; y < picture.height; ++y)
                std::memcpy(&picture.rgb[static_cast<size_t>(y) * picture.width * 3], data + y * stride,
                            static_cast<size_t>(picture.width) * 3);
            gst_video_frame_unmap(&frame);
            ok = true;
        } else
            why = "the frame cannot be read";
        gst_sample_unref(sample);
    }
    // An element must be back in the NULL state before its last reference goes. The sink has a
    // reference of its own from gst_bin_get_by_name, and the socket is closed after the pipeline.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    ::close(fd);
    return ok;
}

} // namespace

// Writes a configuration for a private bus, starts dbus-daemon with it and waits until it prints
// its address. Address() stays empty on failure, with the reason in Failure().
SessionBus::SessionBus(const fs::path &folder, const fs::path &socket, const std::vector<std::string> &environment,
                       const fs::path &services)
{
    const fs::path config = folder / "bus.conf";
    std::ofstream out(config);
    out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n  <type>session</type>\n  <keep_umask/>\n  <listen>unix:path="
        << socket.string() << "</listen>\n  <auth>EXTERNAL</auth>\n";
    // This is the only service folder the configuration names, so the bus can start just what was
    // copied there; with no folder given it starts nothing on demand.
    if (!services.empty())
        out << "  <servicedir>" << services.string() << "</servicedir>\n";
    out << "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";
    out.close();
    int fds[2];
    // Close-on-exec keeps both ends out of other programs this process starts; the daemon gets the
    // writing end as its descriptor 3, which --print-address=3 refers to.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        m_failure = "no pipe for the bus's address";
        return;
    }
    ChildProcess::Options options;
    options.environment = environment;
    options.output = (folder / "dbus.log").string();
    options.fd3 = fds[1];
    // This process's copy of the writing end is closed right after the start. Were it kept open, a
    // daemon that ended early would never show as end of file, and the loop below would run to its
    // time-out.
    const bool started = m_daemon.Start(
        {"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--print-address=3"}, options, m_failure);
    ::close(fds[1]);
    std::string address;
    const auto end = std::chrono::steady_clock::now() + kStart;
    // The address counts only once its newline is there, as it may arrive in pieces. Each poll
    // lasts at most 100 ms, so the deadline is looked at even when nothing comes.
    while (started && address.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        struct pollfd p {
            fds[0], POLLIN, 0
        };
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buf[256];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        address.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    // Here m_failure already holds the reason Start gave.
    if (!started)
        return;
    if (address.find('\n') == std::string::npos) {
        m_failure = "the session bus gave no address";
        return;
    }
    m_address = address.substr(0, address.find('\n'));
}

struct WaylandDesktop::Bus {
    GDBusConnection *connection = nullptr;
    // The desktop's own pointer: a remote-desktop session of the compositor
    // with the monitor's stream, which absolute positions are on.
    std::string pointer;
    Cast pointerCast;

    // Stopping the pointer's session is a call to the compositor, so it comes before the
    // connection is closed, and the whole must run while mutter and the bus still live.
    ~Bus()
    {
        if (!connection)
            return;
        std::string why;
        if (!pointer.empty())
            if (GVariant *r = CallSync(connection, kRemoteDesktop, pointer.c_str(),
                                       "org.gnome.Mutter.RemoteDesktop.Session", "Stop", nullptr, nullptr, why))
                g_variant_unref(r);
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
    }
};

uint32_t WaylandDesktop::Picture::At(int x, int y) const
{
    // Rows follow each other without gaps: in a picture 10 wide, the pixel at 2, 1 starts at byte
    // (1 * 10 + 2) * 3 = 36. The range is not checked, so x and y must lie inside the picture.
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return (uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
}

// Lists what the machine lacks, separated by commas, such as "pipewire, mutter"; empty when
// everything is there. The constructor calls it before it starts anything.
std::string WaylandDesktop::Missing()
{
    std::string missing;
    const auto lacks = [&missing](const std::string &what) { missing += (missing.empty() ? "" : ", ") + what; };
    for (const char *program : {"dbus-daemon", "pipewire", "wireplumber", "mutter"})
        if (!OnPath(program))
            lacks(program);
    for (const char *program : {"xdg-desktop-portal", "xdg-desktop-portal-gnome"})
        if (Libexec(program).empty())
            lacks(program);
    // This also initialises GStreamer in this process, which the factory lookup after it and the
    // pipeline in Frame() need.
    if (!gst_init_check(nullptr, nullptr, nullptr))
        lacks("GStreamer");
    else if (GstElementFactory *f = gst_element_factory_find("pipewiresrc"))
        gst_object_unref(f);
    else
        lacks("GStreamer's pipewiresrc (gstreamer1.0-pipewire)");
    const QString platforms = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/libqwayland-generic.so";
    if (::access(platforms.toLocal8Bit().constData(), R_OK) != 0)
        lacks("Qt's Wayland platform (qt6-wayland)");
    return missing;
}

// Each step needs the one before it: the services need the bus's address, and the waits for names
// need the connection. On failure the constructor returns early with m_failure set, and the
// destructor ends whatever had started.
WaylandDesktop::WaylandDesktop(int width, int height, bool portal)
    : m_width(width), m_height(height), m_folder(std::make_unique<TestFolder>("qnwl", "home/.config"))
{
    // Set before anything else, since ClientEnvironment() builds its paths from it.
    m_runtime = m_folder->RuntimeDir();
    if (const std::string missing = Missing(); !missing.empty()) {
        m_failure = "this machine lacks " + missing;
        return;
    }
    // The bus starts only the portal's own services, with the desktop's
    // environment: neither the accessibility bus nor the documents' file
    // system of a whole session.
    const fs::path services = Folder() / "services";
    fs::create_directories(services);
    if (!CopyService(services, "org.freedesktop.impl.portal.PermissionStore")) {
        m_failure = "no D-Bus service file for the portal's permission store";
        return;
    }
    // The bus has no address yet, so the environment it gets here holds no
    // DBUS_SESSION_BUS_ADDRESS; the services started later do get one.
    m_dbus = std::make_unique<SessionBus>(Folder(), m_runtime / "bus", ClientEnvironment(), services);
    if (m_dbus->Address().empty()) {
        m_failure = m_dbus->Failure();
        return;
    }
    m_busAddress = m_dbus->Address();

    m_bus = std::make_unique<Bus>();
    GError *error = nullptr;
    // MESSAGE_BUS_CONNECTION makes GDBus say Hello and get a unique name, which a bus demands
    // before it takes other calls; without the flag this would be a plain peer connection.
    m_bus->connection = g_dbus_connection_new_for_address_sync(
        m_busAddress.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!m_bus->connection) {
        m_failure = "the desktop's bus: " + Error(error);
        return;
    }
    // The bus may end before the test does; GLib must not end the test's process when that closes
    // the connection.
    g_dbus_connection_set_exit_on_close(m_bus->connection, FALSE);

    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (!StartService(m_pipewire, {"pipewire"}, "pipewire.log") ||
        !StartService(m_wireplumber, {"wireplumber"}, "wireplumber.log") ||
        !StartService(m_mutter,
                      {"mutter", "--headless", "--virtual-monitor", size, "--wayland", "--no-x11",
                       std::string("--wayland-display=") + kDisplayName},
                      "mutter.log"))
        return;
    if (!WaitForName(kScreenCast, kStart) || !WaitForName(kRemoteDesktop, kStart))
        return;
    if (portal && !StartPortal())
        return;
    // PipeWire carries the screen once its session manager links streams:
    // the first picture shows the whole way works. Either may have fallen
    // at its start, where the machine's processes had taken every inotify
    // instance this account may have (a busy run of the suite): started
    // again, it comes up once one is free.
    Picture first;
    std::string why;
    // `why` keeps the reason of the latest try. One try may itself wait long for a frame, and the
    // limit is looked at only between tries, so the whole can take longer than kStart.
    const bool shown = WaitUntil(
        [&] {
            if (!m_pipewire.Running())
                StartService(m_pipewire, {"pipewire"}, "pipewire.log");
            if (!m_wireplumber.Running())
                StartService(m_wireplumber, {"wireplumber"}, "wireplumber.log");
            return TakePicture(first, why);
        },
        kStart, {.poll = 200ms});
    // Set in both cases: a restart that failed inside the loop may have left a reason behind,
    // which a later good picture makes void.
    m_failure = shown ? std::string() : "no picture of the screen: " + why + LogTails();
}

std::string WaylandDesktop::LogTails() const
{
    std::string out;
    // Logs that do not exist, such as the portal's when none was asked for, give only their name.
    for (const char *log :
         {"dbus.log", "pipewire.log", "wireplumber.log", "mutter.log", "portal-gnome.log", "portal.log"}) {
        std::ifstream in(Folder() / log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                lines.push_back(line);
        out += std::string("\n") + log + ":";
        // The size is compared first because it is unsigned: with 12 lines the loop starts at
        // index 7, with 3 at 0, where a plain subtraction would wrap round to a huge number.
        for (size_t i = lines.size() > 5 ? lines.size() - 5 : 0; i < lines.size(); ++i)
            out += "\n  " + lines[i];
    }
    return out;
}

// The order matters: m_bus goes first, as its last call needs the compositor and the bus. The
// portals end before mutter, mutter before the PipeWire services, and the bus daemon last.
WaylandDesktop::~WaylandDesktop()
{
    Leave();
    m_bus.reset();
    for (ChildProcess *p : {&m_portal, &m_gnomePortal, &m_mutter, &m_wireplumber, &m_pipewire})
        p->End();
    m_dbus.reset();
}

bool WaylandDesktop::StartPortal()
{
    // GNOME's side first, which the portal finds when it starts.
    return StartService(m_gnomePortal, {Libexec("xdg-desktop-portal-gnome")}, "portal-gnome.log") &&
           WaitForName(kGnomePortal, kStart) && StartService(m_portal, {Libexec("xdg-desktop-portal")}, "portal.log") &&
           WaitForName(kPortal, kStart);
}

bool WaylandDesktop::PortalRunning()
{
    // Both halves are needed: the portal passes its work to GNOME's side.
    return m_portal.Running() && m_gnomePortal.Running();
}

bool WaylandDesktop::RestartPortal()
{
    // An old reason is cleared, so that after a failed restart Failure() tells of this start
    // alone.
    m_portal.End();
    m_gnomePortal.End();
    m_failure.clear();
    return StartPortal();
}

bool WaylandDesktop::StartService(ChildProcess &service, const std::vector<std::string> &argv, const char *log)
{
    ChildProcess::Options options;
    options.environment = ClientEnvironment();
    options.output = (Folder() / log).string();
    std::string why;
    if (!service.Start(argv, options, why)) {
        m_failure = why;
        return false;
    }
    return true;
}

bool WaylandDesktop::WaitForName(const char *name, std::chrono::milliseconds bound)
{
    std::string why;
    // NameHasOwner only asks and does not make the bus start a service. A call that fails counts
    // as "not yet" and is tried again until `bound` has passed.
    const bool owned = WaitUntil(
        [&] {
            GVariant *r = CallSync(m_bus->connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name), "(b)", why);
            gboolean has = FALSE;
            if (r) {
                g_variant_get(r, "(b)", &has);
                g_variant_unref(r);
            }
            return has == TRUE;
        },
        bound, {.poll = 50ms});
    if (!owned)
        m_failure = std::string(name) + " did not come on the desktop's bus" + LogTails();
    return owned;
}

std::vector<std::string> WaylandDesktop::ClientEnvironment() const
{
    // The folder's configuration part is "home/.config", so its parent is the home that all the
    // other per-user folders lie under.
    const fs::path home = m_folder->ConfigDir().parent_path();
    std::vector<std::string> env = {
        "WAYLAND_DISPLAY=" + (m_runtime / kDisplayName).string(),
        "XDG_RUNTIME_DIR=" + m_runtime.string(),
        "XDG_SESSION_TYPE=wayland",
        "XDG_CURRENT_DESKTOP=GNOME",
        "HOME=" + home.string(),
        "XDG_CONFIG_HOME=" + (home / ".config").string(),
        "XDG_DATA_HOME=" + (home / ".local/share").string(),
        "XDG_CACHE_HOME=" + (home / ".cache").string(),
        "XDG_STATE_HOME=" + (home / ".local/state").string(),
        // Nothing of the desktop's settings outlives it.
        "GSETTINGS_BACKEND=memory",
        "NO_AT_BRIDGE=1",
        "GTK_A11Y=none",
        "DISPLAY",
        "QT_QPA_PLATFORM",
    };
    if (!m_busAddress.empty())
        env.push_back("DBUS_SESSION_BUS_ADDRESS=" + m_busAddress);
    return env;
}

// Points this process at the desktop, for code under test that reads its own environment. Lasts
// until Leave(), which the destructor calls too.
void WaylandDesktop::Enter()
{
    // Undoes an earlier Enter() first; otherwise the desktop's own values would be saved as the
    // old ones and the real ones lost.
    Leave();
    for (const std::string &entry :
         {"WAYLAND_DISPLAY=" + (m_runtime / kDisplayName).string(), "DBUS_SESSION_BUS_ADDRESS=" + m_busAddress,
          std::string("XDG_SESSION_TYPE=wayland")}) {
        const std::string name = entry.substr(0, entry.find('='));
        const char *old = std::getenv(name.c_str());
        // A single byte 1 marks a variable that was not set, so Leave() can remove it again and
        // tell it apart from one that was set but empty.
        m_saved.emplace_back(name, old ? old : "\x01");
        ::setenv(name.c_str(), entry.substr(entry.find('=') + 1).c_str(), 1);
    }
}

void WaylandDesktop::Leave()
{
    for (const auto &[name, value] : m_saved) {
        if (value == "\x01")
            ::unsetenv(name.c_str());
        else
            ::setenv(name.c_str(), value.c_str(), 1);
    }
    m_saved.clear();
}

bool WaylandDesktop::StartClient(ChildProcess &client, const std::vector<std::string> &argv, const std::string &output,
                                 std::string &why) const
{
    ChildProcess::Options options;
    options.environment = ClientEnvironment();
    options.output = output;
    return client.Start(argv, options, why);
}

// Makes a screen cast session for this one picture, starts it through RecordMonitor, reads a frame
// of its node and stops it again.
bool WaylandDesktop::TakePicture(Picture &picture, std::string &why)
{
    if (!m_bus || !m_bus->connection) {
        why = "the desktop does not run";
        return false;
    }
    GDBusConnection *bus = m_bus->connection;
    GVariantBuilder none;
    g_variant_builder_init(&none, G_VARIANT_TYPE_VARDICT);
    GVariant *r = CallSync(bus, kScreenCast, "/org/gnome/Mutter/ScreenCast", kScreenCast, "CreateSession",
                           g_variant_new("(a{sv})", &none), "(o)", why);
    if (!r)
        return false;
    Cast cast;
    const gchar *session = nullptr;
    g_variant_get(r, "(&o)", &session);
    cast.session = session;
    g_variant_unref(r);
    const char *sessionIface = "org.gnome.Mutter.ScreenCast.Session";
    bool ok = RecordMonitor(
        bus, cast,
        [&](std::string &w) {
            GVariant *s = CallSync(bus, kScreenCast, cast.session.c_str(), sessionIface, "Start", nullptr, nullptr, w);
            if (s)
                g_variant_unref(s);
            return s != nullptr;
        },
        why);
    if (ok)
        ok = Frame(m_runtime, cast.node, picture, why);
    // The session is stopped after a failure too, so that failed tries do not pile up in the
    // compositor. The outcome goes to `ignored`, which keeps the real reason in `why`.
    std::string ignored;
    if (GVariant *s = CallSync(bus, kScreenCast, cast.session.c_str(), sessionIface, "Stop", nullptr, nullptr, ignored))
        g_variant_unref(s);
    return ok;
}

// Makes the pointer's session on the first call and returns at once later. The connection must
// exist, which Click() and Drag() check before they call.
bool WaylandDesktop::PointerReady(std::string &why)
{
    if (!m_bus->pointer.empty())
        return true;
    GDBusConnection *bus = m_bus->connection;
    const char *sessionIface = "org.gnome.Mutter.RemoteDesktop.Session";
    GVariant *r = CallSync(bus, kRemoteDesktop, "/org/gnome/Mutter/RemoteDesktop", kRemoteDesktop, "CreateSession",
                           nullptr, "(o)", why);
    if (!r)
        return false;
    const gchar *session = nullptr;
    g_variant_get(r, "(&o)", &session);
    const std::string pointer = session;
    g_variant_unref(r);
    // The session's id ties the screen cast made below to it: absolute positions are given
    // relative to a stream, and the stream must belong to the same remote-desktop session.
    r = CallSync(bus, kRemoteDesktop, pointer.c_str(), "org.freedesktop.DBus.Properties", "Get",
                 g_variant_new("(ss)", sessionIface, "SessionId"), "(v)", why);
    if (!r)
        return false;
    GVariant *id = nullptr;
    g_variant_get(r, "(v)", &id);
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&props, "{sv}", "remote-desktop-session-id", id);
    g_variant_unref(r);
    r = CallSync(bus, kScreenCast, "/org/gnome/Mutter/ScreenCast", kScreenCast, "CreateSession",
                 g_variant_new("(a{sv})", &props), "(o)", why);
    if (!r)
        return false;
    Cast cast;
    g_variant_get(r, "(&o)", &session);
    cast.session = session;
    g_variant_unref(r);
    // The linked screen cast starts with the remote-desktop session.
    const bool ok = RecordMonitor(
        bus, cast,
        [&](std::string &w) {
            GVariant *s = CallSync(bus, kRemoteDesktop, pointer.c_str(), sessionIface, "Start", nullptr, nullptr, w);
            if (s)
                g_variant_unref(s);
            return s != nullptr;
        },
        why);
    if (!ok)
        return false;
    // Kept only now that the session has started: a non-empty pointer tells later calls that it
    // can be used, and tells ~Bus() to stop it.
    m_bus->pointer = pointer;
    m_bus->pointerCast = cast;
    // The compositor may let the first motion of a new pointer go: it moves
    // once before any click counts.
    GVariant *moved = CallSync(bus, kRemoteDesktop, pointer.c_str(), sessionIface, "NotifyPointerMotionAbsolute",
                               g_variant_new("(sdd)", cast.stream.c_str(), 0.0, 0.0), nullptr, why);
    if (!moved)
        return false;
    g_variant_unref(moved);
    Picture drawn;
    return TakePicture(drawn, why);
}

// Needs PointerReady() to have succeeded before, as it uses the session and stream kept in m_bus.
// x and y count in the stream's pixels, the same as in a Picture of the screen.
bool WaylandDesktop::PointerTo(int x, int y, std::string &why)
{
    GVariant *r = CallSync(
        m_bus->connection, kRemoteDesktop, m_bus->pointer.c_str(), "org.gnome.Mutter.RemoteDesktop.Session",
        "NotifyPointerMotionAbsolute",
        g_variant_new("(sdd)", m_bus->pointerCast.stream.c_str(), static_cast<double>(x), static_cast<double>(y)),
        nullptr, why);
    if (!r)
        return false;
    g_variant_unref(r);
    // The compositor finds what lies under the pointer when it next draws:
    // a picture waits for that, so a press goes where the pointer went.
    Picture drawn;
    return TakePicture(drawn, why);
}

bool WaylandDesktop::LeftButton(bool pressed, std::string &why)
{
    GVariant *r =
        CallSync(m_bus->connection, kRemoteDesktop, m_bus->pointer.c_str(), "org.gnome.Mutter.RemoteDesktop.Session",
                 "NotifyPointerButton", g_variant_new("(ib)", kLeftButton, pressed ? TRUE : FALSE), nullptr, why);
    if (r)
        g_variant_unref(r);
    return r != nullptr;
}

bool WaylandDesktop::Click(int x, int y, std::string &why)
{
    if (!m_bus || !m_bus->connection) {
        why = "the desktop does not run";
        return false;
    }
    // Each step runs only when the one before it succeeded, so `why` holds the reason of the first
    // that failed.
    return PointerReady(why) && PointerTo(x, y, why) && LeftButton(true, why) && LeftButton(false, why);
}

bool WaylandDesktop::Drag(int fromX, int fromY, int toX, int toY, std::string &why)
{
    if (!m_bus || !m_bus->connection) {
        why = "the desktop does not run";
        return false;
    }
    if (!PointerReady(why) || !PointerTo(fromX, fromY, why) || !LeftButton(true, why))
        return false;
    // A hand's way, in a few steps, each drawn before the next.
    constexpr int kSteps = 4;
    // Multiplied before dividing, so the last step lands exactly on the target: from 10 to 21 the
    // stops are 12, 15, 18 and 21.
    for (int i = 1; i <= kSteps; ++i)
        if (!PointerTo(fromX + (toX - fromX) * i / kSteps, fromY + (toY - fromY) * i / kSteps, why)) {
            // The button is down by now and must not stay so for the next click; the release's own
            // outcome must not replace the reason in `why`.
            std::string ignored;
            LeftButton(false, ignored);
            return false;
        }
    return LeftButton(false, why);
}

// Finds the smallest box round all pixels that `pick` accepts, and counts them. All four edges are
// inclusive: hits at 3, 5 and 7, 6 give left 3, right 7, top 5 and bottom 6, a box 5 wide and 2
// high.
WaylandDesktop::Box WaylandDesktop::FindWhere(const Picture &picture, const std::function<bool(int x, int y)> &pick)
{
    Box box;
    // Starts beyond the last column and row, so the first hit always pulls them in.
    box.left = picture.width;
    box.top = picture.height;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (pick(x, y)) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
                ++box.pixels;
            }
    // With no hit, left and top would still hold the picture's size; a fresh Box is given instead,
    // and callers can tell by `pixels` being 0.
    if (box.pixels == 0)
        box = Box{};
    return box;
}

WaylandDesktop::Box WaylandDesktop::FindColour(const Picture &picture, uint32_t colour, int tolerance)
{
    // Compares one channel, the limit included: with tolerance 8, 0x28A040 matches 0x20A040 and
    // 0x29A040 does not. The casts to int come before the subtraction, which would wrap round on
    // unsigned values.
    const auto near = [tolerance](uint32_t a, uint32_t b, int shift) {
        return std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) <= tolerance;
    };
    return FindWhere(picture, [&](int x, int y) {
        const uint32_t p = picture.At(x, y);
        return near(p, colour, 16) && near(p, colour, 8) && near(p, colour, 0);
    });
}

} // namespace testsupport
