// The stand-ins' side of the media plane: loads the GStreamer module when a
// session first needs it, from the folder the stand-in itself was loaded from.
#include "sim/wdp/MediaPlane.h"

#include "platform/win32/Paths.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace wdp {

namespace {

constexpr char kModuleName[] = "libqnwdpmedia.so";

// The folder of the file that holds this code, links resolved (tests reach
// the stand-ins through links in their own folders).
std::string OwnFolder()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void *>(&OwnFolder), &info) && info.dli_fname &&
        std::string_view(info.dli_fname).find('/') != std::string_view::npos) {
        char real[PATH_MAX];
        if (::realpath(info.dli_fname, real)) {
            const std::string_view folder = QnPathFolder(real);
            if (!folder.empty())
                return std::string(folder);
        }
    }
    return QnExeDir();
}

const MediaPlane *Plane()
{
    static std::once_flag once;
    static const MediaPlane *plane = nullptr;
    std::call_once(once, [] {
        const std::string path = OwnFolder() + kModuleName;
        // Stays loaded: GStreamer cannot be set up twice in a process.
        void *module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        auto entry =
            module ? reinterpret_cast<decltype(&QnWdpMediaPlane)>(::dlsym(module, QN_WDP_MEDIA_PLANE_ENTRY)) : nullptr;
        if (entry)
            plane = entry();
        else
            std::fprintf(stderr, "wdp: the media plane cannot be loaded: %s\n", module ? path.c_str() : ::dlerror());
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

// The engine of each object is made at its first start and kept.
struct MediaSender::Impl {
    std::mutex making;
    std::atomic<SenderPlane *> plane{nullptr};
};

MediaSender::MediaSender() : m(std::make_unique<Impl>())
{}

MediaSender::~MediaSender()
{
    delete m->plane.load();
}

bool MediaSender::Start(const SenderConfig &config, std::string &error)
{
    Stop();
    const MediaPlane *plane = StartedPlane(error);
    if (!plane)
        return false;
    SenderPlane *sender = nullptr;
    {
        std::lock_guard<std::mutex> lock(m->making);
        sender = m->plane.load();
        if (!sender)
            m->plane.store(sender = plane->newSender());
    }
    return sender->Start(config, error);
}

void MediaSender::Stop()
{
    if (SenderPlane *sender = m->plane.load())
        sender->Stop();
}

bool MediaSender::Running() const
{
    SenderPlane *sender = m->plane.load();
    return sender && sender->Running();
}

void MediaSender::RequestIdr()
{
    if (SenderPlane *sender = m->plane.load())
        sender->RequestIdr();
}

struct MediaReceiver::Impl {
    std::mutex making;
    std::atomic<ReceiverPlane *> plane{nullptr};
};

MediaReceiver::MediaReceiver() : m(std::make_unique<Impl>())
{}

MediaReceiver::~MediaReceiver()
{
    delete m->plane.load();
}

bool MediaReceiver::Start(const ReceiverConfig &config, std::string &error)
{
    Stop();
    const MediaPlane *plane = StartedPlane(error);
    if (!plane)
        return false;
    ReceiverPlane *receiver = nullptr;
    {
        std::lock_guard<std::mutex> lock(m->making);
        receiver = m->plane.load();
        if (!receiver)
            m->plane.store(receiver = plane->newReceiver());
    }
    return receiver->Start(config, error);
}

void MediaReceiver::Stop()
{
    if (ReceiverPlane *receiver = m->plane.load())
        receiver->Stop();
}

bool MediaReceiver::Running() const
{
    ReceiverPlane *receiver = m->plane.load();
    return receiver && receiver->Running();
}

} // namespace wdp
