#include "io/background_task.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <exception>
#include <memory>

namespace orvane {

namespace {

int running_tasks = 0;
std::function<void(const QString &label)> work_hook;

// Closing the window while the work runs would ask about unsaved changes from inside the
// command; the close is held and repeated once the work is done.
class CloseHolder : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow() &&
            !qobject_cast<QProgressDialog *>(watched)) {
            held.append(static_cast<QWidget *>(watched));
            event->ignore();
            return true;
        }
        return false;
    }
    QList<QPointer<QWidget>> held;
};

} // namespace

bool background_work_running()
{
    return running_tasks > 0;
}

void set_background_work_hook(std::function<void(const QString &label)> hook)
{
    work_hook = std::move(hook);
}

void run_in_background(QWidget *window, const QString &label, const std::function<void()> &work)
{
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&, hook = work_hook] {
        try {
            if (hook)
                hook(label);
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));

    QEventLoop loop;
    QObject::connect(
      thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);

    CloseHolder holder;
    QCoreApplication::instance()->installEventFilter(&holder);
    // Programs without widgets (benchmarks, tools) get no progress box, nor does work without
    // a window (the command line's export): there is no one to show it to.
    const bool widgets =
      window && qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    ++running_tasks;

    std::unique_ptr<QProgressDialog> progress;
    QTimer progress_timer;
    progress_timer.setSingleShot(true);
    QObject::connect(&progress_timer, &QTimer::timeout, &loop, [&] {
        progress = std::make_unique<QProgressDialog>(label, QString(), 0, 0, window);
        progress->setWindowTitle(QStringLiteral("Orvane"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
        progress->setAutoClose(false);
        progress->show();
    });
    if (widgets)
        progress_timer.start(PROGRESS_DELAY);

    thread->start();
    // Repaints, timers and the worker's end, but no clicks or keys: they wait in the queue.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();

    progress_timer.stop();
    progress.reset();
    --running_tasks;
    QApplication::restoreOverrideCursor();
    QCoreApplication::instance()->removeEventFilter(&holder);
    for (const QPointer<QWidget> &held : std::as_const(holder.held)) {
        if (held)
            QTimer::singleShot(0, held.data(), [w = held] {
                if (w)
                    w->close();
            });
    }

    if (failure)
        std::rethrow_exception(failure);
}

} // namespace orvane
