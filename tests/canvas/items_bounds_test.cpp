// What an item paints and where it can be pressed must lie inside its bounding rectangle:
// the scene repaints and picks only there, so anything beyond leaves trails on screen or
// never receives the press.
#include "canvas_fixture.h"
#include "items_support.h"

#include <cmath>
#include <functional>

namespace orvane::test {
namespace {

struct KindCase
{
    const char *name;
    std::function<ObjectPtr()> make;
    std::function<QGraphicsItem *(ObjectPtr, ProjectState &)> item;
};

template<class Item>
std::function<QGraphicsItem *(ObjectPtr, ProjectState &)> item_of()
{
    return [](ObjectPtr o, ProjectState &s) { return new Item(std::move(o), s); };
}

std::vector<KindCase> kinds()
{
    return {
        { "arrow",
          [] {
              auto a = std::make_shared<ArrowObject>();
              a->x1 = 300, a->y1 = 300, a->x2 = 600, a->y2 = 450;
              return ObjectPtr(a);
          },
          item_of<ArrowGraphicsItem>() },
        { "line",
          [] {
              auto l = std::make_shared<LineObject>();
              l->x1 = 300, l->y1 = 300, l->x2 = 600, l->y2 = 450;
              return ObjectPtr(l);
          },
          item_of<LineGraphicsItem>() },
        { "text",
          [] {
              auto t = std::make_shared<TextObject>();
              t->x = 300, t->y = 300, t->text = QStringLiteral("Hallo\nWelt");
              t->bg_color = QStringLiteral("white"), t->bg_border = true;
              return ObjectPtr(t);
          },
          item_of<TextGraphicsItem>() },
        { "large text with shadow",
          [] {
              auto t = std::make_shared<TextObject>();
              t->x = 100, t->y = 100, t->text = QStringLiteral("Wg"), t->size = 300;
              t->shadow = true;
              return ObjectPtr(t);
          },
          item_of<TextGraphicsItem>() },
        { "circle",
          [] {
              auto c = std::make_shared<CircleObject>();
              c->cx = 450, c->cy = 400, c->r = 80;
              return ObjectPtr(c);
          },
          item_of<CircleGraphicsItem>() },
        { "step",
          [] {
              auto s = std::make_shared<StepObject>();
              s->cx = 450, s->cy = 400;
              return ObjectPtr(s);
          },
          item_of<StepGraphicsItem>() },
        { "dimension",
          [] {
              auto d = std::make_shared<DimensionObject>();
              d->x1 = 300, d->y1 = 450, d->x2 = 600, d->y2 = 300;
              d->text = QStringLiteral("240 mm");
              return ObjectPtr(d);
          },
          item_of<DimensionGraphicsItem>() },
        { "dimension with a large label",
          [] {
              auto d = std::make_shared<DimensionObject>();
              d->x1 = 400, d->y1 = 400, d->x2 = 500, d->y2 = 400;
              d->text = QStringLiteral("1250 mm"), d->size = 160;
              return ObjectPtr(d);
          },
          item_of<DimensionGraphicsItem>() },
        { "step with a wide label",
          [] {
              auto s = std::make_shared<StepObject>();
              s->cx = 450, s->cy = 400, s->text = QStringLiteral("Schritt 12 von 40");
              return ObjectPtr(s);
          },
          item_of<StepGraphicsItem>() },
        { "symbol",
          [] {
              auto s = std::make_shared<SymbolObject>();
              s->x = 450, s->y = 400, s->rotation = 30;
              s->symbol_name = QStringLiteral("check");
              return ObjectPtr(s);
          },
          item_of<SymbolGraphicsItem>() },
        { "callout",
          [] {
              auto c = std::make_shared<CalloutObject>();
              c->x = 300, c->y = 300, c->target_x = 650, c->target_y = 500;
              c->text = QStringLiteral("Hinweis");
              return ObjectPtr(c);
          },
          item_of<CalloutGraphicsItem>() },
    };
}

// Paints the item through a view transform of `scale` onto a picture of the scene region
// around its bounding rectangle and gives the device rectangle, in the same transform, of
// every pixel that changed.
QRect painted_extent(QGraphicsItem &item, double scale)
{
    const double margin = 60.0 / scale + 20.0;
    const QRectF region = item.boundingRect().adjusted(-margin, -margin, margin, margin);
    const QPoint origin(int(std::floor(region.x() * scale)), int(std::floor(region.y() * scale)));
    QImage image(int(region.width() * scale) + 2,
                 int(region.height() * scale) + 2,
                 QImage::Format_ARGB32_Premultiplied);
    const QRgb background = qRgb(1, 2, 3);
    image.fill(background);
    QPainter painter(&image);
    painter.translate(-origin);
    painter.scale(scale, scale);
    QStyleOptionGraphicsItem option;
    item.paint(&painter, &option, nullptr);
    painter.end();
    QRect extent;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (row[x] != background)
                extent |= QRect(x, y, 1, 1);
    }
    return extent.translated(origin);
}

TEST(ItemBounds, PaintingAndHandleReachStayInsideTheBoundingRectangle)
{
    SymbolGraphicsItem::set_symbol_directory(QString::fromUtf8(ORVANE_TEST_RESOURCES) +
                                             QStringLiteral("/icons/symbols"));
    for (const KindCase &kind : kinds()) {
        // Zoomed out is where screen-sized marks outgrow margins given in scene units.
        for (double scale : { 0.25, 0.5, 1.0 }) {
            for (bool selected : { false, true }) {
                SCOPED_TRACE(testing::Message() << kind.name << " at scale " << scale
                                                << (selected ? " selected" : ""));
                ProjectState state;
                QGraphicsScene scene;
                QGraphicsView view(&scene);
                view.setTransform(QTransform::fromScale(scale, scale));
                QGraphicsItem *item = kind.item(kind.make(), state);
                scene.addItem(item);
                item->setSelected(selected);
                const QRectF bounds = item->boundingRect();

                const QRect painted = painted_extent(*item, scale);
                ASSERT_FALSE(painted.isEmpty());
                // One device pixel of slack for antialiasing at the edge.
                const QRectF device_bounds(bounds.x() * scale - 1,
                                           bounds.y() * scale - 1,
                                           bounds.width() * scale + 2,
                                           bounds.height() * scale + 2);
                EXPECT_TRUE(device_bounds.contains(QRectF(painted)))
                  << "painted " << painted.x() << "," << painted.y() << " " << painted.width()
                  << "x" << painted.height() << " bounds " << device_bounds.x() << ","
                  << device_bounds.y() << " " << device_bounds.width() << "x"
                  << device_bounds.height();

                // The scene finds items under a press by their bounding rectangles first.
                const QRectF shape_box = item->shape().boundingRect();
                EXPECT_TRUE(bounds.contains(shape_box))
                  << "shape " << shape_box.x() << "," << shape_box.y() << " " << shape_box.width()
                  << "x" << shape_box.height() << " bounds " << bounds.x() << "," << bounds.y()
                  << " " << bounds.width() << "x" << bounds.height();

                // While selected the view asks for a handle under a press and leaves the press
                // to the scene, which delivers it only inside the bounding rectangle: no
                // handle may be found beyond it.
                if (!selected)
                    continue;
                auto *annotation = as_annotation_item(item);
                ASSERT_TRUE(annotation);
                int reached = 0;
                QPointF first;
                for (double t = 0; t <= 1.0; t += 1.0 / 64) {
                    const QPointF ring[] = {
                        { bounds.left() - 0.5, bounds.top() + t * bounds.height() },
                        { bounds.right() + 0.5, bounds.top() + t * bounds.height() },
                        { bounds.left() + t * bounds.width(), bounds.top() - 0.5 },
                        { bounds.left() + t * bounds.width(), bounds.bottom() + 0.5 },
                    };
                    for (const QPointF &p : ring)
                        if (annotation->get_handle_at(p) && reached++ == 0)
                            first = p;
                }
                EXPECT_EQ(reached, 0) << "a handle is found at " << first.x() << "," << first.y();
            }
        }
    }
    SymbolGraphicsItem::set_symbol_directory(QString());
}

class ZoomedOutText : public CanvasFixture
{
};

TEST_F(ZoomedOutText, CornerHandleIsGrabbedFromOutsideTheCorner)
{
    load(3200, 2400);
    set_zoom(0.25, QPointF(1600, 1200));
    auto text = std::make_shared<TextObject>();
    text->x = 1400, text->y = 1100, text->text = QStringLiteral("Hallo"), text->size = 72;
    state.add_object(text);
    TextGraphicsItem item(text, state);
    const QRectF block = item.text_block();
    // 8 viewport pixels right of and below the corner: within the handle's reach on screen,
    // but 32 scene units away, far beyond a fixed margin of scene units.
    const QPointF grab = block.bottomRight() + QPointF(32, 32);
    const QPointF anchor = block.topLeft();
    drag(at(grab.x(), grab.y()),
         at(anchor.x() + 2 * (grab.x() - anchor.x()), anchor.y() + 2 * (grab.y() - anchor.y())));
    EXPECT_GT(text->size, 72);
    EXPECT_EQ(QPoint(text->x, text->y), QPoint(1400, 1100));
}

} // namespace
} // namespace orvane::test
