/*
 * Saves a main window's geometry and its toolbar and dock layout in QSettings and restores them.
 * Without usable saved geometry, the window is sized to the screen and centred instead.
 */
#include "app/window_settings.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>

namespace orvane {

namespace {

const char *const GEOMETRY_KEY = "window/geometry";
const char *const STATE_KEY = "window/state";

// The first start opens at 1200 x 800 where that fits, else at nine tenths of the screen.
void fit_to_screen(QMainWindow &window)
{
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // boundedTo takes the smaller value per side: 1366 x 768 of room gives 1229 x 691, hence 1200
    // x 691.
    const QSize size = QSize(1200, 800).boundedTo(room.size() * 9 / 10);
    // The minimum size may enlarge the window, but the room is applied last and wins. Centring
    // needs this final size.
    window.resize(size.expandedTo(window.minimumSizeHint()).boundedTo(room.size()));
    window.move(room.center() - window.rect().center());
}

} // namespace

void restore_window_settings(QMainWindow &window)
{
    const QSettings settings;
    const QByteArray geometry = settings.value(QLatin1String(GEOMETRY_KEY)).toByteArray();
    if (geometry.isEmpty() || !window.restoreGeometry(geometry))
        fit_to_screen(window);
    // Toolbars and docks are matched by object name, so they must exist before this call. Empty
    // data change nothing.
    window.restoreState(settings.value(QLatin1String(STATE_KEY)).toByteArray());
}

void save_window_settings(const QMainWindow &window)
{
    QSettings settings;
    settings.setValue(QLatin1String(GEOMETRY_KEY), window.saveGeometry());
    settings.setValue(QLatin1String(STATE_KEY), window.saveState());
}

} // namespace orvane
