// The media plane's GStreamer side, built as its own module (MediaPlane.h).
#include "sim/wdp/MediaPlane.h"

#include <gio/gio.h>
#include <gst/gst.h>
#include <gst/net/gstnetaddressmeta.h>
#include <gst/video/video.h>
#include <gst/video/videooverlay.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

namespace wdp {

namespace {

constexpr uint64_t kClockMask = (uint64_t{1} << 40) - 1;

// How long a stop waits for another thread's last reference to its pipeline.
constexpr std::chrono::milliseconds kPipelineEndBound{5000};

GstPadProbeReturn StampProbe(GstPad *pad, GstPadProbeInfo *info, gpointer)
{
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstCaps *caps = gst_pad_get_current_caps(pad);
    GstVideoInfo vinfo;
    if (buffer && caps && gst_video_info_from_caps(&vinfo, caps) &&
        GST_VIDEO_INFO_FORMAT(&vinfo) == GST_VIDEO_FORMAT_I420) {
        buffer = gst_buffer_make_writable(buffer);
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
        GstVideoFrame vf;
        if (gst_video_frame_map(&vf, &vinfo, buffer, GST_MAP_WRITE)) {
            WriteStamp(static_cast<uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(&vf, 0)), GST_VIDEO_FRAME_PLANE_STRIDE(&vf, 0),
                       GST_VIDEO_INFO_WIDTH(&vinfo), GST_VIDEO_INFO_HEIGHT(&vinfo), MonotonicMicroseconds());
            gst_video_frame_unmap(&vf);
        }
    }
    if (caps)
        gst_caps_unref(caps);
    return GST_PAD_PROBE_OK;
}

// The muxer hands over each frame's transport packets at once, as a list of
// single packets. The RTP payloader sends a list's packets only once the
// next ones fill its datagram, so the end of each frame would wait for the
// next frame; one buffer of the whole list goes out at once, in datagrams of
// at most seven packets.
GstPadProbeReturn WholeFrameProbe(GstPad *, GstPadProbeInfo *info, gpointer)
{
    GstBufferList *list = GST_PAD_PROBE_INFO_BUFFER_LIST(info);
    const guint n = list ? gst_buffer_list_length(list) : 0;
    if (n < 2)
        return GST_PAD_PROBE_OK;
    GstBuffer *whole = gst_buffer_new();
    gst_buffer_copy_into(whole, gst_buffer_list_get(list, 0), GST_BUFFER_COPY_METADATA, 0, -1);
    for (guint i = 0; i < n; ++i)
        gst_buffer_copy_into(whole, gst_buffer_list_get(list, i), GST_BUFFER_COPY_MEMORY, 0, -1);
    GstBufferList *out = gst_buffer_list_new_sized(1);
    gst_buffer_list_add(out, whole);
    gst_buffer_list_unref(list);
    GST_PAD_PROBE_INFO_DATA(info) = out;
    return GST_PAD_PROBE_OK;
}

// What a kind of plane made: its pipelines, their buses and every element
// they held, each counted from its making to its end.
struct ObjectCount {
    std::atomic<long> made{0};
    std::atomic<long> live{0};

    MediaObjects Now() const { return {made.load(), live.load()}; }
};

ObjectCount g_senderObjects;
ObjectCount g_receiverObjects;

void ObjectGone(gpointer data, GObject *)
{
    --static_cast<ObjectCount *>(data)->live;
}

void Track(gpointer object, ObjectCount &count)
{
    ++count.made;
    ++count.live;
    g_object_weak_ref(G_OBJECT(object), ObjectGone, &count);
}

// An element a bin of the pipeline took after it was built (the video
// sink's choice among the display's sinks).
void ElementAdded(GstBin *, GstBin *, GstElement *element, gpointer count)
{
    Track(element, *static_cast<ObjectCount *>(count));
}

// The end of an object whose last reference another thread may drop.
class Ending {
public:
    // Watches object, which the caller still holds.
    static std::shared_ptr<Ending> Of(gpointer object)
    {
        auto ending = std::make_shared<Ending>();
        // GLib hands the watch to the thread that ends the object with locks
        // of its own; this one says the same to a thread checker.
        std::lock_guard<std::mutex> lock(Mutex());
        g_object_weak_ref(G_OBJECT(object), Ended, new std::shared_ptr<Ending>(ending));
        return ending;
    }

