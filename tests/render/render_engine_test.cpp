// The render engine on pixels: pass order, stroke geometry, blur regions, text boxes,
// callouts, step markers and symbols.
#include "render/render_engine.h"

#include "render/imaging.h"
#include "render/markup_rules.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane;

namespace {

// The font factory handed to the engine. Tests also call it directly to work out with text_bbox()
// where glyphs must land, so both sides have to use the same family and pixel size. The size is
// raised to at least 1 because QFont rejects pixel sizes of zero or less.
QFont test_font(int size)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(std::max(1, size));
    return f;
}

// Gives a fresh engine for each call, without a symbol folder, so nothing carries over from one
// drawing to the next. Symbol tests build their own engine with a folder instead.
RenderEngine engine()
{
    return RenderEngine(test_font);
}

// The default grey has three equal channels of 128, far from the pure colours the tests draw with,
// so an untouched pixel can be recognised by exact comparison.
QImage plain(int w, int h, QColor c = QColor(128, 128, 128))
{
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(c);
    return img;
}

// Fills the picture from a seeded generator, so two calls with the same arguments give the same
// pixels. Neighbouring pixels differ almost everywhere, which makes a blur or a misplaced write
// visible where a plain area would hide it.
QImage noisy(int w, int h, quint32 seed = 1)
{
    QRandomGenerator rng(seed);
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar *p = img.scanLine(y);
        for (int x = 0; x < w * 3; ++x)
            p[x] = uchar(rng.bounded(256));
    }
    return img;
}

// Builds the object map the engine reads. The corner coordinates describe the outer box: the
// stroke of the given width lies inside it, so with x1 = 40 and width 5 the left side covers
// columns 40 to 44.
QVariantMap rect(int x1,
                 int y1,
                 int x2,
                 int y2,
                 int width,
                 const char *color = "red",
                 const char *style = "solid")
{
    return { { "type", "rectangle" },
             { "color", color },
             { "line_style", style },
             { "x1", x1 },
             { "y1", y1 },
             { "x2", x2 },
             { "y2", y2 },
             { "width", width } };
}

QVariantMap arrow(int x1, int y1, int x2, int y2, int width, const char *color = "red")
{
    return { { "type", "arrow" }, { "color", color }, { "line_style", "solid" },
             { "x1", x1 },        { "y1", y1 },       { "x2", x2 },
             { "y2", y2 },        { "width", width } };
}

// Here x and y are the text's origin, not the corner of its background box, which reaches further
// out by a padding. Style entries are all present but switched off, so a test changes just the one
// it is about.
QVariantMap text_obj(int x,
                     int y,
                     const QString &text,
                     int size,
                     const char *color = "#0000ff",
                     const char *bg = "none",
                     bool border = false)
{
    return { { "type", "text" }, { "color", color },      { "x", x },
             { "y", y },         { "text", text },        { "size", size },
             { "bg_color", bg }, { "bg_border", border }, { "font_family", "Arial" },
             { "bold", false },  { "underline", false },  { "shadow", false } };
}

// The second corner is exclusive: x from 10 to 40 covers 30 columns, 10 to 39. The colour has no
// influence on the mosaic the tests expect.
QVariantMap blur(int x1, int y1, int x2, int y2)
{
    return { { "type", "blur" }, { "color", "red" }, { "x1", x1 },
             { "y1", y1 },       { "x2", x2 },       { "y2", y2 } };
}

// Tolerates smoothed edges. For red laid over the grey of 128, the red channel passes 200 from a
// coverage of about 57 percent (128 + 127 * 0.57), and green and blue are then already below 70; a
// pixel covered by half does not count.
bool is_red(QColor c)
{
    return c.red() > 200 && c.green() < 70 && c.blue() < 70;
}

// Distance of a pixel's colour from a reference, largest channel difference.
int colour_distance(QColor a, QColor b)
{
    return std::max({ std::abs(a.red() - b.red()),
                      std::abs(a.green() - b.green()),
                      std::abs(a.blue() - b.blue()) });
}

// Global because a Qt message handler is a bare function pointer and cannot carry a pointer to the
// capturing object.
QStringList g_messages;

// Keeps the text and drops the severity, so warnings and debug lines are counted alike. While it
// is installed, nothing is passed on to the previous handler.
void capture_message(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    g_messages << msg;
}

// Collects console lines while alive.
class MessageCapture
{
public:
    // Starts from an empty list so that lines from an earlier capture are not counted again. The
    // list is shared, so a second capture created while one is alive would also empty the first
    // one's lines.
    MessageCapture()
    {
        g_messages.clear();
        previous_ = qInstallMessageHandler(capture_message);
    }
    // Puts the former handler back even when a failed ASSERT leaves the test early, so later tests
    // report to the console as before.
    ~MessageCapture() { qInstallMessageHandler(previous_); }
    int count_starting_with(const QString &prefix) const
    {
        int n = 0;
        for (const QString &m : g_messages)
            n += m.startsWith(prefix);
        return n;
    }

private:
    QtMessageHandler previous_;
};

} // namespace

// ---- Passes and dispatch ----

TEST(DrawAllObjects, EmptyOrUnknownListLeavesTheImageIdentical)
{
    const QImage src = noisy(50, 40);
    const QList<QList<QVariantMap>> lists = {
        {},
        { { { "type", "hologram" }, { "x1", 0 } } },
    };
    for (const auto &objects : lists)
        EXPECT_EQ(engine().draw_all_objects(src, objects), src);
}

// The reference must be a deep copy(). A plain assignment would share the pixel buffer, and a
// write going straight into that buffer would change both images and leave them equal.
TEST(DrawAllObjects, DrawsOnACopyAndLeavesTheCallersImageAlone)
{
    const QImage src = plain(80, 60);
    const QImage before = src.copy();
    const QImage out = engine().draw_all_objects(src, { rect(10, 10, 60, 50, 4) });
    EXPECT_EQ(src, before);
    EXPECT_EQ(out.format(), QImage::Format_RGB888);
    EXPECT_TRUE(is_red(out.pixelColor(11, 30)));
}

