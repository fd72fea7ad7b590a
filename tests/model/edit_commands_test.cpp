// Order, copies and nudges of the selected object through ProjectState.

#include "model/project_state.h"
#include "model/stacking.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// A box 30 wide and 40 high. The tests also use x1 as a label to tell the objects apart, so it
// should be unique where order matters.
ObjectPtr make(const QString &type, int x = 10)
{
    return create_object(type, { { "x1", x }, { "y1", 20 }, { "x2", x + 30 }, { "y2", 60 } });
}

struct EditState : ::testing::Test
{
    ProjectState state;
    int notifications = 0;
    void SetUp() override
    {
        // The picture is loaded before the listener is registered, so the load itself isn't
        // counted in notifications.
        state.load_image_from_memory(QImage(1000, 600, QImage::Format_RGB888));
        state.register_listener([this] { ++notifications; });
    }
    // Kinds in list order, as one text.
    QString order() const
    {
        // Each object appears as its x1, so "1 2 9" means the objects at x 1, 2 and 9 from the
        // bottom of the list to the top.
        QStringList ids;
        for (const ObjectPtr &o : state.objects)
            ids << o->get("x1").toString();
        return ids.join(' ');
    }
};

} // namespace

TEST_F(EditState, ReorderMovesWithinTheBandAndIsOneUndoStep)
{
    // Rectangles at x 1..4 with a blur region in between: blur lies in a band of its own,
    // so stepping over it would change nothing on screen and is skipped.
    for (int x : { 1, 2 })
        state.add_object(make("rectangle", x));
    state.add_object(make("blur", 9));
    for (int x : { 3, 4 })
        state.add_object(make("rectangle", x));
    // The list starts as 1 2 9 3 4. A single step swaps places with the next object of the same
    // band: 2 going forward trades slots with 3, and 9 keeps its index, giving 1 3 9 2 4. ToFront
    // and ToBack move the object to the end or the start of the list instead, so 1 ends up behind
    // 4.
    const struct
    {
        int selected_x;
        OrderStep step;
        const char *expected;
    } cases[] = {
        { 2, OrderStep::Forward, "1 3 9 2 4" }, { 4, OrderStep::Backward, "1 2 9 4 3" },
        { 1, OrderStep::ToFront, "2 9 3 4 1" }, { 4, OrderStep::ToBack, "4 1 2 9 3" },
        { 9, OrderStep::Forward, "1 2 9 3 4" }, // the only blur region: nothing to pass
        { 4, OrderStep::Forward, "1 2 9 3 4" }, { 1, OrderStep::Backward, "1 2 9 3 4" },
    };
    const QString start = order();
    for (const auto &c : cases) {
        // Looked up anew for each case, so no pointer from before the previous case's undo is
        // relied on.
        ObjectPtr target;
        for (const ObjectPtr &o : state.objects)
            if (o->get("x1").toInt() == c.selected_x)
                target = o;
        state.select_object(target);
        const size_t steps = state.undo_stack.size();
        const int before = notifications;
        const bool moved = state.reorder_selected(c.step);
        EXPECT_EQ(order().toStdString(), c.expected) << c.selected_x << " step " << int(c.step);
        // The return value must agree with what happened to the list. A step that moves nothing
        // may add neither an undo step nor a notification.
        EXPECT_EQ(moved, order() != start);
        EXPECT_EQ(state.undo_stack.size(), steps + (moved ? 1 : 0));
        EXPECT_EQ(notifications, before + (moved ? 1 : 0));
        EXPECT_TRUE(same_object(state.selected_object, target)) << "selection stays";
        // Besides testing undo, this puts the list back, so each case starts from the same order.
        if (moved) {
            ASSERT_TRUE(state.undo());
            EXPECT_EQ(order(), start);
        }
    }
}