    void WaitFor(std::chrono::milliseconds bound)
    {
        std::unique_lock<std::mutex> lock(Mutex());
        Ends().wait_for(lock, bound, [this] { return m_ended; });
    }

private:
    // Never destroyed: a stop may come from a library's own end, after
    // this module's statics went.
    static std::mutex &Mutex()
    {
        static auto *mutex = new std::mutex;
        return *mutex;
    }
    static std::condition_variable &Ends()
    {
        static auto *ends = new std::condition_variable;
        return *ends;
    }

    static void Ended(gpointer data, GObject *)
    {
        {
            std::lock_guard<std::mutex> lock(Mutex());
            auto *ending = static_cast<std::shared_ptr<Ending> *>(data);
            (*ending)->m_ended = true;
            delete ending;
        }
        Ends().notify_all();
    }

    bool m_ended = false;
};

struct Pipeline {
    GstElement *pipeline = nullptr;

    explicit Pipeline(ObjectCount &objects) : m_objects(objects) {}
    ~Pipeline() { Stop(); }
    // Returns once the pipeline is gone, with every element and the bus it
    // alone held, or once it was held past a bound (then it counts as left).
    void Stop()
    {
        if (!pipeline)
            return;
        gst_element_set_state(pipeline, GST_STATE_NULL);
        // A sink that prerolled as the stop began has its bin go on to
        // PLAYING on GStreamer's own thread pool, which holds the pipeline
        // until it ran: it then finds the stop and drops the last reference.
        const auto ending = Ending::Of(pipeline);
        gst_object_unref(pipeline);
        pipeline = nullptr;
        ending->WaitFor(kPipelineEndBound);
    }
    bool Launch(const std::string &description, std::string &error)
    {
        GError *err = nullptr;
        pipeline = gst_parse_launch(description.c_str(), &err);
        if (pipeline)
            TrackAll();
        if (!pipeline || err) {
            error = err ? err->message : "the pipeline cannot be built";
            if (err)
                g_error_free(err);
            Stop();
            return false;
        }
        return true;
    }
    bool Play(std::string &error)
    {
        if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            error = "the pipeline does not start";
            Stop();
            return false;
        }
        return true;
    }
    // The named element sends from (or receives on) a copy of the session's
    // own socket instead of one it would bind itself.
    bool UseSocket(const char *name, int fd, std::string &error)
    {
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        GError *err = nullptr;
        GSocket *socket = copy >= 0 ? g_socket_new_from_fd(copy, &err) : nullptr;
        GstElement *element = socket ? Find(name) : nullptr;
        if (element)
            g_object_set(element, "socket", socket, "close-socket", TRUE, nullptr);
        else {
            error = std::string("the session's socket cannot be used") + (err ? std::string(": ") + err->message : "");
            if (copy >= 0 && !socket)
                ::close(copy);
        }
        if (err)
            g_error_free(err);
        if (socket)
            g_object_unref(socket);
        if (!element) {
            Stop();
            return false;
        }
        gst_object_unref(element);
        return true;
    }
    GstElement *Find(const char *name) const
    {
        return pipeline ? gst_bin_get_by_name(GST_BIN(pipeline), name) : nullptr;
    }
    // Calls probe with every buffer (or list) leaving the named element, if
    // it is there.
    void Probe(const char *name, GstPadProbeType type, GstPadProbeCallback probe, void *data) const
    {
        if (GstElement *element = Find(name)) {
            GstPad *pad = gst_element_get_static_pad(element, "src");
            gst_pad_add_probe(pad, type, probe, data, nullptr);
            gst_object_unref(pad);
            gst_object_unref(element);
        }
    }
    void ProbeBuffers(const char *name, GstPadProbeCallback probe, void *data) const
    {
        Probe(name, GST_PAD_PROBE_TYPE_BUFFER, probe, data);
    }

private:
    void TrackAll()
    {
        Track(pipeline, m_objects);
        if (GstBus *bus = gst_element_get_bus(pipeline)) {
            Track(bus, m_objects);
            gst_object_unref(bus);
        }
        if (GST_IS_BIN(pipeline)) {
            GstIterator *it = gst_bin_iterate_recurse(GST_BIN(pipeline));
            GValue item = G_VALUE_INIT;
            // Nothing else changes the bin while it is made.
            while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
                Track(g_value_get_object(&item), m_objects);
                g_value_reset(&item);
            }
            g_value_unset(&item);
            gst_iterator_free(it);
            g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(ElementAdded), &m_objects);
        }
    }

    ObjectCount &m_objects;
};

} // namespace

