// Screen captures as a way to start a document: the toolbar's "Aufnehmen" menu, the start
// screen's button, Ctrl+Shift+A and `--capture` all end here.
#include "app/main_window.h"

#include "canvas/graphics_view.h"
#include "canvas/start_offer.h"
#include "io/background_task.h"
#include "ui/capture_menu.h"
#include "ui/sidebar.h"
#include "ui/toolbar.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QPushButton>

namespace orvane {

void MainWindow::set_up_capture(Options &options)
{
    screen_capture = options.capture ? new ScreenCapture(std::move(*options.capture), this)
                                     : new ScreenCapture(this);
    screen_capture->hide_windows = [this] {
        m_shown_before_capture = isVisible();
        if (m_shown_before_capture)
            hide();
        return m_shown_before_capture;
    };
    screen_capture->restore_windows = [this] {
        if (!m_show_after_capture && !m_shown_before_capture)
            return;
        show();
        raise();
        activateWindow();
        // Showing queues a repaint of each widget, which would otherwise come after the
        // paint of the first expose and draw the whole window a second time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    };
    connect(screen_capture, &ScreenCapture::finished, this, &MainWindow::on_capture_finished);
    connect(top_toolbar, &ToolbarWidget::capture_requested, this, &MainWindow::capture_from_menu);
    view->start_offer->capture_button->setMenu(top_toolbar->capture_menu);
    connect(view->start_offer, &StartOffer::open_requested, this, &MainWindow::open_image);
}

void MainWindow::capture_from_menu(const QString &mode)
{
    if (const std::optional<CaptureMode> m = capture_mode_from_name(mode))
        capture_screen(*m, remembered_capture_delay());
}

void MainWindow::show_capture_menu()
{
    QPushButton *button = top_toolbar->btn_capture;
    if (button->isVisible())
        button->showMenu();
    else
        top_toolbar->capture_menu->popup(top_toolbar->mapToGlobal(top_toolbar->rect().center()));
}

void MainWindow::capture_screen(CaptureMode mode, int delay_seconds)
{
    if (screen_capture->busy() || background_work_running())
        return;
    // Asked first: nothing is taken when the user keeps the current picture.
    if (!document_manager->ask_to_save_changes())
        return;
    screen_capture->start(mode, delay_seconds);
}

void MainWindow::capture_at_start(CaptureMode mode, int delay_seconds)
{
    m_show_after_capture = true;
    capture_screen(mode, delay_seconds);
}

void MainWindow::on_capture_finished(const CaptureOutcome &outcome)
{
    m_show_after_capture = false;
    if (outcome.status == CaptureOutcome::Status::Cancelled)
        return;
    if (outcome.status == CaptureOutcome::Status::Failed) {
        show_critical(tr("Bildschirmfoto fehlgeschlagen"), outcome.error);
        return;
    }
    const bool loaded = run_command(tr("Bildschirmfoto fehlgeschlagen"), [&] {
        // A shot exists nowhere else: closing must ask.
        state.load_unsaved_image(outcome.image, screenshot_name(QDateTime::currentDateTime()));
    });
    // The canvas queued its update for the new picture behind the window's repaint: taken
    // now, both make one paint, rather than the window's and then the canvas's again.
    QCoreApplication::sendPostedEvents(view->scene(), QEvent::MetaCall);
    if (!loaded || !outcome.needs_crop)
        return;
    // The desktop gave the whole screen for a region: offer the crop frame at once.
    if (const ToolEntry *crop = find_tool_entry(QStringLiteral("crop")))
        if (QAbstractButton *button = sidebar->tool_button_group->button(crop->id))
            button->click();
}

} // namespace orvane
