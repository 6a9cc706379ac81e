#pragma once
// The GStreamer side of the media plane lives in a module of its own
// (libqnwdpmedia.so beside the stand-ins), loaded when a stand-in first
// needs it: a program that never runs a session never loads GStreamer and
// GLib's object system. Media.h's classes reach it through this table.
#include "sim/wdp/Media.h"

namespace wdp {

class SenderPlane {
public:
    virtual ~SenderPlane() = default;
    virtual bool Start(const SenderConfig &config, std::string &error) = 0;
    virtual void Stop() = 0;
    virtual bool Running() const = 0;
    virtual void RequestIdr() = 0;
};

class ReceiverPlane {
public:
    virtual ~ReceiverPlane() = default;
    virtual bool Start(const ReceiverConfig &config, std::string &error) = 0;
    virtual void Stop() = 0;
    virtual bool Running() const = 0;
};

struct MediaPlane {
    bool (*ensure)();
    SenderPlane *(*newSender)();
    ReceiverPlane *(*newReceiver)();
    MediaObjects (*senderObjects)();
    MediaObjects (*receiverObjects)();
};

} // namespace wdp

// The module's one export.
#define QN_WDP_MEDIA_PLANE_ENTRY "QnWdpMediaPlane"
extern "C" const wdp::MediaPlane *QnWdpMediaPlane();
