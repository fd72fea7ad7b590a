/*
 * Checks what ProjectState does to an image and its markups on load, crop and turn. The tests load
 * a generated gradient or an unfilled image, call the operation and compare sizes, pixels, markup
 * coordinates and the undo stack. A refused crop adds no undo step, so the stack tells whether a
 * call took effect. Markups put straight into objects add no step of their own.
 */
#include "model/project_state.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// Sizes here stay below 256 where pixels are compared, so red and green alone identify a pixel.
QImage gradient(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(x, y, QColor(x % 256, y % 256, (x * 7 + y * 3) % 256));
    return img;
}

void load(ProjectState &state, const QImage &img)
{
    state.load_image_from_memory(img, "Testbild");
}

} // namespace

TEST(ImageOps, DerivedSizesFromLargerSide)
{
    // The rows fit a width of the larger side / 400, at least 5, and a size of the larger side /
    // 50, at least 36. Step and symbol fit 0.55 and 1.5 times that size. Halves go to the even
    // number: 2600 / 400 = 6.5 gives 6, and 39 * 1.5 = 58.5 gives 58. 1600 x 4000 matches 4000 x
    // 3000, as the larger side counts.
    struct Row
    {
        int w, h, width, size, step, symbol;
    } rows[] = {
        { 800, 600, 5, 36, 20, 54 },     { 1920, 1080, 5, 38, 21, 57 },
        { 1950, 1200, 5, 39, 21, 58 },   { 2500, 1600, 6, 50, 28, 75 },
        { 2600, 1700, 6, 52, 29, 78 },   { 3500, 2000, 9, 70, 38, 105 },
        { 4000, 3000, 10, 80, 44, 120 }, { 1600, 4000, 10, 80, 44, 120 },
        { 20, 10, 5, 36, 20, 54 },
    };
    for (const Row &r : rows) {
        ProjectState state;
        load(state, QImage(r.w, r.h, QImage::Format_RGB888));
        EXPECT_EQ(state.current_width, r.width) << r.w << "x" << r.h;
        EXPECT_EQ(state.current_size, r.size) << r.w << "x" << r.h;
        EXPECT_EQ(state.current_step_size, r.step) << r.w << "x" << r.h;
        EXPECT_EQ(state.current_symbol_size, r.symbol) << r.w << "x" << r.h;
    }
}

TEST(ImageOps, LoadStartsNewDocumentKeepingSettings)
{
    ProjectState state;
    int notified = 0;
    state.register_listener([&] { ++notified; });
    load(state, gradient(100, 80));
    state.add_object(std::make_shared<ArrowObject>());
    state.current_color = "#abcdef";
    state.current_tool = "arrow";
    state.next_step_number = 5;
    state.image_is_cropped = true;
    // Drops the calls from the setup, so the count below belongs to the second load.
    notified = 0;
    state.load_image_from_memory(gradient(60, 40));
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(state.image_path.value(), "Zwischenablage");
    EXPECT_TRUE(state.objects.empty());
    EXPECT_TRUE(state.undo_stack.empty());
    EXPECT_FALSE(state.is_dirty);
    EXPECT_FALSE(state.image_is_cropped);
    EXPECT_EQ(state.next_step_number, 1);
    EXPECT_EQ(state.current_color, "#abcdef");
    EXPECT_EQ(state.current_tool, "arrow");
    EXPECT_EQ(state.original_image.format(), QImage::Format_RGB888);
}

