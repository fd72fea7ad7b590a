// Long document work from the window runs on a worker: the PDF's photo, opening a dropped
// file, saving a project. While it runs the window keeps processing events and a drop cannot
// replace the document; the results are those of the work done in one piece.
#include "io/background_task.h"
#include "io/pdf_export.h"
#include "io/project_file.h"
#include "window_support.h"

#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

using namespace orvane;
using namespace orvane::testing;

namespace {

// Holds the background work of one label on its worker until the GUI thread has run
// `during` from a timer and repainted the canvas, or ten seconds have passed.
class HeldWork : public QObject
{
public:
    // Two threads take part. The worker enters the hook and waits there; the timer on the GUI
    // thread then runs `during` and asks for a repaint, and the event filter notes that repaint,
    // which releases the worker. Create it before the action that starts the work, and keep it
    // alive until that action has returned.
    HeldWork(QString label, QWidget *canvas, std::function<void()> during = {})
      : label_(std::move(label))
      , canvas_(canvas)
      , during_(std::move(during))
    {
        canvas_->installEventFilter(this);
        set_background_work_hook([this](const QString &label) {
            // Work with another label passes through the same hook and must not be held or
            // counted.
            if (label != label_)
                return;
            // `held` and `on_worker` are plain members written here on the worker; the tests read
            // them only after the action that started the work has returned.
            ++held;
            on_worker = QThread::currentThread() != QCoreApplication::instance()->thread();
            holding = true;
            // 1000 waits of 10 ms make the ten seconds. Should the work run on the GUI thread,
            // neither flag could be set while it sleeps here, so the limit turns a hang into
            // failed checks.
            for (int i = 0; i < 1000 && !(ran && painted); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            holding = false;
        });
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            // The timer keeps ticking every 10 ms, so it has to skip the ticks before the worker
            // is held and those after `during` has run.
            if (!holding || ran)
                return;
            if (during_)
                during_();
            // Set only after `during` has finished, so that a repaint caused by `during` itself
            // does not count. The update() after it requests the one that does.
            ran = true;
            canvas_->update();
        });
        timer_.start(10);
    }
    ~HeldWork() override
    {
        // The hook captures this object, so it has to be gone before the members are.
        set_background_work_hook({});
        canvas_->removeEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        // A paint event counts only while the worker is held and after the timer has run, which
        // shows that the GUI thread's event loop was still turning during the work.
        if (event->type() == QEvent::Paint && holding && ran)
            painted = true;
        // Returning false passes the event on, so the canvas still paints itself.
        return false;
    }

    int held = 0;
    bool on_worker = false;
    // Set on the GUI thread and polled by the worker's wait loop, hence atomic; `holding` goes the
    // other way.
    std::atomic<bool> ran{ false }, painted{ false };

private:
    QString label_;
    QWidget *canvas_;
    std::function<void()> during_;
    QTimer timer_;
    std::atomic<bool> holding{ false };
};

QImage noise(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    // The fixed seed gives the same noise on each run, and neighbouring pixels that differ make a
    // shifted or rescaled photo show up in an exact comparison.
    QRandomGenerator random(11);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(x, y, QColor::fromRgb(random.generate() | 0xff000000u));
    return img;
}

QImage rasterised(const QString &pdf)
{
    // With -singlefile the tool adds only ".png" to the output name, so the picture lands beside
    // the PDF. At 300 dpi a page laid out at 300 pixels per inch comes back at one pixel per
    // picture pixel.
    const QString cairo = QStandardPaths::findExecutable(QStringLiteral("pdftocairo"));
    EXPECT_FALSE(cairo.isEmpty()) << "pdftocairo (poppler-utils) is not installed";
    QProcess p;
    p.start(cairo,
            { QStringLiteral("-png"),
              QStringLiteral("-r"),
              QStringLiteral("300"),
              QStringLiteral("-singlefile"),
              pdf,
              pdf });
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QImage(pdf + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB888);
}

struct LongWork : ShownWindowTest
{
    QWidget *canvas() const { return window->view->viewport(); }

    void keys(const char *sequence)
    {
        QTest::keySequence(window.get(), QKeySequence(QString::fromLatin1(sequence)));
    }

    // A drop on the window, sent from inside the work.
    void drop_file_on_window(const QString &path)
    {
        // The events only point to the mime data, so it has to outlive both sendEvent() calls,
        // which deliver at once.
        std::unique_ptr<QMimeData> mime(new QMimeData);
        mime->setUrls({ QUrl::fromLocalFile(path) });
        QDragEnterEvent enter(
          QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &drop);
        // Kept in a member because the drop is sent from within the held work, while the test
        // checks it afterwards.
        refused_drop = !drop.isAccepted();
    }
    bool refused_drop = false;
};

} // namespace

