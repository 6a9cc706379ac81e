#include "shell/QuickStart.h"

#include <cstdint>
#include <cstdlib>
#include <fontconfig/fontconfig.h>
#include <malloc.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14
#endif

namespace {
constexpr int kDefaultPad = 128 * 1024; // the allocator's own top pad and trim threshold
bool gFilled = false;
} // namespace

void QnFillStartHeap(size_t bytes)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    (void)bytes;
#else
    if (bytes == 0 || bytes > (64u << 20))
        return;
    // The next growth of the heap takes `bytes` more than asked for; small
    // blocks are taken until it has happened.
    if (!mallopt(M_TOP_PAD, static_cast<int>(bytes)))
        return;
    char *const before = static_cast<char *>(::sbrk(0));
    if (before == reinterpret_cast<char *>(-1)) {
        mallopt(M_TOP_PAD, kDefaultPad);
        return;
    }
    void *blocks[256];
    size_t taken = 0;
    while (taken < 256 && static_cast<char *>(::sbrk(0)) == before) {
        blocks[taken] = std::malloc(4000);
        if (!blocks[taken])
            break;
        ++taken;
    }
    char *const after = static_cast<char *>(::sbrk(0));
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    char *const from = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(before) + page - 1) & ~(page - 1));
    // Kept while the start runs, though the blocks below go back.
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * bytes));
    if (after > from)
        (void)::madvise(from, static_cast<size_t>(after - from), MADV_POPULATE_WRITE);
    for (size_t i = 0; i < taken; ++i)
        std::free(blocks[i]);
    mallopt(M_TOP_PAD, kDefaultPad);
    gFilled = true;
#endif
}

void QnEndStartHeap()
{
    if (!gFilled)
        return;
    gFilled = false;
    mallopt(M_TRIM_THRESHOLD, kDefaultPad);
    // What the start took and gave back stays free in the heap: its pages go
    // back to the system, the filled but unused ones with them.
    malloc_trim(0);
}

void QnReadFontConfigurationAhead()
{
    try {
        std::thread([] { FcInit(); }).detach();
    } catch (const std::system_error &) {
        // No thread: the first window reads it.
    }
}

namespace {
bool Exists(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}
bool Executable(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}
} // namespace

std::string QnUnreachableSessionBus(const char *address, const char *runtimeDir, const char *path,
                                    const std::string &launcherFolder)
{
    if (address && *address)
        return {};
    if (runtimeDir && *runtimeDir && Exists(std::string(runtimeDir) + "/bus"))
        return {};
    // Where the library looks for dbus-launch: its own folder, then the path.
    if (Executable(launcherFolder + "/dbus-launch"))
        return {};
    std::string_view dirs = path ? path : "";
    while (!dirs.empty()) {
        const size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        if (!dir.empty() && Executable(std::string(dir) + "/dbus-launch"))
            return {};
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    }
    // A socket path that cannot exist: connecting fails at once.
    return "unix:path=/dev/null/no-session-bus";
}

void QnTellWhenNoSessionBus()
{
    const std::string address = QnUnreachableSessionBus(std::getenv("DBUS_SESSION_BUS_ADDRESS"),
                                                        std::getenv("XDG_RUNTIME_DIR"), std::getenv("PATH"));
    if (!address.empty())
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}
