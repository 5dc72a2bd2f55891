/*
 * Tests ThreadTaskRuntime, which runs plain tasks on a fixed number of workers and blocking jobs
 * on a pool of its own. Jobs beyond the worker count must run at the same time, and their
 * continuations must run off the blocking threads. Idle blocking threads must be reused and the
 * pool must stop growing at its limit. Destroying the runtime must still run every task already
 * queued.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "shell/task_runtime.h"

namespace molvex::shell {
namespace {

using namespace std::chrono_literals;

// Counts arrivals and lets waiters see when enough have come, with a time limit so that a runtime
// that serialises its work fails the test instead of hanging it.
class Gate {
public:
    void arrive() {
        std::lock_guard lock(mutex_);
        ++count_;
        changed_.notify_all();
    }
    bool wait_for(int count) {
        std::unique_lock lock(mutex_);
        // Gives up after 10 s and returns false; the predicate also covers spurious wakeups.
        return changed_.wait_for(lock, 10s, [&] { return count_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

TEST(TaskRuntime, BlockingJobsBeyondTheWorkerCountRunTogetherAndWorkersStayFree) {
    constexpr int workers = 2;
    constexpr int jobs = 8;
    // Two workers and eight jobs: a runtime that ran jobs on its workers could hold only two at
    // once, and started.wait_for(8) would time out.
    ThreadTaskRuntime runtime(workers);

    Gate started, worker_task_ran, finished;
    std::mutex mutex;
    std::set<std::thread::id> job_threads, then_threads, worker_threads;
    bool all_started_together = true;

    for (int i = 0; i < jobs; ++i) {
        runtime.spawn_blocking(
            [&] {
                {
                    std::lock_guard lock(mutex);
                    job_threads.insert(std::this_thread::get_id());
                }
                started.arrive();
                // Every job holds its thread until all of them and a plain task have run: only a
                // pool that gives each job its own thread, and keeps the workers free, gets past.
                bool ok = started.wait_for(jobs) && worker_task_ran.wait_for(1);
                std::lock_guard lock(mutex);
                all_started_together = all_started_together && ok;
            },
            [&] {
                {
                    std::lock_guard lock(mutex);
                    then_threads.insert(std::this_thread::get_id());
                }
                finished.arrive();
            });
    }
    ASSERT_TRUE(started.wait_for(jobs));
    // The plain task is spawned only after all eight jobs are blocked, so it can run only if the
    // workers were left free.
    runtime.spawn([&] {
        {
            std::lock_guard lock(mutex);
            worker_threads.insert(std::this_thread::get_id());
        }
        worker_task_ran.arrive();
    });

    ASSERT_TRUE(finished.wait_for(jobs));
    std::lock_guard lock(mutex);
    EXPECT_TRUE(all_started_together);
    EXPECT_EQ(job_threads.size(), std::size_t{jobs});
    // Continuations must land on at most the two worker threads and never on a thread that ran a
    // job.
    EXPECT_LE(then_threads.size(), std::size_t{workers});
    for (auto id : then_threads) EXPECT_FALSE(job_threads.contains(id)) << "a continuation ran on a blocking thread";
}

TEST(TaskRuntime, BlockingThreadsAreReusedOnceIdle) {
    ThreadTaskRuntime runtime(1);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    for (int i = 0; i < 5; ++i) {
        Gate done;
        runtime.spawn_blocking(
            [&] {
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
            },
            [&] { done.arrive(); });
        // Each continuation is awaited before the next spawn, so the blocking thread sits idle in
        // between and a reusing pool runs all five jobs on one thread.
        ASSERT_TRUE(done.wait_for(1));
    }
    EXPECT_EQ(threads.size(), 1u);
}

TEST(TaskRuntime, ThePoolStopsGrowingAtItsLimit) {
    // A limit of 2 blocking threads for four jobs.
    ThreadTaskRuntime runtime(1, 2);
    Gate started, release, done;
    std::mutex mutex;
    std::set<std::thread::id> threads;
    for (int i = 0; i < 4; ++i) {
        runtime.spawn_blocking(
            [&] {
                {
                    std::lock_guard lock(mutex);
                    threads.insert(std::this_thread::get_id());
                }
                started.arrive();
                // The first two jobs hold both threads until release; the other two must wait for
                // a freed thread, so all four finish on exactly two thread ids.
                release.wait_for(1);
            },
            [&] { done.arrive(); });
    }
    // Only two arrivals are awaited, as the limit lets no more jobs start before release.
    ASSERT_TRUE(started.wait_for(2));
    release.arrive();
    ASSERT_TRUE(done.wait_for(4));
    EXPECT_EQ(threads.size(), 2u);
}

TEST(TaskRuntime, DestructionRunsWhatWasQueued) {
    std::atomic<int> ran = 0;
    {
        ThreadTaskRuntime runtime(1);
        // 20 tasks plus one job and its continuation make 22; the runtime leaves scope right after
        // queuing, so the count reaches 22 only if destruction runs the queued work first.
        for (int i = 0; i < 20; ++i) runtime.spawn([&] { ++ran; });
        runtime.spawn_blocking([&] { ++ran; }, [&] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 22);
}

}  // namespace
}  // namespace molvex::shell
