// Checks of the image-library layer: resampling against direct evaluations of their
// formulas, compositing arithmetic, the shapes' pixel coverage and text measurement.
#include "render/imaging.h"
#include "render/overlay.h"
#include "render/symbol_pictures.h"
#include "render/text_layout.h"

#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane;

namespace {

QFont test_font(int size)
{
    // Sizes are set in pixels rather than points, so the text metrics don't depend on the screen's
    // resolution.
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(size);
    return f;
}

// The fixed seed gives the same picture on every run, so a failure can be reproduced. The width
// must be at least 2, because the alpha bytes of the first two pixels of each row are overwritten.
QImage random_rgba(int w, int h, quint32 seed)
{
    QRandomGenerator rng(seed);
    QImage img(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y) {
        uchar *p = img.scanLine(y);
        for (int x = 0; x < w * 4; ++x)
            p[x] = uchar(rng.bounded(256));
        // Some fully transparent and fully opaque pixels on every row.
        p[3] = 0;
        p[7] = 255;
    }
    return img;
}

// Windowed sinc with support of three units on either side. Zero has its own branch because the
// formula would divide 0 by 0 there. For example, x = 0.25 gives about 0.89.
double lanczos3(double x)
{
    if (x == 0.0)
        return 1.0;
    if (std::abs(x) >= 3.0)
        return 0.0;
    const double px = M_PI * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// Normalised weights of source index j for output index o of a 2:1 reduction.
std::vector<double> half_weights(int o, int in_size)
{
    std::vector<double> w(in_size, 0.0);
    double sum = 0.0;
    for (int j = 0; j < in_size; ++j) {
        // Distances run between pixel centres and are halved, which widens the filter to six
        // source pixels on each side. For o = 0 the centre is at 1.0, so j = 0 and j = 1 lie at
        // -0.25 and 0.25 and weigh the same.
        w[j] = lanczos3(((j + 0.5) - (o + 0.5) * 2.0) / 2.0);
        sum += w[j];
    }
    // Near the image borders part of the filter falls outside and is dropped. Dividing by the sum
    // of what remains keeps flat areas at their value right up to the edge.
    for (double &v : w)
        v /= sum;
    return w;
}

// Counts the pixels of row y with any opacity at all, so faint edge pixels count as much as solid
// ones.
int count_covered(const QImage &img, int y)
{
    int n = 0;
    for (int x = 0; x < img.width(); ++x)
        n += qAlpha(img.pixel(x, y)) != 0;
    return n;
}

} // namespace

// Recomputes each output pixel as a plain double sum over the whole source, using the product of
// the row and column weights. It is slow but has no intermediate rounding, so it can serve as the
// reference.
TEST(LanczosHalf, MatchesDirectEvaluationOfTheFilter)
{
    const QImage src = random_rgba(26, 18, 7);
    const QImage out = lanczos_half(src);
    ASSERT_EQ(out.size(), QSize(13, 9));
    int worst = 0;
    for (int oy = 0; oy < 9; ++oy) {
        const std::vector<double> wy = half_weights(oy, 18);
        for (int ox = 0; ox < 13; ++ox) {
            const std::vector<double> wx = half_weights(ox, 26);
            double acc[4] = { 0, 0, 0, 0 };
            for (int y = 0; y < 18; ++y)
                for (int x = 0; x < 26; ++x) {
                    const uchar *p = src.constScanLine(y) + x * 4;
                    const double a = p[3];
                    const double w = wx[x] * wy[y];
                    // Colour is weighted by its own alpha, so the random colour stored in fully
                    // transparent pixels doesn't leak into the result.
                    for (int c = 0; c < 3; ++c)
                        acc[c] += w * p[c] * a / 255.0;
                    acc[3] += w * a;
                }
            // The filter has negative lobes, so the weighted sum can fall below 0 or rise above
            // 255 and has to be clamped before use as an opacity.
            const double alpha = std::clamp(acc[3], 0.0, 255.0);
            const uchar *o = out.constScanLine(oy) + ox * 4;
            worst = std::max(worst, std::abs(o[3] - int(std::lround(alpha))));
            // With an opacity that rounds to zero the colour is meaningless, and the division
            // below could be by zero, so only alpha is compared for such pixels.
            if (std::lround(alpha) == 0)
                continue;
            for (int c = 0; c < 3; ++c) {
                // Dividing by alpha turns the weighted colour back into a straight one. A negative
                // sum is raised to zero first, and the result is capped at 255 because the lobes
                // can push colour above alpha.
                const double expect = std::clamp(std::max(acc[c], 0.0) * 255.0 / alpha, 0.0, 255.0);
                worst = std::max(worst, std::abs(o[c] - int(std::lround(expect))));
            }
        }
    }
    // One level of difference is allowed for rounding in the implementation under test.
    EXPECT_LE(worst, 1);
}

TEST(LanczosHalf, PartlyCoveredEdgeKeepsColourWithPartialOpacity)
{
    // A red block whose edge falls in the middle of an output pixel.
    QImage src(40, 8, QImage::Format_RGBA8888);
    src.fill(0);
    // Columns 0 to 20 are red. Output pixel 10 is centred on source position 21, exactly on the
    // edge, so half the filter weight is red and its alpha should be near 127.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 21; ++x)
            src.setPixelColor(x, y, QColor(255, 0, 0, 255));
    const QImage out = lanczos_half(src);
    const QColor edge = out.pixelColor(10, 2);
    // Full red shows that the transparent black beside the block lowers only the opacity and
    // doesn't darken the colour.
    EXPECT_EQ(edge.red(), 255);
    EXPECT_EQ(edge.green(), 0);
    EXPECT_GT(edge.alpha(), 40);
    EXPECT_LT(edge.alpha(), 215);
    // Output pixel 5 is centred at 11 and reaches source columns 5 to 16, all red. Pixel 18 is
    // centred at 37 and reaches no further left than column 31, so it stays empty.
    EXPECT_EQ(out.pixelColor(5, 2), QColor(255, 0, 0, 255));
    EXPECT_EQ(out.pixelColor(18, 2).alpha(), 0);
}

TEST(Compositing, SourceOverRoundsAndKeepsUntouchedPixels)
{
    QImage rgb(4, 1, QImage::Format_RGB888);
    rgb.fill(QColor(200, 100, 50));
    QImage layer(4, 1, QImage::Format_RGBA8888);
    layer.setPixelColor(0, 0, QColor(0, 0, 0, 0));
    layer.setPixelColor(1, 0, QColor(10, 20, 30, 255));
    layer.setPixelColor(2, 0, QColor(0, 0, 0, 160));
    layer.setPixelColor(3, 0, QColor(255, 255, 255, 128));
    composite_over(rgb, layer, QPoint(0, 0));
    EXPECT_EQ(rgb.pixelColor(0, 0), QColor(200, 100, 50));
    EXPECT_EQ(rgb.pixelColor(1, 0), QColor(10, 20, 30));
    EXPECT_EQ(rgb.pixelColor(2, 0), QColor(75, 37, 19)); // 95/255 of each channel
    // With alpha 128, red is (255 * 128 + 200 * 127) / 255 = 227.6, which rounds to 228.
    // Truncation would give 227.
    EXPECT_EQ(rgb.pixelColor(3, 0), QColor(228, 178, 153));
}

TEST(Pixelate, BlockSizesFollowTheCellCount)
{
    struct Case
    {
        int w, h;
        std::vector<int> block_widths;
        int block_height;
    };
    // The expected counts agree with one cell per 12 pixels, rounded down, and at least one: 30
    // gives 2, 11 gives 1, 50 gives 4. Where blocks don't divide evenly the edges fall on half
    // pixels, so 50 / 4 = 12.5 alternates between 12 and 13.
    const Case cases[] = {
        { 30, 11, { 15, 15 }, 11 },
        { 11, 30, { 11 }, 15 },
        { 25, 12, { 12, 13 }, 12 },
        { 50, 24, { 12, 13, 12, 13 }, 12 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        // Dropping the alpha channel leaves plain random colours. Measuring the blocks by colour
        // changes relies on neighbouring blocks averaging to different colours, which the fixed
        // seed keeps repeatable.
        const QImage src = random_rgba(c.w, c.h, 3).convertToFormat(QImage::Format_RGB888);
        const QImage out = pixelate(src);
        ASSERT_EQ(out.size(), src.size());
        // Column boundaries: a new block starts where the colour of row 0 changes.
        std::vector<int> widths;
        int run = 1;
        for (int x = 1; x < c.w; ++x) {
            if (out.pixel(x, 0) != out.pixel(x - 1, 0)) {
                widths.push_back(run);
                // The reset is to 0, not 1, because the increment below then counts the current
                // pixel as the first of the new block. For width 30 the change at x = 15 stores 15
                // and the new run starts at 1.
                run = 0;
            }
            ++run;
        }
        // The last block ends at the image border without a colour change, so its run is stored
        // here.
        widths.push_back(run);
        EXPECT_EQ(widths, c.block_widths);
        // Every block is uniform down to its last row.
        for (int y = 0; y < c.block_height; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_EQ(out.pixel(x, y), out.pixel(x, 0));
        // When a single block fills the whole height there is no row below it to compare with.
        if (c.block_height < c.h) {
            EXPECT_NE(out.pixel(0, c.block_height), out.pixel(0, 0));
        }
    }
}

TEST(Pixelate, BlockValueIsTheTriangleWeightedMeanOfItsRegion)
{
    // Horizontal gradient 30 wide shrunk to 2: each block averages with a triangle of
    // half-width 15 around its centre.
    QImage src(30, 1, QImage::Format_RGB888);
    for (int x = 0; x < 30; ++x)
        src.setPixelColor(x, 0, QColor(x * 8, 255 - x * 8, x == 7 ? 255 : 0));
    const QImage small = shrink_triangle(src, 2, 1);
    for (int o = 0; o < 2; ++o) {
        const double centre = (o + 0.5) * 15.0;
        double sum = 0, acc[3] = { 0, 0, 0 };
        for (int j = 0; j < 30; ++j) {
            const double w = std::max(0.0, 1.0 - std::abs((j + 0.5 - centre) / 15.0));
            const QColor c = src.pixelColor(j, 0);
            acc[0] += w * c.red();
            acc[1] += w * c.green();
            acc[2] += w * c.blue();
            sum += w;
        }
        const QColor got = small.pixelColor(o, 0);
        // Half a level is the most that rounding to the nearest integer can add. The tiny extra
        // absorbs floating-point error.
        EXPECT_NEAR(got.red(), acc[0] / sum, 0.5 + 1e-9);
        EXPECT_NEAR(got.green(), acc[1] / sum, 0.5 + 1e-9);
        EXPECT_NEAR(got.blue(), acc[2] / sum, 0.5 + 1e-9);
    }
}

TEST(Pixelate, NearestEnlargementPlacesExactBlockEdges)
{
    QImage src(3, 1, QImage::Format_RGB888);
    src.setPixelColor(0, 0, Qt::red);
    src.setPixelColor(1, 0, Qt::green);
    src.setPixelColor(2, 0, Qt::blue);
    const QImage out = enlarge_nearest(src, 10, 1);
    // Each output pixel takes the source pixel under its centre, floor((x + 0.5) * 3 / 10). x = 2
    // gives 0.75 and stays red, x = 3 gives 1.05 and turns green, and x = 7 gives 2.25 and turns
    // blue, so the widths are 3, 4 and 3.
    const QColor expect[10] = { Qt::red,   Qt::red,   Qt::red,  Qt::green, Qt::green,
                                Qt::green, Qt::green, Qt::blue, Qt::blue,  Qt::blue };
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(out.pixelColor(x, 0), expect[x]) << "x=" << x;
}

// ---- Shapes on a drawing context ----

namespace {

// Draws straight into an RGBA image so coverage can be inspected.
class ProbeDraw : public DrawContext
{
public:
    explicit ProbeDraw(QImage &img)
      : img_(img)
    {}

protected:
    void fill(const Shape &shape, const QColor &color) override
    {
        paint_shape(img_, QPoint(0, 0), shape.path(), color);
    }
    // Differs from fill() only in naming the source-over mode explicitly instead of taking the
    // default of paint_shape().
    void fill_over(const Shape &shape, const QColor &color) override
    {
        paint_shape(img_, QPoint(0, 0), shape.path(), color, QPainter::CompositionMode_SourceOver);
    }
    void blend(const Coverage &coverage, const QColor &ink) override
    {
        blend_coverage(img_, QPoint(0, 0), coverage, ink);
    }

private:
    // Held by reference and not owned, so the image must outlive the drawing object.
    QImage &img_;
};

QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_RGBA8888);
    // A newly constructed QImage has uninitialised pixels, so without this the coverage counts
    // would read garbage.
    img.fill(0);
    return img;
}

} // namespace

TEST(DrawShapes, RectangleOutlineLiesInsideItsBox)
{
    QImage img = blank(60, 60);
    ProbeDraw draw(img);
    draw.rectangle(QRectF(QPointF(10, 10), QPointF(50, 40)), Qt::red, 4);
    // Row through the middle: columns 10..13 and 46..49 covered, nothing else.
    for (int x = 0; x < 60; ++x) {
        const bool expect = (x >= 10 && x <= 13) || (x >= 46 && x <= 49);
        EXPECT_EQ(qAlpha(img.pixel(x, 25)) != 0, expect) << "x=" << x;
    }
    // The box runs from 10 to 50 across and 10 to 40 down, with far edges exclusive: the top row
    // covers columns 10 to 49, and row 40 is already outside.
    EXPECT_EQ(count_covered(img, 10), 40);
    EXPECT_EQ(count_covered(img, 9), 0);
    EXPECT_EQ(count_covered(img, 40), 0);
}

TEST(DrawShapes, EllipseRingHasOuterEdgeOnRadiusAndInnerAtRadiusMinusWidth)
{
    QImage img = blank(100, 100);
    ProbeDraw draw(img);
    draw.ellipse(QRectF(QPointF(10, 10), QPointF(90, 90)), Qt::red, 6);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            // Distance from the pixel's centre to the ring's centre at (50, 50). The outer radius
            // is 40 and the inner one 34. Pixels within half a unit of either edge are cut by it
            // and may go either way, so they aren't checked.
            const double d = std::hypot(x + 0.5 - 50, y + 0.5 - 50);
            const bool covered = qAlpha(img.pixel(x, y)) != 0;
            if (d < 33.5 || d > 40.5) {
                ASSERT_FALSE(covered) << x << "," << y;
            }
            if (d > 34.5 && d < 39.5) {
                ASSERT_TRUE(covered) << x << "," << y;
            }
        }
}