TEST_F(EditState, DuplicateCopiesWithNewIdOffsetAndSelectsTheCopy)
{
    state.add_object(make("rectangle", 100));
    state.add_object(make("arrow", 200));
    const ObjectPtr original = state.objects[0];
    state.select_object(original);
    ASSERT_TRUE(state.duplicate_selected());
    ASSERT_EQ(state.objects.size(), 3u);
    // The copy is appended, which places it last in the list.
    const ObjectPtr copy = state.objects.back();
    EXPECT_NE(copy->id, original->id);
    EXPECT_TRUE(same_object(state.selected_object, copy));
    EXPECT_EQ(copy->type(), "rectangle");
    // 2 % of the short side 600.
    EXPECT_EQ(state.duplicate_offset(), 12);
    // Both corners shift by the offset: x1 from 100 to 112 and y2 from 60 to 72, so the size is
    // kept.
    EXPECT_EQ(copy->get("x1").toInt(), 112);
    EXPECT_EQ(copy->get("y2").toInt(), 72);
    EXPECT_EQ(original->get("x1").toInt(), 100) << "the original stays";

    ASSERT_TRUE(state.undo());
    EXPECT_EQ(state.objects.size(), 2u);
    // With nothing selected there is nothing to copy, and the call must report that by returning
    // false.
    state.select_object(nullptr);
    EXPECT_FALSE(state.duplicate_selected());
}

TEST_F(EditState, DuplicateOffsetFollowsTheShortSide)
{
    // The offset is 2 % of the shorter side but at least 1: 4000 gives 80, while 20 would give 0.4
    // and is raised to 1. The last case shows that a long other side doesn't count.
    const struct
    {
        int w, h, offset;
    } cases[] = { { 1000, 600, 12 }, { 6000, 4000, 80 }, { 30, 20, 1 }, { 20, 5000, 1 } };
    for (const auto &c : cases) {
        state.load_image_from_memory(QImage(c.w, c.h, QImage::Format_RGB888));
        EXPECT_EQ(state.duplicate_offset(), c.offset) << c.w << "x" << c.h;
    }
}

TEST_F(EditState, RunOfNudgesIsOneHistoryStep)
{
    state.add_object(make("rectangle", 100));
    state.add_object(make("arrow", 300));
    const ObjectPtr rect = state.objects[0];
    const ObjectPtr arrow = state.objects[1];
    state.select_object(rect);
    const size_t steps = state.undo_stack.size();
    state.nudge_selected(1, 0);
    state.nudge_selected(10, 0);
    state.nudge_selected(0, -1);
    // Three nudges, one step: x1 goes from 100 by 1 and 10 to 111, y1 from 20 to 19.
    EXPECT_EQ(state.undo_stack.size(), steps + 1);
    EXPECT_EQ(rect->get("x1").toInt(), 111);
    EXPECT_EQ(rect->get("y1").toInt(), 19);

    // Another object starts a new run; so does any other change in between.
    state.select_object(arrow);
    state.nudge_selected(0, 10);
    EXPECT_EQ(state.undo_stack.size(), steps + 2);
    // The colour change is one step and ends the run, so the nudge after it is another. That takes
    // the count from 2 to 4.
    state.update_selected_properties({ { "color", QString("#00ff00") } });
    state.nudge_selected(0, 10);
    EXPECT_EQ(state.undo_stack.size(), steps + 4);

    // The nudge below joins the running history step, so the flag has to be set apart from adding
    // a step; otherwise a change made after a save would go unnoticed.
    state.is_dirty = false; // a save in the middle of a run
    state.nudge_selected(0, 1);
    EXPECT_TRUE(state.is_dirty);

    // The arrow's y1 is 41 by now. The first undo takes back the last run (11, to 30), the second
    // the colour, the third the first nudge (10, to 20). The fourth undoes the rectangle's run.
    ASSERT_TRUE(state.undo());
    ASSERT_TRUE(state.undo());
    ASSERT_TRUE(state.undo());
    // Objects are fetched by id after an undo instead of through the pointers held from before it.
    EXPECT_EQ(state.find_object(arrow->id)->get("y1").toInt(), 20);
    ASSERT_TRUE(state.undo());
    EXPECT_EQ(state.find_object(rect->id)->get("x1").toInt(), 100);
    EXPECT_EQ(state.find_object(rect->id)->get("y1").toInt(), 20);

    // After an undo the next nudge is a step of its own again.
    state.select_object(state.find_object(rect->id));
    const size_t after_undo = state.undo_stack.size();
    state.nudge_selected(1, 1);
    EXPECT_EQ(state.undo_stack.size(), after_undo + 1);
}

