/*
 * Runs the ask-and-grow loop behind ReadList: each pass offers room, compares it with the count
 * reported, and either ends or retries with that count.
 */
#include "core/ListRead.h"

#include "core/DebugLog.h"

#include <new>

qn::ListAnswer qn::ReadSizedList(const char *what, ULONG firstRoom, ULONG maxCount,
                                 const std::function<int(ULONG room, ULONG &count)> &ask)
{
    ListAnswer a;
    ULONG room = std::min(firstRoom, maxCount);
    for (int attempt = 0; attempt < kListAttempts; ++attempt) {
        ULONG count = room;
        try {
            a.result = ask(room, count);
        } catch (const std::bad_alloc &) {
            DebugLog(1, "[QnUI] %s: no memory for %u entries\n", what, static_cast<unsigned>(room));
            return {};
        }
        a.count = count;
        // A non-negative answer goes on to the count test too, so success with more entries than
        // room also leads to another ask.
        if (a.result < 0 && a.result != QNWL_ERROR_BUFFER_TOO_SMALL)
            return a;
        if (count <= room) {
            // Too small for no more than it had is an answer that cannot be met.
            a.ok = a.result != QNWL_ERROR_BUFFER_TOO_SMALL;
            return a;
        }
        if (count > maxCount) {
            DebugLog(1, "[QnUI] %s: the library reports %u entries, more than %u: not read\n", what,
                     static_cast<unsigned>(count), static_cast<unsigned>(maxCount));
            return a;
        }
        // Example: room 0 reports 12, room 12 reports 13, room 13 reports 13, and the third ask
        // ends the read.
        room = count;
    }
    DebugLog(1, "[QnUI] %s: still growing after %d reads: not read\n", what, kListAttempts);
    return a;
}
