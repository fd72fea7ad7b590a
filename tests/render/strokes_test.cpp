// The line-style walkers: patterns, where pieces start and end, and the arcs of patterned
// circles.
#include "render/strokes.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace orvane;

namespace {

// Checks how lines, circles and ellipses are cut into the drawn pieces of a dash style. A pattern
// is a list of lengths, drawn and gap in turn, that grows with the stroke width. The line walker
// returns end points, the circle walker angles in radians and the ellipse walker finished
// polygons. The pattern is the yardstick for the circle, the circle for the ellipse, and a whole
// walk for a clipped one. Points are compared within a small tolerance because they come from
// floating-point sums.
bool same_point(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y()) < 1e-6;
}

} // namespace

TEST(DashPattern, BaseLengthsScaleWithTheStrokeWidth)
{
    struct Case
    {
        const char *style;
        double width;
        std::vector<double> expect;
    };
    // The base lengths fit a stroke 3 wide and scale by width / 3, but not below 1: dash is 12 and
    // 8, so width 10 gives 12 * 10 / 3 = 40 and 8 * 10 / 3 = 26.67, while width 2 stays at 12 and
    // 8. An unknown style such as zigzag falls back to dash; solid and the empty style give no
    // lengths.
    const Case cases[] = {
        { "dash", 10, { 40, 80.0 / 3 } },
        { "dot", 10, { 10, 50.0 / 3 } },
        { "dashdot", 6, { 24, 12, 6, 12 } },
        { "dash", 2, { 12, 8 } }, // thin strokes keep the base pattern
        { "zigzag", 3, { 12, 8 } },
        { "solid", 10, {} },
        { "", 10, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        const std::vector<double> got = dash_pattern(QString::fromLatin1(c.style), c.width);
        ASSERT_EQ(got.size(), c.expect.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expect[i], 1e-9);
    }
}

TEST(DashedLine, StartsDrawnAtTheFirstPointAndCutsTheLastPiece)
{
    const auto pieces = dashed_line_pieces({ 10, 5 }, { 100, 5 }, 3, QStringLiteral("dash"));
    // 90 long: drawn 0-12, 20-32, 40-52, 60-72, 80-90.
    ASSERT_EQ(pieces.size(), 5u);
    EXPECT_TRUE(same_point(pieces.front().from, { 10, 5 }));
    EXPECT_TRUE(same_point(pieces.front().to, { 22, 5 }));
    EXPECT_TRUE(same_point(pieces[1].from, { 30, 5 }));
    // The fifth piece begins at 10 + 80 = 90 and would be 12 long, so it is cut at the line's end,
    // x = 100.
    EXPECT_TRUE(same_point(pieces.back().from, { 90, 5 }));
    EXPECT_TRUE(same_point(pieces.back().to, { 100, 5 }));
}

TEST(DashedLine, ShortPatternedStrokeDrawsNothingButSolidStillDraws)
{
    // The stroke is only about 0.85 long. A patterned walk gives it no piece, a solid one a single
    // piece up to its end.
    EXPECT_TRUE(dashed_line_pieces({ 0, 0 }, { 0.6, 0.6 }, 10, QStringLiteral("dot")).empty());
    const auto solid = dashed_line_pieces({ 0, 0 }, { 0.6, 0.6 }, 10, QStringLiteral("solid"));
    ASSERT_EQ(solid.size(), 1u);
    EXPECT_TRUE(same_point(solid[0].to, { 0.6, 0.6 }));
}

TEST(DashPattern, SupersampledPatternKeepsItsLengthInPicturePixels)
{
    // Widths 1, 2, 3 and 10 drawn at twice the size: the same pattern as at scale 1, doubled.
    for (double width : { 1.0, 2.0, 3.0, 10.0 }) {
        for (const char *style : { "dot", "dash", "dashdot" }) {
            SCOPED_TRACE(std::string(style) + " " + std::to_string(width));
            const auto picture = dash_pattern(QString::fromLatin1(style), width);
            // The third argument is the drawing scale. Width 1 drawn doubled arrives as 2; without
            // the scale it would count as thin and keep dash at 12 and 8, where 24 and 16 are
            // needed.
            const auto drawn = dash_pattern(QString::fromLatin1(style), width * 2, 2);
            ASSERT_EQ(drawn.size(), picture.size());
            for (std::size_t i = 0; i < drawn.size(); ++i)
                EXPECT_NEAR(drawn[i], 2 * picture[i], 1e-9);
        }
    }
}

TEST(DashedCircle, PatternRunsAlongTheTrueArcFromTheRightmostPoint)
{
    // The ring of width 10 inside radius 60 has its middle line at radius 55.
    const double width = 10, middle = 55;
    const auto pattern = dash_pattern(QStringLiteral("dash"), width);
    const auto pieces = circle_outline_arcs(60, width, QStringLiteral("dash"));
    ASSERT_GT(pieces.size(), 3u);
    EXPECT_DOUBLE_EQ(pieces.front().from, 0.0);
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        // Angle times the middle radius gives arc length: a dash of 40 on radius 55 spans 40 / 55
        // = 0.73 radians. The loop leaves out the last piece, which the end of the circle may cut.
        EXPECT_NEAR((pieces[i].to - pieces[i].from) * middle, pattern[0], 1e-9) << i;
        EXPECT_NEAR((pieces[i + 1].from - pieces[i].to) * middle, pattern[1], 1e-9) << i;
    }
    EXPECT_LE(pieces.back().to, 2 * M_PI + 1e-12);
    EXPECT_TRUE(circle_outline_arcs(60, width, QStringLiteral("solid")).empty());
}

