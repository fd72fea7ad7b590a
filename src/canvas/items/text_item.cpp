#include "canvas/items/text_item.h"
#include "model/field_rules.h"

#include "canvas/items/item_geometry.h"
#include "render/markup_rules.h"
#include "render/text_layout.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

constexpr int TEXT_LAYOUT_WIDTH = 4000;
constexpr int TEXT_LAYOUT_HEIGHT = 2000;
constexpr int TEXT_MIN_SIZE = 8;
constexpr int TEXT_MAX_SIZE = 300;
constexpr double TEXT_PRESS_MARGIN = 4.0;

} // namespace

QFont TextGraphicsItem::get_font_from_object(std::optional<int> size) const
{
    const auto text = obj_as<TextObject>();
    if (!text)
        return QFont();
    return pixel_font(text->font_family, size.value_or(text->size), text->bold, text->underline);
}

QSize TextGraphicsItem::text_block_size(std::optional<int> size) const
{
    const auto text = obj_as<TextObject>();
    if (!text)
        return {};
    const QFontMetrics metrics(get_font_from_object(size));
    const QRect r = metrics.boundingRect(
      QRect(0, 0, TEXT_LAYOUT_WIDTH, TEXT_LAYOUT_HEIGHT), Qt::AlignLeft | Qt::AlignTop, text->text);
    return r.size();
}

QRectF TextGraphicsItem::text_block() const
{
    const auto text = obj_as<TextObject>();
    if (!text)
        return {};
    const QSize s = text_block_size();
    return QRectF(text->x, text->y, s.width(), s.height());
}

QList<QPointF> TextGraphicsItem::block_corners() const
{
    const QRectF b = text_block();
    return { b.topLeft(), b.topRight(), b.bottomLeft(), b.bottomRight() };
}

QRectF TextGraphicsItem::compute_bounding_rect() const
{
    const auto text = obj_as<TextObject>();
    if (!text)
        return {};
    const QRectF b = text_block();
    // 10 around the block; while selected at least the handle margin and the corner discs of
    // the shape, so that the handle marks and every press that finds a handle lie inside
    // (zoomed out they reach further than 10 scene units). A large shadow reaches beyond the
    // right and bottom margin.
    double p = std::max(10.0, get_handle_padding());
    if (shows_selection())
        p = std::max(p, HANDLE_DISC_PIXELS / get_view_scale_factor());
    const double far = text->shadow ? std::max(p, text_shadow_offset(text->size) + 2.0) : p;
    const QRectF frame(b.x() - p,
                       b.y() - p,
                       std::max(120.0, b.width() + p + far),
                       std::max(40.0, b.height() + p + far));
    // The ink and the background box follow the image output's layout, not the block's.
    const QFont font = get_font_from_object();
    const QPointF anchor(text->x, text->y);
    QRectF painted = text_ink_rect(font, text->text, anchor);
    if (text->bg_color != QLatin1String("none"))
        painted =
          painted.united(QRectF(background_box(text_bbox(font, text->text, anchor), text->size)));
    if (text->shadow) {
        const double o = text_shadow_offset(text->size);
        painted = painted.united(painted.translated(o, o));
    }
    return frame.united(painted.adjusted(-2, -2, 2, 2));
}

QPainterPath TextGraphicsItem::compute_shape() const
{
    QPainterPath path;
    if (!obj_as<TextObject>())
        return path;
    // Winding fill: the corner discs overlap the block, and under the default odd-even
    // rule the overlaps would turn into holes right where a handle is grabbed.
    path.setFillRule(Qt::WindingFill);
    path.addRect(text_block());
    if (shows_selection())
        add_handle_discs(path, block_corners());
    return path;
}

void TextGraphicsItem::paint_object(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const auto text = obj_as<TextObject>();
    if (!text)
        return;
    const QRectF block = text_block();
    const QFont font = get_font_from_object();
    const QPointF anchor(text->x, text->y);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (text->bg_color != QLatin1String("none"))
        paint_background_box(
          painter,
          QRectF(background_box(text_bbox(font, text->text, anchor), text->size)),
          text->bg_color,
          text->bg_border);
    if (text->shadow) {
        const double o = text_shadow_offset(text->size);
        painter->setPen(text_shadow_color());
        paint_text_lines(*painter, font, text->text, anchor + QPointF(o, o));
    }
    painter->setPen(markup_color(text->color));
    paint_item_text(painter, this, font, text->text, anchor);
    if (shows_selection()) {
        paint_selection_frame(painter, block.adjusted(-2, -2, 2, 2));
        draw_handles(painter, block_corners());
    }
    painter->restore();
}

std::optional<TextFace> TextGraphicsItem::text_face() const
{
    const auto text = obj_as<TextObject>();
    if (!text)
        return std::nullopt;
    const QFont font = get_font_from_object();
    const QPointF anchor(text->x, text->y);
    // An empty text still has the caret's line; a press just beside the ink counts as on it.
    const QRectF area =
      text_block()
        .united(text_caret_rect(font, text->text, anchor, 0))
        .adjusted(-TEXT_PRESS_MARGIN, -TEXT_PRESS_MARGIN, TEXT_PRESS_MARGIN, TEXT_PRESS_MARGIN);
    return TextFace{ font, anchor, text->text, area };
}

HandleId TextGraphicsItem::get_handle_at(const QPointF &pos) const
{
    if (!obj_as<TextObject>())
        return std::nullopt;
    return first_handle_within(pos, block_corners(), corner_handle_names(), handle_tolerance());
}

void TextGraphicsItem::move_handle(const QString &handle, double x, double y)
{
    const auto text = obj_as<TextObject>();
    if (!text)
        return;
    prepareGeometryChange();
    const QSize old_block = text_block_size();
    const double w = old_block.width();
    const double h = old_block.height();
    QPointF anchor;
    if (handle == QLatin1String("bottom_right"))
        anchor = QPointF(text->x, text->y);
    else if (handle == QLatin1String("bottom_left"))
        anchor = QPointF(text->x + w, text->y);
    else if (handle == QLatin1String("top_right"))
        anchor = QPointF(text->x, text->y + h);
    else if (handle == QLatin1String("top_left"))
        anchor = QPointF(text->x + w, text->y + h);
    else
        return;

    double old_diagonal = std::hypot(w, h);
    if (old_diagonal < 5.0)
        old_diagonal = 5.0;
    const double new_diagonal = std::hypot(x - anchor.x(), y - anchor.y());
    const int size = std::clamp(
      round_half_even(text->size * new_diagonal / old_diagonal), TEXT_MIN_SIZE, TEXT_MAX_SIZE);
    const QSize new_block = text_block_size(size);
    // The anchor corners are whole numbers: x, y and the block sizes all are.
    if (handle == QLatin1String("bottom_left") || handle == QLatin1String("top_left"))
        text->x = static_cast<int>(anchor.x()) - new_block.width();
    if (handle == QLatin1String("top_right") || handle == QLatin1String("top_left"))
        text->y = static_cast<int>(anchor.y()) - new_block.height();
    text->size = size;
    state.notify_listeners();
}

} // namespace orvane
