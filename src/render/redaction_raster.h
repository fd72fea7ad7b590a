// Raster routines of the redaction box: it replaces pixels before any other pass.
#pragma once

#include <QImage>
#include <QList>
#include <QVariantMap>

namespace orvane {

// The redaction box straight into the RGB888 image: every pixel with left <= x < right and
// top <= y < bottom (normalised, cut to the image) takes the box's colour. Runs before any
// other pass, so nothing of the pixels under the box reaches the output, not even through a
// blur region's averages.
void draw_redaction(QImage &image, const QVariantMap &obj);
// The same on a part of a picture of image_size whose top-left pixel lies at origin.
void draw_redaction_part(QImage &part, QPoint origin, QSize image_size, const QVariantMap &obj);
// The pixels the box covers in a picture of image_size.
QRect redaction_area(const QVariantMap &obj, QSize image_size);

// The pixels of `region` of the image with every redaction box of `objects` (field maps)
// drawn into them: what every later pass and every output sees of the picture.
QImage redacted_region(const QImage &image, const QRect &region, const QList<QVariantMap> &objects);

} // namespace orvane
