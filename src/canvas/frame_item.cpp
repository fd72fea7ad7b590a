#include "canvas/frame_item.h"

#include "render/frame.h"

#include <QPainter>

namespace orvane {

FrameGraphicsItem::FrameGraphicsItem(Layer layer, QSize picture, const FrameStyle &style)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    const FrameBackdrop backdrop(picture, style);
    const QPoint origin = -style.picture_offset();
    const QSize size = backdrop.size();
    if (layer == Layer::Corners) {
        for (auto &[area, image] : backdrop.corner_patches())
            m_pieces.emplace_back(area.topLeft() + origin, std::move(image));
    } else {
        // The ring around the picture only: under it nothing shows, and a 100-megapixel
        // photo's backdrop would cost as much memory as the photo. The ring reaches one pixel
        // under the picture, so a zoom that puts the picture's edge inside a screen pixel
        // leaves no gap between the two.
        const QRect p = backdrop.picture_rect().adjusted(1, 1, -1, -1);
        const QRect strips[] = {
            QRect(0, 0, size.width(), p.top()),
            QRect(0, p.bottom() + 1, size.width(), size.height() - p.bottom() - 1),
            QRect(0, p.top(), p.left(), p.height()),
            QRect(p.right() + 1, p.top(), size.width() - p.right() - 1, p.height()),
        };
        for (const QRect &strip : strips)
            if (!strip.isEmpty())
                m_pieces.emplace_back(strip.topLeft() + origin, backdrop.pixels(strip));
    }
    QRectF bounds;
    for (const auto &[at, image] : m_pieces)
        bounds |= QRectF(at, image.size());
    m_bounds = bounds;
}

void FrameGraphicsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    for (const auto &[at, image] : m_pieces)
        painter->drawImage(at, image);
}

} // namespace orvane
