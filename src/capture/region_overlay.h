#pragma once
// Orvane's own region picker: a window over the whole desktop that shows the frozen shot,
// dims everything outside the selection, labels its size in pixels and shows a magnifier
// with a pixel grid near the pointer. Enter or a double-click inside the selection takes it,
// a click without dragging takes the window under the pointer, Esc cancels; arrow keys move
// the selection by a pixel, Shift+arrows resize it.

#include "capture/desktop_grab.h"
#include "capture/region_selection.h"

#include <QWidget>

namespace orvane {

class RegionOverlay : public QWidget
{
    Q_OBJECT
public:
    // `windows`: top-level windows in the shot's device pixels, topmost first.
    RegionOverlay(const DesktopShot &shot, std::vector<QRect> windows, QWidget *parent = nullptr);

    // Shows the overlay over every screen and takes the keyboard and mouse.
    void start();
    const RegionSelection &selection() const { return m_selection; }
    // The device pixel under a point of this widget.
    QPoint device_at(const QPointF &widget_pos) const;
    // A device rectangle in this widget's coordinates.
    QRectF widget_rect_of(const QRect &device) const;

signals:
    // Device pixels of the desktop shot.
    void region_chosen(const QRect &device_rect);
    void cancelled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void finish(const QRect &rect);
    void paint_magnifier(QPainter &p) const;
    void paint_size_label(QPainter &p, const QRectF &sel) const;

    DesktopShot m_shot;
    RegionSelection m_selection;
    QPointF m_pointer;
    QPointF m_press_pos;
    bool m_pointer_inside = false;
    bool m_done = false;
};

} // namespace orvane