TEST(ImageOps, CropClampsRefusesAndShifts)
{
    ProjectState state;
    const QImage img = gradient(200, 100);
    load(state, img);
    auto a = std::make_shared<ArrowObject>();
    a->x1 = 20;
    a->y1 = 30;
    a->x2 = 120;
    a->y2 = 60;
    auto c = std::make_shared<CalloutObject>();
    c->x = 60;
    c->target_x = 70;
    c->target_y = 15;
    auto circle = std::make_shared<CircleObject>();
    circle->cx = 55;
    circle->cy = 25;
    circle->r = 9;
    state.objects = { a, c, circle };

    state.apply_crop(50, 10, 60, 200); // 10 wide: refused
    EXPECT_TRUE(state.undo_stack.empty());
    EXPECT_EQ(state.original_image.size(), QSize(200, 100));

    state.apply_crop(50, 10, 500, 200); // clamped to 150 x 90
    ASSERT_EQ(state.original_image.size(), QSize(150, 90));
    EXPECT_TRUE(state.image_is_cropped);
    EXPECT_EQ(state.undo_stack.size(), 1u);
    EXPECT_EQ(state.original_image.pixelColor(0, 0), img.pixelColor(50, 10));
    // The last new pixel (149, 89) plus the crop's corner (50, 10) gives the old (199, 99).
    EXPECT_EQ(state.original_image.pixelColor(149, 89), img.pixelColor(199, 99));
    // 20 - 50 = -30: a markup reaching past the crop edge keeps its shape and gets negative
    // coordinates instead of being cut.
    EXPECT_EQ(a->x1, -30);
    EXPECT_EQ(a->y1, 20);
    EXPECT_EQ(a->x2, 70);
    EXPECT_EQ(a->y2, 50);
    EXPECT_EQ(c->x, 10);
    EXPECT_EQ(c->target_x, 20);
    EXPECT_EQ(c->target_y, 5);
    EXPECT_EQ(circle->cx, 5);
    EXPECT_EQ(circle->cy, 15);
    EXPECT_EQ(circle->r, 9);

    state.undo();
    EXPECT_EQ(state.original_image.size(), QSize(200, 100));
    EXPECT_FALSE(state.image_is_cropped);
    EXPECT_EQ(object_cast<ArrowObject>(state.objects[0])->x1, 20);
}

TEST(ImageOps, SmallestCropAndWholeImageCrop)
{
    ProjectState state;
    load(state, gradient(40, 40));
    // 16 - 5 = 11 pixels a side, one more than the refused 10.
    state.apply_crop(5, 5, 16, 16);
    EXPECT_EQ(state.original_image.size(), QSize(11, 11));

    ProjectState whole;
    load(whole, gradient(40, 40));
    auto r = std::make_shared<RectangleObject>();
    r->x1 = 3;
    whole.objects = { r };
    // Clamped to 0..40 first, so the shift is 0 and x1 stays 3; shifting by the raw -5 would give
    // 8. Though no pixel goes, it counts as a crop and an undo step.
    whole.apply_crop(-5, -5, 45, 45);
    EXPECT_EQ(whole.undo_stack.size(), 1u);
    EXPECT_TRUE(whole.image_is_cropped);
    EXPECT_EQ(r->x1, 3);
}

TEST(ImageOps, RotateQuarterTurnClockwise)
{
    ProjectState state;
    const QImage img = gradient(120, 80);
    load(state, img);
    state.objects = { std::make_shared<ArrowObject>() };
    state.rotate_image_90();
    const QImage &r = state.original_image;
    ASSERT_EQ(r.size(), QSize(80, 120));
    // Three corners and an inner point: (37, 55) must land at (80 - 1 - 55, 37) = (24, 37).
    for (auto [x, y] : { std::pair{ 0, 0 }, { 119, 0 }, { 0, 79 }, { 37, 55 } })
        EXPECT_EQ(r.pixelColor(80 - 1 - y, x), img.pixelColor(x, y)) << x << "," << y;
    EXPECT_EQ(state.objects.size(), 1u) << "markups turn with the image";
    EXPECT_TRUE(state.image_is_cropped);
    state.undo();
    EXPECT_EQ(state.original_image.size(), QSize(120, 80));
    EXPECT_EQ(state.objects.size(), 1u);
}

TEST(ImageOps, NoImageMeansNoOperation)
{
    ProjectState state;
    int notified = 0;
    state.register_listener([&] { ++notified; });
    state.apply_crop(0, 0, 100, 100);
    state.rotate_image_90();
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(state.undo_stack.empty());
}

TEST(ImageOps, ObjectSnapshotsSharePixels)
{
    ProjectState state;
    load(state, gradient(64, 64));
    state.add_object(std::make_shared<ArrowObject>());
    state.add_object(std::make_shared<ArrowObject>());
    ASSERT_EQ(state.undo_stack.size(), 2u);
    // Nothing was cropped or turned, so the current image is still the loaded one and shares its
    // buffer.
    EXPECT_EQ(state.undo_stack[1].loaded_image.constBits(), state.original_image.constBits());
}
