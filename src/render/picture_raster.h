// Placed pictures in the image output, and the pieces the canvas item paints with, so that
// both show the same pixels: the picture resampled to its box by the rules of a picture-size
// change, its soft shadow and its border.
#pragma once

#include "model/geometry.h"
#include "model/picture_store.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QVariantMap>

namespace orvane {

// Boxes larger than this are drawn by the painter's filter instead of being resampled whole
// (a hostile project may ask for a box of any size).
inline constexpr qint64 MAX_RESAMPLED_PIXELS = 64LL * 1024 * 1024;

// The picture turned clockwise by `turns` quarter turns at `size`: Lanczos-3 where it shrinks,
// Mitchell where it grows, the pixels themselves at their own size. The last results are
// kept, so the bands of one output and the canvas's repaints resample once. Null for an empty
// size or one above MAX_RESAMPLED_PIXELS.
QImage placed_picture_pixels(const PicturePtr &picture, int turns, QSize size);

// The soft shadow under a picture's box: offset down and to the right, its edges blurred.
struct PictureShadow
{
    QRect area;  // every pixel the shadow may darken
    QRectF core; // the box moved by the offset
    double blur = 0;
    // Opacity of the shadow at a pixel (its centre), 0 to 1.
    double opacity_at(int x, int y) const;
};
PictureShadow picture_shadow(const CornerRect &box);
// The shadow as black with its opacity, premultiplied, over the part of `area` inside `clip`
// (the picture: a box may reach far beyond it); its top-left pixel is that part's.
QImage picture_shadow_image(const PictureShadow &shadow, const QRect &clip);

// The strips of a border of `width` inside the box (the whole box when they meet).
QList<QRect> picture_border_strips(const QRect &box, int width);

// The picture object straight into the RGB888 image (a band of a picture of image_size whose
// top-left pixel lies at origin): shadow, pixels, border. Raises for a missing entry.
void draw_picture_part(QImage &part, QPoint origin, QSize image_size, const QVariantMap &obj);
// The pixels it may change in a picture of image_size.
QRect picture_reach(const QVariantMap &obj, QSize image_size);

} // namespace orvane