// GLib and GStreamer are set up once per process (types, quarks, the plug-in
// registry) and cannot be set up again: they stay loaded when the module that
// brought them in is freed.
__attribute__((constructor)) static void KeepMediaLibrariesLoaded()
{
    for (const char *name : {"libglib-2.0.so.0", "libgobject-2.0.so.0", "libgstreamer-1.0.so.0"})
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

namespace {

bool EnsureGstreamer()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = gst_init_check(nullptr, nullptr, nullptr); });
    return ok;
}

// ---------------------------------------------------------------------------

// A pipeline runs on GLib's pool threads, which a thread of an
// earlier pipeline may be again. GLib hands the work over with locks of its
// own; this one, taken after a sender or receiver is made and before its call-backs
// first read it, says the same in the open (a thread checker sees it).
std::mutex &HandOver()
{
    static std::mutex mutex;
    return mutex;
}

class GstSender final : public SenderPlane {
public:
    ~GstSender() override { Stop(); }
    bool Start(const SenderConfig &config, std::string &error) override;
    void Stop() override;
    bool Running() const override;
    void RequestIdr() override;

private:
    static GstPadProbeReturn DeliverProbe(GstPad *, GstPadProbeInfo *, gpointer data);
    void CloseRemote();

    mutable std::mutex m_mutex;
    Pipeline m_p{g_senderObjects};
    int m_pipewireFd = -1;
    // Read by the streaming thread under a lock of its own, never held while
    // the pipeline stops, since stopping waits for that thread.
    std::mutex m_deliverMutex;
    std::function<bool()> m_mayDeliver;
};

GstPadProbeReturn GstSender::DeliverProbe(GstPad *, GstPadProbeInfo *, gpointer data)
{
    auto *sender = static_cast<GstSender *>(data);
    {
        std::lock_guard<std::mutex> handOver(HandOver());
    }
    std::lock_guard<std::mutex> lock(sender->m_deliverMutex);
    return !sender->m_mayDeliver || sender->m_mayDeliver() ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
}

