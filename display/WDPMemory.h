#pragma once
// What a Wi-Fi Display session's media leaves with the allocator. Capture,
// encoder, decoder and player make large buffers on many threads, each
// thread in a heap (arena) of its own. Left to itself, the allocator raises
// its thresholds when a large mapped block is freed: after the first
// session, the large buffers of the next ones came from those heaps, which
// kept them once freed, and each session left 15 to 30 MB more resident.
namespace wdpmem {

// Before a session's media starts: the thresholds are fixed where they
// start, so that a large block is mapped on its own and unmapped when freed,
// and a heap gives back what is free at its top.
void BeforeSessionMedia();

// Once a session's media stopped: the free pages inside the heaps are given
// back too, on a thread of their own.
void AfterSessionMedia();

} // namespace wdpmem