TEST(DashedCircle, PieceAreaIsThePartOfTheRingBetweenItsAngles)
{
    const QPointF c(100, 100);
    // The band runs from radius 40 to 50, so 41 and 49 lie just inside its edges and 38 and 52
    // just outside.
    const QPainterPath area = arc_piece_area(c, 50, 10, { 0.0, M_PI / 2 });
    const auto at = [&](double angle, double radius) {
        return c + radius * QPointF(std::cos(angle), std::sin(angle));
    };
    EXPECT_TRUE(area.contains(at(M_PI / 4, 45))); // lower right: clockwise on screen
    EXPECT_TRUE(area.contains(at(0.05, 41)));
    EXPECT_TRUE(area.contains(at(M_PI / 2 - 0.05, 49)));
    EXPECT_FALSE(area.contains(at(-M_PI / 4, 45)));
    EXPECT_FALSE(area.contains(at(M_PI / 4, 38)));
    EXPECT_FALSE(area.contains(at(M_PI / 4, 52)));
    EXPECT_FALSE(area.contains(at(M_PI / 2 + 0.05, 45)));
}

TEST(DashedCircle, AClippedWalkMakesThePiecesOfTheWholeWalkThatMeetTheBox)
{
    const QPointF c(500, 400);
    const double r = 300, width = 4;
    const auto whole = circle_outline_arcs(r, width, QStringLiteral("dot"));
    const auto at = [&](double angle) { return c + r * QPointF(std::cos(angle), std::sin(angle)); };
    struct Case
    {
        const char *what;
        QRectF box;
        bool any;
    };
    // The first box straddles angle 0, so it needs pieces from both the beginning and the end of
    // the walk.
    const Case cases[] = {
        { "across the start of the walk", QRectF(at(0) - QPointF(20, 20), QSizeF(40, 40)), true },
        { "lower left", QRectF(at(2.3) - QPointF(15, 15), QSizeF(30, 30)), true },
        { "over the top", QRectF(at(-M_PI / 2) - QPointF(200, 5), QSizeF(400, 10)), true },
        { "around the centre", QRectF(c - QPointF(350, 350), QSizeF(700, 700)), true },
        { "inside the hole", QRectF(c - QPointF(100, 100), QSizeF(200, 200)), false },
        { "outside", QRectF(QPointF(2000, 2000), QSizeF(50, 50)), false },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        const auto clipped = circle_outline_arcs(r, width, QStringLiteral("dot"), 1.0, c, k.box);
        EXPECT_EQ(!clipped.empty(), k.any);
        // Every piece is one of the whole walk, and none that meets the box is missing.
        std::size_t found = 0;
        for (const ArcPiece &w : whole) {
            const bool meets = arc_piece_area(c, r, width, w).intersects(k.box);
            const bool made = std::any_of(clipped.begin(), clipped.end(), [&](const ArcPiece &p) {
                return std::abs(p.from - w.from) < 1e-9 && std::abs(p.to - w.to) < 1e-9;
            });
            if (meets)
                EXPECT_TRUE(made) << w.from;
            found += made ? 1 : 0;
        }
        // Equal counts also rule out a clipped list that holds the same piece twice.
        EXPECT_EQ(found, clipped.size()) << "pieces the whole walk does not have";
    }
    // A ring far larger than the box: only the pieces near it are made.
    const double huge = 100000;
    const QRectF view(QPointF(huge - 50, -50), QSizeF(100, 100));
    // Dots of 3 and gaps of 5 make about 78,500 pieces round this ring, while the box spans 100 of
    // its length, about 13 pieces.
    const auto near = circle_outline_arcs(huge, 2, QStringLiteral("dot"), 1.0, {}, view);
    ASSERT_FALSE(near.empty());
    EXPECT_LT(near.size(), 100u);
}

