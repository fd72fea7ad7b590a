#pragma once
// The redaction box's item and what its tool does with the mouse.

#include "canvas/items/rectangle_item.h"

namespace orvane {

struct DragRules;

// An opaque box with the four corner handles of the rectangle family, picked anywhere inside.
class RedactionGraphicsItem : public CornerRegionItem
{
public:
    enum
    {
        Type = RedactionItemType
    };
    using CornerRegionItem::CornerRegionItem;
    int type() const override { return Type; }
    bool covers_picture() const override { return true; }
    QRectF compute_bounding_rect() const override;
    QPainterPath compute_shape() const override;
    void paint_object(QPainter *painter,
                      const QStyleOptionGraphicsItem *option,
                      QWidget *widget) override;
};

// A box from the press to the pointer in the redaction colour; kept beyond 8 pixels.
DragRules redaction_drag();

} // namespace orvane
