/*
 * Checks the text item's measured block, its bounding rectangle, fonts, corner handles, picking
 * and painting. Block sizes depend on the fonts installed, so the tests measure the block through
 * the item and derive their expectations from it instead of fixing pixel widths. The record is
 * shared with the item, so a drag through move_handle() or apply_translation() shows up in the
 * record's size and position, and the next text_block() reflects it. Geometry tests need no
 * painting; the painting tests sample grey levels on a background of 128.
 */
#include "items_support.h"

#include "render/markup_rules.h"

#include <QFontMetrics>

#include <cmath>

namespace orvane::test {
namespace {

// The rectangle is the block plus 10 on each side, but at least 120 by 40. The assertions on the
// block's width make sure that each text really falls on the intended side of the 120 limit with
// the font in use.
TEST(TextItemGeometry, BoundingRectangleKeepsItsMinimumsAroundTheBlock)
{
    ProjectState state;
    TextGraphicsItem short_text(text_at(100, 50, QStringLiteral("Text")), state);
    const QRectF block = short_text.text_block();
    ASSERT_GT(block.width(), 0);
    ASSERT_LT(block.width() + 20, 120);
    EXPECT_EQ(block.topLeft(), QPointF(100, 50));
    // The minimum grows to the right and downwards: the corner stays at the text position less 10,
    // here (90, 40).
    EXPECT_EQ(short_text.boundingRect(), QRectF(90, 40, 120, std::max(40.0, block.height() + 20)));

    TextGraphicsItem tiny(text_at(0, 0, QStringLiteral("."), 8), state);
    EXPECT_EQ(tiny.boundingRect().size(), QSizeF(120, 40));

    TextGraphicsItem long_text(text_at(0, 0, QStringLiteral("Ein deutlich längerer Text")), state);
    const QRectF long_block = long_text.text_block();
    ASSERT_GT(long_block.width() + 20, 120);
    EXPECT_EQ(long_text.boundingRect().width(), long_block.width() + 20);

    // Selected, the margin is at least the handle margin; a large shadow widens the far sides.
    for (double s : VIEW_SCALES) {
        SCOPED_TRACE(s);
        ScaledItem<TextGraphicsItem> selected(
          text_at(0, 0, QStringLiteral("Ein deutlich längerer Text")), state, s);
        selected.item->setSelected(true);
        // At scale 0.25 this is 14 / 0.25 = 56; at the other three scales 15 is the larger value.
        const double p = std::max(15.0, 14.0 / s);
        EXPECT_EQ(selected.item->boundingRect(),
                  QRectF(-p, -p, long_block.width() + 2 * p, long_block.height() + 2 * p));
    }
    auto big = text_at(0, 0, QStringLiteral("Wg"), 300);
    big->shadow = true;
    TextGraphicsItem shadowed(big, state);
    const QRectF big_block = shadowed.text_block();
    // Left and top keep the plain margin of 10, while right and bottom get 17 to hold the shadow
    // of size 300.
    EXPECT_EQ(shadowed.boundingRect(),
              QRectF(-10, -10, big_block.width() + 10 + 17, big_block.height() + 10 + 17));
}

// The widest line sets the block's width, so three equal lines are as wide as one. The height may
// differ by 3 from three line spacings, as the block's measured height need not be an exact
// multiple.
TEST(TextItemGeometry, LinesBreakOnlyAtLineBreaks)
{
    ProjectState state;
    TextGraphicsItem one(text_at(0, 0, QStringLiteral("Zeile")), state);
    TextGraphicsItem three(text_at(0, 0, QStringLiteral("Zeile\nZeile\nZeile")), state);
    const QFontMetrics metrics(one.get_font_from_object());
    EXPECT_EQ(three.text_block().width(), one.text_block().width());
    EXPECT_NEAR(three.text_block().height(), 3 * metrics.lineSpacing(), 3);
}

TEST(TextItemGeometry, FontFollowsTheRecord)
{
    ProjectState state;
    auto t = text_at(0, 0, QStringLiteral("x"), 48);
    t->bold = true;
    t->underline = true;
    t->font_family = QStringLiteral("Courier New");
    TextGraphicsItem item(t, state);
    const QFont font = item.get_font_from_object();
    EXPECT_EQ(font.pixelSize(), 48);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.underline());
    // QFont::family() returns the family asked for, not the one matched, so this passes on a
    // system without that font.
    EXPECT_EQ(font.family(), QStringLiteral("Courier New"));
    // A size passed in replaces the record's 48.
    EXPECT_EQ(item.get_font_from_object(20).pixelSize(), 20);
}

// Runs the same three drags for each corner: to twice the diagonal, onto the fixed corner, and far
// away. They build on each other, as the record keeps its size between them.
TEST(TextItemHandles, CornerDragScalesSizeAboutTheOppositeCorner)
{
    struct Case
    {
        const char *handle;
        QPointF corner; // of the block, in units of (w, h)
    };
    const Case cases[] = { { "bottom_right", { 1, 1 } },
                           { "bottom_left", { 0, 1 } },
                           { "top_right", { 1, 0 } },
                           { "top_left", { 0, 0 } } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.handle);
        ProjectState state;
        int notified = 0;
        // Counts change notifications; a single handle move must send exactly one.
        state.register_listener([&] { ++notified; });
        auto t = text_at(200, 200, QStringLiteral("Maß"), 40);
        TextGraphicsItem item(t, state);
        const QRectF before = item.text_block();
        const QPointF grabbed(before.x() + c.corner.x() * before.width(),
                              before.y() + c.corner.y() * before.height());
        // Mirrors the unit corner: for bottom_right, (1, 1) turns into (0, 0), the block's top
        // left.
        const QPointF anchor(before.x() + (1 - c.corner.x()) * before.width(),
                             before.y() + (1 - c.corner.y()) * before.height());
        // Twice the diagonal from the anchor: twice the size.
        const QPointF pointer = anchor + 2 * (grabbed - anchor);
        item.move_handle(QString::fromLatin1(c.handle), pointer.x(), pointer.y());
        EXPECT_EQ(t->size, 80);
        EXPECT_EQ(notified, 1);
        const QRectF after = item.text_block();
        const QPointF new_anchor(after.x() + (1 - c.corner.x()) * after.width(),
                                 after.y() + (1 - c.corner.y()) * after.height());
        // Exact, although the block has a new size: for a handle on the left or top, the record's
        // position has to move along with it to hold the opposite corner.
        EXPECT_EQ(new_anchor, anchor);

        // Zero distance from the fixed corner would mean size 0, so the lower limit of 8 applies.
        item.move_handle(QString::fromLatin1(c.handle), new_anchor.x(), new_anchor.y());
        EXPECT_EQ(t->size, 8);
        // For the handles other than bottom_right this lies off the side they were grabbed on, and
        // the size still runs into the upper limit of 300.
        item.move_handle(QString::fromLatin1(c.handle), anchor.x() + 1e5, anchor.y() + 1e5);
        EXPECT_EQ(t->size, 300);
    }
}

