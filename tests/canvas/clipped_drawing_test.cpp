// Symbols drawn with their outlines cut to what the painter shows: the same pixels as the
// SVG renderer's own drawing, and areas cut to a rectangle that cover every point inside it
// as the whole path does.
#include "canvas/items/clipped_drawing.h"
#include "render/symbols.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace orvane::test {
namespace {

// A pixel counts with the largest of its four channel differences: `largest` is the worst pixel,
// `mean` the average over the picture.
struct Difference
{
    int largest = 0;
    double mean = 0;
};

// Walks the size of a, so b must be at least as large; a must not be empty, because the mean
// divides by its pixel count.
Difference difference(const QImage &a, const QImage &b)
{
    Difference d;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // A pixel that is off by 3 in red and 10 in blue counts as 10, not 13.
            const int most = std::max({ std::abs(qRed(p) - qRed(q)),
                                        std::abs(qGreen(p) - qGreen(q)),
                                        std::abs(qBlue(p) - qBlue(q)),
                                        std::abs(qAlpha(p) - qAlpha(q)) });
            d.largest = std::max(d.largest, most);
            sum += most;
        }
    d.mean = sum / (a.width() * a.height());
    return d;
}

TEST(ClippedDrawing, EverySymbolLooksAsTheRendererDrawsIt)
{
    const QDir folder(QStringLiteral(ORVANE_TEST_RESOURCES "/icons/symbols"));
    const QStringList files = folder.entryList({ QStringLiteral("*.svg") });
    // With a wrong or empty folder the loop below would pass without testing anything.
    ASSERT_GT(files.size(), 50);
    struct View
    {
        double size; // of the symbol's box, partly beyond the picture when large
        int rotation;
    };
    for (const QString &file : files) {
        const std::optional<QString> svg =
          load_symbol_document(folder.filePath(file), QStringLiteral("#ff2000"));
        ASSERT_TRUE(svg) << file.toStdString();
        QSvgRenderer renderer(svg->toUtf8());
        for (const View v : { View{ 200, 0 }, View{ 3000, 45 } }) {
            SCOPED_TRACE(file.toStdString() + " at " + std::to_string(v.size));
            // Centred on the origin, which the painter puts at (120, 100). Size 200 gives a box of
            // 200 × 160, or 260 × 208 pixels after the 1.3 scale, just over the 240 × 200 picture.
            // Size 3000 gives 3900 × 3120 pixels, so nearly all of the outline lies outside and
            // has to be cut.
            const QRectF box(-v.size / 2, -v.size * 0.4, v.size, v.size * 0.8);
            const std::optional<ClippedDrawing> cut = ClippedDrawing::record(renderer, box);
            ASSERT_TRUE(cut);
            QImage whole(240, 200, QImage::Format_ARGB32_Premultiplied);
            whole.fill(Qt::white);
            // Copied after the fill, so both pictures start out white; the data is shared only
            // until a painter opens on one of them.
            QImage cut_image = whole;
            for (QImage *image : { &whole, &cut_image }) {
                QPainter p(image);
                p.setRenderHint(QPainter::Antialiasing);
                // Smaller than the picture on each side, so the cut has to follow the painter's
                // clip and not just the picture's edges.
                p.setClipRect(QRect(6, 4, 228, 190));
                p.translate(120, 100);
                p.scale(1.3, 1.3);
                p.rotate(v.rotation);
                // The painter is set up alike for both pictures; this choice is the only
                // difference between them.
                if (image == &whole)
                    renderer.render(&p, box);
                else
                    cut->paint(&p);
            }
            // Only the flattening of curves differs: a few levels on edge pixels.
            const Difference d = difference(whole, cut_image);
            // A single edge pixel may be off by up to 48 of 255, but the mean keeps such pixels
            // few: over 240 × 200 pixels, 0.3 allows a sum below 14400.
            EXPECT_LE(d.largest, 48);
            EXPECT_LT(d.mean, 0.3);
        }
    }
}

