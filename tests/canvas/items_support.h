#pragma once
// Helpers for the item tests: a scene shown by a view at a fixed scale (the items measure
// their screen-sized tolerances through it) and rendering of one item onto a picture.

#include "canvas/graphics_items.h"
#include "model/project_state.h"
#include "records.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>

// Readable failure messages for texts and handle names.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace orvane::test {

inline constexpr std::array<double, 4> VIEW_SCALES = { 0.25, 1.0, 2.0, 4.0 };

// One item in a scene whose only view is zoomed by `scale`.
template<class Item>
struct ScaledItem
{
    QGraphicsScene scene;
    QGraphicsView view{ &scene };
    Item *item = nullptr;

    ScaledItem(ObjectPtr object, ProjectState &state, double scale = 1.0)
    {
        view.setTransform(QTransform::fromScale(scale, scale));
        item = new Item(std::move(object), state);
        scene.addItem(item);
    }
};

// Paints the item alone at scale 1 onto a picture filled with `background`.
inline QImage render_item(QGraphicsItem &item,
                          QSize size,
                          bool selected = false,
                          QColor background = QColor(128, 128, 128))
{
    item.setSelected(selected);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(background);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    item.paint(&painter, &option, nullptr);
    painter.end();
    return image;
}

inline bool pixel_is(const QImage &image, int x, int y, QColor expected, int tolerance = 40)
{
    const QColor c = image.pixelColor(x, y);
    return std::abs(c.red() - expected.red()) <= tolerance &&
           std::abs(c.green() - expected.green()) <= tolerance &&
           std::abs(c.blue() - expected.blue()) <= tolerance;
}

} // namespace orvane::test
