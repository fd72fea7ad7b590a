/*
 * Takes a picture of the whole desktop and converts between logical and device coordinates.
 * request_desktop_shot() either leaves a read pending with the X server or grabs the screens at
 * once; take() then delivers the result in both cases. combine_screen_grabs() builds the
 * DesktopMap first and paints the screens by its device rectangles, so the picture and the map
 * share one origin.
 */
#include "capture/desktop_grab.h"

#include "capture/x11_grab.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <cmath>
#include <limits>

namespace orvane {

namespace {

// Zero inside the rectangle or on its edge, since both differences on an axis are then at most 0.
// For a rectangle from (0, 0) to (100, 100) and the point (103, 104), dx is 3, dy is 4 and the
// result 5.
double distance_to(const QRectF &r, const QPointF &p)
{
    const double dx = std::max({ r.left() - p.x(), 0.0, p.x() - r.right() });
    const double dy = std::max({ r.top() - p.y(), 0.0, p.y() - r.bottom() });
    return std::hypot(dx, dy);
}

// Gives null when there are no parts. The pointer leads into `parts`, so it holds only as long as
// that vector is alive and unchanged.
template<typename RectOf>
const ScreenPart *nearest_part(const std::vector<ScreenPart> &parts,
                               const QPointF &p,
                               RectOf rect_of)
{
    const ScreenPart *best = nullptr;
    double best_distance = std::numeric_limits<double>::max();
    for (const ScreenPart &part : parts) {
        // Half-open: a point on the shared edge of two screens belongs to the right one.
        const QRectF r = rect_of(part);
        if (p.x() >= r.left() && p.x() < r.left() + r.width() && p.y() >= r.top() &&
            p.y() < r.top() + r.height())
            return &part;
        // A point on a shared edge is at distance 0 from the left screen too, so a zero distance
        // must not end the search: a later part may still contain it. Among equal distances the
        // first part wins.
        const double d = distance_to(r, p);
        if (d < best_distance) {
            best_distance = d;
            best = &part;
        }
    }
    return best;
}

} // namespace

DesktopMap::DesktopMap(std::vector<ScreenPart> parts)
  : m_parts(std::move(parts))
{
    // The bounds start as null rectangles, which a union ignores, so (0, 0) is not pulled in when
    // no screen covers it.
    for (const ScreenPart &part : m_parts) {
        m_device_bounds |= part.device;
        m_logical_bounds |= part.logical;
    }
}

const ScreenPart *DesktopMap::part_at_logical(const QPointF &p) const
{
    return nearest_part(m_parts, p, [](const ScreenPart &s) { return QRectF(s.logical); });
}

const ScreenPart *DesktopMap::part_at_device(const QPointF &p) const
{
    return nearest_part(m_parts, p, [](const ScreenPart &s) { return QRectF(s.device); });
}

QPoint DesktopMap::to_device(const QPointF &logical) const
{
    const ScreenPart *part = part_at_logical(logical);
    if (!part)
        return logical.toPoint();
    // With a logical and device origin of (1920, 0) and a ratio of 1.5, the point (2020, 10) has
    // the offset (150, 15) and lands on (2070, 15).
    const QPointF offset = (logical - QPointF(part->logical.topLeft())) * part->ratio;
    return part->device.topLeft() +
           QPoint(int(std::lround(offset.x())), int(std::lround(offset.y())));
}

QPointF DesktopMap::to_logical(const QPointF &device) const
{
    const ScreenPart *part = part_at_device(device);
    if (!part)
        return device;
    return QPointF(part->logical.topLeft()) +
           (device - QPointF(part->device.topLeft())) / part->ratio;
}

QImage DesktopShot::crop(const QRect &device_rect) const
{
    const QRect kept = device_rect.intersected(map.device_bounds());
    if (kept.isEmpty() || image.isNull())
        return {};
    // The bounds may start below zero, with a screen left of the origin: if they start at x =
    // -1920, a rectangle at x = -1900 is copied from image column 20.
    return image.copy(kept.translated(-map.device_bounds().topLeft()));
}

DesktopShot combine_screen_grabs(const std::vector<ScreenGrab> &grabs)
{
    DesktopShot shot;
    std::vector<ScreenPart> parts;
    for (const ScreenGrab &g : grabs) {
        // Qt keeps a screen's top-left corner in device pixels when it scales the rest, so
        // the logical origin is the device origin.
        parts.push_back({ g.logical, QRect(g.logical.topLeft(), g.pixels.size()), g.ratio });
    }
    shot.map = DesktopMap(std::move(parts));
    const QRect bounds = shot.map.device_bounds();
    if (bounds.isEmpty())
        return shot;
    // A lone screen at the origin already is the whole picture, so it is used as it stands, a null
    // image included.
    if (grabs.size() == 1 && bounds.topLeft() == QPoint(0, 0)) {
        shot.image = grabs.front().pixels;
        return shot;
    }
    QImage whole(bounds.size(), QImage::Format_RGB32);
    if (whole.isNull())
        return shot;
    // Gaps between screens of different sizes stay black.
    whole.fill(Qt::black);
    QPainter painter(&whole);
    // Source mode replaces the black pixels instead of blending with them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (size_t i = 0; i < grabs.size(); ++i) {
        if (!grabs[i].pixels.isNull())
            painter.drawImage(shot.map.parts()[i].device.topLeft() - bounds.topLeft(),
                              grabs[i].pixels);
    }
    painter.end();
    shot.image = std::move(whole);
    return shot;
}

