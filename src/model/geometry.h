#pragma once
// Geometry rules that the records, the canvas and the raster output share, and the small
// geometry mix-ins several kinds' records are built from. Code that handles a family of
// kinds casts a record once, to its mix-in, never to the kinds themselves.

#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvane {

inline constexpr double PI = std::numbers::pi;

inline double degrees_to_radians(double degrees)
{
    return degrees * PI / 180.0;
}

// Nearest integer, exact halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2); the
// one rounding of every stored coordinate and of every pixel position in the output.
inline double round_even(double v)
{
    return std::nearbyint(v);
}
inline int round_half_even(double v)
{
    return static_cast<int>(std::nearbyint(v));
}

// Normalised rectangle of two corner points.
struct CornerRect
{
    int left, top, right, bottom;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool is_empty() const { return width() <= 0 || height() <= 0; }
    static CornerRect of(int x1, int y1, int x2, int y2)
    {
        return { std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2) };
    }
    // The four corners in handle order: top left, top right, bottom left, bottom right.
    QList<QPointF> corners() const
    {
        return {
            QPointF(left, top), QPointF(right, top), QPointF(left, bottom), QPointF(right, bottom)
        };
    }
    // The rectangle with every edge held inside an image of w × h.
    CornerRect clamped(int w, int h) const
    {
        return { std::clamp(left, 0, w),
                 std::clamp(top, 0, h),
                 std::clamp(right, 0, w),
                 std::clamp(bottom, 0, h) };
    }
    QRect to_qrect() const { return QRect(left, top, width(), height()); }
};

// The four corner handles, tested in this order.
inline const QStringList &corner_handle_names()
{
    static const QStringList names = { QStringLiteral("top_left"),
                                       QStringLiteral("top_right"),
                                       QStringLiteral("bottom_left"),
                                       QStringLiteral("bottom_right") };
    return names;
}

// Moves the named corner of a rectangle to (x, y): the corner-move of rectangles, blur
// regions and the crop frame. Unknown names leave it unchanged.
inline CornerRect move_corner(CornerRect r, const QString &corner, int x, int y)
{
    const int i = int(corner_handle_names().indexOf(corner));
    if (i < 0)
        return r;
    (i % 2 == 0 ? r.left : r.right) = x;
    (i < 2 ? r.top : r.bottom) = y;
    return r;
}

// The pixels a blur region covers: its normalised box held inside the image (may be empty).
inline QRect blur_region(int x1, int y1, int x2, int y2, int image_w, int image_h)
{
    return CornerRect::of(x1, y1, x2, y2).clamped(image_w, image_h).to_qrect();
}

// The crop frame's edges held inside the image; a frame of 10 pixels or less either way
// crops nothing (absent).
inline bool crop_frame_in_image(CornerRect &frame, int image_w, int image_h)
{
    frame = frame.clamped(image_w, image_h);
    return frame.width() > 10 && frame.height() > 10;
}

// Mix-in of the kinds placed by a start point (x1, y1) and an end point (x2, y2).
struct TwoPointGeometry
{
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    QPointF start() const { return QPointF(x1, y1); }
    QPointF end() const { return QPointF(x2, y2); }
    void translate(int dx, int dy)
    {
        x1 += dx;
        x2 += dx;
        y1 += dy;
        y2 += dy;
    }
};

// Mix-in of the kinds covering a box given by two opposite corners, stored as two points.
struct BoxGeometry : TwoPointGeometry
{
    CornerRect box() const { return CornerRect::of(x1, y1, x2, y2); }
    void set_box(const CornerRect &r)
    {
        x1 = r.left;
        y1 = r.top;
        x2 = r.right;
        y2 = r.bottom;
    }
};

// Mix-in of the kinds placed by a centre (cx, cy) and a radius r.
struct RoundGeometry
{
    int cx = 0, cy = 0, r = 0;
    QPointF center() const { return QPointF(cx, cy); }
    void translate(int dx, int dy)
    {
        cx += dx;
        cy += dy;
    }
};

} // namespace orvane
