#include "display/WDPMemory.h"

#include "core/DebugLog.h"

#include <mutex>
#include <system_error>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace wdpmem {

namespace {

#if defined(__GLIBC__)
// The allocator's own starting value of both thresholds: once set, it stays.
constexpr int kThreshold = 128 * 1024;

// Handing the pages back walks every heap, a range at a time: up to 50 ms
// on a busy machine, on top of the stop itself. The window's thread does not
// wait for it.
class Trimmer {
public:
    ~Trimmer()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_thread.joinable())
            m_thread.join();
    }

    void Start()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The one before has long finished: a session takes seconds.
        if (m_thread.joinable())
            m_thread.join();
        try {
            m_thread = std::thread([] { malloc_trim(0); });
        } catch (const std::system_error &) {
            malloc_trim(0);
        }
    }

private:
    std::mutex m_mutex;
    std::thread m_thread;
};
#endif

} // namespace

void BeforeSessionMedia()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        if (!mallopt(M_MMAP_THRESHOLD, kThreshold) || !mallopt(M_TRIM_THRESHOLD, kThreshold))
            DebugLog(2, "[QnUI][WDP] the allocator's thresholds cannot be set\n");
    });
#endif
}

void AfterSessionMedia()
{
#if defined(__GLIBC__)
    static Trimmer trimmer;
    trimmer.Start();
#endif
}

} // namespace wdpmem
