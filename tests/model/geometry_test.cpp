/*
 * Checks how the geometry of the object kinds scales, reports its bounds and follows a drag of its
 * body. The objects come from one shared set of field values, and the scale and drag tests compare
 * whole field maps, so a field that changes without being expected to fails as well. Those two
 * tests run over object_kinds() and so take in a newly registered kind by themselves, while the
 * bounds and stroke tests name their kinds.
 */
#include "model/emphasis_models.h"
#include "model/freehand_models.h"
#include "model/kinds.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// One record of every kind with every position and extent set, through the field map.
ObjectPtr placed(const QString &type)
{
    // One map serves the different kinds, each using the fields it has. y2 is smaller than y1 on
    // purpose of the bounds test, which expects the corners to come back sorted.
    return create_object(
      type,
      { { "x", 11 },
        { "y", 21 },
        { "x1", 5 },
        { "y1", 7 },
        { "x2", 41 },
        { "y2", 3 },
        { "cx", 30 },
        { "cy", 40 },
        { "r", 9 },
        { "target_x", 61 },
        { "target_y", 71 },
        { "width", 13 },
        { "height", 17 },
        { "size", 15 },
        { "points", QVariantList{ QVariantList{ 1, 2 }, QVariantList{ 30, -5 } } } });
}

TEST(ObjectGeometry, ScaleMultipliesPositionsAndExtentsAndRoundsHalfToEven)
{
    // Each kind's positions and geometric extents; everything else (stroke widths, text
    // sizes) must stay.
    const QStringList positions = { "x",  "y",  "x1", "y1",       "x2",
                                    "y2", "cx", "cy", "target_x", "target_y" };
    for (const QString &type : object_kinds()) {
        SCOPED_TRACE(type.toStdString());
        const ObjectPtr o = placed(type);
        ASSERT_TRUE(o);
        const QVariantMap before = o->to_field_map();
        // Most of the values are odd, so 1.5 gives exact halves: 5 becomes 7.5 and rounds to 8, 7
        // becomes 10.5 and rounds to 10. Rounding halves up would give 11 there and fail.
        o->geometry().scale(1.5);
        const QVariantMap after = o->to_field_map();
        int changed = 0;
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            const QString &k = it.key();
            // Width and height are an extent for the symbol alone. Elsewhere, as for the pen,
            // width is the stroke width and has to stay 13.
            const bool extent =
              k == "r" || (type == SymbolObject::TYPE && (k == "width" || k == "height"));
            if (positions.contains(k) || extent) {
                EXPECT_EQ(after[k].toInt(), round_half_even(it->toInt() * 1.5)) << k.toStdString();
                ++changed;
            } else if (k == "points") {
                // 1.5 -> 2 and -7.5 -> -8: exact halves to the even neighbour.
                EXPECT_EQ(points_from_variant(after[k]),
                          (std::vector<QPoint>{ { 2, 3 }, { 45, -8 } }));
                ++changed;
            } else {
                EXPECT_EQ(after[k], *it) << k.toStdString();
            }
        }
        EXPECT_GE(changed, 1);
    }
}

TEST(ObjectGeometry, BoundsSpanThePositionsOfEachForm)
{
    struct Case
    {
        const char *type;
        CornerRect bounds;
    };
    // The circle spans 30 ± 9 by 40 ± 9. For the symbol the half sizes are cut to integers: left
    // is 11 - 6 = 5 and top 21 - 8 = 13, then the full 13 and 17 are added to reach 18 and 30.
    const Case cases[] = {
        { "arrow", { 5, 3, 41, 7 } },      // two points, normalised
        { "rectangle", { 5, 3, 41, 7 } },  // box
        { "circle", { 21, 31, 39, 49 } },  // centre ± radius
        { "text", { 11, 21, 11, 21 } },    // the anchor alone
        { "symbol", { 5, 13, 18, 30 } },   // 13 × 17 centred on (11, 21)
        { "callout", { 11, 21, 61, 71 } }, // box anchor and target
        { "pen", { 1, -5, 30, 2 } },       // every point of the path
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const CornerRect r = placed(c.type)->geometry().bounds();
        EXPECT_EQ(r.left, c.bounds.left);
        EXPECT_EQ(r.top, c.bounds.top);
        EXPECT_EQ(r.right, c.bounds.right);
        EXPECT_EQ(r.bottom, c.bounds.bottom);
    }
}

TEST(ObjectGeometry, BodyDragMovesACalloutsBoxOrALensButNotItsTarget)
{
    for (const QString &type : object_kinds()) {
        SCOPED_TRACE(type.toStdString());
        const ObjectPtr dragged = placed(type);
        // A second object moved by translate supplies the expected result; for the two kinds with
        // a target, that target is then put back to where placed() set it.
        const ObjectPtr moved = placed(type);
        dragged->geometry().drag_body(4, -2);
        moved->geometry().translate(4, -2);
        QVariantMap expected = moved->to_field_map();
        // The two objects have different ids, so the id is evened out before the maps are
        // compared.
        expected["id"] = dragged->id;
        if (type == CalloutObject::TYPE || type == MagnifierObject::TYPE) {
            expected["target_x"] = 61;
            expected["target_y"] = 71;
        }
        EXPECT_EQ(dragged->to_field_map(), expected);
    }
}

TEST(ObjectGeometry, PenAndHighlighterShareOnePathMixIn)
{
    for (const char *type : { PenObject::TYPE, HighlighterObject::TYPE }) {
        const ObjectPtr o = placed(type);
        // The pointer leads into the object held by o and is valid only as long as o is.
        const auto *stroke = geometry_of<FreehandStroke>(o.get());
        ASSERT_TRUE(stroke) << type;
        EXPECT_EQ(stroke->width, 13);
        EXPECT_EQ(stroke->points.size(), 2u);
    }
    EXPECT_EQ(PenObject().width, 5);
    EXPECT_EQ(HighlighterObject().width, 24);
}

} // namespace
} // namespace orvane
