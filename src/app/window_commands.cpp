// The window's desktop conveniences: redo button, Ctrl+Q, zoom commands, the status bar with
// zoom and image size, the canvas's single-key tool shortcuts, and the themed window icon.
#include "app/main_window.h"

#include "canvas/graphics_view.h"
#include "canvas/photo_item.h"
#include "model/models.h"
#include "ui/product.h"
#include "ui/sidebar.h"
#include "ui/tool_keys.h"
#include "ui/toolbar.h"
#include "update/update_controller.h"

#include <QAction>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>

namespace orvane {

namespace {

const char *const STATUS_STYLE = R"(
QStatusBar {
    background-color: #1e1e24;
    border-top: 1px solid #3d3d4a;
    color: #e0e0e6;
}
QStatusBar QLabel {
    color: #e0e0e6;
    padding: 0px 8px;
}
)";

constexpr int STATUS_MESSAGE_MS = 5000;

} // namespace

void MainWindow::install_desktop_commands()
{
    connect(top_toolbar, &ToolbarWidget::redo_requested, this, &MainWindow::redo);

    const std::pair<QKeySequence, void (MainWindow::*)()> table[] = {
        { QKeySequence(Qt::CTRL | Qt::Key_Q), &MainWindow::quit },
        { QKeySequence(Qt::CTRL | Qt::Key_0), &MainWindow::zoom_fit },
        { QKeySequence(Qt::CTRL | Qt::Key_1), &MainWindow::zoom_actual_size },
        { QKeySequence(Qt::CTRL | Qt::Key_Plus), &MainWindow::zoom_in },
        // Ctrl++ on layouts where + needs Shift, and Ctrl+= on those where it shares a key.
        { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus), &MainWindow::zoom_in },
        { QKeySequence(Qt::CTRL | Qt::Key_Equal), &MainWindow::zoom_in },
        { QKeySequence(Qt::CTRL | Qt::Key_Minus), &MainWindow::zoom_out },
    };
    for (const auto &[keys, action] : table) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    }

    install_tool_keys(*sidebar, view, [this] { return !view->is_editing_text(); });

    if (QAction *check = top_toolbar->act_check_at_start) {
        check->setChecked(update_check_at_start());
        connect(top_toolbar, &ToolbarWidget::check_at_start_toggled, this, [](bool on) {
            set_update_check_at_start(on);
        });
    }

    statusBar()->setStyleSheet(QString::fromLatin1(STATUS_STYLE));
    statusBar()->setSizeGripEnabled(true);
    image_size_label = new QLabel(statusBar());
    zoom_label = new QLabel(statusBar());
    zoom_label->setAccessibleName(tr("Zoom"));
    image_size_label->setAccessibleName(tr("Bildgröße"));
    statusBar()->addPermanentWidget(image_size_label);
    statusBar()->addPermanentWidget(zoom_label);
    connect(view, &PhotoGraphicsView::zoom_changed, this, &MainWindow::update_status_bar);
    // Successes need no OK: they show for a few seconds where the eye is not in the way.
    document_manager->show_status = [this](const QString &text) {
        statusBar()->showMessage(text, STATUS_MESSAGE_MS);
    };
    update_status_bar();

    // The installed icon theme first, so the window matches the launcher.
    const QString icon_file = program_directory() + QStringLiteral("/app_icon.svg");
    const QIcon fallback = QFileInfo::exists(icon_file) ? QIcon(icon_file) : windowIcon();
    setWindowIcon(QIcon::fromTheme(application_id(), fallback));
}

void MainWindow::update_status_bar()
{
    if (!zoom_label)
        return;
    // The picture the canvas shows is the current one, after crops and turns.
    const PhotoItem *picture = view->bg_item();
    if (!state.has_image() || !picture) {
        zoom_label->clear();
        image_size_label->clear();
        return;
    }
    const QSize size = picture->image().size();
    zoom_label->setText(tr("Zoom: %1 %").arg(qRound(view->zoom_factor() * 100.0)));
    image_size_label->setText(tr("%1 × %2 Pixel").arg(size.width()).arg(size.height()));
}

void MainWindow::quit()
{
    close();
}
void MainWindow::zoom_fit()
{
    view->fit_to_image();
}
void MainWindow::zoom_actual_size()
{
    view->zoom_actual_size();
}
void MainWindow::zoom_in()
{
    view->zoom_in();
}
void MainWindow::zoom_out()
{
    view->zoom_out();
}

void MainWindow::hint_missing_picture(const QMouseEvent &press)
{
    if (press.button() != Qt::LeftButton || state.current_tool != PictureObject::TYPE ||
        !state.has_image() || state.current_picture)
        return;
    for (const ObjectPtr &o : state.objects)
        if (object_cast<PictureObject>(o))
            return;
    const QPointF at = view->mapToScene(press.position().toPoint());
    if (!QRectF(QPointF(0, 0), QSizeF(state.original_image.size())).contains(at))
        return;
    statusBar()->showMessage(tr("Noch kein Bild zum Einsetzen: zuerst ein Bild mit Strg+V oder "
                                "durch Hineinziehen in das Dokument einfügen."),
                             STATUS_MESSAGE_MS);
}

} // namespace orvane
