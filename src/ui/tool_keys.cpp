#include "ui/tool_keys.h"

#include "ui/sidebar.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace orvane {

const std::vector<ToolKey> &tool_keys()
{
    static const std::vector<ToolKey> keys = {
        { "text", Qt::Key_T },        { "arrow", Qt::Key_P },     { "line", Qt::Key_L },
        { "rectangle", Qt::Key_R },   { "circle", Qt::Key_K },    { "dimension", Qt::Key_M },
        { "symbol", Qt::Key_S },      { "step", Qt::Key_N },      { "crop", Qt::Key_C },
        { "callout", Qt::Key_G },     { "blur", Qt::Key_V },      { "pen", Qt::Key_B },
        { "highlighter", Qt::Key_H }, { "redaction", Qt::Key_X },
    };
    return keys;
}

QKeySequence tool_key(const QString &tool)
{
    for (const ToolKey &entry : tool_keys()) {
        if (tool == QLatin1String(entry.tool))
            return QKeySequence(entry.key);
    }
    return {};
}

namespace {

// Watches the canvas's key presses; plain letters of the table pick their tool.
class ToolKeyFilter : public QObject
{
public:
    ToolKeyFilter(SidebarWidget &sidebar, QObject *parent)
      : QObject(parent)
      , sidebar(sidebar)
    {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() != Qt::NoModifier || key->isAutoRepeat())
            return false;
        for (const ToolKey &entry : tool_keys()) {
            if (entry.key != key->key())
                continue;
            QAbstractButton *button = button_for(QLatin1String(entry.tool));
            if (!button)
                return false;
            if (!button->isChecked())
                button->setChecked(true);
            return true;
        }
        return false;
    }

private:
    QAbstractButton *button_for(QLatin1String tool) const
    {
        for (const ToolEntry &entry : tool_entries()) {
            if (tool == QLatin1String(entry.tool))
                return sidebar.tool_button_group->button(entry.id);
        }
        return nullptr;
    }

    SidebarWidget &sidebar;
};

} // namespace

void install_tool_keys(SidebarWidget &sidebar, QWidget *canvas)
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
    canvas->installEventFilter(new ToolKeyFilter(sidebar, canvas));
}

} // namespace orvane
