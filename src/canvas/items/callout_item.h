#pragma once
// Item of a callout object: a text in a box with a leader line from a target point to the
// box's centre; handles on the box centre ("0") and on the target ("1"). Also the making of
// new callouts by the callout tool.

#include "canvas/items/base_item.h"

#include <QFont>
#include <QSize>

namespace orvane {

// Width of the leader line from the target to the box.
inline constexpr double CALLOUT_LEADER_WIDTH = 2.0;

// Geometry of a callout, derived from the record.
QFont callout_font(const CalloutObject &callout);
// The box: the text's ink with the background padding of its size, as the image output
// draws it.
QRectF callout_box(const CalloutObject &callout);

// A new callout pointing at the target, with the current text (trimmed, or "Text"), colour
// and size, its box placed a little above and right of the target, or mirrored to the left
// or below where that keeps it inside the picture.
std::shared_ptr<CalloutObject> make_callout_at(const ProjectState &state,
                                               int target_x,
                                               int target_y);
// Puts the box where the pointer of the creating drag is: centred on the pointer once it is
// more than 8 pixels from the target, beside the target as for a click before that (inside
// the picture of the given size where it fits; an empty size places it above right).
void place_callout_box(CalloutObject &callout,
                       double pointer_x,
                       double pointer_y,
                       const QSize &image = QSize());

class CalloutGraphicsItem : public BaseGraphicsItem
{
public:
    enum
    {
        Type = CalloutItemType
    };
    using BaseGraphicsItem::BaseGraphicsItem;
    int type() const override { return Type; }

    QRectF compute_bounding_rect() const override;
    QPainterPath compute_shape() const override;
    void paint_object(QPainter *painter,
                      const QStyleOptionGraphicsItem *option,
                      QWidget *widget) override;

    HandleId get_handle_at(const QPointF &pos) const override;
    std::optional<TextFace> text_face() const override;
    void move_handle(const QString &handle, double x, double y) override;

    QRectF box() const;
    QPointF box_center() const;
    QPointF target() const;

private:
    QPainterPath leader_band() const;
};

} // namespace orvane
