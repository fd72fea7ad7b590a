/*
 * Runs tasks on a fixed set of threads and builds parallel loops on top of them. Submitted tasks
 * go through one queue under one mutex; unfinished_ counts those queued and those running, and the
 * waits depend on it. The first exception of a task empties the queue and is rethrown by
 * wait_below. parallel_for shares out indices through an atomic counter, with the calling thread
 * as one of the workers.
 */
#include "codec/parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace orvane {

// The affinity mask counts only the processors this process may run on. The fallback may report 0
// for unknown, hence the lower limit of 1.
int usable_cpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

int worker_threads()
{
    // Past some twelve threads the memory bus, not the cores, sets the pace.
    return std::clamp(usable_cpus(), 1, 12);
}

TaskPool::TaskPool(int threads)
  : TaskPool(threads, Launch())
{}

TaskPool::TaskPool(int threads, const Launch &launch)
  : threads_(std::max(0, threads))
  , launched_running_(launch ? threads_ : 0)
{
    if (!launch) {
        workers_.reserve(std::size_t(threads_));
        for (int t = 0; t < threads_; ++t)
            workers_.emplace_back([this, t] { run(t); });
        return;
    }
    for (int t = 0; t < threads_; ++t)
        launch([this, t] {
            run(t);
            std::lock_guard<std::mutex> lock(mutex_);
            // Counted and notified under the lock, so the destructor can't get past its wait and
            // destroy done_ during the call.
            --launched_running_;
            done_.notify_all();
        });
}

// Tasks still queued are not run, as run() looks at stop_ first. The lock is released before
// joining because the workers need it to see the flag.
TaskPool::~TaskPool()
{
    std::unique_lock<std::mutex> lock(mutex_);
    stop_ = true;
    work_.notify_all();
    done_.wait(lock, [&] { return launched_running_ == 0; });
    lock.unlock();
    for (std::thread &t : workers_)
        t.join();
}

void TaskPool::submit(Task task)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failure_)
            return; // the caller learns of the failure at its next wait
        tasks_.push_back(std::move(task));
        ++unfinished_;
    }
    work_.notify_one();
}

// A count of 1 waits for everything. After a failure it throws at once, while other tasks may
// still be running.
void TaskPool::wait_below(int count)
{
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return failure_ || unfinished_ < count; });
    rethrow_locked();
}

void TaskPool::run(int worker)
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return stop_ || !tasks_.empty(); });
        if (stop_)
            return;
        run_front(lock, worker);
    }
}

// Called with the lock held and a task queued; returns with the lock held again.
void TaskPool::run_front(std::unique_lock<std::mutex> &lock, int worker)
{
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    std::exception_ptr failed;
    try {
        task(worker);
    } catch (...) {
        failed = std::current_exception();
    }
    task = nullptr; // what the task holds goes before the caller may move on
    lock.lock();
    --unfinished_;
    if (failed && !failure_) {
        failure_ = failed;
        // The dropped tasks will never run, so they leave the count too, or a wait for zero would
        // not end.
        unfinished_ -= int(tasks_.size());
        tasks_.clear();
    }
    done_.notify_all();
}

void TaskPool::rethrow_locked()
{
    if (failure_)
        std::rethrow_exception(failure_);
}

// Drops what is queued and waits for what is running, without rethrowing: with 2 running and 5
// queued, the count goes from 7 to 2 and then to 0.
void TaskPool::drain()
{
    std::unique_lock<std::mutex> lock(mutex_);
    unfinished_ -= int(tasks_.size());
    tasks_.clear();
    done_.wait(lock, [&] { return unfinished_ == 0; });
}

void parallel_for(int count, int threads, const std::function<void(int index, int worker)> &body)
{
    parallel_for(count, threads, body, {});
}

void parallel_for(int count,
                  int threads,
                  const std::function<void(int index, int worker)> &body,
                  const TaskPool::Launch &launch)
{
    if (count <= 0)
        return;
    threads = std::clamp(threads, 1, count);
    if (threads == 1) {
        for (int i = 0; i < count; ++i)
            body(i, 0);
        return;
    }
    std::atomic<int> next{ 0 };
    auto take_indices = [&](int worker) {
        for (int i = next++; i < count; i = next++) {
            try {
                body(i, worker);
            } catch (...) {
                next = count; // no thread starts another index
                throw;
            }
        }
    };
    TaskPool pool(threads - 1, launch);
    const TaskPool::Drain joined(pool);
    for (int t = 0; t < threads - 1; ++t)
        pool.submit(take_indices);
    std::exception_ptr own_failure;
    try {
        take_indices(threads - 1);
    } catch (...) {
        // Held back until the workers are done, since they still use `next` and `body`.
        own_failure = std::current_exception();
    }
    pool.wait_below(1); // rethrows a worker's failure
    if (own_failure)
        std::rethrow_exception(own_failure);
}

void for_row_slices(int rows, int threads, const std::function<void(int first, int last)> &work)
{
    threads = std::clamp(threads, 1, std::max(1, rows));
    if (rows <= 0)
        return;
    parallel_for(threads, threads, [&](int t, int) {
        // Computed in 64 bits because rows * threads may exceed an int. 10 rows on 4 threads give
        // 0-2, 2-5, 5-7 and 7-10, each end being the next start.
        work(int(std::int64_t(rows) * t / threads), int(std::int64_t(rows) * (t + 1) / threads));
    });
}

} // namespace orvane
