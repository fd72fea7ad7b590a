#pragma once
// The document's frame on the canvas: the padded background with the picture's shadow
// behind the picture, and the rounded corners' backdrop over it. Both paint pixels made by
// the raster frame code, so the canvas, the PDF and the image files agree.

#include "model/frame_style.h"

#include <QGraphicsItem>
#include <QImage>

#include <vector>

namespace orvane {

class FrameGraphicsItem : public QGraphicsItem
{
public:
    enum
    {
        Type = UserType + 101
    };
    enum class Layer
    {
        Backdrop, // below the picture
        Corners,  // above the picture and its markups
    };

    FrameGraphicsItem(Layer layer, QSize picture, const FrameStyle &style);

    int type() const override { return Type; }
    QRectF boundingRect() const override { return m_bounds; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QRectF m_bounds;
    // Pieces in scene coordinates (the picture's top-left pixel at the origin).
    std::vector<std::pair<QPoint, QImage>> m_pieces;
};

} // namespace orvane