TEST(DrawAllObjects, UnknownKindIsSkippedAndTheOthersDrawn)
{
    const QImage src = plain(80, 60);
    const QImage with_unknown = engine().draw_all_objects(
      src, { { { "type", "hologram" }, { "color", "blue" } }, rect(10, 10, 60, 50, 4) });
    EXPECT_EQ(with_unknown, engine().draw_all_objects(src, { rect(10, 10, 60, 50, 4) }));
    // Without this check the comparison above would also hold if the unknown entry had stopped the
    // drawing in both pictures or no rectangle were drawn at all.
    EXPECT_NE(with_unknown, src);
}

// Takes a complete object, removes one entry and expects an exception. A missing "type" is an
// error too, unlike a type that is present but unknown, which is skipped.
TEST(DrawAllObjects, MissingRequiredEntryIsAnError)
{
    struct Case
    {
        QVariantMap obj;
        const char *drop;
    };
    const Case cases[] = {
        { arrow(1, 1, 20, 20, 3), "x1" },
        { rect(1, 1, 20, 20, 3), "width" },
        { text_obj(5, 5, "a", 12), "size" },
        { text_obj(5, 5, "a", 12), "color" },
        { blur(1, 1, 20, 20), "y2" },
        { { { "type", "step" }, { "cx", 10 }, { "cy", 10 }, { "r", 5 }, { "color", "red" } },
          "color" },
        { { { "type", "circle" },
            { "cx", 10 },
            { "cy", 10 },
            { "r", 5 },
            { "width", 2 },
            { "color", "red" } },
          "r" },
        { { { "type", "symbol" }, { "x", 10 }, { "y", 10 }, { "width", 5 }, { "height", 5 } },
          "height" },
        { rect(1, 1, 20, 20, 3), "type" },
    };
    const QImage src = plain(40, 40);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.drop);
        QVariantMap obj = c.obj;
        // Fails if the entry was not in the map to begin with; a misspelt key would otherwise
        // leave the object complete and test nothing.
        ASSERT_TRUE(obj.remove(QString::fromLatin1(c.drop)));
        EXPECT_THROW(engine().draw_all_objects(src, { obj }), std::runtime_error);
    }
    EXPECT_EQ(src, plain(40, 40));
}

// An object's own colour has to be one that can be parsed. An unknown background name on a text
// box is treated more leniently: there the fill is just left out.
TEST(DrawAllObjects, UnknownColourIsAnError)
{
    EXPECT_THROW(engine().draw_all_objects(plain(40, 40), { rect(1, 1, 20, 20, 3, "nocolour") }),
                 std::runtime_error);
}

// Compares pixel by pixel with the source and requires each changed pixel to lie in the measured
// text box. Smoothed glyph edges may spill one pixel to the left and above, and onto the right and
// bottom coordinates themselves.
TEST(DrawAllObjects, TextOnlyListChangesOnlyThePixelsUnderTheGlyphs)
{
    const QImage src = plain(200, 100);
    const QVariantMap t = text_obj(20, 30, QStringLiteral("Hallo Welt"), 28);
    const QImage out = engine().draw_all_objects(src, { t });
    const TextBox box = text_bbox(test_font(28), QStringLiteral("Hallo Welt"), QPoint(20, 30));
    int changed = 0;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            if (out.pixel(x, y) == src.pixel(x, y))
                continue;
            ++changed;
            EXPECT_TRUE(x >= box.left - 1 && x <= box.right && y >= box.top - 1 && y <= box.bottom)
              << x << "," << y;
        }
    // A picture without any text would pass the loop above, so a minimum amount of ink is required
    // as well.
    EXPECT_GT(changed, 100);
}

// Text is drawn after rectangles regardless of list position. The band's box is 80 pixels high and
// its stroke 40 wide on each side, so top and bottom strokes meet at y = 50 and leave no hole: the
// letters have solid red behind them wherever they lie.
TEST(DrawAllObjects, TextLiesAboveRectanglesWhateverTheListOrder)
{
    const QImage src = plain(200, 100);
    const QVariantMap band = rect(10, 10, 190, 90, 40); // a wide red band under the text
    const QVariantMap t = text_obj(30, 25, QStringLiteral("HH"), 30);
    const QImage text_first = engine().draw_all_objects(src, { t, band });
    const QImage text_last = engine().draw_all_objects(src, { band, t });
    EXPECT_EQ(text_first, text_last);
    int blue = 0;
    for (int y = 25; y < 60; ++y)
        for (int x = 30; x < 80; ++x)
            blue += text_first.pixelColor(x, y) == QColor(0, 0, 255);
    // Equal pictures could also mean that the band hid the text both times; pure blue pixels show
    // that the letters are on top.
    EXPECT_GT(blue, 30);
}

// Within one kind of object the list order decides. The shafts cross at (100, 50), well inside
// both 8-pixel strokes, so the pixel there has the upper arrow's exact colour with no smoothing
// mixed in.
TEST(DrawAllObjects, LaterOfTwoOverlappingArrowsLiesOnTop)
{
    const QImage src = plain(200, 150);
    const QVariantMap a = arrow(20, 50, 180, 50, 8, "red");
    const QVariantMap b = arrow(100, 10, 100, 140, 8, "#0000ff");
    EXPECT_EQ(engine().draw_all_objects(src, { a, b }).pixelColor(100, 50), QColor(0, 0, 255));
    EXPECT_EQ(engine().draw_all_objects(src, { b, a }).pixelColor(100, 50), QColor(255, 0, 0));
}

