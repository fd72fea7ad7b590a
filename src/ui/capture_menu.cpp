/*
 * Builds the capture menu and keeps the chosen delay in QSettings. An entry for a capture mode
 * only emits capture_requested; the delay is not part of that signal and is available through
 * remembered_capture_delay. Choosing a delay stores it and then renews the submenu's title.
 */
#include "ui/capture_menu.h"

#include <QActionGroup>
#include <QSettings>

namespace orvane {

namespace {

const char *const DELAY_KEY = "capture/delay";
const int DELAYS[] = { 0, 3, 5, 10 };

} // namespace

int remembered_capture_delay()
{
    const int seconds = QSettings().value(QLatin1String(DELAY_KEY), 0).toInt();
    // A stored value counts only if the menu offers it. Unreadable text converts to 0, and a 7
    // falls through to 0, so the constructor always finds an entry to check.
    for (int d : DELAYS)
        if (d == seconds)
            return d;
    return 0;
}

void remember_capture_delay(int seconds)
{
    QSettings().setValue(QLatin1String(DELAY_KEY), seconds);
}

CaptureMenu::CaptureMenu(QWidget *parent)
  : QMenu(parent)
{
    setTitle(tr("📷 Aufnehmen"));
    const auto add_mode = [this](const QString &text, const QString &mode) {
        QAction *action = addAction(text);
        connect(action, &QAction::triggered, this, [this, mode] { emit capture_requested(mode); });
        return action;
    };
    act_screen = add_mode(tr("Ganzer Bildschirm"), QStringLiteral("screen"));
    act_window = add_mode(tr("Fenster"), QStringLiteral("window"));
    act_region = add_mode(tr("Bereich"), QStringLiteral("region"));
    addSeparator();
    // The title is left empty because it names the checked delay; show_delay sets it once the
    // entries exist.
    delay_menu = addMenu(QString());
    m_delays = new QActionGroup(this);
    m_delays->setExclusive(true);
    const int chosen = remembered_capture_delay();
    for (int seconds : DELAYS) {
        QAction *action =
          delay_menu->addAction(seconds == 0 ? tr("keine") : tr("%1 s").arg(seconds));
        action->setCheckable(true);
        action->setChecked(seconds == chosen);
        action->setData(seconds);
        m_delays->addAction(action);
        connect(action, &QAction::triggered, this, [this, seconds] {
            remember_capture_delay(seconds);
            // The exclusive group has already moved the check mark when triggered arrives, so
            // show_delay reads the new entry.
            show_delay();
        });
    }
    show_delay();
}

QAction *CaptureMenu::delay_action(int seconds) const
{
    for (QAction *action : m_delays->actions())
        if (action->data().toInt() == seconds)
            return action;
    return nullptr;
}

void CaptureMenu::show_delay()
{
    const QAction *checked = m_delays->checkedAction();
    delay_menu->setTitle(tr("Verzögerung: %1").arg(checked ? checked->text() : tr("keine")));
}

} // namespace orvane
