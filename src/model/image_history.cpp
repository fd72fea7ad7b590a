/*
 * Builds descriptions of edited images and remakes their pixels from the loaded image. While there
 * are no steps, turns and crops fold into one turn count and one rectangle; the first resize or
 * extend starts the step list, and from then on every change is appended, since a later turn or
 * crop acts on the changed pixels. make_image runs the folded part first, then the steps in order.
 */
#include "model/image_history.h"

#include "codec/document_error.h"
#include "model/freehand_models.h"
#include "model/image_load.h"
#include "model/resample.h"

#include <QCoreApplication>
#include <QTransform>

#include <cstring>

namespace orvane {

namespace {

QSize turned_size(const QSize &loaded, int quarter_turns)
{
    return quarter_turns % 2 ? loaded.transposed() : loaded;
}

QString out_of_memory()
{
    return QCoreApplication::translate("orvane::ImageLoad",
                                       "Nicht genug Arbeitsspeicher für das Bild.");
}

void check_allocation(QSize size)
{
    // Widened before multiplying, so that large sides cannot overflow int. Counts three bytes per
    // pixel, as in RGB888, without row padding; a size exactly at the limit passes.
    if (qint64(size.width()) * size.height() * 3 > image_allocation_limit)
        throw DocumentError(out_of_memory());
}

} // namespace

ImageGeometry ImageGeometry::whole(const QImage &loaded)
{
    return { 0, QRect(QPoint(0, 0), loaded.size()), {} };
}

ImageGeometry ImageGeometry::turned(const QSize &loaded_size) const
{
    ImageGeometry g = *this;
    if (!steps.empty()) {
        g.steps.push_back({ ImageStep::Kind::Turn, {}, {}, {}, 0 });
        return g;
    }
    // The height before this turn is needed, so it is taken from the old turn count. A 400 × 300
    // picture with a 100 × 50 crop at (10, 20) gets a 50 × 100 crop at (230, 10).
    const int height = turned_size(loaded_size, quarter_turns).height();
    g.quarter_turns = (quarter_turns + 1) % 4;
    g.crop = turn_rect(crop, height);
    return g;
}

ImageGeometry ImageGeometry::cropped(const QRect &r) const
{
    // Without steps, nested crops add up to one: a crop at (10, 20) cut again at (5, 5) starts at
    // (15, 25). With steps, `r` refers to the pixels the last step leaves.
    ImageGeometry g = *this;
    if (!steps.empty())
        g.steps.push_back({ ImageStep::Kind::Crop, r, {}, {}, 0 });
    else
        g.crop = r.translated(crop.topLeft());
    return g;
}

ImageGeometry ImageGeometry::resized(QSize size) const
{
    ImageGeometry g = *this;
    g.steps.push_back({ ImageStep::Kind::Resize, {}, size, {}, 0 });
    return g;
}

ImageGeometry ImageGeometry::extended(const QMargins &margins, QRgb color) const
{
    ImageGeometry g = *this;
    g.steps.push_back({ ImageStep::Kind::Extend, {}, {}, margins, color });
    return g;
}

bool ImageGeometry::is_whole(const QSize &loaded_size) const
{
    return quarter_turns == 0 && crop == QRect(QPoint(0, 0), loaded_size) && steps.empty();
}

bool ImageGeometry::fits(const QSize &loaded_size) const
{
    if (quarter_turns < 0 || quarter_turns > 3 || crop.isEmpty())
        return false;
    return QRect(QPoint(0, 0), turned_size(loaded_size, quarter_turns)).contains(crop);
}

QRect turn_rect(const QRect &r, int height)
{
    // y + height is the row just below the rectangle, one more than QRect::bottom(); the lowest
    // row of `r` becomes the left column of the result.
    return QRect(height - (r.y() + r.height()), r.x(), r.height(), r.width());
}

qint64 image_allocation_limit = qint64(MAX_IMAGE_PIXELS) * 4;

QImage turn_image(const QImage &image)
{
    check_allocation(image.size());
    // Qt turns by exact quarter turns through its tiled pixel rotation, without resampling.
    QImage turned = image.transformed(QTransform().rotate(90));
    if (turned.isNull() && !image.isNull())
        throw DocumentError(QCoreApplication::translate("orvane::ImageLoad",
                                                        "Nicht genug Arbeitsspeicher zum Drehen."));
    return turned;
}

QImage crop_image(const QImage &image, const QRect &r)
{
    check_allocation(r.size());
    QImage cropped = image.copy(r);
    if (cropped.isNull() && !image.isNull())
        throw DocumentError(QCoreApplication::translate(
          "orvane::ImageLoad", "Nicht genug Arbeitsspeicher zum Zuschneiden."));
    return cropped;
}

QImage extend_image(const QImage &image, const QMargins &margins, QRgb color)
{
    const QSize size = image.size().grownBy(margins);
    check_allocation(size);
    QImage out(size, QImage::Format_RGB888);
    if (out.isNull())
        throw DocumentError(out_of_memory());
    out.fill(QColor::fromRgb(color));
    const QImage rgb = image.format() == QImage::Format_RGB888
                         ? image
                         : image.convertToFormat(QImage::Format_RGB888);
    // Copied row by row, because the two images differ in row length and padding; with a left
    // margin of 10 the picture starts at byte 30 of its row.
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(out.scanLine(y + margins.top()) + 3 * margins.left(),
                    rgb.constScanLine(y),
                    std::size_t(rgb.width()) * 3);
    return out;
}

namespace {

QImage apply_step(const QImage &image, const ImageStep &step)
{
    switch (step.kind) {
        case ImageStep::Kind::Turn:
            return turn_image(image);
        case ImageStep::Kind::Crop:
            return crop_image(image, step.rect);
        case ImageStep::Kind::Resize:
            check_allocation(step.size);
            return resample_image(image, step.size);
        case ImageStep::Kind::Extend:
            return extend_image(image, step.margins, step.color);
    }
    return image;
}

} // namespace

QImage make_image(const QImage &loaded, const ImageGeometry &geometry)
{
    if (loaded.isNull())
        return loaded;
    if (geometry.is_whole(loaded.size()))
        return loaded;
    if (!geometry.steps.empty()) {
        // Without its steps the description takes the path below, so the recursion goes only one
        // level deep.
        ImageGeometry base = geometry;
        base.steps.clear();
        QImage image = make_image(loaded, base);
        for (const ImageStep &step : geometry.steps)
            image = apply_step(image, step);
        return image;
    }
    // Cut first, in the loaded image's own pixels, then turn only what is kept: the crop
    // rectangle goes back through the remaining turns to a full circle.
    QRect source = geometry.crop;
    QSize size = turned_size(loaded.size(), geometry.quarter_turns);
    // One turn is undone by three more: for a loaded 400 × 300 picture the crop at (230, 10) moves
    // to (290, 230), (20, 290) and back to (10, 20). The size is transposed along with it, because
    // each turn needs the height of the picture it starts from.
    for (int k = geometry.quarter_turns; k % 4 != 0; ++k) {
        source = turn_rect(source, size.height());
        size.transpose();
    }
    QImage image = crop_image(loaded, source);
    for (int k = 0; k < geometry.quarter_turns; ++k)
        image = turn_image(image);
    return image;
}

} // namespace orvane
