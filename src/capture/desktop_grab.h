#pragma once
// The frozen picture of the whole virtual desktop, made of one picture per screen (read from
// the X server directly where it can, else QScreen::grabWindow(0)), and the mapping between
// Qt's logical coordinates and the picture's device pixels.
// Screens with different scale factors each keep their own device pixels.

#include <QImage>
#include <QPointF>
#include <QRect>

#include <functional>
#include <memory>
#include <vector>

namespace orvane {

class X11ScreenRead;

struct ScreenPart
{
    QRect logical; // QScreen::geometry()
    QRect device;  // where the screen's pixels lie in the desktop picture's coordinates
    qreal ratio = 1;
};

class DesktopMap
{
public:
    DesktopMap() = default;
    explicit DesktopMap(std::vector<ScreenPart> parts);

    const std::vector<ScreenPart> &parts() const { return m_parts; }
    // Bounds of all device rectangles: the desktop picture's extent, origin included.
    QRect device_bounds() const { return m_device_bounds; }
    QRect logical_bounds() const { return m_logical_bounds; }
    // A global logical point to a device pixel position (rounded to the nearest pixel edge),
    // by the screen that holds it (or the nearest one).
    QPoint to_device(const QPointF &logical) const;
    // A device position back to global logical coordinates.
    QPointF to_logical(const QPointF &device) const;
    // The part whose logical (or device) rectangle holds the point, else the nearest.
    const ScreenPart *part_at_logical(const QPointF &p) const;
    const ScreenPart *part_at_device(const QPointF &p) const;

private:
    std::vector<ScreenPart> m_parts;
    QRect m_device_bounds;
    QRect m_logical_bounds;
};

struct DesktopShot
{
    QImage image; // covers map.device_bounds(); its pixel (0,0) is device_bounds().topLeft()
    DesktopMap map;

    // The shot's pixels inside a device rectangle, clipped to the desktop; null when empty.
    QImage crop(const QRect &device_rect) const;
};

struct ScreenGrab
{
    QRect logical; // QScreen::geometry()
    qreal ratio = 1;
    QImage pixels; // the screen's own device pixels
};

// Puts the screens' pictures together: each at its device position, gaps black.
DesktopShot combine_screen_grabs(const std::vector<ScreenGrab> &grabs);

// A desktop picture asked for and not yet received: on X11 the server has the requests and
// takes the shot before anything the program asks of it later (mapping its window again).
class PendingDesktopShot
{
public:
    PendingDesktopShot(DesktopShot taken); // already there (tests, other platforms)
    PendingDesktopShot(std::vector<ScreenGrab> screens, std::unique_ptr<X11ScreenRead> read);
    PendingDesktopShot(PendingDesktopShot &&) noexcept;
    PendingDesktopShot &operator=(PendingDesktopShot &&) noexcept;
    ~PendingDesktopShot();

    // Waits for the pixels. Once only.
    DesktopShot take();

private:
    DesktopShot m_taken;
    std::vector<ScreenGrab> m_screens;
    std::unique_ptr<X11ScreenRead> m_read;
};

// Asks for every screen's pixels: straight from the X server where its pixels are plain
// RGB32 and no screen is scaled, else through QScreen::grabWindow at once.
PendingDesktopShot request_desktop_shot();

// Grabs every screen; a null image when the platform gives nothing (no screens, or a
// platform that cannot read the screen).
DesktopShot grab_desktop();

} // namespace orvane
