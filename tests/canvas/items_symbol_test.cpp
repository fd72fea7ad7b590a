/*
 * Checks symbol pictures from the SVG text up to the item on the canvas: recolouring, painting a
 * turned box, rereading the file, picking, and dragging corners. The fixture writes small SVG
 * files into a temporary folder and points the project state at it before an item is built,
 * because the item already reads its file while being constructed. Test and item share one record,
 * so a test changes the record and then repaints or calls update_from_model() to see what the item
 * picks up. Expected coordinates follow from a record whose x and y are the centre of the box.
 */
#include "items_support.h"
#include "render/symbol_pictures.h"

#include <QFile>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <cmath>

namespace orvane::test {
namespace {

// A square filled with the placeholder colour, and one drawn in capitals.
const char *SQUARE_SVG = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">
<rect x="0" y="0" width="10" height="10" fill="#e0e0e6"/></svg>)";
// The recolouring matches the placeholder in lower case, so this file stays grey (e0, e0, e6)
// whatever colour the record has. That makes it a marker for whether a file was read again.
const char *CAPITALS_SVG = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">
<rect x="0" y="0" width="10" height="10" fill="#E0E0E6"/></svg>)";

class SymbolItemTest : public ::testing::Test
{
protected:
    QTemporaryDir folder;
    ProjectState state;

