/*
 * Builds the editor window around one shared ProjectState and turns buttons, shortcuts, drops and
 * close requests into calls on that state or on the document manager. Edits change the state;
 * on_state_changed, registered as a listener, then brings buttons, title, status bar, recovery and
 * side panel in line, so the edit commands leave those widgets alone. Undo, redo, delete, rotate
 * and crop go through run_command, which reports an error in a box and returns false. The
 * constructor has to create toolbar, canvas, side panel and document manager before the first
 * on_state_changed. Unsaved work is asked about before closing and before an update is installed.
 */
#include "app/main_window.h"
#include "app/secrets_controller.h"

#include "app/translations.h"
#include "canvas/graphics_view.h"
#include "canvas/picture_item.h"
#include "io/document_manager.h"
#include "io/recovery.h"
#include "model/data_directory.h"
#include "render/render_engine.h"
#include "ui/frame_dialog.h"
#include "ui/picture_size_dialogs.h"
#include "ui/product.h"
#include "ui/sidebar.h"
#include "ui/toolbar.h"
#include "update/update_controller.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

namespace orvane {

namespace {

// Functions, not constants: the translation is installed after static initialisation.
QString close_question_text()
{
    return QCoreApplication::translate("orvane::MainWindow",
                                       "Du hast ungespeicherte Änderungen am Bild. Möchtest du "
                                       "diese vor dem Schließen speichern?");
}

// Asked by the update controller's before-launch function, where the answer decides whether the
// installer starts; closeEvent asks with close_question_text instead.
QString update_question_text()
{
    return QCoreApplication::translate("orvane::MainWindow",
                                       "Du hast ungespeicherte Änderungen am Bild. Möchtest du "
                                       "diese speichern, bevor das Update installiert wird und "
                                       "Orvane sich beendet?");
}

} // namespace

// Default options mean no recovery sessions and no recent files list, but the update timer stays
// on.
MainWindow::MainWindow(ProjectState &state_)
  : MainWindow(state_, Options{})
{}

// The order of the steps matters: the callbacks come first, then the document manager, the
// widgets, the signal connections, the controllers and last the state listener, which needs nearly
// all of them.
MainWindow::MainWindow(ProjectState &state_, Options options)
  : state(state_)
{
    // The lambda looks up document_manager when it is called, not now, so it can be set before the
    // manager is created below.
    ask_close_question = [this] {
        return document_manager->ask_save_question(close_question_text());
    };
    show_critical = [this](const QString &title, const QString &text) {
        QMessageBox::critical(this, title, text);
    };

    show_about_box = [this](const QString &title, const QString &text) {
        QMessageBox::about(this, title, text);
    };

    // The dialogs are handed over to the manager here, so later set-up steps that also get the
    // options must not count on document_dialogs.
    if (options.document_dialogs)
        document_manager =
          std::make_unique<DocumentManager>(state, *this, std::move(options.document_dialogs));
    else
        document_manager = std::make_unique<DocumentManager>(state, *this);

    setWindowTitle(QStringLiteral("Orvane"));
    setGeometry(100, 100, 1200, 800);
    setAcceptDrops(true);

    const QString dir = program_directory();
    // The theme's icon or app_icon.svg replace it below (install_desktop_commands), so the
    // .ico, whose reading loads every image plugin there is, is read only without the SVG.
    const QString icon_path = dir + QStringLiteral("/app_icon.ico");
    if (!QFileInfo::exists(dir + QStringLiteral("/app_icon.svg")) && QFileInfo::exists(icon_path))
        setWindowIcon(QIcon(icon_path));
    // Set on the window before its child widgets exist, so each one is styled as it joins the
    // window.
    setStyleSheet(load_style_sheet(dir));

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    top_toolbar = new ToolbarWidget(state, this);
    column->addWidget(top_toolbar);
    install_frame_command(top_toolbar->menu, this, state);
    install_picture_size_commands(top_toolbar->menu, this, state, [this](const QString &text) {
        QMessageBox::critical(this, tr("Fehler"), text);
    });

    // The canvas has stretch 4 and the side panel none, so extra width goes to the canvas. The
    // work area's own stretch of 1 gives it the extra height, while the toolbar keeps its natural
    // height.
    auto *work_area = new QWidget(central);
    auto *row = new QHBoxLayout(work_area);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    view = new PhotoGraphicsView(state, this); // registers as the first state listener
    row->addWidget(view, 4);
    // Made in its place: moved there later, the panel's widgets would all be styled again.
    sidebar = new SidebarWidget(state, work_area);
    row->addWidget(sidebar);
    column->addWidget(work_area, 1);
    setCentralWidget(central);

    connect(top_toolbar, &ToolbarWidget::open_image_requested, this, &MainWindow::open_image);
    connect(top_toolbar, &ToolbarWidget::save_image_requested, this, &MainWindow::save_image);
    connect(top_toolbar, &ToolbarWidget::save_pdf_requested, this, &MainWindow::save_pdf);
    connect(top_toolbar,
            &ToolbarWidget::copy_image_to_clipboard_requested,
            this,
            &MainWindow::copy_image_to_clipboard);
    connect(top_toolbar, &ToolbarWidget::rotate_image_requested, this, &MainWindow::rotate_image);
    connect(top_toolbar, &ToolbarWidget::undo_requested, this, &MainWindow::undo);
    connect(
      top_toolbar, &ToolbarWidget::delete_selected_requested, this, &MainWindow::delete_selected);
    connect(top_toolbar, &ToolbarWidget::show_about_requested, this, &MainWindow::show_about);
    connect(top_toolbar,
            &ToolbarWidget::check_updates_manually_requested,
            this,
            &MainWindow::check_updates_manually);
    connect(top_toolbar, &ToolbarWidget::open_contact_requested, this, &MainWindow::open_contact);
    connect(top_toolbar, &ToolbarWidget::command_finished, this, &MainWindow::keys_back_to_canvas);
    connect(sidebar, &SidebarWidget::deselect_all_requested, this, &MainWindow::deselect_all);
    connect(sidebar, &SidebarWidget::apply_crop_requested, this, &MainWindow::apply_crop);
    connect(sidebar, &SidebarWidget::canvas_focus_requested, this, [this] {
        view->setFocus(Qt::OtherFocusReason);
    });
    // Goes straight from canvas to side panel; the window takes no part in starting a text edit.
    connect(
      view, &PhotoGraphicsView::text_edit_requested, sidebar, &SidebarWidget::edit_selected_text);

    install_shortcuts();
    // Undo and redo are the document's from any focus: text fields must not take them.
    QApplication::instance()->installEventFilter(this);
    install_object_shortcuts();
    set_up_document_files(options);
    install_desktop_commands();
    set_up_capture(options);
    secrets = new SecretsController(*this);

    // Registered only now because on_state_changed uses toolbar, view and side panel without null
    // checks. The direct call after it gives the buttons and the title their first values, as no
    // state change has been reported yet.
    state.register_listener([this] { on_state_changed(); });
    on_state_changed();
    // Tool keys work from the start, before the first click on the canvas.
    view->setFocus(Qt::OtherFocusReason);

    // start_update_check and check_updates_manually use this pointer unchecked, so neither may run
    // before this line.
    update_controller =
      new UpdateController(this, QString::fromLatin1(APP_VERSION), UpdateSettings{}, this);
    // The installer replaces the program: it starts only after the unsaved-changes question,
    // and once it runs the window closes without asking again.
    update_controller->set_before_launch_function(
      [this] { return document_manager->ask_to_save_changes(update_question_text()); });
    // The flag must be set before quit(): closing the window on the way out runs closeEvent, which
    // would otherwise ask about a dirty document a second time.
    update_controller->set_quit_function([this] {
        m_quit_confirmed = true;
        QCoreApplication::quit();
    });
    // The canvas gets the same guard and picture handling that dropEvent uses, so a file dropped
    // on the canvas and one dropped elsewhere on the window follow the same rules.
    view->set_replace_guard([this] { return may_replace_by_drop(); });
    view->set_picture_drop([this](const QString &path) { return drop_picture(path); });
    document_manager->visible_image_area = [this] { return view->visible_scene_rect(); };
    // Runs only if the options, the build switch and the check-at-start setting all agree. With
    // the window as context object, the timer's call is dropped if the window is destroyed within
    // that second.
    if (options.start_update_timer && ORVANE_UPDATE_CHECK && update_check_at_start())
        QTimer::singleShot(1000, this, [this] { start_update_check(false); });
}

// After an accepted close, end_session has already run in closeEvent, so it must stand being
// called twice.
MainWindow::~MainWindow()
{
    // Only a crash skips this: a window that goes away normally leaves nothing to recover.
    end_session();
}

QString MainWindow::program_directory()
{
    return data_directory();
}

bool MainWindow::install_qt_translations()
{
    return install_translations(UiLanguage::German);
}

// A missing style.qss gives an empty text without a message; one that exists but can't be opened
// is reported on stderr and gives an empty text too. The window then simply runs unstyled.
QString MainWindow::load_style_sheet(const QString &program_dir)
{
    QString dir = program_dir;
    // A backslash starts an escape in a style sheet, so the paths put in below need forward
    // slashes: C:\Orvane becomes C:/Orvane/icons/up_arrow.svg.
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString text;
    QFile file(dir + QStringLiteral("/style.qss"));
    if (file.exists()) {
        if (file.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(file.readAll());
        else
            std::fprintf(
              stderr,
              "%s\n",
              qPrintable(tr("Fehler beim Laden von style.qss: %1").arg(file.errorString())));
    }
    text.replace(QStringLiteral("__UP_ARROW_PATH__"), dir + QStringLiteral("/icons/up_arrow.svg"));
    text.replace(QStringLiteral("__DOWN_ARROW_PATH__"),
                 dir + QStringLiteral("/icons/down_arrow.svg"));
    return text;
}

void MainWindow::install_shortcuts()
{
    // SelectAll takes the platform's own key binding, while the other entries are fixed keys. Two
    // entries lead to redo. A key combination listed twice would be ambiguous to Qt, and then
    // neither shortcut would be activated.
    const std::pair<QKeySequence, void (MainWindow::*)()> table[] = {
        { QKeySequence(QStringLiteral("Ctrl+Z")), &MainWindow::undo },
        { QKeySequence(QStringLiteral("Ctrl+Y")), &MainWindow::redo },
        { QKeySequence(QStringLiteral("Ctrl+Shift+Z")), &MainWindow::redo },
        { QKeySequence(QStringLiteral("Ctrl+O")), &MainWindow::open_image },
        { QKeySequence(QStringLiteral("Ctrl+S")), &MainWindow::save },
        { QKeySequence(QStringLiteral("Ctrl+Shift+S")), &MainWindow::save_pdf },
        { QKeySequence(Qt::Key_Escape), &MainWindow::escape },
        { QKeySequence(QKeySequence::SelectAll), &MainWindow::select_all },
        { QKeySequence(QStringLiteral("Ctrl+V")), &MainWindow::paste_image_from_clipboard },
        { QKeySequence(QStringLiteral("Ctrl+Shift+A")), &MainWindow::show_capture_menu },
        { QKeySequence(QStringLiteral("Ctrl+C")),
          &MainWindow::copy_image_to_clipboard_from_shortcut },
    };
    for (const auto &[keys, action] : table) {
        // Owned by the window through its parent. The window context makes the keys work from any
        // child widget, but not while another top-level window is active.
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    }
}

void MainWindow::open_image()
{
    document_manager->open_image();
}
void MainWindow::save_image()
{
    document_manager->save_image();
}
void MainWindow::save()
{
    document_manager->save();
}
void MainWindow::save_pdf()
{
    document_manager->save_pdf();
}
void MainWindow::paste_image_from_clipboard()
{
    document_manager->paste_image_from_clipboard();
}
void MainWindow::copy_image_to_clipboard()
{
    document_manager->copy_image_to_clipboard();
}
void MainWindow::copy_image_to_clipboard_from_shortcut()
{
    document_manager->copy_image_to_clipboard_from_shortcut();
}
void MainWindow::undo()
{
    step_history(tr("Rückgängig fehlgeschlagen"), [this] { state.undo(); });
}
void MainWindow::redo()
{
    step_history(tr("Wiederholen fehlgeschlagen"), [this] { state.redo(); });
}
void MainWindow::step_history(const QString &title, const std::function<void()> &step)
{
    // Taken while a text is typed on the canvas, the step gives back the text as it was and
    // editing goes on, all of it selected; when the step takes the object away, it ends.
    const QString editing = view->text_edit_id();
    // The edit is resumed only if the step succeeded and a text was being edited before it; the id
    // is read first because the step may end the edit.
    if (run_command(title, step) && !editing.isEmpty())
        view->resume_text_edit(editing);
}
void MainWindow::delete_selected()
{
    run_command(tr("Löschen fehlgeschlagen"), [this] { state.delete_selected(); });
}
void MainWindow::deselect_all()
{
    state.select_object(nullptr);
    // Esc also ends typing in a field or a choice in the panel: letters are tool keys again.
    QWidget *focus = QApplication::focusWidget();
    // Focus in another top-level window, such as a dialog, is left where it is.
    if (focus && focus != view && focus->window() == this)
        view->setFocus(Qt::ShortcutFocusReason);
}
void MainWindow::keys_back_to_canvas()
{
    // May be null when no widget of the program has the keyboard; the canvas then takes it. Spin
    // boxes are tested separately so that a number being typed isn't interrupted.
    QWidget *focus = QApplication::focusWidget();
    const bool typing = is_text_entry_widget(focus) || qobject_cast<QAbstractSpinBox *>(focus);
    if (focus != view && !typing && (!focus || focus->window() == this))
        view->setFocus(Qt::OtherFocusReason);
}
void MainWindow::escape()
{
    // While cropping Esc gives up the crop, frame and all. Other tools stay until nothing is
    // left to deselect, so one Esc after a placement keeps the tool for the next one.
    if (state.current_tool == QLatin1String(CROP_TOOL)) {
        leave_crop_tool();
        return;
    }
    // Worked out before deselect_all, which clears the selection. With a drawing tool on and an
    // object selected, the first Esc only deselects and the second returns to the select tool;
    // tested afterwards, one Esc would do both.
    const bool leaves_tool =
      !state.selected_object && state.current_tool != QLatin1String(SELECT_TOOL);
    deselect_all();
    if (leaves_tool)
        choose_tool(QString::fromLatin1(SELECT_TOOL));
}
void MainWindow::select_all()
{
    if (state.has_image())
        state.select_all();
}
void MainWindow::choose_tool(const QString &tool)
{
    // An unknown tool value or an entry without a button changes nothing. setChecked emits toggled
    // but not clicked, and neither if the button is already checked.
    if (const ToolEntry *entry = find_tool_entry(tool))
        if (QAbstractButton *button = sidebar->tool_button_group->button(entry->id))
            button->setChecked(true);
}
void MainWindow::rotate_image()
{
    run_command(tr("Drehen fehlgeschlagen"), [this] { state.rotate_image_90(); });
}
void MainWindow::start_update_check(bool manual)
{
    update_controller->start_update_check(manual);
}
void MainWindow::check_updates_manually()
{
    update_controller->check_updates_manually();
}

// Does nothing without a crop frame, so Enter and the side panel's button may both call it at any
// time.
void MainWindow::apply_crop()
{
    const CropGraphicsItem *crop = view->crop_item();
    if (!crop)
        return;
    // The corners are copied by value, so the command doesn't read the canvas item while the state
    // is changing.
    const int x1 = crop->x1, y1 = crop->y1, x2 = crop->x2, y2 = crop->y2;
    // The frame may have been drawn in any direction, so the corners are sorted: from (300, 200)
    // to (100, 50) becomes left 100, top 50, right 300, bottom 200.
    const bool done = run_command(tr("Zuschneiden fehlgeschlagen"), [&] {
        state.apply_crop(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
    });
    if (!done)
        return; // the frame stays for another try
    leave_crop_tool();
}

void MainWindow::leave_crop_tool()
{
    // Back to the tool at start: a click on the cropped picture then makes nothing.
    choose_tool(QString::fromLatin1(SELECT_TOOL));
}

// Called once by the constructor and then as a state listener. Recovery is the one part tested for
// null, since it exists only if the options asked for it.
void MainWindow::on_state_changed()
{
    top_toolbar->btn_undo->setEnabled(!state.undo_stack.empty());
    // Commands that need a picture wait for one; delete waits for a selection too.
    for (QPushButton *needs_image : { top_toolbar->btn_save,
                                      top_toolbar->btn_save_pdf,
                                      top_toolbar->btn_copy_image,
                                      top_toolbar->btn_rotate })
        needs_image->setEnabled(state.has_image());
    top_toolbar->btn_delete->setEnabled(state.has_image() && state.selected_object);
    update_window_title();
    if (recovery)
        recovery->on_state_changed();
    top_toolbar->btn_redo->setEnabled(!state.redo_stack.empty());
    update_status_bar();
    sidebar->on_state_changed();
}

QFont markup_font(int size)
{
    // "Arial" resolves to its metric-compatible stand-in where it is missing; the style hint
    // keeps the fallback a sans-serif face at the requested size.
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    // Qt rejects pixel sizes of zero or less, so 0 or -5 becomes 1. Pixels rather than points keep
    // the text size independent of the screen's resolution setting.
    font.setPixelSize(std::max(1, size));
    return font;
}

QFont MainWindow::get_font(int size)
{
    return markup_font(size);
}

QGraphicsScene *MainWindow::scene()
{
    return view->scene();
}
QGraphicsItem *MainWindow::border_item()
{
    return view->border_item();
}
QWidget *MainWindow::focus_widget()
{
    return QApplication::focusWidget();
}
QGraphicsItem *MainWindow::picture_item()
{
    return view->bg_item();
}
void MainWindow::show_about()
{
    const QString site = website_url();
    const QString host = QUrl(site).host();
    const QString mail = support_email();
    // One arg() call with all four values fills the markers in a single pass, so a percent sign
    // inside a value is not taken for another marker. %4 appears twice and gets the same address
    // both times. The addresses are escaped because the box shows the text as HTML.
    const QString text = QCoreApplication::translate(
                           "orvane::MainWindow",
                           "<h3>Orvane v%1</h3>"
                           "<p>Schnelle Bildbeschriftung und Vektor-Markups für Screenshots und "
                           "Fotos.</p>"
                           "<p><b>Website:</b> <a href=\"%2\" style=\"color: #007acc;\">%3</a></p>"
                           "<p><b>Support-E-Mail:</b> <a href=\"mailto:%4\" "
                           "style=\"color: #007acc;\">%4</a></p>"
                           "<p>Lizenz: MIT. Erstellt mit Qt, verwendet unter der GNU LGPL "
                           "Version 3.</p>")
                           .arg(QString::fromLatin1(APP_VERSION),
                                site.toHtmlEscaped(),
                                host.toHtmlEscaped(),
                                mail.toHtmlEscaped());
    show_about_box(QCoreApplication::translate("orvane::MainWindow", "Über Orvane"), text);
}

void MainWindow::open_contact()
{
    // To arg(), %20 looks like a marker as well. A single call replaces only the lowest number,
    // here %1, so %20 survives as the encoded space; a second arg() would overwrite it.
    QDesktopServices::openUrl(
      QUrl(QStringLiteral("mailto:%1?subject=Orvane%20Support").arg(support_email()),
           QUrl::TolerantMode));
}

// Arrives only for presses that no child widget handled, such as on empty space around the panels.
void MainWindow::mousePressEvent(QMouseEvent *event)
{
    deselect_all();
    QMainWindow::mousePressEvent(event);
}

// Sees only keys that the focused widget left unused. Each handled key returns early, so Delete
// comes before nudging, and nudging before Enter.
void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // In a text field Delete belongs to the text, even if the field passes the key on, for example
    // with the cursor at the end.
    if (event->key() == Qt::Key_Delete && !is_text_entry_widget(QApplication::focusWidget())) {
        delete_selected();
        event->accept();
        return;
    }
    if (nudge_by_key(event))
        return;
    // Enter applies the crop frame, wherever the keyboard is that leaves Enter unused.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && view->crop_item()) {
        // Enter on the number pad carries KeypadModifier, which the test masks out; with Ctrl,
        // Shift or Alt held, Enter goes on to the base class.
        apply_crop();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt delivers the later drop only if the drag was accepted on entering.
    if (first_image_path(event->mimeData())) {
        accept_as_copy(event);
        return;
    }
    QMainWindow::dragEnterEvent(event);
}

void MainWindow::dropEvent(QDropEvent *event)
{
    // The fallback lambda holds the raw event pointer, which is valid only during this handler, so
    // it must be called before drop_image_file returns.
    drop_image_file(
      event,
      state,
      show_critical,
      [this] { return may_replace_by_drop(); },
      [this](const QString &path) { open_dropped_file(path); },
      [this, event] { QMainWindow::dropEvent(event); },
      [this](const QString &path) { return drop_picture(path); });
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    bool close = true;
    // A clean document closes without a question, and so does any document once the update path
    // has set m_quit_confirmed.
    if (state.is_dirty && !m_quit_confirmed) {
        switch (ask_close_question()) {
            case CloseAnswer::Save:
                // Closing goes on once something was written; a saved picture does not make the
                // document clean, but the user chose it as what to keep.
                close = document_manager->save();
                break;
            case CloseAnswer::Discard:
                break;
            case CloseAnswer::Cancel:
                close = false;
                break;
        }
    }
    if (!close) {
        // An ignored close event keeps the window open, and the recovery session stays because
        // end_session is not reached.
        event->ignore();
        return;
    }
    end_session();
    event->accept();
}

} // namespace orvane
