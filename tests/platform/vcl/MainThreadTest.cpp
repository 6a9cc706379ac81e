// Work handed from other threads to the main thread.
#include "VclTestSupport.h"

#include "platform/vcl/MainThread.h"
#include "platform/win32/Window.h"

#include <thread>

namespace {

// Counts the calls that reach it. The count goes up while Drain serves events on the test's own
// thread and is read on that thread afterwards, so it needs no lock.
struct Form {
    int runs = 0;
};
// As a form's global instance: set while it lives, cleared by its destructor.
Form *g_form = nullptr;

class MainThreadQueue : public VclTest {
protected:
    // Everything handed over before this returns has run.
    void Drain()
    {
        // Work runs in the order handed over, so once this last piece has run, everything queued
        // before it has run too.
        bool reached = false;
        ASSERT_TRUE(RunOnMainThread([&] { reached = true; }));
        ASSERT_TRUE(WaitFor([&] { return reached; }));
    }
};

TEST_F(MainThreadQueue, WorkFromOtherThreadsRunsOnTheMainThreadInTheOrderHandedOver)
{
    std::vector<int> order;
    bool allOnMain = true;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            RunOnMainThread([&, i] {
                order.push_back(i);
                allOnMain = allOnMain && IsMainThread();
            });
    });
    // Joined before draining, so all hundred pieces are queued ahead of the marker and the vector
    // is touched by one thread alone.
    worker.join();
    Drain();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_TRUE(allOnMain);
}

TEST_F(MainThreadQueue, WorkForAFormReachesItOnlyWhileItExists)
{
    const struct {
        const char *name;
        bool destroyedMeanwhile;
        int runs;
    } cases[] = {{"the form still there", false, 1}, {"the form destroyed before the main thread came to it", true, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Form form;
        g_form = &form;
        std::thread([] { RunOnForm(g_form, [](Form &f) { ++f.runs; }); }).join();
        // The work was queued while the pointer was still set. Clearing it before events are
        // served must be enough to cancel the call.
        if (c.destroyedMeanwhile)
            g_form = nullptr;
        Drain();
        EXPECT_EQ(form.runs, c.runs);
        g_form = nullptr;
    }
}

TEST_F(MainThreadQueue, AStoppedQueueDropsItsWorkAndTakesNoneUntilStartedAgain)
{
    int runs = 0;
    std::thread([&] { RunOnMainThread([&] { ++runs; }); }).join();
    StopMainThreadQueue();
    // One increment was queued before the stop and this one is refused. Draining after the restart
    // would run either if it had been kept, so a count of 0 covers both.
    EXPECT_FALSE(RunOnMainThread([&] { ++runs; }));
    StartMainThreadQueue();
    Drain();
    EXPECT_EQ(runs, 0);
}

} // namespace
