// Resizing the picture and adding room around it: the pixels, the markups that follow them,
// and a history that gives back exactly what was there without a pixel copy per step.
#include "model/kinds.h"
#include "model/project_state.h"
#include "model/resample.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// Red rises with x and green with y, so a shift, flip or swap of the axes shows up in a
// comparison. The integer division keeps both below 255: at width 200 the last column has red 255
// * 199 / 200 = 253.
QImage gradient(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(x, y, QColor(255 * x / w, 255 * y / h, 128));
    return img;
}

// Takes the fields by value, so the result stays put while the state changes. The maps include the
// ids and follow the order of the objects, so comparing two lists also checks identity and
// stacking.
QList<QVariantMap> field_maps(const ProjectState &state)
{
    QList<QVariantMap> maps;
    for (const ObjectPtr &o : state.objects)
        maps << o->to_field_map();
    return maps;
}

// The tests address these by index: 0 rectangle, 1 text, 2 circle, 3 symbol. A new markup
// therefore belongs at the end. The values checked after halving are even, so no rounding blurs
// the expected numbers.
void add_markups(ProjectState &state)
{
    state.add_object(
      create_object(QStringLiteral("rectangle"),
                    { { "x1", 20 }, { "y1", 10 }, { "x2", 120 }, { "y2", 60 }, { "width", 8 } }));
    state.add_object(create_object(
      QStringLiteral("text"), { { "x", 40 }, { "y", 80 }, { "text", "Hallo" }, { "size", 40 } }));
    state.add_object(create_object(QStringLiteral("circle"),
                                   { { "cx", 100 }, { "cy", 50 }, { "r", 30 }, { "width", 4 } }));
    state.add_object(create_object(
      QStringLiteral("symbol"), { { "x", 150 }, { "y", 60 }, { "width", 40 }, { "height", 40 } }));
}

// The three sizes shrink both directions, enlarge both, and change the height alone. A flat
// picture has to come out unchanged to the last bit, which fails if the filter weights do not add
// up to exactly one after rounding.
TEST(PictureSize, ResampledPixelsKeepFlatAreasAndRamps)
{
    QImage flat(90, 60, QImage::Format_RGB888);
    flat.fill(QColor(10, 200, 90));
    for (const QSize size : { QSize(30, 20), QSize(250, 170), QSize(90, 13) }) {
        SCOPED_TRACE(size.width());
        const QImage out = resample_image(flat, size);
        ASSERT_EQ(out.size(), size);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                ASSERT_EQ(out.pixelColor(x, y), QColor(10, 200, 90)) << x << "," << y;
    }
    // A ramp stays a ramp: Lanczos rings only at edges, of which a ramp has none.
    const QImage ramp = resample_image(gradient(400, 10), QSize(100, 10));
    // Each column is compared with its left neighbour, hence the start at 1. Equal values are
    // allowed, since rounding may give two neighbours the same red.
    for (int x = 1; x < 100; ++x)
        EXPECT_GE(ramp.pixelColor(x, 5).red(), ramp.pixelColor(x - 1, 5).red());
}

TEST(PictureSize, ResizeScalesMarkupsAndUndoGivesBackExactPixelsAndFields)
{
    ProjectState state;
    state.load_image_from_memory(gradient(200, 100));
    add_markups(state);
    // A QImage shares its pixels until one side writes, so this keeps the old picture at no cost.
    const QImage before = state.original_image;
    const QList<QVariantMap> fields_before = field_maps(state);

    ASSERT_TRUE(state.resize_image(QSize(100, 50)));
    // The pixels must equal one direct resampling of the old picture.
    EXPECT_EQ(state.original_image, resample_image(before, QSize(100, 50)));
    const auto &rect = state.objects[0];
    EXPECT_EQ(rect->get("x1").toInt(), 10);
    EXPECT_EQ(rect->get("y2").toInt(), 30);
    EXPECT_EQ(rect->get("width").toInt(), 4);
    EXPECT_EQ(state.objects[1]->get("size").toInt(), 20);
    EXPECT_EQ(state.objects[2]->get("r").toInt(), 15);
    EXPECT_EQ(state.objects[3]->get("width").toInt(), 20); // the symbol's own size
    const QImage resized = state.original_image;
    const QList<QVariantMap> fields_resized = field_maps(state);

    // The history holds the loaded pixels once, not a copy per step.
    EXPECT_EQ(state.undo_stack.back().loaded_image.cacheKey(), state.loaded_image().cacheKey());
    // Enlarging the 100 by 50 picture again could not restore the lost detail, so the exact match
    // shows that undo does not work backwards from the resized pixels.
    ASSERT_TRUE(state.undo());
    EXPECT_EQ(state.original_image, before);
    EXPECT_EQ(field_maps(state), fields_before);
    ASSERT_TRUE(state.redo());
    EXPECT_EQ(state.original_image, resized);
    EXPECT_EQ(field_maps(state), fields_resized);
    EXPECT_FALSE(state.resize_image(QSize(100, 50))); // the current size records nothing
}