// Blur regions are applied before shapes are drawn, whichever comes first in the list; otherwise
// the frame, which lies entirely inside the region, would be averaged into the blocks.
TEST(DrawAllObjects, RectangleAcrossABlurRegionStaysSharp)
{
    const QImage src = noisy(160, 120);
    const QVariantMap region = blur(20, 20, 140, 100);
    const QVariantMap frame = rect(40, 40, 120, 80, 4);
    const QImage before = engine().draw_all_objects(src, { frame, region });
    const QImage after = engine().draw_all_objects(src, { region, frame });
    EXPECT_EQ(before, after);
    // The frame's left side covers columns 40 to 43. The two middle ones are compared because they
    // keep the exact colour, while the outer ones may be mixed with the background.
    for (int y = 45; y < 75; ++y) {
        EXPECT_EQ(before.pixelColor(41, y), QColor(255, 0, 0)) << y;
        EXPECT_EQ(before.pixelColor(42, y), QColor(255, 0, 0)) << y;
    }
    // The region itself is pixelated: away from the stroke, neighbours share a block.
    EXPECT_EQ(before.pixel(24, 24), before.pixel(25, 25));
    // Confirms that the two pixels differ in the source, so their equality in the result comes
    // from the blur and not from the noise.
    EXPECT_NE(src.pixel(24, 24), src.pixel(25, 25));
}

// The box runs from -30 to 30 and from -30 to 20, so with width 6 the visible parts are the right
// side in columns 24 to 29 and the bottom side in rows 14 to 19. The left and top sides are
// outside, and no line may appear along the image edge in their place.
TEST(DrawAllObjects, ShapesBeyondTheImageAreCutAtItsEdge)
{
    const QImage src = plain(60, 40);
    const QImage out = engine().draw_all_objects(src, { rect(-30, -30, 30, 20, 6) });
    EXPECT_TRUE(is_red(out.pixelColor(27, 5)));
    EXPECT_TRUE(is_red(out.pixelColor(5, 16)));
    EXPECT_EQ(out.pixelColor(10, 5), QColor(128, 128, 128));
}

// ---- Strokes ----

