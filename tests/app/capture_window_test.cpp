// Screen captures in the window: the toolbar's "Aufnehmen" menu, Ctrl+Shift+A, the start
// screen, the delay that is remembered, and the shot becoming an unsaved document.
#include "../capture/capture_support.h"
#include "../capture/fake_portal.h"
#include "../capture/spawned_service.h"
#include "app/main_window.h"
#include "canvas/graphics_view.h"
#include "canvas/start_offer.h"
#include "capture/countdown.h"
#include "capture/region_overlay.h"
#include "ui/capture_menu.h"
#include "ui/toolbar.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// Drives a real MainWindow through screen captures while the grab itself is replaced by a lambda
// that hands out a prepared DesktopShot. A test starts a capture from the menu, the shortcut or a
// direct call, and expect_shot() then waits until the shared ProjectState holds the new document
// and checks picture, name, title and window visibility. CountingDialogs counts requests to open a
// file and answers with an empty name, so no dialog blocks a test. The portal test stands apart:
// it builds its own window and talks to a fake portal on a private D-Bus.
struct CountingDialogs : DocumentDialogs
{
    int opens = 0;
    QString get_open_file_name(QWidget *, const QString &, const QString &) override
    {
        ++opens;
        return {};
    }
    SaveFileChoice get_save_file_name(QWidget *, const QString &, const QString &) override
    {
        return {};
    }
    void show_message(QWidget *, MessageKind, const QString &, const QString &) override {}
};

// The window works on the fixture's state, which is declared before it and so outlives it.
class CaptureWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The delay is stored outside the window, so a value left by an earlier test would put a
        // countdown before each shot.
        remember_capture_delay(0);
        MainWindow::Options options;
        options.start_update_timer = false;
        auto dialogs_owned = std::make_unique<CountingDialogs>();
        // Taken before the move, because afterwards dialogs_owned is empty. The pointer does not
        // own the object.
        dialogs = dialogs_owned.get();
        options.document_dialogs = std::move(dialogs_owned);
        ScreenCapture::Options capture;
        capture.use_portal = false;
        capture.use_x11 = true;
        capture.settle_ms = 0;
        // Runs only when a shot is taken, by which time window has been assigned below. It reads
        // grab_result at that moment, so a test can swap the result before it starts a capture.
        capture.grab = [this] {
            ++grabs;
            visible_at_grab = window->isVisible();
            return grab_result;
        };
        // The active window and the only entry in the window list are the same rectangle, which is
        // the part a capture in window mode must show.
        capture.active_window = [] { return std::optional<QRect>(QRect(10, 20, 300, 200)); };
        capture.windows = [] { return std::vector<QRect>{ QRect(10, 20, 300, 200) }; };
        options.capture = capture;
        window = std::make_unique<MainWindow>(state, std::move(options));
        // Stands in for the error box and keeps title and text as one string, "title|text".
        window->show_critical = [this](const QString &title, const QString &text) {
            criticals.append(title + QLatin1Char('|') + text);
        };
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        // The window goes first, then pending events run while state and the other members still
        // exist.
        window.reset();
        QCoreApplication::processEvents();
    }

    // Runs `inside` once the menu has popped up (a menu's exec() blocks until chosen).
    void with_popup(const std::function<void(QMenu *)> &inside, const std::function<void()> &open)
    {
        bool ran = false;
        // Queued before open(), since a blocking exec() would leave no chance to do it afterwards;
        // the menu's own event loop fires the timer. The callback has to close the menu, or open()
        // would not return. A failed ASSERT leaves only the lambda, so ran stays false and the
        // wait at the end reports it.
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget(); }));
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ran = true;
            inside(menu);
        });
        open();
        // Covers an open() that returns before the timer has fired. The lambda refers to locals of
        // this call and must not run after it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }));
    }

    // The rectangle is the part of the grabbed desktop that the document should show. A failed
    // ASSERT here ends only this helper, not the calling test.
    void expect_shot(const QRect &rect)
    {
        // Waits for the name and not just for an image, because a test may start with another
        // document already loaded.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return state.image_path &&
                   state.image_path->startsWith(QStringLiteral("Bildschirmfoto"));
        }));
        EXPECT_TRUE(test::shows_rect(state.original_image, rect));
        EXPECT_TRUE(state.is_dirty);
        ASSERT_TRUE(state.image_path);
        // The anchors make the whole name match: date and time as digits with hyphens, no colons,
        // and the .png ending.
        EXPECT_TRUE(QRegularExpression(
                      QStringLiteral(R"(^Bildschirmfoto \d{4}-\d\d-\d\d \d\d-\d\d-\d\d\.png$)"))
                      .match(*state.image_path)
                      .hasMatch())
          << qPrintable(*state.image_path);
        EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Bildschirmfoto ")));
        EXPECT_FALSE(visible_at_grab);
        EXPECT_TRUE(window->isVisible());
    }

    ProjectState state;
    CountingDialogs *dialogs = nullptr;
    std::unique_ptr<MainWindow> window;
    DesktopShot grab_result = test::position_shot(QSize(640, 480));
    int grabs = 0;
    // Starts as true, so expect_shot() fails unless a grab really ran while the window was hidden.
    bool visible_at_grab = true;
    QStringList criticals;
};

