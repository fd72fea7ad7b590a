// The one way pixel work is spread over threads: a parallel-for over indices, and a task
// pool for pipelines whose results are taken in order. Both take their thread count from
// the process's CPU mask and hand the first exception of a task back to the caller.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orvane {

// CPUs this process may run on: its affinity mask, which `taskset`, cgroups and container
// limits narrow, rather than the machine's count.
int usable_cpus();

// Threads worth starting for pixel work: the CPUs this process may use (its affinity
// mask, so two under `taskset -c 0,1`), at most 12.
int worker_threads();

// Worker threads running tasks; the caller waits on the pool's lock for what it needs. A new
// task wakes one worker only, and a finished one only the caller, so the caller is not pushed
// off its core by a crowd of woken threads on every hand-over.
//
// A task is told which worker runs it (0 … threads - 1; `threads` for the caller helping in
// wait_helping), so it can keep that worker's scratch. The first exception of a task drops
// the queued tasks and is rethrown by the next wait; later ones are dropped.
class TaskPool
{
public:
    using Task = std::function<void(int worker)>;
    // Starts a worker's loop on some thread; the loop may start late, not never.
    using Launch = std::function<void(std::function<void()> loop)>;

    explicit TaskPool(int threads);
    // The workers' loops started by `launch` (on threads of another pool) instead of on
    // threads of their own (an empty one: as above); the destructor waits until every loop
    // has returned.
    TaskPool(int threads, const Launch &launch);
    ~TaskPool();
    TaskPool(const TaskPool &) = delete;
    TaskPool &operator=(const TaskPool &) = delete;

    int threads() const { return threads_; }

    void submit(Task task);

    // Waits until fewer than `count` tasks are queued or running.
    void wait_below(int count);

    // Waits, under the pool's lock, until ready() holds.
    template<typename Predicate>
    void wait_for(Predicate &&ready)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return failure_ || ready(); });
        rethrow_locked();
    }

    // The same, but the caller runs queued tasks itself (as worker `threads()`) instead of
    // idling while ready() does not hold.
    template<typename Predicate>
    void wait_helping(Predicate &&ready)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            done_.wait(lock, [&] { return failure_ || ready() || !tasks_.empty(); });
            rethrow_locked();
            if (ready())
                return;
            run_front(lock, threads());
        }
    }

    // The lock that wait_for and wait_helping hold while they test their predicate: state
    // a task hands to the caller is written under it.
    std::mutex &mutex() { return mutex_; }

    // Drops the queued tasks and waits for the running ones: on every way out of a function,
    // before the state its tasks use goes away.
    class Drain
    {
    public:
        explicit Drain(TaskPool &pool)
          : pool_(pool)
        {}
        ~Drain() { pool_.drain(); }
        Drain(const Drain &) = delete;
        Drain &operator=(const Drain &) = delete;

    private:
        TaskPool &pool_;
    };

private:
    void run(int worker);
    // Runs the first queued task with the lock released; the lock is held on entry and exit.
    void run_front(std::unique_lock<std::mutex> &lock, int worker);
    void rethrow_locked();
    void drain();

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::deque<Task> tasks_;
    std::vector<std::thread> workers_;
    int threads_ = 0;
    int launched_running_ = 0; // launched loops not yet returned
    std::exception_ptr failure_;
    int unfinished_ = 0;
    bool stop_ = false;
};

// Runs body(index, worker) for every index in [0, count) on up to `threads` threads, the
// calling thread among them. Indices are handed out in rising order as threads come free;
// `worker` (0 … threads - 1) names the thread, for its own scratch. The first exception stops
// the handing out and is rethrown once every thread has ended.
void parallel_for(int count, int threads, const std::function<void(int index, int worker)> &body);
// The same with the other threads' loops started by `launch` (see TaskPool).
void parallel_for(int count,
                  int threads,
                  const std::function<void(int index, int worker)> &body,
                  const TaskPool::Launch &launch);

// Runs work(first, last) over [0, rows) in contiguous slices on up to `threads` threads
// (the calling thread takes one). Exceptions of a slice are rethrown after all ended.
void for_row_slices(int rows, int threads, const std::function<void(int first, int last)> &work);

} // namespace orvane