TEST(Strokes, RectangleOutlineLiesInsideItsBoxInEveryStyle)
{
    struct Case
    {
        const char *style;
        int first_full, last_full; // image columns fully covered on the left side
    };
    // Box left edge at image x = 40, width 5.
    const Case cases[] = { { "solid", 40, 44 }, { "dash", 40, 44 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        const QImage out =
          engine().draw_all_objects(plain(300, 240), { rect(40, 40, 240, 190, 5, "red", c.style) });
        const int y = 50; // on a drawn piece of the dashed left side (starts at the bottom)
        // The left side is drawn upwards from y = 190. The middle of row 176 is 13.5 pixels from
        // that corner, inside the first dash of 20, so the dashed stroke can be measured at full
        // width there.
        const int row = c.style == std::string("dash") ? 176 : y;
        for (int x = c.first_full; x <= c.last_full; ++x)
            EXPECT_TRUE(is_red(out.pixelColor(x, row))) << "x=" << x;
        // The column next to the stroke may be tinted by smoothing but must not count as red; four
        // columns away the background has to be exactly as it was.
        EXPECT_FALSE(is_red(out.pixelColor(c.first_full - 1, row)));
        EXPECT_FALSE(is_red(out.pixelColor(c.last_full + 1, row)));
        // Beyond the stroke and its smoothing the image is untouched.
        EXPECT_EQ(out.pixelColor(c.first_full - 4, row), QColor(128, 128, 128));
        EXPECT_EQ(out.pixelColor(c.last_full + 4, row), QColor(128, 128, 128));
    }
}

// Each side starts its own pattern. Top and right side together are 350 pixels, 10.5 periods of
// 33.3, so a pattern running on around the corners would reach the bottom side half a period late
// and put gaps where dashes are expected.
TEST(Strokes, DashedRectangleStartsEachSideWithADrawnPieceAtItsFirstCorner)
{
    // width 5: dashes of 20 image pixels, gaps of 13.3.
    const int left = 40, top = 40, right = 240, bottom = 190;
    const QImage out = engine().draw_all_objects(
      plain(300, 240), { rect(left, top, right, bottom, 5, "red", "dash") });
    struct Side
    {
        const char *name;
        QPoint corner;
        QPoint dir;
    };
    const Side sides[] = { { "top", { left, top }, { 1, 0 } },
                           { "right", { right, top }, { 0, 1 } },
                           { "bottom", { right, bottom }, { -1, 0 } },
                           { "left", { left, bottom }, { 0, -1 } } };
    for (const Side &s : sides) {
        SCOPED_TRACE(s.name);
        // Pixel on the stroke (which lies inside the box) at distance t from the corner.
        auto at = [&](int t) {
            // The sides are walked clockwise, so turning the direction by a quarter gives the
            // inward normal: (1, 0) along the top becomes (0, 1), downwards. Going 2.5 along it
            // reaches the middle of the 5-pixel stroke. For the top side and t = 5 this is (45.5,
            // 42.5), pixel (45, 42).
            const QPointF inward(-s.dir.y(), s.dir.x());
            const QPointF p = QPointF(s.corner) + QPointF(s.dir) * (t + 0.5) + inward * 2.5;
            return out.pixelColor(int(std::floor(p.x())), int(std::floor(p.y())));
        };
        // The first 5 pixels are skipped because the neighbouring side's stroke covers the corner
        // there. The range ends before 20, and the next loop stays within the gap from 20 to 33.3,
        // so smoothed dash ends are not sampled.
        for (int t = 5; t <= 17; ++t)
            EXPECT_TRUE(is_red(at(t))) << "t=" << t;
        for (int t = 23; t <= 30; ++t)
            EXPECT_EQ(at(t), QColor(128, 128, 128)) << "t=" << t;
    }
}

// The head is five times the width long but at least 28 pixels: widths 3 and 5 give 28, width 6
// gives 30 and width 10 gives 50. The edges open at 22 degrees to the shaft, so the base lies head
// length * cos(22°) behind the tip.
TEST(Strokes, ArrowHeadLengthFollowsTheWidth)
{
    struct Case
    {
        int width;
        double head_len;
    };
    const Case cases[] = { { 3, 28 }, { 5, 28 }, { 6, 30 }, { 10, 50 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        const QImage out =
          engine().draw_all_objects(plain(300, 200), { arrow(40, 100, 240, 100, c.width) });
        // 8 pixels below the shaft's axis only the head is drawn; its base is the leftmost.
        int leftmost = -1;
        // Row 108 misses even the widest shaft, which reaches 5 pixels below the axis, yet crosses
        // the smallest head, which reaches 28 * sin(22°) = 10.5. If no red is found, leftmost
        // stays -1 and the comparison below fails.
        for (int x = 0; x < 300 && leftmost < 0; ++x)
            if (is_red(out.pixelColor(x, 108)))
                leftmost = x;
        // For width 3 the base is expected at 240 - 26.0 = 214.0, for width 10 at 240 - 46.4 =
        // 193.6. The tolerance covers smoothing and whole-pixel sampling.
        EXPECT_NEAR(leftmost, 240 - c.head_len * std::cos(22 * M_PI / 180), 1.5);
        EXPECT_FALSE(is_red(out.pixelColor(243, 100))); // the tip ends at x2
        EXPECT_TRUE(is_red(out.pixelColor(236, 100)));
    }
}

// Two equal ends give no direction, so the engine has to fall back on one: to the right, as for a
// horizontal arrow.
TEST(Strokes, ArrowWithCoincidentEndsPointsRight)
{
    const QImage out = engine().draw_all_objects(plain(200, 200), { arrow(100, 100, 100, 100, 5) });
    // Head of 28 pixels to the left of the tip, nothing to its right.
    EXPECT_TRUE(is_red(out.pixelColor(80, 100)));
    // The base is 26 pixels behind the tip, at x = 74. In column 78 the head reaches about 9
    // pixels to either side of the axis, so rows 92 and 107 are both inside it, while column 70
    // lies beyond the base and stays grey because there is no shaft.
    EXPECT_TRUE(is_red(out.pixelColor(78, 92)));
    EXPECT_TRUE(is_red(out.pixelColor(78, 107)));
    EXPECT_EQ(out.pixelColor(104, 100), QColor(128, 128, 128));
    EXPECT_EQ(out.pixelColor(70, 100), QColor(128, 128, 128));
    EXPECT_EQ(out.pixelColor(100, 80), QColor(128, 128, 128));
}

// Adds up the darkness of one column across the line. The sum measures the line's width however
// the ink is spread over rows: two rows at 0.5 count the same as one at 1.0.
TEST(Strokes, WidthOneLineComesOutAboutOnePixelWide)
{
    const QImage out = engine().draw_all_objects(plain(120, 100, Qt::white),
                                                 { { { "type", "line" },
                                                     { "color", "black" },
                                                     { "x1", 10 },
                                                     { "y1", 50 },
                                                     { "x2", 110 },
                                                     { "y2", 50 },
                                                     { "width", 1 } } });
    double ink = 0;
    double darkest = 0;
    for (int y = 0; y < 100; ++y) {
        const double d = (255 - out.pixelColor(60, y).red()) / 255.0;
        // The line is centred on y = 50, the border between rows 49 and 50, so these two take the
        // ink. Rows up to 46 and from 54 on must be exactly white.
        if (std::abs(y - 50) > 3) {
            EXPECT_EQ(d, 0.0) << y;
        } else if (y < 49 || y > 50) {
            EXPECT_LT(d, 0.05) << y; // only the filter's faint ringing
        }
        ink += d;
        darkest = std::max(darkest, d);
    }
    EXPECT_NEAR(ink, 1.0, 0.25);
    // A line snapped to the pixel grid would put its whole ink into one row and come close to 1.0
    // here.
    EXPECT_LT(darkest, 0.9); // smoothed over two rows
}

TEST(Strokes, DashedCircleRingLiesInsideItsRadius)
{
    const QImage out = engine().draw_all_objects(plain(200, 200),
                                                 { { { "type", "circle" },
                                                     { "color", "red" },
                                                     { "line_style", "dot" },
                                                     { "cx", 100 },
                                                     { "cy", 100 },
                                                     { "r", 60 },
                                                     { "width", 6 } } });
    // The pattern starts drawn at the rightmost point, on the ring between radius 54 and 60;
    // the centre and the outside stay untouched.
    EXPECT_TRUE(is_red(out.pixelColor(157, 101)));
    // Column 157 is about 57.5 pixels from the centre, in the middle of the ring; column 164 is
    // more than 4 pixels beyond the radius.
    EXPECT_EQ(out.pixelColor(164, 101), QColor(128, 128, 128));
    EXPECT_EQ(out.pixelColor(100, 100), QColor(128, 128, 128));
    int red = 0, grey = 0;
    // Samples the middle of the ring once per degree. Its circumference is about 358 pixels, so
    // the samples are roughly one pixel apart, and both dots and gaps have to turn up often. A
    // solid ring would give no grey, a missing one no red.
    for (int i = 0; i < 360; ++i) {
        const double t = i * M_PI / 180;
        const QColor c = out.pixelColor(int(100 + 57 * std::cos(t)), int(100 + 57 * std::sin(t)));
        red += is_red(c);
        grey += c == QColor(128, 128, 128);
    }
    EXPECT_GT(red, 60);
    EXPECT_GT(grey, 60);
}

TEST(Dimension, LabelSitsAboveAHorizontalLineAndDegenerateDimensionDrawsNothing)
{
    // Builds a horizontal dimension starting at (40, 100), so an x2 of 40 gives one of zero
    // length.
    auto dim = [](int x2, const char *text) {
        return QVariantMap{ { "type", "dimension" },
                            { "color", "#0000ff" },
                            { "line_style", "solid" },
                            { "x1", 40 },
                            { "y1", 100 },
                            { "x2", x2 },
                            { "y2", 100 },
                            { "text", text },
                            { "width", 2 },
                            { "size", 24 } };
    };
    const QImage src = plain(300, 200);
    // With no length there is no direction for line or label, so not even the text is drawn.
    // Further down, a label of blanks counts as no label at all.
    EXPECT_EQ(engine().draw_all_objects(src, { dim(40, "123") }), src);
    EXPECT_EQ(engine().draw_all_objects(src, { dim(240, "   ") }),
              engine().draw_all_objects(src, { dim(240, "") }));

    const QImage out = engine().draw_all_objects(src, { dim(240, "123") });
    double sx = 0;
    int n = 0, lowest = 0;
    // Stops above the line at y = 100 so that its own pixels do not enter the average. The mean
    // column of the remaining ink must be the middle of the line, (40 + 240) / 2 = 140.
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 300; ++x)
            if (colour_distance(out.pixelColor(x, y), QColor(128, 128, 128)) > 60) {
                sx += x;
                ++n;
                lowest = std::max(lowest, y);
            }
    // Has to stop the test, since the average below divides by n.
    ASSERT_GT(n, 30);
    EXPECT_NEAR(sx / n, 140, 2.0);
    // Label box centre at half the text height plus the 2-pixel gap above the line.
    EXPECT_GE(lowest, 95);
    EXPECT_LE(lowest, 99);
}

// ---- Blur regions ----

TEST(Blur, RegionBecomesBlocksOfAtLeastTheCellSize)
{
    // The width of 30 is split into two equal blocks with the border at x = 25, and the height of
    // 11 is too small for a second row. Each pixel is compared with the top left one of its block.
    const QImage src = noisy(60, 40);
    const QImage out = engine().draw_all_objects(src, { blur(10, 10, 40, 21) });
    // 30 x 11 pixels: 2 x 1 blocks of 15 x 11.
    for (int y = 10; y < 21; ++y)
        for (int x = 10; x < 40; ++x)
            ASSERT_EQ(out.pixel(x, y), out.pixel(x < 25 ? 10 : 25, 10)) << x << "," << y;
    // Noise averages differently in each half, so equal values here would mean that the region had
    // become one single block.
    EXPECT_NE(out.pixel(10, 10), out.pixel(25, 10));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            if (x < 10 || x >= 40 || y < 10 || y >= 21) {
                ASSERT_EQ(out.pixel(x, y), src.pixel(x, y)) << x << "," << y;
            }
}

// Corners may be given in any order. A region wholly outside the image, or one without width, must
// change nothing and must not raise an error.
TEST(Blur, CornerOrderAndImageEdgesAreHandled)
{
    const QImage src = noisy(60, 40);
    const RenderEngine e = engine();
    EXPECT_EQ(e.draw_all_objects(src, { blur(40, 21, 10, 10) }),
              e.draw_all_objects(src, { blur(10, 10, 40, 21) }));
    EXPECT_EQ(e.draw_all_objects(src, { blur(70, 50, 90, 60) }), src);
    EXPECT_EQ(e.draw_all_objects(src, { blur(10, 10, 10, 30) }), src);
    // Half outside: only the part inside (10 x 10 at the corner) becomes one block.
    const QImage out = e.draw_all_objects(src, { blur(50, 30, 80, 50) });
    for (int y = 30; y < 40; ++y)
        for (int x = 50; x < 60; ++x)
            ASSERT_EQ(out.pixel(x, y), out.pixel(50, 30));
    EXPECT_EQ(out.pixel(49, 35), src.pixel(49, 35));
    EXPECT_EQ(out.pixel(55, 29), src.pixel(55, 29));
}

// The region is 78 x 53 pixels, 83 - 5 by 60 - 7. Cutting it out first and passing it to
// pixelate() must give what the engine draws in place; if the two drifted apart, a saved picture
// would differ from its preview.
TEST(Blur, RendererAndPreviewRoutineGiveTheSameMosaic)
{
    const QImage src = noisy(90, 70);
    const QImage out = engine().draw_all_objects(src, { blur(5, 7, 83, 60) });
    EXPECT_EQ(out.copy(5, 7, 78, 53), pixelate(src.copy(5, 7, 78, 53)));
}

// ---- Text boxes and callouts ----

TEST(TextBox, SemiDarkBoxMakesEachPixel95Of255)
{
    // Each channel keeps 95/255 of its value, rounded: 200 becomes 74.5 and so 75, 100 becomes 37,
    // and 50 becomes 18.6 and so 19.
    const QImage src = plain(200, 100, QColor(200, 100, 50));
    const QImage out = engine().draw_all_objects(
      src, { text_obj(40, 30, QStringLiteral("Hi"), 20, "red", "semi_dark") });
    const TextBox b = text_bbox(test_font(20), QStringLiteral("Hi"), QPoint(40, 30));
    const QColor dark(75, 37, 19);
    // At size 20 the box extends the text box by 8 pixels at the sides and 5 above and below, with
    // the far edges included. The first three points are its corners, so a rounded or smoothed
    // corner would fail; the points outside are just one pixel further.
    const QPoint inside[] = { { b.left - 8, b.top - 5 },
                              { b.right + 8, b.bottom + 5 },
                              { b.left - 8, b.bottom + 5 },
                              { b.left - 2, b.top } };
    for (QPoint p : inside)
        EXPECT_EQ(out.pixelColor(p), dark) << p.x() << "," << p.y();
    const QPoint outside[] = { { b.left - 9, b.top },
                               { b.right + 9, b.top },
                               { b.left, b.top - 6 },
                               { b.left, b.bottom + 6 } };
    for (QPoint p : outside)
        EXPECT_EQ(out.pixelColor(p), QColor(200, 100, 50)) << p.x() << "," << p.y();
    // Pure red inside the box shows that the text is drawn over the dark fill; under it, the red
    // would be dimmed to 95.
    int red = 0;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x)
            red += out.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_GT(red, 10);
}

