/*
 * Shows a small window on top of the others while a capture delay runs and reports the end by a
 * signal. start() sets the count, places the window and starts the one-second timer, whose ticks
 * lead to elapsed(); the button and Esc both lead to cancel(). Either end stops the timer and
 * hides the window before the signal goes out.
 */
#include "capture/countdown.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace orvane {

CountdownWidget::CountdownWidget(QWidget *parent)
  : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    setObjectName(QStringLiteral("capture_countdown"));
    setWindowTitle(tr("Bildschirmfoto"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral(
      "#capture_countdown { background-color: #1e1e24; border: 1px solid #007acc; "
      "border-radius: 6px; } QLabel { color: #e0e0e6; font-size: 14px; font-weight: bold; } "
      "QPushButton { background-color: #2b2b36; border: 1px solid #3d3d4a; border-radius: 4px; "
      "padding: 4px 10px; color: #e0e0e6; } QPushButton:hover { border-color: #007acc; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 10, 10);
    m_label = new QLabel(this);
    row->addWidget(m_label);
    m_cancel = new QPushButton(tr("Abbrechen"), this);
    m_cancel->setToolTip(tr("Aufnahme abbrechen (Esc)"));
    row->addWidget(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, &CountdownWidget::cancel);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &CountdownWidget::tick);
}

void CountdownWidget::start(int seconds)
{
    m_remaining = seconds;
    show_remaining();
    // The new text must be measured before move(), which needs width() to keep the right edge
    // about 20 pixels inside the screen's available area.
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.right() - width() - 20, area.top() + 20);
    }
    show();
    raise();
    activateWindow();
    m_cancel->setFocus();
    m_timer.start();
}

void CountdownWidget::show_remaining()
{
    m_label->setText(tr("Aufnahme in %1 s – Esc bricht ab").arg(m_remaining));
}

void CountdownWidget::tick()
{
    // After start(3) the ticks show 2 and 1, and the third reaches 0 and emits elapsed(). A start
    // of 0 still waits for one tick.
    if (--m_remaining > 0) {
        show_remaining();
        return;
    }
    m_timer.stop();
    hide();
    emit elapsed();
}

void CountdownWidget::cancel()
{
    // Once the countdown has ended, a late cancel emits nothing, so elapsed() is not followed by
    // cancelled().
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    hide();
    emit cancelled();
}

void CountdownWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace orvane
