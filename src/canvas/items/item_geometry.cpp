/*
 * Turns geometry into pick areas and paints the strokes, fills, texts and frames of the items.
 * Lines pass through a chain: a styled line is split into dash pieces, the pieces are joined into
 * a path, the path is widened into an area, and the area is filled without a pen. The functions
 * keep no state of their own, and where they set a pen or brush they do so between save and
 * restore, so the caller's painter settings survive.
 */
#include "canvas/items/item_geometry.h"
#include "model/field_rules.h"

#include "render/colors.h"
#include "render/export_painting.h"
#include "render/markup_rules.h"
#include "render/strokes.h"
#include "render/text_layout.h"

#include <QFontMetrics>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace orvane {

void fill_polygon(QPainter *painter, const QPolygonF &polygon, const QColor &color)
{
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->drawPolygon(polygon);
    painter->restore();
}

// The band is centred on the outline, so a width of 10 reaches 5 units to either side of it. Round
// caps also reach that far past the ends of an open path.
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

// With one side empty the other still goes through simplified(), which merges its own intersecting
// subpaths as united() would.
QPainterPath united_area(const QPainterPath &a, const QPainterPath &b)
{
    if (a.isEmpty())
        return b.simplified();
    if (b.isEmpty())
        return a.simplified();
    return a.united(b);
}

// The first match wins, not the nearest: with a tolerance of 10 and points 8 and 3 units away, in
// that order, the result is index 0. A distance equal to the tolerance counts as a hit.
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
    // The list of names may be shorter than the list of points; a hit on a point without a name
    // counts as no handle.
    if (!i || *i >= names.size())
        return std::nullopt;
    return names[*i];
}

QFont pixel_font(const QString &family, int pixel_size, bool bold, bool underline)
{
    return markup_font(family, pixel_size, bold, underline);
}

QRectF painted_area(const QPainter *painter, double width)
{
    const QPaintDevice *device = painter->device();
    if (!device)
        return {};
    // The device rectangle is mapped back into painter coordinates: 800 pixels under a scale of 2
    // become 400 units. Under a rotation mapRect returns the upright rectangle around the turned
    // one, so the area is then larger than what shows, not smaller.
    const QRectF area =
      painter->transform().inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
    // A stroke whose centre line runs just outside the device still reaches in by half its width;
    // the margin of a full width plus 2 units keeps such pieces.
    const double m = std::abs(width) + 2.0;
    return area.adjusted(-m, -m, m, m);
}

void paint_styled_line(QPainter *painter,
                       const QPointF &a,
                       const QPointF &b,
                       const QColor &color,
                       double width,
                       const QString &style)
{
    std::vector<QLineF> lines;
    // The direction of a piece has to be kept, because paint_stroke_pieces compares the start of
    // one piece with the end of the piece before it.
    for (const StrokePiece &piece :
         dashed_line_pieces(a, b, width, style, 1.0, painted_area(painter, width)))
        lines.emplace_back(piece.from, piece.to);
    paint_stroke_pieces(painter, lines, color, width);
}

void paint_stroke_pieces(QPainter *painter,
                         const std::vector<QLineF> &pieces,
                         const QColor &color,
                         double width)
{
    if (pieces.empty() || width <= 0)
        return;
    QPainterPath path;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // Pieces that meet stay in one subpath, so the stroker puts a join at their corner instead
        // of two flat ends with a notch. (0,0)-(10,0) followed by (10,0)-(10,5) gives one moveTo
        // and two lineTo calls.
        const bool continues =
          i > 0 && (pieces[i].p1() - pieces[i - 1].p2()).manhattanLength() < 1e-6;
        if (!continues)
            path.moveTo(pieces[i].p1());
        path.lineTo(pieces[i].p2());
    }
    paint_stroke_area(painter, path, color, width);
}

void paint_stroke_area(QPainter *painter,
                       const QPainterPath &line,
                       const QColor &color,
                       double width,
                       Qt::PenCapStyle cap,
                       Qt::PenJoinStyle join)
{
    // Written as a negated comparison so that a width that is not a number also returns here.
    if (line.isEmpty() || !(width > 0))
        return;
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(join);
    paint_area(painter, stroker.createStroke(line), color);
}

// The path's own fill rule decides what is inside: for a box with a smaller box in it, odd-even
// leaves the inner one open.
void paint_area(QPainter *painter, const QPainterPath &area, const QColor &color)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->drawPath(area);
    painter->restore();
}

void paint_fill(QPainter *painter, const QPainterPath &area, const QColor &ink, const QString &fill)
{
    const QColor color = fill_color(ink, fill);
    if (color.alpha() > 0)
        paint_area(painter, area, color);
}

QRect single_line_bounds(const QFont &font, const QString &text)
{
    return QFontMetrics(font).boundingRect(text);
}

void paint_item_text(QPainter *painter,
                     const QGraphicsItem *item,
                     const QFont &font,
                     const QString &text,
                     const QPointF &anchor)
{
    paint_text_lines(*painter, font, text, anchor);
    // The visible text is already drawn here. The second pass repeats it at the same anchor with a
    // fully transparent pen, so it adds glyphs to the export without changing how the page looks.
    if (!item || !is_export_painting(item->scene()))
        return;
    painter->save();
    painter->setPen(QColor(0, 0, 0, 0));
    paint_text_runs(*painter, font, text, anchor);
    painter->restore();
}

void paint_background_box(QPainter *painter,
                          const QRectF &box,
                          const QString &bg_color,
                          bool border)
{
    // Returning here skips the frame too, even when border is set.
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
        // A pen is centred on its path, so the rectangle is inset by half the frame width: a frame
        // 2 units wide would run 1 unit inside, with its outer edge on the box. The miter join
        // keeps the corners square.
        const double f = BACKGROUND_FRAME_WIDTH;
        QPen pen(colors.frame);
        pen.setWidthF(f);
        pen.setStyle(Qt::SolidLine);
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(box.adjusted(f / 2, f / 2, -f / 2, -f / 2));
    }
    painter->restore();
}

// The pen is centred on the frame and reaches 0.75 units beyond it, which the bounds of the
// calling item have to include.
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