TEST(DrawShapes, WideLineHasFlatEndsAndItsWidth)
{
    QImage img = blank(60, 30);
    ProbeDraw draw(img);
    // Width 10 around y = 15 covers rows 10 to 19. Ends that extended by half the width would
    // start at column 5, so the checks on columns 9 and 10 pin down the flat cut.
    draw.line(QPointF(10, 15), QPointF(50, 15), Qt::red, 10);
    for (int y = 0; y < 30; ++y)
        EXPECT_EQ(count_covered(img, y), (y >= 10 && y < 20) ? 40 : 0) << "y=" << y;
    EXPECT_EQ(qAlpha(img.pixel(9, 15)), 0);
    EXPECT_NE(qAlpha(img.pixel(10, 15)), 0);
}

TEST(DrawShapes, FilledShapesReplacePixelsWithoutBlending)
{
    QImage img = blank(20, 20);
    ProbeDraw draw(img);
    draw.filled_rectangle(QRectF(0, 0, 20, 20), QColor(0, 0, 255));
    draw.filled_ellipse(QRectF(0, 0, 20, 20), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(10, 10), QColor(255, 0, 0, 255));
    // The corner pixel's centre is about 13.4 from the ellipse's centre, beyond its radius of 10,
    // so the rectangle's blue must survive there.
    EXPECT_EQ(img.pixelColor(0, 0), QColor(0, 0, 255, 255));
}

