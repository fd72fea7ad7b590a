/*
 * Carries one capture from hiding the program's windows to emitting its outcome. start() leads
 * through an optional countdown and a settling pause to shoot(), which asks the portal or reads
 * the screen over X11; a portal that is unavailable falls back to X11 where the options allow it.
 * For a region, the X11 way opens an overlay on the frozen shot and waits for the user. The ways
 * end in finish(), where m_busy and m_restored see to it that the windows return and the outcome
 * is emitted once per capture.
 */
#include "capture/screen_capture.h"

#include "capture/countdown.h"
#include "capture/portal_screenshot.h"
#include "capture/region_overlay.h"
#include "capture/x11_windows.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace orvane {

namespace {

// A picker waits for the user; a plain shot should come at once.
constexpr int PICKER_TIMEOUT_MS = 5 * 60 * 1000;
constexpr int SHOT_TIMEOUT_MS = 20 * 1000;

} // namespace

ScreenCapture::ScreenCapture(QObject *parent)
  : ScreenCapture(Options{}, parent)
{}

ScreenCapture::ScreenCapture(Options options, QObject *parent)
  : QObject(parent)
  , m_options(std::move(options))
{
    qRegisterMetaType<CaptureOutcome>();
    // Defaults are filled in here, so shoot_x11() can call both functions without checking them.
    if (!m_options.active_window)
        m_options.active_window = [] { return x11_active_window_rect(); };
    if (!m_options.windows)
        m_options.windows = [] { return x11_window_rects(); };
}

ScreenCapture::~ScreenCapture()
{
    // Both widgets are created without a parent, so Qt does not delete them along with this
    // object, as it does the portal client.
    delete m_countdown;
    delete m_overlay;
}

CountdownWidget *ScreenCapture::countdown() const
{
    return m_countdown;
}

RegionOverlay *ScreenCapture::overlay() const
{
    return m_overlay;
}

