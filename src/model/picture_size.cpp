// The picture's size changes: scaling it with its markups, and adding margins around it.
#include "model/project_state.h"

#include "codec/document_error.h"
#include "model/field_rules.h"
#include "model/image_load.h"
#include "model/resample.h"

#include <cmath>

namespace orvane {

namespace {

// Stroke widths and text sizes are no geometry, yet a resized picture must keep them in
// proportion to what they mark: `width` (unless the record's form owns it as the size of a
// picture, which its geometry scales already) and `size`.
void scale_sizes(BaseObject &object, double factor)
{
    const bool picture = dynamic_cast<const PictureGeometry *>(&object.geometry()) != nullptr;
    for (const char *name : { "width", "size" }) {
        const QString field = QString::fromLatin1(name);
        if ((picture && field == QLatin1String("width")) || !object.has_field(field))
            continue;
        const IntegerRange range = integer_range(field);
        const qint64 value = object.get(field).toLongLong();
        const qint64 scaled = std::clamp<qint64>(
          std::max<qint64>(1, std::llround(double(value) * factor)), range.lo, range.hi);
        object.set(field, int(scaled));
    }
}

} // namespace

bool ProjectState::resize_image(QSize size)
{
    if (!has_image() || size.isEmpty() || size == original_image.size())
        return false;
    check_pixel_cap(size);
    adopt_current_image();
    const QImage pixels = resample_image(original_image, size);
    const double fx = double(size.width()) / original_image.width();
    const double fy = double(size.height()) / original_image.height();
    drop_emptied_selection();
    save_to_undo();
    set_image(m_loaded_image, m_image_geometry.resized(size), pixels);
    image_is_cropped = true;
    for (const ObjectPtr &o : objects) {
        o->geometry().scale_axes(fx, fy);
        scale_sizes(*o, std::sqrt(fx * fy));
    }
    clear_selection();
    notify_listeners();
    return true;
}

bool ProjectState::extend_canvas(const QMargins &margins, const QColor &color)
{
    if (!has_image() || margins.isNull() || margins.left() < 0 || margins.top() < 0 ||
        margins.right() < 0 || margins.bottom() < 0)
        return false;
    check_pixel_cap(original_image.size().grownBy(margins));
    adopt_current_image();
    const QRgb fill = color.rgb();
    const QImage pixels = extend_image(original_image, margins, fill);
    drop_emptied_selection();
    save_to_undo();
    set_image(m_loaded_image, m_image_geometry.extended(margins, fill), pixels);
    image_is_cropped = true;
    for (const ObjectPtr &o : objects)
        o->geometry().translate(margins.left(), margins.top());
    clear_selection();
    notify_listeners();
    return true;
}

} // namespace orvane