// ---- Tiled overlay ----

TEST(Overlay, BandedReductionEqualsFullOverlayMethod)
{
    // 300 x 200 overlay pixels: several bands and tile columns, shapes across their borders
    // and against the image edges, text and a pasted picture.
    const int w = 300, h = 200;
    // The overlay is drawn at twice the size of the image it is composited onto, and the reduction
    // halves it.
    Overlay overlay(2 * w, 2 * h);
    OverlayDraw draw(overlay);
    draw.line(QPointF(-20, 5), QPointF(620, 390), QColor("#ff8800"), 7);
    draw.rectangle(QRectF(QPointF(120, 120), QPointF(140, 260)), QColor("#00aa00"), 10);
    draw.ellipse(QRectF(QPointF(200, 80), QPointF(460, 340)), Qt::blue, 12);
    draw.filled_ellipse(QRectF(QPointF(560, 380), QPointF(640, 460)), Qt::magenta);
    draw.polygon(QPolygonF({ QPointF(250, 0), QPointF(270, 140), QPointF(230, 140) }), Qt::cyan);
    draw.text(QPoint(10, 300), QStringLiteral("Tiles 42"), test_font(40), Qt::darkRed);
    overlay.paste(random_rgba(37, 61, 11), QPoint(240, 110));
    // Ink within the filter reach of empty tiles: tile 2 sees it from the left, tile 3
    // from the right.
    draw.filled_rectangle(QRectF(QPointF(200, 370), QPointF(255.6, 395)), Qt::darkGreen);
    // The two facing edges stop within a pixel of overlay columns 256 and 512, well inside the
    // filter's reach of six overlay pixels, so the ink affects output across those columns.
    draw.filled_rectangle(QRectF(QPointF(512.4, 370), QPointF(540, 395)), Qt::darkGreen);

    QImage base = random_rgba(w, h, 5).convertToFormat(QImage::Format_RGB888);
    QImage expect = base.copy();
    // The reference takes the direct route: flatten the whole overlay, reduce it in one go, then
    // composite it. The banded results must equal it exactly, with no tolerance.
    composite_over(expect, lanczos_half(overlay.to_image()), QPoint(0, 0));
    // A deep copy, so a write into the pixels of base by composited_copy() would show up in the
    // comparison after the loop.
    const QImage untouched = base.copy();
    for (int threads : { 1, 4 }) {
        QImage got = base.copy();
        overlay.composite_onto(got, threads);
        EXPECT_EQ(got, expect) << "threads=" << threads;
        // The copy made band by band alongside the compositing gives the same image.
        EXPECT_EQ(overlay.composited_copy(base, threads), expect) << "threads=" << threads;
    }
    EXPECT_EQ(base, untouched);
    // Guards against an empty pass: if nothing had been drawn, the equalities above would hold
    // trivially.
    EXPECT_NE(expect, base);
}