TEST(ObjectMotion, TranslateMovesEveryPositionOfEveryKind)
{
    for (const QString &type : object_kinds()) {
        ObjectPtr o = create_object(type);
        ASSERT_TRUE(o) << type.toStdString();
        // A new stroke has no points, so the list is filled before the snapshot is taken.
        o->set("points", QVariantList{ QVariantList{ 1, 2 }, QVariantList{ 30, -4 } });
        const QVariantMap before = o->to_field_map();
        o->geometry().translate(7, -3);
        const QVariantMap after = o->to_field_map();
        int moved = 0;
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            const QString k = it.key();
            // Positions are recognised by field name. A kind with a position under another name
            // has to be added here, or the field falls into the last branch, which demands that it
            // stay unchanged.
            const bool is_x = k == "x" || k == "x1" || k == "x2" || k == "cx" || k == "target_x";
            const bool is_y = k == "y" || k == "y1" || k == "y2" || k == "cy" || k == "target_y";
            if (is_x || is_y) {
                EXPECT_EQ(after[k].toInt(), it->toInt() + (is_x ? 7 : -3)) << k.toStdString();
                ++moved;
            } else if (k == "points") {
                EXPECT_EQ(points_from_variant(*it), (std::vector<QPoint>{ { 1, 2 }, { 30, -4 } }));
                EXPECT_EQ(points_from_variant(after[k]),
                          (std::vector<QPoint>{ { 8, -1 }, { 37, -7 } }));
                // Counts as one x and one y, so that kinds whose only position is the path also
                // reach the minimum of 2 below.
                moved += 2;
            } else {
                EXPECT_EQ(after[k], *it) << type.toStdString() << " " << k.toStdString();
            }
        }
        EXPECT_GE(moved, 2) << type.toStdString();
    }
}

TEST(MarkerRecords, PointListRoundTripsThroughTheFieldMapAndSkipsBrokenEntries)
{
    PenObject pen;
    pen.points = { { 1, 2 }, { -30, 4000 }, { 5, 5 } };
    pen.width = 9;
    const QVariantMap map = pen.to_field_map();
    const auto copy = object_cast<PenObject>(create_object("pen", map));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->points, pen.points);
    EXPECT_EQ(copy->width, 9);

    // As a project file's JSON reader gives them: numbers as doubles, broken entries mixed in.
    const QVariantList mixed = {
        QVariantList{ 1.0, 2.0 }, QVariantList{ 3 },        QString("x"),
        QVariantList{ "a", 2 },   QVariantList{ 1e300, 1 }, QVariantList{ 7.4, -8.6 }
    };
    // Two of the six entries survive. Dropped are the list with one number, the bare string, the
    // pair with a text in it and the pair with 1e300, which fits no int. Fractions are rounded to
    // the nearest integer, so 7.4 and -8.6 become 7 and -9.
    const auto read = object_cast<PenObject>(create_object("pen", { { "points", mixed } }));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->points, (std::vector<QPoint>{ { 1, 2 }, { 7, -9 } }));

    // A document without the new fields gets the kinds' defaults.
    const auto bare = object_cast<HighlighterObject>(create_object("highlighter", {}));
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->points.empty());
    EXPECT_EQ(bare->color, "#ffff00");
    EXPECT_EQ(bare->width, 24);
}

TEST(MarkerRecords, HighlighterWidthFollowsTheShortSideAfterEachLoad)
{
    ProjectState state;
    state.load_image_from_memory(QImage(6000, 4000, QImage::Format_RGB888));
    // The width is 4 % of the shorter side: 4000 gives 160, and 200 in the second load gives 8. It
    // is worked out again on each load, whereas a colour chosen for the highlighter survives one.
    EXPECT_EQ(state.current_width_for("highlighter"), 160);
    EXPECT_EQ(state.current_color_for("highlighter"), "#ffff00");
    EXPECT_EQ(state.current_color_for("redaction"), "black");
    EXPECT_EQ(state.current_color_for("pen"), state.current_color);
    state.set_current_color_for("highlighter", "#00ff00");
    EXPECT_EQ(state.current_color, "red") << "the other kinds keep theirs";
    state.load_image_from_memory(QImage(300, 200, QImage::Format_RGB888));
    EXPECT_EQ(state.current_width_for("highlighter"), 8);
    EXPECT_EQ(state.current_color_for("highlighter"), "#00ff00");
}
