#pragma once
// Lists the adapter's libraries hand out by their size protocol: asked with
// too little room, a library answers QNWL_ERROR_BUFFER_TOO_SMALL and reports
// the count it needs; the caller makes that much room and asks again. The
// list may grow between two asks (a profile stored meanwhile), so the count
// reported last is the one taken, a bounded number of times.
#include "platform/win32/Types.h"
#include "sdk/WlanCodes.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

namespace qn {

// A count whose entries would take more than this is no list of this
// adapter's: it is refused rather than allocated.
inline constexpr size_t kMaxListBytes = size_t{128} << 20;
// Asks in all, the first included.
inline constexpr int kListAttempts = 4;

struct ListAnswer {
    bool ok = false;                 // the last ask had room for all it reported
    int result = QNWL_ERROR_FAILURE; // the library's last answer
    ULONG count = 0;                 // the entries it reported (filled, when ok)
};

// `ask(room, count)` asks the library for the list with room for `room`
// entries (0: no room, the count alone), `count` preset to `room`; it sets
// `count` to what the library reported and returns the library's answer.
// The first ask has `firstRoom`; while the library reports more than the room
// it had, the list is asked for again with room for what it reported, never
// beyond `maxCount`. An answer below 0 other than QNWL_ERROR_BUFFER_TOO_SMALL
// ends the read as failed. `what` names the list in the log.
ListAnswer ReadSizedList(const char *what, ULONG firstRoom, ULONG maxCount,
                         const std::function<int(ULONG room, ULONG &count)> &ask);

// The usual form: `call(entries, count)`, entries null when only the count is
// asked for; each ask is given zeroed entries. Empty when the read failed;
// `answer`, when given, tells how it ended.
template <class T, class Call>
std::vector<T> ReadList(const char *what, Call &&call, ListAnswer *answer = nullptr,
                        ULONG maxCount = static_cast<ULONG>(kMaxListBytes / sizeof(T)))
{
    std::vector<T> entries;
    const ListAnswer a = ReadSizedList(what, 0, maxCount, [&](ULONG room, ULONG &count) {
        entries.assign(room, T{});
        return call(room ? entries.data() : nullptr, count);
    });
    if (answer)
        *answer = a;
    entries.resize(a.ok ? std::min<size_t>(a.count, entries.size()) : 0);
    return entries;
}

} // namespace qn