TEST(TextItemHandles, UnknownHandleChangesNothing)
{
    ProjectState state;
    auto t = text_at(10, 20, QStringLiteral("Text"));
    TextGraphicsItem item(t, state);
    // A handle name that text does not have: size and position stay as they were.
    item.move_handle(QStringLiteral("start"), 500, 500);
    EXPECT_EQ(t->size, 36);
    EXPECT_EQ(QPoint(t->x, t->y), QPoint(10, 20));
}

TEST(TextItemHitTests, HandlesAndCornerDiscsAtEveryScale)
{
    ProjectState state;
    for (double s : VIEW_SCALES) {
        SCOPED_TRACE(s);
        ScaledItem<TextGraphicsItem> t(text_at(100, 100, QStringLiteral("Hallo Welt")), state, s);
        const QRectF block = t.item->text_block();
        // Handle radius in scene units: 52 at scale 0.25, but 3.25 at scale 4.
        const double tolerance = 13.0 / s;
        // Right of the block and still within the corner's reach, so it tells the selected shape
        // from the unselected one.
        const QPointF outside_corner = block.bottomRight() + QPointF(10.0 / s, 0);
        EXPECT_EQ(t.item->get_handle_at(block.bottomRight() + QPointF(0, tolerance - 0.1)),
                  "bottom_right");
        EXPECT_FALSE(t.item->get_handle_at(block.bottomRight() + QPointF(0, tolerance + 0.1)));
        // The block picks; the corner discs only while selected.
        EXPECT_TRUE(t.item->shape().contains(block.center()));
        EXPECT_FALSE(t.item->shape().contains(outside_corner));
        t.item->setSelected(true);
        EXPECT_TRUE(t.item->shape().contains(outside_corner));
        // Where a corner disc overlaps the block, both still pick.
        const QList<QPointF> inside_corners = { block.topLeft() + QPointF(2, 2),
                                                block.topRight() + QPointF(-2, 2),
                                                block.bottomLeft() + QPointF(2, -2),
                                                block.bottomRight() + QPointF(-2, -2) };
        // Two units in from both edges is 2.83 from the corner, below the smallest radius of 3.25
        // at scale 4. A shape that added block and discs as overlapping outlines under an odd-even
        // fill would have holes at these points.
        for (const QPointF &p : inside_corners) {
            EXPECT_TRUE(t.item->get_handle_at(p));
            EXPECT_TRUE(t.item->shape().contains(p)) << p.x() << "," << p.y();
        }
    }
}

