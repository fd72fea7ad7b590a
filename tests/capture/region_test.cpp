// The region picker: the selection's arithmetic and the overlay driven by mouse and keys.
#include "capture/region_overlay.h"
#include "capture/region_selection.h"
#include "capture/x11_windows.h"
#include "capture_support.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// The corner with the larger coordinates is not part of the selection: 260 - 120 = 140 wide and
// 240 - 130 = 110 high. QRect's constructor from two points would include it and give 141x111.
TEST(RegionSelectionTest, DragCoversTheSamePixelsInAllFourDirections)
{
    const QPoint a(120, 130), b(260, 240);
    const std::pair<QPoint, QPoint> drags[] = { { a, b },
                                                { b, a },
                                                { QPoint(120, 240), QPoint(260, 130) },
                                                { QPoint(260, 130), QPoint(120, 240) } };
    for (const auto &[from, to] : drags) {
        RegionSelection s;
        s.press(from);
        s.move(to);
        // A drag returns nothing on release. The selection stays so that it can still be adjusted
        // and confirmed.
        EXPECT_EQ(s.release(to, true), std::nullopt);
        EXPECT_EQ(s.selection(), QRect(120, 130, 140, 110));
    }
}

TEST(RegionSelectionTest, ClickWithoutDragTakesTopmostWindowUnderPointer)
{
    RegionSelection s;
    s.set_bounds(QRect(0, 0, 1000, 800));
    // The order of the list is the stacking, topmost first: (150, 150) lies in the first two
    // rectangles and the first is taken, while (60, 500) lies only in the second.
    s.set_windows(
      { QRect(100, 100, 200, 100), QRect(50, 50, 600, 600), QRect(900, 700, 300, 300) });
    s.press(QPoint(150, 150));
    EXPECT_EQ(s.release(QPoint(150, 150), false), QRect(100, 100, 200, 100));
    s.press(QPoint(60, 500));
    EXPECT_EQ(s.release(QPoint(60, 500), false), QRect(50, 50, 600, 600));
    // A window reaching off the desktop is cut to it.
    s.press(QPoint(950, 750));
    // The window spans 900 to 1200 and 700 to 1000, the desktop ends at 1000 and 800, which leaves
    // 100x100.
    EXPECT_EQ(s.release(QPoint(950, 750), false), QRect(900, 700, 100, 100));
    // Bare desktop: nothing is taken and nothing is selected.
    s.press(QPoint(20, 20));
    EXPECT_EQ(s.release(QPoint(20, 20), false), std::nullopt);
    EXPECT_FALSE(s.has_selection());
}

TEST(RegionSelectionTest, ArrowsMoveAndShiftArrowsResizeWithinTheDesktop)
{
    RegionSelection s;
    s.set_bounds(QRect(0, 0, 300, 200));
    s.press(QPoint(10, 10));
    s.release(QPoint(110, 60), true);
    ASSERT_EQ(s.selection(), QRect(10, 10, 100, 50));
    // Without the flag a nudge shifts the rectangle and keeps its size; with it the top left
    // corner stays and the size changes, here from 100x50 to 101x49.
    s.nudge(1, 0, false);
    s.nudge(0, -1, false);
    EXPECT_EQ(s.selection(), QRect(11, 9, 100, 50));
    s.nudge(1, 0, true);
    s.nudge(0, -1, true);
    EXPECT_EQ(s.selection(), QRect(11, 9, 101, 49));
    // The top is at 9, so 20 steps up would reach -11 without the limit.
    for (int i = 0; i < 20; ++i)
        s.nudge(0, -1, false);
    EXPECT_EQ(s.selection().top(), 0);
    // A drag beyond the desktop stops at its edge.
    s.press(QPoint(250, 150));
    s.release(QPoint(400, 260), true);
    // The bounds end at 300 and 200, so from (250, 150) only 50 pixels remain each way.
    EXPECT_EQ(s.selection(), QRect(250, 150, 50, 50));
}

// Both sets of margins run left, right, top, bottom. Frame: x = 100 - 2, y = 80 - 24, width 400 +
// 2 + 3, height 300 + 24 + 4. Shadow: x = 100 + 10, y = 80 + 6, width 400 - 22, height 300 - 26.
TEST(VisibleWindowRectTest, FrameGrowsAndClientShadowShrinks)
{
    const QRect client(100, 80, 400, 300);
    EXPECT_EQ(visible_window_rect(client, {}, {}), client);
    EXPECT_EQ(visible_window_rect(client, { 2, 3, 24, 4 }, {}), QRect(98, 56, 405, 328));
    EXPECT_EQ(visible_window_rect(client, {}, { 10, 12, 6, 20 }), QRect(110, 86, 378, 274));
}

