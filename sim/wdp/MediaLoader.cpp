// The stand-ins' side of the media plane: loads the GStreamer module when a
// session first needs it, from the folder the stand-in itself was loaded from.
#include "sim/wdp/MediaPlane.h"

#include "platform/win32/Module.h"

#include <atomic>
#include <mutex>

namespace wdp {

namespace {

constexpr char kModuleName[] = "libqnwdpmedia.so";

// The module once loaded, for what is asked without loading it.
std::atomic<const MediaPlane *> g_loaded{nullptr};

const MediaPlane *Plane()
{
    static std::once_flag once;
    static const MediaPlane *plane = nullptr;
    std::call_once(once, [] {
        // Stays loaded: GStreamer cannot be set up twice in a process.
        if (void *entry = QnModuleEntryBeside(reinterpret_cast<const void *>(&Plane), kModuleName,
                                              QN_WDP_MEDIA_PLANE_ENTRY, "wdp"))
            plane = reinterpret_cast<decltype(&QnWdpMediaPlane)>(entry)();
        g_loaded = plane;
    });
    return plane;
}

const MediaPlane *StartedPlane(std::string &error)
{
    const MediaPlane *plane = Plane();
    if (!plane || !plane->ensure()) {
        error = "GStreamer cannot start";
        return nullptr;
    }
    return plane;
}

} // namespace

bool EnsureGstreamer()
{
    const MediaPlane *plane = Plane();
    return plane && plane->ensure();
}

MediaObjects SenderObjects()
{
    const MediaPlane *plane = g_loaded.load();
    return plane ? plane->senderObjects() : MediaObjects{};
}

MediaObjects ReceiverObjects()
{
    const MediaPlane *plane = g_loaded.load();
    return plane ? plane->receiverObjects() : MediaObjects{};
}

// The engine of each object is made at its first start and kept.
template <class Engine>
struct LazyEngine {
    std::mutex making;
    std::atomic<Engine *> plane{nullptr};

    ~LazyEngine() { delete plane.load(); }

    template <class Config>
    bool Start(Engine *(*MediaPlane::*make)(), const Config &config, std::string &error)
    {
        const MediaPlane *media = StartedPlane(error);
        if (!media)
            return false;
        Engine *engine = nullptr;
        {
            std::lock_guard<std::mutex> lock(making);
            engine = plane.load();
            if (!engine)
                plane.store(engine = (media->*make)());
        }
        return engine->Start(config, error);
    }
    void Stop()
    {
        if (Engine *engine = plane.load())
            engine->Stop();
    }
    bool Running() const
    {
        Engine *engine = plane.load();
        return engine && engine->Running();
    }
};

struct MediaSender::Impl : LazyEngine<SenderPlane> {};

MediaSender::MediaSender() : m(std::make_unique<Impl>())
{}

MediaSender::~MediaSender() = default;

bool MediaSender::Start(const SenderConfig &config, std::string &error)
{
    Stop();
    return m->Start(&MediaPlane::newSender, config, error);
}

void MediaSender::Stop()
{
    m->Stop();
}

bool MediaSender::Running() const
{
    return m->Running();
}

void MediaSender::RequestIdr()
{
    if (SenderPlane *sender = m->plane.load())
        sender->RequestIdr();
}

struct MediaReceiver::Impl : LazyEngine<ReceiverPlane> {};

MediaReceiver::MediaReceiver() : m(std::make_unique<Impl>())
{}

MediaReceiver::~MediaReceiver() = default;

bool MediaReceiver::Start(const ReceiverConfig &config, std::string &error)
{
    Stop();
    return m->Start(&MediaPlane::newReceiver, config, error);
}

void MediaReceiver::Stop()
{
    m->Stop();
}

bool MediaReceiver::Running() const
{
    return m->Running();
}

} // namespace wdp
