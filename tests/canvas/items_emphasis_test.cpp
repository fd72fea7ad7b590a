// The magnifier and spotlight items on the screen: they paint what the image output draws
// (the same lens over the same covered picture, the same one dimmed layer), their handles
// move what they name, and a lens follows a redaction box that changes under its region.
#include "canvas_fixture.h"

#include "canvas/graphics_items.h"
#include "canvas/picture_item.h"
#include "model/emphasis_models.h"
#include "render/emphasis_raster.h"
#include "render/render_engine.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <cstdlib>

namespace orvane::test {
namespace {

// Offers the same objects in two renderings to compare: screen_scene() paints the live scene,
// raster() sends the objects' field maps through RenderEngine. Both start from
// state.original_image and return a picture of its size, so they can be compared pixel by pixel.
class EmphasisItems : public CanvasFixture
{
protected:
    // The scene as the screen shows it at 1:1 (not painted for export), without selection.
    QImage screen_scene()
    {
        // This changes the state for the caller too: whatever was selected is no longer selected
        // after the call.
        state.select_object(nullptr);
        QImage out(state.original_image.size(), QImage::Format_RGB888);
        // A new QImage has undefined contents, so it is filled before the scene is painted over
        // it.
        out.fill(Qt::black);
        QPainter painter(&out);
        view->scene()->render(
          &painter, QRectF(out.rect()), QRectF(out.rect()), Qt::IgnoreAspectRatio);
        return out;
    }
    QImage raster()
    {
        // The maps keep the order of state.objects, so later objects are drawn after earlier ones.
        QList<QVariantMap> maps;
        for (const ObjectPtr &o : state.objects)
            maps.push_back(o->to_field_map());
        return RenderEngine(nullptr).draw_all_objects(state.original_image, maps);
    }
    BaseGraphicsItem *item(const ObjectPtr &o) const
    {
        // The scene also holds items that are no annotations; for those the cast gives null and
        // they are passed over. The result is null when no item shows the object, which callers
        // check first.
        for (QGraphicsItem *i : view->scene()->items())
            if (auto *a = as_annotation_item(i); a && same_object(a->obj, o))
                return a;
        return nullptr;
    }
};

// Pixels further apart than a rounding of the antialiased edges, over the picture but off
// the screen's editing aids (the dashed outlines of blur regions and spotlights).
double differing_share(const QImage &a, const QImage &b, const QPainterPath &aids)
{
    // Both images are read with the coordinates of the first, so they must have the same size.
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // Tests the middle of the pixel, since whole coordinates name its corner.
            if (aids.contains(QPointF(x + 0.5, y + 0.5)))
                continue;
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            // The comparison is made on the sum of the three channel differences and adds 0 or 1.
            // A difference of 8 in each channel gives 24 and passes, 9 in each gives 27 and
            // counts.
            differing += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                           std::abs(p.blue() - q.blue()) >
                         24;
        }
    // Skipped pixels still count in the total, so the share refers to the whole picture: at 400 x
    // 300, the limit of 0.002 used below stands for 240 pixels.
    return double(differing) / (a.width() * a.height());
}

TEST_F(EmphasisItems, TheScreenShowsWhatTheImageOutputDraws)
{
    load(400, 300);
    // Fields left out keep the record's defaults. In the first case the lens targets (100, 100),
    // on the redaction's right edge and inside the blur region, so it has to show both coverings
    // at once. In the last, the two spotlights' rectangles overlap from (150, 100) to (200, 180),
    // where dimming twice would show.
    const struct
    {
        const char *name;
        std::vector<std::pair<QString, FieldValues>> objects;
    } cases[] = {
        { "lens over a redaction and a blur region",
          { { "redaction", { { "x1", 60 }, { "y1", 60 }, { "x2", 100 }, { "y2", 120 } } },
            { "blur", { { "x1", 90 }, { "y1", 90 }, { "x2", 150 }, { "y2", 150 } } },
            { "magnifier",
              { { "x", 290 },
                { "y", 110 },
                { "target_x", 100 },
                { "target_y", 100 },
                { "r", 70 },
                { "zoom", 3 } } } } },
        { "rounded lens without line",
          { { "magnifier",
              { { "x", 200 },
                { "y", 150 },
                { "target_x", 210 },
                { "target_y", 170 },
                { "lens", "rounded" },
                { "leader", false } } } } },
        { "blurring spotlight beside a redaction",
          { { "redaction", { { "x1", 250 }, { "y1", 30 }, { "x2", 330 }, { "y2", 90 } } },
            { "spotlight",
              { { "x1", 60 },
                { "y1", 80 },
                { "x2", 220 },
                { "y2", 200 },
                { "effect", "blur" } } } } },
        { "two overlapping spotlights",
          { { "spotlight", { { "x1", 40 }, { "y1", 40 }, { "x2", 200 }, { "y2", 180 } } },
            { "spotlight",
              { { "x1", 150 },
                { "y1", 100 },
                { "x2", 350 },
                { "y2", 260 },
                { "shape", "ellipse" } } } } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        state.objects.clear();
        QPainterPath aids;
        QPainterPathStroker band;
        band.setWidth(5);
        for (const auto &[type, fields] : c.objects) {
            const ObjectPtr o = record_of(type, fields);
            state.add_object(o);
            if (type == "blur" || type == "spotlight")
                aids = aids.united(band.createStroke(spotlight_area(o->to_field_map())));
        }
        // Lets queued events run before the scene is painted, so that the view has caught up with
        // the added objects.
        QCoreApplication::processEvents();
        const QImage shown = screen_scene();
        const QImage drawn = raster();
        // Guards against an empty success: if neither way drew anything, the two pictures would
        // agree as well.
        ASSERT_NE(drawn, state.original_image) << "the case draws something";
        EXPECT_LT(differing_share(shown, drawn, aids), 0.002);
    }
}

TEST_F(EmphasisItems, HandlesMoveTheRegionAndTheSizeAndTheLensFollowsARedaction)
{
    load(400, 300);
    auto lens = record<MagnifierObject>(
      { { "x", 280 }, { "y", 120 }, { "target_x", 100 }, { "target_y", 100 }, { "r", 50 } });
    state.add_object(lens);
    BaseGraphicsItem *lens_item = item(lens);
    ASSERT_TRUE(lens_item);
    // The region handle sits at the target and the size handle on the rim to the right of the
    // centre, at x = 280 + 50. The centre of the lens has no handle, which leaves it free for
    // dragging the body.
    EXPECT_EQ(lens_item->get_handle_at(QPointF(101, 99)), QString("region"));
    EXPECT_EQ(lens_item->get_handle_at(QPointF(330, 121)), QString("size"));
    EXPECT_FALSE(lens_item->get_handle_at(QPointF(280, 120)));
    lens_item->move_handle("region", 150.4, 60.6);
    EXPECT_EQ(QPoint(lens->target_x, lens->target_y), QPoint(150, 61));
    // The radius becomes the pointer's distance from the lens centre: 190 - 120 is 70. The next
    // call is only about 1.4 away and ends at the lower limit of 8.
    lens_item->move_handle("size", 280, 190);
    EXPECT_EQ(lens->r, 70);
    lens_item->move_handle("size", 281, 121);
    EXPECT_EQ(lens->r, 8) << "the smallest lens";

    // A redaction box added under the region changes what the lens paints.
    lens->r = 50;
    // Taken while the target is at (150, 61), where the first part of the test left it. The box
    // added next covers that point.
    const QImage before = screen_scene();
    state.add_object(record<RedactionObject>(
      { { "x1", 120 }, { "y1", 30 }, { "x2", 200 }, { "y2", 100 }, { "color", "#00ff00" } }));
    const QImage after = screen_scene();
    // The lens centre at (280, 120) lies outside the green box, so green can only get there
    // through the lens.
    EXPECT_EQ(after.pixelColor(280, 120), QColor(0, 255, 0)) << "the region's centre";
    EXPECT_NE(before.pixelColor(280, 120), QColor(0, 255, 0));
}

TEST_F(EmphasisItems, SpotlightsArePickedByTheirOutlineAndBelowOtherMarkups)
{
    load(400, 300);
    auto spot =
      record<SpotlightObject>({ { "x1", 100 }, { "y1", 80 }, { "x2", 300 }, { "y2", 220 } });
    state.add_object(spot);
    auto arrow_over = arrow(20, 20, 380, 280);
    state.add_object(arrow_over);
    BaseGraphicsItem *spot_item = item(spot);
    ASSERT_TRUE(spot_item);
    EXPECT_TRUE(spot_item->shape().contains(QPointF(100, 150))) << "its edge";
    EXPECT_FALSE(spot_item->shape().contains(QPointF(200, 150))) << "inside: free to draw on";
    EXPECT_FALSE(spot_item->shape().contains(QPointF(20, 150))) << "the dimmed rest";
    // Where the arrow crosses the spotlight's outline, Qt offers the item with the higher z value
    // first, so the arrow takes the click.
    EXPECT_LT(spot_item->zValue(), item(arrow_over)->zValue());
}

// A drag remakes only the blocks of the softened picture around what moved; they must come out
// as a softening of the whole would, also where a blur region's mosaic changes with them.
TEST(SoftenedPicture, RemadeAroundAChangeEqualsMadeWhole)
{
    // Odd sides mean that blocks with an even side length are cut off at the right and bottom
    // edges. The varied pattern makes a wrongly remade block visible, which a plain colour would
    // hide.
    QImage picture(301, 203, QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor((x * 7) % 256, (y * 5) % 256, (x * y) % 256));
    // QRect::right() and bottom() name the last pixel inside, while the field maps hold the edge
    // after it, hence the + 1: QRect(10, 10, 40, 30) becomes x 10 to 50 and y 10 to 40.
    const auto box = [](const char *type, QRect r, const char *color = "#ff0000") {
        return QVariantMap{ { "type", QString::fromLatin1(type) },
                            { "x1", r.left() },
                            { "y1", r.top() },
                            { "x2", r.right() + 1 },
                            { "y2", r.bottom() + 1 },
                            { "color", QString::fromLatin1(color) } };
    };
    const QList<QVariantMap> before = { box("redaction", QRect(10, 10, 40, 30)),
                                        box("blur", QRect(150, 60, 90, 80)) };
    // In the second case the box lands partly on the blur region, whose mosaic then has to change
    // beyond what the box itself covers.
    const struct
    {
        const char *what;
        QList<QVariantMap> after;
    } cases[] = {
        { "box moved on plain picture", { box("redaction", QRect(60, 120, 40, 30)), before[1] } },
        { "box moved into the blur region",
          { box("redaction", QRect(200, 40, 40, 30)), before[1] } },
        { "blur region moved", { before[0], box("blur", QRect(20, 100, 90, 80)) } },
        { "box recoloured", { box("redaction", QRect(10, 10, 40, 30), "#00ff00"), before[1] } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The rectangle comes from comparing the two lists of objects, not the pixels.
        const std::optional<QRect> changed = covering_change(before, c.after, picture.size());
        ASSERT_TRUE(changed && !changed->isEmpty());
        // Starts from the softening of the old state, and soften_again() repairs it in place
        // within the changed rectangle. Too small a rectangle would leave old blocks behind, and
        // the comparison with the whole softening would fail.
        QImage remade = softened_picture(picture, before);
        soften_again(remade, picture, c.after, *changed);
        EXPECT_EQ(remade, softened_picture(picture, c.after));
    }
    // Lists of different length give no rectangle at all, which is not the same as the empty
    // rectangle for equal lists below: that one says nothing needs remaking.
    EXPECT_FALSE(covering_change(before, { before[0] }, picture.size())) << "one fewer";
    EXPECT_TRUE(covering_change(before, before, picture.size())->isEmpty());
}

} // namespace
} // namespace orvane::test
