#pragma once
// Long work (decoding, rendering, encoding) off the GUI thread. The caller waits in a local
// event loop that keeps repainting but holds back user input, so nothing can change the
// document meanwhile; input given in the meantime is delivered afterwards. A busy cursor shows
// at once and, when there is a window, a progress box once the work takes longer than
// PROGRESS_DELAY.

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

namespace orvane {

inline constexpr std::chrono::milliseconds PROGRESS_DELAY{ 500 };

// Runs `work` on a worker thread and returns when it has ended; an exception it throws is
// thrown again here, with its type. `work` must only touch data it owns (immutable copies).
void run_in_background(QWidget *window, const QString &label, const std::function<void()> &work);

template<typename Work>
auto run_in_background(QWidget *window, const QString &label, Work work) -> decltype(work())
{
    using Result = decltype(work());
    std::optional<Result> result;
    run_in_background(window, label, std::function<void()>([&] { result.emplace(work()); }));
    return std::move(*result);
}

// True while background work is under way (a nested command must not start).
bool background_work_running();

// Called on the worker with the task's label just before each piece of work. Empty by
// default; io's one interface for tests: they hold the work with it to look at the window
// while it waits, the one moment no caller can reach, since every long command runs its
// work through here.
void set_background_work_hook(std::function<void(const QString &label)> hook);

} // namespace orvane
