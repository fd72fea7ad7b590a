/*
 * Turns mouse and key input into calls on a RegionSelection and paints the frozen shot with the
 * result on top. Pointer positions pass through device_at() into device pixels, the space the
 * selection works in, and rectangles come back through widget_rect_of() for painting. The handlers
 * change the state and call update(), and paintEvent() draws the whole picture anew from it.
 * Choosing and cancelling both end in finish(), which gives back the grabs taken in start() and
 * emits one signal, once.
 */
#include "capture/region_overlay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace orvane {

namespace {

const QColor ACCENT(0x00, 0x7a, 0xcc);
// Device pixels shown around the pointer, and how large each is drawn.
constexpr int LOUPE_PIXELS = 15;
constexpr int LOUPE_ZOOM = 8;

} // namespace

RegionOverlay::RegionOverlay(const DesktopShot &shot, std::vector<QRect> windows, QWidget *parent)
  : QWidget(parent,
            Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
              Qt::BypassWindowManagerHint)
  , m_shot(shot)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Without tracking, move events arrive only while a button is down, and neither the window
    // highlight nor the magnifier would follow the pointer.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(tr("Bereich wählen"));
    m_selection.set_bounds(m_shot.map.device_bounds());
    m_selection.set_windows(std::move(windows));
    setGeometry(m_shot.map.logical_bounds());
}

void RegionOverlay::start()
{
    setGeometry(m_shot.map.logical_bounds());
    show();
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
    // Without a window manager's help (bypassed on purpose, so that no panel stays on top),
    // the keys reach us only with a grab.
    grabKeyboard();
    grabMouse();
}

QPoint RegionOverlay::device_at(const QPointF &widget_pos) const
{
    // The map works in desktop-wide logical coordinates, so the widget's own origin is added
    // first: with the widget at (-1920, 0), the point (10, 5) becomes (-1910, 5).
    return m_shot.map.to_device(widget_pos + QPointF(geometry().topLeft()));
}

QRectF RegionOverlay::widget_rect_of(const QRect &device) const
{
    const QPointF origin = geometry().topLeft();
    // The far corner is built from the size, because QRect::bottomRight() lies one pixel short: x
    // 100 with width 50 ends at 150 here, not at 149.
    return QRectF(
      m_shot.map.to_logical(device.topLeft()) - origin,
      m_shot.map.to_logical(device.topLeft() + QPoint(device.width(), device.height())) - origin);
}

void RegionOverlay::finish(const QRect &rect)
{
    if (m_done)
        return;
    // Set first, so that further input cannot emit a second signal.
    m_done = true;
    // The grabs go before the signal, so that whatever a slot opens can receive keys and clicks.
    releaseKeyboard();
    releaseMouse();
    hide();
    // An empty rectangle stands for cancelling, which is why Esc and the right button pass {}.
    if (rect.isEmpty())
        emit cancelled();
    else
        emit region_chosen(rect);
}

void RegionOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPointF origin = geometry().topLeft();
    // The image starts at its own pixel (0, 0), the desktop perhaps elsewhere: if the device
    // bounds start at x -1920, a part at -1920 is read from image column 0.
    const QPoint image_origin = m_shot.map.device_bounds().topLeft();
    // Drawn screen by screen, since the scale between logical and device pixels can differ from
    // one to the next.
    for (const ScreenPart &part : m_shot.map.parts()) {
        p.drawImage(QRectF(QPointF(part.logical.topLeft()) - origin, part.logical.size()),
                    m_shot.image,
                    QRectF(part.device.translated(-image_origin)));
    }

    QRect highlighted = m_selection.selection();
    // A fresh press leaves the selection empty, so dragging is checked as well; otherwise the
    // window under the pointer would light up at the start of a drag.
    const bool hovering_window = !m_selection.has_selection() && !m_selection.dragging();
    if (hovering_window && m_pointer_inside)
        highlighted = m_selection.window_at(device_at(m_pointer));
    const QRectF sel = highlighted.isEmpty() ? QRectF() : widget_rect_of(highlighted);

    QPainterPath dim;
    dim.addRect(rect());
    if (!sel.isEmpty()) {
        QPainterPath hole;
        hole.addRect(sel);
        dim = dim.subtracted(hole);
    }
    // Alpha 120 of 255 leaves the surroundings about 53 percent of their brightness.
    p.fillPath(dim, QColor(0, 0, 0, 120));
    if (!sel.isEmpty()) {
        QPen pen(ACCENT);
        pen.setWidth(hovering_window ? 3 : 1);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Moved out by half a unit, so that on an unscaled painter the 1 wide line lies just
        // outside the selection and covers none of its pixels. The 3 wide window frame reaches one
        // unit inside.
        p.drawRect(sel.adjusted(-0.5, -0.5, 0.5, 0.5));
        if (!hovering_window)
            paint_size_label(p, sel);
    }
    if (m_pointer_inside)
        paint_magnifier(p);
}

