/*
 * Builds the top bar: title, command buttons, a stretch, the hidden "»" button and the "•••" menu,
 * in that order. A click on a command button emits that command's signal and then
 * command_finished; the capture button opens a menu instead, whose choice is passed on as
 * capture_requested. Entries of the "•••" menu emit their signals without command_finished. The
 * order of the layout matters beyond looks, since the code that folds buttons on narrow windows
 * measures the title as the first layout item.
 */
#include "ui/toolbar.h"

#include "model/project_state.h"
#include "ui/capture_menu.h"
#include "ui/product.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace orvane {

namespace {

// The selectors hang on the bar's object name, so they reach only this bar and the buttons inside
// it. The menu-indicator rules remove the arrow Qt would draw on buttons that carry a menu.
const char *const TOOLBAR_STYLE = R"(
#top_toolbar {
    background-color: #1e1e24;
    border-bottom: 1px solid #3d3d4a;
}
#top_toolbar QPushButton {
    background-color: #2b2b36;
    border: 1px solid #3d3d4a;
    border-radius: 4px;
    padding: 5px 10px;
    color: #e0e0e6;
    font-weight: bold;
    font-size: 12px;
}
#top_toolbar QPushButton:hover {
    background-color: #3d3d4a;
    border: 1px solid #007acc;
}
#top_toolbar QPushButton:pressed {
    background-color: #007acc;
    color: white;
}
#top_toolbar QPushButton:disabled {
    color: #6b6b78;
}
#top_toolbar QPushButton::menu-indicator {
    image: none;
    width: 0px;
}
#top_toolbar QToolButton {
    background-color: #2b2b36;
    border: 1px solid #3d3d4a;
    border-radius: 4px;
    padding: 4px 8px;
    color: #e0e0e6;
    font-weight: bold;
    font-size: 12px;
}
#top_toolbar QToolButton:hover {
    background-color: #3d3d4a;
    border: 1px solid #007acc;
}
#top_toolbar QToolButton::menu-indicator {
    image: none;
    width: 0px;
}
)";

// Set on each menu separately, since the bar's own sheet has selectors for buttons but none for
// QMenu.
const char *const MENU_STYLE = R"(
QMenu {
    background-color: #2b2b36;
    border: 1px solid #3d3d4a;
    border-radius: 4px;
    padding: 4px;
    color: #e0e0e6;
}
QMenu::item {
    padding: 6px 20px;
    border-radius: 2px;
}
QMenu::item:selected {
    background-color: #007acc;
    color: white;
}
)";

} // namespace

