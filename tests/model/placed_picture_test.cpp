// Placed pictures: one copy of the pixels however many records and history steps show them,
// the box's placement, and the pixels turning with the document.
#include "model/project_state.h"
#include "pictures.h"
#include "records.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::encoded;
using test::picture_pattern;

// The pointers are borrowed: they stay valid only while the records in the given list live.
// Records of other kinds are skipped by the failed cast.
std::vector<const PictureObject *> pictures_in(const std::vector<ObjectPtr> &objects)
{
    std::vector<const PictureObject *> found;
    for (const ObjectPtr &o : objects)
        if (const auto *p = dynamic_cast<const PictureObject *>(o.get()))
            found.push_back(p);
    return found;
}

// Counts are taken relative to the start, since pictures held elsewhere in the test program may
// already be included.
TEST(PlacedPicture, PixelsAreHeldOnceAcrossCopiesAndHistory)
{
    const int before = pictures_held();
    const QByteArray bytes = encoded(picture_pattern(64, 48), "PNG");
    {
        // The inner block ends the state, its history and the local picture pointers before the
        // final count; one surviving pointer would keep the pixels held.
        ProjectState state;
        state.load_image_from_memory(picture_pattern(400, 300));
        // Read twice, as a second paste of the same screenshot would be.
        const PicturePtr first = picture_from_bytes(bytes);
        const PicturePtr again = picture_from_bytes(bytes);
        EXPECT_EQ(first.get(), again.get()) << "the same content is one picture";
        ASSERT_EQ(pictures_held(), before + 1);

        state.add_object(picture_object_in(first, QRectF(0, 0, 400, 300)));
        // Nothing is selected explicitly here, so these calls rely on add_object and
        // duplicate_selected leaving a selection behind.
        ASSERT_TRUE(state.duplicate_selected());
        ASSERT_TRUE(state.duplicate_selected());
        ASSERT_TRUE(state.nudge_selected(3, 0));
        state.rotate_image_90();
        // Undoing the turn moves a step to the redo stack, so the search below covers that side of
        // the history too.
        ASSERT_TRUE(state.undo());
        ASSERT_GE(state.undo_stack.size(), 4u);

        std::vector<const PictureObject *> all = pictures_in(state.objects);
        for (const HistorySnapshot &s : state.undo_stack)
            for (const PictureObject *p : pictures_in(s.objects))
                all.push_back(p);
        for (const HistorySnapshot &s : state.redo_stack)
            for (const PictureObject *p : pictures_in(s.objects))
                all.push_back(p);
        // A lower bound on the records found keeps the loop below from passing on an empty or
        // nearly empty list.
        ASSERT_GE(all.size(), 10u);
        for (const PictureObject *p : all) {
            ASSERT_TRUE(p->data);
            EXPECT_EQ(p->data.get(), first.get());
            // constBits() does not detach a shared QImage, whereas bits() on a writable one could
            // make the very copy this line rules out.
            EXPECT_EQ(p->data->image.constBits(), first->image.constBits()) << "no pixel copy";
        }
        EXPECT_EQ(pictures_held(), before + 1);
        // A record made from its field map (as a project or recovery makes it) finds it too.
        const ObjectPtr made = create_object("picture", state.objects.front()->to_field_map());
        // The field map names the picture by its key, and setting that field attaches the pixels
        // already held under it.
        EXPECT_EQ(object_cast<PictureObject>(made)->data.get(), first.get());
    }
    EXPECT_EQ(pictures_held(), before) << "the pixels go with the last record";
    // The lookup must not own what it finds, otherwise the picture would still be there after its
    // last record.
    EXPECT_FALSE(find_picture(picture_key_for(bytes)));
}

