// The source's back-channel parser over any bytes a sink may send: packets
// are handled only inside the bytes given, and the count handled never
// passes what arrived.
#include "display/UIBCPacket.h"
#include "platform/win32/Input.h"

#include <atomic>
#include <cstdlib>
#include <span>

namespace {

// Counts what would be injected; the desktop is never touched.
struct CountingInjector : IInputInjector {
    size_t events = 0;
    bool Inject(const QnInputEvent &) override
    {
        ++events;
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static CountingInjector injector;
    QnSetInputInjector(&injector);
    std::atomic<int> zoom{0};
    const std::span<const BYTE> bytes(data, size);
    const uibc::Result r = uibc::HandleUIBCPackets(bytes, zoom);
    if (r.consumed > size || r.packets > uibc::kMaxPacketsPerCall + 1)
        std::abort();
    return 0;
}
