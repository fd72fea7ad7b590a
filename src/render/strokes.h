// Line styles of strokes: the one table of dash patterns and the walks that cut a straight
// line, a rectangle's frame, a circle or an ellipse into the drawn pieces of a pattern. Pure
// geometry; the canvas items and the raster routines both draw these pieces with flat ends, so a
// pattern lies on the same pixels in every output.
//
// Phase rule: a straight stroke starts with a drawn piece at its start point; a frame
// starts afresh at each corner, running clockwise from the top-left; a circle runs along
// its arc from the rightmost point, clockwise.
#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <vector>

namespace orvane {

struct StrokePiece
{
    QPointF from;
    QPointF to;
};

// True for "solid" and the empty text: one continuous stroke.
bool is_solid_style(const QString &style);

// Drawn and skipped lengths of a style, alternating and starting with a drawn piece, scaled
// by max(1, width / 3) for a stroke of the given width. Empty for solid.
//
// `scale` is how many drawn pixels one picture pixel spans (the raster renderer's
// supersampling; width and result are in drawn pixels): the rule is applied in picture
// pixels, so a thin stroke's pattern is as long in the saved image as on the canvas.
std::vector<double> dash_pattern(const QString &style, double width, double scale = 1.0);

// The drawn pieces of a straight stroke from a to b: the whole line for a solid style,
// nothing for a patterned stroke shorter than 1 pixel. With a `clip` box (not null), only
// the pieces of the stretch that crosses it are made (whole pattern periods before it are
// skipped), so a line far longer than the output costs what falls on it.
std::vector<StrokePiece> dashed_line_pieces(QPointF a,
                                            QPointF b,
                                            double width,
                                            const QString &style,
                                            double scale = 1.0,
                                            const QRectF &clip = QRectF());

// The drawn pieces of a patterned frame whose outline lies inside the box: each side is a
// stroke along the box's edge, inset by half the width, running the box's full length.
std::vector<StrokePiece> rectangle_outline_pieces(const QRectF &box,
                                                  double width,
                                                  const QString &style,
                                                  double scale = 1.0,
                                                  const QRectF &clip = QRectF());

// A drawn piece of a patterned circle: the part of the ring between two angles (radians,
// from the rightmost point, clockwise on screen), with ends square to the ring.
struct ArcPiece
{
    double from;
    double to;
};

// The drawn pieces of a patterned circle whose ring, `width` wide, lies inside radius r: the
// pattern runs along the ring's middle line, on the true circle, from the rightmost point
// clockwise; the last piece ends where the walk comes back to it. With a `clip` box (not
// null), only the pieces where the ring around `centre` can meet the box are made (whole
// periods before them are skipped), so a circle far larger than the output costs what falls
// on it.
std::vector<ArcPiece> circle_outline_arcs(double r,
                                          double width,
                                          const QString &style,
                                          double scale = 1.0,
                                          QPointF centre = {},
                                          const QRectF &clip = QRectF());

// The area of one piece of that ring, centred on `centre`: arcs of the true circle joined
// by straight ends.
QPainterPath arc_piece_area(QPointF centre, double r, double width, const ArcPiece &piece);

// The drawn pieces of a patterned ellipse inscribed in `box` whose ring, `width` wide, lies
// inside the box (between the ellipse and the one inscribed in the box inset by `width`),
// as polygons. The pattern runs along the ring's middle line from the rightmost point
// clockwise, as on a circle, and each piece ends on the same angle of both edges. A ring at
// least as wide as the box's shorter side comes as the whole ellipse. With a `clip` box, pieces
// that miss it are left out.
std::vector<QPolygonF> ellipse_outline_areas(const QRectF &box,
                                             double width,
                                             const QString &style,
                                             double scale = 1.0,
                                             const QRectF &clip = QRectF());

} // namespace orvane
