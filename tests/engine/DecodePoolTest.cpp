// The few threads the texture cache decodes pictures on.

#include "../../engine/src/DecodePool.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

#ifndef SORAHAMI_NO_THREADS
// Whether the flag was set within a few seconds (a pool that never runs the job fails, not hangs).
bool becomesTrue(const std::atomic<bool>& flag) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!flag && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    return flag;
}
#endif

TEST(DecodePool, AQueuedJobRunsOnTheThreadWaitingForItAndACancelledOneNeverRuns) {
    engine::DecodePool pool(1);
#ifndef SORAHAMI_NO_THREADS
    // The pool's only thread is kept busy: what is queued behind it can only run on this thread.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> busy{false};
    const auto blocker = pool.submit([&] {
        busy = true;
        released.wait();
    });
    ASSERT_TRUE(becomesTrue(busy));
#endif
    std::thread::id ranOn;
    bool cancelledRan = false;
    const auto queued = pool.submit([&] { ranOn = std::this_thread::get_id(); });
    const auto cancelled = pool.submit([&] { cancelledRan = true; });
    pool.wait(*queued);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    pool.cancel(*cancelled);
#ifndef SORAHAMI_NO_THREADS
    release.set_value();
    pool.wait(*blocker);
    EXPECT_EQ(pool.threadCount(), 1u);
#else
    EXPECT_EQ(pool.threadCount(), 0u) << "built without threads, the pool starts none";
#endif
    pool.wait(*cancelled);
    EXPECT_FALSE(cancelledRan);
}

#ifndef SORAHAMI_NO_THREADS
TEST(DecodePool, BackgroundJobsRunOneAtATimeAndUrgentOnesPassThem) {
    engine::DecodePool pool(2);
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> firstRunning{false};
    std::atomic<bool> secondStarted{false};
    const auto first = pool.submit(
        [&] {
            firstRunning = true;
            released.wait();
        },
        engine::DecodePool::Priority::Background);
    const auto second = pool.submit([&] { secondStarted = true; }, engine::DecodePool::Priority::Background);
    ASSERT_TRUE(becomesTrue(firstRunning));
    // An urgent job takes the idle thread at once, past the background one queued before it.
    std::atomic<bool> urgentRan{false};
    std::thread::id urgentThread;
    const auto urgent = pool.submit([&] {
        urgentThread = std::this_thread::get_id();
        urgentRan = true;
    });
    EXPECT_TRUE(becomesTrue(urgentRan)) << "the urgent job waited behind the background ones";
    pool.wait(*urgent);
    EXPECT_NE(urgentThread, std::this_thread::get_id());
    EXPECT_FALSE(secondStarted) << "a second background job ran beside the first";
    release.set_value();
    pool.wait(*first);
    pool.wait(*second);
    EXPECT_TRUE(secondStarted);
}
#endif

TEST(DecodePool, EveryJobRunsOnceWhetherAThreadOrTheWaiterTakesIt) {
    constexpr int Jobs = 200;
    std::vector<std::atomic<int>> runs(Jobs);
    {
        engine::DecodePool pool(2);
        std::vector<std::shared_ptr<engine::DecodePool::Job>> jobs;
        for (int i = 0; i < Jobs; ++i) {
            jobs.push_back(pool.submit([&runs, i] { ++runs[static_cast<size_t>(i)]; }));
        }
        // Waiting from the last: the threads take jobs from the front while this thread takes them
        // from the back.
        for (int i = Jobs - 1; i >= Jobs / 2; --i) {
            pool.wait(*jobs[static_cast<size_t>(i)]);
        }
        for (int i = 0; i < Jobs / 2; ++i) {
            pool.wait(*jobs[static_cast<size_t>(i)]);
        }
        EXPECT_LE(pool.threadCount(), 2u);
    }
    for (int i = 0; i < Jobs; ++i) {
        EXPECT_EQ(runs[static_cast<size_t>(i)].load(), 1) << "job " << i;
    }
}

} // namespace
