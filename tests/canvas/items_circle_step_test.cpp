/*
 * Checks the circle and the numbered step disc as graphics items: number colour, painting, handles
 * and hit areas. The tests call handle and translation methods directly and read the result from
 * the object shared with the item, or render the item and examine its pixels. Both kinds have a
 * "center" and a "resize" handle, but they differ in their limits and in what picks them. Resizing
 * a step also writes the project state's current step size, so that state is part of the result.
 */
#include "items_support.h"

#include "render/text_layout.h"

#include <QFontMetrics>

#include <cmath>

namespace orvane::test {
namespace {

// The two greys pin the limit: #808080 still gets a white number, #818181 one level up a black
// one. Pure red and blue count as dark although one of their channels is full, so the brightest
// channel alone does not decide.
TEST(StepItem, NumberColourFollowsTheBrightnessOfTheDisc)
{
    struct Case
    {
        const char *color;
        const char *number;
    };
    // Exactly 128 counts as dark.
    const Case cases[] = { { "red", "white" },     { "#ffff00", "black" }, { "#808080", "white" },
                           { "#818181", "black" }, { "#ffffff", "black" }, { "#000000", "white" },
                           { "#0000ff", "white" } };
    for (const Case &c : cases)
        EXPECT_EQ(StepGraphicsItem::number_color(QString::fromLatin1(c.color)),
                  QString::fromLatin1(c.number))
          << c.color;
}

// A dotted circle far larger than the picture is laid out only where it shows: its ring
// still paints its dots there.
TEST(CirclePainting, AHugeDottedRingPaintsItsDotsWhereItCrossesThePicture)
{
    ProjectState state;
    const int r = 100000, width = 4;
    // The ring's topmost point lies at y = 48. Between x = 10 and 290 a circle this large drops by
    // only 140 * 140 / 200000, about 0.1 units, so a single pixel row can follow it across the
    // picture.
    auto c = circle(150, r + 48, r, width);
    c->line_style = QStringLiteral("dot");
    c->color = QStringLiteral("#0000ff");
    CircleGraphicsItem item(c, state);
    const QImage image = render_item(item, QSize(300, 100));
    int painted = 0, gaps = 0;
    for (int x = 10; x < 290; ++x)
        (pixel_is(image, x, 50, QColor(0, 0, 255)) ? painted : gaps)++;
    // Of the 280 pixels tested, both kinds must be well represented: a solid ring would leave no
    // gaps, and a ring that was skipped no dots.
    EXPECT_GT(painted, 60);
    EXPECT_GT(gaps, 60);
    // This row lies above the ring, so a dot here would be misplaced.
    for (int x = 0; x < 300; ++x)
        EXPECT_FALSE(pixel_is(image, x, 30, QColor(0, 0, 255))) << x;
}

TEST(StepItem, NumberIsCentredOnTheDisc)
{
    ProjectState state;
    auto s = step(100, 80, 20, QStringLiteral("12"));
    StepGraphicsItem item(s, state);
    // Regular, as the image output draws it, and centred by the ink to the whole pixel.
    EXPECT_FALSE(item.number_font().bold());
    const QRectF drawn = text_ink_rect(item.number_font(), s->text, item.number_origin());
    EXPECT_NEAR(drawn.center().x(), 100, 1.0);
    EXPECT_NEAR(drawn.center().y(), 80, 1.0);

    // Painted: a yellow disc shows dark digits, a red one light digits.
    for (const char *color : { "#ffff00", "red" }) {
        s->color = QString::fromLatin1(color);
        const QImage image = render_item(item, QSize(200, 160));
        int dark = 0, light = 0;
        // The 20 x 20 square around the centre reaches at most about 14 units out, inside the
        // disc's radius of 20, so the backdrop is not counted. The disc itself counts as neither
        // dark nor light: red and yellow both have full red and no blue.
        for (int y = 70; y < 90; ++y)
            for (int x = 90; x < 110; ++x) {
                const QColor p = image.pixelColor(x, y);
                dark += p.red() < 60 && p.green() < 60;
                light += p.red() > 200 && p.green() > 200 && p.blue() > 200;
            }
        if (s->color == QLatin1String("red"))
            EXPECT_TRUE(light > 10 && dark == 0) << light << " " << dark;
        else
            EXPECT_TRUE(dark > 10 && light == 0) << light << " " << dark;
    }
}

TEST(CircleStepHandles, ResizeLimitsOfBothKinds)
{
    ProjectState state;
    auto c = circle(100, 100, 40);
    CircleGraphicsItem circle_item(c, state);
    circle_item.move_handle(QStringLiteral("resize"), 100, 100);
    EXPECT_EQ(c->r, 0);
    // The handles coincide; the centre wins.
    EXPECT_EQ(circle_item.get_handle_at(QPointF(100, 100)), "center");
    // Only the distance counts, in any direction.
    circle_item.move_handle(QStringLiteral("resize"), 100 - 30.5, 100);
    // The distance 30.5 rounds to the even 30.
    EXPECT_EQ(c->r, 30);

    auto s = step(100, 100, 30);
    StepGraphicsItem step_item(s, state);
    step_item.move_handle(QStringLiteral("resize"), 100, 100);
    // A circle may shrink to radius 0, but a step stops at radius 5 and size 8. The size limit is
    // the higher one, so at radius 6 below the size is still 8.
    EXPECT_EQ(s->r, 5);
    EXPECT_EQ(s->size, 8);
    EXPECT_EQ(state.current_step_size, 8);
    step_item.move_handle(QStringLiteral("resize"), 100, 100 + 6.5);
    EXPECT_EQ(s->r, 6);
    EXPECT_EQ(s->size, 8);
    // 33 across and 44 down make a distance of 55, above both limits, so radius and size agree
    // again.
    step_item.move_handle(QStringLiteral("resize"), 100 + 33, 100 + 44);
    EXPECT_EQ(s->r, 55);
    EXPECT_EQ(s->size, 55);
    EXPECT_EQ(state.current_step_size, 55);
}

TEST(CircleStepHandles, CentreDragAndBodyDragKeepTheRadius)
{
    ProjectState state;
    auto c = circle(100, 100, 40);
    CircleGraphicsItem item(c, state);
    item.move_handle(QStringLiteral("center"), 10.5, 11.5);
    EXPECT_EQ(QPoint(c->cx, c->cy), QPoint(10, 12));
    // Halves go to the even neighbour: 10 - 0.5 gives 10 and 12 + 2.5 gives 14.
    item.apply_translation(-0.5, 2.5);
    EXPECT_EQ(QPoint(c->cx, c->cy), QPoint(10, 14));
    EXPECT_EQ(c->r, 40);
    // "end" is no handle of a circle, so the call changes nothing.
    item.move_handle(QStringLiteral("end"), 0, 0);
    EXPECT_EQ(QPoint(c->cx, c->cy), QPoint(10, 14));
}

TEST(CircleStepHitTests, CirclePicksByOutlineAndStepByItsBox)
{
    ProjectState state;
    for (double s : VIEW_SCALES) {
        SCOPED_TRACE(s);
        ScaledItem<CircleGraphicsItem> c(circle(200, 200, 100), state, s);
        // The band is 9 view pixels to each side, but at least 6.5 units: 18 at scale 0.5, 9 at
        // scale 1 and 6.5 at scale 2.
        const double half_band = std::max(9.0 / s, 6.5);
        const QPainterPath shape = c.item->shape();
        EXPECT_TRUE(shape.contains(QPointF(200, 300 + half_band - 0.3)));
        EXPECT_FALSE(shape.contains(QPointF(200, 300 + half_band + 0.3)));
        EXPECT_TRUE(shape.contains(QPointF(200, 200 + 14.0 / s - 0.3)));
        // Inside, between the centre disc and the band along the outline.
        const double hollow = (14.0 / s + 100 - half_band) / 2;
        // At scale 1 the point is 52.5 from the centre, halfway between the disc's edge at 14 and
        // the band's inner edge at 91. The gap closes at scales below about 0.23, so a smaller
        // value in VIEW_SCALES would break this check.
        EXPECT_FALSE(shape.contains(QPointF(200, 200 - hollow)));
        EXPECT_EQ(c.item->get_handle_at(QPointF(300, 13.0 / s - 0.1 + 200)), "resize");
        EXPECT_FALSE(c.item->get_handle_at(QPointF(300, 13.0 / s + 0.1 + 200)));

        ScaledItem<StepGraphicsItem> st(step(200, 200, 20), state, s);
        // 25 units below the rim, yet still inside the margin of 30 around the disc that a step
        // picks by.
        EXPECT_TRUE(st.item->shape().contains(QPointF(200, 200 + 20 + 25)));
        // 1 unit inside the rim: zoomed out, the centre is within reach too and wins.
        EXPECT_EQ(st.item->get_handle_at(QPointF(219, 200)), 19 <= 13.0 / s ? "center" : "resize");
        EXPECT_EQ(st.item->boundingRect(), QRectF(150, 150, 100, 100));
        st.item->setSelected(true);
        // The margin of 30 gives way only below a scale of about 0.43. At 0.25 the handles need
        // 52, which makes the rectangle 144 wide.
        const double ps = std::max(30.0, std::max(15.0, 13.0 / s));
        EXPECT_EQ(st.item->boundingRect().width(), 2 * (20 + ps));
    }
}

} // namespace
} // namespace orvane::test
