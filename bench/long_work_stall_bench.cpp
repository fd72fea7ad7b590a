// How long does the window's event loop stall while a 100-megapixel photo with markups is
// exported as PDF or saved as a project? A 5 ms timer records its own lateness; the longest
// lateness is the stall. The window's command (slow parts on a worker) alternates with the
// same output made in one piece on the GUI thread, the way it was made before.
#include "app/main_window.h"
#include "bench_support.h"
#include "canvas/graphics_view.h"
#include "io/pdf_export.h"
#include "io/project_file.h"
#include "model/image_load.h"
#include "render/render_engine.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

using namespace orvane;

// Measures how long the event loop is held up by a PDF export and a project save of a large
// marked-up photo. MarkedUpWindow builds the state and the window over it, and FixedDialogs
// answers in place of the file dialogs, so a save command runs without a user: it hands out the
// path the benchmark has set and remembers a critical message. Each benchmark runs the window's
// command first and the one-piece baseline second, both under measure_gui_stall, then checks that
// the command went through and passes both results to print_and_report.
class FixedDialogs : public DocumentDialogs
{
public:
    QString get_open_file_name(QWidget *, const QString &, const QString &) override { return {}; }
    SaveFileChoice get_save_file_name(QWidget *, const QString &, const QString &) override
    {
        return { path, QStringLiteral("PNG Bild (*.png)") };
    }
    void show_message(QWidget *, MessageKind kind, const QString &, const QString &) override
    {
        // Sticky: once a critical message has arrived, later ones of another kind do not clear it,
        // so one check after the loop is enough.
        failed = failed || kind == MessageKind::Critical;
    }
    QString path;
    bool failed = false;
};

// A window (never shown) over the 100 MP photo with a redaction box, a highlighter, a blur
// region, an arrow and a text.
struct MarkedUpWindow
{
    ProjectState state;
    // Not owned: the object is handed over with the window's options, so this pointer must not be
    // deleted here.
    FixedDialogs *dialogs = nullptr;
    // Declared after the state it is built on, so it is destroyed first and does not outlive that
    // state.
    std::unique_ptr<MainWindow> window;

    MarkedUpWindow()
    {
        configure_image_limits();
        MainWindow::Options options;
        options.start_update_timer = false;
        auto scripted = std::make_unique<FixedDialogs>();
        // Taken before the move below, which leaves the unique_ptr null.
        dialogs = scripted.get();
        options.document_dialogs = std::move(scripted);
        window = std::make_unique<MainWindow>(state, std::move(options));
        const QImage &image = bench::photo(bench::Content::Photo, 100);
        state.load_image_from_memory(image, QStringLiteral("foto.png"));
        const int w = image.width(), h = image.height();
        // Coordinates are fractions of the picture in whole pixels: with a width of 12000 this box
        // runs from x 1200 to x 3000.
        state.add_object(create_object(
          "redaction", { { "x1", w / 10 }, { "y1", h / 10 }, { "x2", w / 4 }, { "y2", h / 5 } }));
        state.add_object(create_object(
          "highlighter",
          { { "points",
              QVariantList{ QVariantList{ w / 8, h / 2 }, QVariantList{ w / 2, h / 2 } } },
            { "width", h / 25 } }));
        state.add_object(create_object(
          "blur", { { "x1", w / 2 }, { "y1", h / 2 }, { "x2", w * 3 / 4 }, { "y2", h * 3 / 4 } }));
        state.add_object(create_object(
          "arrow", { { "x1", w / 3 }, { "y1", h / 3 }, { "x2", w / 2 }, { "y2", h / 4 } }));
        state.add_object(create_object(
          "text",
          { { "x", w / 5 }, { "y", h * 4 / 5 }, { "text", "Nordwand" }, { "size", h / 20 } }));
        // Handles events already posted by the setup, so that they do not count in the first
        // measured stall.
        QCoreApplication::processEvents();
    }
};

// The page painted from the scene in one piece on the GUI thread, then written.
void pdf_on_gui_thread(MainWindow &window, const QString &path)
{
    // The border is an item of the same scene, so it would be painted into the page; it is hidden
    // until the file is written. The view may have none.
    QGraphicsItem *border = window.view->border_item();
    if (border)
        border->hide();
    const QSize size = window.state.original_image.size();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // Leaving this block destroys the painter first and the writer after it, which completes
        // the PDF; only then does the buffer hold all the bytes to write.
        QPdfWriter writer(&buffer);
        writer.setResolution(PDF_DPI);
        // Pixels become millimetres so that one device unit of the page is one pixel of the
        // picture: at 300 DPI, 3000 pixels would give 254 mm, which the writer maps back to 3000
        // units. Margins are zero so that the viewport covers the whole page.
        writer.setPageLayout(QPageLayout(
          QPageSize(QSizeF(size.width() * 25.4 / PDF_DPI, size.height() * 25.4 / PDF_DPI),
                    QPageSize::Millimeter),
          QPageLayout::Portrait,
          QMarginsF(0, 0, 0, 0)));
        QPainter painter(&writer);
        paint_scene_page(painter, *window.scene(), QRectF(painter.viewport()));
    }
    // QSaveFile puts the new content under the final name only on commit; until then an existing
    // file there stays as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        file.commit();
    }
    if (border)
        border->show();
}

