#include "canvas/items/callout_item.h"

#include "canvas/items/item_geometry.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace orvane {

namespace {

// A press and release closer than this count as a click, as for the drag tools.
constexpr double CALLOUT_CLICK_DISTANCE = 8.0;

// Box centre of a callout whose box sits above and right of its target, clear of it by a
// gap that grows with the font size.
QPointF default_box_center(const CalloutObject &callout)
{
    const QRectF b = callout_box(callout);
    const double gap = std::max(20, callout.size);
    return QPointF(callout.target_x + gap + b.width() / 2.0,
                   callout.target_y - gap - b.height() / 2.0);
}

void center_box_on(CalloutObject &callout, const QPointF &center)
{
    const QRectF b = callout_box(callout);
    callout.x = round_half_even(center.x() - b.width() / 2.0 + 8);
    callout.y = round_half_even(center.y() - b.height() / 2.0 + 5);
}

} // namespace

QFont callout_font(const CalloutObject &callout)
{
    return pixel_font(QStringLiteral("Arial"), callout.size);
}

QSize callout_text_size(const CalloutObject &callout)
{
    // The panel's editor takes line breaks; measured as one line, the box would be one line
    // high and every further line would be cut off on the canvas and in the PDF.
    if (callout.text.contains(QLatin1Char('\n')))
        return QFontMetrics(callout_font(callout))
          .boundingRect(QRect(0, 0, 4000, 2000), Qt::AlignLeft | Qt::AlignTop, callout.text)
          .size();
    return single_line_bounds(callout_font(callout), callout.text).size();
}

QRectF callout_box(const CalloutObject &callout)
{
    const QSize t = callout_text_size(callout);
    return QRectF(
      callout.x - 8, callout.y - 5, std::max(120, t.width() + 16), std::max(40, t.height() + 10));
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
    center_box_on(*callout, default_box_center(*callout));
    return callout;
}

void place_callout_box(CalloutObject &callout, double pointer_x, double pointer_y)
{
    const double distance = std::hypot(pointer_x - callout.target_x, pointer_y - callout.target_y);
    if (distance > CALLOUT_CLICK_DISTANCE)
        center_box_on(callout, QPointF(pointer_x, pointer_y));
    else
        center_box_on(callout, default_box_center(callout));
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

QRectF CalloutGraphicsItem::boundingRect() const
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
    // handle marks and every press that finds a handle lie inside when zoomed out.
    const double p = std::max(15.0, get_handle_padding());
    return QRectF(min_x - p, min_y - p, max_x - min_x + 2 * p, max_y - min_y + 2 * p);
}

void CalloutGraphicsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const auto callout = obj_as<CalloutObject>();
    if (!callout)
        return;
    const QRectF b = box();
    const QSize t = callout_text_size(*callout);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setFont(callout_font(*callout));

    painter->save();
    painter->setPen(outline_pen(callout->color, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawLine(target(), b.center());
    painter->restore();

    if (callout->bg_color != QLatin1String("none"))
        paint_background_box(painter, b, callout->bg_color, callout->bg_border);

    painter->setPen(QColor(callout->color));
    painter->drawText(QRectF(callout->x, callout->y, t.width() + 10, t.height() + 10),
                      Qt::AlignLeft | Qt::AlignTop,
                      callout->text);
    if (isSelected())
        paint_selection_frame(painter, b);
    painter->restore();
    draw_handles(painter, { b.center(), target() });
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

void CalloutGraphicsItem::apply_translation(double dx, double dy)
{
    const auto callout = obj_as<CalloutObject>();
    if (!callout)
        return;
    callout->x += round_half_even(dx);
    callout->y += round_half_even(dy);
}

} // namespace orvane
