#pragma once
// The state of a stand-in library, for as long as the library is loaded: made
// on first use, deleted by the library's unload hook once its threads have
// ended. A plain static would be destroyed at a moment of the C++ run-time's
// choosing while a thread may still use it; a heap object that the unload
// leaves behind is lost with each unload.
//
// Kept at namespace scope: it is constant-initialised and has no destructor,
// so it is there before any code of the library runs and after all of it.
#include <atomic>
#include <mutex>

namespace wdp {

template <typename T>
class LibraryObject {
public:
    T &Get()
    {
        if (T *p = m_object.load(std::memory_order_acquire))
            return *p;
        std::lock_guard<std::mutex> lock(m_mutex);
        T *p = m_object.load(std::memory_order_relaxed);
        if (!p) {
            p = new T;
            m_object.store(p, std::memory_order_release);
        }
        return *p;
    }

    // The object, or null when none was made: the unload hook looks before
    // it stops anything, so an unused library makes none on its way out.
    T *Existing() const { return m_object.load(std::memory_order_acquire); }

    // Only once no thread of the library uses the object any more.
    void Delete()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        delete m_object.exchange(nullptr, std::memory_order_acq_rel);
    }

private:
    std::atomic<T *> m_object{nullptr};
    std::mutex m_mutex;
};

} // namespace wdp