PendingDesktopShot::PendingDesktopShot(DesktopShot taken)
  : m_taken(std::move(taken))
{}

PendingDesktopShot::PendingDesktopShot(std::vector<ScreenGrab> screens,
                                       std::unique_ptr<X11ScreenRead> read)
  : m_screens(std::move(screens))
  , m_read(std::move(read))
{}

// These are defined here because the unique_ptr member needs the complete X11ScreenRead to delete
// it, and the header only declares that class.
PendingDesktopShot::PendingDesktopShot(PendingDesktopShot &&) noexcept = default;
PendingDesktopShot &PendingDesktopShot::operator=(PendingDesktopShot &&) noexcept = default;
PendingDesktopShot::~PendingDesktopShot() = default;

DesktopShot PendingDesktopShot::take()
{
    if (!m_read)
        return std::move(m_taken);
    std::vector<QImage> pixels = m_read->take();
    m_read.reset();
    for (size_t i = 0; i < m_screens.size() && i < pixels.size(); ++i) {
        // One unread screen voids the whole shot, so the caller gets a null image rather than a
        // desktop with a black hole.
        if (pixels[i].isNull())
            return {};
        m_screens[i].pixels = std::move(pixels[i]);
    }
    return combine_screen_grabs(m_screens);
}

PendingDesktopShot request_desktop_shot()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    std::vector<ScreenGrab> parts;
    std::vector<QRect> rects;
    bool unscaled = !screens.isEmpty();
    for (QScreen *screen : screens) {
        parts.push_back({ screen->geometry(), screen->devicePixelRatio(), QImage() });
        rects.push_back(screen->geometry());
        // A scaled screen's device size is Qt's to know exactly.
        unscaled = unscaled && screen->devicePixelRatio() == 1.0;
    }
    // When the request gives no read, the loop below grabs the screens instead. `rects` and
    // `parts` share the order of `screens`, which take() relies on to match pictures by index.
    if (unscaled)
        if (std::unique_ptr<X11ScreenRead> read = X11ScreenRead::request(rects))
            return PendingDesktopShot(std::move(parts), std::move(read));
    for (size_t i = 0; i < parts.size(); ++i) {
        QImage pixels = screens[int(i)]->grabWindow(0).toImage();
        // QPainter shrinks an image by its device pixel ratio: at 2, a picture 200 pixels wide
        // would cover only 100 in the combined one.
        pixels.setDevicePixelRatio(1);
        parts[i].pixels = std::move(pixels);
    }
    return PendingDesktopShot(combine_screen_grabs(parts));
}

DesktopShot grab_desktop()
{
    return request_desktop_shot().take();
}

} // namespace orvane