// The frame takes up the two outermost pixel rows and columns of the box, and the fill starts at
// the third. It is white on a dark box and black on the others, including a background name that
// is not known.
TEST(TextBox, FramesLieTwoPixelsInsideTheBox)
{
    struct Case
    {
        const char *bg;
        QColor frame;
        QColor fill;
    };
    const QColor base(200, 100, 50);
    const Case cases[] = {
        { "semi_dark", Qt::white, QColor(75, 37, 19) },
        { "white", Qt::black, Qt::white },
        { "semi_light", Qt::black, QColor(235, 197, 179) },
        { "plaid", Qt::black, base }, // only the frame is visible
    };
    const TextBox b = text_bbox(test_font(20), QStringLiteral("Hi"), QPoint(40, 30));
    const int left = b.left - 8, top = b.top - 5, right = b.right + 8, bottom = b.bottom + 5;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bg);
        const QImage out = engine().draw_all_objects(
          plain(200, 100, base), { text_obj(40, 30, QStringLiteral("Hi"), 20, "red", c.bg, true) });
        for (int d : { 0, 1 }) {
            // The sample points are kept in the padding around the text, so no glyph can cover the
            // frame or fill being compared.
            EXPECT_EQ(out.pixelColor(left + d, top + 10), c.frame);
            EXPECT_EQ(out.pixelColor(right - d, top + 10), c.frame);
            EXPECT_EQ(out.pixelColor(left + 10, top + d), c.frame);
            EXPECT_EQ(out.pixelColor(left + 10, bottom - d), c.frame);
        }
        EXPECT_EQ(out.pixelColor(left + 2, top + 10), c.fill);
        EXPECT_EQ(out.pixelColor(left + 10, bottom - 2), c.fill);
        EXPECT_EQ(out.pixelColor(left - 1, top + 10), base);
    }
    // No box at all without a background, whatever the frame flag says.
    const QImage none = engine().draw_all_objects(
      plain(200, 100, base), { text_obj(40, 30, QStringLiteral("Hi"), 20, "red", "none", true) });
    EXPECT_EQ(none.pixelColor(left, top + 10), base);
}

