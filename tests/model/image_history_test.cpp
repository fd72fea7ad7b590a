/*
 * Checks the image history of a ProjectState: quarter turns, crops, and what undo and redo bring
 * back. The expected results are worked out apart from the state, by a per-pixel turn, by
 * QImage::copy and by field maps taken beforehand. The first test follows markups and pixels
 * through a turn, the second compares buffer addresses to show that snapshots share the loaded
 * image, and the third runs a repeatable random mix of operations against full copies.
 */
#include "model/kinds.h"
#include "model/project_state.h"

#include <gtest/gtest.h>

#include <random>

using namespace orvane;

namespace {

// Every pixel different, so a misplaced pixel or rectangle shows.
QImage numbered(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    // Red and green repeat after 256 pixels, so blue carries the rest: x = 300, y = 10 gives (44,
    // 10, 16). The colours stay distinct up to 4096 x 4096, beyond which blue would pass 255.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(x, y, QColor(x % 256, y % 256, (x / 256) * 16 + (y / 256)));
    return img;
}

// Clockwise turn done pixel by pixel: the target column is the old row counted from the bottom.
// With height 80, pixel (0, 0) lands at (79, 0).
QImage reference_turn(const QImage &src)
{
    QImage out(src.height(), src.width(), QImage::Format_RGB888);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            out.setPixelColor(src.height() - 1 - y, x, src.pixelColor(x, y));
    return out;
}

QList<QVariantMap> field_maps(const ProjectState &state)
{
    QList<QVariantMap> maps;
    for (const ObjectPtr &o : state.objects)
        maps << o->to_field_map();
    return maps;
}

// One record of every kind, with all positions distinct and off the image's middle.
void add_every_kind(ProjectState &state)
{
    const QVariantMap common = {
        { "x1", 10 },
        { "y1", 20 },
        { "x2", 50 },
        { "y2", 35 },
        { "x", 30 },
        { "y", 12 },
        { "cx", 70 },
        { "cy", 25 },
        { "r", 9 },
        { "target_x", 90 },
        { "target_y", 60 },
        { "width", 31 },
        { "height", 17 },
        { "rotation", 300 },
        { "text", "Hallo" },
        { "points", QVariantList{ QVariantList{ 10, 20 }, QVariantList{ 50, 35 } } }
    };
    // Pushed straight into the list, past add_object, so no undo step arises and the turn is the
    // first one.
    for (const KindInfo &kind : kind_list())
        state.objects.push_back(create_object(kind.type, common));
}

} // namespace

TEST(QuarterTurn, EveryKindMovesWithThePictureContent)
{
    ProjectState state;
    const QImage picture = numbered(120, 80);
    state.load_image_from_memory(picture, "Testbild");
    add_every_kind(state);
    ASSERT_EQ(state.objects.size(), kind_list().size());
    const QList<QVariantMap> before = field_maps(state);

    state.rotate_image_90();
    ASSERT_EQ(state.objects.size(), before.size()) << "markups stay";
    ASSERT_EQ(state.undo_stack.size(), 1u) << "one step";
    const int h = 80; // old height: the point (x, y) goes to (h - y, x)
    for (qsizetype i = 0; i < before.size(); ++i) {
        const QVariantMap &was = before[i];
        const QVariantMap now = state.objects[size_t(i)]->to_field_map();
        SCOPED_TRACE(was.value("type").toString().toStdString());
        for (const auto &[xf, yf] : { std::pair{ "x", "y" },
                                      { "x1", "y1" },
                                      { "x2", "y2" },
                                      { "cx", "cy" },
                                      { "target_x", "target_y" } }) {
            if (!was.contains(xf))
                continue;
            // Coordinates lie on pixel edges, hence h - y without the extra 1 a pixel index needs:
            // target (90, 60) becomes (20, 90).
            EXPECT_EQ(now.value(xf).toInt(), h - was.value(yf).toInt()) << xf;
            EXPECT_EQ(now.value(yf).toInt(), was.value(xf).toInt()) << yf;
        }
        if (was.contains("points")) {
            EXPECT_EQ(points_from_variant(now.value("points")),
                      (std::vector<QPoint>{ { h - 20, 10 }, { h - 35, 50 } }));
        }
        // A key that a kind lacks gives an invalid QVariant on both sides, which compares equal,
        // so no contains check is needed.
        for (const char *kept : { "width", "height", "r", "size", "text", "color", "id" })
            EXPECT_EQ(now.value(kept), was.value(kept)) << kept;
        if (was.contains("rotation")) {
            // 300 degrees wraps: 390 % 360 = 30.
            EXPECT_EQ(now.value("rotation").toInt(), (was.value("rotation").toInt() + 90) % 360);
        }
    }

    // A box covers the same pixels after the turn: its corner pixels keep their colour.
    int boxes = 0;
    for (const ObjectPtr &o : state.objects) {
        if (const auto *b = geometry_of<BoxGeometry>(o.get())) {
            ++boxes;
            const CornerRect r = b->box();
            // Old box x 10..50, y 20..35: pixel (10, 20) is now at (80 - 1 - 20, 10).
            EXPECT_EQ(r.left, 80 - 35);
            EXPECT_EQ(r.right, 80 - 20);
            // Right and bottom are exclusive. The new box is x 45..60, y 10..50, so its first
            // pixel (45, 10) comes from old (10, 79 - 45) = (10, 34) and its last, (59, 49), from
            // (49, 20).
            EXPECT_EQ(state.original_image.pixelColor(r.left, r.top), picture.pixelColor(10, 34));
            EXPECT_EQ(state.original_image.pixelColor(r.right - 1, r.bottom - 1),
                      picture.pixelColor(49, 20));
        }
    }
    EXPECT_EQ(boxes, 5) << "rectangle, ellipse, blur region, redaction box and spotlight";

    EXPECT_TRUE(state.undo());
    EXPECT_EQ(field_maps(state), before) << "undo is exact";
    EXPECT_EQ(state.original_image, picture);
    EXPECT_TRUE(state.redo());
    for (int i = 0; i < 3; ++i)
        state.rotate_image_90();
    EXPECT_EQ(field_maps(state), before) << "four turns give back every field";
    EXPECT_EQ(state.original_image, picture);
}