bool GstSender::Start(const SenderConfig &c, std::string &error)
{
    Stop();
    if (!EnsureGstreamer()) {
        if (c.picture == SenderConfig::Picture::PipeWire && c.pipewireFd >= 0)
            ::close(c.pipewireFd);
        error = "GStreamer cannot start";
        return false;
    }
    const int fps = c.fps > 0 ? c.fps : 30;
    const std::string raw = "video/x-raw,format=I420,width=" + std::to_string(c.width) +
                            ",height=" + std::to_string(c.height) + ",framerate=" + std::to_string(fps) +
                            "/1,pixel-aspect-ratio=1/1";
    std::string d;
    switch (c.picture) {
    case SenderConfig::Picture::X11Screen:
        d = std::string("ximagesrc use-damage=false show-pointer=") + (c.cursor ? "true" : "false") +
            " ! videoconvert ! videoscale ! videorate ! ";
        break;
    case SenderConfig::Picture::PipeWire:
        // The desktop sends a frame when its screen changes: the last one is
        // sent again meanwhile, so the stream keeps its rate on a still screen.
        d = "pipewiresrc fd=" + std::to_string(c.pipewireFd) + " path=" + std::to_string(c.pipewireNode) +
            " do-timestamp=true always-copy=true keepalive-time=100 ! videoconvert ! videoscale ! videorate ! ";
        break;
    case SenderConfig::Picture::TestPattern: d = "videotestsrc is-live=true pattern=ball ! "; break;
    }
    // A few frames wait while the encoder is held up (a busy machine); more
    // are dropped, the oldest first, so the picture never falls behind.
    d += "capsfilter name=raw caps=" + raw + " ! queue max-size-buffers=4 leaky=downstream ! ";
    const long kbps = std::max(200L, static_cast<long>(c.width * static_cast<long>(c.height) * fps / 10000 *
                                                       (c.bitrateRatio > 0 ? c.bitrateRatio : 1.0)));
    // The stream carries the negotiated profile and level in its sequence
    // parameter set: x264 takes both from the caps after it, and takes the
    // profile as a ceiling, so High needs a tool of its own (8x8 transform).
    std::string profile = H264ProfileName(c.profileIdc);
    if (profile.empty())
        profile = H264ProfileName(66);
    const std::string level = H264LevelName(c.levelIdc);
    d += "x264enc name=enc tune=zerolatency speed-preset=ultrafast bitrate=" + std::to_string(kbps) +
         " key-int-max=" + std::to_string(fps) + (profile == "high" ? " dct8x8=true" : "") +
         " ! video/x-h264,stream-format=byte-stream,profile=" + profile +
         (level.empty() ? std::string() : ",level=(string)" + level) +
         " ! h264parse config-interval=-1 ! mpegtsmux name=mux alignment=0 ! ";
    if (c.tsFd >= 0)
        d += "tee name=ts ! queue ! fdsink sync=false fd=" + std::to_string(c.tsFd) + " ts. ! queue ! ";
    d += "rtpmp2tpay name=pay pt=33 ! udpsink name=out host=" + c.sinkAddress + " port=" + std::to_string(c.sinkPort) +
         (c.socketFd >= 0 ? std::string()
                          : " bind-address=" + c.localAddress + " bind-port=" + std::to_string(c.localPort)) +
         " sync=false async=false";
    std::lock_guard<std::mutex> lock(m_mutex);
    {
        std::lock_guard<std::mutex> deliverLock(m_deliverMutex);
        m_mayDeliver = c.mayDeliver;
    }
    {
        std::lock_guard<std::mutex> handOver(HandOver());
    }
    // The pipeline's own connection (pipewiresrc takes a copy) goes with it.
    m_pipewireFd = c.picture == SenderConfig::Picture::PipeWire ? c.pipewireFd : -1;
    if (!m_p.Launch(d, error) || (c.socketFd >= 0 && !m_p.UseSocket("out", c.socketFd, error))) {
        CloseRemote();
        return false;
    }
    if (c.picture == SenderConfig::Picture::TestPattern)
        m_p.ProbeBuffers("raw", StampProbe, nullptr);
    m_p.Probe("mux", GST_PAD_PROBE_TYPE_BUFFER_LIST, WholeFrameProbe, nullptr);
    m_p.Probe("pay", static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
              DeliverProbe, this);
    if (!m_p.Play(error)) {
        CloseRemote();
        return false;
    }
    return true;
}

void GstSender::CloseRemote()
{
    if (m_pipewireFd >= 0)
        ::close(m_pipewireFd);
    m_pipewireFd = -1;
}

void GstSender::Stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_p.Stop();
    CloseRemote();
    // What the streaming thread last asked is let go after it, through the
    // lock it took: the pipeline's own stop is out of the race detector's sight.
    std::function<bool()> done;
    std::lock_guard<std::mutex> deliverLock(m_deliverMutex);
    done.swap(m_mayDeliver);
}

bool GstSender::Running() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_p.pipeline != nullptr;
}