TEST(Overlay, CompositedCopyHoldsTheSourceWhereNothingIsDrawn)
{
    // Ink in the first band only; the other bands and an odd row length are copied as they are.
    const int w = 151, h = 150;
    Overlay overlay(2 * w, 2 * h);
    OverlayDraw(overlay).filled_rectangle(QRectF(10, 10, 60, 40), Qt::red);
    const QImage base = random_rgba(w, h, 9).convertToFormat(QImage::Format_RGB888);
    QImage expect = base.copy();
    // The in-place method supplies the expected image here, so this test compares the two ways of
    // compositing with each other.
    overlay.composite_onto(expect, 1);
    ASSERT_NE(expect, base);
    for (int threads : { 1, 3 })
        EXPECT_EQ(overlay.composited_copy(base, threads), expect) << "threads=" << threads;
    // An overlay with no ink at all must still yield a complete copy of the source.
    EXPECT_EQ(Overlay(2 * w, 2 * h).composited_copy(base), base);
}

TEST(Overlay, PaintingIsIndependentOfTilePosition)
{
    // The same shape painted in a tile elsewhere gives the same pixels.
    QPainterPath path;
    path.addPolygon(QPolygonF({ QPointF(3.3, 1.7), QPointF(60.1, 20.9), QPointF(10.4, 55.55) }));
    path.closeSubpath();
    QImage a = blank(64, 64);
    QImage b = blank(64, 64);
    paint_shape(a, QPoint(0, 0), path, Qt::red);
    // The point argument is the position of the image's corner in drawing coordinates, so moving
    // both it and the path by the same whole pixels leaves the vertices' fractions, and with them
    // the edge pixels, unchanged.
    paint_shape(b, QPoint(1280, 512), path.translated(1280, 512), Qt::red);
    EXPECT_EQ(a, b);
    // Two blank images would also be equal, so this makes sure something was painted.
    EXPECT_GT(count_covered(a, 20), 0);
}

