// Screens side by side with different scale factors: logical points and device pixels map
// exactly, each screen by its own factor.
#include "capture/desktop_grab.h"
#include "capture_support.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

DesktopMap two_screens()
{
    // A 1280 x 800 screen at scale 1 and, right of it, a 3840 x 2160 one at scale 2.
    return DesktopMap({ { QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 800), 1 },
                        { QRect(1280, 0, 1920, 1080), QRect(1280, 0, 3840, 2160), 2 } });
}

TEST(DesktopMapTest, EachScreenMapsByItsOwnFactor)
{
    const DesktopMap map = two_screens();
    EXPECT_EQ(map.device_bounds(), QRect(0, 0, 5120, 2160));
    struct Case
    {
        QPointF logical;
        QPoint device;
    };
    const Case cases[] = {
        { { 0, 0 }, { 0, 0 } },
        { { 1279, 799 }, { 1279, 799 } },
        { { 1280, 0 }, { 1280, 0 } }, // the shared edge belongs to the right screen
        { { 1380, 50 }, { 1480, 100 } },
        { { 1380.5, 50.2 }, { 1481, 100 } }, // fractions round to the nearer pixel edge
        { { 3199, 1079 }, { 5118, 2158 } },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(map.to_device(c.logical), c.device) << c.logical.x() << "," << c.logical.y();
        const QPointF back = map.to_logical(c.device);
        EXPECT_NEAR(back.x(), c.logical.x(), 0.5);
        EXPECT_NEAR(back.y(), c.logical.y(), 0.5);
    }
    // A device rectangle on the scaled screen covers half as many logical pixels.
    EXPECT_EQ(map.to_logical(QPointF(1280 + 280, 260)), QPointF(1280 + 140, 130));
}

TEST(DesktopMapTest, CropIsCutToTheDesktop)
{
    const DesktopShot shot = test::position_shot(QSize(300, 200));
    EXPECT_TRUE(test::shows_rect(shot.crop(QRect(250, 150, 100, 100)), QRect(250, 150, 50, 50)));
    EXPECT_TRUE(shot.crop(QRect(400, 0, 10, 10)).isNull());
}

TEST(DesktopMapTest, ScreensAreJoinedInTheirOwnDevicePixels)
{
    // Left: 1280 x 800 at scale 1; right, below its top: 960 x 540 logical at scale 2.
    QImage right(1920, 1080, QImage::Format_RGB32);
    right.fill(QColor(10, 200, 30));
    right.setPixel(0, 0, qRgb(1, 2, 3));
    right.setPixel(1919, 1079, qRgb(4, 5, 6));
    const DesktopShot shot =
      combine_screen_grabs({ { QRect(0, 0, 1280, 800), 1, test::position_image(QSize(1280, 800)) },
                             { QRect(1280, 100, 960, 540), 2, right } });
    EXPECT_EQ(shot.map.device_bounds(), QRect(0, 0, 3200, 1180));
    ASSERT_EQ(shot.image.size(), QSize(3200, 1180));
    EXPECT_TRUE(test::shows_rect(shot.crop(QRect(0, 0, 1280, 800)), QRect(0, 0, 1280, 800)));
    EXPECT_EQ(shot.image.pixel(1280, 100), qRgb(1, 2, 3));
    EXPECT_EQ(shot.image.pixel(3199, 1179), qRgb(4, 5, 6));
    EXPECT_EQ(shot.image.pixel(1280, 99), qRgb(0, 0, 0)); // gap above the right screen
    // A logical point on the right screen lands on its own device pixels.
    EXPECT_EQ(shot.map.to_device(QPointF(1280 + 10, 100 + 20)), QPoint(1280 + 20, 100 + 40));
    EXPECT_EQ(shot.map.to_logical(QPointF(1280 + 20, 100 + 40)), QPointF(1290, 120));
}

} // namespace
} // namespace orvane
