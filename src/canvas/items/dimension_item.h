#pragma once
// Item of a dimension object: a measuring line with a head at each end and its label beside
// the middle, turned along the line and never upside down.

#include "canvas/items/arrow_line_item.h"

#include <QTransform>

namespace orvane {

class DimensionGraphicsItem : public SegmentItem
{
public:
    enum
    {
        Type = DimensionItemType
    };
    using SegmentItem::SegmentItem;
    int type() const override { return Type; }

    QRectF compute_bounding_rect() const override;
    QPainterPath compute_shape() const override;
    void paint_object(QPainter *painter,
                      const QStyleOptionGraphicsItem *option,
                      QWidget *widget) override;

    double length() const;
    // Head length: max(20, 5 * width).
    double head_length() const;
    // Ends of the drawn shaft, 0.45 head lengths inside each point.
    QPointF shaft_start() const;
    QPointF shaft_end() const;
    // Heads at the end point (pointing along the line) and at the start point.
    QPolygonF end_head() const;
    QPolygonF start_head() const;
    // Direction of the line in degrees, folded into -90 ... 90.
    double label_angle() const;
    bool has_label() const;
    // The label's rectangle in the turned frame centred on the line's midpoint.
    QRectF label_rect() const;
    // From the label's frame into the scene.
    QTransform label_transform() const;

    void _draw_arrow_head(QPainter *painter,
                          double tip_x,
                          double tip_y,
                          double direction,
                          double head_length,
                          double half_angle_deg,
                          const QColor &color) const;

private:
    QFont label_font() const;
};

} // namespace orvane
