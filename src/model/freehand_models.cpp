/*
 * Defines the fields of the two freehand kinds, which share one table of points and width, and
 * converts strokes between the records' point vector and the variant form. It also derives a
 * highlighter width from the picture's size.
 */
#include "model/freehand_models.h"

#include "model/field_defs.h"

#include <QPolygon>
#include <QVariantList>

#include <algorithm>
#include <cmath>

namespace orvane {

QVariant points_to_variant(const std::vector<QPoint> &points)
{
    // The QPolygon type matters: check_field_value recognises a point list by it.
    return QVariant::fromValue(QPolygon(QList<QPoint>(points.begin(), points.end())));
}

std::vector<QPoint> points_from_variant(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QPolygon>()) {
        const QPolygon polygon = value.value<QPolygon>();
        return { polygon.begin(), polygon.end() };
    }
    if (value.metaType() == QMetaType::fromType<QList<QPoint>>()) {
        const QList<QPoint> list = value.value<QList<QPoint>>();
        return { list.begin(), list.end() };
    }
    std::vector<QPoint> points;
    const QVariantList list = value.toList();
    points.reserve(size_t(list.size()));
    // Entries may be points or [x, y] pairs; others are dropped without an error, so the result
    // can be shorter than the input. [10.4, 20.6] becomes (10, 21).
    for (const QVariant &entry : list) {
        if (entry.metaType().id() == QMetaType::QPoint) {
            points.push_back(entry.toPoint());
            continue;
        }
        const QVariantList xy = entry.toList();
        if (xy.size() != 2)
            continue;
        bool ok_x = false, ok_y = false;
        const double x = xy[0].toDouble(&ok_x);
        const double y = xy[1].toDouble(&ok_y);
        // Coordinates far outside any image would overflow the geometry later on.
        if (ok_x && ok_y && std::isfinite(x) && std::isfinite(y) && std::abs(x) < 1e7 &&
            std::abs(y) < 1e7)
            points.emplace_back(int(std::lround(x)), int(std::lround(y)));
    }
    return points;
}

namespace {

template<class O>
FieldDef points_field()
{
    FieldDef f;
    f.name = QStringLiteral("points");
    // The generic member<O> would expose the raw vector type, so this field converts in both
    // directions.
    f.get = [](const BaseObject &o) { return points_to_variant(static_cast<const O &>(o).points); };
    f.set = [](BaseObject &o, const QVariant &v) {
        static_cast<O &>(o).points = points_from_variant(v);
    };
    return f;
}

template<class O>
FieldTable freehand_fields()
{
    return with_base({ points_field<O>(), member<O>("width", &O::width) });
}

} // namespace

FieldTable PenObject::make_field_table()
{
    return freehand_fields<PenObject>();
}

FieldTable HighlighterObject::make_field_table()
{
    return freehand_fields<HighlighterObject>();
}

int highlighter_width_for(int image_width, int image_height)
{
    const int short_side = std::min(image_width, image_height);
    // Four percent of the shorter side, at least 4: 1920 x 1080 gives 43.2, so 43, while a
    // 50-pixel side gives 2, raised to 4.
    return std::max(4, int(std::nearbyint(short_side * 0.04)));
}

} // namespace orvane
