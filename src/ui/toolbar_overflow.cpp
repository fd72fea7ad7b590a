// The toolbar on narrow windows (or at 200 % scale): the least used buttons that do not fit
// leave the bar and are offered in the "»" menu instead, so nothing is cut off. Also the buttons'
// tooltips.
#include "ui/toolbar.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

namespace orvane {

// fold_buttons() sums the widths over this list and fill_overflow_menu() takes its order from it.
// A new button belongs here and in kept_first: listed only here, it would be counted but never
// folded.
QList<QPushButton *> ToolbarWidget::command_buttons() const
{
    return { btn_open,   btn_capture, btn_save, btn_save_pdf, btn_copy_image,
             btn_rotate, btn_undo,    btn_redo, btn_delete };
}

void ToolbarWidget::set_command_tooltips()
{
    struct Tip
    {
        QPushButton *button;
        QString text;
        QKeySequence keys;
    };
    const Tip tips[] = {
        { btn_open, tr("Bild öffnen"), QKeySequence(Qt::CTRL | Qt::Key_O) },
        { btn_capture,
          tr("Bildschirmfoto aufnehmen: ganzer Bildschirm, Fenster oder Bereich"),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A) },
        { btn_save, tr("Als JPEG oder PNG speichern"), QKeySequence(Qt::CTRL | Qt::Key_S) },
        { btn_save_pdf, tr("Als PDF speichern"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S) },
        { btn_copy_image,
          tr("Bild in die Zwischenablage kopieren"),
          QKeySequence(Qt::CTRL | Qt::Key_C) },
        { btn_rotate, tr("Bild um 90° im Uhrzeigersinn drehen"), QKeySequence() },
        { btn_undo, tr("Rückgängig"), QKeySequence(Qt::CTRL | Qt::Key_Z) },
        { btn_redo, tr("Wiederholen"), QKeySequence(Qt::CTRL | Qt::Key_Y) },
        { btn_delete, tr("Ausgewähltes Objekt löschen"), QKeySequence(Qt::Key_Delete) },
    };
    for (const Tip &tip : tips) {
        // These sequences are only displayed, not bound to the buttons. An empty one gives an
        // empty string, so rotating shows its text alone, while undo shows "Rückgängig (Ctrl+Z)"
        // where the platform spells keys that way.
        const QString keys = tip.keys.toString(QKeySequence::NativeText);
        tip.button->setToolTip(keys.isEmpty() ? tip.text
                                              : QStringLiteral("%1 (%2)").arg(tip.text, keys));
        tip.button->setAccessibleName(tip.text);
    }
}

QSize ToolbarWidget::minimumSizeHint() const
{
    // Title, the overflow and menu buttons, and room for the first command.
    const QMargins m = layout()->contentsMargins();
    int width = m.left() + m.right();
    const QLayoutItem *title = layout()->itemAt(0);
    width += title->sizeHint().width();
    width += btn_overflow->sizeHint().width() + btn_menu->sizeHint().width();
    // Four items stand side by side at this width, hence three gaps: with a spacing of 8 they add
    // 24.
    width += btn_open->sizeHint().width() + 3 * static_cast<QHBoxLayout *>(layout())->spacing();
    return { width, 46 };
}

void ToolbarWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fold_buttons();
}

// Measures with size hints rather than current geometry, so buttons already hidden still count and
// return once the bar is wide enough.
void ToolbarWidget::fold_buttons()
{
    const auto *row = static_cast<QHBoxLayout *>(layout());
    const int spacing = row->spacing();
    const QMargins m = row->contentsMargins();
    const int fixed = m.left() + m.right() + row->itemAt(0)->sizeHint().width() +
                      btn_menu->sizeHint().width() + spacing;
    int all = fixed;
    for (QPushButton *button : command_buttons())
        all += button->sizeHint().width() + spacing;

    int room = width() - fixed;
    const bool fold = all > width();
    // The "»" button takes up room only while it is shown, so its width is subtracted just in the
    // folding case.
    if (fold)
        room -= btn_overflow->sizeHint().width() + spacing;
    // The commands of every edit stay longest; the least used fold first. The buttons that
    // stay keep their places on the bar.
    const QPushButton *const kept_first[] = { btn_undo,       btn_redo,     btn_delete,
                                              btn_open,       btn_save,     btn_capture,
                                              btn_copy_image, btn_save_pdf, btn_rotate };
    for (const QPushButton *ranked : kept_first) {
        auto *button = const_cast<QPushButton *>(ranked);
        if (!button)
            continue;
        // With a room of 250 and 100 needed per button, undo and redo leave 50; delete does not
        // fit and sets room to -1, so even a narrower button after it folds.
        const int need = button->sizeHint().width() + spacing;
        const bool fits = !fold || need <= room;
        if (fits)
            room -= need;
        else
            room = -1; // once one folds, every less used one folds too
        button->setVisible(fits);
    }
    btn_overflow->setVisible(fold);
}

void ToolbarWidget::fill_overflow_menu()
{
    overflow_menu->clear();
    for (QPushButton *button : command_buttons()) {
        // isHidden() reads the button's own flag; isVisible() would also be false for a kept
        // button whenever the bar itself is not on screen.
        if (!button->isHidden())
            continue;
        if (button->menu()) {
            // The capture button's menu becomes a submenu and is shared, not copied. Its action
            // belongs to that menu, so clear() takes the entry out at the next opening without
            // deleting it.
            overflow_menu->addMenu(button->menu());
            continue;
        }
        QAction *action = overflow_menu->addAction(button->text());
        action->setEnabled(button->isEnabled());
        action->setToolTip(button->toolTip());
        // Clicking the hidden button sends the command down its usual path, command_finished
        // included.
        connect(action, &QAction::triggered, button, &QPushButton::click);
    }
}

} // namespace orvane
