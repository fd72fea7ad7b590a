// The image-library layer of the raster renderer: resampling and compositing, written on
// QImage pixels directly so that the results do not depend on how Qt would scale or blend.
// Its neighbours: colors.h (colour texts), image_memory.h (buffers), text_layout.h,
// symbol_pictures.h and the row kernels in imaging_kernels.h.
#pragma once

#include <QImage>
#include <QPoint>

namespace orvane {

// Edge length in image pixels of one block of a pixelated (blurred) region.
constexpr int BLUR_CELL_SIZE = 12;

// Shrinks with a triangle (bilinear) filter whose support widens with the shrink factor,
// so every result pixel averages all source pixels under it. Works on RGB888 for opaque
// images and on premultiplied RGBA otherwise; returns that format.
QImage shrink_triangle(const QImage &source, int width, int height);

// Enlarges with nearest-neighbour sampling: destination x takes source
// floor((x + 0.5) * in / out), computed in integers so block edges are exact.
QImage enlarge_nearest(const QImage &source, int width, int height);

// Pixelates a region: shrinks it to max(1, w / cell) x max(1, h / cell) pixels with
// shrink_triangle and enlarges the result back with enlarge_nearest. The blur item's
// preview and the renderer's blur regions both go through this one routine.
QImage pixelate(const QImage &region, int cell_size = BLUR_CELL_SIZE);

// Halves an RGBA image (straight alpha, any size 2w x 2h) with a separable three-lobe
// Lanczos filter applied to the premultiplied colour; returns RGBA8888 with straight alpha.
QImage lanczos_half(const QImage &overlay);

// Source-over of a straight-alpha RGBA8888 image onto an RGB888 image at the given offset
// (the target counts as fully opaque); clipped to the target.
void composite_over(QImage &rgb, const QImage &rgba, QPoint at);

// Pastes a straight-alpha picture into an RGBA8888 target using its alpha as the mask:
// every channel, alpha included, becomes pic * a + old * (1 - a). target_origin is the
// target's position in the picture's coordinate system; pic sits at `at`.
void paste_with_alpha(QImage &target, QPoint target_origin, const QImage &picture, QPoint at);

} // namespace orvane