TEST(DashedEllipse, ACircularBoxGivesTheDashedCirclesPieces)
{
    // The same walk as the circle's: along the ring's middle line from the rightmost point.
    const double r = 60, width = 10;
    const auto arcs = circle_outline_arcs(r, width, QStringLiteral("dashdot"));
    const auto areas = ellipse_outline_areas(
      QRectF(100 - r, 100 - r, 2 * r, 2 * r), width, QStringLiteral("dashdot"));
    ASSERT_EQ(areas.size(), arcs.size());
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        // Each piece starts on the outer edge at the arc's first angle and lies on the ring.
        const QPointF first = areas[i].front();
        EXPECT_NEAR(first.x(), 100 + r * std::cos(arcs[i].from), 1e-2) << i;
        EXPECT_NEAR(first.y(), 100 + r * std::sin(arcs[i].from), 1e-2) << i;
        const double mid = (arcs[i].from + arcs[i].to) / 2;
        EXPECT_TRUE(areas[i].containsPoint(
          QPointF(100 + (r - width / 2) * std::cos(mid), 100 + (r - width / 2) * std::sin(mid)),
          Qt::OddEvenFill))
          << i;
    }
    EXPECT_TRUE(ellipse_outline_areas(QRectF(0, 0, 80, 40), 4, QStringLiteral("solid")).empty());
}

TEST(DashedEllipse, RingThatFillsTheEllipseIsTheWholeEllipse)
{
    // A ring 6 wide leaves no hole in an ellipse 5 high, so the dash style no longer matters and
    // one polygon covers it all.
    const auto areas = ellipse_outline_areas(QRectF(0, 0, 200, 5), 6, QStringLiteral("dash"));
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_TRUE(areas[0].containsPoint(QPointF(100, 2.5), Qt::OddEvenFill));
    EXPECT_NEAR(areas[0].boundingRect().width(), 200, 0.5);
}

TEST(DashedEllipse, ClipLaysOutOnlyThePiecesNearItAndTheSameOnes)
{
    const QRectF box(0, 0, 400, 200);
    const QRectF clip(300, 0, 60, 40);
    const auto all = ellipse_outline_areas(box, 4, QStringLiteral("dot"));
    const auto near_clip = ellipse_outline_areas(box, 4, QStringLiteral("dot"), 1.0, clip);
    ASSERT_FALSE(near_clip.empty());
    // Some 90 dots go round the ring, and the clip at its upper right touches only a handful.
    EXPECT_LT(near_clip.size(), all.size() / 4);
    for (const QPolygonF &piece : all) {
        if (!piece.boundingRect().intersects(clip))
            continue;
        const bool kept = std::any_of(near_clip.begin(), near_clip.end(), [&](const QPolygonF &p) {
            // The first point identifies a piece, since it marks where on the outer edge the piece
            // starts.
            return same_point(p.front(), piece.front());
        });
        EXPECT_TRUE(kept) << piece.front().x() << "," << piece.front().y();
    }

    // Across the whole coordinate range a dotted ellipse gives only the few pieces on the
    // picture, not the millions along its ring.
    const double far = 2e7;
    const QRectF picture(0, 0, 80, 60);
    // The ellipse's lowest edge, at y = 40, crosses the picture almost flat. At scale 2 the thin
    // dot pattern is 6 and 10, so the picture's width of 80 holds about five dots, far below the
    // limit.
    const auto huge =
      ellipse_outline_areas(QRectF(QPointF(-far, -far), QPointF(far, 40)), 2, "dot", 2.0, picture);
    ASSERT_FALSE(huge.empty());
    EXPECT_LT(huge.size(), 2000u);
}