ToolbarWidget::ToolbarWidget(ProjectState &state, QWidget *parent)
  : QWidget(parent)
  , state(state)
{
    // Must match "#top_toolbar" in the style sheet, or none of its rules apply.
    setObjectName(QStringLiteral("top_toolbar"));
    // A plain QWidget paints its style-sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    // minimumSizeHint() returns the same height, so the two have to change together.
    setFixedHeight(46);
    setStyleSheet(QString::fromLatin1(TOOLBAR_STYLE));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 5, 10, 5);
    layout->setSpacing(8);
    // The bar may be narrower than all its buttons; those that do not fit fold away.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    auto *title = new QLabel(QStringLiteral("Orvane"), this);
    title->setStyleSheet(
      QStringLiteral("font-size: 16px; font-weight: bold; color: #007acc; margin-right: 10px;"));
    layout->addWidget(title);

    // Takes the signal as a member pointer, so one lambda wires every command. A null pointer
    // leaves the click unconnected, as for the capture button, which gets a menu instead.
    auto add_button = [&](const QString &text, void (ToolbarWidget::*sig)()) {
        auto *button = new QPushButton(text, this);
        button->setCursor(Qt::PointingHandCursor);
        // A click on a command leaves the keyboard where it was (the canvas's tool keys).
        button->setFocusPolicy(Qt::NoFocus);
        if (sig)
            connect(button, &QPushButton::clicked, this, [this, sig] {
                // Directly connected slots run inside this emit, so command_finished comes after
                // their work; a queued slot would still be pending at that point.
                emit(this->*sig)();
                emit command_finished();
            });
        layout->addWidget(button);
        return button;
    };
    btn_open = add_button(tr("📂 Bild öffnen"), &ToolbarWidget::open_image_requested);
    btn_capture = add_button(tr("📷 Aufnehmen"), nullptr);
    capture_menu = new CaptureMenu(btn_capture);
    capture_menu->setStyleSheet(QString::fromLatin1(MENU_STYLE));
    connect(capture_menu, &CaptureMenu::capture_requested, this, &ToolbarWidget::capture_requested);
    btn_capture->setMenu(capture_menu);
    btn_save = add_button(tr("💾 Speichern unter"), &ToolbarWidget::save_image_requested);
    btn_save_pdf = add_button(tr("🖨\uFE0F PDF speichern"), &ToolbarWidget::save_pdf_requested);
    btn_copy_image =
      add_button(tr("📋 Bild kopieren"), &ToolbarWidget::copy_image_to_clipboard_requested);
    btn_rotate = add_button(tr("🔄 Bild drehen"), &ToolbarWidget::rotate_image_requested);
    btn_undo = add_button(tr("↩\uFE0F Rückgängig"), &ToolbarWidget::undo_requested);
    btn_redo = add_button(tr("↪\uFE0F Wiederholen"), &ToolbarWidget::redo_requested);
    btn_delete = add_button(tr("🗑\uFE0F Löschen"), &ToolbarWidget::delete_selected_requested);
    // Has to come after the last add_button() call, because it writes through every one of the
    // button pointers.
    set_command_tooltips();

    layout->addStretch();

    btn_overflow = new QToolButton(this);
    btn_overflow->setText(QStringLiteral("»"));
    btn_overflow->setCursor(Qt::PointingHandCursor);
    btn_overflow->setFocusPolicy(Qt::NoFocus);
    btn_overflow->setPopupMode(QToolButton::InstantPopup);
    btn_overflow->setToolTip(tr("Weitere Befehle"));
    btn_overflow->setAccessibleName(tr("Weitere Befehle"));
    overflow_menu = new QMenu(btn_overflow);
    overflow_menu->setStyleSheet(QString::fromLatin1(MENU_STYLE));
    // Filled anew at each opening, so the entries match the buttons folded at that moment and
    // their current enabled state.
    connect(overflow_menu, &QMenu::aboutToShow, this, &ToolbarWidget::fill_overflow_menu);
    btn_overflow->setMenu(overflow_menu);
    // Stays hidden until fold_buttons() finds on a resize that the buttons need more width than
    // the bar has.
    btn_overflow->hide();
    layout->addWidget(btn_overflow);

    btn_menu = new QToolButton(this);
    btn_menu->setText(QStringLiteral("•••"));
    btn_menu->setCursor(Qt::PointingHandCursor);
    btn_menu->setFocusPolicy(Qt::NoFocus);
    btn_menu->setPopupMode(QToolButton::InstantPopup);
    btn_menu->setToolTip(tr("Menü"));
    btn_menu->setAccessibleName(tr("Menü"));
    menu = new QMenu(btn_menu);
    menu->setStyleSheet(QString::fromLatin1(MENU_STYLE));
    connect(menu->addAction(tr("Über Orvane")),
            &QAction::triggered,
            this,
            &ToolbarWidget::show_about_requested);
#if ORVANE_UPDATE_CHECK
    connect(menu->addAction(tr("Auf Updates prüfen...")),
            &QAction::triggered,
            this,
            &ToolbarWidget::check_updates_manually_requested);
#endif
    connect(menu->addAction(tr("Support: %1").arg(support_email())),
            &QAction::triggered,
            this,
            &ToolbarWidget::open_contact_requested);
#if ORVANE_UPDATE_CHECK
    menu->addSeparator();
    act_check_at_start = menu->addAction(tr("Beim Start nach Updates suchen"));
    act_check_at_start->setCheckable(true);
    act_check_at_start->setChecked(true);
    // Connected after setChecked(true), so the starting tick is not forwarded. A later
    // setChecked() that changes the tick is, since toggled fires for changes made by code as well
    // as by clicks.
    connect(act_check_at_start, &QAction::toggled, this, &ToolbarWidget::check_at_start_toggled);
#endif
    btn_menu->setMenu(menu);
    layout->addWidget(btn_menu);
}

} // namespace orvane
