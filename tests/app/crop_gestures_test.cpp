// Cropping by hand in the real window: a drag draws the frame, its corners adjust it, Enter
// applies it and Esc gives it up.
#include "window_support.h"

#include "ui/sidebar.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPushButton>

using namespace orvane;
using namespace orvane::testing;

namespace {

struct CropWindowTest : ShownWindowTest
{
    std::shared_ptr<ArrowObject> arrow;

    void SetUp() override
    {
        ShownWindowTest::SetUp();
        state.load_image_from_memory(QImage(400, 300, QImage::Format_RGB888), "Bild");
        window->view->fitInView(QRectF(0, 0, 400, 300), Qt::KeepAspectRatio);
        // A markup in the darkened area, where a drag now draws a frame instead of moving it.
        arrow = std::make_shared<ArrowObject>();
        arrow->x1 = 10;
        arrow->y1 = 20;
        arrow->x2 = 30;
        arrow->y2 = 20;
        state.add_object(arrow);
        state.select_object(nullptr);
        const ToolEntry *crop = find_tool_entry(QString::fromLatin1(CROP_TOOL));
        QTest::mouseClick(window->sidebar->tool_button_group->button(crop->id), Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_TRUE(window->view->crop_item());
    }

    QPoint at(double x, double y) const { return window->view->mapFromScene(QPointF(x, y)); }
    QWidget *viewport() const { return window->view->viewport(); }

    void drag(QPointF from, QPointF to)
    {
        QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, at(from.x(), from.y()));
        QTest::mouseMove(viewport(), at((from.x() + to.x()) / 2, (from.y() + to.y()) / 2));
        QTest::mouseMove(viewport(), at(to.x(), to.y()));
        QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, at(to.x(), to.y()));
    }

    // The frame as (left, top, right, bottom), near enough for the view's rounding.
    void expect_frame(int left, int top, int right, int bottom) const
    {
        const CornerRect f = window->view->crop_item()->frame();
        EXPECT_NEAR(f.left, left, 1);
        EXPECT_NEAR(f.top, top, 1);
        EXPECT_NEAR(f.right, right, 1);
        EXPECT_NEAR(f.bottom, bottom, 1);
    }
};

} // namespace

TEST_F(CropWindowTest, DragDrawsAFrameCornersAdjustItAndEnterApplies)
{
    expect_frame(40, 30, 360, 270); // 10 % in from every edge

    // A click outside the frame keeps it; a drag there, even over a markup, draws a new one.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, at(20, 20));
    expect_frame(40, 30, 360, 270);
    drag({ 20, 20 }, { 220, 170 });
    expect_frame(20, 20, 220, 170);
    EXPECT_EQ(arrow->x1, 10) << "the markup under the press stays where it is";

    // Dragged up and left of the press, the press stays the fixed corner.
    drag({ 300, 250 }, { 250, 100 });
    expect_frame(250, 100, 300, 250);
    // A corner adjusts the frame, the inside moves it.
    drag({ 300, 250 }, { 380, 280 });
    expect_frame(250, 100, 380, 280);
    drag({ 300, 200 }, { 200, 150 });
    expect_frame(150, 50, 280, 230);

    const size_t steps = state.undo_stack.size();
    const CornerRect f = window->view->crop_item()->frame();
    focus(window->view);
    QTest::keyClick(window->view, Qt::Key_Return);
    EXPECT_EQ(state.original_image.size(), QSize(f.width(), f.height()));
    EXPECT_EQ(state.undo_stack.size(), steps + 1) << "one step";
    EXPECT_NE(state.current_tool, CROP_TOOL);
    EXPECT_FALSE(window->view->crop_item());
}

TEST_F(CropWindowTest, EscGivesUpTheFrameAndTheButtonStillApplies)
{
    drag({ 20, 20 }, { 220, 170 });
    const size_t steps = state.undo_stack.size();
    focus(window->view);
    QTest::keyClick(window->view, Qt::Key_Escape);
    EXPECT_EQ(state.original_image.size(), QSize(400, 300)) << "nothing cropped";
    EXPECT_EQ(state.undo_stack.size(), steps);
    EXPECT_NE(state.current_tool, CROP_TOOL);
    EXPECT_FALSE(window->view->crop_item());

    // Back to cropping: the frame starts afresh, and the panel's button applies it.
    const ToolEntry *crop = find_tool_entry(QString::fromLatin1(CROP_TOOL));
    QTest::mouseClick(window->sidebar->tool_button_group->button(crop->id), Qt::LeftButton);
    expect_frame(40, 30, 360, 270);
    drag({ 10, 280 }, { 210, 130 }); // from outside the frame
    ASSERT_TRUE(window->sidebar->btn_apply_crop->isVisible());
    QTest::mouseClick(window->sidebar->btn_apply_crop, Qt::LeftButton);
    EXPECT_EQ(state.original_image.size(), QSize(200, 150));
}

TEST_F(CropWindowTest, ADragFromTheSurroundStartsAtTheNearestPointOfThePicture)
{
    // At 1:1 the dark surround shows on every side of the picture.
    window->view->setTransform(QTransform());
    window->view->centerOn(200, 150);
    QApplication::processEvents();
    ASSERT_TRUE(viewport()->rect().contains(at(-60, -50)));
    ASSERT_TRUE(viewport()->rect().contains(at(460, 350)));

    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, at(200, -40));
    expect_frame(40, 30, 360, 270); // a click there changes nothing
    const struct
    {
        QPointF from, to;
        int left, top, right, bottom;
    } cases[] = {
        { { 200, -40 }, { 300, 200 }, 200, 0, 300, 200 },   // above: flush with the top
        { { -60, 100 }, { 250, 250 }, 0, 100, 250, 250 },   // left
        { { 460, 350 }, { 100, 120 }, 100, 120, 400, 300 }, // below right, dragged back in
        { { -60, -50 }, { 480, 320 }, 0, 0, 400, 300 },     // corner to corner: all of it
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from.x() << "," << c.from.y());
        drag(c.from, c.to);
        expect_frame(c.left, c.top, c.right, c.bottom);
    }

    drag({ 200, -40 }, { 300, 200 });
    focus(window->view);
    QTest::keyClick(window->view, Qt::Key_Return);
    EXPECT_EQ(state.original_image.size(), QSize(100, 200));
}
