/*
 * Keeps two buttons on the viewport while the state has no image, and turns a left press on the
 * frame above them into the same signal the open button sends. The state's listener settles
 * visibility, while an event filter on the viewport brings in its resizes and presses.
 */
#include "canvas/start_offer.h"

#include "model/project_state.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

namespace orvane {

// In an 800 x 600 rectangle at the origin the centre is (400, 300), so the frame spans x 360 to
// 440 and y 230 to 290.
QRectF start_plus_rect(const QRectF &viewport_rect)
{
    const QPointF c = viewport_rect.center();
    return QRectF(c.x() - 40, c.y() - 70, 80, 60);
}

StartOffer::StartOffer(ProjectState &state, QWidget *viewport)
  : QWidget(viewport)
  , m_state(state)
  , m_viewport(viewport)
{
    setObjectName(QStringLiteral("start_offer"));
    setStyleSheet(QStringLiteral(
      "#start_offer QPushButton { background-color: #2b2b36; border: 1px solid #3d3d4a; "
      "border-radius: 4px; padding: 7px 14px; color: #e0e0e6; font-weight: bold; } "
      "#start_offer QPushButton:hover { background-color: #3d3d4a; border-color: #007acc; } "
      "#start_offer QPushButton::menu-indicator { image: none; width: 0px; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    open_button = new QPushButton(tr("📂 Bild öffnen"), this);
    open_button->setCursor(Qt::PointingHandCursor);
    capture_button = new QPushButton(tr("📷 Bildschirm aufnehmen"), this);
    capture_button->setCursor(Qt::PointingHandCursor);
    capture_button->setToolTip(tr("Ganzer Bildschirm, Fenster oder Bereich (Strg+Umschalt+A)"));
    row->addWidget(open_button);
    row->addWidget(capture_button);
    connect(open_button, &QPushButton::clicked, this, &StartOffer::open_requested);
    viewport->installEventFilter(this);
    // The state may call this after the widget is gone; the guarded pointer is then null and the
    // call does nothing.
    state.register_listener([offer = QPointer<StartOffer>(this)] {
        if (offer)
            offer->refresh();
    });
    refresh();
}

void StartOffer::refresh()
{
    setVisible(!m_state.has_image());
    // Also false while the window around it is hidden; placing is then left to a later refresh or
    // viewport resize.
    if (isVisible())
        place();
}

void StartOffer::place()
{
    // Has to come before the move, which centres by the resulting width.
    adjustSize();
    const QRect area = m_viewport->rect();
    move(area.center().x() - width() / 2, area.center().y() + 110);
}

bool StartOffer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewport && !m_state.has_image()) {
        if (event->type() == QEvent::Resize) {
            place();
        } else if (event->type() == QEvent::MouseButtonPress) {
            const auto *press = static_cast<QMouseEvent *>(event);
            if (press->button() == Qt::LeftButton &&
                start_plus_rect(m_viewport->rect()).contains(press->position())) {
                emit open_requested();
                // Consumes the press, so that the viewport does not handle it too; presses beside
                // the frame pass on.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orvane
