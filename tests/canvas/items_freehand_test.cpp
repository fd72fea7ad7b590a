// Pens and highlighters of extreme widths: a stroke that covers the whole picture paints and
// picks as the picture instead of stroking its whole length (the most points at the widest
// took minutes per repaint of the window).
#include "items_support.h"

#include <QPolygon>

namespace orvane::test {
namespace {

TEST(FreehandItems, AStrokeCoveringThePicturePaintsAndPicksAsThePicture)
{
    ProjectState state;
    QImage white(40, 30, QImage::Format_RGB888);
    white.fill(Qt::white);
    state.load_image_from_memory(white);
    QPolygon zigzag; // swings far beyond the picture on both sides
    for (int i = 0; i < 2000; ++i)
        zigzag.append(QPoint(i % 2 ? 1'000'000 : -1'000'000, (i * 97) % 2001 - 1000));
    for (const char *kind : { "pen", "highlighter" }) {
        SCOPED_TRACE(kind);
        const ObjectPtr o = create_object(QString::fromLatin1(kind),
                                          { { "points", QVariant::fromValue(zigzag) },
                                            { "width", 100000 },
                                            { "color", "#0000ff" } });
        std::unique_ptr<BaseGraphicsItem> item;
        if (QByteArray(kind) == "pen")
            item = std::make_unique<PenGraphicsItem>(o, state);
        else
            item = std::make_unique<HighlighterGraphicsItem>(o, state);
        const QImage image = render_item(*item, QSize(40, 30), false, Qt::white);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_TRUE(pixel_is(image, x, y, QColor(0, 0, 255))) << x << "," << y;
        const QPainterPath shape = item->shape();
        EXPECT_TRUE(shape.contains(QPointF(20, 15)));
        EXPECT_LE(shape.elementCount(), 5) << "the picture's rectangle, not the stroke's outline";
    }
}

} // namespace
} // namespace orvane::test
