#include "model/image_history.h"

#include "codec/document_error.h"
#include "model/image_load.h"
#include "model/marker_models.h"

#include <QCoreApplication>
#include <QTransform>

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
    if (qint64(size.width()) * size.height() * 3 > image_allocation_limit)
        throw DocumentError(out_of_memory());
}

} // namespace

ImageGeometry ImageGeometry::whole(const QImage &loaded)
{
    return { 0, QRect(QPoint(0, 0), loaded.size()) };
}

ImageGeometry ImageGeometry::turned(const QSize &loaded_size) const
{
    const int height = turned_size(loaded_size, quarter_turns).height();
    return { (quarter_turns + 1) % 4, turn_rect(crop, height) };
}

ImageGeometry ImageGeometry::cropped(const QRect &r) const
{
    return { quarter_turns, r.translated(crop.topLeft()) };
}

bool ImageGeometry::is_whole(const QSize &loaded_size) const
{
    return quarter_turns == 0 && crop == QRect(QPoint(0, 0), loaded_size);
}

bool ImageGeometry::fits(const QSize &loaded_size) const
{
    if (quarter_turns < 0 || quarter_turns > 3 || crop.isEmpty())
        return false;
    return QRect(QPoint(0, 0), turned_size(loaded_size, quarter_turns)).contains(crop);
}

QRect turn_rect(const QRect &r, int height)
{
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

QImage make_image(const QImage &loaded, const ImageGeometry &geometry)
{
    if (loaded.isNull())
        return loaded;
    if (geometry.is_whole(loaded.size()))
        return loaded;
    // Cut first, in the loaded image's own pixels, then turn only what is kept: the crop
    // rectangle goes back through the remaining turns to a full circle.
    QRect source = geometry.crop;
    QSize size = turned_size(loaded.size(), geometry.quarter_turns);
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
