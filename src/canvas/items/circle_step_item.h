#pragma once
// Items of the centre-and-radius kinds: the outlined circle and the numbered step marker.

#include "canvas/items/base_item.h"

namespace orvane {

// Centre and resize handles and moves shared by the kinds stored as cx, cy, r.
class RoundItem : public BaseGraphicsItem
{
public:
    using BaseGraphicsItem::BaseGraphicsItem;

    QRectF compute_bounding_rect() const override;
    HandleId get_handle_at(const QPointF &pos) const override;
    void move_handle(const QString &handle, double x, double y) override;

    QPointF center() const;
    int radius() const;
    // The centre and the circle's rightmost point, where the two handles sit.
    QList<QPointF> handle_points() const;

protected:
    // The circle's square grown by `padding` on every side.
    QRectF padded_square(double padding) const;
    // Stores the radius that a resize drag to the given distance gives the kind.
    virtual void resize_to(double distance) = 0;
    // The record's centre and radius; nullptr for a record without them.
    RoundGeometry *round() const;
};

class CircleGraphicsItem : public RoundItem
{
public:
    enum
    {
        Type = CircleItemType
    };
    using RoundItem::RoundItem;
    int type() const override { return Type; }

    QRectF compute_bounding_rect() const override;
    QPainterPath compute_shape() const override;
    void paint_object(QPainter *painter,
                      const QStyleOptionGraphicsItem *option,
                      QWidget *widget) override;

protected:
    void resize_to(double distance) override;
};

class StepGraphicsItem : public RoundItem
{
public:
    enum
    {
        Type = StepItemType
    };
    using RoundItem::RoundItem;
    int type() const override { return Type; }

    QRectF compute_bounding_rect() const override;
    void paint_object(QPainter *painter,
                      const QStyleOptionGraphicsItem *option,
                      QWidget *widget) override;

    // "black" on bright colours (brightness above 128), "white" otherwise.
    static QString number_color(const QString &color);
    // Where the number's first line starts (its ascender line, for paint_text_lines): the
    // number's ink centred on the disc in whole pixels, as the image output places it.
    QPointF number_origin() const;
    // The number's face: the labels' family, regular, at the record's size.
    QFont number_font() const;

protected:
    void resize_to(double distance) override;
};

} // namespace orvane
