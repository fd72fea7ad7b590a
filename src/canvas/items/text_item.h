#pragma once
// Item of a text object: lines of text at (x, y), optionally on a background box and with a
// drop shadow. Its corner handles scale the font size about the opposite corner.

#include "canvas/items/base_item.h"

#include <QFont>
#include <QSize>

#include <optional>

namespace orvane {

class TextGraphicsItem : public BaseGraphicsItem
{
public:
    enum
    {
        Type = TextItemType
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

    // The object's font at its own size or at the given pixel size.
    QFont get_font_from_object(std::optional<int> size = std::nullopt) const;
    // Width and height of the laid-out text at the given (or the object's) size.
    QSize text_block_size(std::optional<int> size = std::nullopt) const;
    // The text block (x, y, w, h) on the canvas.
    QRectF text_block() const;

private:
    QList<QPointF> block_corners() const;
};

} // namespace orvane