// A gradient fill and a stroke whose width ignores the scale both make record() return nothing,
// which tells the caller to use the renderer itself.
TEST(ClippedDrawing, DrawingsBeyondSimplePathsAreLeftToTheRenderer)
{
    const char *svgs[] = {
        R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><defs><linearGradient
           id="g"><stop offset="0" stop-color="#000"/><stop offset="1" stop-color="#fff"/>
           </linearGradient></defs><rect width="10" height="10" fill="url(#g)"/></svg>)svg",
        R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><path d="M0 0 L10 10"
           stroke="#000" stroke-width="1" vector-effect="non-scaling-stroke"/></svg>)svg",
    };
    for (const char *svg : svgs) {
        QSvgRenderer renderer{ QByteArray(svg) };
        // Shows that the refusal below comes from what the drawing contains and not from SVG that
        // failed to parse.
        ASSERT_TRUE(renderer.isValid());
        EXPECT_FALSE(ClippedDrawing::record(renderer, QRectF(0, 0, 100, 100))) << svg;
    }
}

// Compares point by point instead of comparing outlines, because a cut path may have quite
// different edges and still cover the same area.
TEST(CutToRect, EveryPointInsideIsCoveredAsByTheWholePath)
{
    const QRectF rect(100, 80, 60, 40);
    const auto polygon = [](QPointF centre, double radius) {
        QPolygonF p;
        for (int i = 0; i < 360; ++i)
            p << centre + radius * QPointF(std::cos(i * M_PI / 180), std::sin(i * M_PI / 180));
        return p;
    };
    QPainterPath ring; // far larger than the rectangle, crossing it, under the odd-even rule
    // The circles' tops lie at y = 50100.7 - 50010 = 90.7 and 50100.7 - 49990 = 110.7. Within the
    // rectangle the ring is therefore a nearly level band about 20 high, while its corner points
    // are hundreds of units apart.
    ring.addPolygon(polygon(QPointF(130.3, 50100.7), 50010));
    ring.closeSubpath();
    ring.addPolygon(polygon(QPointF(130.3, 50100.7), 49990));
    ring.closeSubpath();
    QPainterPath looped; // winds twice around part of the rectangle, with a curve far away
    looped.setFillRule(Qt::WindingFill);
    looped.moveTo(-1e6, 90.3);
    looped.cubicTo(-2e6, -1e6, -2e6, 1e6, -1e6, 110.7);
    looped.lineTo(130.1, 110.7);
    looped.lineTo(90.2, 70.9);
    looped.lineTo(140.6, 1e5);
    looped.closeSubpath();
    looped.addRect(QRectF(120.4, 60.8, 30, 80));
    QPainterPath outside; // nothing of it inside
    outside.addEllipse(QPointF(-500, -500), 300, 300);
    for (const QPainterPath *path : { &ring, &looped, &outside }) {
        const QPainterPath cut = cut_to_rect(*path, rect);
        // The margin of 1e-6 allows for rounding where edges are cut at the border.
        EXPECT_TRUE(cut.isEmpty() ||
                    rect.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(cut.boundingRect()))
          << "nothing beyond the rectangle is drawn";
        int inside = 0, mismatches = 0;
        // Samples every half unit, starting a quarter in: 120 × 80 = 9600 points. None lies on the
        // rectangle's border, where inside and outside would be a matter of rounding.
        for (double y = rect.top() + 0.25; y < rect.bottom(); y += 0.5)
            for (double x = rect.left() + 0.25; x < rect.right(); x += 0.5) {
                const QPointF p(x, y);
                mismatches += cut.contains(p) != path->contains(p);
                inside += path->contains(p);
            }
        EXPECT_EQ(mismatches, 0);
        if (path == &outside) {
            EXPECT_EQ(inside, 0);
            EXPECT_TRUE(cut.isEmpty());
        } else {
            // Without this the two paths could agree merely because no sample hit either of them.
            EXPECT_GT(inside, 100) << "the path covers part of the rectangle";
        }
    }
}

} // namespace
} // namespace orvane::test
