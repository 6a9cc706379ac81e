#pragma once
// Work taken off the start's path.
#include <cstddef>

// The heap the start fills, made resident in one call.
//
// Making the 32 windows takes about 4 MB of heap a page at a time; on a
// virtual machine each first touch of a page is a trap that costs ten times
// what filling the pages in one call does. The heap is grown by that much at
// once and filled before the windows are made; what the start leaves unused
// goes back to the system once the message loop runs.
//
// At the top of main, before any other thread runs. Nothing under a
// sanitizer's allocator or where the heap does not grow by the break.
void QnFillStartHeap(size_t bytes);
// Back to the allocator's usual trimming; the unused rest is handed back at
// the next release at the heap's top.
void QnEndStartHeap();

// Reads the desktop's font configuration on a thread of its own while the
// start goes on: the first window with text needs it, and reading it takes
// about as long as making all the other windows. The library makes the
// configuration once for all threads; should the start get there first, it
// reads it itself as it always did.
void QnReadFontConfigurationAhead();
