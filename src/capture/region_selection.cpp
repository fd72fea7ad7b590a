/*
 * Holds the picked rectangle and the state of a drag, apart from drawing and events. press() sets
 * the anchor, move() spans from it, and release() either completes the drag or treats the press as
 * a click on a window.
 */
#include "capture/region_selection.h"

#include <algorithm>

namespace orvane {

QRect RegionSelection::span(const QPoint &a, const QPoint &b)
{
    return QRect(std::min(a.x(), b.x()),
                 std::min(a.y(), b.y()),
                 std::abs(b.x() - a.x()),
                 std::abs(b.y() - a.y()));
}

void RegionSelection::press(const QPoint &p)
{
    // A press inside the current selection keeps it, so a double-click there can take it.
    m_pressed_inside = has_selection() && m_selection.contains(p);
    if (m_pressed_inside)
        return;
    m_anchor = p;
    m_dragging = true;
    // Drops the old selection at once; the new one counts as empty until a move gives it an area.
    m_selection = QRect(p, QSize(0, 0));
}

void RegionSelection::move(const QPoint &p)
{
    if (!m_dragging)
        return;
    m_selection = span(m_anchor, p);
    if (!m_bounds.isEmpty())
        m_selection = m_selection.intersected(m_bounds);
}

std::optional<QRect> RegionSelection::release(const QPoint &p, bool dragged)
{
    if (!m_dragging)
        return std::nullopt;
    if (dragged) {
        // Must run while m_dragging is still true, since move() ignores points otherwise.
        move(p);
        m_dragging = false;
        return std::nullopt;
    }
    m_dragging = false;
    // Discards the small span that moves below the drag threshold may have left.
    m_selection = QRect();
    const QRect window = window_at(p);
    if (window.isEmpty())
        return std::nullopt;
    return window;
}

QRect RegionSelection::window_at(const QPoint &p) const
{
    // The first hit wins, as the list is ordered topmost first.
    for (const QRect &w : m_windows) {
        if (w.contains(p))
            return m_bounds.isEmpty() ? w : w.intersected(m_bounds);
    }
    return {};
}

void RegionSelection::nudge(int dx, int dy, bool resize)
{
    if (!has_selection())
        return;
    QRect r = m_selection;
    if (resize) {
        // Shrinking stops at one pixel: width 1 with dx -1 stays 1.
        r.setWidth(std::max(1, r.width() + dx));
        r.setHeight(std::max(1, r.height() + dy));
    } else {
        r.translate(dx, dy);
    }
    if (!m_bounds.isEmpty() && !m_bounds.contains(r))
        return; // the selection stays on the desktop
    m_selection = r;
}

} // namespace orvane