TEST(TextBox, TwoLinesShareOneBoxAndEveryStyleShows)
{
    const QImage src = plain(220, 160, QColor(200, 100, 50));
    QVariantMap two = text_obj(30, 20, QStringLiteral("Erste\nZweite"), 24, "red", "white");
    const QImage out = engine().draw_all_objects(src, { two });
    const QFont f = test_font(24);
    const TextBox b = text_bbox(f, QStringLiteral("Erste\nZweite"), QPoint(30, 20));
    // Between the lines the box is one white area.
    const int gap_y = 20 + line_pitch(f) - 1;
    EXPECT_EQ(out.pixelColor(b.left - 4, gap_y), QColor(Qt::white));
    EXPECT_EQ(out.pixelColor(b.left - 4, b.bottom + 4), QColor(Qt::white));
    EXPECT_GT(b.bottom - b.top, line_pitch(f));

    // Each style the user picks changes the picture, as it does on the canvas.
    const std::pair<const char *, QVariant> styles[] = { { "bold", true },
                                                         { "underline", true },
                                                         { "shadow", true },
                                                         { "font_family", "Courier New" } };
    for (const auto &[field, value] : styles) {
        SCOPED_TRACE(field);
        // Starts from the unstyled object each time, so a style that has no effect cannot hide
        // behind the one tried before it.
        QVariantMap styled = two;
        styled[QString::fromLatin1(field)] = value;
        EXPECT_NE(engine().draw_all_objects(src, { styled }), out);
    }
}

TEST(TextStyles, ShadowIsTheTextAgainOffsetInTranslucentBlack)
{
    const QImage src = plain(220, 120, QColor(255, 255, 255));
    QVariantMap t = text_obj(30, 20, QStringLiteral("I"), 60, "#ffffff");
    t["shadow"] = true;
    // White text on white: only the shadow shows, offset by 3 (5 % of 60) right and down.
    const QImage out = engine().draw_all_objects(src, { t });
    const TextBox b = text_bbox(test_font(60), QStringLiteral("I"), QPoint(30, 20));
    const int mid_y = (b.top + b.bottom) / 2;
    // The shadow sticks out by three columns at the right; the middle one is free of smoothing
    // from either edge.
    const QColor shade = out.pixelColor(b.right + 1, mid_y);
    EXPECT_LT(shade.red(), 120);
    EXPECT_GT(shade.red(), 60); // alpha 180 of black over white leaves about 75
    EXPECT_EQ(out.pixelColor(b.left - 2, mid_y), QColor(Qt::white));
}

// The box's centre moves with the length and number of lines of the text. Two quite different
// texts are tried so that a leader aimed at the fixed origin (100, 100) could not pass for one
// aimed at the centre.
TEST(Callout, LeaderLineAimsAtTheCentreOfTheDrawnBox)
{
    auto callout = [](const QString &text, const char *bg, bool border) {
        return QVariantMap{ { "type", "callout" },  { "color", "#00ff00" }, { "x", 100 },
                            { "y", 100 },           { "target_x", 20 },     { "target_y", 250 },
                            { "text", text },       { "size", 20 },         { "bg_color", bg },
                            { "bg_border", border } };
    };
    const QImage src = plain(400, 300);
    for (const QString &text :
         { QStringLiteral("Hi"), QStringLiteral("Ein langer Hinweis\nmit zwei Zeilen") }) {
        SCOPED_TRACE(text.toStdString());
        const QImage out = engine().draw_all_objects(src, { callout(text, "white", true) });
        const QRect box = background_box(text_bbox(test_font(20), text, QPoint(100, 100)), 20);
        // The drawn box: black frame at its corners, white inside.
        EXPECT_EQ(out.pixelColor(box.topLeft()), QColor(Qt::black));
        EXPECT_EQ(out.pixelColor(box.bottomRight()), QColor(Qt::black));
        EXPECT_EQ(out.pixelColor(box.left() + 3, box.top() + 3), QColor(Qt::white));
        // The leader runs from the target towards the box's centre and shows up to its edge,
        // antialiased: on its middle line at least two thirds green over the grey.
        const auto on_leader = [&](int x, int y) {
            const QColor c = out.pixelColor(x, y);
            // In numbers, green has to be at least 128 + 84 = 212, and red and blue at most 43.
            return c.green() >= 128 + (255 - 128) * 2 / 3 && c.red() <= 128 / 3 + 1 &&
                   c.blue() <= 128 / 3 + 1;
        };
        const QPointF target(20, 250);
        // Goes through QRectF because QRect::center() returns whole pixels, which would tilt the
        // expected direction slightly.
        const QPointF centre = QRectF(box.left(), box.top(), box.width(), box.height()).center();
        const QPointF dir =
          (centre - target) / std::hypot(centre.x() - target.x(), centre.y() - target.y());
        const QPointF start = target + dir * 3;
        EXPECT_TRUE(on_leader(int(start.x()), int(start.y())));
        double t = 0;
        QPointF p = target;
        // Walks from the target in half-pixel steps until the point enters the box. The limit of
        // 1000 ends the loop if the direction should miss the box.
        while (!box.contains(p.toPoint()) && t < 1000) {
            t += 0.5;
            p = target + dir * t;
        }
        // Goes back four pixels from the point of entry, so the sample is on the leader and not on
        // the black frame.
        const QPointF outside = target + dir * (t - 4);
        EXPECT_TRUE(on_leader(int(outside.x()), int(outside.y())));
        // Its slanted edges are smoothed: pixels part green, part grey, beside it.
        int partial = 0;
        // This area around the target holds just the leader, well below the box, so smoothed
        // letters or frame edges are not counted.
        for (int y = 200; y < 250; ++y)
            for (int x = 0; x < 100; ++x) {
                const QColor c = out.pixelColor(x, y);
                partial += c.green() > 140 && c.green() < 240 && c.red() > 10 && c.red() < 120;
            }
        EXPECT_GT(partial, 20);
    }
}

