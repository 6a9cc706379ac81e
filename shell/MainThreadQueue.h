#pragma once
// Work handed from the library's and the program's worker threads to the main
// thread, run there in the order it was handed over.
#include <functional>

// Main thread, once, before any worker thread hands work over.
void StartMainThreadQueue();
// Work handed over later is dropped; main thread.
void StopMainThreadQueue();
// Any thread. Runs `work` on the main thread soon, after the work handed
// over before it. False when the queue is not running.
bool RunOnMainThread(std::function<void()> work);
