#pragma once
// Work handed from the libraries' call-back threads and the program's worker
// threads to the main thread, run there in the order it was handed over.
// Forms are created and destroyed on the main thread only, so work that
// reaches a form through its global instance (RunOnForm) finds it there or
// finds it gone, never half destroyed.
#include <functional>

// Main thread. Takes work again after StopMainThreadQueue; the queue also
// starts by itself on first use.
void StartMainThreadQueue();
// Main thread. Drops what is queued, and work handed over later, until the
// next start.
void StopMainThreadQueue();
// Any thread. Runs `work` on the main thread soon, after the work handed
// over before it. False when the queue is stopped.
bool RunOnMainThread(std::function<void()> work);

// Any thread. Runs `work` on the main thread with the form `instance` points
// to then (a global such as FormSiteSurvey, read only there); nothing when
// the form is gone by then.
template <class Form, class Work>
bool RunOnForm(Form *const &instance, Work work)
{
    return RunOnMainThread([&instance, work = std::move(work)]() mutable {
        if (Form *form = instance)
            work(*form);
    });
}
