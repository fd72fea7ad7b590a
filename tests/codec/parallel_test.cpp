#include "codec/parallel.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orvane {
namespace {

// Sets this thread's CPU mask for the test's lifetime; getaffinity(0) reads the caller's.
struct PinnedToCpus
{
    cpu_set_t old;
    explicit PinnedToCpus(int count)
    {
        sched_getaffinity(0, sizeof old, &old);
        cpu_set_t narrow;
        CPU_ZERO(&narrow);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &old)) {
                CPU_SET(cpu, &narrow);
                ++taken;
            }
        sched_setaffinity(0, sizeof narrow, &narrow);
    }
    ~PinnedToCpus() { sched_setaffinity(0, sizeof old, &old); }
};

TEST(Parallel, WorkerThreadsFollowTheCpuMaskNotTheMachine)
{
    cpu_set_t all;
    sched_getaffinity(0, sizeof all, &all);
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "needs two CPUs";
    {
        const PinnedToCpus pinned(1);
        EXPECT_EQ(usable_cpus(), 1);
        EXPECT_EQ(worker_threads(), 1);
    }
    {
        const PinnedToCpus pinned(2);
        EXPECT_EQ(usable_cpus(), 2);
        EXPECT_EQ(worker_threads(), 2);
    }
}

TEST(Parallel, RowSlicesCoverEveryRowOnceAndPassFailuresOn)
{
    for (int threads : { 1, 3, 8 }) {
        std::vector<std::atomic<int>> hits(1000);
        for_row_slices(1000, threads, [&](int a, int b) {
            for (int y = a; y < b; ++y)
                ++hits[y];
        });
        for (const auto &h : hits)
            ASSERT_EQ(h.load(), 1);
    }
    EXPECT_THROW(for_row_slices(100,
                                4,
                                [](int a, int) {
                                    if (a > 0)
                                        throw std::runtime_error("slice");
                                }),
                 std::runtime_error);
}

TEST(Parallel, ForVisitsEveryIndexOnceWithAWorkerBelowTheThreadCount)
{
    for (int threads : { 1, 2, 5 }) {
        std::vector<std::atomic<int>> hits(300);
        std::atomic<int> bad_worker{ 0 };
        parallel_for(300, threads, [&](int i, int worker) {
            ++hits[std::size_t(i)];
            if (worker < 0 || worker >= threads)
                ++bad_worker;
        });
        for (const auto &h : hits)
            ASSERT_EQ(h.load(), 1) << threads;
        EXPECT_EQ(bad_worker.load(), 0);
    }
}

TEST(Parallel, ForStopsAtTheFirstFailureAndRethrowsIt)
{
    for (int threads : { 1, 4 }) {
        std::atomic<int> after{ 0 };
        std::atomic<bool> thrown{ false };
        EXPECT_THROW(parallel_for(10000,
                                  threads,
                                  [&](int i, int) {
                                      if (i == 3) {
                                          thrown = true;
                                          throw std::runtime_error("index");
                                      }
                                      // Later indices take a while once the failure is on
                                      // its way, so a loaded machine that holds the failing
                                      // thread back cannot let the others run to the end.
                                      if (thrown)
                                          std::this_thread::sleep_for(
                                            std::chrono::microseconds(200));
                                      if (i > 3 + 64)
                                          ++after;
                                  }),
                     std::runtime_error);
        // The threads already past index 3 may finish theirs; no one goes on to the end.
        EXPECT_LT(after.load(), 10000 - 100) << threads;
    }
}

TEST(Parallel, PoolHandsATaskFailureToTheNextWaitAndDropsTheQueue)
{
    TaskPool pool(2);
    const TaskPool::Drain drained(pool);
    std::atomic<int> ran{ 0 };
    pool.submit([](int) { throw std::runtime_error("task"); });
    EXPECT_THROW(pool.wait_below(1), std::runtime_error);
    pool.submit([&](int) { ++ran; }); // after a failure: not run
    EXPECT_THROW(pool.wait_for([] { return false; }), std::runtime_error);
    EXPECT_EQ(ran.load(), 0);
}

TEST(Parallel, WaitHelpingRunsQueuedTasksOnTheCallerWithItsOwnWorkerNumber)
{
    // No workers: only the waiting caller can run the tasks.
    TaskPool pool(0);
    std::vector<int> order;
    std::set<int> workers;
    for (int k = 0; k < 5; ++k)
        pool.submit([&, k](int worker) {
            std::lock_guard<std::mutex> lock(pool.mutex());
            order.push_back(k);
            workers.insert(worker);
        });
    pool.wait_helping([&] { return order.size() == 5; });
    EXPECT_EQ(order, (std::vector<int>{ 0, 1, 2, 3, 4 }));
    EXPECT_EQ(workers, (std::set<int>{ pool.threads() }));
}

TEST(Parallel, LaunchedWorkersRunTasksAndTheirLoopsEndBeforeThePoolDoes)
{
    // The loops start on threads of the test's own, one of them only after the pool is on
    // its way out: the pool must wait for it.
    std::vector<std::thread> threads;
    std::atomic<int> launched{ 0 };
    std::atomic<bool> loop_returned{ false };
    {
        TaskPool pool(2, [&](std::function<void()> loop) {
            const bool late = launched++ == 1;
            threads.emplace_back([loop = std::move(loop), late, &loop_returned] {
                if (late)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                loop();
                if (late)
                    loop_returned = true;
            });
        });
        EXPECT_EQ(pool.threads(), 2);
        std::set<int> workers;
        int done = 0;
        for (int k = 0; k < 20; ++k)
            pool.submit([&](int worker) {
                std::lock_guard<std::mutex> lock(pool.mutex());
                workers.insert(worker);
                ++done;
            });
        pool.wait_for([&] { return done == 20; });
        for (int worker : workers)
            EXPECT_TRUE(worker == 0 || worker == 1) << worker;
        pool.submit([](int) { throw std::runtime_error("task"); });
        EXPECT_THROW(pool.wait_below(1), std::runtime_error);
    }
    EXPECT_EQ(launched.load(), 2);
    // A pool gone before its late loop ran would be read after its end (the sanitizer
    // build reports that).
    for (std::thread &t : threads)
        t.join();
    EXPECT_TRUE(loop_returned);
}

} // namespace
} // namespace orvane
