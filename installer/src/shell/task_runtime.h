// The task runtime shared by every backend: worker threads for command bodies and a growing
// pool of threads for blocking work.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/shell.h"

namespace molvex::shell {

class ThreadTaskRuntime final : public TaskRuntime {
public:
    // Blocking threads are started on demand, up to max_blocking_threads, and then kept.
    explicit ThreadTaskRuntime(std::size_t worker_threads, std::size_t max_blocking_threads = 512);
    // Runs what was queued, then joins every thread. The application never gets here: the
    // process ends without waiting for its threads.
    ~ThreadTaskRuntime() override;

    ThreadTaskRuntime(const ThreadTaskRuntime&) = delete;
    ThreadTaskRuntime& operator=(const ThreadTaskRuntime&) = delete;

    void spawn(std::function<void()> task) override;
    void spawn_blocking(std::function<void()> work, std::function<void()> then) override;

private:
    struct BlockingJob {
        std::function<void()> work;
        std::function<void()> then;
    };

    void run_worker();
    void run_blocking();

    std::mutex worker_mutex_;
    std::condition_variable worker_wake_;
    std::deque<std::function<void()>> tasks_;
    bool workers_stopping_ = false;
    std::vector<std::thread> workers_;

    std::mutex blocking_mutex_;
    std::condition_variable blocking_wake_;
    std::deque<BlockingJob> jobs_;
    std::size_t idle_blocking_ = 0;
    std::size_t max_blocking_;
    bool blocking_stopping_ = false;
    std::vector<std::thread> blocking_threads_;
};

}  // namespace molvex::shell
