// Long work runs on a worker while the GUI thread keeps running: timers fire, the cursor is
// busy, a progress box appears after the delay, a close waits for the end, and results and
// errors come back as if the work had run here.
#include "codec/document_error.h"
#include "io/background_task.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <thread>

using namespace orvane;
using namespace std::chrono_literals;

TEST(BackgroundTask, ResultsAndErrorsComeBackFromTheWorker)
{
    QThread *worker_thread = nullptr;
    const int value = run_in_background(nullptr, QStringLiteral("x"), [&] {
        worker_thread = QThread::currentThread();
        return 42;
    });
    EXPECT_EQ(value, 42);
    EXPECT_NE(worker_thread, QThread::currentThread());

    try {
        // The return after the throw is never reached; it gives the lambda an int result like the
        // call above, where a throw alone would make it void.
        run_in_background(nullptr, QStringLiteral("x"), [] {
            throw DocumentError(QStringLiteral("kaputt"));
            return 0;
        });
        ADD_FAILURE() << "the error must reach the caller";
    } catch (const DocumentError &e) {
        EXPECT_STREQ(e.what(), "kaputt");
    }
    // Checked after the throwing run, so the error path too must clear the running state and
    // restore the cursor.
    EXPECT_FALSE(background_work_running());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(BackgroundTask, GuiKeepsRunningWithBusyCursorThenProgress)
{
    QWidget window;
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    int ticks = 0;
    qint64 longest_gap = 0;
    QElapsedTimer since;
    since.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // restart() returns the milliseconds since the previous tick and begins anew, so a stalled
        // event loop shows as one long gap.
        longest_gap = std::max(longest_gap, since.restart());
        ++ticks;
    });
    tick.start(10);

    // The flags start at their failing values, so a shot that never fires fails the test.
    bool busy_cursor = false;
    bool progress_early = true, progress_late = false;
    QTimer::singleShot(100, [&] {
        busy_cursor = QApplication::overrideCursor() &&
                      QApplication::overrideCursor()->shape() == Qt::BusyCursor;
        progress_early = window.findChild<QProgressDialog *>() != nullptr;
    });
    // Has to fire while the work still sleeps: with 1000 ms of work, PROGRESS_DELAY must stay
    // below 750 ms.
    QTimer::singleShot(int(PROGRESS_DELAY.count()) + 250, [&] {
        const auto *box = window.findChild<QProgressDialog *>();
        progress_late = box && box->isVisible();
    });
    run_in_background(&window, QStringLiteral("Bild wird gespeichert …"), std::function<void()>([] {
        std::this_thread::sleep_for(1000ms);
    }));
    tick.stop();

    // A 10 ms timer can tick about 100 times during the work; 40 leaves slack for a loaded
    // machine.
    EXPECT_GE(ticks, 40) << "the event loop ran while the work did";
    EXPECT_LT(longest_gap, 300);
    EXPECT_TRUE(busy_cursor);
    EXPECT_FALSE(progress_early) << "no box for short work";
    EXPECT_TRUE(progress_late);
    EXPECT_EQ(window.findChild<QProgressDialog *>(), nullptr) << "the box goes with the work";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(BackgroundTask, CloseDuringTheWorkWaitsForItsEnd)
{
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    bool visible_after_close = false;
    // Fires during the 300 ms of work. Visibility is read right after close() to show that the
    // close was held back.
    QTimer::singleShot(50, [&] {
        window.close();
        visible_after_close = window.isVisible();
    });
    run_in_background(&window, QStringLiteral("x"), std::function<void()>([] {
        std::this_thread::sleep_for(300ms);
    }));
    EXPECT_TRUE(visible_after_close);
    // The repeated close arrives through the event loop, which the waits below run for up to 100 *
    // 20 ms = 2 s.
    EXPECT_TRUE(window.isVisible());
    // The held close is repeated once the work has ended.
    for (int i = 0; i < 100 && window.isVisible(); ++i)
        QTest::qWait(20);
    EXPECT_FALSE(window.isVisible());
}
