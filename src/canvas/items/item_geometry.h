#pragma once
// Geometry and painting pieces that several item families share: pick bands
// of outline shapes, text measurement, background boxes and the selection frame.

#include "render/heads.h"

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QGraphicsItem;
class QPainter;

namespace orvane {

// Radius, in viewport pixels, of the disc a shape adds around each handle. Bounding
// rectangles reach at least this far beyond such a handle: the scene looks for items under a
// press by their bounding rectangles first.
inline constexpr double HANDLE_DISC_PIXELS = 14.0;

// Fills a polygon in the colour with no outline.
void fill_polygon(QPainter *painter, const QPolygonF &polygon, const QColor &color);

// Outline stroked into a pick band of the given width. Round cap and join where the
// kind asks for them; Qt's defaults otherwise.
QPainterPath pick_band(const QPainterPath &outline, double band_width, bool round_ends);

// Joins two areas into one filled area, so overlapping parts never cancel each other out.
QPainterPath united_area(const QPainterPath &a, const QPainterPath &b);

// Index of the first point within `tolerance` of `pos`, tested in list order.
std::optional<int> first_point_within(const QPointF &pos,
                                      const QList<QPointF> &points,
                                      double tolerance);

// Handle name of the first point within tolerance, or absent.
std::optional<QString> first_handle_within(const QPointF &pos,
                                           const QList<QPointF> &points,
                                           const QStringList &names,
                                           double tolerance);

// Font of a family at a pixel size (guarded against sizes below 1), resolved as the image
// output resolves it.
QFont pixel_font(const QString &family, int pixel_size, bool bold = false, bool underline = false);

// A stroke in a line style from a to b with flat ends: the pieces of the shared dash
// pattern, or one piece when solid.
// What the painter's device shows, in its current coordinates, grown by a stroke width:
// patterns are laid out only there, so a line far longer than the view paints quickly.
QRectF painted_area(const QPainter *painter, double width);

void paint_styled_line(QPainter *painter,
                       const QPointF &a,
                       const QPointF &b,
                       const QColor &color,
                       double width,
                       const QString &style);

// Strokes pieces of a pattern with flat ends; pieces that continue one another are drawn
// as one path.
void paint_stroke_pieces(QPainter *painter,
                         const std::vector<QLineF> &pieces,
                         const QColor &color,
                         double width);

// Paints what a pen of this width, cap and join would cover along the line, as a filled
// area. A pen no wider than a device pixel would go to Qt's hairline stroker, which covers
// less than the stroke's area (thin strokes came out light on the screen); an area is
// covered exactly on the screen and in every PDF viewer, which also leaves it unsnapped.
void paint_stroke_area(QPainter *painter,
                       const QPainterPath &line,
                       const QColor &color,
                       double width,
                       Qt::PenCapStyle cap = Qt::FlatCap,
                       Qt::PenJoinStyle join = Qt::BevelJoin);

// Fills an area (a ring: two outlines under the odd-even rule) antialiased in the colour.
void paint_area(QPainter *painter, const QPainterPath &area, const QColor &color);
// A shape's fill under its outline: the area in `ink` at the opacity of `fill`
// (field_rules.h), laid over what lies below; nothing for "none".
void paint_fill(QPainter *painter,
                const QPainterPath &area,
                const QColor &ink,
                const QString &fill);

// Bounding rectangle of the text laid out as one line, relative to the baseline origin.
QRect single_line_bounds(const QFont &font, const QString &text);

// Text drawn by paint_text_lines with the painter's pen; while the scene is painted for
// export, also as invisible glyph runs, so the PDF's text can be searched and copied.
void paint_item_text(QPainter *painter,
                     const QGraphicsItem *item,
                     const QFont &font,
                     const QString &text,
                     const QPointF &anchor);

// Background box behind a text: fill by bg_color ("white", "semi_dark", "semi_light";
// "none" draws nothing, other values no fill), then the frame inside the box when `border`
// is set.
void paint_background_box(QPainter *painter,
                          const QRectF &box,
                          const QString &bg_color,
                          bool border);

// Dashed accent frame of a selected text, symbol or callout; 1.5 scene units wide.
void paint_selection_frame(QPainter *painter, const QRectF &frame);

} // namespace orvane
