#pragma once
// The menu of the "Aufnehmen" button: what to take ("Ganzer Bildschirm", "Fenster",
// "Bereich") and the delay before the shot, remembered between runs.

#include <QMenu>

class QActionGroup;

namespace orvane {

// The delay the user chose last, in seconds (0 for none).
int remembered_capture_delay();
void remember_capture_delay(int seconds);

class CaptureMenu : public QMenu
{
    Q_OBJECT
public:
    explicit CaptureMenu(QWidget *parent = nullptr);

    QAction *act_screen = nullptr;
    QAction *act_window = nullptr;
    QAction *act_region = nullptr;
    QMenu *delay_menu = nullptr;
    // The delay entry for `seconds`, or nullptr.
    QAction *delay_action(int seconds) const;

signals:
    // "screen", "window" or "region".
    void capture_requested(const QString &mode);

private:
    void show_delay();
    QActionGroup *m_delays = nullptr;
};

} // namespace orvane
