#pragma once
// Whole-picture buffers of the raster output: the allocation check and the parallel copy.

#include <QImage>

namespace orvane {

// Throws std::runtime_error when an image allocation failed (QImage is null).
void require_allocated(const QImage &image, int width, int height);

// A deep RGB888 copy of an image, made in parallel: a plain copy of a large photo is
// dominated by page faults, which spread well over threads. Throws std::runtime_error when
// the copy cannot be allocated.
QImage copy_rgb888(const QImage &image);

} // namespace orvane
