/*
 * Checks the table of markup kinds, the geometry shared between them and the rules for changing
 * fields. The first two tests walk kind_list and build a record of each kind, so a newly listed
 * kind is covered without editing them. The geometry functions are then tested on plain numbers.
 * The last test changes a selected arrow through ProjectState, with the depth of the undo stack
 * telling whether a change was taken.
 */
#include "model/kinds.h"
#include "model/project_state.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace orvane;

TEST(KindList, EveryEntryMakesItsOwnKindWithItsOwnTable)
{
    ASSERT_FALSE(kind_list().empty());
    QSet<QString> seen;
    for (const KindInfo &k : kind_list()) {
        SCOPED_TRACE(k.type.toStdString());
        EXPECT_FALSE(seen.contains(k.type)) << "listed twice";
        seen.insert(k.type);
        const ObjectPtr o = k.make();
        ASSERT_TRUE(o);
        EXPECT_EQ(o->type(), k.type);
        EXPECT_EQ(&o->fields(), &k.fields()) << "one table per kind";
        EXPECT_EQ(find_kind(k.type), &k);
    }
    EXPECT_EQ(object_kinds().size(), qsizetype(kind_list().size()));
    EXPECT_EQ(find_kind("polygon"), nullptr);
}

// The mix-ins are the records' storage: a field set by name is what the mix-in reads, so the
// canvas, which works on the mix-ins, and the renderer, which reads field maps, agree.
TEST(KindList, GeometryMixInsAreTheNamedFields)
{
    int with_points = 0, with_round = 0;
    for (const KindInfo &k : kind_list()) {
        SCOPED_TRACE(k.type.toStdString());
        const ObjectPtr o = k.make();
        const bool named_points = o->has_field("x1");
        const auto *points = geometry_of<TwoPointGeometry>(o.get());
        ASSERT_EQ(named_points, points != nullptr);
        if (points) {
            ++with_points;
            // The second point lies left of the first, so the box below has to sort its sides:
            // left -5, right 3.
            o->set("x1", 3);
            o->set("y1", 4);
            o->set("x2", -5);
            o->set("y2", 6);
            EXPECT_EQ(points->start(), QPointF(3, 4));
            EXPECT_EQ(points->end(), QPointF(-5, 6));
        }
        if (const auto *box = geometry_of<BoxGeometry>(o.get())) {
            const CornerRect r = box->box();
            EXPECT_EQ(r.left, -5);
            EXPECT_EQ(r.right, 3);
        }
        const auto *round = geometry_of<RoundGeometry>(o.get());
        ASSERT_EQ(o->has_field("cx") && o->has_field("r"), round != nullptr);
        if (round) {
            ++with_round;
            // Taken before the centre is set, to show that moving the centre leaves the radius
            // alone.
            const int r = o->get("r").toInt();
            o->set("cx", 7);
            o->set("cy", 8);
            EXPECT_EQ(round->center(), QPointF(7, 8));
            EXPECT_EQ(round->r, r) << "the kind's own default radius is kept";
        }
    }
    // Without these two, a list in which no kind has such geometry would pass unchecked.
    EXPECT_GT(with_points, 0);
    EXPECT_GT(with_round, 0);
}

TEST(SharedGeometry, CornerMoveKeepsTheOppositeCorner)
{
    const CornerRect r{ 10, 20, 110, 220 };
    // A corner may cross the opposite side: top_right moved to x = 5 leaves left at 10, and the
    // result stays unsorted. The name body is no corner and returns the rectangle as it was.
    struct Case
    {
        const char *corner;
        CornerRect expected;
    } cases[] = {
        { "top_left", { 5, 6, 110, 220 } },
        { "top_right", { 10, 6, 5, 220 } },
        { "bottom_left", { 5, 20, 110, 6 } },
        { "bottom_right", { 10, 20, 5, 6 } },
        { "body", r },
    };
    for (const Case &c : cases) {
        const CornerRect m = move_corner(r, c.corner, 5, 6);
        EXPECT_EQ(std::tie(m.left, m.top, m.right, m.bottom),
                  std::tie(c.expected.left, c.expected.top, c.expected.right, c.expected.bottom))
          << c.corner;
    }
}

TEST(SharedGeometry, RegionsAreHeldInsideTheImage)
{
    // The corners may come in any order: x -10..120 is cut to 0..100 and y 30..90 to 30..80,
    // giving 50 rows. A region wholly outside comes back empty.
    EXPECT_EQ(blur_region(120, 90, -10, 30, 100, 80), QRect(0, 30, 100, 50));
    EXPECT_TRUE(blur_region(200, 10, 300, 40, 100, 80).isEmpty());

    CornerRect frame{ -20, 5, 50, 500 };
    // Cuts the frame in place and returns whether what is left can be cropped: -20 becomes 0 and
    // 500 becomes 80.
    EXPECT_TRUE(crop_frame_in_image(frame, 100, 80));
    EXPECT_EQ(std::tie(frame.left, frame.top, frame.right, frame.bottom),
              std::make_tuple(0, 5, 50, 80));
    CornerRect thin{ 0, 0, 10, 50 };
    EXPECT_FALSE(crop_frame_in_image(thin, 100, 80)) << "10 pixels crop nothing";
}

TEST(SharedGeometry, RoundingTakesHalvesToEven)
{
    const std::pair<double, int> cases[] = {
        { 2.5, 2 }, { 3.5, 4 }, { -2.5, -2 }, { 0.49, 0 }, { -0.51, -1 }
    };
    for (const auto &[v, expected] : cases) {
        EXPECT_EQ(round_half_even(v), expected) << v;
        EXPECT_EQ(round_even(v), double(expected)) << v;
    }
}

TEST(PropertyChanges, OnlySettableFieldsTheObjectHasChange)
{
    ProjectState state;
    auto a = std::make_shared<ArrowObject>();
    const QString id = a->id;
    state.add_object(a);
    const size_t depth = state.undo_stack.size();
    // add_object leaves the new arrow selected, which is why these calls reach it. Neither id nor
    // type can be set, and an arrow has no text, so no undo step is made.
    state.update_selected_properties(
      { { "id", QString("fixed") }, { "type", QString("line") }, { "text", QString("x") } });
    EXPECT_EQ(state.undo_stack.size(), depth);
    EXPECT_EQ(a->id, id);
    EXPECT_EQ(a->type(), "arrow");

    // Two fields in one call make one undo step.
    state.update_selected_properties({ { "x2", 40 }, { "line_style", QString("dash") } });
    EXPECT_EQ(state.undo_stack.size(), depth + 1);
    EXPECT_EQ(a->x2, 40);
    EXPECT_EQ(a->line_style, "dash");

    // A value outside the field's value set or range changes nothing, not even the history.
    state.update_selected_properties({ { "line_style", QString("dashed") }, { "width", 0 } });
    EXPECT_EQ(state.undo_stack.size(), depth + 1);
    EXPECT_EQ(a->line_style, "dash");
    EXPECT_EQ(a->width, 5);
}
