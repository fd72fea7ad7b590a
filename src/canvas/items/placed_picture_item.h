#pragma once
// Item of a placed picture: the picture stretched over its box, with the shadow and border the
// image output draws. Corner handles resize it keeping the picture's aspect; with Shift held
// the corner goes where the pointer is.

#include "canvas/items/base_item.h"
#include "model/picture_store.h"

class QGraphicsScene;

namespace orvane {

// While the scene is painted into a PDF, the writer may put a placed picture onto the page in
// a form of its own (a JPEG file's bytes as they are) instead of the decoded pixels.
class PlacedPictureWriter
{
public:
    virtual ~PlacedPictureWriter() = default;
    // Draws what stands for `picture` into `target`, where its upright pixels would go
    // under the painter; false leaves drawing the pixels to the item.
    virtual bool draw(QPainter &painter, const QRectF &target, const PicturePtr &picture) = 0;
};

// Lends the scene's placed pictures the writer for as long as it lives.
class LentPictureWriter
{
public:
    LentPictureWriter(QGraphicsScene &scene, PlacedPictureWriter &writer);
    ~LentPictureWriter();
    LentPictureWriter(const LentPictureWriter &) = delete;
    LentPictureWriter &operator=(const LentPictureWriter &) = delete;

private:
    QGraphicsScene &scene_;
};

class PictureGraphicsItem : public BaseGraphicsItem
{
public:
    enum
    {
        Type = PictureItemType
    };
    using BaseGraphicsItem::BaseGraphicsItem;
    int type() const override { return Type; }
    bool picks_by_area() const override { return true; }

    HandleId get_handle_at(const QPointF &pos) const override;
    void move_handle(const QString &handle, double x, double y) override;

    QRectF compute_bounding_rect() const override;
    QPainterPath compute_shape() const override;
    void paint_object(QPainter *painter,
                      const QStyleOptionGraphicsItem *option,
                      QWidget *widget) override;

protected:
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;

private:
    bool m_free_aspect = false;
};

// The box a corner drag gives: `corner` of `box` goes towards (x, y) with the opposite corner
// fixed; with `aspect` (width by height, both above zero) the box keeps it, as large as the
// pointer asks in either direction. The corner never crosses the fixed one.
CornerRect resized_picture_box(const CornerRect &box,
                               const QString &corner,
                               int x,
                               int y,
                               QSize aspect = {});

} // namespace orvane