TEST_F(LongWork, PdfPhotoIsMadeOnAWorkerAndThePageIsTheScenesOwn)
{
    // A photo under a redaction box, a blur region and a highlighter (drawn into the picture)
    // and an arrow and a text (vectors over it).
    state.load_image_from_memory(noise(420, 300));
    state.add_object(
      create_object("redaction", { { "x1", 40 }, { "y1", 30 }, { "x2", 160 }, { "y2", 110 } }));
    // Overlaps the redaction box from (120, 90) to (160, 110), so the order in which the two are
    // drawn matters to the result.
    state.add_object(
      create_object("blur", { { "x1", 120 }, { "y1", 90 }, { "x2", 260 }, { "y2", 200 } }));
    state.add_object(create_object(
      "highlighter",
      { { "points", QVariantList{ QVariantList{ 30, 250 }, QVariantList{ 380, 240 } } },
        { "width", 30 } }));
    state.add_object(
      create_object("arrow", { { "x1", 300 }, { "y1", 40 }, { "x2", 380 }, { "y2", 150 } }));
    state.add_object(create_object("text", { { "x", 200 }, { "y", 20 }, { "text", "Nord" } }));
    // The arrow was added fourth, hence index 3. It is selected so that the test can see whether
    // the selection survives the export.
    const ObjectPtr arrow = state.objects[3];
    state.select_object(arrow);
    QApplication::processEvents();

    // The page as the scene paints it in one piece on this thread.
    const QString whole = dir.filePath(QStringLiteral("whole.pdf"));
    {
        // Neither the selection nor the border may get into the reference page; both are put back
        // before the real export starts.
        state.select_object(nullptr);
        window->view->border_item()->hide();
        QByteArray bytes;
        {
            // The inner block ends the painter, the writer and the buffer before the finished
            // bytes are changed below.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter writer(&buffer);
            writer.setResolution(PDF_DPI);
            // The page size is given in millimetres: 420 pixels at 300 per inch are 35.56 mm, and
            // 300 pixels are 25.4 mm.
            writer.setPageLayout(QPageLayout(
              QPageSize(QSizeF(420 * 25.4 / 300, 300 * 25.4 / 300), QPageSize::Millimeter),
              QPageLayout::Portrait,
              QMarginsF(0, 0, 0, 0)));
            QPainter painter(&writer);
            paint_scene_page(painter, *window->scene(), QRectF(0, 0, 420, 300));
            painter.end();
        }
        // 420 pixels at 300 per inch are 100.8 points, not a whole number, so the exact page box
        // is set in the finished bytes.
        set_exact_media_box(bytes, QSize(420, 300));
        QFile file(whole);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        window->view->border_item()->show();
        state.select_object(arrow);
    }

    dialogs->save_path = dir.filePath(QStringLiteral("seite.pdf"));
    {
        // The label must match the text the window gives its work; otherwise nothing is held and
        // `held` stays 0.
        HeldWork work(QStringLiteral("PDF wird erstellt …"), canvas());
        keys("Ctrl+Shift+S");
        EXPECT_EQ(work.held, 1);
        EXPECT_TRUE(work.on_worker);
        EXPECT_TRUE(work.ran) << "a timer of the GUI thread ran while the photo was drawn";
        EXPECT_TRUE(work.painted) << "the canvas repainted meanwhile";
    }
    EXPECT_TRUE(dialogs->messages.isEmpty()) << "a success needs no box";
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("Gespeichert: seite.pdf"));
    // The export has to leave the selection, the border and the background item as it found them.
    EXPECT_TRUE(same_object(state.selected_object, arrow));
    EXPECT_TRUE(window->view->border_item()->isVisible());
    EXPECT_TRUE(window->view->bg_item()->isVisible());

    const QImage page = rasterised(dialogs->save_path);
    const QImage reference = rasterised(whole);
    ASSERT_EQ(page.size(), reference.size());
    EXPECT_EQ(page.size(), QSize(420, 300)) << "one picture pixel per page pixel";
    // Compared pixel for pixel: the page with its photo drawn on a worker must equal the page the
    // scene painted in one go.
    EXPECT_EQ(page, reference);
    EXPECT_EQ(page.pixelColor(60, 50), QColor(Qt::black)) << "the redaction box";
}

