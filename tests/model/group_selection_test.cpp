// Several objects selected at once: how the selection is made, and that every edit of the
// selection reaches each member and is one history step.

#include "model/project_state.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

struct GroupState : ::testing::Test
{
    ProjectState state;
    int notifications = 0;
    void SetUp() override
    {
        // Loading comes before the listener is registered, so it isn't counted. The shorter side
        // of 600 also fixes the offset of duplicates at 12.
        state.load_image_from_memory(QImage(1000, 600, QImage::Format_RGB888));
        state.register_listener([this] { ++notifications; });
    }
    // Returns the pointer that was handed to the state. The tests keep it and read later edits
    // through it, until an undo makes them look the object up by id.
    ObjectPtr add(const QString &type, const QVariantMap &fields)
    {
        ObjectPtr o = create_object(type, fields);
        state.add_object(o);
        return o;
    }
    ObjectPtr add_box(const QString &type, int x)
    {
        return add(type, { { "x1", x }, { "y1", 20 }, { "x2", x + 30 }, { "y2", 60 } });
    }
    // Finds the first object with this x1 and gives null if there is none, so the labels have to
    // be unique.
    ObjectPtr with_x(int x) const
    {
        for (const ObjectPtr &o : state.objects)
            if (o->get("x1").toInt() == x)
                return o;
        return nullptr;
    }
    QString order() const
    {
        QStringList xs;
        for (const ObjectPtr &o : state.objects)
            xs << o->get("x1").toString();
        return xs.join(' ');
    }
    QString selected() const
    {
        QStringList xs;
        for (const ObjectPtr &o : state.selected_objects())
            xs << o->get("x1").toString();
        return xs.join(' ');
    }
};

} // namespace

TEST_F(GroupState, SelectionIsMadeWithoutHistoryAndNotifiesOnlyOnChange)
{
    for (int x : { 1, 2, 3 })
        add_box("rectangle", x);
    const size_t steps = state.undo_stack.size();
    // Clears the dirty flag left by adding the objects, so that the check at the end shows whether
    // selecting alone sets it.
    state.mark_saved();

    // Adding the objects may have notified too; the count below is meant for the selection calls
    // alone. select_all accounts for the one notification, and naming the same members in another
    // order adds none.
    notifications = 0;
    state.select_all();
    EXPECT_EQ(selected(), "1 2 3");
    EXPECT_TRUE(state.has_group_selection());
    EXPECT_TRUE(same_object(state.selected_object, with_x(3))) << "the current one stays primary";
    state.select_objects({ with_x(3), with_x(1), with_x(2) });
    EXPECT_EQ(notifications, 1) << "the same group again is no change";

    // This takes out the primary object itself, so the lead has to pass to one of the remaining
    // members. Removing another leaves a single object, which no longer counts as a group.
    state.toggle_selected(with_x(3));
    EXPECT_EQ(selected(), "1 2");
    EXPECT_TRUE(state.is_selected(state.selected_object));
    state.toggle_selected(with_x(1));
    EXPECT_EQ(selected(), "2");
    EXPECT_FALSE(state.has_group_selection());
    state.toggle_selected(with_x(3));
    EXPECT_EQ(selected(), "2 3");
    EXPECT_TRUE(same_object(state.selected_object, with_x(3))) << "the one added leads";

    // Selecting one member ends the group; so does a direct assignment of the selection.
    state.select_object(with_x(2));
    EXPECT_EQ(selected(), "2");
    state.select_all();
    state.selected_object = with_x(1);
    EXPECT_EQ(selected(), "1");

    EXPECT_EQ(state.undo_stack.size(), steps);
    EXPECT_FALSE(state.is_dirty);
}

TEST_F(GroupState, GroupOrderMovesEachMemberInItsBandAndKeepsTheirOrder)
{
    // Rectangles 1..5 with a blur region (own band) between 2 and 3.
    for (int x : { 1, 2 })
        add_box("rectangle", x);
    add_box("blur", 9);
    for (int x : { 3, 4, 5 })
        add_box("rectangle", x);
    // The list starts as 1 2 9 3 4 5. For 2 and 3 going forward, the rectangles alone become 1 4 2
    // 3 5 and are put back around the blur, which keeps its index: 1 4 9 2 3 5. In the case with 9
    // and 1, the blur has no other of its band to pass and stays behind 2, while 1 goes to the
    // end.
    const struct
    {
        std::vector<int> group;
        OrderStep step;
        const char *expected;
    } cases[] = {
        { { 2, 3 }, OrderStep::Forward, "1 4 9 2 3 5" },
        { { 4, 5 }, OrderStep::Backward, "1 2 9 4 5 3" },
        { { 1, 3 }, OrderStep::ToFront, "2 9 4 5 1 3" },
        { { 3, 5 }, OrderStep::ToBack, "3 5 1 2 9 4" },
        { { 9, 1 }, OrderStep::ToFront, "2 9 3 4 5 1" },
        { { 4, 5 }, OrderStep::Forward, "1 2 9 3 4 5" }, // already on top
        { { 1, 2 }, OrderStep::ToBack, "1 2 9 3 4 5" },
    };
    const QString start = order();
    for (const auto &c : cases) {
        std::vector<ObjectPtr> group;
        for (int x : c.group)
            group.push_back(with_x(x));
        state.select_objects(group);
        const size_t steps = state.undo_stack.size();
        // A case whose expected order equals the start is thereby one in which nothing may move.
        // can_reorder_selected has to foretell this before the real call, which then must add no
        // history step.
        const bool expected_move = QString::fromLatin1(c.expected) != start;
        EXPECT_EQ(state.can_reorder_selected(c.step), expected_move) << c.expected;
        EXPECT_EQ(state.reorder_selected(c.step), expected_move) << c.expected;
        EXPECT_EQ(order().toStdString(), c.expected);
        EXPECT_EQ(state.undo_stack.size(), steps + (expected_move ? 1 : 0));
        EXPECT_EQ(state.selected_objects().size(), c.group.size()) << "the group stays selected";
        if (expected_move) {
            // Restores the starting order for the next case.
            ASSERT_TRUE(state.undo());
            EXPECT_EQ(order(), start);
        }
    }
}