void GstSender::RequestIdr()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (GstElement *enc = m_p.Find("enc")) {
        GstPad *pad = gst_element_get_static_pad(enc, "sink");
        gst_pad_send_event(pad, gst_video_event_new_downstream_force_key_unit(GST_CLOCK_TIME_NONE, GST_CLOCK_TIME_NONE,
                                                                              GST_CLOCK_TIME_NONE, TRUE, 0));
        gst_object_unref(pad);
        gst_object_unref(enc);
    }
}

// ---------------------------------------------------------------------------

// The player's window, made here rather than by the video sink (which puts
// its own at the screen's top left, over the windows of the program beside
// it): the picture's size, at the bottom right of the screen. Its connection
// to the display is made before the pipeline starts and held until the
// pipeline is gone: a server whose last client leaves starts afresh and drops
// whoever connects meanwhile, and the video sink's own connection must not
// be the one that finds it so.
class PlayerWindow {
public:
    ~PlayerWindow() { Close(); }

    // False when the display cannot be reached.
    bool Connect()
    {
        Close();
        // A server starting afresh as another program's last connection
        // closed takes clients again within moments.
        for (int attempt = 0; attempt < kConnectAttempts && !m_display; ++attempt) {
            if (attempt)
                std::this_thread::sleep_for(kConnectPause);
            m_display = XOpenDisplay(nullptr);
        }
        return m_display != nullptr;
    }

    // The window's handle, 0 without a connection.
    unsigned long Open(int width, int height)
    {
        if (!m_display)
            return 0;
        if (m_window)
            XDestroyWindow(m_display, m_window);
        const int screen = DefaultScreen(m_display);
        const int x = std::max(0, DisplayWidth(m_display, screen) - width);
        const int y = std::max(0, DisplayHeight(m_display, screen) - height);
        m_window = XCreateSimpleWindow(m_display, RootWindow(m_display, screen), x, y, static_cast<unsigned>(width),
                                       static_cast<unsigned>(height), 0, BlackPixel(m_display, screen),
                                       BlackPixel(m_display, screen));
        // A window manager keeps the place asked for.
        XSizeHints hints{};
        hints.flags = USPosition | USSize;
        hints.x = x;
        hints.y = y;
        hints.width = width;
        hints.height = height;
        XSetWMNormalHints(m_display, m_window, &hints);
        XStoreName(m_display, m_window, "Wi-Fi Display");
        XMapWindow(m_display, m_window);
        XSync(m_display, False);
        return m_window;
    }

    // True when it had a window.
    bool Close()
    {
        const bool had = m_window != 0;
        if (m_display) {
            if (m_window)
                XDestroyWindow(m_display, m_window);
            XCloseDisplay(m_display);
        }
        m_display = nullptr;
        m_window = 0;
        return had;
    }

private:
    static constexpr int kConnectAttempts = 40;
    static constexpr std::chrono::milliseconds kConnectPause{50};

    Display *m_display = nullptr;
    Window m_window = 0;
};

class GstReceiver final : public ReceiverPlane {
public:
    ~GstReceiver() override { Stop(); }
    bool Start(const ReceiverConfig &config, std::string &error) override;
    void Stop() override;
    bool Running() const override;
    // Once the pipeline is gone (or never ran).
    void CloseWindow();

    mutable std::mutex m_mutex;
    Pipeline m_p{g_receiverObjects};
    // Made when the video sink asks for a window (on a streaming thread),
    // closed once the pipeline stopped.
    std::mutex m_windowMutex;
    PlayerWindow m_window;
    // What the streaming threads read: their own lock, never held while the
    // pipeline stops, since stopping waits for those threads.
    std::mutex m_probeMutex;
    ReceiverConfig m_config;
    uint64_t m_frames = 0;
};

GstReceiver *Receiver(gpointer data)
{
    std::lock_guard<std::mutex> lock(HandOver());
    return static_cast<GstReceiver *>(data);
}