TEST_F(LongWork, DropsOpenOnAWorkerAndNoSecondDropReplacesTheDocumentMeanwhile)
{
    const QString first = write_png(QStringLiteral("erstes.png"), { 320, 200 });
    const QString second = write_png(QStringLiteral("zweites.png"), { 100, 80 });
    // The drop is tried on the window and on the canvas, each time starting from a fresh 50 x 50
    // document.
    for (QWidget *target : { static_cast<QWidget *>(window.get()), canvas() }) {
        state.load_image_from_memory(QImage(50, 50, QImage::Format_RGB888));
        // A document without changes can be replaced without asking, which is why no question is
        // expected after the loop.
        state.is_dirty = false;
        refused_drop = false;
        HeldWork work(
          QStringLiteral("Bild wird geöffnet …"), canvas(), [&] { drop_file_on_window(second); });
        const std::unique_ptr<QMimeData> mime(file_urls({ first }));
        drop_on(target, mime.get());
        EXPECT_EQ(work.held, 1);
        EXPECT_TRUE(work.on_worker);
        EXPECT_TRUE(work.ran && work.painted);
        EXPECT_TRUE(refused_drop);
        // Path and size are those of the first file; 100 x 80 would mean that the second drop had
        // got through.
        EXPECT_EQ(state.image_path, first);
        EXPECT_EQ(state.original_image.size(), QSize(320, 200));
    }
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(critical_texts.isEmpty());

    // A broken file still shows the drop's own box.
    const QString broken = dir.filePath(QStringLiteral("kaputt.jpg"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kein Bild");
    }
    const std::unique_ptr<QMimeData> mime(file_urls({ broken }));
    drop_on(canvas(), mime.get());
    ASSERT_EQ(critical_texts.size(), 1);
    EXPECT_TRUE(critical_texts[0].startsWith(
      QStringLiteral("Das hineingezogene Bild konnte nicht geladen werden.")));
    // The failed drop leaves the document from the loop in place.
    EXPECT_EQ(state.image_path, first);
}

TEST_F(LongWork, ProjectIsWrittenOnAWorkerFromTheDocumentAsItWasWhenSaved)
{
    // Pixels from memory: the project needs a PNG of them, the slow part.
    state.load_image_from_memory(noise(300, 200));
    state.add_object(
      create_object("rectangle", { { "x1", 10 }, { "y1", 20 }, { "x2", 120 }, { "y2", 90 } }));
    state.add_object(create_object("text", { { "x", 40 }, { "y", 150 }, { "text", "Dach" } }));
    ASSERT_TRUE(state.is_dirty);
    const QString other = write_png(QStringLiteral("anderes.png"), { 80, 60 });
    dialogs->save_path = dir.filePath(QStringLiteral("plan.orvane"));
    bool dirty_meanwhile = false;
    {
        // Runs on the GUI thread while the worker is held: it notes whether the document still
        // counts as changed, then tries to replace it.
        HeldWork work(QStringLiteral("Projekt wird gespeichert …"), canvas(), [&] {
            dirty_meanwhile = state.is_dirty;
            drop_file_on_window(other);
        });
        keys("Ctrl+S");
        EXPECT_EQ(work.held, 1);
        EXPECT_TRUE(work.on_worker);
        EXPECT_TRUE(work.ran && work.painted);
    }
    EXPECT_TRUE(dirty_meanwhile) << "clean only once the file is written";
    EXPECT_TRUE(refused_drop);
    EXPECT_FALSE(state.is_dirty);
    EXPECT_EQ(state.project_path, dialogs->save_path);
    EXPECT_TRUE(dialogs->messages.isEmpty()) << "a success needs no box";
    EXPECT_EQ(window->statusBar()->currentMessage(),
              QStringLiteral("Gespeichert: ") + QFileInfo(dialogs->save_path).fileName());

    // Reading the file back proves its content: the same pixels, and the same objects in the same
    // order with equal fields.
    const ProjectContent saved = read_project_file(dialogs->save_path);
    EXPECT_EQ(saved.image, state.original_image);
    ASSERT_EQ(saved.objects.size(), state.objects.size());
    for (size_t i = 0; i < saved.objects.size(); ++i)
        EXPECT_EQ(saved.objects[i]->to_field_map(), state.objects[i]->to_field_map());

    // A folder that does not exist: the error box, and the document stays unsaved.
    state.add_object(create_object("arrow", {}));
    dialogs->messages.clear();
    // The folder "fehlt" is never created, so writing the project fails.
    dialogs->save_path = dir.filePath(QStringLiteral("fehlt/plan.orvane"));
    window->save_image(); // "Speichern unter": Ctrl+S would save where the project lives
    ASSERT_EQ(dialogs->messages.size(), 1);
    EXPECT_TRUE(dialogs->messages[0].startsWith(QStringLiteral(
      "Fehler beim Speichern: Das Projekt konnte nicht gespeichert werden.\n\nDetails: ")));
    EXPECT_TRUE(state.is_dirty);
    // A failed save must not move the project: the path is still that of the first, successful
    // one.
    EXPECT_EQ(state.project_path, dir.filePath(QStringLiteral("plan.orvane")));
}