// The width doubles and the height stays, so x2 goes from 120 to 240 while y2 remains 60. A circle
// has only one radius, which grows by the root of the two factors' product: 30 * √(2 * 1) = 42.4,
// stored as 42.
TEST(PictureSize, ResizeWithoutTheAspectScalesEachDirection)
{
    ProjectState state;
    state.load_image_from_memory(gradient(200, 100));
    add_markups(state);
    ASSERT_TRUE(state.resize_image(QSize(400, 100)));
    EXPECT_EQ(state.objects[0]->get("x2").toInt(), 240);
    EXPECT_EQ(state.objects[0]->get("y2").toInt(), 60);
    EXPECT_EQ(state.objects[2]->get("r").toInt(), 42); // 30 × √2
}

TEST(PictureSize, MoreCanvasKeepsMarkupsOnTheirContentAndLaterStepsReplay)
{
    ProjectState state;
    state.load_image_from_memory(gradient(200, 100));
    add_markups(state);
    const QImage before = state.original_image;
    // QMargins takes left, top, right, bottom: 30 + 200 + 50 = 280 wide and 10 + 100 + 0 = 110
    // high. Markups move by the left and top margins only, so x1 goes from 20 to 50 and y1 from 10
    // to 20.
    ASSERT_TRUE(state.extend_canvas(QMargins(30, 10, 50, 0), QColor(Qt::white)));
    ASSERT_EQ(state.original_image.size(), QSize(280, 110));
    EXPECT_EQ(state.original_image.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(state.original_image.pixelColor(279, 109), QColor(Qt::white));
    EXPECT_EQ(state.original_image.copy(30, 10, 200, 100), before);
    EXPECT_EQ(state.objects[0]->get("x1").toInt(), 50);
    EXPECT_EQ(state.objects[0]->get("y1").toInt(), 20);

    // A crop and a turn after the margins, then every step undone and redone.
    state.apply_crop(0, 0, 200, 110);
    // The turn comes after the crop, so replaying the two in the wrong order would give a
    // different picture.
    state.rotate_image_90();
    const QImage last = state.original_image;
    const QList<QVariantMap> last_fields = field_maps(state);
    // undo() returns false once nothing is left, which ends the loop however many steps were
    // recorded. The loaded picture is the floor: loading itself is not undone.
    while (state.undo()) {
    }
    EXPECT_EQ(state.original_image, before);
    while (state.redo()) {
    }
    EXPECT_EQ(state.original_image, last);
    EXPECT_EQ(field_maps(state), last_fields);
}

// The refusal has to come before anything is changed or recorded, so both the size and the step
// count are checked afterwards. The canvas case asks for 90,020 by 90,010, about 8.1 billion
// pixels, a count that no longer fits in 32 bits.
TEST(PictureSize, SizesAboveThePixelCapAreRefusedAndChangeNothing)
{
    ProjectState state;
    state.load_image_from_memory(gradient(20, 10));
    const size_t steps = state.undo_stack.size();
    EXPECT_THROW(state.resize_image(QSize(100'000, 100'000)), DocumentError);
    EXPECT_THROW(state.extend_canvas(QMargins(0, 0, 90'000, 90'000), Qt::white), DocumentError);
    EXPECT_EQ(state.original_image.size(), QSize(20, 10));
    EXPECT_EQ(state.undo_stack.size(), steps);
}

} // namespace