void RegionOverlay::paint_size_label(QPainter &p, const QRectF &sel) const
{
    // Measured on the selection, not on sel, which is in widget units: at a scale of 2, 300 device
    // pixels are only 150 units wide there.
    const QRect r = m_selection.selection();
    const QString text = tr("%1 × %2").arg(r.width()).arg(r.height());
    // Leaves the painter as it found it: what is painted after keeps its own pen and brush.
    p.save();
    QFont font = p.font();
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    const QFontMetrics metrics(font);
    QRectF box(0, 0, metrics.horizontalAdvance(text) + 12, metrics.height() + 6);
    box.moveBottomLeft(sel.topLeft() - QPointF(0, 4));
    // No room above the selection, so the label moves inside it. With a text height of 16 the box
    // is 22 high, and this happens when the selection starts less than 26 below the widget's top.
    if (box.top() < 0)
        box.moveTopLeft(sel.topLeft() + QPointF(4, 4));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1e, 0x1e, 0x24, 230));
    p.drawRoundedRect(box, 3, 3);
    p.setPen(QColor(0xe0, 0xe0, 0xe6));
    p.drawText(box, Qt::AlignCenter, text);
    p.restore();
}

void RegionOverlay::paint_magnifier(QPainter &p) const
{
    const QPoint centre = device_at(m_pointer);
    // 15 / 2 is 7, so seven pixels lie on each side of the one under the pointer, and the marked
    // cell starts 56 units into the box. An even LOUPE_PIXELS would have no middle cell.
    const int half = LOUPE_PIXELS / 2;
    const QRect source(centre - QPoint(half, half) - m_shot.map.device_bounds().topLeft(),
                       QSize(LOUPE_PIXELS, LOUPE_PIXELS));
    const int side = LOUPE_PIXELS * LOUPE_ZOOM;
    QRectF box(m_pointer + QPointF(24, 24), QSizeF(side, side));
    // Stays on the widget: flips to the other side of the pointer near the edges.
    if (box.right() > width())
        box.moveRight(m_pointer.x() - 24);
    // The 20 keeps room for the 18 high caption under the box. In a widget 1080 high with the
    // pointer at y 950, the box would end at 1094, so it moves up to end at 906.
    if (box.bottom() + 20 > height())
        box.moveBottom(m_pointer.y() - 24 - 20);

    p.save();
    // The frames below are outlines.
    p.setBrush(Qt::NoBrush);
    // Keeps each device pixel a sharp square instead of blending it with its neighbours.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.fillRect(box, Qt::black);
    // Pixels outside the shot stay black.
    const QRect inside = source.intersected(m_shot.image.rect());
    // The clipped piece keeps its place in the grid: with the pointer on image column 3 the source
    // starts at -4, so the piece is drawn 4 cells, or 32 units, in from the left.
    if (!inside.isEmpty()) {
        const QPointF at =
          box.topLeft() + QPointF(inside.topLeft() - source.topLeft()) * LOUPE_ZOOM;
        p.drawImage(QRectF(at, QSizeF(inside.size()) * LOUPE_ZOOM), m_shot.image, inside);
    }
    QPen grid(QColor(255, 255, 255, 50));
    grid.setCosmetic(true);
    p.setPen(grid);
    for (int i = 1; i < LOUPE_PIXELS; ++i) {
        const qreal d = i * LOUPE_ZOOM;
        p.drawLine(QPointF(box.left() + d, box.top()), QPointF(box.left() + d, box.bottom()));
        p.drawLine(QPointF(box.left(), box.top() + d), QPointF(box.right(), box.top() + d));
    }
    QPen mark(ACCENT);
    mark.setWidth(2);
    p.setPen(mark);
    p.drawRect(
      QRectF(box.topLeft() + QPointF(half, half) * LOUPE_ZOOM, QSizeF(LOUPE_ZOOM, LOUPE_ZOOM)));
    p.setPen(QPen(ACCENT, 1));
    p.drawRect(box);

    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    const QRectF caption(box.left(), box.bottom(), box.width(), 18);
    p.fillRect(caption, QColor(0x1e, 0x1e, 0x24, 230));
    p.setPen(QColor(0xe0, 0xe0, 0xe6));
    p.drawText(caption, Qt::AlignCenter, tr("%1, %2").arg(centre.x()).arg(centre.y()));
    p.restore();
}

void RegionOverlay::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        finish({});
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_press_pos = event->position();
    m_selection.press(device_at(event->position()));
    update();
}

void RegionOverlay::mouseMoveEvent(QMouseEvent *event)
{
    m_pointer = event->position();
    // Until the first move the pointer position is unknown, so neither magnifier nor window
    // highlight is painted.
    m_pointer_inside = true;
    m_selection.move(device_at(event->position()));
    update();
}

void RegionOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Compares only the two end points, in widget units, so a slightly shaky click still counts as
    // a click, and so does a drag that returns to its start.
    const bool dragged =
      (event->position() - m_press_pos).manhattanLength() >= QApplication::startDragDistance();
    if (const std::optional<QRect> window =
          m_selection.release(device_at(event->position()), dragged)) {
        finish(*window);
        return;
    }
    update();
}

// The first press of the double-click has already gone through mousePressEvent(), which leaves the
// selection alone when it lands inside.
void RegionOverlay::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_selection.has_selection() &&
        m_selection.selection().contains(device_at(event->position())))
        finish(m_selection.selection());
}

void RegionOverlay::keyPressEvent(QKeyEvent *event)
{
    const bool resize = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
        case Qt::Key_Escape:
            finish({});
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Without a selection Enter does nothing and the overlay stays open.
            if (m_selection.has_selection())
                finish(m_selection.selection());
            return;
        case Qt::Key_Left:
            m_selection.nudge(-1, 0, resize);
            break;
        case Qt::Key_Right:
            m_selection.nudge(1, 0, resize);
            break;
        case Qt::Key_Up:
            m_selection.nudge(0, -1, resize);
            break;
        case Qt::Key_Down:
            m_selection.nudge(0, 1, resize);
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    update();
}

} // namespace orvane
