#pragma once
// Items of the magnifier and the spotlight, and what their tools do with the mouse.

#include "canvas/items/rectangle_item.h"

class QGraphicsScene;

namespace orvane {

struct DragRules;

// A lens showing a region of the picture enlarged. The lens is dragged by its body; the
// handle "region" moves the magnified region, the handle "size" on the lens's right edge
// its size. Painted for export it leaves the work to the picture, which holds it.
class MagnifierGraphicsItem : public BaseGraphicsItem
{
public:
    enum
    {
        Type = MagnifierItemType
    };
    using BaseGraphicsItem::BaseGraphicsItem;
    int type() const override { return Type; }

    bool picks_by_area() const override { return true; }
    // Also repaints when a redaction box or blur region changed what the lens shows.
    void update_from_model() override;
    HandleId get_handle_at(const QPointF &pos) const override;
    void move_handle(const QString &handle, double x, double y) override;

    // The covered picture the lens shows and its top-left pixel; made again only when the
    // region, the picture or a redaction box or blur region changes.
    QImage content(QPoint *origin) const;

protected:
    QRectF compute_bounding_rect() const override;
    QPainterPath compute_shape() const override;
    void paint_object(QPainter *painter,
                      const QStyleOptionGraphicsItem *option,
                      QWidget *widget) override;

private:
    QList<QPointF> handle_points() const;

    struct Content
    {
        QRect source;
        qint64 image_key = 0;
        size_t covers = 0;
        QImage pixels;
    };
    mutable Content m_content;
};

// A spotlight's area with the four corner handles, picked by a band along its outline. The
// document's first spotlight paints the one dimmed layer of all of them; every spotlight's
// bounds hold the whole picture, so a change of any of them repaints the layer.
class SpotlightGraphicsItem : public CornerRegionItem
{
public:
    enum
    {
        Type = SpotlightItemType
    };
    using CornerRegionItem::CornerRegionItem;
    int type() const override { return Type; }

    // Also repaints a blurring layer when a redaction box or blur region changed under it.
    void update_from_model() override;
    // Repaints the part of a blurring layer that a redaction box or blur region changed
    // around `changed` (scene coordinates), when this spotlight paints the layer.
    void follow_covering(const QRectF &changed);

protected:
    QRectF compute_bounding_rect() const override;
    QPainterPath compute_shape() const override;
    void paint_object(QPainter *painter,
                      const QStyleOptionGraphicsItem *option,
                      QWidget *widget) override;

private:
    // The softened picture of a blurring layer, made again only when the picture or a
    // redaction box or blur region changes.
    const QImage &softened() const;
    struct Softened
    {
        qint64 image_key = 0;
        size_t covers = 0;
        QList<QVariantMap> covering;
        QImage pixels;
    };
    mutable Softened m_softened;
};

// Repaints what shows the covered picture around `changed` (scene coordinates): every lens,
// whose content is made again only when it changed, and a blurring spotlight layer there.
void follow_covering(QGraphicsScene *scene, const QRectF &changed);

// The press names the region, the drag carries the lens; a plain click puts the lens above
// and right of the region. Every magnifier is kept.
DragRules magnifier_drag();
// A box from the press to the pointer; kept beyond 8 pixels.
DragRules spotlight_drag();

} // namespace orvane