// ---- Step markers ----

TEST(Step, LabelColourFollowsTheDiscsBrightness)
{
    // The label is white on dark and medium discs and black on bright ones. Red and middle grey
    // still get white; yellow, which is much brighter, gets black.
    struct Case
    {
        const char *color;
        QColor label;
    };
    const Case cases[] = { { "red", Qt::white },
                           { "#ffff00", Qt::black },
                           { "#808080", Qt::white } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.color);
        const QImage out = engine().draw_all_objects(plain(120, 120, QColor(0, 128, 255)),
                                                     { { { "type", "step" },
                                                         { "color", c.color },
                                                         { "cx", 60 },
                                                         { "cy", 60 },
                                                         { "r", 35 },
                                                         { "text", "8" },
                                                         { "size", 40 } } });
        const QColor disc = parse_color(QString::fromLatin1(c.color));
        // Label pixels: inside the disc, clearly away from the disc colour.
        int label = 0, matching = 0;
        double cx = 0, cy = 0;
        for (int y = 30; y < 90; ++y)
            for (int x = 30; x < 90; ++x) {
                const QColor px = out.pixelColor(x, y);
                // Skips the rim, where the disc of radius 35 blends into the background. The
                // distance of 100 also works for the grey disc, whose white label is 127 away from
                // it.
                if (std::hypot(x + 0.5 - 60, y + 0.5 - 60) > 32 || colour_distance(px, disc) < 100)
                    continue;
                ++label;
                matching += colour_distance(px, c.label) < 30;
                cx += x;
                cy += y;
            }
        ASSERT_GT(label, 40);
        // Smoothed glyph edges lie between disc and label colour, so more than half, not all, of
        // the pixels have to match closely.
        EXPECT_GT(matching, label / 2);
        // The ink's centre lies on the disc's centre.
        EXPECT_NEAR(cx / label + 0.5, 60, 2.0);
        EXPECT_NEAR(cy / label + 0.5, 60, 2.0);
    }
}

// The disc reaches from x = 90 to 110, and the label at size 30 is several times as wide. Ink
// beyond 80 and 120 shows that the text is not clipped to the disc.
TEST(Step, LabelWiderThanItsDiscIsDrawnInFull)
{
    const QImage out = engine().draw_all_objects(plain(200, 100, QColor(0, 0, 0)),
                                                 { { { "type", "step" },
                                                     { "color", "red" },
                                                     { "cx", 100 },
                                                     { "cy", 50 },
                                                     { "r", 10 },
                                                     { "text", "123456" },
                                                     { "size", 30 } } });
    // White ink well left and right of the disc.
    int far_left = 0, far_right = 0;
    // Neither the black background nor the red disc has any green, so a high green value can come
    // from the white label alone.
    for (int y = 30; y < 70; ++y)
        for (int x = 0; x < 200; ++x)
            if (out.pixelColor(x, y).green() > 200) {
                far_left += x < 80;
                far_right += x > 120;
            }
    EXPECT_GT(far_left, 20);
    EXPECT_GT(far_right, 20);
}

// ---- Symbols ----

