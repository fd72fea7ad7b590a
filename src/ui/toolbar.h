#pragma once
// The bar across the top of the main window: title, one button per document command and a
// menu for the application commands. It holds no logic: every button and entry emits a signal
// that the main window connects to its operation of the same name.

#include <QWidget>

class QAction;
class QMenu;
class QPushButton;
class QToolButton;

namespace orvane {

class CaptureMenu;
class ProjectState;

class ToolbarWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ToolbarWidget(ProjectState &state, QWidget *parent = nullptr);

    ProjectState &state;

    QPushButton *btn_open = nullptr;
    // "Aufnehmen": opens `capture_menu` (Ctrl+Shift+A).
    QPushButton *btn_capture = nullptr;
    CaptureMenu *capture_menu = nullptr;
    QPushButton *btn_save = nullptr;
    QPushButton *btn_save_pdf = nullptr;
    QPushButton *btn_copy_image = nullptr;
    QPushButton *btn_rotate = nullptr;
    // Enabled by the window's state listener exactly when there is something to undo.
    QPushButton *btn_undo = nullptr;
    // Enabled by the window's state listener exactly when there is something to redo.
    QPushButton *btn_redo = nullptr;
    QPushButton *btn_delete = nullptr;
    // Holds the buttons that do not fit when the window is narrow; hidden otherwise.
    QToolButton *btn_overflow = nullptr;
    QMenu *overflow_menu = nullptr;
    QToolButton *btn_menu = nullptr;
    QMenu *menu = nullptr;
    // "Beim Start nach Updates suchen", checkable; absent when the build has no update check.
    QAction *act_check_at_start = nullptr;

    // The document buttons, left to right.
    QList<QPushButton *> command_buttons() const;

    // Small enough for a 960 px wide window: buttons that do not fit move to the overflow menu.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void set_command_tooltips();
    void fold_buttons();
    void fill_overflow_menu();

signals:
    void open_image_requested();
    // "screen", "window" or "region", with the menu's delay.
    void capture_requested(const QString &mode);
    void save_image_requested();
    void save_pdf_requested();
    void copy_image_to_clipboard_requested();
    void rotate_image_requested();
    void undo_requested();
    void redo_requested();
    void delete_selected_requested();
    void show_about_requested();
    void check_updates_manually_requested();
    void open_contact_requested();
    void check_at_start_toggled(bool on);
    // After the command of a button (or of its entry in the overflow menu) has run.
    void command_finished();
};

} // namespace orvane
