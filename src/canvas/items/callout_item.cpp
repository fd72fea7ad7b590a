#include "canvas/items/callout_item.h"
#include "model/field_rules.h"

#include "canvas/items/item_geometry.h"
#include "render/markup_rules.h"
#include "render/text_layout.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace orvane {

namespace {

// A press and release closer than this count as a click, as for the drag tools.
constexpr double CALLOUT_CLICK_DISTANCE = 8.0;

// Box centre of a callout made by a click: above and right of its target, clear of it by a
// gap that grows with the font size. Where that box would leave the picture and the
// mirrored place (left of the target, or below it) keeps it inside, the mirrored place wins.
QPointF default_box_center(const CalloutObject &callout, const QSize &image)
{
    const QRectF b = callout_box(callout);
    const double gap = std::max(20, callout.size);
    double cx = callout.target_x + gap + b.width() / 2.0;
    double cy = callout.target_y - gap - b.height() / 2.0;
    if (!image.isEmpty()) {
        const double left_cx = callout.target_x - gap - b.width() / 2.0;
        if (cx + b.width() / 2.0 > image.width() && left_cx - b.width() / 2.0 >= 0)
            cx = left_cx;
        const double below_cy = callout.target_y + gap + b.height() / 2.0;
        if (cy - b.height() / 2.0 < 0 && below_cy + b.height() / 2.0 <= image.height())
            cy = below_cy;
    }
    return QPointF(cx, cy);
}

void center_box_on(CalloutObject &callout, const QPointF &center)
{
    // The box sits around the text's ink: place it by its offset from the text's anchor.
    CalloutObject at_origin = callout;
    at_origin.x = 0;
    at_origin.y = 0;
    const QRectF b = callout_box(at_origin);
    callout.x = round_half_even(center.x() - b.width() / 2.0 - b.left());
    callout.y = round_half_even(center.y() - b.height() / 2.0 - b.top());
}

} // namespace

QFont callout_font(const CalloutObject &callout)
{
    return markup_font(QString::fromLatin1(LABEL_FONT_FAMILY), callout.size);
}

QRectF callout_box(const CalloutObject &callout)
{
    const TextBox ink =
      text_bbox(callout_font(callout), callout.text, QPointF(callout.x, callout.y));
    return QRectF(background_box(ink, callout.size));
}

std::shared_ptr<CalloutObject> make_callout_at(const ProjectState &state,
                                               int target_x,
                                               int target_y)
{
    auto callout = std::make_shared<CalloutObject>();
    const QString text = state.current_text.trimmed();
    callout->text = text.isEmpty() ? QStringLiteral("Text") : text;
    callout->color = state.current_color;
    callout->size = state.current_size;
    callout->target_x = target_x;
    callout->target_y = target_y;
    center_box_on(
      *callout,
      default_box_center(*callout, state.has_image() ? state.original_image.size() : QSize()));
    return callout;
}

void place_callout_box(CalloutObject &callout,
                       double pointer_x,
                       double pointer_y,
                       const QSize &image)
{
    const double distance = std::hypot(pointer_x - callout.target_x, pointer_y - callout.target_y);
    if (distance > CALLOUT_CLICK_DISTANCE)
        center_box_on(callout, QPointF(pointer_x, pointer_y));
    else
        center_box_on(callout, default_box_center(callout, image));
}

QRectF CalloutGraphicsItem::box() const
{
    const auto callout = obj_as<CalloutObject>();
    return callout ? callout_box(*callout) : QRectF();
}

QPointF CalloutGraphicsItem::box_center() const
{
    return box().center();
}

QPointF CalloutGraphicsItem::target() const
{
    const auto callout = obj_as<CalloutObject>();
    return callout ? QPointF(callout->target_x, callout->target_y) : QPointF();
}

QPainterPath CalloutGraphicsItem::leader_band() const
{
    QPainterPath leader;
    leader.moveTo(target());
    leader.lineTo(box_center());
    return pick_band(leader, pick_band_width(CALLOUT_LEADER_WIDTH), true);
}