// ---- Text ----

TEST(Text, SecondLineStartsOneLinePitchBelowTheFirst)
{
    const QFont font = test_font(30);
    const int pitch = line_pitch(font);
    // H is used because its top and foot are flat and it has no descender, so its box ends at the
    // baseline.
    const TextBox one = text_bbox(font, QStringLiteral("H"), QPoint(10, 20));
    const TextBox two = text_bbox(font, QStringLiteral("H\nH"), QPoint(10, 20));
    EXPECT_EQ(two.top, one.top);
    EXPECT_EQ(two.bottom, one.bottom + pitch);
    EXPECT_EQ(two.left, one.left);
    // The pitch is the ascent (down to the baseline, where a capital sits) plus 4.
    EXPECT_NEAR(pitch, text_ascent(font) + 4, 1);
    // The capital's top lies below the ascender line, its bottom on the baseline.
    EXPECT_GT(one.top, 20);
    EXPECT_NEAR(one.bottom, 20 + text_ascent(font), 1);
}

TEST(Text, CoverageStaysNearTheMeasuredBoxAndBlendsByCoverage)
{
    const QFont font = test_font(24);
    const QString text = QStringLiteral("Wg\nAy");
    const QPoint anchor(15, 12);
    const TextBox box = text_bbox(font, text, anchor);
    QImage img(120, 90, QImage::Format_RGB888);
    img.fill(QColor(10, 200, 40));
    const Coverage cov = text_coverage(font, text, anchor);
    blend_coverage(img, QPoint(0, 0), cov, QColor(250, 0, 100));
    // Counts the pixels that differ from the background and, among them, those that took on the
    // pure ink colour.
    int changed = 0, full = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c == QColor(10, 200, 40))
                continue;
            ++changed;
            full += c == QColor(250, 0, 100);
            EXPECT_TRUE(x >= box.left - 1 && x <= box.right && y >= box.top - 1 && y <= box.bottom)
              << x << "," << y;
            // A partly covered pixel lies on the line between background and ink.
            const int m = cov.mask.pixelColor(x - cov.origin.x(), y - cov.origin.y()).alpha();
            // Adding 127 before the integer division rounds to the nearest level. For m = 128 this
            // is 33397 / 255 = 130, while the exact value is 130.47.
            EXPECT_EQ(c.red(), (250 * m + 10 * (255 - m) + 127) / 255);
        }
    // Without these minimums the test would pass when no text was drawn, since the loop would then
    // check nothing.
    EXPECT_GT(changed, 50);
    EXPECT_GT(full, 10);
}

