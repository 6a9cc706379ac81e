#pragma once
// The heap the start fills, made resident in one call.
//
// Making the 32 windows takes about 4 MB of heap a page at a time; on a
// virtual machine each first touch of a page is a trap that costs ten times
// what filling the pages in one call does. The heap is grown by that much at
// once and filled before the windows are made; what the start leaves unused
// goes back to the system once the message loop runs.
#include <cstddef>

// At the top of main, before any other thread runs. Nothing under a
// sanitizer's allocator or where the heap does not grow by the break.
void QnFillStartHeap(size_t bytes);
// Back to the allocator's usual trimming; the unused rest is handed back at
// the next release at the heap's top.
void QnEndStartHeap();