TEST_F(CaptureWindowTest, ToolbarButtonOffersModesAndDelayAndTakesTheScreen)
{
    QPushButton *button = window->top_toolbar->btn_capture;
    EXPECT_EQ(button->text(), QStringLiteral("📷 Aufnehmen"));
    EXPECT_TRUE(button->toolTip().contains(QStringLiteral("Strg+Umschalt+A")))
      << qPrintable(button->toolTip());
    QStringList entries;
    with_popup(
      [&](QMenu *menu) {
          ASSERT_EQ(menu, window->top_toolbar->capture_menu);
          for (QAction *a : menu->actions())
              entries << a->text();
          // Triggering the action from code does not close the popup, so the menu is closed
          // separately.
          window->top_toolbar->capture_menu->act_screen->trigger();
          menu->close();
      },
      [&] { QTest::mouseClick(button, Qt::LeftButton); });
    // Compared in menu order. The last entry is the title of the delay submenu and reflects the
    // zero stored in SetUp().
    EXPECT_EQ(entries,
              QStringList({ QStringLiteral("Ganzer Bildschirm"),
                            QStringLiteral("Fenster"),
                            QStringLiteral("Bereich"),
                            QString(),
                            QStringLiteral("Verzögerung: keine") }));
    expect_shot(QRect(0, 0, 640, 480));
    EXPECT_TRUE(state.objects.empty());
}

// Counts the viewport's paints and notes whether each one had the shot to draw.
class PaintCounter : public QObject
{
public:
    PaintCounter(QWidget *viewport, const ProjectState &state)
      : m_state(state)
    {
        // The filter sees each event before the viewport handles it, so state is judged as it is
        // when the paint starts.
        viewport->installEventFilter(this);
    }
    int with_shot = 0, without = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++(m_state.has_image() ? with_shot : without);
        // False passes the event on; true would swallow the paint.
        return false;
    }

private:
    const ProjectState &m_state;
};

TEST_F(CaptureWindowTest, WindowComesBackWithTheShotInOnePaint)
{
    // Attached once the window is exposed, so paints delivered before that are not counted.
    PaintCounter paints(window->view->viewport(), state);
    window->capture_screen(CaptureMode::Screen, 0);
    expect_shot(QRect(0, 0, 640, 480));
    // Leaves time for a late second paint, which would otherwise arrive after the counts are
    // compared.
    QTest::qWait(200);
    EXPECT_EQ(paints.without, 0);
    EXPECT_EQ(paints.with_shot, 1);
}

