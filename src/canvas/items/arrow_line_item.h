#pragma once
// Items of the two-point kinds drawn as strokes: the arrow with its filled head and the
// plain line. SegmentItem also serves the dimension item.

#include "canvas/items/base_item.h"

#include <QPolygonF>

namespace orvane {

// Start and end handles and moves shared by the kinds stored as x1, y1 (start) and
// x2, y2 (end): arrow, line, dimension.
class SegmentItem : public BaseGraphicsItem
{
public:
    using BaseGraphicsItem::BaseGraphicsItem;

    HandleId get_handle_at(const QPointF &pos) const override;
    void move_handle(const QString &handle, double x, double y) override;

    QPointF start_point() const;
    QPointF end_point() const;
    // Stroke width of the record (0 for a record of another kind).
    int stroke_width() const;
    // Direction from start to end in radians, 0 when the points coincide.
    double angle() const;

protected:
    // The box of the two points grown by `padding` on every side.
    QRectF padded_box(double padding) const;
    // How far paint() and shape() reach beyond the two points: the pick band around the
    // stroke and around heads of the given length and half angle (0 for no heads), plus a
    // pixel of antialiasing.
    double stroke_reach(double head_length, double head_half_angle_deg) const;
    // The segment plus the given closed triangles, stroked into the round pick band,
    // with the end discs.
    QPainterPath segment_shape(const QList<QPolygonF> &heads) const;
    // Strokes from -> to in the record's colour, width and line style with flat ends, as the
    // image output does, then fills the heads solid whatever the line style.
    void paint_stroke_and_heads(QPainter *painter,
                                const QPointF &from,
                                const QPointF &to,
                                const QList<QPolygonF> &heads) const;

    // The record's two points; nullptr for a record without them.
    TwoPointGeometry *points() const;
};

class ArrowGraphicsItem : public SegmentItem
{
public:
    enum
    {
        Type = ArrowItemType
    };
    using SegmentItem::SegmentItem;
    int type() const override { return Type; }

    QRectF compute_bounding_rect() const override;
    QPainterPath compute_shape() const override;
    void paint_object(QPainter *painter,
                      const QStyleOptionGraphicsItem *option,
                      QWidget *widget) override;

    // Head length: max(28, 5 * width).
    double head_length() const;
    // Tip, and the two base corners at 22 degrees.
    QPolygonF head() const;
    // Where the shaft stops, 0.45 head lengths behind the tip.
    QPointF shaft_end() const;
};

class LineGraphicsItem : public SegmentItem
{
public:
    enum
    {
        Type = LineItemType
    };
    using SegmentItem::SegmentItem;
    int type() const override { return Type; }

    QRectF compute_bounding_rect() const override;
    QPainterPath compute_shape() const override;
    void paint_object(QPainter *painter,
                      const QStyleOptionGraphicsItem *option,
                      QWidget *widget) override;
};

} // namespace orvane
