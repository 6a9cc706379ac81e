// The broker's protocol: a request record as another process sends it (to a
// process with one titled window), and a reply record as a client reads it.
#include "FuzzSupport.h"

#include "platform/win32/Internal.h"
#include "platform/win32/Window.h"

namespace {

struct Sink : IMessageTarget {
    LRESULT HandleWindowMessage(UINT, WPARAM, LPARAM) override { return 0; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::Folder();
    MarkMainThread();
    static Sink sink;
    // The first window of the process: its handle is 0x10000.
    CreateWindowHandle(&sink, "Quenor WLAN Utility");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view record = fuzz::Bytes(data, size);
    qnw32::SocketServer::Exchange out;
    if (qnw32::BrokerAnswer(record, out) == qnw32::SocketServer::Verdict::Reply) {
        uint64_t hwnd = 0;
        bool status = false;
        std::string text;
        // The reply is one the client reads.
        if (!qnw32::BrokerReadReply(out.reply, hwnd, status, &text))
            std::abort();
    }
    if (out.after)
        out.after();
    DispatchPostedMessages();

    uint64_t hwnd = 0;
    bool status = false;
    std::string text;
    qnw32::BrokerReadReply(record, hwnd, status, &text);
    return 0;
}
