#pragma once
// Work taken off the start's path.
#include <cstddef>
#include <string>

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
// Once the loop runs: back to the allocator's usual trimming, and the heap's
// free pages, the filled but unused ones among them, go back to the system.
void QnEndStartHeap();

// Reads the desktop's font configuration on a thread of its own while the
// start goes on: the first window with text needs it, and reading it takes
// about as long as making all the other windows. The library makes the
// configuration once for all threads; should the start get there first, it
// reads it itself as it always did.
void QnReadFontConfigurationAhead();

// Without a session bus, the D-Bus library forks to run dbus-launch the first
// time the toolkit asks for the bus (its accessibility bridge, while the main
// window is made), and the start waits for the child: 10 ms, and a
// copy-on-write fault for every page written after. Where there is no bus
// and no dbus-launch to start one, the library is told so up front, so it
// fails as it would have, without the fork. Before any thread asks for the bus.
void QnTellWhenNoSessionBus();
// What that decides, from the environment's address, runtime folder and
// search path and the library's own folder for dbus-launch: the address to
// set, or empty to leave things as they are.
std::string QnUnreachableSessionBus(const char *address, const char *runtimeDir, const char *path,
                                    const std::string &launcherFolder = "/usr/bin");
