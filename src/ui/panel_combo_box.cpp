#include "ui/panel_combo_box.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QScrollBar>
#include <QTimer>

namespace orvane {

void PanelComboBox::showPopup()
{
    // The lists drop down below their box (the group's style sheet asks for that form), where
    // the toolkit keeps them as narrow as the box and cuts the longer entries.
    QAbstractItemView *list = view();
    int width = list->sizeHintForColumn(0) + 2 * list->frameWidth();
    if (count() > maxVisibleItems())
        width += list->verticalScrollBar()->sizeHint().width();
    list->setMinimumWidth(width);
    // The list takes the keyboard while open; what it had before counts.
    focused_at_open_ = hasFocus();
    QComboBox::showPopup();
}

void PanelComboBox::hidePopup()
{
    // The toolkit hands a choice from the list over right after closing it.
    list_closing_ = true;
    QComboBox::hidePopup();
    QTimer::singleShot(0, this, [this] { list_closing_ = false; });
}

void leave_keyboard_on_click(QWidget *root)
{
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        const bool clicked_control =
          qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w) ||
          (qobject_cast<QAbstractSlider *>(w) && !qobject_cast<QScrollBar *>(w));
        if (clicked_control && (w->focusPolicy() & Qt::ClickFocus))
            w->setFocusPolicy(Qt::TabFocus);
    }
}

} // namespace orvane
