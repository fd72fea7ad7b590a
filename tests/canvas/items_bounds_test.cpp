// What an item paints and where it can be pressed must lie inside its bounding rectangle:
// the scene repaints and picks only there, so anything beyond leaves trails on screen or
// never receives the press.
#include "canvas_fixture.h"
#include "items_support.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace orvane::test {
namespace {

// At least one case per registered kind; the kind list names the record, the canvas's table
// gives its item.
struct KindCase
{
    const char *type;
    const char *name;
    FieldValues fields;
};

// Every width the panel's "Stärke" can give a stroke, and beyond.
constexpr int STROKE_WIDTHS[] = { 1, 5, 22, 60, 150, 2000 };
// The painted picture is checked where it stays below this many pixels on a side.
constexpr double MAX_PICTURE_SIDE = 3000;

const std::vector<KindCase> &cases()
{
    static const std::vector<KindCase> list = {
        { "arrow", "arrow", { { "x1", 300 }, { "y1", 300 }, { "x2", 600 }, { "y2", 450 } } },
        { "arrow",
          "arrow shorter than its head",
          { { "x1", 300 }, { "y1", 300 }, { "x2", 330 }, { "y2", 310 } } },
        { "line", "line", { { "x1", 300 }, { "y1", 300 }, { "x2", 600 }, { "y2", 450 } } },
        { "rectangle",
          "rectangle",
          { { "x1", 300 }, { "y1", 300 }, { "x2", 600 }, { "y2", 450 }, { "width", 12 } } },
        { "rectangle",
          "filled rectangle",
          { { "x1", 300 }, { "y1", 300 }, { "x2", 600 }, { "y2", 450 }, { "fill", "tint" } } },
        { "ellipse",
          "dashed filled ellipse",
          { { "x1", 300 },
            { "y1", 300 },
            { "x2", 600 },
            { "y2", 450 },
            { "line_style", "dash" },
            { "fill", "color" } } },
        { "ellipse",
          "flat ellipse",
          { { "x1", 300 }, { "y1", 300 }, { "x2", 600 }, { "y2", 306 } } },
        { "blur", "blur", { { "x1", 300 }, { "y1", 300 }, { "x2", 600 }, { "y2", 450 } } },
        { "text",
          "text",
          { { "x", 300 },
            { "y", 300 },
            { "text", "Hallo\nWelt" },
            { "bg_color", "white" },
            { "bg_border", true } } },
        { "text",
          "large text with shadow",
          { { "x", 100 }, { "y", 100 }, { "text", "Wg" }, { "size", 300 }, { "shadow", true } } },
        { "circle", "circle", { { "cx", 450 }, { "cy", 400 }, { "r", 80 } } },
        { "circle",
          "dashed circle",
          { { "cx", 450 }, { "cy", 400 }, { "r", 80 }, { "line_style", "dash" } } },
        { "step", "step", { { "cx", 450 }, { "cy", 400 } } },
        { "dimension",
          "dimension",
          { { "x1", 300 }, { "y1", 450 }, { "x2", 600 }, { "y2", 300 }, { "text", "240 mm" } } },
        { "dimension",
          "dimension with a large label",
          { { "x1", 400 },
            { "y1", 400 },
            { "x2", 500 },
            { "y2", 400 },
            { "text", "1250 mm" },
            { "size", 160 } } },
        { "step",
          "step with a wide label",
          { { "cx", 450 }, { "cy", 400 }, { "text", "Schritt 12 von 40" } } },
        { "symbol",
          "symbol",
          { { "x", 450 }, { "y", 400 }, { "rotation", 30 }, { "symbol_name", "check" } } },
        { "callout",
          "callout",
          { { "x", 300 },
            { "y", 300 },
            { "target_x", 650 },
            { "target_y", 500 },
            { "text", "Hinweis" } } },
        { "pen",
          "pen",
          { { "points",
              QVariantList{ QVariantList{ 300, 300 },
                            QVariantList{ 420, 260 },
                            QVariantList{ 520, 470 },
                            QVariantList{ 600, 380 } } },
            { "width", 14 } } },
        { "pen",
          "dashed pen",
          { { "points", QVariantList{ QVariantList{ 300, 300 }, QVariantList{ 600, 450 } } },
            { "line_style", "dash" },
            { "width", 9 } } },
        { "highlighter",
          "highlighter",
          { { "points",
              QVariantList{
                QVariantList{ 300, 400 }, QVariantList{ 450, 330 }, QVariantList{ 600, 420 } } },
            { "width", 60 } } },
        { "redaction",
          "redaction",
          { { "x1", 300 }, { "y1", 300 }, { "x2", 600 }, { "y2", 450 } } },
        { "magnifier",
          "magnifier with its line to the region",
          { { "x", 600 }, { "y", 300 }, { "target_x", 300 }, { "target_y", 450 }, { "r", 90 } } },
        { "magnifier",
          "rounded magnifier over its region",
          { { "x", 450 },
            { "y", 400 },
            { "target_x", 460 },
            { "target_y", 420 },
            { "lens", "rounded" },
            { "zoom", 4 } } },
        { "spotlight",
          "spotlight",
          { { "x1", 300 }, { "y1", 300 }, { "x2", 600 }, { "y2", 450 }, { "shape", "ellipse" } } },
    };
    return list;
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

// Checks one item: the painted pixels (where the picture stays small enough to paint), the
// shape and every handle lie inside the bounding rectangle.
void check_reach(QGraphicsItem &item, double scale, bool selected)
{
    const QRectF bounds = item.boundingRect();
    if (std::max(bounds.width(), bounds.height()) * scale + 120 < MAX_PICTURE_SIDE) {
        const QRect painted = painted_extent(item, scale);
        // One device pixel of slack for antialiasing at the edge.
        const QRectF device_bounds(bounds.x() * scale - 1,
                                   bounds.y() * scale - 1,
                                   bounds.width() * scale + 2,
                                   bounds.height() * scale + 2);
        EXPECT_TRUE(painted.isEmpty() || device_bounds.contains(QRectF(painted)))
          << "painted " << painted.x() << "," << painted.y() << " " << painted.width() << "x"
          << painted.height() << " bounds " << device_bounds.x() << "," << device_bounds.y() << " "
          << device_bounds.width() << "x" << device_bounds.height();
    }

    // The scene finds items under a press by their bounding rectangles first.
    const QRectF shape_box = item.shape().boundingRect();
    EXPECT_TRUE(bounds.contains(shape_box))
      << "shape " << shape_box.x() << "," << shape_box.y() << " " << shape_box.width() << "x"
      << shape_box.height() << " bounds " << bounds.x() << "," << bounds.y() << " "
      << bounds.width() << "x" << bounds.height();

    // While selected the view asks for a handle under a press and leaves the press to the
    // scene, which delivers it only inside the bounding rectangle: no handle may be found
    // beyond it.
    if (!selected)
        return;
    auto *annotation = as_annotation_item(&item);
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

TEST(ItemBounds, PaintingAndHandleReachStayInsideTheBoundingRectangle)
{
    const QString symbols =
      QString::fromUtf8(ORVANE_TEST_RESOURCES) + QStringLiteral("/icons/symbols");
    for (const KindInfo &kind : kind_list()) {
        const bool covered = std::any_of(cases().begin(), cases().end(), [&](const KindCase &c) {
            return kind.type == QLatin1String(c.type);
        });
        EXPECT_TRUE(covered) << "no bounds case for " << kind.type.toStdString();
    }
    for (const KindCase &kind : cases()) {
        const QString type = QString::fromLatin1(kind.type);
        // Strokes are checked at every width; a symbol's width is its picture's size.
        const bool stroked = record_of(type, kind.fields)->has_field(QStringLiteral("width")) &&
                             type != QLatin1String("symbol");
        const std::vector<int> widths =
          stroked ? std::vector<int>(std::begin(STROKE_WIDTHS), std::end(STROKE_WIDTHS))
                  : std::vector<int>{ 0 };
        for (int width : widths) {
            // Zoomed out is where screen-sized marks outgrow margins given in scene units.
            for (double scale : { 0.1, 0.25, 1.0, 4.0 }) {
                for (bool selected : { false, true }) {
                    SCOPED_TRACE(testing::Message()
                                 << kind.name << " width " << width << " at scale " << scale
                                 << (selected ? " selected" : ""));
                    ProjectState state;
                    state.symbol_folder = symbols;
                    QGraphicsScene scene;
                    QGraphicsView view(&scene);
                    view.setTransform(QTransform::fromScale(scale, scale));
                    const ObjectPtr object = record_of(type, kind.fields);
                    if (stroked)
                        object->set(QStringLiteral("width"), width);
                    QGraphicsItem *item = make_item_for_object(object, state);
                    ASSERT_TRUE(item);
                    scene.addItem(item);
                    item->setSelected(selected);
                    check_reach(*item, scale, selected);
                }
            }
        }
    }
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
