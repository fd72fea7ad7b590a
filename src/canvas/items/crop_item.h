#pragma once
// The crop frame: a rectangle over the image that darkens the outside and can be resized by
// its corners or moved as a whole, always inside the image; a drag elsewhere, also beside the
// image, draws a new one. It changes nothing in the state; the window reads x1, y1, x2, y2 when the
// crop is applied.

#include "canvas/items/base_item.h"

namespace orvane {

class CropGraphicsItem : public QGraphicsItem
{
public:
    enum
    {
        Type = CropItemType
    };

    explicit CropGraphicsItem(ProjectState &state);
    int type() const override { return Type; }

    // Presses anywhere in the scene reach the frame, the surround of the picture included.
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    // The image, (0, 0, W, H): the area the darkening covers.
    QRectF image_rect() const;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    double get_view_scale_factor(const QPainter *painter = nullptr) const;
    // Its corner reach follows the view scale: called by the view after a zoom.
    void announce_geometry_change() { prepareGeometryChange(); }

    // The frame normalised, as the crop operation takes it.
    CornerRect frame() const { return CornerRect::of(x1, y1, x2, y2); }

    ProjectState &state;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double handle_radius = 8.0;
    HandleId drag_handle;
    QPointF drag_start_pos;
    int drag_start_coords[4] = { 0, 0, 0, 0 };

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QSize image_size() const;
};

} // namespace orvane