// The project written in one piece on the GUI thread.
void project_on_gui_thread(const ProjectState &state, const QImage &flattened, const QString &path)
{
    const ProjectImage image = project_image(state);
    const QByteArray document = project_document_json(state.objects, state.next_step_number, image);
    write_project_file(path, write_project(document, image.encoded(), project_preview(flattened)));
}

void print_and_report(const char *what,
                      const bench::GuiStall &worker,
                      const bench::GuiStall &blocking,
                      double size_mb)
{
    std::printf("100 MP %s: longest GUI stall %.1f ms (%.0f ms in all); in one piece on the GUI "
                "thread: stall %.0f ms (%.0f ms); file %.0f MB\n",
                what,
                worker.longest_ms,
                worker.work_ms,
                blocking.longest_ms,
                blocking.work_ms,
                size_mb);
    // The stall goes in twice, where other benchmarks pass a median and a minimum, because there
    // is just one measurement; the goal is 100 ms.
    bench::report_goal(std::string("GUI stall, 100 MP ") + what,
                       "longest lateness of a 5 ms timer",
                       worker.longest_ms,
                       worker.longest_ms,
                       100,
                       "ms");
}

void BM_GuiStallWhileExportingPdf100Mp(benchmark::State &bs)
{
    MarkedUpWindow w;
    QTemporaryDir dir;
    w.dialogs->path = dir.filePath(QStringLiteral("foto.pdf"));
    const QString baseline = dir.filePath(QStringLiteral("foto-gui.pdf"));
    bench::GuiStall worker, blocking;
    for (auto _ : bs) {
        worker = bench::measure_gui_stall([&] { w.window->save_pdf(); });
        blocking = bench::measure_gui_stall([&] { pdf_on_gui_thread(*w.window, baseline); });
    }
    if (w.dialogs->failed || !QFileInfo(w.dialogs->path).isFile())
        bs.SkipWithError("the export did not go through");
    bs.counters["stall_ms"] = worker.longest_ms;
    bs.counters["export_ms"] = worker.work_ms;
    bs.counters["baseline_stall_ms"] = blocking.longest_ms;
    bs.counters["baseline_export_ms"] = blocking.work_ms;
    print_and_report("PDF export", worker, blocking, QFileInfo(w.dialogs->path).size() / 1e6);
}
BENCHMARK(BM_GuiStallWhileExportingPdf100Mp)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GuiStallWhileSavingProject100Mp(benchmark::State &bs)
{
    MarkedUpWindow w;
    QTemporaryDir dir;
    w.dialogs->path = dir.filePath(QStringLiteral("foto.orvane"));
    const QString baseline = dir.filePath(QStringLiteral("foto-gui.orvane"));
    const RenderEngine engine([](int size) {
        QFont font;
        font.setPixelSize(size);
        return font;
    });
    QList<QVariantMap> maps;
    for (const ObjectPtr &o : w.state.objects)
        maps.append(o->to_field_map());
    // Drawn before the loop, so the baseline's time covers making the preview from this picture
    // but not drawing the markups into it.
    const QImage flattened = engine.draw_all_objects(w.state.original_image, maps);
    bench::GuiStall worker, blocking;
    for (auto _ : bs) {
        // Set anew before the command so that the flag can serve as proof: if it is still set
        // after the loop, the save did not complete.
        w.state.is_dirty = true;
        worker = bench::measure_gui_stall([&] { w.window->save_image(); });
        blocking =
          bench::measure_gui_stall([&] { project_on_gui_thread(w.state, flattened, baseline); });
    }
    if (w.dialogs->failed || w.state.is_dirty)
        bs.SkipWithError("the save did not go through");
    bs.counters["stall_ms"] = worker.longest_ms;
    bs.counters["save_ms"] = worker.work_ms;
    bs.counters["baseline_stall_ms"] = blocking.longest_ms;
    bs.counters["baseline_save_ms"] = blocking.work_ms;
    print_and_report("project save", worker, blocking, QFileInfo(w.dialogs->path).size() / 1e6);
}
BENCHMARK(BM_GuiStallWhileSavingProject100Mp)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
