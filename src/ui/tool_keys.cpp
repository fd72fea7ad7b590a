/*
 * Ties single keys to the tool palette: install_tool_keys() writes each key into its button's
 * tooltip, then puts an event filter on the canvas that checks the matching button, so the tool
 * changes through the palette itself. Both steps read the same tool_entries() rows, which keeps
 * tooltips and keys in step. Call it once, after the palette's buttons exist, since each call
 * appends to the tooltips.
 */
#include "ui/tool_keys.h"

#include "ui/sidebar.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace orvane {

QKeySequence tool_key(const QString &tool)
{
    const ToolEntry *entry = find_tool_entry(tool);
    return entry && entry->key ? QKeySequence(entry->key) : QKeySequence();
}

namespace {

// Watches the canvas's key presses; plain letters of the table pick their tool.
class ToolKeyFilter : public QObject
{
public:
    ToolKeyFilter(SidebarWidget &sidebar, std::function<bool()> keys_free, QObject *parent)
      : QObject(parent)
      , sidebar(sidebar)
      , keys_free(std::move(keys_free))
    {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        // Returning false passes the key on to the canvas, so Ctrl+P, the repeats of a held key
        // and letters typed while keys_free() is false keep their normal handling. An empty
        // keys_free counts as free.
        if (key->modifiers() != Qt::NoModifier || key->isAutoRepeat() ||
            (keys_free && !keys_free()))
            return false;
        for (const ToolEntry &entry : tool_entries()) {
            if (entry.key != key->key())
                continue;
            QAbstractButton *button = sidebar.tool_button_group->button(entry.id);
            if (!button)
                return false;
            // The key of the tool already in use changes nothing, yet it is still consumed.
            if (!button->isChecked())
                button->setChecked(true);
            return true;
        }
        return false;
    }

private:
    SidebarWidget &sidebar;
    std::function<bool()> keys_free;
};

} // namespace

void install_tool_keys(SidebarWidget &sidebar, QWidget *canvas, std::function<bool()> keys_free)
{
    for (const ToolEntry &entry : tool_entries()) {
        QAbstractButton *button = sidebar.tool_button_group->button(entry.id);
        const QKeySequence keys = tool_key(QLatin1String(entry.tool));
        if (!button || keys.isEmpty())
            continue;
        const QString key_tip = QCoreApplication::translate("orvane::SidebarWidget",
                                                            "%1 (Taste %2 auf der Zeichenfläche)")
                                  .arg(button->text(), keys.toString(QKeySequence::NativeText));
        // A tool's own explanation stays, with the key after it.
        const QString own = button->toolTip();
        button->setToolTip(own.isEmpty() ? key_tip : own + QLatin1Char('\n') + key_tip);
    }
    // The canvas owns the filter, which keeps a reference to the sidebar, so the sidebar must live
    // as long as the canvas receives keys.
    canvas->installEventFilter(new ToolKeyFilter(sidebar, std::move(keys_free), canvas));
}

} // namespace orvane
