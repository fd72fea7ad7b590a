#include "canvas/items/item_geometry.h"

#include "render/imaging.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace orvane {

QPolygonF head_triangle(const QPointF &tip, double direction, double length, double half_angle_deg)
{
    const double half = degrees_to_radians(half_angle_deg);
    const QPointF p1(tip.x() - length * std::cos(direction - half),
                     tip.y() - length * std::sin(direction - half));
    const QPointF p2(tip.x() - length * std::cos(direction + half),
                     tip.y() - length * std::sin(direction + half));
    return QPolygonF({ tip, p1, p2 });
}

QPointF point_behind(const QPointF &tip, double direction, double distance)
{
    return { tip.x() - distance * std::cos(direction), tip.y() - distance * std::sin(direction) };
}

void fill_polygon(QPainter *painter, const QPolygonF &polygon, const QColor &color)
{
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->drawPolygon(polygon);
    painter->restore();
}

QPainterPath pick_band(const QPainterPath &outline, double band_width, bool round_ends)
{
    QPainterPathStroker stroker;
    stroker.setWidth(band_width);
    if (round_ends) {
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
    }
    return stroker.createStroke(outline);
}

QPainterPath united_area(const QPainterPath &a, const QPainterPath &b)
{
    if (a.isEmpty())
        return b.simplified();
    if (b.isEmpty())
        return a.simplified();
    return a.united(b);
}

std::optional<int> first_point_within(const QPointF &pos,
                                      const QList<QPointF> &points,
                                      double tolerance)
{
    for (int i = 0; i < points.size(); ++i) {
        const QPointF d = pos - points[i];
        if (std::hypot(d.x(), d.y()) <= tolerance)
            return i;
    }
    return std::nullopt;
}

std::optional<QString> first_handle_within(const QPointF &pos,
                                           const QList<QPointF> &points,
                                           const QStringList &names,
                                           double tolerance)
{
    const std::optional<int> i = first_point_within(pos, points, tolerance);
    if (!i || *i >= names.size())
        return std::nullopt;
    return names[*i];
}

QPen outline_pen(const QString &color,
                 double width,
                 Qt::PenStyle style,
                 Qt::PenCapStyle cap,
                 Qt::PenJoinStyle join)
{
    QPen pen{ QColor(color) };
    pen.setWidthF(width);
    pen.setStyle(style);
    pen.setCapStyle(cap);
    pen.setJoinStyle(join);
    return pen;
}

QFont pixel_font(const QString &family, int pixel_size, bool bold, bool underline)
{
    QFont font(family);
    font.setPixelSize(std::max(1, pixel_size));
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

QRect single_line_bounds(const QFont &font, const QString &text)
{
    return QFontMetrics(font).boundingRect(text);
}

void paint_background_box(QPainter *painter,
                          const QRectF &box,
                          const QString &bg_color,
                          bool border)
{
    if (bg_color == QLatin1String("none"))
        return;
    // A value outside the known backgrounds gets no fill, but still its frame.
    const BackgroundColors colors = background_colors(bg_color);
    painter->save();
    if (colors.fill.alpha() > 0) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(colors.fill);
        painter->drawRect(box);
    }
    if (border) {
        QPen pen(colors.frame);
        pen.setWidthF(1.5);
        pen.setStyle(Qt::SolidLine);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(box);
    }
    painter->restore();
}

void paint_selection_frame(QPainter *painter, const QRectF &frame)
{
    painter->save();
    QPen pen(QColor(QStringLiteral("#007acc")));
    pen.setWidthF(1.5);
    pen.setStyle(Qt::DashLine);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(frame);
    painter->restore();
}

} // namespace orvane