    // A fatal failure in here makes GoogleTest skip the test body, so no test runs against a
    // folder that could not be created.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        write("square", SQUARE_SVG);
        write("capitals", CAPITALS_SVG);
        // Readable text but not XML: it gets as far as a renderer, which then reports itself
        // invalid.
        write("broken", "<svg this is not xml");
        // The two bytes before the closing tag are not valid UTF-8, so loading fails before a
        // renderer is made.
        write("latin1", QByteArray("<svg fill=\"#e0e0e6\">\xe4\xfc</svg>"));
        state.symbol_folder = folder.path();
    }

    // Replaces a file of the same name, since WriteOnly truncates. The file is closed when f goes
    // out of scope, so an item built right afterwards reads the complete bytes. The ASSERT leaves
    // this helper but not the calling test.
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(folder.filePath(name + ".svg"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // x and y are the centre: the default box reaches from 70 to 130 on both axes. The colour is
    // left at the record's default, which the rebuild test below relies on being red.
    static std::shared_ptr<SymbolObject> symbol(const QString &name,
                                                int x = 100,
                                                int y = 100,
                                                int w = 60,
                                                int h = 60,
                                                int rotation = 0)
    {
        auto s = std::make_shared<SymbolObject>();
        s->symbol_name = name;
        s->x = x;
        s->y = y;
        s->width = w;
        s->height = h;
        s->rotation = rotation;
        return s;
    }
};

TEST(SymbolRecolouring, PlaceholderBecomesTheColourInLowerCase)
{
    struct Case
    {
        const char *color;
        const char *expected;
    };
    const Case cases[] = { { "red", "#ff0000" },
                           { "#00AAFF", "#00aaff" },
                           { "#123456", "#123456" } };
    // Three forms in one document: the placeholder twice in one element, the same colour in
    // capitals, and an unrelated colour. The last two must come through unchanged.
    const QString doc = QStringLiteral(
      "<g fill=\"#e0e0e6\" stroke=\"#e0e0e6\"/><g fill=\"#E0E0E6\"/><g fill=\"#222222\"/>");
    for (const Case &c : cases) {
        const QString out = recolor_svg(doc, c.color);
        const QString e = QString::fromLatin1(c.expected);
        EXPECT_EQ(out,
                  QStringLiteral("<g fill=\"%1\" stroke=\"%1\"/><g fill=\"#E0E0E6\"/>"
                                 "<g fill=\"#222222\"/>")
                    .arg(e))
          << c.color;
    }
}

TEST_F(SymbolItemTest, PaintsTheRecolouredPictureIntoItsTurnedBox)
{
    auto s = symbol("square");
    s->color = QStringLiteral("#00ff00");
    SymbolGraphicsItem item(s, state);
    ASSERT_TRUE(item.renderer);
    QImage image = render_item(item, QSize(200, 200));
    EXPECT_TRUE(pixel_is(image, 100, 100, QColor(0, 255, 0), 5));
    // Just inside the box, whose edges lie at 70; the next check at x = 66 is just outside.
    EXPECT_TRUE(pixel_is(image, 72, 72, QColor(0, 255, 0), 5));
    EXPECT_TRUE(pixel_is(image, 66, 100, QColor(128, 128, 128), 5));

    // Turned by 45 degrees the corners stick out along the axes.
    s->rotation = 45;
    // Half the diagonal is 30 * sqrt(2) = 42.4, so the point 40 left of the centre is now covered.
    // (74, 74) lies 36.8 from the centre along the diagonal, where the turned square reaches only
    // 30.
    image = render_item(item, QSize(200, 200));
    EXPECT_TRUE(pixel_is(image, 100 - 40, 100, QColor(0, 255, 0), 5));
    EXPECT_TRUE(pixel_is(image, 74, 74, QColor(128, 128, 128), 5));

    // Capital placeholders are left as they are.
    s->symbol_name = QStringLiteral("capitals");
    s->rotation = 0;
    image = render_item(item, QSize(200, 200));
    EXPECT_TRUE(pixel_is(image, 100, 100, QColor(0xe0, 0xe0, 0xe6), 5));
}

TEST_F(SymbolItemTest, RendererIsRebuiltOnlyForANewColourOrSymbol)
{
    // The file is replaced behind the item's back by one whose colour is fixed: the picture
    // shows whether the item read the file again.
    auto s = symbol("square", 25, 25, 50, 50);
    SymbolGraphicsItem item(s, state);
    const QColor red(255, 0, 0), grey(0xe0, 0xe0, 0xe6), blue(0, 0, 255);
    // Has to come after the item is built: the item holds the red picture by now, and a second
    // read would show grey.
    write("square", CAPITALS_SVG);
    EXPECT_TRUE(pixel_is(render_item(item, QSize(50, 50)), 25, 25, red, 5));
    item.update_from_model();
    s->x = 20;
    s->width = 40;
    item.update_from_model();
    EXPECT_TRUE(pixel_is(render_item(item, QSize(50, 50)), 25, 25, red, 5))
      << "moving and resizing keep the picture already read";

    // A new colour forces a read, which meets the replaced file. Grey instead of blue proves that
    // the file was read and not merely the old text recoloured.
    s->color = QStringLiteral("#0000ff");
    item.update_from_model();
    EXPECT_TRUE(pixel_is(render_item(item, QSize(50, 50)), 25, 25, grey, 5));
    EXPECT_EQ(item.last_color, QStringLiteral("#0000ff"));

    write("other", SQUARE_SVG);
    // No update_from_model() follows here, so painting itself has to notice the changed name.
    s->symbol_name = QStringLiteral("other");
    EXPECT_TRUE(pixel_is(render_item(item, QSize(50, 50)), 25, 25, blue, 5))
      << "a repaint after a new symbol reads the new file";
    EXPECT_EQ(item.last_symbol_name, QStringLiteral("other"));
}

TEST_F(SymbolItemTest, MissingFileDrawsNothingButStaysPickableAndResizable)
{
    auto s = symbol("does_not_exist");
    SymbolGraphicsItem item(s, state);
    EXPECT_FALSE(item.renderer);
    // Painted as selected, yet even the frame and the handle marks stay away while there is no
    // renderer.
    const QImage image = render_item(item, QSize(200, 200), true);
    for (int y = 0; y < 200; y += 2)
        for (int x = 0; x < 200; x += 2)
            ASSERT_EQ(image.pixel(x, y), qRgb(128, 128, 128)) << x << "," << y;
    EXPECT_TRUE(item.shape().contains(QPointF(100, 100)));
    EXPECT_EQ(item.get_handle_at(QPointF(130, 130)), "bottom_right");
    // The fixed corner is (70, 70), so the pointer at 190 gives a width of 190 - 70 = 120.
    item.move_handle(QStringLiteral("bottom_right"), 190, 190);
    EXPECT_EQ(s->width, 120);
    // Once the file appears, the next look finds it.
    write("does_not_exist", SQUARE_SVG);
    item.update_from_model();
    EXPECT_TRUE(item.renderer);
}

TEST_F(SymbolItemTest, UnreadableAndUnparsableFiles)
{
    // The message is written during construction, so the capture encloses just that.
    testing::internal::CaptureStderr();
    SymbolGraphicsItem latin1(symbol("latin1"), state);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(latin1.renderer);
    EXPECT_NE(err.find("Error loading SVG " + folder.filePath("latin1.svg").toStdString() + ": "),
              std::string::npos)
      << err;

    // A document the renderer cannot parse draws no picture, but the frame and the marks.
    SymbolGraphicsItem broken(symbol("broken"), state);
    // Fatal on failure, because the next line dereferences the renderer.
    ASSERT_TRUE(broken.renderer);
    EXPECT_FALSE(broken.renderer->isValid());
    const QImage image = render_item(broken, QSize(200, 200), true);
    EXPECT_TRUE(pixel_is(image, 100, 100, QColor(128, 128, 128), 0));
    EXPECT_TRUE(pixel_is(image, 130, 130, QColor(255, 255, 255), 10)); // handle mark
}

TEST_F(SymbolItemTest, BoundingBoxHoldsTheTurnedBoxAndTheMargin)
{
    // The margin is the handle margin, but at least the corner discs' 14 viewport pixels.
    SymbolGraphicsItem item(symbol("square", 100, 100, 60, 60, 45), state);
    const QRectF r = item.boundingRect();
    const double turned = 60 * std::sqrt(2.0);
    EXPECT_NEAR(turned, 84.85, 0.01);
    EXPECT_NEAR(r.width(), turned + 28, 1e-9);
    EXPECT_NEAR(r.height(), turned + 28, 1e-9);
    EXPECT_NEAR(r.center().x(), 100, 1e-9);
    SymbolGraphicsItem flat(symbol("square", 100, 100, 80, 40, 0), state);
    // The box spans (60, 80) to (140, 120); 14 on each side gives 46, 66 and 108 by 68. Selecting
    // raises the margin to 15.
    EXPECT_EQ(flat.boundingRect(), QRectF(46, 66, 108, 68));
    flat.setSelected(true);
    EXPECT_EQ(flat.boundingRect(), QRectF(45, 65, 110, 70));
    SymbolGraphicsItem upright(symbol("square", 100, 100, 80, 40, 90), state);
    EXPECT_NEAR(upright.boundingRect().width(), 68, 1e-9);
    EXPECT_NEAR(upright.boundingRect().height(), 108, 1e-9);
    for (double s : VIEW_SCALES) {
        SCOPED_TRACE(s);
        ScaledItem<SymbolGraphicsItem> scaled(symbol("square", 100, 100, 80, 40, 0), state, s);
        scaled.item->setSelected(true);
        // At scale 0.25 the margin is 14 / 0.25 = 56 scene units; from scale 1 upwards the 15
        // wins.
        const double p = std::max({ 15.0, 13.0 / s, 14.0 / s });
        EXPECT_EQ(scaled.item->boundingRect(), QRectF(60 - p, 80 - p, 80 + 2 * p, 40 + 2 * p));
    }
}

TEST_F(SymbolItemTest, CornerDragKeepsTheOppositeCornerAndTheRatio)
{
    auto s = symbol("square");
    SymbolGraphicsItem item(s, state);
    // Measured from the fixed corner (70, 70) the pointer is 120 across and 100 down. The larger
    // offset sets the size, so the new centre is 70 + 60 = 130.
    item.move_handle(QStringLiteral("bottom_right"), 190, 170);
    EXPECT_EQ(QRect(s->x, s->y, s->width, s->height), QRect(130, 130, 120, 120));
    EXPECT_EQ(s->x - s->width / 2, 70);
    EXPECT_EQ(state.current_symbol_size, 120);

    // Onto the anchor: the width floor.
    item.move_handle(QStringLiteral("top_left"), 190, 190);
    EXPECT_EQ(QSize(s->width, s->height), QSize(10, 10));
    // The box flips to the side of the anchor the pointer is on (here: on it, so below right).
    EXPECT_EQ(QPoint(s->x, s->y), QPoint(195, 195));

    // A 2:1 box: the larger offset in widths wins and the ratio stays.
    auto wide = symbol("square", 100, 100, 80, 40);
    SymbolGraphicsItem wide_item(wide, state);
    // From the fixed corner (60, 80) the pointer is 40 across and 60 down. In a 2:1 box 60 down
    // counts as 120 of width, which beats 40, so the box becomes 120 by 60.
    wide_item.move_handle(QStringLiteral("bottom_right"), 60 + 40, 80 + 60);
    EXPECT_EQ(QSize(wide->width, wide->height), QSize(120, 60));
    EXPECT_EQ(QPoint(wide->x, wide->y), QPoint(120, 110));

    // A name that is no corner leaves the record alone.
    item.move_handle(QStringLiteral("center"), 0, 0);
    EXPECT_EQ(s->width, 10);
}

TEST_F(SymbolItemTest, TurnedCornerDragKeepsTheTurnedAnchor)
{
    auto s = symbol("square", 200, 200, 60, 60, 90);
    SymbolGraphicsItem item(s, state);
    const QList<QPointF> before = item.turned_corners();
    // Turned a quarter clockwise, the frame's bottom right lies at the scene's bottom left.
    EXPECT_NEAR(before[3].x(), 170, 1e-9);
    EXPECT_NEAR(before[3].y(), 230, 1e-9);
    EXPECT_EQ(item.get_handle_at(QPointF(171, 229)), "bottom_right");
    // Twice the diagonal away from the fixed top left corner (230, 170), turned.
    item.move_handle(QStringLiteral("bottom_right"), 230 - 120, 170 + 120);
    EXPECT_EQ(QSize(s->width, s->height), QSize(120, 120));
    const QList<QPointF> after = item.turned_corners();
    // Half a unit of slack, since the record keeps its centre and size as whole numbers.
    EXPECT_NEAR(after[0].x(), before[0].x(), 0.5);
    EXPECT_NEAR(after[0].y(), before[0].y(), 0.5);
    EXPECT_EQ(s->rotation, 90);
}

TEST_F(SymbolItemTest, HitTestsAtEveryScale)
{
    for (double sc : VIEW_SCALES) {
        SCOPED_TRACE(sc);
        ScaledItem<SymbolGraphicsItem> s(symbol("square", 200, 200, 60, 60, 30), state, sc);
        const QList<QPointF> corners = s.item->turned_corners();
        // Handles are 13 viewport pixels wide in radius and the picking discs 14, both divided by
        // the scale to get scene units.
        const double tolerance = 13.0 / sc;
        EXPECT_EQ(s.item->get_handle_at(corners[1] + QPointF(tolerance - 0.1, 0)), "top_right");
        EXPECT_FALSE(s.item->get_handle_at(corners[1] + QPointF(tolerance + 0.1, 0)));
        // Unselected, the box picks as a whole and nothing beyond it; selected, a disc
        // around each turned corner picks too, where its handle is shown.
        EXPECT_TRUE(s.item->shape().contains(QPointF(200, 200)));
        EXPECT_FALSE(s.item->shape().contains(corners[2] + QPointF(0, 14.0 / sc - 0.3)));
        s.item->setSelected(true);
        EXPECT_TRUE(s.item->shape().contains(corners[2] + QPointF(0, 14.0 / sc - 0.3)));
        EXPECT_FALSE(s.item->shape().contains(corners[2] + QPointF(0, 14.0 / sc + 0.3)));
        // Inside the box next to a corner, where its disc overlaps the box.
        for (const QPointF &corner : corners) {
            // Five percent of the 42.4 to the centre is 2.1 units, inside even the smallest handle
            // radius of 13 / 4 = 3.25. Box and disc overlap here; under the default odd-even fill
            // of QPainterPath, simply adding both outlines would leave a hole.
            const QPointF inside = corner + (QPointF(200, 200) - corner) * 0.05;
            EXPECT_TRUE(s.item->get_handle_at(inside));
            EXPECT_TRUE(s.item->shape().contains(inside)) << inside.x() << "," << inside.y();
        }
    }
}

TEST_F(SymbolItemTest, BodyDragMovesTheCentre)
{
    auto s = symbol("square");
    SymbolGraphicsItem item(s, state);
    // Halves round to the even number: 2.5 moves by 2 and 3.5 by 4.
    item.apply_translation(2.5, 3.5);
    EXPECT_EQ(QPoint(s->x, s->y), QPoint(102, 104));
    EXPECT_EQ(QSize(s->width, s->height), QSize(60, 60));
}

} // namespace
} // namespace orvane::test