TEST_F(CaptureWindowTest, ShortcutOpensTheMenuAndARegionIsPickedByMouseAndKeys)
{
    with_popup(
      [&](QMenu *menu) {
          ASSERT_EQ(menu, window->top_toolbar->capture_menu);
          window->top_toolbar->capture_menu->act_region->trigger();
          menu->close();
      },
      [&] { QTest::keySequence(window.get(), QKeySequence(QStringLiteral("Ctrl+Shift+A"))); });
    // The overlay does not have to exist as soon as the menu closes, so it is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->screen_capture->overlay() != nullptr; }));
    RegionOverlay *overlay = window->screen_capture->overlay();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay));
    // Dragged from the upper right to the lower left, so neither end is the region's top left
    // corner. From (260, 130) to (120, 240) the left edge is 120, the top 130, the width 260 - 120
    // = 140 and the height 240 - 130 = 110.
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(260, 130));
    QTest::mouseMove(overlay, QPoint(200, 200));
    QTest::mouseMove(overlay, QPoint(120, 240));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(120, 240));
    QTest::keyClick(overlay, Qt::Key_Return);
    expect_shot(QRect(120, 130, 140, 110));
}

TEST_F(CaptureWindowTest, DelayIsRememberedAndItsCountdownCancelledByEsc)
{
    CaptureMenu *menu = window->top_toolbar->capture_menu;
    menu->delay_action(5)->trigger();
    EXPECT_EQ(menu->delay_menu->title(), QStringLiteral("Verzögerung: 5 s"));
    EXPECT_EQ(remembered_capture_delay(), 5);
    // A second menu shares nothing with the first but the stored delay, so its checked entry
    // proves that the value was read back.
    CaptureMenu again;
    EXPECT_TRUE(again.delay_action(5)->isChecked());
    EXPECT_EQ(again.delay_menu->title(), QStringLiteral("Verzögerung: 5 s"));

    menu->act_window->trigger();
    // Read without waiting: the countdown has to exist by the time trigger() returns.
    CountdownWidget *countdown = window->screen_capture->countdown();
    ASSERT_TRUE(countdown);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(countdown));
    EXPECT_EQ(countdown->remaining(), 5);
    EXPECT_FALSE(window->isVisible());
    QTest::keyClick(countdown, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(state.has_image());
    // Cancelling ends the capture before any grab, and it does not count as a failure, so no error
    // is shown either.
    EXPECT_EQ(grabs, 0);
    EXPECT_TRUE(criticals.isEmpty());
    // The stored delay outlives this test. SetUp() resets it too, which covers a failed ASSERT
    // that skips this line.
    remember_capture_delay(0);
}

TEST_F(CaptureWindowTest, UnsavedWorkIsAskedAboutFirst)
{
    // The name differs from that of a shot, so expect_shot() cannot mistake this document for the
    // new one.
    state.load_image_from_memory(test::position_image(QSize(50, 40)), QStringLiteral("alt.png"));
    state.is_dirty = true;
    QStringList asked;
    SaveAnswer answer = SaveAnswer::Cancel;
    // Refers to answer, so changing the variable below changes the next reply. Both are locals, so
    // the hook is good only within this test body.
    window->document_manager->ask_save_question = [&](const QString &text) {
        asked << text;
        return answer;
    };
    window->capture_from_menu(QStringLiteral("window"));
    // Cancel stops the capture before the grab and leaves the loaded 50 x 40 picture in place.
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(grabs, 0);
    EXPECT_EQ(state.original_image.size(), QSize(50, 40));

    answer = SaveAnswer::Discard;
    window->capture_from_menu(QStringLiteral("window"));
    expect_shot(QRect(10, 20, 300, 200));
    EXPECT_EQ(asked.size(), 2);

    // The shot is unsaved work itself: closing asks.
    int close_questions = 0;
    window->ask_close_question = [&] {
        ++close_questions;
        return MainWindow::CloseAnswer::Cancel;
    };
    window->close();
    EXPECT_EQ(close_questions, 1);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(CaptureWindowTest, StartScreenOffersOpenAndCaptureAndItsPlusOpens)
{
    StartOffer *offer = window->view->start_offer;
    ASSERT_TRUE(offer->isVisible());
    // Both buttons share one menu object, which is why the toolbar's action can be triggered below
    // after the popup was opened from the start screen.
    EXPECT_EQ(offer->capture_button->menu(), window->top_toolbar->capture_menu);
    QTest::mouseClick(offer->open_button, Qt::LeftButton);
    // The dialog returned no file name, so the canvas is still empty for the next clicks.
    EXPECT_EQ(dialogs->opens, 1);
    QWidget *viewport = window->view->viewport();
    // Computed from the viewport's present size, so the click hits the plus however large the
    // window is.
    const QPoint plus = start_plus_rect(viewport->rect()).center().toPoint();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, plus);
    EXPECT_EQ(dialogs->opens, 2);
    // Elsewhere on the empty canvas a click opens nothing.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(dialogs->opens, 2);

    with_popup(
      [&](QMenu *menu) {
          window->top_toolbar->capture_menu->act_screen->trigger();
          menu->close();
      },
      [&] { QTest::mouseClick(offer->capture_button, Qt::LeftButton); });
    expect_shot(QRect(0, 0, 640, 480));
    EXPECT_FALSE(offer->isVisible());
}

