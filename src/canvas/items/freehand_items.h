#pragma once
// Items of the freehand pen and the highlighter, and what their tools do with the mouse.

#include "canvas/items/base_item.h"

#include <vector>

namespace orvane {

struct DragRules;

// A freehand stroke: no handles, moved as a whole, picked by a band around its path.
class FreehandItem : public BaseGraphicsItem
{
public:
    using BaseGraphicsItem::BaseGraphicsItem;

    QRectF compute_bounding_rect() const override;
    QPainterPath compute_shape() const override;

protected:
    std::vector<QPointF> points() const;
    int stroke_width() const;
    // The dashed frame around the stroke while it is selected; a stroke has no handles.
    void paint_selection(QPainter *painter) const;
};

class PenGraphicsItem : public FreehandItem
{
public:
    enum
    {
        Type = PenItemType
    };
    using FreehandItem::FreehandItem;
    int type() const override { return Type; }
    void paint_object(QPainter *painter,
                      const QStyleOptionGraphicsItem *option,
                      QWidget *widget) override;
};

// Multiplies its colour into what lies below it on the screen. Painted for export it leaves
// the work to the picture, which holds it (picture_item.h); on a device that cannot
// multiply without such a picture it falls back to a translucent colour.
class HighlighterGraphicsItem : public FreehandItem
{
public:
    enum
    {
        Type = HighlighterItemType
    };
    using FreehandItem::FreehandItem;
    int type() const override { return Type; }
    void paint_object(QPainter *painter,
                      const QStyleOptionGraphicsItem *option,
                      QWidget *widget) override;
};

// The modifier keys of the press or move under way, for drag rules that depend on them.
Qt::KeyboardModifiers drag_modifiers();
void set_drag_modifiers(Qt::KeyboardModifiers modifiers);

// A press starts a stroke at the pointer; each move adds the pointer once it is far enough
// from the last point; kept once it reaches more than 2 pixels from its start.
DragRules pen_drag();
// The same, in the highlighter's colour and width; while Shift is held the stroke is the
// straight line from its start to the pointer.
DragRules highlighter_drag();

} // namespace orvane