TEST(PlacedPicture, OnlyJpegAndPngContentIsTaken)
{
    // The length is given explicitly because the bytes contain zeros, at which a plain C string
    // would end.
    EXPECT_THROW(picture_from_bytes(QByteArray("GIF89a\x01\x00\x01\x00", 10)), DocumentError);
    EXPECT_THROW(picture_from_bytes({}), DocumentError);
    // A PNG signature in front of nothing decodable.
    EXPECT_THROW(picture_from_bytes(QByteArray("\x89PNG\r\n\x1A\n garbage", 16)), DocumentError);
    // The key's suffix follows the content, and the decoded image is in RGB888 whichever form the
    // decoder delivers.
    const PicturePtr jpeg = picture_from_bytes(encoded(picture_pattern(20, 10), "JPEG"));
    EXPECT_TRUE(jpeg->key.endsWith(".jpg"));
    EXPECT_EQ(jpeg->image.size(), QSize(20, 10));
    EXPECT_EQ(jpeg->image.format(), QImage::Format_RGB888);
}

// The rejected keys fail in different ways: too short a digest, a path instead of a key, a suffix
// other than the accepted types, and a G among the hex digits. An empty string is valid and means
// no picture.
TEST(PlacedPicture, KeyFieldTakesOnlyPictureKeys)
{
    PictureObject p;
    EXPECT_TRUE(p.set("picture", QString())) << "none";
    for (const char *bad :
         { "picture-abc.png",
           "../image.png",
           "picture-0000000000000000000000000000000000000000000000000000000000000000.gif",
           "picture-000000000000000000000000000000000000000000000000000000000000000G.png" })
        EXPECT_FALSE(p.set("picture", QString::fromLatin1(bad))) << bad;
    const QString held = test::placed_test_picture()->key;
    EXPECT_TRUE(p.set("picture", held));
    EXPECT_TRUE(p.data);
    // The value counts quarter turns from 0 to 3. A full turn is refused here, not wrapped to 0.
    EXPECT_FALSE(p.set("turns", 4));
    EXPECT_TRUE(p.set("turns", 3));
}

// The scale is the smallest of 1, area width / 200 and area height / 100, so a picture is never
// enlarged. In the narrow case that is 0.5, giving 100 by 50; the area's centre lies at y = 20 +
// 150 = 170, so the box runs from 145 to 195. In the low case it is 0.4, giving 80 by 40 around x
// = 500.
TEST(PlacedPicture, PlacedCentredAtMostTheAreaWithItsAspect)
{
    const PicturePtr picture = test::placed_test_picture(200, 100);
    struct Case
    {
        QRectF area;
        CornerRect box;
    } cases[] = {
        { QRectF(0, 0, 400, 300), { 100, 100, 300, 200 } },  // room enough: its own size
        { QRectF(50, 20, 100, 300), { 50, 145, 150, 195 } }, // narrow: half size, centred
        { QRectF(0, 0, 1000, 40), { 460, 0, 540, 40 } },     // low: height bound
    };
    for (const Case &c : cases) {
        const auto o = picture_object_in(picture, c.area);
        const CornerRect b = o->box();
        EXPECT_EQ(std::tie(b.left, b.top, b.right, b.bottom),
                  std::tie(c.box.left, c.box.top, c.box.right, c.box.bottom));
    }
}

TEST(PlacedPicture, TurnsWithTheDocumentAndBackAfterFour)
{
    // The document is not square, so each quarter turn swaps its sides and the box has to be
    // mapped with the size valid at that moment.
    ProjectState state;
    state.load_image_from_memory(picture_pattern(120, 80));
    auto p = picture_object_in(test::placed_test_picture(40, 20), QRectF(10, 10, 40, 20));
    state.add_object(p);
    state.rotate_image_90();
    auto turned = object_cast<PictureObject>(state.objects.front());
    // One turn swaps the shown size from 40 by 20 to 20 by 40, and the box has to swap with it or
    // the picture would be drawn distorted.
    EXPECT_EQ(turned->turns, 1);
    EXPECT_EQ(turned->shown_size(), QSize(20, 40));
    EXPECT_EQ(turned->box().width(), 20);
    EXPECT_EQ(turned->box().height(), 40);
    for (int i = 0; i < 3; ++i)
        state.rotate_image_90();
    // Comparing whole field maps covers the corners, the id and turns at once. After four turns
    // the count has to be back at its first value, not at 4, and the corners must have gathered no
    // drift.
    EXPECT_EQ(state.objects.front()->to_field_map(), p->to_field_map());
}

} // namespace
} // namespace orvane
