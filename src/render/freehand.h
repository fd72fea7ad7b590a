// Geometry of freehand strokes (pen and highlighter), one rule for the canvas items, the
// PDF and the raster output: the stroke runs straight from its first point to the middle of
// the first two, then in quadratic curves through each point to the middle of the next
// pair, and straight into its last point, so the polyline the pointer left comes out smooth.
#pragma once

#include <QList>
#include <QPainterPath>
#include <QPoint>
#include <QPolygonF>
#include <QString>

#include <vector>

namespace orvane {

// The smoothed centre line through the points (empty for no points).
QPainterPath freehand_centre_line(const std::vector<QPointF> &points);

// Points in image pixels, scaled by `scale` (the renderer's supersampling).
std::vector<QPointF> scaled_points(const std::vector<QPoint> &points, double scale);

// What a pen stroke covers, as polygons filled together by the winding rule: the centre
// line stroked `width` wide with round caps and joins; with a dash style, the drawn pieces
// of the one dash table with flat ends. A stroke whose points all coincide is a dot.
//
// `max_points` cuts a long solid stroke into runs of that many points, each its own
// outline: round caps and joins make their union the whole stroke, and each run covers a
// small area, which lets the raster output work tile by tile. Dashed strokes come as runs
// of dashes. `scale` is the supersampling of the points and width (see dash_pattern).
//
// A dashed stroke with more than MAX_CURVED_DASHES dashes (only extreme values make one) is
// laid out as straight dashes along its flattened line, and with a `clip` box only where it
// crosses the box, so its cost follows the output, not its length.
inline constexpr double MAX_CURVED_DASHES = 20'000;
std::vector<QList<QPolygonF>> pen_outline(const std::vector<QPointF> &points,
                                          double width,
                                          const QString &line_style,
                                          int max_points = 0,
                                          double scale = 1.0,
                                          const QRectF &clip = QRectF());

// What a highlighter stroke covers: the centre line stroked `width` wide with round caps and
// joins, in one piece (its ink must not overlap itself, or it would darken twice).
QList<QPolygonF> highlighter_outline(const std::vector<QPointF> &points, double width);

// Whether a stroke of this width along the smoothed line covers the whole box: some point of
// the line has every corner of the box within half the width (the round stroke holds that
// disc). Such a stroke, only extreme widths make one, is drawn as the box alone.
bool stroke_covers(const std::vector<QPointF> &points, double width, const QRectF &box);

// The polygons as one path (winding rule), for painting and picking.
QPainterPath outline_path(const QList<QPolygonF> &polygons);

} // namespace orvane
