#pragma once
// Geometry rules that the records, the canvas and the raster output share, and the small
// geometry mix-ins several kinds' records are built from. Code that handles a family of
// kinds casts a record once, to its mix-in, never to the kinds themselves.

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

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
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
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

// Object coordinates name pixel edges, as in the canvas scene and the raster output (a box
// from x1 to x2 covers the pixels x1 ... x2 - 1, and the point x lies between pixels x - 1
// and x). A clockwise quarter turn of an image `height` pixels high moves the point (x, y)
// to (height - y, x), so every position stays over the same picture content: boxes stay
// boxes, centres move, texts keep their horizontal reading with their anchor moved, and a
// turned picture turns by 90 degrees more. Four turns give back every field.
inline QPoint turned_quarter(int x, int y, int height)
{
    return QPoint(height - y, x);
}

// A stored coordinate or extent times a factor, rounded as every stored coordinate is.
inline int scaled(int v, double factor)
{
    return round_half_even(v * factor);
}

// What every kind's position can do. Moving, nudging, duplicating, cropping, turning and
// resizing go through these operations only, so a kind's positions are named once, in its
// mix-in, and a new field cannot be forgotten by one of them. Each record derives from
// exactly one of the mix-ins below.
struct ObjectGeometry
{
    virtual ~ObjectGeometry() = default;

    // Shifts every position (points, corners, centres, anchors, targets, paths) by whole
    // pixels; sizes stay.
    virtual void translate(int dx, int dy) = 0;
    // A quarter turn clockwise inside a picture `picture_height` pixels high before the
    // turn: every position (x, y) goes to (picture_height - y, x); turned kinds turn by 90°.
    virtual void turn_quarter(int picture_height) = 0;
    // Positions and extents (radius, picture size) times factor, rounded half to even; stroke
    // widths and text sizes are not geometry and stay.
    void scale(double factor) { scale_axes(factor, factor); }
    // The same with a factor across and one down (a picture resized without its aspect); a
    // radius takes their geometric mean.
    virtual void scale_axes(double fx, double fy) = 0;
    // The box the positions span (a round kind's circle, a picture's unturned box), not
    // the ink around them.
    virtual CornerRect bounds() const = 0;
    // What a body drag of the canvas item moves: all of it, unless a form says otherwise.
    virtual void drag_body(int dx, int dy) { translate(dx, dy); }

protected:
    ObjectGeometry() = default;
    ObjectGeometry(const ObjectGeometry &) = default;
    ObjectGeometry &operator=(const ObjectGeometry &) = default;
};

// Mix-in of the kinds placed by a start point (x1, y1) and an end point (x2, y2).
struct TwoPointGeometry : ObjectGeometry
{
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    QPointF start() const { return QPointF(x1, y1); }
    QPointF end() const { return QPointF(x2, y2); }
    void translate(int dx, int dy) override
    {
        x1 += dx;
        x2 += dx;
        y1 += dy;
        y2 += dy;
    }
    void turn_quarter(int picture_height) override
    {
        const QPoint a = turned_quarter(x1, y1, picture_height);
        const QPoint b = turned_quarter(x2, y2, picture_height);
        x1 = a.x();
        y1 = a.y();
        x2 = b.x();
        y2 = b.y();
    }
    void scale_axes(double fx, double fy) override
    {
        x1 = scaled(x1, fx);
        y1 = scaled(y1, fy);
        x2 = scaled(x2, fx);
        y2 = scaled(y2, fy);
    }
    CornerRect bounds() const override { return CornerRect::of(x1, y1, x2, y2); }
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
struct RoundGeometry : ObjectGeometry
{
    int cx = 0, cy = 0, r = 0;
    QPointF center() const { return QPointF(cx, cy); }
    void translate(int dx, int dy) override
    {
        cx += dx;
        cy += dy;
    }
    void turn_quarter(int picture_height) override
    {
        const QPoint c = turned_quarter(cx, cy, picture_height);
        cx = c.x();
        cy = c.y();
    }
    void scale_axes(double fx, double fy) override
    {
        cx = scaled(cx, fx);
        cy = scaled(cy, fy);
        r = scaled(r, std::sqrt(fx * fy));
    }
    CornerRect bounds() const override { return { cx - r, cy - r, cx + r, cy + r }; }
};

// Mix-in of the kinds placed by one anchor point (x, y).
struct AnchorGeometry : ObjectGeometry
{
    int x = 0, y = 0;
    void translate(int dx, int dy) override
    {
        x += dx;
        y += dy;
    }
    void turn_quarter(int picture_height) override
    {
        const QPoint a = turned_quarter(x, y, picture_height);
        x = a.x();
        y = a.y();
    }
    void scale_axes(double fx, double fy) override
    {
        x = scaled(x, fx);
        y = scaled(y, fy);
    }
    CornerRect bounds() const override { return { x, y, x, y }; }
};

// Mix-in of the kinds drawn as a picture of width × height centred on the anchor and turned
// clockwise by rotation degrees about it.
struct PictureGeometry : AnchorGeometry
{
    int width = 0, height = 0, rotation = 0;
    void turn_quarter(int picture_height) override
    {
        AnchorGeometry::turn_quarter(picture_height);
        rotation = (rotation + 90) % 360;
    }
    void scale_axes(double fx, double fy) override
    {
        AnchorGeometry::scale_axes(fx, fy);
        width = scaled(width, fx);
        height = scaled(height, fy);
    }
    CornerRect bounds() const override
    {
        return { x - width / 2, y - height / 2, x - width / 2 + width, y - height / 2 + height };
    }
};

// Mix-in of the kinds with a box at an anchor (x, y) and a leader to a target point. A body
// drag moves the box only; the leader swings to the target from the box's new place.
struct AnchorTargetGeometry : AnchorGeometry
{
    int target_x = 0, target_y = 0;
    void translate(int dx, int dy) override
    {
        AnchorGeometry::translate(dx, dy);
        target_x += dx;
        target_y += dy;
    }
    void turn_quarter(int picture_height) override
    {
        AnchorGeometry::turn_quarter(picture_height);
        const QPoint t = turned_quarter(target_x, target_y, picture_height);
        target_x = t.x();
        target_y = t.y();
    }
    void scale_axes(double fx, double fy) override
    {
        AnchorGeometry::scale_axes(fx, fy);
        target_x = scaled(target_x, fx);
        target_y = scaled(target_y, fy);
    }
    CornerRect bounds() const override { return CornerRect::of(x, y, target_x, target_y); }
    void drag_body(int dx, int dy) override { AnchorGeometry::translate(dx, dy); }
};

// Mix-in of the kinds drawn along a path of points, in the order the pointer passed them.
struct PathGeometry : ObjectGeometry
{
    std::vector<QPoint> points;
    void translate(int dx, int dy) override
    {
        for (QPoint &p : points)
            p += QPoint(dx, dy);
    }
    void turn_quarter(int picture_height) override
    {
        for (QPoint &p : points)
            p = turned_quarter(p.x(), p.y(), picture_height);
    }
    void scale_axes(double fx, double fy) override
    {
        for (QPoint &p : points)
            p = QPoint(scaled(p.x(), fx), scaled(p.y(), fy));
    }
    CornerRect bounds() const override
    {
        if (points.empty())
            return {};
        CornerRect r{ points[0].x(), points[0].y(), points[0].x(), points[0].y() };
        for (const QPoint &p : points)
            r = { std::min(r.left, p.x()),
                  std::min(r.top, p.y()),
                  std::max(r.right, p.x()),
                  std::max(r.bottom, p.y()) };
        return r;
    }
};

} // namespace orvane
