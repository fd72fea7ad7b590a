#pragma once
// Stand-in item for kinds whose own item class is not written yet: draws the object's extent
// as a thin frame and moves with body drags. Replace its table entry in graphics_items.cpp
// when the kind gets its item.

#include "canvas/items/base_item.h"

namespace orvane {

class PlaceholderGraphicsItem : public BaseGraphicsItem
{
public:
    enum { Type = PlaceholderItemType };
    using BaseGraphicsItem::BaseGraphicsItem;
    int type() const override { return Type; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    void apply_translation(double dx, double dy) override;

private:
    QRectF extent() const;
};

} // namespace orvane
