#pragma once
// Shared by the entry points of QnWLAPI.dll: every call is journalled, then
// runs under the world's lock; the scenario's [NotReady] counts answer -33,
// and its [Hold] keeps a call waiting, before the lock, until released.
// Each entry point journals its result as it returns (J::Result).
#include "sdk/QnWLAPIExports.h"
#include "sim/world/Journal.h"
#include "sim/world/Profiles.h"
#include "sim/world/World.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace J = sim::Journal;

namespace simwl {

inline std::string Handle(const void *h)
{
    return J::Code(static_cast<DWORD>(reinterpret_cast<uintptr_t>(h)));
}

inline std::string Num(long long v)
{
    return std::to_string(v);
}

// Copies text into a caller's buffer of size bytes, cut to fit, terminated.
inline void PutText(char *buffer, size_t size, const std::string &text)
{
    if (!buffer || size == 0)
        return;
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// The library keeps lists of names as one text value, one name a line.
inline std::vector<std::string> SplitLines(const std::string &text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        const size_t at = text.find('\n', start);
        const std::string item = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
        if (!item.empty())
            out.push_back(item);
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
    return out;
}

// The driver's stored switches and values: a DWORD each in the library's
// key. A switch never set reads as off.
inline bool StoredFlag(const char *name)
{
    DWORD v = 0;
    sim::Store::GetDword(name, v);
    return v != 0;
}

// Answers a stored switch into a caller's field as 0 or 1.
template <typename T>
int ReadStoredFlag(const char *name, T *out)
{
    if (!out)
        return QNWL_ERROR_FAILURE;
    *out = StoredFlag(name) ? 1 : 0;
    return QNWL_ERROR_SUCCESS;
}

inline int WriteStoredValue(const char *name, DWORD value)
{
    sim::Store::SetDword(name, value);
    return QNWL_ERROR_SUCCESS;
}

// Answers a stored record into a caller's field; zeroed while never stored.
template <typename T>
int ReadStoredRecord(const char *name, T *out)
{
    if (!out)
        return QNWL_ERROR_FAILURE;
    T v{};
    sim::Store::GetBlob(name, &v, sizeof v);
    *out = v;
    return QNWL_ERROR_SUCCESS;
}

inline std::string JoinLines(const std::vector<std::string> &items)
{
    std::string out;
    for (const std::string &i : items)
        out += i + "\n";
    return out;
}

} // namespace simwl

// Journals the call and takes the lock (world, s); an int entry point answers
// -33 while the scenario says it is not ready.
#define QNSIM_ENTER(name, args)                                                                                        \
    sim::World &world = sim::World::Instance();                                                                        \
    J::Write(#name, args);                                                                                             \
    world.AwaitRelease(#name);                                                                                         \
    auto s = world.Lock();                                                                                             \
    (void)s;                                                                                                           \
    if (world.ConsumeNotReady(*s, #name))                                                                              \
    return J::Result(#name, QNWL_ERROR_NOT_READY)

#define QNSIM_ENTER_PLAIN(name, args)                                                                                  \
    sim::World &world = sim::World::Instance();                                                                        \
    J::Write(#name, args);                                                                                             \
    world.AwaitRelease(#name);                                                                                         \
    auto s = world.Lock();                                                                                             \
    (void)world;                                                                                                       \
    (void)s
