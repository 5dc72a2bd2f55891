/*
 * Runs command bodies on a fixed set of worker threads and blocking work on a pool that grows on
 * demand. When a blocking job's work returns, its continuation is queued to the workers. Each side
 * has its own mutex, condition variable and deque; its stopping flag drops later submissions while
 * queued items still finish.
 */
#include "shell/task_runtime.h"

#include <utility>

namespace molvex::shell {

ThreadTaskRuntime::ThreadTaskRuntime(std::size_t worker_threads, std::size_t max_blocking_threads)
    : max_blocking_(max_blocking_threads == 0 ? 1 : max_blocking_threads) {
    // Zero counts are raised to one so submitted work always has a thread to run on.
    if (worker_threads == 0) worker_threads = 1;
    workers_.reserve(worker_threads);
    for (std::size_t i = 0; i < worker_threads; ++i) workers_.emplace_back([this] { run_worker(); });
}

ThreadTaskRuntime::~ThreadTaskRuntime() {
    // Blocking jobs hand their continuations to the workers, so they stop first.
    {
        std::lock_guard lock(blocking_mutex_);
        blocking_stopping_ = true;
    }
    blocking_wake_.notify_all();
    for (auto& thread : blocking_threads_) thread.join();
    {
        std::lock_guard lock(worker_mutex_);
        workers_stopping_ = true;
    }
    worker_wake_.notify_all();
    for (auto& thread : workers_) thread.join();
}

void ThreadTaskRuntime::spawn(std::function<void()> task) {
    {
        std::lock_guard lock(worker_mutex_);
        if (workers_stopping_) return;
        tasks_.push_back(std::move(task));
    }
    worker_wake_.notify_one();
}

void ThreadTaskRuntime::spawn_blocking(std::function<void()> work, std::function<void()> then) {
    {
        std::lock_guard lock(blocking_mutex_);
        if (blocking_stopping_) return;
        jobs_.push_back({std::move(work), std::move(then)});
        // Every queued job needs a free thread of its own: blocking work may wait for a long time.
        if (jobs_.size() > idle_blocking_ && blocking_threads_.size() < max_blocking_) {
            blocking_threads_.emplace_back([this] { run_blocking(); });
            return;
        }
    }
    blocking_wake_.notify_one();
}

void ThreadTaskRuntime::run_worker() {
    std::unique_lock lock(worker_mutex_);
    for (;;) {
        worker_wake_.wait(lock, [this] { return workers_stopping_ || !tasks_.empty(); });
        // The wait returns only when stopping or when work is queued, so an empty queue here means
        // stop; queued tasks are drained first.
        if (tasks_.empty()) return;
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
}

void ThreadTaskRuntime::run_blocking() {
    std::unique_lock lock(blocking_mutex_);
    ++idle_blocking_;
    for (;;) {
        blocking_wake_.wait(lock, [this] { return blocking_stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        --idle_blocking_;
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job.work();
        lock.lock();
        // Idle again before the continuation runs, so blocking work that it starts finds this thread.
        ++idle_blocking_;
        if (job.then) spawn(std::move(job.then));
    }
}

}  // namespace molvex::shell
