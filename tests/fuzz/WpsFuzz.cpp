// The WPS records the library fills (the session request and the
// credentials it hands back) as the program writes them to its log: lengths
// from the records stay inside their areas, and the log shows no more of a
// PIN or key than whether it is set.
#include "FuzzSupport.h"

#include "core/DebugLog.h"
#include "core/Dumps.h"
#include "core/QnwlLib.h"

#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

// A sanitizer's reports keep going to the real standard error while the log
// is captured (present only in sanitizer builds).
extern "C" __attribute__((weak)) void __sanitizer_set_report_fd(void *fd);

namespace {

int g_stderr = -1;

// What the dumps write to the log (standard error) while f runs.
template <class F>
std::string Captured(F &&f)
{
    const int memory = ::memfd_create("qnfuzz-log", 0);
    if (memory < 0 || ::dup2(memory, STDERR_FILENO) < 0)
        std::abort();
    f();
    ::dup2(g_stderr, STDERR_FILENO);
    std::string text(static_cast<size_t>(::lseek(memory, 0, SEEK_END)), '\0');
    if (::pread(memory, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
        std::abort();
    ::close(memory);
    return text;
}

// The secret's bytes replaced by others: only which bytes are set stays.
template <size_t N>
void Replace(char (&secret)[N])
{
    for (char &c : secret)
        c = c ? static_cast<char>(c == 'x' ? 'y' : 'x') : '\0';
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_stderr = ::dup(STDERR_FILENO);
    if (__sanitizer_set_report_fd)
        __sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<intptr_t>(g_stderr)));
    QNWLAPI.nDebugMode = 4;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The records as the library left them: the request, then the
    // credentials; what the input does not cover stays zero.
    WPS_MODE mode{};
    WPS_PROFILE profile{};
    const size_t modeBytes = std::min(size, sizeof mode);
    std::memcpy(&mode, data, modeBytes);
    std::memcpy(&profile, data + modeBytes, std::min(size - modeBytes, sizeof profile));

    const auto dump = [&] {
        return Captured([&] {
            DumpWPSMode(&mode);
            DumpWPSProfile(&profile);
        });
    };
    const std::string log = dump();
    // Other secrets give the same log.
    Replace(mode.PIN);
    for (WPS_CREDENTIAL &c : profile.Profile)
        Replace(c.Key);
    if (dump() != log)
        std::abort();
    return 0;
}
