// The line-style walkers: patterns, where pieces start and end, and the chord polygon of
// patterned circles.
#include "render/strokes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane;

namespace {

double length(const StrokePiece &p)
{
    return std::hypot(p.to.x() - p.from.x(), p.to.y() - p.from.y());
}

bool same_point(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y()) < 1e-6;
}

// Distance of p from the segment a-b.
double segment_distance(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double t =
      std::clamp(QPointF::dotProduct(p - a, d) / QPointF::dotProduct(d, d), 0.0, 1.0);
    const QPointF q = a + t * d;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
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
    EXPECT_TRUE(same_point(pieces.back().from, { 90, 5 }));
    EXPECT_TRUE(same_point(pieces.back().to, { 100, 5 }));
}

TEST(DashedLine, ShortPatternedStrokeDrawsNothingButSolidStillDraws)
{
    EXPECT_TRUE(dashed_line_pieces({ 0, 0 }, { 0.6, 0.6 }, 10, QStringLiteral("dot")).empty());
    const auto solid = dashed_line_pieces({ 0, 0 }, { 0.6, 0.6 }, 10, QStringLiteral("solid"));
    ASSERT_EQ(solid.size(), 1u);
    EXPECT_TRUE(same_point(solid[0].to, { 0.6, 0.6 }));
}

TEST(DashedCircle, PiecesLieOnTheChordPolygonOfTheExpectedSize)
{
    struct Case
    {
        double r; // overlay pixels
        int chords;
    };
    // Image radius 10 and 400 at two-fold supersampling, and one in the growing range.
    const Case cases[] = { { 20, 24 }, { 800, 180 }, { 100, 50 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.r);
        const QPointF centre(500, 400);
        const auto pieces = dashed_circle_pieces(centre, c.r, 10, QStringLiteral("dot"));
        ASSERT_FALSE(pieces.empty());
        auto vertex = [&](int i) {
            const double t = 2 * M_PI * i / c.chords;
            return QPointF(centre.x() + c.r * std::cos(t), centre.y() + c.r * std::sin(t));
        };
        for (const StrokePiece &p : pieces) {
            const QPointF mid = (p.from + p.to) / 2.0;
            double angle = std::atan2(mid.y() - centre.y(), mid.x() - centre.x());
            if (angle < 0)
                angle += 2 * M_PI;
            const int i = int(angle / (2 * M_PI) * c.chords);
            EXPECT_LT(segment_distance(p.from, vertex(i), vertex(i + 1)), 1e-6);
            EXPECT_LT(segment_distance(p.to, vertex(i), vertex(i + 1)), 1e-6);
        }
        EXPECT_TRUE(same_point(pieces.front().from, vertex(0)));
    }
}

TEST(DashedCircle, PatternRunsOnAcrossChordEnds)
{
    // Pieces that meet at a polygon corner belong to one dash; every dash but the last
    // is one full pattern length, and the gaps between dashes follow the pattern too.
    const double width = 10;
    const auto pattern = dash_pattern(QStringLiteral("dash"), width);
    const auto pieces = dashed_circle_pieces({ 0, 0 }, 60, width, QStringLiteral("dash"));
    std::vector<double> dashes;
    double current = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        current += length(pieces[i]);
        const bool joined = i + 1 < pieces.size() && same_point(pieces[i].to, pieces[i + 1].from);
        if (!joined) {
            dashes.push_back(current);
            current = 0;
        }
    }
    ASSERT_GT(dashes.size(), 3u);
    int split = 0;
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i)
        split += same_point(pieces[i].to, pieces[i + 1].from);
    EXPECT_GT(split, 0) << "some dash must straddle a chord end";
    for (std::size_t i = 0; i + 1 < dashes.size(); ++i)
        EXPECT_NEAR(dashes[i], pattern[0], 1e-6) << "dash " << i;
    EXPECT_LE(dashes.back(), pattern[0] + 1e-6);
}