class Symbols : public testing::Test
{
protected:
    // Each test gets its own folder with the same five pictures. They cover recolouring, shape
    // under rotation and two kinds of file that cannot be drawn.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // Left half in the placeholder colour, right half blue.
        write("halves.svg",
              "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 20 10'>"
              "<rect x='0' y='0' width='10' height='10' fill='#e0e0e6'/>"
              "<rect x='10' y='0' width='10' height='10' fill='#0000ff'/></svg>");
        write("square.svg",
              "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
              "<rect width='10' height='10' fill='#e0e0e6'/></svg>");
        // The same colour as in the other pictures but in upper case, which the engine does not
        // take for the placeholder.
        write("fixed.svg",
              "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
              "<rect width='10' height='10' fill='#E0E0E6'/></svg>");
        write("broken.svg", "<svg xmlns='http://www.w3.org/2000/svg'><rect");
        // The byte 0xE9 followed by "<" is not valid UTF-8, and without a declared encoding XML is
        // read as UTF-8.
        write("latin1.svg", "<svg xmlns='http://www.w3.org/2000/svg'><title>\xe9</title></svg>");
    }

    // The file is flushed and closed when f goes out of scope, so the engine can read the complete
    // content afterwards.
    void write(const char *name, const QByteArray &content)
    {
        QFile f(QDir(dir_.path()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // The name is given without ".svg". Here x and y are the centre of the symbol, unlike the
    // corner coordinates of a rectangle, and rotation is in degrees clockwise.
    static QVariantMap
    symbol(const char *name, int x, int y, int w, int h, int rotation, const char *color = "red")
    {
        return { { "type", "symbol" },
                 { "color", color },
                 { "symbol_name", name },
                 { "x", x },
                 { "y", y },
                 { "width", w },
                 { "height", h },
                 { "rotation", rotation } };
    }

    QImage draw(const QList<QVariantMap> &objects) const
    {
        return RenderEngine(test_font, dir_.path()).draw_all_objects(plain(200, 160), objects);
    }

    // Deletes the folder with its pictures when the fixture is destroyed after each test.
    QTemporaryDir dir_;
};

// The picture's proportions are 2:1 and the box is 4:1, from x = 60 to 140 and y = 70 to 90.
// Keeping the proportions would fill just x = 80 to 120 and leave both coloured sample points
// grey.
TEST_F(Symbols, UnturnedSymbolIsRecolouredAndStretchedToItsBox)
{
    const QImage out = draw({ symbol("halves", 100, 80, 80, 20, 0) });
    EXPECT_EQ(out.pixelColor(65, 80), QColor(255, 0, 0));  // placeholder now the object's colour
    EXPECT_EQ(out.pixelColor(135, 80), QColor(0, 0, 255)); // own colours stay
    EXPECT_EQ(out.pixelColor(100, 66), QColor(128, 128, 128));
    EXPECT_EQ(out.pixelColor(56, 80), QColor(128, 128, 128));
}

TEST_F(Symbols, QuarterTurnIsClockwiseAndCentred)
{
    const QImage out = draw({ symbol("halves", 100, 80, 40, 20, 90) });
    // Turned clockwise, the left (recoloured) half is on top: box 20 x 40 around the centre.
    EXPECT_EQ(out.pixelColor(100, 65), QColor(255, 0, 0));
    EXPECT_EQ(out.pixelColor(100, 95), QColor(0, 0, 255));
    // Column 85 was inside the unturned box, which spans 80 to 120, but is outside the turned one,
    // 90 to 110. Row 56 is just above its top edge at 60.
    EXPECT_EQ(out.pixelColor(85, 80), QColor(128, 128, 128));
    EXPECT_EQ(out.pixelColor(100, 56), QColor(128, 128, 128));
}

// Half the diagonal of a 60-pixel square is 42.4, so the tips reach beyond the unturned box, which
// ends 30 pixels from the centre. Without a larger box they would be cut off.
TEST_F(Symbols, FortyFiveDegreesGrowsTheBoxAroundTheSameCentre)
{
    const QImage out = draw({ symbol("square", 100, 80, 60, 60, 45, "#00ff00") });
    const QColor green(0, 255, 0);
    // The corners point up, down, left and right, 42.4 pixels from the centre.
    EXPECT_EQ(out.pixelColor(100, 80 - 39), green);
    // Offsets of 39 one way and 38 the other are the same distance: the centres of pixels 41 and
    // 118 are both 38.5 away from 80.
    EXPECT_EQ(out.pixelColor(99, 80 + 38), green);
    EXPECT_EQ(out.pixelColor(100 - 39, 80), green);
    EXPECT_EQ(out.pixelColor(100 + 38, 79), green);
    // The unturned square's corners are now empty.
    EXPECT_EQ(out.pixelColor(100 - 28, 80 - 28), QColor(128, 128, 128));
    EXPECT_EQ(out.pixelColor(100 + 27, 80 + 27), QColor(128, 128, 128));
}

TEST_F(Symbols, FileWithoutLowerCasePlaceholderKeepsItsColours)
{
    const QImage out = draw({ symbol("fixed", 100, 80, 40, 40, 0, "#00ff00") });
    EXPECT_EQ(out.pixelColor(100, 80), QColor(0xe0, 0xe0, 0xe6));
}

// Tries three ways out of the folder: a relative path, an absolute path and a link that lies
// inside but points outside. Each must give the picture without the symbol, with the rest of the
// list still drawn.
TEST_F(Symbols, OnlyPicturesInsideTheSymbolFolderAreDrawn)
{
    // A picture beside the folder, reached by a relative name or by a link inside it.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QByteArray square = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
                              "<rect width='10' height='10' fill='#e0e0e6'/></svg>";
    QFile evil(QDir(outside.path()).filePath(QStringLiteral("evil.svg")));
    ASSERT_TRUE(evil.open(QIODevice::WriteOnly));
    evil.write(square);
    // Closing writes the content out, so a symbol left out below is not left out merely for being
    // an empty file.
    evil.close();
    ASSERT_TRUE(QFile::link(evil.fileName(), QDir(dir_.path()).filePath("linked.svg")));
    // The last four characters are ".svg", dropped because symbol names come without it.
    const QString relative =
      QDir(dir_.path()).relativeFilePath(evil.fileName()).chopped(4); // "../x/evil"
    ASSERT_TRUE(relative.startsWith(QLatin1String("..")));

    const QImage empty = draw({ rect(10, 10, 60, 60, 4) });
    for (const QString &name : { relative, evil.fileName().chopped(4), QStringLiteral("linked") }) {
        SCOPED_TRACE(name.toStdString());
        // Holds the bytes in a named variable because symbol() takes a plain pointer, which has to
        // stay valid while the object is built.
        const QByteArray utf8 = name.toUtf8();
        EXPECT_EQ(draw({ symbol(utf8.constData(), 100, 80, 40, 40, 0), rect(10, 10, 60, 60, 4) }),
                  empty);
    }
    // The same picture inside the folder is drawn.
    EXPECT_EQ(draw({ symbol("square", 100, 80, 40, 40, 0) }).pixelColor(100, 80),
              QColor(255, 0, 0));
}

// A symbol that cannot be drawn does not stop the others, unlike a missing entry, which throws. A
// missing file is passed over silently; a file that is there but cannot be read as a picture is
// reported once.
TEST_F(Symbols, UndrawableSymbolsAreLeftOutAndTheRestIsDrawn)
{
    const QImage reference = draw({ rect(10, 10, 60, 60, 4) });
    struct Case
    {
        const char *name;
        int messages;
    };
    const Case cases[] = { { "missing", 0 }, { "broken", 1 }, { "latin1", 1 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew in each round, so the count covers this one drawing. It has to be alive
        // before draw() runs.
        MessageCapture capture;
        const QImage out = draw({ symbol(c.name, 100, 80, 40, 40, 0), rect(10, 10, 60, 60, 4) });
        EXPECT_EQ(out, reference);
        EXPECT_EQ(
          capture.count_starting_with(QStringLiteral("Error rendering symbol in render_engine: ")),
          c.messages);
    }
}
