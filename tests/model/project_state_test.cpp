/*
 * Exercises ProjectState through its fields and calls: history, dirty flag, selection, property
 * edits, listeners and image loading. The fixture's tests start with a fresh state and a listener
 * that counts notifications, so they can check what changed as well as whether listeners heard of
 * it. Several write fields such as is_dirty or objects directly to reach a starting point without
 * recording history.
 */
#include "model/project_state.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace orvane;

namespace {

// x2 doubles as a marker: the history test stores the loop index there and reads it back to learn
// which addition survived.
std::shared_ptr<ArrowObject> arrow(int x2 = 50)
{
    auto a = std::make_shared<ArrowObject>();
    a->x2 = x2;
    return a;
}

struct CountingState : ::testing::Test
{
    ProjectState state;
    int notifications = 0;
    void SetUp() override
    {
        state.register_listener([this] { ++notifications; });
    }
};

} // namespace

TEST_F(CountingState, HistoryKeepsTheNewestFiftySnapshots)
{
    // 51 additions are one more than the history holds, so the snapshot of the empty state drops
    // out. The oldest one left has the arrow with x2 = 0, which is where 50 undos end.
    for (int i = 0; i < 51; ++i)
        state.add_object(arrow(i));
    EXPECT_EQ(state.undo_stack.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(state.undo());
    EXPECT_FALSE(state.undo());
    ASSERT_EQ(state.objects.size(), 1u) << "the first addition can no longer be undone";
    EXPECT_EQ(object_cast<ArrowObject>(state.objects[0])->x2, 0);
    // An undo moves an entry to the redo stack instead of discarding it: 0 + 50 here.
    EXPECT_EQ(state.undo_stack.size() + state.redo_stack.size(), 50u);
}

TEST_F(CountingState, UndoRedoRestoreSameIdsWithoutSelection)
{
    auto a = arrow();
    state.add_object(a);
    EXPECT_TRUE(same_object(state.selected_object, a));
    // Second recorded change, so two undos lead back to the empty list and a third has nothing to
    // restore.
    state.update_selected_properties({ { "color", QString("#00ff00") } });

    ASSERT_TRUE(state.undo());
    ASSERT_EQ(state.objects.size(), 1u);
    EXPECT_EQ(state.objects[0]->id, a->id);
    EXPECT_EQ(state.objects[0]->color, "red");
    EXPECT_FALSE(state.selected_object);
    ASSERT_TRUE(state.undo());
    EXPECT_TRUE(state.objects.empty());
    EXPECT_FALSE(state.undo());

    ASSERT_TRUE(state.redo());
    ASSERT_EQ(state.objects.size(), 1u);
    EXPECT_EQ(state.objects[0]->color, "red");
    ASSERT_TRUE(state.redo());
    EXPECT_EQ(state.objects[0]->color, "#00ff00");
    EXPECT_EQ(state.objects[0]->id, a->id);
    EXPECT_FALSE(state.selected_object);
    EXPECT_FALSE(state.redo());
}

TEST_F(CountingState, NewChangeAfterUndoEmptiesRedo)
{
    state.add_object(arrow());
    state.undo();
    state.add_object(arrow());
    // Taken after the second add, so a difference could come from the refused redo alone.
    const int before = notifications;
    EXPECT_FALSE(state.redo());
    EXPECT_EQ(notifications, before);
    EXPECT_EQ(state.objects.size(), 1u);
}

TEST_F(CountingState, DirtyFollowsTheHistoryPositionAndUndoKeepsSettings)
{
    state.current_color = "#123456";
    state.next_step_number = 4;
    state.add_object(arrow());
    state.is_dirty = false; // as after a save
    state.undo();
    EXPECT_TRUE(state.is_dirty) << "away from the saved revision";
    state.redo();
    EXPECT_FALSE(state.is_dirty) << "back at the saved revision";
    state.undo();
    // This add clears the redo stack, which held the way back to the saved revision. The undo
    // after it reaches the empty list again, yet the state has to stay dirty.
    state.add_object(arrow());
    state.undo();
    EXPECT_TRUE(state.is_dirty) << "the saved revision is gone with the redo stack";
    EXPECT_EQ(state.current_color, "#123456");
    EXPECT_EQ(state.next_step_number, 4);
}

TEST_F(CountingState, SelectionNotifiesOnlyOnChange)
{
    auto a = arrow();
    // Pushed straight into the list because add_object would select the arrow and hide the first
    // change of selection.
    state.objects.push_back(a);
    state.select_object(nullptr);
    EXPECT_EQ(notifications, 0);
    state.select_object(a);
    EXPECT_EQ(notifications, 1);
    state.select_object(a->clone());
    EXPECT_EQ(notifications, 1) << "a copy with the same id is the same object";
    state.select_object(nullptr);
    EXPECT_EQ(notifications, 2);
}

TEST_F(CountingState, DeleteRemovesOnlyListedSelection)
{
    auto a = arrow();
    state.add_object(a);
    state.delete_selected();
    EXPECT_TRUE(state.objects.empty());
    EXPECT_FALSE(state.selected_object);
    // One entry for the add and one for the delete.
    EXPECT_EQ(state.undo_stack.size(), 2u);

    const int before = notifications;
    state.selected_object = arrow(); // not in the list
    state.delete_selected();
    EXPECT_EQ(state.undo_stack.size(), 2u);
    EXPECT_EQ(notifications, before);
}

TEST_F(CountingState, PropertyRules)
{
    auto sym = std::make_shared<SymbolObject>();
    sym->width = 60;
    sym->height = 90;
    state.add_object(sym);
    // One dimension sets both: 60 x 90 becomes 80 x 80, and 80 also becomes the current symbol
    // size.
    state.update_selected_properties({ { "width", 80 } });
    EXPECT_EQ(sym->width, 80);
    EXPECT_EQ(sym->height, 80);
    EXPECT_EQ(state.current_symbol_size, 80);

    auto step = std::make_shared<StepObject>();
    state.add_object(step);
    state.update_selected_properties({ { "size", 30 } });
    EXPECT_EQ(step->r, 30);
    EXPECT_EQ(state.current_step_size, 30);

    // Absent fields are ignored; equal values record nothing.
    auto a = arrow();
    state.add_object(a);
    auto t = std::make_shared<TextObject>();
    state.is_dirty = false;
    // Taken after the add, so both calls below have to leave these values as they are.
    const size_t depth = state.undo_stack.size();
    const int before = notifications;
    state.update_selected_properties({ { "size", 99 }, { "rotation", 10 } });
    state.update_selected_properties({ { "color", QString("red") }, { "width", 5 } });
    EXPECT_EQ(state.undo_stack.size(), depth);
    EXPECT_EQ(notifications, before);
    EXPECT_FALSE(state.is_dirty);

    state.select_object(nullptr);
    state.add_object(t);
    state.update_selected_properties({ { "rotation", 10 } });
    EXPECT_EQ(state.undo_stack.size(), depth + 1) << "only the add was recorded";
}

TEST_F(CountingState, SeveralPropertiesAreOneStep)
{
    auto t = std::make_shared<TextObject>();
    state.add_object(t);
    const size_t depth = state.undo_stack.size();
    // Three fields in one call make one snapshot, so a single undo takes the edit back.
    state.update_selected_properties(
      { { "color", QString("#ffffff") }, { "text", QString("Hallo") }, { "bold", true } });
    EXPECT_EQ(state.undo_stack.size(), depth + 1);
    state.undo();
    auto restored = object_cast<TextObject>(state.objects[0]);
    EXPECT_EQ(restored->text, "");
    EXPECT_FALSE(restored->bold);
}

TEST(ProjectStateListeners, FailingListenerDoesNotStopOthers)
{
    ProjectState state;
    std::vector<int> calls;
    state.register_listener([&] { calls.push_back(1); });
    // Throws between two other listeners, so the test sees that the one after it still runs, in
    // order of registration.
    state.register_listener([&] {
        calls.push_back(2);
        throw std::runtime_error("kaputt");
    });
    state.register_listener([&] { calls.push_back(3); });
    // Capturing has to begin before the call, since the message of the exception is expected on
    // stderr.
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(state.reset_step_number());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(calls, (std::vector<int>{ 1, 2, 3 }));
    EXPECT_NE(err.find("kaputt"), std::string::npos);
}

TEST(ProjectStateBasics, VersionAndStepReset)
{
    ProjectState state;
    EXPECT_EQ(state.get_app_version(), "1.8.0");
    state.next_step_number = 7;
    state.reset_step_number();
    EXPECT_EQ(state.next_step_number, 1);
}

TEST_F(CountingState, AnUnsavedPictureStaysUnsavedThroughItsEditsUntilSaved)
{
    state.load_unsaved_image(QImage(64, 48, QImage::Format_RGB32), "Bildschirmfoto.png");
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(state.is_dirty) << "it exists nowhere else";
    EXPECT_EQ(state.original_image.format(), QImage::Format_RGB888);
    EXPECT_EQ(state.image_path, "Bildschirmfoto.png");
    state.add_object(arrow());
    // The starting point was never saved, so undoing the edit can't clear the flag here;
    // mark_saved does.
    state.undo();
    EXPECT_TRUE(state.is_dirty) << "undo back to the start is still unsaved";
    state.mark_saved();
    EXPECT_FALSE(state.is_dirty);
    state.load_image_from_memory(QImage(64, 48, QImage::Format_RGB32));
    EXPECT_FALSE(state.is_dirty) << "an ordinary load is clean";
    EXPECT_THROW(state.load_unsaved_image(QImage(), "leer"), std::exception);
}
