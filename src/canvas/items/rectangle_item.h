#pragma once
// Items of the two-corner region kinds: the outlined rectangle and ellipse and the pixelated
// blur region.

#include "canvas/items/base_item.h"

namespace orvane {

// Shared corner handles and moves of the kinds stored as x1, y1, x2, y2 corners.
class CornerRegionItem : public BaseGraphicsItem
{
public:
    using BaseGraphicsItem::BaseGraphicsItem;

    HandleId get_handle_at(const QPointF &pos) const override;
    void move_handle(const QString &handle, double x, double y) override;

    // Normalised rectangle of the object (all zero when the record is of another kind).
    CornerRect corner_rect() const;

protected:
    // The record's box; nullptr for a record without one.
    BoxGeometry *box() const;
    // Of an outlined box kind: at least 30 units and the handle margin around the box, and
    // the pick band and corner discs of its shape, so a wide pen or a far zoom never paints
    // or picks outside the bounds.
    QRectF outlined_bounds(int width) const;
    // Picked along a band around the outline, anywhere inside it when filled, and at the
    // corner discs.
    QPainterPath outlined_shape(const QPainterPath &outline, int width, const QString &fill) const;
};

class RectangleGraphicsItem : public CornerRegionItem
{
public:
    enum
    {
        Type = RectangleItemType
    };
    using CornerRegionItem::CornerRegionItem;
    int type() const override { return Type; }

    QRectF compute_bounding_rect() const override;
    QPainterPath compute_shape() const override;
    void paint_object(QPainter *painter,
                      const QStyleOptionGraphicsItem *option,
                      QWidget *widget) override;
};

// The ellipse inscribed in the box, with the rectangle's corner handles.
class EllipseGraphicsItem : public CornerRegionItem
{
public:
    enum
    {
        Type = EllipseItemType
    };
    using CornerRegionItem::CornerRegionItem;
    int type() const override { return Type; }

    QRectF compute_bounding_rect() const override;
    QPainterPath compute_shape() const override;
    void paint_object(QPainter *painter,
                      const QStyleOptionGraphicsItem *option,
                      QWidget *widget) override;
};

class BlurGraphicsItem : public CornerRegionItem
{
public:
    enum
    {
        Type = BlurItemType
    };
    using CornerRegionItem::CornerRegionItem;
    int type() const override { return Type; }
    bool covers_picture() const override { return true; }

    QRectF compute_bounding_rect() const override;
    void paint_object(QPainter *painter,
                      const QStyleOptionGraphicsItem *option,
                      QWidget *widget) override;

    // The pixelated part of the region that lies inside the image and its top-left corner;
    // a null image when nothing is to be pixelated.
    QImage preview(QPoint *origin = nullptr) const;

private:
    // The preview as painted last: for this part of the image, of this picture, reduced
    // 2^band times for the zoom. Pixelating on every paint cost a third of each repaint.
    struct PaintedPreview
    {
        QRect part;
        qint64 image_key = 0;
        size_t redactions = 0;
        int band = -1;
        QImage pixels;
        // The pixels scaled to the screen pixels they covered last.
        QImage screen;
    };
    // Draws the kept preview over its part of the image.
    void paint_preview(QPainter *painter, bool raster);
    PaintedPreview m_painted;
};

} // namespace orvane
