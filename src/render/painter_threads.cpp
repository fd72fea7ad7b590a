/*
 * Raises the limit of Qt's global thread pool while an object lives, lowers it again by the same
 * number, and hands worker loops to that pool.
 */
#include "render/painter_threads.h"

#include <QThreadPool>

#include <algorithm>
#include <mutex>

namespace orvane {

namespace {

// Widenings of several renderings at once add up.
std::mutex widening;

} // namespace

PainterThreads::PainterThreads(int threads)
  : threads_(std::max(0, threads))
{
    // Reading and setting the limit are two calls; without the lock, concurrent changes could lose
    // one.
    std::lock_guard<std::mutex> lock(widening);
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(pool->maxThreadCount() + threads_);
}

PainterThreads::~PainterThreads()
{
    std::lock_guard<std::mutex> lock(widening);
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(pool->maxThreadCount() - threads_);
}

TaskPool::Launch PainterThreads::launch() const
{
    return
      [](std::function<void()> loop) { QThreadPool::globalInstance()->start(std::move(loop)); };
}

} // namespace orvane
