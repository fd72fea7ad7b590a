#pragma once
// The top-level window: lays out toolbar, canvas and property panel, owns the document
// manager and the update service, and handles what is window-wide (shortcuts, Delete,
// drops, about box, contact, the close question).

#include "canvas/graphics_view.h"
#include "capture/screen_capture.h"
#include "io/document_host.h"
#include "io/document_manager.h"
#include "model/project_state.h"

#include <QDateTime>
#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace orvane {

class DocumentManager;
class PhotoGraphicsView;
class SidebarWidget;
class ToolbarWidget;
class UpdateController;
class RecoveryController;
class RecentFiles;
class SecretsController;

// The face the raster renderer draws text with, at a pixel size: the window's and an export's.
QFont markup_font(int size);

class MainWindow
  : public QMainWindow
  , public DocumentHost
{
    Q_OBJECT
public:
    using CloseAnswer = SaveAnswer;

    struct Options
    {
        // The silent update check one second after start.
        bool start_update_timer = true;
        // Replaces the file dialogs and boxes of the document commands (tests).
        std::unique_ptr<DocumentDialogs> document_dialogs;
        // Background saves for crash recovery go to sessions under this folder; empty: none.
        QString recovery_root;
        // Where "Zuletzt geöffnet" is kept: empty for no list, USER_SETTINGS for the user's
        // Orvane settings, otherwise an INI file.
        QString recent_files_settings;
        // Where screen captures come from; absent: the desktop's portal or the X11 screen.
        std::optional<ScreenCapture::Options> capture;
    };
    static inline const QString USER_SETTINGS = QStringLiteral(":user");

    explicit MainWindow(ProjectState &state);
    MainWindow(ProjectState &state, Options options);
    ~MainWindow() override;

    ProjectState &state;
    std::unique_ptr<DocumentManager> document_manager;
    ToolbarWidget *top_toolbar = nullptr;
    PhotoGraphicsView *view = nullptr;
    SidebarWidget *sidebar = nullptr;
    UpdateController *update_controller = nullptr;
    // Absent unless the options asked for them.
    RecoveryController *recovery = nullptr;
    RecentFiles *recent_files = nullptr;
    ScreenCapture *screen_capture = nullptr;
    // "Geheimnisse finden" and "Text kopieren".
    SecretsController *secrets = nullptr;

    // Seams for the modal boxes of this window (tests replace them).
    std::function<CloseAnswer()> ask_close_question;
    std::function<void(const QString &title, const QString &text)> show_critical;
    std::function<void(const QString &title, const QString &text)> show_about_box;
    // The recovery question: true restores, false discards.
    std::function<bool(const QString &title, const QDateTime &saved)> ask_recovery_question;
    std::function<void(const QString &title, const QString &text)> show_information;

    void open_image();
    // Opens an image or a project after the unsaved-changes question; errors show the load
    // box. True when the file was opened.
    bool open_path(const QString &path);
    // At start: offers the documents of runs that did not end cleanly ("Wiederherstellen"
    // or "Verwerfen"). True when one was restored.
    bool offer_recovery();
    // "name.orvane – Orvane" or "foto.jpg – Orvane" with the modified marker.
    void update_window_title();
    // "Speichern unter": always asks for a file.
    void save_image();
    // Ctrl+S: a project is saved where it lives, an image document asks as save_image.
    void save();
    void save_pdf();
    void paste_image_from_clipboard();
    // A screen capture that becomes the document (window_capture.cpp): after the
    // unsaved-changes question, with this window out of the way.
    void capture_screen(CaptureMode mode, int delay_seconds);
    // The toolbar's and the start screen's entries, with the remembered delay.
    void capture_from_menu(const QString &mode);
    // Ctrl+Shift+A: the capture menu at its button.
    void show_capture_menu();
    // `--capture` at start: the window appears once the shot is in (or was cancelled).
    void capture_at_start(CaptureMode mode, int delay_seconds);
    void copy_image_to_clipboard_from_shortcut();
    void copy_image_to_clipboard();
    void apply_crop();
    // Back from the crop tool to the select tool; the frame goes with it.
    void leave_crop_tool();
    void undo();
    void redo();
    // Undo or redo; a text being edited on the canvas stays in editing.
    void step_history(const QString &title, const std::function<void()> &step);
    void delete_selected();
    void deselect_all();
    // After a toolbar command: the canvas takes the keyboard, unless a text field has it (the
    // user goes on typing there).
    void keys_back_to_canvas();
    // Esc: gives up cropping while the crop tool is on; else ends the selection, and with
    // nothing selected returns from a drawing tool to the select tool.
    void escape();
    // Ctrl+A: every object of the picture.
    void select_all();
    // Checks the palette's entry of the tool value, which runs the tool change.
    void choose_tool(const QString &tool);
    void rotate_image();
    void show_about();
    void open_contact();
    void start_update_check(bool manual);
    void check_updates_manually();
    void on_state_changed();
    // Ctrl+Q: closes through the usual unsaved-changes question.
    void quit();
    void zoom_fit();
    void zoom_actual_size();
    void zoom_in();
    void zoom_out();

    // DocumentHost
    QWidget *dialog_parent() override { return this; }
    QFont get_font(int size) override;
    QGraphicsScene *scene() override;
    QGraphicsItem *border_item() override;
    QWidget *focus_widget() override;
    QGraphicsItem *picture_item() override;

    // The style sheet text with both arrow placeholders replaced; empty when unreadable.
    static QString load_style_sheet(const QString &program_dir);
    static QString program_directory();
    // German throughout, Qt's own dialogs (file dialogs, standard buttons) included; the
    // program's start picks the system's language instead (app/translations.h).
    static bool install_qt_translations();

    // Runs a user command; an error it raises (such as running out of memory in a crop or a
    // turn) is shown in a critical box titled `title` instead of leaving the Qt slot. False
    // when it failed.
    bool run_command(const QString &title, const std::function<void()> &command);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void install_shortcuts();
    void set_up_document_files(const Options &options);
    // Opens a dropped image or project; raises on failure.
    void open_dropped_file(const QString &path);
    // Asked before a drop replaces the document: never while long work runs (a drop is not
    // held back like clicks and keys), else the unsaved-changes question.
    bool may_replace_by_drop();
    // A picture file dropped on an open document: the question, then placed or left to open.
    std::optional<DropResult> drop_picture(const QString &path);
    // A clean end of this window's session: its recovery goes away.
    void end_session();
    void install_desktop_commands();
    void set_up_capture(Options &options);
    void on_capture_finished(const CaptureOutcome &outcome);
    void update_status_bar();
    // A press of the picture tool with no picture to place: the status bar says how to get one.
    void hint_missing_picture(const QMouseEvent &press);

    QLabel *zoom_label = nullptr;
    QLabel *image_size_label = nullptr;

    // Set once a started installer has the user's answer: the window closes without asking.
    bool m_quit_confirmed = false;
    // Whether the window comes back after a capture: it was shown, or the capture was asked
    // for at start (the command line) and the editor is to show the shot.
    bool m_shown_before_capture = false;
    bool m_show_after_capture = false;
    // Order, copy and nudge commands (object_shortcuts.cpp).
    void install_object_shortcuts();
    bool nudge_by_key(QKeyEvent *event);
};

} // namespace orvane