TEST(TextItemHandles, TinyTextGrabsTopLeftFirst)
{
    ProjectState state;
    TextGraphicsItem item(text_at(0, 0, QStringLiteral("."), 8), state);
    const QRectF block = item.text_block();
    // With a diagonal below 13 the centre is less than 6.5 from each corner, so all four handles
    // match and the order of the search decides.
    ASSERT_LT(std::hypot(block.width(), block.height()), 13);
    EXPECT_EQ(item.get_handle_at(block.center()), "top_left");
}

// Each case samples the top row of the box for the frame and a point near its left edge for the
// fill. Without a border both give the same level, and the background none suppresses the frame
// even when one is requested.
TEST(TextItemPainting, BackgroundBorderColourFollowsTheBackground)
{
    struct Case
    {
        const char *bg;
        bool border;
        int edge;   // grey level on the box's top row, where the frame lies inside the box
        int inside; // grey level inside the box, left of the text
    };
    // On the grey 128 background: the frame lies on the box's outer rows, inside the box.
    const Case cases[] = { { "white", true, 0, 255 },
                           { "white", false, 255, 255 },
                           { "semi_dark", true, 255, 48 },
                           { "semi_light", false, 208, 208 },
                           { "none", true, 128, 128 },
                           // Unknown backgrounds: no fill, but the black frame.
                           { "gelb", true, 0, 128 },
                           { "gelb", false, 128, 128 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bg);
        ProjectState state;
        auto t = text_at(40, 40, QStringLiteral("Text"));
        // qGray() turns this green into 127, next to the picture's 128, so text can be taken
        // neither for a black or white frame nor for a fill.
        t->color = QStringLiteral("#00ff00");
        t->bg_color = QString::fromLatin1(c.bg);
        t->bg_border = c.border;
        TextGraphicsItem item(t, state);
        const QImage image = render_item(item, QSize(200, 120));
        // The box the image output draws: the text's ink with the padding of its size.
        const QRect box =
          background_box(text_bbox(item.get_font_from_object(), t->text, QPointF(40, 40)), t->size);
        const int mid_y = box.center().y();
        EXPECT_NEAR(qGray(image.pixel(box.center().x(), box.top())), c.edge, 20);
        // Four pixels in is past the frame and still within the padding before the first letter.
        EXPECT_NEAR(qGray(image.pixel(box.left() + 4, mid_y)), c.inside, 20);
        // Outside the box the picture shows.
        EXPECT_NEAR(qGray(image.pixel(box.left() - 2, mid_y)), 128, 20);
    }
}

// White text and its dark shadow are told apart by brightness. The picture's grey of 128 lies
// between the two thresholds and counts as neither, and so do blended edge pixels of similar
// brightness.
TEST(TextItemPainting, ShadowLiesOffsetRightAndBelow)
{
    ProjectState state;
    auto t = text_at(20, 20, QStringLiteral("H"), 100);
    t->color = QStringLiteral("#ffffff");
    t->shadow = true;
    TextGraphicsItem item(t, state);
    const QImage image = render_item(item, QSize(200, 200));
    // Bright pixels are the text, dark ones the shadow showing beside it.
    QRect text_box, shadow_box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int g = qGray(image.pixel(x, y));
            // Uniting single-pixel rectangles grows the bounding box of each group; a default
            // QRect is null and adds nothing to the union.
            if (g > 200)
                text_box |= QRect(x, y, 1, 1);
            else if (g < 60)
                shadow_box |= QRect(x, y, 1, 1);
        }
    ASSERT_FALSE(text_box.isEmpty());
    ASSERT_FALSE(shadow_box.isEmpty());
    // Size 100: offset 5 units.
    EXPECT_NEAR(shadow_box.right() - text_box.right(), 5, 1);
    // The right and lower edges are compared because there the shadow sticks out from under the
    // text. Its upper left part is largely covered, so the left side gets just an inequality.
    EXPECT_NEAR(shadow_box.bottom() - text_box.bottom(), 5, 1);
    EXPECT_GE(shadow_box.left(), text_box.left());
}

TEST(TextItemMoves, BodyDragAddsTheRoundedOffset)
{
    ProjectState state;
    auto t = text_at(10, 10, QStringLiteral("Text"));
    TextGraphicsItem item(t, state);
    // Halves round to the even number: 0.5 becomes 0 and -1.5 becomes -2, giving (10, 8).
    item.apply_translation(0.5, -1.5);
    EXPECT_EQ(QPoint(t->x, t->y), QPoint(10, 8));
}

} // namespace
} // namespace orvane::test