GstPadProbeReturn FrameProbe(GstPad *pad, GstPadProbeInfo *info, gpointer data)
{
    auto *impl = Receiver(data);
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!buffer || !caps) {
        if (caps)
            gst_caps_unref(caps);
        return GST_PAD_PROBE_OK;
    }
    GstVideoInfo vinfo;
    FrameInfo frame;
    if (gst_video_info_from_caps(&vinfo, caps)) {
        frame.width = GST_VIDEO_INFO_WIDTH(&vinfo);
        frame.height = GST_VIDEO_INFO_HEIGHT(&vinfo);
        GstVideoFrame vf;
        if (GST_VIDEO_INFO_FORMAT(&vinfo) == GST_VIDEO_FORMAT_I420 &&
            gst_video_frame_map(&vf, &vinfo, buffer, GST_MAP_READ)) {
            const auto stamp = ReadStamp(static_cast<const uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(&vf, 0)),
                                         GST_VIDEO_FRAME_PLANE_STRIDE(&vf, 0), frame.width, frame.height);
            if (stamp)
                frame.latencyUs = static_cast<int64_t>((MonotonicMicroseconds() - *stamp) & kClockMask);
            const uint8_t *planes[3];
            int strides[3];
            for (int i = 0; i < 3; ++i) {
                planes[i] = static_cast<const uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(&vf, i));
                strides[i] = GST_VIDEO_FRAME_PLANE_STRIDE(&vf, i);
            }
            frame.centre = CentreColour(planes, strides, frame.width, frame.height);
            gst_video_frame_unmap(&vf);
        }
    }
    gst_caps_unref(caps);
    std::lock_guard<std::mutex> lock(impl->m_probeMutex);
    frame.index = ++impl->m_frames;
    if (impl->m_config.onFrame)
        impl->m_config.onFrame(frame);
    return GST_PAD_PROBE_OK;
}

// A datagram the session does not take goes no further.
GstPadProbeReturn TakeProbe(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    auto *impl = Receiver(data);
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    std::lock_guard<std::mutex> lock(impl->m_probeMutex);
    if (!impl->m_config.mayTake)
        return GST_PAD_PROBE_OK;
    GstNetAddressMeta *meta = buffer ? gst_buffer_get_net_address_meta(buffer) : nullptr;
    sockaddr_in from{};
    if (!meta || !g_socket_address_to_native(meta->addr, &from, sizeof from, nullptr) || from.sin_family != AF_INET)
        return GST_PAD_PROBE_DROP;
    return impl->m_config.mayTake(from) ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
}

// What h264parse read from the stream, each time its caps change.
void StreamCaps(GObject *object, GParamSpec *, gpointer data)
{
    auto *impl = Receiver(data);
    GstCaps *caps = gst_pad_get_current_caps(GST_PAD(object));
    if (!caps)
        return;
    StreamInfo info;
    if (const GstStructure *st = gst_caps_get_size(caps) ? gst_caps_get_structure(caps, 0) : nullptr) {
        if (const char *p = gst_structure_get_string(st, "profile"))
            info.profile = p;
        if (const char *l = gst_structure_get_string(st, "level"))
            info.level = l;
        gst_structure_get_int(st, "width", &info.width);
        gst_structure_get_int(st, "height", &info.height);
    }
    gst_caps_unref(caps);
    std::lock_guard<std::mutex> lock(impl->m_probeMutex);
    if (impl->m_config.onStream)
        impl->m_config.onStream(info);
}

// The video sink asks for a window: it gets one of the picture's size, at
// the bottom right of the screen.
GstBusSyncReply OnWindowWanted(GstBus *, GstMessage *message, gpointer data)
{
    if (!gst_is_video_overlay_prepare_window_handle_message(message))
        return GST_BUS_PASS;
    auto *impl = Receiver(data);
    GstObject *source = GST_MESSAGE_SRC(message);
    int width = 0, height = 0;
    if (GST_IS_VIDEO_SINK(source)) {
        width = GST_VIDEO_SINK_WIDTH(source);
        height = GST_VIDEO_SINK_HEIGHT(source);
    }
    if (width <= 0 || height <= 0) {
        width = 640;
        height = 480;
    }
    unsigned long handle = 0;
    {
        std::lock_guard<std::mutex> lock(impl->m_windowMutex);
        handle = impl->m_window.Open(width, height);
    }
    if (!handle)
        return GST_BUS_PASS; // the sink makes its own
    gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(source), handle);
    gst_message_unref(message);
    std::lock_guard<std::mutex> lock(impl->m_probeMutex);
    if (impl->m_config.onWindow)
        impl->m_config.onWindow(handle, width, height);
    return GST_BUS_DROP;
}

