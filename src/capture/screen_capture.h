#pragma once
// One screen capture from start to picture: gets the program's windows out of the way, counts
// a delay down, then asks the desktop's screenshot portal or reads the X11 screen itself
// (with Orvane's own region picker), and hands back the picture or why there is none.

#include "capture/capture_types.h"
#include "capture/desktop_grab.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

namespace orvane {

class CountdownWidget;
class PortalScreenshot;
class RegionOverlay;
struct PortalResult;

class ScreenCapture : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        // Ask the portal first: on Wayland, where nothing else can read the screen.
        bool use_portal = portal_preferred();
        // The bus the portal is asked on; the session bus when absent.
        std::optional<QDBusConnection> bus;
        // How long the portal may take; 0 chooses by mode (a picker waits for the user).
        int portal_timeout_ms = 0;
        // Read the screen ourselves when the portal is absent or fails.
        bool use_x11 = default_x11();
        // The desktop's time to take hidden windows off the screen before the shot.
        int settle_ms = 250;
        // Replaceable sources (tests): the desktop picture, the active window and the window
        // stack in its device pixels. The picture is asked for before the windows come back
        // and received after.
        std::function<PendingDesktopShot()> grab = request_desktop_shot;
        std::function<std::optional<QRect>()> active_window;
        std::function<std::vector<QRect>()> windows;
    };

    explicit ScreenCapture(QObject *parent = nullptr);
    ScreenCapture(Options options, QObject *parent = nullptr);
    ~ScreenCapture() override;

    // Called before the shot and after it (also when it is cancelled or fails).
    std::function<bool()> hide_windows; // true when something was hidden
    std::function<void()> restore_windows;

    // Starts a capture; `finished` follows once. False (and nothing happens) while one runs.
    bool start(CaptureMode mode, int delay_seconds);
    bool busy() const { return m_busy; }
    CountdownWidget *countdown() const;
    RegionOverlay *overlay() const;

    static bool portal_preferred();
    static bool default_x11();

signals:
    void finished(const orvane::CaptureOutcome &outcome);

private:
    void shoot();
    void shoot_x11();
    void on_portal(const PortalResult &result);
    void finish(CaptureOutcome outcome);
    // Brings hidden windows back, once per capture: as soon as the shot is taken.
    void restore();
    void after_settle(const std::function<void()> &then);

    Options m_options;
    CaptureMode m_mode = CaptureMode::Screen;
    bool m_busy = false;
    bool m_hidden = false;
    bool m_restored = false;
    PortalScreenshot *m_portal = nullptr;
    QPointer<CountdownWidget> m_countdown;
    QPointer<RegionOverlay> m_overlay;
};

} // namespace orvane