TEST_F(CaptureWindowTest, FailureIsShownAndTheDocumentKept)
{
    // A default-constructed shot plays the part of a grab that failed.
    grab_result = DesktopShot{};
    window->capture_from_menu(QStringLiteral("screen"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !criticals.isEmpty(); }));
    // Including the separator in the prefix checks the title in full, while the text after it is
    // left open.
    EXPECT_TRUE(criticals.first().startsWith(QStringLiteral("Bildschirmfoto fehlgeschlagen|")));
    EXPECT_FALSE(state.has_image());
    // The window was hidden for the grab and has to come back after a failure too.
    EXPECT_TRUE(window->isVisible());
}

TEST(CaptureWindowPortalTest, WholeScreenForARegionOpensWithTheCropFrame)
{
    if (!test::have_program(QStringLiteral("dbus-daemon")))
        GTEST_SKIP() << "dbus-daemon is not installed";
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << qPrintable(bus.error());
    // Service and window each get a connection of their own to the private bus. Qt keeps them
    // under these names, and they are disconnected by name at the end.
    QDBusConnection served = QDBusConnection::connectToBus(bus.address(), "window-portal");
    test::FakePortal portal(served);
    ASSERT_TRUE(served.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    ASSERT_TRUE(served.registerObject(
      QStringLiteral("/org/freedesktop/portal/desktop"), &portal, QDBusConnection::ExportAllSlots));
    QTemporaryDir dir;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QString whole = dir.filePath(QStringLiteral("Bildschirmfoto von heute.png"));
    // A screen reports its size in logical pixels, while a shot has physical ones: 800 x 600 at a
    // ratio of 1.5 makes 1200 x 900.
    ASSERT_TRUE(test::position_image(screen->size() * screen->devicePixelRatio()).save(whole));
    // The file name contains spaces, which the full encoding turns into %20 in the URI.
    portal.uri = QUrl::fromLocalFile(whole).toString(QUrl::FullyEncoded);
    {
        // The inner block destroys the window and its state before the service is withdrawn and
        // the connections are closed.
        ProjectState state;
        MainWindow::Options options;
        options.start_update_timer = false;
        ScreenCapture::Options capture;
        capture.use_portal = true;
        // With X11 off as well, the picture can come only from the portal.
        capture.use_x11 = false;
        capture.settle_ms = 0;
        capture.bus = QDBusConnection::connectToBus(bus.address(), "window-client");
        options.capture = capture;
        MainWindow window(state, std::move(options));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.capture_from_menu(QStringLiteral("region"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return state.has_image(); }));
        // A region was asked for, yet the full picture is loaded; the selection is left to the
        // crop tool.
        EXPECT_EQ(state.original_image.size(), screen->size() * screen->devicePixelRatio());
        EXPECT_EQ(portal.received.size(), 1);
        EXPECT_EQ(state.current_tool, QStringLiteral("crop"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.view->crop_item() != nullptr; }));
    }
    served.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("window-client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("window-portal"));
}

} // namespace
} // namespace orvane
