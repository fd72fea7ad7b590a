#pragma once
// The rectangle a user picks over the frozen desktop, in device pixels. A drag spans from the
// pixel edge under the press to the edge under the release, so a drag from (120,130) to
// (260,240) covers 140 x 110 pixels whichever corner it starts from.

#include <QPoint>
#include <QRect>

#include <optional>
#include <vector>

namespace orvane {

class RegionSelection
{
public:
    // Windows under the pointer for a click without dragging, topmost first.
    void set_windows(std::vector<QRect> windows) { m_windows = std::move(windows); }
    void set_bounds(const QRect &bounds) { m_bounds = bounds; }

    void press(const QPoint &p);
    void move(const QPoint &p);
    // Ends a press. Returns the rectangle to take at once: the window under the pointer for a
    // click that did not drag (outside an existing selection).
    std::optional<QRect> release(const QPoint &p, bool dragged);
    // Arrow keys: moves by (dx, dy) pixels, or with `resize` grows the right and bottom edges.
    void nudge(int dx, int dy, bool resize);

    bool dragging() const { return m_dragging; }
    QRect selection() const { return m_selection; }
    bool has_selection() const { return !m_selection.isEmpty(); }
    // The window a click at `p` would take, or an empty rectangle.
    QRect window_at(const QPoint &p) const;

    static QRect span(const QPoint &a, const QPoint &b);

private:
    std::vector<QRect> m_windows;
    QRect m_bounds;
    QRect m_selection;
    QPoint m_anchor;
    bool m_dragging = false;
    bool m_pressed_inside = false;
};

} // namespace orvane