// ---- Symbols ----

TEST(SymbolPictures, RecolouringReplacesOnlyTheLowerCasePlaceholder)
{
    const QString svg =
      QStringLiteral("<a fill=\"#e0e0e6\"/><b stroke=\"#E0E0E6\"/><c fill=\"#e0e0e6\"/>");
    struct Case
    {
        const char *color;
        const char *expect;
    };
    // A named colour and an upper-case hex value both come out as lower-case #rrggbb.
    const Case cases[] = {
        { "red", "<a fill=\"#ff0000\"/><b stroke=\"#E0E0E6\"/><c fill=\"#ff0000\"/>" },
        { "#12AB3C", "<a fill=\"#12ab3c\"/><b stroke=\"#E0E0E6\"/><c fill=\"#12ab3c\"/>" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(recolor_svg(svg, QString::fromLatin1(c.color)), QString::fromLatin1(c.expect));
}

TEST(SymbolPictures, PictureIsStretchedToItsBoxAndCentred)
{
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
                           "<rect x='0' y='0' width='10' height='10' fill='#00ff00'/></svg>";
    // The position is the picture's centre, so the corner is (100 - 20, 50 - 10) = (80, 40). The
    // square view box fills the 40 x 20 box up to its last pixel, so its proportions aren't kept.
    const SymbolPicture flat = render_symbol_picture(svg, 100, 50, 40, 20, 0);
    EXPECT_EQ(flat.image.size(), QSize(40, 20));
    EXPECT_EQ(flat.top_left, QPoint(80, 40));
    EXPECT_EQ(flat.image.pixelColor(0, 0), QColor(0, 255, 0, 255));
    EXPECT_EQ(flat.image.pixelColor(39, 19), QColor(0, 255, 0, 255));

    // A quarter turn swaps width and height about the same centre, moving the corner to (100 - 10,
    // 50 - 20).
    const SymbolPicture quarter = render_symbol_picture(svg, 100, 50, 40, 20, 90);
    EXPECT_EQ(quarter.image.size(), QSize(20, 40));
    EXPECT_EQ(quarter.top_left, QPoint(90, 30));

    // The diagonal of the turned square is 60 * 1.414 = 84.9, which fits in 86 pixels. Half of
    // that is 43, giving the corner (57, 7). The image's own corners lie outside the turned square
    // and stay transparent.
    const SymbolPicture turned = render_symbol_picture(svg, 100, 50, 60, 60, 45);
    EXPECT_EQ(turned.image.size(), QSize(86, 86));
    EXPECT_EQ(turned.top_left, QPoint(57, 7));
    EXPECT_EQ(turned.image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(turned.image.pixelColor(43, 43), QColor(0, 255, 0, 255));
    EXPECT_GT(turned.image.pixelColor(43, 4).alpha(), 200); // a corner turned to the top
}

TEST(SymbolPictures, InvalidDocumentIsAnError)
{
    // The tag is never closed, so the document can't be parsed. The macro also accepts exceptions
    // derived from std::runtime_error.
    EXPECT_THROW(render_symbol_picture("<svg", 0, 0, 10, 10, 0), std::runtime_error);
}

TEST(SymbolPictures, PasteMixesEveryChannelByThePicturesAlpha)
{
    QImage target(2, 1, QImage::Format_RGBA8888);
    target.setPixelColor(0, 0, QColor(0, 0, 255, 255));
    target.setPixelColor(1, 0, QColor(0, 0, 0, 0));
    QImage pic(2, 1, QImage::Format_RGBA8888);
    pic.setPixelColor(0, 0, QColor(255, 0, 0, 102));
    pic.setPixelColor(1, 0, QColor(255, 0, 0, 102));
    paste_with_alpha(target, QPoint(0, 0), pic, QPoint(0, 0));
    // Alpha 102 is 0.4 of 255. The target's alpha is mixed like the colours, 0.4 * 102 + 0.6 * 255
    // = 193.8, so an opaque target becomes partly transparent. Source-over would have left it at
    // 255.
    EXPECT_EQ(target.pixelColor(0, 0), QColor(102, 0, 153, 194));
    // Over an empty pixel the alpha is 0.4 * 102 = 40.8, rounded to 41, and red is 0.4 * 255 =
    // 102.
    EXPECT_EQ(target.pixelColor(1, 0), QColor(102, 0, 0, 41));
}
