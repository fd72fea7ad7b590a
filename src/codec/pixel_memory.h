// Memory for whole-photo pixel buffers and the spread of row work over threads.
//
// A 100-megapixel RGB image is 300 MB; touching it the first time costs some 75,000 page
// faults in 4 KB pages, which dominated plain copies. Large buffers are therefore mapped
// on their own and offered to the kernel for transparent huge pages (2 MB).
#pragma once

#include <QImage>
#include <QSize>

#include <functional>

namespace orvane {

// Buffers from this size on get their own huge-page mapping.
inline constexpr qsizetype LARGE_IMAGE_BYTES = qsizetype(8) << 20;

// A new image of the size and format with undefined contents, like QImage(size, format),
// whose pixels lie in a mapping advised for huge pages when it is large. Null when the
// memory cannot be had.
QImage large_image(QSize size, QImage::Format format);

// CPUs this process may run on: its affinity mask, which `taskset`, cgroups and container
// limits narrow, rather than the machine's count.
int usable_cpus();

// Threads worth starting for pixel work: the CPUs this process may use (its affinity
// mask, so two under `taskset -c 0,1`), at most 12.
int worker_threads();

// Runs work(first, last) over [0, rows) in contiguous slices on up to `threads` threads
// (the calling thread takes one). Exceptions of a slice are rethrown after all ended.
void for_row_slices(int rows, int threads, const std::function<void(int first, int last)> &work);

} // namespace orvane
