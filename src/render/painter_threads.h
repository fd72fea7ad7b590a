#pragma once
// Threads for band work that paints with QPainter. Qt's raster engine hands a fill of 96
// spans or more to Qt's shared thread pool and waits for it, unless it already runs on a
// thread of that pool; from band workers of their own that meant a hand-over and a wake-up
// per tile fill, and more threads than CPUs. Band workers therefore run on the shared pool,
// which is widened by their number while they live, so fills from any other thread still
// find its threads free.

#include "codec/parallel.h"

namespace orvane {

class PainterThreads
{
public:
    explicit PainterThreads(int threads);
    ~PainterThreads();
    PainterThreads(const PainterThreads &) = delete;
    PainterThreads &operator=(const PainterThreads &) = delete;

    // For a TaskPool of at most `threads` workers, which must be gone before this is.
    TaskPool::Launch launch() const;

private:
    int threads_;
};

} // namespace orvane