// True on a platform other than xcb or with a sign of Wayland in the environment. The platform
// name alone does not settle it, because a program under XWayland runs on xcb too.
bool ScreenCapture::portal_preferred()
{
    // XWayland clients read only black from the root window; a native Wayland client
    // cannot read the screen at all.
    return QGuiApplication::platformName() != QLatin1String("xcb") ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool ScreenCapture::default_x11()
{
    return x11_available();
}

bool ScreenCapture::start(CaptureMode mode, int delay_seconds)
{
    // A refused start returns false and emits nothing; the running capture goes on.
    if (m_busy)
        return false;
    m_busy = true;
    m_restored = false;
    m_mode = mode;
    // Remembers whether anything left the screen, which decides if after_settle() has to wait.
    m_hidden = hide_windows ? hide_windows() : false;
    if (delay_seconds <= 0) {
        after_settle([this] { shoot(); });
        return true;
    }
    // Created and connected once, then reused: connecting again for each capture would shoot
    // several times when the countdown ends.
    if (!m_countdown) {
        m_countdown = new CountdownWidget;
        connect(m_countdown, &CountdownWidget::elapsed, this, [this] {
            m_hidden = true; // the countdown itself has to leave the screen
            after_settle([this] { shoot(); });
        });
        connect(m_countdown, &CountdownWidget::cancelled, this, [this] {
            finish(CaptureOutcome::cancelled());
        });
    }
    m_countdown->start(delay_seconds);
    return true;
}

void ScreenCapture::after_settle(const std::function<void()> &then)
{
    // Hidden windows need time to vanish from the screen before the shot. Even a wait of 0 goes
    // through the event loop, so without a delay start() returns before the shot is taken.
    QTimer::singleShot(m_hidden ? m_options.settle_ms : 0, this, then);
}

void ScreenCapture::shoot()
{
    if (!m_options.use_portal) {
        shoot_x11();
        return;
    }
    if (!m_portal) {
        m_portal =
          new PortalScreenshot(m_options.bus.value_or(QDBusConnection::sessionBus()), this);
        connect(m_portal, &PortalScreenshot::finished, this, &ScreenCapture::on_portal);
        connect(m_portal, &PortalScreenshot::answered, this, &ScreenCapture::restore);
    }
    // Window and Region both ask for the desktop's own dialog, since the request has no way to
    // name a window or an area.
    const bool interactive = m_mode != CaptureMode::Screen;
    const int timeout = m_options.portal_timeout_ms > 0
                          ? m_options.portal_timeout_ms
                          : (interactive ? PICKER_TIMEOUT_MS : SHOT_TIMEOUT_MS);
    m_portal->request(interactive, timeout);
}

void ScreenCapture::on_portal(const PortalResult &result)
{
    switch (result.kind) {
        case PortalResult::Kind::Taken: {
            // "interactive" is only a hint: a portal may hand back the whole screen.
            bool whole = false;
            // Compares sizes in device pixels: a 1920 x 1080 screen at ratio 1.5 matches an image
            // of 2880 x 1620. Only the size counts, so matching any one screen marks the picture
            // as whole.
            if (m_mode != CaptureMode::Screen) {
                for (const QScreen *screen : QGuiApplication::screens())
                    whole =
                      whole || result.image.size() == screen->size() * screen->devicePixelRatio();
            }
            finish(CaptureOutcome::taken(result.image, whole));
            return;
        }
        case PortalResult::Kind::Cancelled:
            finish(CaptureOutcome::cancelled());
            return;
        case PortalResult::Kind::Failed:
            finish(CaptureOutcome::failed(result.error));
            return;
        // Only this kind goes on to X11. A cancelled request is the user's decision, and a failed
        // one had an answer, so both end above.
        case PortalResult::Kind::Unavailable:
            break;
    }
    if (m_options.use_x11) {
        shoot_x11();
        return;
    }
    finish(CaptureOutcome::failed(
      QCoreApplication::translate(
        "orvane::ScreenCapture", "Es konnte kein Bildschirmfoto aufgenommen werden.\n\nDetails: %1")
        .arg(result.error)));
}

void ScreenCapture::shoot_x11()
{
    // Asked before the windows come back, while this program's window is still the one the
    // user left active.
    std::optional<QRect> active;
    if (m_mode == CaptureMode::Window)
        active = m_options.active_window();
    PendingDesktopShot pending = m_options.grab();
    // Nothing more to pick: the windows map again while the server sends the pixels, which it
    // read before it handles the map.
    if (m_mode != CaptureMode::Region)
        restore();
    // For a region the windows are still hidden here and stay so until finish(), out of the way of
    // the picker.
    const DesktopShot shot = pending.take();
    if (shot.image.isNull()) {
        finish(CaptureOutcome::failed(QCoreApplication::translate(
          "orvane::ScreenCapture",
          "Der Bildschirm konnte nicht gelesen werden. Auf Wayland-Desktops braucht "
          "Orvane dafür den Bildschirmfoto-Dienst des Desktops (xdg-desktop-portal).")));
        return;
    }
    switch (m_mode) {
        case CaptureMode::Screen:
            finish(CaptureOutcome::taken(shot.image));
            return;
        case CaptureMode::Window: {
            // Having no active window and getting no picture from the crop both lead to the same
            // message.
            const QImage picture = active ? shot.crop(*active) : QImage();
            if (picture.isNull())
                finish(CaptureOutcome::failed(QCoreApplication::translate(
                  "orvane::ScreenCapture",
                  "Es ist kein aktives Fenster zu finden. Klicke das Fenster während "
                  "der Verzögerung an oder wähle „Bereich“ und klicke darauf.")));
            else
                finish(CaptureOutcome::taken(picture));
            return;
        }
        case CaptureMode::Region:
            break;
    }
    delete m_overlay;
    m_overlay = new RegionOverlay(shot, m_options.windows());
    // The lambda keeps its own copy of the shot, because the local one is gone by the time the
    // user has chosen.
    connect(m_overlay, &RegionOverlay::region_chosen, this, [this, shot](const QRect &rect) {
        // Deleted later, not at once: the overlay is still inside the handler that emitted this
        // signal.
        m_overlay->deleteLater();
        finish(CaptureOutcome::taken(shot.crop(rect)));
    });
    connect(m_overlay, &RegionOverlay::cancelled, this, [this] {
        m_overlay->deleteLater();
        finish(CaptureOutcome::cancelled());
    });
    m_overlay->start();
}

void ScreenCapture::finish(CaptureOutcome outcome)
{
    if (!m_busy)
        return;
    m_busy = false;
    restore();
    // Both flags are reset before the signal, since a slot may call start() right away and a later
    // reset would wipe the new capture's state.
    m_hidden = false;
    m_restored = false;
    emit finished(outcome);
}

// Reached from the portal's answered signal, from shoot_x11() and from finish(); the first call in
// a capture does the work. It calls restore_windows even if hide_windows reported that nothing was
// hidden.
void ScreenCapture::restore()
{
    if (m_restored)
        return;
    m_restored = true;
    if (restore_windows)
        restore_windows();
}

} // namespace orvane