TEST_F(GroupState, EditsReachEveryMemberThatHasTheFieldInOneStepEach)
{
    const ObjectPtr rect = add_box("rectangle", 100);
    const ObjectPtr arrow = add_box("arrow", 200);
    const ObjectPtr text = add("text", { { "x", 50 }, { "y", 70 }, { "text", "Hallo" } });
    const ObjectPtr lone = add_box("line", 400);
    // The line is left out of the group on purpose, to show that edits stop at its members.
    state.select_objects({ rect, arrow, text });
    size_t steps = state.undo_stack.size();

    state.update_selected_properties({ { "color", QString("#00ff00") } });
    state.update_selected_properties({ { "width", 9 } });
    state.update_selected_properties({ { "size", 50 } });
    // One step per call, however many members it reaches. Width changes the rectangle and the
    // arrow, size the text.
    EXPECT_EQ(state.undo_stack.size(), steps + 3);
    for (const ObjectPtr &o : { rect, arrow, text })
        EXPECT_EQ(o->color, "#00ff00") << o->type().toStdString();
    EXPECT_EQ(rect->get("width").toInt(), 9);
    EXPECT_EQ(arrow->get("width").toInt(), 9);
    EXPECT_EQ(text->get("size").toInt(), 50) << "only the text has a size";
    EXPECT_NE(lone->color, "#00ff00") << "outside the group";
    // A value every member already has is no step.
    state.update_selected_properties({ { "width", 9 } });
    EXPECT_EQ(state.undo_stack.size(), steps + 3);

    // Counted anew, so that the checks below cover the nudges alone.
    steps = state.undo_stack.size();
    state.nudge_selected(5, 0);
    state.nudge_selected(0, -2);
    EXPECT_EQ(state.undo_stack.size(), steps + 1) << "a run of nudges of the group";
    EXPECT_EQ(rect->get("x1").toInt(), 105);
    EXPECT_EQ(arrow->get("y1").toInt(), 18);
    EXPECT_EQ(text->get("x").toInt(), 55);
    EXPECT_EQ(lone->get("x1").toInt(), 400);

    steps = state.undo_stack.size();
    ASSERT_TRUE(state.duplicate_selected());
    EXPECT_EQ(state.undo_stack.size(), steps + 1);
    // Four objects plus three copies; the line is not copied.
    ASSERT_EQ(state.objects.size(), 7u);
    const std::vector<ObjectPtr> copies = state.selected_objects();
    ASSERT_EQ(copies.size(), 3u) << "the copies are the new selection";
    EXPECT_EQ(copies[0]->type(), "rectangle");
    // The rectangle stood at 105 after the nudges, so its copy lies at 105 + 12 = 117.
    EXPECT_EQ(copies[0]->get("x1").toInt(), 105 + state.duplicate_offset());
    EXPECT_EQ(copies[2]->get("text").toString(), "Hallo");
    EXPECT_TRUE(same_object(state.selected_object, copies[2])) << "the primary's copy leads";

    state.delete_selected();
    EXPECT_EQ(state.objects.size(), 4u);
    EXPECT_TRUE(state.selected_objects().empty());
    ASSERT_TRUE(state.undo());
    EXPECT_EQ(state.objects.size(), 7u) << "one undo brings the whole group back";
    // The undo above brought back the deleted copies. This one takes back the duplication and the
    // next the run of nudges, which returns the rectangle from 105 to 100 and the text from 55 to
    // 50.
    ASSERT_TRUE(state.undo());
    ASSERT_TRUE(state.undo());
    EXPECT_EQ(state.find_object(rect->id)->get("x1").toInt(), 100);
    EXPECT_EQ(state.find_object(text->id)->get("x").toInt(), 50);
}

TEST_F(GroupState, DeletingSeveralStepMarkersClosesEveryGap)
{
    for (int n = 1; n <= 5; ++n)
        add("step", { { "cx", 40 * n }, { "cy", 40 }, { "text", QString::number(n) } });
    // Set by hand to follow the five markers, so that the test can see deletion lower it.
    state.next_step_number = 6;
    state.select_objects({ state.objects[1], state.objects[3] }); // "2" and "4"
    const size_t steps = state.undo_stack.size();
    state.delete_selected();
    QStringList numbers;
    for (const ObjectPtr &o : state.objects)
        numbers << o->get("text").toString();
    // Markers 1, 3 and 5 are left and are renumbered 1, 2, 3, so the next one is 4. Deleting and
    // renumbering share one history step; otherwise a single undo could not restore all five
    // numbers.
    EXPECT_EQ(numbers.join(' '), "1 2 3");
    EXPECT_EQ(state.next_step_number, 4);
    EXPECT_EQ(state.undo_stack.size(), steps + 1);
    ASSERT_TRUE(state.undo());
    numbers.clear();
    for (const ObjectPtr &o : state.objects)
        numbers << o->get("text").toString();
    EXPECT_EQ(numbers.join(' '), "1 2 3 4 5");
}
