/*
 * Draws markup records, given as field maps, onto a picture. A whole picture enters through
 * draw_all_objects, which hands the work to RenderedRows together with this engine. Blur, text and
 * callouts write RGB888 pixels at the picture's own resolution, while the overlay routines
 * multiply coordinates by a scale and draw into a finer overlay. Text is split in two steps:
 * preparing fixes layout and glyph masks in picture coordinates, and drawing puts them into a
 * band. The reach methods measure with the same fonts and boxes as the drawing, so the two must be
 * changed together.
 */
#include "render/render_engine.h"

#include "render/colors.h"
#include "render/heads.h"
#include "render/image_memory.h"
#include "render/imaging.h"
#include "render/map_entries.h"
#include "render/markup_rules.h"
#include "render/rendered_rows.h"
#include "render/shape_raster.h"
#include "render/strokes.h"
#include "render/symbol_pictures.h"
#include "render/symbols.h"

#include <QCoreApplication>
#include <QtDebug>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

namespace orvane {

using namespace entries;

namespace {

int whole(double v)
{
    return round_half_even(v);
}

// Drawing, reach and leader all take the rounded anchor from here, so they measure the same text
// box.
QPoint anchor_of(const QVariantMap &obj)
{
    return QPoint(whole(number(obj, "x")), whole(number(obj, "y")));
}

} // namespace

RenderEngine::RenderEngine(FontProvider get_font, QString symbol_dir)
  : get_font(std::move(get_font))
  , symbol_dir_(std::move(symbol_dir))
{}

// The folder is decided on each call: an empty one given to the constructor means the default
// folder.
QString RenderEngine::symbol_dir() const
{
    if (!symbol_dir_.isEmpty())
        return symbol_dir_;
    return default_symbol_folder();
}

// A missing provider is noticed here and not in the constructor, so an engine without one can
// still draw lines, shapes or texts that name their own font family.
QFont RenderEngine::font_for(int size) const
{
    if (!get_font)
        throw std::runtime_error(
          QCoreApplication::translate("orvane::RenderEngine",
                                      "Keine Schrift für die Textdarstellung verfügbar")
            .toStdString());
    return get_font(size);
}

// Width fills %1 and height %2, so a translation may put them in another order.
QString out_of_memory_for_markups(QSize image_size)
{
    return QCoreApplication::translate("orvane::RenderEngine",
                                       "Nicht genug Arbeitsspeicher, um die Markierungen auf ein "
                                       "Bild von %1 × %2 Pixeln zu zeichnen")
      .arg(image_size.width())
      .arg(image_size.height());
}

// Turns a failed allocation into a message that can be shown to the user; other exceptions pass
// through unchanged.
QImage RenderEngine::draw_all_objects(const QImage &image, const QList<QVariantMap> &objects) const
{
    try {
        return draw_objects(image, objects);
    } catch (const std::bad_alloc &) {
        // The size named is that of the input picture, not of the allocation that failed.
        throw std::runtime_error(out_of_memory_for_markups(image.size()).toStdString());
    }
}

QImage RenderEngine::draw_objects(const QImage &image, const QList<QVariantMap> &objects) const
{
    // With nothing to draw the input comes back as it is, in its own pixel format.
    if (objects.isEmpty() || image.isNull())
        return image;
    const QHash<QString, RasterKind> &table = raster_kinds();
    // One record of a known type is enough to take the band path, and the full list is then handed
    // over. A list with unknown types alone returns the input unchanged.
    const bool any = std::any_of(objects.begin(), objects.end(), [&](const QVariantMap &obj) {
        return table.contains(text_entry(obj, "type"));
    });
    if (!any)
        return image;
    // The same band path that hands rows to an encoder, each band made straight in the result.
    return RenderedRows(*this, image, objects).whole_image();
}

// ---- Image-resolution routines ----

QRect RenderEngine::blur_area(const QVariantMap &obj, QSize image_size)
{
    const double x1 = number(obj, "x1"), y1 = number(obj, "y1");
    const double x2 = number(obj, "x2"), y2 = number(obj, "y2");
    // Corners are rounded to whole pixels before the region is formed; the size passed in is the
    // bound it is formed against.
    return blur_region(
      whole(x1), whole(y1), whole(x2), whole(y2), image_size.width(), image_size.height());
}

// The result is RGB888 whatever format the mosaic came in, because draw_blur copies three bytes
// per pixel from it.
QImage RenderEngine::blur_mosaic(const QImage &cut)
{
    const QImage mosaic = pixelate(cut).convertToFormat(QImage::Format_RGB888);
    require_allocated(mosaic, cut.width(), cut.height());
    return mosaic;
}

void RenderEngine::draw_blur(QImage &image, const QVariantMap &obj) const
{
    if (image.format() != QImage::Format_RGB888)
        throw std::invalid_argument("draw_blur expects an RGB888 image");
    const QRect region = blur_area(obj, image.size());
    if (region.isEmpty())
        return;
    const int left = region.left(), top = region.top();
    const int bw = region.width(), bh = region.height();
    // The region is cut out first, so the mosaic is made from the region's own pixels and is
    // finished before the first row is overwritten.
    const QImage cut = image.copy(left, top, bw, bh);
    require_allocated(cut, bw, bh);
    const QImage mosaic = blur_mosaic(cut);
    // Copied row by row because QImage pads its lines to four bytes: a region 5 pixels wide has 15
    // bytes of pixels in a line of 16. The left offset is in bytes too, hence the factor 3.
    for (int y = 0; y < bh; ++y)
        std::copy_n(mosaic.constScanLine(y),
                    std::size_t(bw) * 3,
                    image.scanLine(top + y) + std::size_t(left) * 3);
}

QFont RenderEngine::text_font(const QVariantMap &obj, int size) const
{
    const bool bold = flag_or(obj, "bold", false);
    const bool underline = flag_or(obj, "underline", false);
    const QString family = text_or(obj, "font_family", QString());
    // A text names its face and resolves it as the canvas does; labels without a choice
    // take the window's face.
    if (!family.isEmpty())
        return markup_font(family, size, bold, underline);
    // The font is a copy, so setting bold and underline here leaves the provider's font as it was.
    QFont font = font_for(size);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

// The whole picture is treated as a single part with its origin at the top left.
void RenderEngine::draw_text(QImage &image, const QVariantMap &obj) const
{
    draw_text_part(image, QPoint(0, 0), image.size(), obj);
}

void RenderEngine::draw_callout(QImage &image, const QVariantMap &obj) const
{
    draw_callout_part(image, QPoint(0, 0), image.size(), obj);
}

// Prepares the text anew on each call. To draw one text into several bands, prepare it once and
// call PreparedText::draw for each band.
void RenderEngine::draw_text_part(QImage &part,
                                  QPoint origin,
                                  QSize image_size,
                                  const QVariantMap &obj) const
{
    prepare_text(obj, image_size).draw(part, origin);
}

void RenderEngine::draw_callout_part(QImage &part,
                                     QPoint origin,
                                     QSize image_size,
                                     const QVariantMap &obj) const
{
    prepare_callout(obj, image_size).draw(part, origin);
}

// Settles whatever does not depend on the band: font, colours, background box and the masks for
// shadow and glyphs. The positions stay in picture coordinates, and PreparedText::draw moves them
// to a band.
PreparedText RenderEngine::prepare_text(const QVariantMap &obj, QSize image_size) const
{
    const QPoint anchor = anchor_of(obj);
    const QString text = text_entry(obj, "text");
    const int size = whole(number(obj, "size"));
    const QColor color = parse_color(text_entry(obj, "color"));
    const QString bg = text_or(obj, "bg_color", QStringLiteral("none"));
    const bool border = flag_or(obj, "bg_border", false);
    const QFont font = text_font(obj, size);

    // Glyphs are made only where they fall on the picture.
    const QRect picture(QPoint(0, 0), image_size);
    PreparedText prepared;
    if (bg != QLatin1String("none")) {
        // The box is computed uncut and just the area to paint is cut to the picture.
        const QRect box = background_box(text_bbox(font, text, anchor), size);
        prepared.area = box.intersected(picture);
        prepared.colors = background_colors(bg);
        const int f = BACKGROUND_FRAME_WIDTH;
        // The inner part is taken from the uncut box, so a box running off the picture gets no
        // frame along the picture's edge. With its left side at -10 and a frame of 2, the inner
        // part starts at -8 and column 0 takes the fill.
        prepared.inner = box.adjusted(f, f, -f, -f);
        prepared.border = border;
    }
    if (flag_or(obj, "shadow", false)) {
        const double o = text_shadow_offset(size);
        // The shadow is the same text laid out again, moved by the same distance right and down.
        prepared.shadow =
          text_coverage(font, text, QPointF(anchor) + QPointF(o, o), QTransform(), picture);
        prepared.shadow_color = text_shadow_color();
    }
    prepared.glyphs = text_coverage(font, text, anchor, QTransform(), picture);
    prepared.color = color;
    return prepared;
}

// A callout is a text plus a leader in the text's colour. The target keeps its fractions, while
// the text's anchor is rounded.
PreparedText RenderEngine::prepare_callout(const QVariantMap &obj, QSize image_size) const
{
    const QPointF target(number(obj, "target_x"), number(obj, "target_y"));
    const QColor color = parse_color(text_entry(obj, "color"));
    // The end point is measured from the text, not from the prepared area, so it is the same when
    // the background is "none" and no box is painted.
    const QPointF end = callout_leader_end(obj);
    PreparedText prepared = prepare_text(obj, image_size);
    prepared.leader = true;
    prepared.leader_from = target;
    prepared.leader_to = end;
    prepared.leader_color = color;
    return prepared;
}

// Changes nothing in the prepared text, so it can be drawn into one band after another. The order
// matters: the leader ends in the middle of the box, so the background has to come after it to
// cover that end, and the glyphs come last to lie over their shadow.
void PreparedText::draw(QImage &part, QPoint origin) const
{
    if (part.format() != QImage::Format_RGB888)
        throw std::invalid_argument("draw_text expects an RGB888 image");
    // Knows the band's origin, so the leader and the masks are passed in picture coordinates.
    ImageDraw draw(part, origin);
    if (leader)
        draw.smooth_line(leader_from, leader_to, leader_color, 2.0);
    // Just the slice of the background inside this band gets a layer; a band the box does not
    // touch skips the step.
    const QRect here = area.intersected(QRect(origin, part.size()));
    if (!here.isEmpty()) {
        // A new QImage holds undefined pixels; the loop below writes each one, so no clearing is
        // needed.
        QImage layer(here.size(), QImage::Format_RGBA8888);
        require_allocated(layer, here.width(), here.height());
        const auto bytes = [](const QColor &c) {
            return std::array<uchar, 4>{
                uchar(c.red()), uchar(c.green()), uchar(c.blue()), uchar(c.alpha())
            };
        };
        // The bytes are in the order red, green, blue, alpha, as Format_RGBA8888 stores them.
        const std::array<uchar, 4> fill = bytes(colors.fill), frame = bytes(colors.frame);
        for (int y = here.top(); y <= here.bottom(); ++y) {
            uchar *p = layer.scanLine(y - here.top());
            // A pixel takes the frame colour when the border is on and it lies outside the inner
            // part; without a border the whole box takes the fill.
            for (int x = here.left(); x <= here.right(); ++x, p += 4)
                std::memcpy(p, (border && !inner.contains(x, y) ? frame : fill).data(), 4);
        }
        // The layer's position is converted to the band: a slice starting at row 300 goes to row
        // 44 of a band starting at row 256.
        composite_over(part, layer, here.topLeft() - origin);
    }
    if (shadow)
        draw.coverage(*shadow, shadow_color);
    draw.coverage(glyphs, color);
}

QPointF RenderEngine::callout_leader_end(const QVariantMap &obj) const
{
    // The leader runs to the middle of the box that draw_text puts behind the text.
    const QPoint anchor = anchor_of(obj);
    const int size = whole(number(obj, "size"));
    const QRect box =
      background_box(text_bbox(text_font(obj, size), text_entry(obj, "text"), anchor), size);
    // QRectF keeps the half pixel that QRect::center would drop: a box at 10 with width 5 has its
    // middle at 12.5, not 12.
    return QRectF(box.left(), box.top(), box.width(), box.height()).center();
}

// An upper bound in picture coordinates, not cut to the picture. The background box is counted
// even when the record has none, and the shadow's room even when it is off.
QRect RenderEngine::text_reach(const QVariantMap &obj) const
{
    const QPoint anchor = anchor_of(obj);
    const int size = whole(number(obj, "size"));
    const TextBox ink = text_bbox(text_font(obj, size), text_entry(obj, "text"), anchor);
    QRect reach(QPoint(ink.left, ink.top), QPoint(ink.right, ink.bottom));
    reach = reach.united(background_box(ink, size));
    // Room for the shadow's offset and for glyph edges the ink box rounds away.
    const int slack = 4 + int(std::ceil(std::abs(text_shadow_offset(size))));
    // A shadow offset of 2.3 gives a slack of 4 + 3 = 7 pixels on each side.
    return reach.adjusted(-slack, -slack, slack, slack);
}

QRect RenderEngine::callout_reach(const QVariantMap &obj) const
{
    const QPointF target(number(obj, "target_x"), number(obj, "target_y"));
    // The target may lie left of or above the text, which would give a rectangle of negative size;
    // normalized() puts its corners in order.
    const QRectF leader = QRectF(target, callout_leader_end(obj)).normalized();
    // toAlignedRect rounds outwards, and 3 more pixels hold half of the leader's width of 2 and
    // its smoothed edge.
    return text_reach(obj).united(leader.toAlignedRect().adjusted(-3, -3, 3, 3));
}

// ---- Overlay routines ----

void RenderEngine::_draw_dashed_line(DrawContext &draw,
                                     double x1,
                                     double y1,
                                     double x2,
                                     double y2,
                                     const QColor &color,
                                     double width,
                                     const QString &style,
                                     int scale) const
{
    // Coordinates and width arrive already multiplied by the scale; the scale itself is just
    // passed on to the piece maker. The reach lets it take account of what can show in the output.
    for (const StrokePiece &piece :
         dashed_line_pieces({ x1, y1 }, { x2, y2 }, width, style, scale, draw.stroke_reach(width)))
        draw.line(piece.from, piece.to, color, width);
}

// Draws a circle of radius r. A solid outline goes out in one call; other styles are split into
// arcs, and each arc is filled as an area of its own.
void RenderEngine::_draw_dashed_ellipse(DrawContext &draw,
                                        double cx,
                                        double cy,
                                        double r,
                                        const QColor &color,
                                        double width,
                                        const QString &style,
                                        int scale) const
{
    if (is_solid_style(style)) {
        draw.ellipse(QRectF(QPointF(cx - r, cy - r), QPointF(cx + r, cy + r)), color, width);
        return;
    }
    const QRectF reach = draw.stroke_reach(width);
    for (const ArcPiece &piece : circle_outline_arcs(r, width, style, scale, { cx, cy }, reach)) {
        // A short piece lies within the box of its ends grown by its bulge; one that misses
        // the output is not laid out, so a huge circle costs what falls on the picture.
        const double sweep = piece.to - piece.from;
        // A null reach means there is nothing to test against, so the arc is drawn. Angles are in
        // radians; for arcs of 0.5 or more the box of the two ends is not used as a bound, and
        // they are drawn untested.
        if (!reach.isNull() && sweep < 0.5) {
            const QPointF a(std::cos(piece.from), std::sin(piece.from));
            const QPointF b(std::cos(piece.to), std::sin(piece.to));
            const QPointF c(cx, cy);
            // The arc's middle stands out beyond the line joining its ends. With r = 1000 and a
            // sweep of 0.4 that is 1000 * (1 - cos 0.2), about 20; a width of 10 and the spare
            // pixel make it about 31.
            const double bulge = r * (1.0 - std::cos(sweep / 2.0)) + width + 1.0;
            // Takes in the ends at both r and r - width, the outer and the inner edge of the
            // stroke.
            const QRectF ends =
              QRectF(c + a * r, c + b * r)
                .normalized()
                .united(QRectF(c + a * (r - width), c + b * (r - width)).normalized());
            if (!ends.adjusted(-bulge, -bulge, bulge, bulge).intersects(reach))
                continue;
        }
        draw.polygons(arc_piece_area({ cx, cy }, r, width, piece).toSubpathPolygons(), color);
    }
}

void RenderEngine::_draw_line_on_canvas(DrawContext &draw, const QVariantMap &obj, int s) const
{
    // Scaled without rounding, so half pixels survive: 10.5 at scale 2 becomes 21.
    const double x1 = number(obj, "x1") * s, y1 = number(obj, "y1") * s;
    const double x2 = number(obj, "x2") * s, y2 = number(obj, "y2") * s;
    const double w = number(obj, "width") * s;
    const QColor color = parse_color(text_entry(obj, "color"));
    _draw_dashed_line(
      draw, x1, y1, x2, y2, color, w, text_or(obj, "line_style", QStringLiteral("solid")), s);
}

void RenderEngine::_draw_arrow_on_canvas(DrawContext &draw, const QVariantMap &obj, int s) const
{
    const QPointF tail(number(obj, "x1") * s, number(obj, "y1") * s);
    const QPointF tip(number(obj, "x2") * s, number(obj, "y2") * s);
    const double width = number(obj, "width");
    const double w = width * s;
    const QColor color = parse_color(text_entry(obj, "color"));
    const QString style = text_or(obj, "line_style", QStringLiteral("solid"));
    // An arrow of no length gets angle 0, so its head is still drawn, pointing right.
    const double theta = tail == tip ? 0.0 : std::atan2(tip.y() - tail.y(), tip.x() - tail.x());
    // The head's length comes from the unscaled width and is scaled afterwards, so the head keeps
    // the same size relative to the picture at each overlay scale.
    const double head_len = ARROW_HEAD.length(width) * s;
    // The shaft stops short of the tip, inside the head, so that its full width does not blunt the
    // point.
    const QPointF shaft_end = point_behind(tip, theta, SHAFT_INSET * head_len);
    _draw_dashed_line(draw, tail.x(), tail.y(), shaft_end.x(), shaft_end.y(), color, w, style, s);
    draw.polygon(head_triangle(tip, theta, head_len, ARROW_HEAD.half_angle_deg), color);
}

void RenderEngine::_draw_rectangle_on_canvas(DrawContext &draw, const QVariantMap &obj, int s) const
{
    const double x1 = number(obj, "x1") * s, y1 = number(obj, "y1") * s;
    const double x2 = number(obj, "x2") * s, y2 = number(obj, "y2") * s;
    const double w = number(obj, "width") * s;
    const QColor color = parse_color(text_entry(obj, "color"));
    const QString style = text_or(obj, "line_style", QStringLiteral("solid"));
    // The record may hold its two corners in either order, so the sides are sorted before use.
    const double left = std::min(x1, x2), right = std::max(x1, x2);
    const double top = std::min(y1, y2), bottom = std::max(y1, y2);
    // The fill goes first so that the outline lies on top of it.
    draw_shape_fill(draw, obj, QRectF(QPointF(left, top), QPointF(right, bottom)), false);
    if (is_solid_style(style)) {
        draw.rectangle(QRectF(QPointF(left, top), QPointF(right, bottom)), color, w);
        return;
    }
    for (const StrokePiece &piece : rectangle_outline_pieces(
           QRectF(QPointF(left, top), QPointF(right, bottom)), w, style, s, draw.stroke_reach(w)))
        draw.line(piece.from, piece.to, color, w);
}

void RenderEngine::_draw_circle_on_canvas(DrawContext &draw, const QVariantMap &obj, int s) const
{
    const double cx = number(obj, "cx") * s, cy = number(obj, "cy") * s;
    const double r = number(obj, "r") * s;
    const double w = number(obj, "width") * s;
    const QColor color = parse_color(text_entry(obj, "color"));
    // Fill before outline, as for the rectangle.
    draw_shape_fill(draw, obj, QRectF(QPointF(cx - r, cy - r), QPointF(cx + r, cy + r)), true);
    _draw_dashed_ellipse(
      draw, cx, cy, r, color, w, text_or(obj, "line_style", QStringLiteral("solid")), s);
}

void RenderEngine::_draw_dimension(DrawContext &draw, const QVariantMap &obj, int s) const
{
    const QPointF p1(number(obj, "x1") * s, number(obj, "y1") * s);
    const QPointF p2(number(obj, "x2") * s, number(obj, "y2") * s);
    const double width = number(obj, "width");
    // A stroke thinner than one overlay pixel is widened to one.
    const double w = std::max(1.0, width * s);
    const QColor color = parse_color(text_entry(obj, "color"));
    const QString style = text_or(obj, "line_style", QStringLiteral("solid"));
    const double dx = p2.x() - p1.x();
    const double dy = p2.y() - p1.y();
    const double length = std::hypot(dx, dy);
    // Measured in overlay pixels: at scale 2, ends 0.4 picture pixels apart give 0.8, and neither
    // heads nor label are drawn. It also keeps atan2 away from a line without direction.
    if (length < 1.0)
        return;
    const double theta = std::atan2(dy, dx);
    const double head_len = DIMENSION_HEAD.length(width) * s;
    // The head at p1 points away from p2, hence the half turn. For a level line from left to right
    // theta is 0, and the left head points left at PI. Both shaft ends are drawn in towards the
    // middle.
    const QPointF a = point_behind(p1, theta + PI, SHAFT_INSET * head_len);
    const QPointF b = point_behind(p2, theta, SHAFT_INSET * head_len);
    _draw_dashed_line(draw, a.x(), a.y(), b.x(), b.y(), color, w, style, s);
    draw.polygon(head_triangle(p2, theta, head_len, DIMENSION_HEAD.half_angle_deg), color);
    draw.polygon(head_triangle(p1, theta + PI, head_len, DIMENSION_HEAD.half_angle_deg), color);

    // A label of nothing but spaces counts as no label; the line and heads are already drawn by
    // then.
    const QString label = text_or(obj, "text", QString()).trimmed();
    if (label.isEmpty())
        return;
    // Laid out in the picture's pixels, as on the canvas, and drawn scaled into the overlay:
    // a face twice the size spaces its letters by other rounded advances.
    const QFont font = font_for(whole(number_or(obj, "size", 24)));
    // Dividing by s takes the ends back to picture pixels, to match the unscaled font and width.
    const DimensionLabel placed = dimension_label(font, label, p1 / s, p2 / s, width);
    // In Qt's multiplication order the label is turned first and then scaled.
    draw.text(placed.anchor, label, font, color, placed.turn * QTransform::fromScale(s, s));
}

void RenderEngine::_draw_step_on_canvas(DrawContext &draw, const QVariantMap &obj, int s) const
{
    const double cx = number(obj, "cx") * s, cy = number(obj, "cy") * s;
    const double r = number(obj, "r") * s;
    const QString color_text = text_entry(obj, "color");
    const QColor color = parse_color(color_text);
    const QString label = text_or(obj, "text", QStringLiteral("1"));
    // The drawn face is scaled with the overlay: the default 20 at scale 2 becomes 40.
    const int size = whole(number_or(obj, "size", 20) * s);
    // The disc goes first, as the number is drawn over it.
    draw.filled_ellipse(QRectF(QPointF(cx - r, cy - r), QPointF(cx + r, cy + r)), color);

    // Black or white is picked from the colour text as the record holds it, not from the parsed
    // colour.
    const QColor label_color =
      step_number_is_dark(color_text) ? QColor(Qt::black) : QColor(Qt::white);
    // Placed by the picture-size face, as on the canvas, and drawn at the overlay's size.
    const QPoint at = step_number_anchor(font_for(whole(number_or(obj, "size", 20))),
                                         label,
                                         QPointF(number(obj, "cx"), number(obj, "cy"))) *
                      s;
    // The anchor was found in whole picture pixels and then multiplied, so (31, 17) at scale 2 is
    // drawn at (62, 34).
    draw.text(at, label, font_for(size), label_color);
}

// A symbol that fails to load or draw is logged and left out, and the other objects go on. The
// errors caught here include std::bad_alloc, so one raised for a symbol does not reach
// draw_all_objects.
void RenderEngine::_draw_symbol_on_canvas(Overlay &canvas_image,
                                          const QVariantMap &obj,
                                          int s) const
{
    const double w = number(obj, "width") * s;
    const double h = number(obj, "height") * s;
    const double cx = number(obj, "x") * s;
    const double cy = number(obj, "y") * s;
    const QString name = text_or(obj, "symbol_name", QStringLiteral("check"));
    const QString color = text_or(obj, "color", QStringLiteral("red"));
    const int rotation = whole(number_or(obj, "rotation", 0));
    const QString path = symbol_file_path(symbol_dir(), name);
    // Holds the path by value, because the deferred drawing keeps a copy of this function object
    // and may run after this method has returned.
    const auto complain = [path](const std::exception &e) {
        qWarning().noquote() << QStringLiteral("Error rendering symbol in render_engine: %1: %2")
                                  .arg(path, QString::fromUtf8(e.what()));
    };
    try {
        const std::optional<QString> svg = load_symbol_document(path, color);
        if (!svg)
            return;
        QByteArray bytes = svg->toUtf8();
        // Checked before the paste is queued, so an error raised by the check is reported once
        // here and not again for each strip.
        require_drawable_svg(bytes);
        // The picture is drawn strip by strip as the bands need its rows: 30 large symbols at
        // twice the image's resolution would otherwise be held all at once.
        canvas_image.paste_deferred(
          symbol_picture_rect(cx, cy, w, h, rotation),
          [bytes = std::move(bytes), cx, cy, w, h, rotation, complain](const QRect &part) {
              // Needs its own handler: when a strip is drawn later, the outer try is no longer
              // active. A failed strip returns a null image.
              try {
                  return render_symbol_picture(bytes, cx, cy, w, h, rotation, part).image;
              } catch (const std::exception &e) {
                  complain(e);
                  return QImage();
              }
          });
    } catch (const std::exception &e) {
        complain(e);
    }
}

} // namespace orvane