bool GstReceiver::Start(const ReceiverConfig &c, std::string &error)
{
    Stop();
    if (!EnsureGstreamer()) {
        error = "GStreamer cannot start";
        return false;
    }
    // The session's own socket is connected to its source: the kernel drops
    // any other sender's datagrams before they take room in its queue.
    std::string d =
        "udpsrc name=in" +
        (c.socketFd >= 0 ? std::string() : " address=" + c.localAddress + " port=" + std::to_string(c.port)) +
        " caps=\"application/x-rtp,media=video,clock-rate=90000,encoding-name=MP2T,payload=33\" ! "
        "rtpmp2tdepay ! tsdemux latency=0 ! h264parse name=parse ! avdec_h264 name=dec ! videoconvert ! ";
    std::lock_guard<std::mutex> lock(m_mutex);
    {
        std::lock_guard<std::mutex> probeLock(m_probeMutex);
        m_config = c;
        m_frames = 0;
    }
    {
        std::lock_guard<std::mutex> handOver(HandOver());
    }
    bool window = false;
    if (c.window) {
        std::lock_guard<std::mutex> windowLock(m_windowMutex);
        window = m_window.Connect();
    }
    if (c.window && !window && c.onError)
        c.onError("the display cannot be reached: the picture is decoded without a window");
    // The simulated display's screen is a window on this desktop: 640 pixels
    // wide, so that it does not cover the desktop a source on the same
    // machine mirrors. The sink is the one that draws into an X11 window such
    // as ours, not one tried among the machine's sinks each start (some take
    // seconds to find they have nothing to draw on).
    d += window ? "videoscale ! video/x-raw,width=640 ! ximagesink sync=false" : "fakesink sync=false";
    if (!m_p.Launch(d, error) || (c.socketFd >= 0 && !m_p.UseSocket("in", c.socketFd, error))) {
        CloseWindow();
        return false;
    }
    if (window) {
        GstBus *bus = gst_element_get_bus(m_p.pipeline);
        gst_bus_set_sync_handler(bus, OnWindowWanted, this, nullptr);
        gst_object_unref(bus);
    }
    m_p.ProbeBuffers("in", TakeProbe, this);
    m_p.ProbeBuffers("dec", FrameProbe, this);
    if (GstElement *parse = m_p.Find("parse")) {
        GstPad *pad = gst_element_get_static_pad(parse, "src");
        g_signal_connect(pad, "notify::caps", G_CALLBACK(StreamCaps), this);
        gst_object_unref(pad);
        gst_object_unref(parse);
    }
    if (!m_p.Play(error)) {
        CloseWindow();
        return false;
    }
    return true;
}

void GstReceiver::CloseWindow()
{
    bool had = false;
    {
        std::lock_guard<std::mutex> windowLock(m_windowMutex);
        had = m_window.Close();
    }
    // The streaming threads are gone: taking their lock orders their last
    // reads before whatever follows (the receiver's end among them).
    std::lock_guard<std::mutex> probeLock(m_probeMutex);
    if (had && m_config.onWindow)
        m_config.onWindow(0, 0, 0);
}

void GstReceiver::Stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_p.Stop();
    CloseWindow();
}

bool GstReceiver::Running() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_p.pipeline != nullptr;
}

const MediaPlane kPlane = {
    EnsureGstreamer,
    []() -> SenderPlane * { return new GstSender; },
    []() -> ReceiverPlane * { return new GstReceiver; },
    [] { return g_senderObjects.Now(); },
    [] { return g_receiverObjects.Now(); },
};

} // namespace

} // namespace wdp

extern "C" __attribute__((visibility("default"))) const wdp::MediaPlane *QnWdpMediaPlane()
{
    return &wdp::kPlane;
}