class RegionOverlayTest : public ::testing::Test
{
protected:
    // The spies take the overlay's address, so it is declared before them. Waiting for exposure
    // makes sure that the window is on screen before input is sent.
    RegionOverlayTest()
      : overlay(test::position_shot(QSize(640, 480)), { QRect(300, 300, 200, 100) })
      , chosen(&overlay, &RegionOverlay::region_chosen)
      , cancelled(&overlay, &RegionOverlay::cancelled)
    {
        overlay.start();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&overlay));
    }
    // The stop halfway gives the overlay a move with the button held before the pointer reaches
    // the end.
    void drag(const QPoint &from, const QPoint &to)
    {
        QTest::mousePress(&overlay, Qt::LeftButton, {}, from);
        QTest::mouseMove(&overlay, (from + to) / 2);
        QTest::mouseMove(&overlay, to);
        QTest::mouseRelease(&overlay, Qt::LeftButton, {}, to);
    }
    // The null rectangle stands for no choice, so a comparison fails cleanly instead of reading an
    // empty list.
    QRect taken() const { return chosen.isEmpty() ? QRect() : chosen.first().first().toRect(); }

    RegionOverlay overlay;
    QSignalSpy chosen;
    QSignalSpy cancelled;
};

TEST_F(RegionOverlayTest, DragThenEnterTakesExactlyThePixelsBetweenTheCorners)
{
    drag(QPoint(260, 240), QPoint(120, 130));
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(overlay.selection().selection(), QRect(120, 130, 140, 110));
    QTest::keyClick(&overlay, Qt::Key_Return);
    EXPECT_EQ(taken(), QRect(120, 130, 140, 110));
    EXPECT_TRUE(overlay.isHidden());
}

TEST_F(RegionOverlayTest, OutsideTheSelectionIsDimmedInsideShowsTheShot)
{
    drag(QPoint(120, 130), QPoint(260, 240));
    QTest::mouseMove(&overlay, QPoint(600, 20)); // magnifier away from the probes
    const QImage shown = overlay.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The first probe lies inside the selection and the second left of it. Widget and image
    // coordinates agree only at a device pixel ratio of 1.
    const QRgb inside = shown.pixel(200, 200);
    EXPECT_EQ(inside & 0xffffff, test::position_colour(200, 200) & 0xffffff);
    const QRgb outside = shown.pixel(60, 200);
    const QRgb original = test::position_colour(60, 200);
    EXPECT_LT(qRed(outside), qRed(original));
    EXPECT_LT(qGreen(outside), qGreen(original));
}

// Shift+Right and Shift+Down grow 140x110 to 141x111, then Left moves x from 120 to 119. None of
// these keys confirms; the double click inside the selection does.
TEST_F(RegionOverlayTest, ShiftArrowsResizeArrowsMoveDoubleClickTakes)
{
    drag(QPoint(120, 130), QPoint(260, 240));
    QTest::keyClick(&overlay, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&overlay, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&overlay, Qt::Key_Left);
    EXPECT_TRUE(chosen.isEmpty());
    QTest::mouseDClick(&overlay, Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_EQ(taken(), QRect(119, 130, 141, 111));
}

TEST_F(RegionOverlayTest, ClickWithoutDragTakesWindowUnderPointer)
{
    QTest::mouseClick(&overlay, Qt::LeftButton, {}, QPoint(350, 350));
    // A click on a window is taken at once, without Enter, unlike a drag.
    EXPECT_EQ(taken(), QRect(300, 300, 200, 100));
}

// Enter is tried both before any input and after a click that hit no window, as either must leave
// the overlay open for Escape.
TEST_F(RegionOverlayTest, EscCancelsAndEnterWithoutSelectionDoesNothing)
{
    QTest::keyClick(&overlay, Qt::Key_Return);
    EXPECT_TRUE(chosen.isEmpty());
    // A click on the bare desktop selects nothing.
    QTest::mouseClick(&overlay, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::keyClick(&overlay, Qt::Key_Return);
    EXPECT_TRUE(chosen.isEmpty());
    QTest::keyClick(&overlay, Qt::Key_Escape);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_TRUE(chosen.isEmpty());
}

} // namespace

// The magnifier beside the pointer enlarges the shot itself, also while a selection and its
// size label are shown.
TEST_F(RegionOverlayTest, MagnifierShowsThePixelsUnderThePointerEnlarged)
{
    drag(QPoint(20, 20), QPoint(120, 100));
    QTest::mouseMove(&overlay, QPoint(200, 150));
    const QImage shown = overlay.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The lens starts 24 px below right of the pointer, 8 screen pixels per shot pixel, the
    // pointer's pixel in the middle of 15.
    const QPoint centre_cell = QPoint(200, 150) + QPoint(24, 24) + QPoint(7 * 8 + 4, 7 * 8 + 4);
    // The middle cell's centre is 24 + 7 * 8 + 4 = 84 px from the pointer, at (284, 234). That
    // spot is outside the selection, so matching the undimmed colour shows that the lens is drawn
    // from the shot itself.
    EXPECT_EQ(shown.pixel(centre_cell) & 0xffffff, test::position_colour(200, 150) & 0xffffff);
    // Three cells of 8 px to the left stand for three shot pixels, so x is 200 - 3 = 197.
    const QPoint left_cell = centre_cell - QPoint(3 * 8, 0);
    EXPECT_EQ(shown.pixel(left_cell) & 0xffffff, test::position_colour(197, 150) & 0xffffff);
    EXPECT_TRUE(chosen.isEmpty());
}

} // namespace orvane