TEST(ImageHistory, SnapshotsHoldNoPixelsOfTheirOwn)
{
    ProjectState state;
    state.load_image_from_memory(numbered(300, 200), "Testbild");
    state.rotate_image_90();
    state.apply_crop(10, 20, 150, 260);
    state.rotate_image_90();
    state.add_object(std::make_shared<ArrowObject>());
    ASSERT_EQ(state.undo_stack.size(), 4u);
    // constBits reads the address without detaching; bits would copy a shared image first and make
    // the addresses differ.
    for (const HistorySnapshot &s : state.undo_stack)
        EXPECT_EQ(s.loaded_image.constBits(), state.loaded_image().constBits());
    EXPECT_NE(state.original_image.constBits(), state.loaded_image().constBits());
    // Back at the loaded image the current pixels are the loaded ones again, no copy.
    while (state.undo()) {
    }
    EXPECT_EQ(state.original_image.constBits(), state.loaded_image().constBits());
}

// Random crops, turns, undos and redos against images kept in full: every step shows the
// same pixels as the plain operations would.
TEST(ImageHistory, RemadeImagesEqualTheDirectOperations)
{
    ProjectState state;
    const QImage picture = numbered(97, 61);
    state.load_image_from_memory(picture, "Testbild");
    std::vector<QImage> undo_ref, redo_ref;
    QImage current = picture;
    // A fixed seed and plain remainders, instead of a standard distribution whose results vary
    // between libraries, make the sequence repeatable.
    std::mt19937 rng(12345);
    for (int step = 0; step < 120; ++step) {
        const int op = int(rng() % 4);
        if (op == 0) {
            state.rotate_image_90();
            // Mirrors the state's own history: the old image goes on the undo side, and a new
            // operation drops what could be redone.
            undo_ref.push_back(current);
            redo_ref.clear();
            current = reference_turn(current);
        } else if (op == 1 && current.width() > 14 && current.height() > 14) {
            // The sides are at least 15 and lose at most 4, so at least 11 pixels remain, the
            // smallest crop apply_crop accepts.
            const int l = int(rng() % 3), t = int(rng() % 3);
            const int r = current.width() - int(rng() % 3), b = current.height() - int(rng() % 3);
            state.apply_crop(l, t, r, b);
            undo_ref.push_back(current);
            redo_ref.clear();
            current = current.copy(l, t, r - l, b - t);
        } else if (op == 2 && !undo_ref.empty()) {
            ASSERT_TRUE(state.undo());
            redo_ref.push_back(current);
            current = undo_ref.back();
            undo_ref.pop_back();
        } else if (op == 3 && !redo_ref.empty()) {
            ASSERT_TRUE(state.redo());
            undo_ref.push_back(current);
            current = redo_ref.back();
            redo_ref.pop_back();
        }
        // Runs also after a step whose operation was not possible, when nothing may have changed.
        ASSERT_EQ(state.original_image, current) << "step " << step;
    }
}