QRectF CalloutGraphicsItem::compute_bounding_rect() const
{
    if (!obj_as<CalloutObject>())
        return {};
    const QRectF b = box();
    const QPointF t = target();
    const double min_x = std::min(b.left(), t.x());
    const double max_x = std::max(b.right(), t.x());
    const double min_y = std::min(b.top(), t.y());
    const double max_y = std::max(b.bottom(), t.y());
    // 15 around box and target; while selected at least the handle margin, so that the
    // handle marks and every press that finds a handle lie inside when zoomed out; and the
    // leader's pick band and the handle discs of the shape.
    const double p = std::max({ 15.0,
                                get_handle_padding(),
                                pick_band_width(CALLOUT_LEADER_WIDTH) / 2.0 + 1.0,
                                HANDLE_DISC_PIXELS / get_view_scale_factor() });
    return QRectF(min_x - p, min_y - p, max_x - min_x + 2 * p, max_y - min_y + 2 * p);
}

QPainterPath CalloutGraphicsItem::compute_shape() const
{
    if (!obj_as<CalloutObject>())
        return {};
    // The box and a band around the leader, as wide as a line's: the empty rest of the
    // rectangle between box and target stays free for drawing.
    QPainterPath area;
    area.addRect(box());
    QPainterPath path = united_area(area, leader_band());
    path.setFillRule(Qt::WindingFill);
    add_handle_discs(path, { box_center(), target() });
    return path;
}

void CalloutGraphicsItem::paint_object(QPainter *painter,
                                       const QStyleOptionGraphicsItem *,
                                       QWidget *)
{
    const auto callout = obj_as<CalloutObject>();
    if (!callout)
        return;
    const QRectF b = box();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPainterPath leader(target());
    leader.lineTo(b.center());
    paint_stroke_area(painter, leader, markup_color(callout->color), CALLOUT_LEADER_WIDTH);
    if (callout->bg_color != QLatin1String("none"))
        paint_background_box(painter, b, callout->bg_color, callout->bg_border);
    painter->setPen(markup_color(callout->color));
    paint_item_text(
      painter, this, callout_font(*callout), callout->text, QPointF(callout->x, callout->y));
    if (shows_selection())
        paint_selection_frame(painter, b);
    painter->restore();
    draw_handles(painter, { b.center(), target() });
}

std::optional<TextFace> CalloutGraphicsItem::text_face() const
{
    const auto callout = obj_as<CalloutObject>();
    if (!callout)
        return std::nullopt;
    return TextFace{
        callout_font(*callout), QPointF(callout->x, callout->y), callout->text, box()
    };
}

HandleId CalloutGraphicsItem::get_handle_at(const QPointF &pos) const
{
    if (!obj_as<CalloutObject>())
        return std::nullopt;
    const double reach = std::max(12.0, get_handle_padding());
    const QPointF to_box = pos - box_center();
    const QPointF to_target = pos - target();
    const double d0 = std::hypot(to_box.x(), to_box.y());
    const double d1 = std::hypot(to_target.x(), to_target.y());
    const bool box_in_reach = d0 <= reach;
    const bool target_in_reach = d1 <= reach;
    if (target_in_reach && (!box_in_reach || d1 < d0))
        return QStringLiteral("1");
    if (box_in_reach)
        return QStringLiteral("0");
    return std::nullopt;
}

void CalloutGraphicsItem::move_handle(const QString &handle, double x, double y)
{
    const auto callout = obj_as<CalloutObject>();
    if (!callout)
        return;
    prepareGeometryChange();
    if (handle == QLatin1String("0")) {
        center_box_on(*callout, QPointF(x, y));
    } else if (handle == QLatin1String("1")) {
        callout->target_x = round_half_even(x);
        callout->target_y = round_half_even(y);
    }
    update();
}

} // namespace orvane
