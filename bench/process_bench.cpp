// What the user waits for from outside: whole `orvane --export` processes, fresh each round,
// alternated with a peer process doing the same job. Goals:
// - PNG: files no larger than ImageMagick's default (`convert in.png out.png`, zlib level 7,
//   adaptive filters) in at most 0.5 x its time, for a photo and a screenshot;
// - PDF: an untouched JPEG embedded as it is in at most 0.3 x the floor `djpeg IN | gzip -6`,
//   a lossless picture (PNG source of the same pixels) in at most 1.2 x that floor, and at
//   most 1.3 x the RGB picture of memory added by the export (in process);
// - JPEG: a project with 1, 30 or 300 markups exported in at most 1.0, 1.0, 1.3 x the floor
//   `djpeg IN | cjpeg -quality 95 -optimize > OUT` of its photo;
// - the fixed cost of exporting a 16 x 16 PNG;
// - opening a JPEG: a fresh program start with the file up to the first painted picture in
//   at most 1.15 x a fresh process decoding the same file with libjpeg-turbo into an RGB
//   buffer (24 and 100 MP).
#include "bench_support.h"
#include "canvas/graphics_view.h"
#include "io/document_manager.h"
#include "io/project_file.h"
#include "io/project_json.h"
#include "model/image_load.h"
#include "model/models.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

using namespace orvane;
using bench::Content;

constexpr int ROUNDS = 5;

struct Run
{
    double seconds = 0;
    double peak_bytes = 0; // the child's largest resident size
};

// Runs the program (through /bin/sh when `shell` is set) and waits for it.
Run run(const QStringList &args)
{
    std::vector<std::string> owned;
    for (const QString &a : args)
        owned.push_back(a.toStdString());
    std::vector<char *> argv;
    for (std::string &s : owned)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(2);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Run r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.peak_bytes = double(usage.ru_maxrss) * 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(args.join(QLatin1Char(' '))));
        std::exit(2);
    }
    return r;
}

QStringList shell(const QString &command)
{
    return { QStringLiteral("/bin/sh"), QStringLiteral("-c"), command };
}

QString orvane()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/orvane");
}

QStringList export_args(const QString &in, const QString &out)
{
    return { orvane(), QStringLiteral("--export"), out, in };
}

// Alternates A and B, ROUNDS times each, a fresh process every time.
bench::Alternation alternate(const QStringList &a, const QStringList &b)
{
    return bench::alternate(
      ROUNDS, [&] { run(a); }, [&] { run(b); });
}

struct Files
{
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
};

QString write_jpeg_file(const Files &files, const QString &name, const QImage &image)
{
    const QString path = files.path(name);
    QImageWriter writer(path, "jpeg");
    writer.setQuality(95);
    writer.setOptimizedWrite(true);
    writer.write(image);
    return path;
}

QString write_png_file(const Files &files, const QString &name, const QImage &image)
{
    const QString path = files.path(name);
    QImageWriter writer(path, "png");
    writer.setQuality(90); // quick: only the pixels matter here
    writer.write(image);
    return path;
}

// The photo as the JPEG file a user opens, and the pixels that file decodes to.
struct JpegPhoto
{
    QString jpeg;
    QImage decoded;
};
JpegPhoto jpeg_photo(const Files &files, int megapixels)
{
    configure_image_limits(); // as the program does: 100 MP photos open
    JpegPhoto p;
    p.jpeg = write_jpeg_file(files,
                             QStringLiteral("foto%1.jpg").arg(megapixels),
                             bench::photo(Content::Photo, megapixels));
    p.decoded = QImage(p.jpeg).convertToFormat(QImage::Format_RGB888);
    return p;
}

qint64 file_size(const QString &path)
{
    return QFileInfo(path).size();
}

void BM_PngExportAgainstImageMagick(benchmark::State &bs)
{
    const Content content = Content(bs.range(0));
    const int megapixels = int(bs.range(1));
    Files files;
    const QString in =
      write_png_file(files, QStringLiteral("in.png"), bench::photo(content, megapixels));
    const QString ours = files.path(QStringLiteral("ours.png"));
    const QString theirs = files.path(QStringLiteral("convert.png"));
    bench::Alternation ab;
    for (auto _ : bs) {
        ab = alternate(export_args(in, ours), { QStringLiteral("convert"), in, theirs });
        bs.SetIterationTime(ab.median_a());
    }
    const double size = double(file_size(ours)) / double(file_size(theirs));
    bs.counters["size_x_convert"] = size;
    const std::string what =
      std::string(bench::content_name(content)) +
      (megapixels ? ", " + std::to_string(megapixels) + " MP" : std::string(", 2560x1440"));
    bench::report_goal(
      "1 png", "export time, " + what, ab.ratio_median(), ab.ratio_min(), 0.5, "x convert");
    bench::report_goal("1 png",
                       "file size, " + what,
                       size,
                       std::numeric_limits<double>::quiet_NaN(),
                       1.0,
                       "x convert");
}
BENCHMARK(BM_PngExportAgainstImageMagick)
  ->Args({ int(Content::Photo), 24 })
  ->Args({ int(Content::Screenshot), 0 })
  ->ArgNames({ "content", "MP" })
  ->Iterations(1)
  ->UseManualTime()
  ->Unit(benchmark::kMillisecond);

// The PDF of an untouched JPEG (its bytes embedded) and of the same pixels from a PNG
// (lossless), against decoding the JPEG and deflating its pixels.
void BM_PdfExportAgainstDjpegGzip(benchmark::State &bs)
{
    const bool lossless = bs.range(0) != 0;
    const int megapixels = int(bs.range(1));
    Files files;
    const JpegPhoto photo = jpeg_photo(files, megapixels);
    const QString in =
      lossless ? write_png_file(files, QStringLiteral("foto.png"), photo.decoded) : photo.jpeg;
    const QString out = files.path(QStringLiteral("seite.pdf"));
    const QStringList floor =
      shell(QStringLiteral("djpeg '%1' | gzip -6 > '%2'").arg(photo.jpeg, files.path("raw.gz")));
    bench::Alternation ab;
    for (auto _ : bs) {
        ab = alternate(export_args(in, out), floor);
        bs.SetIterationTime(ab.median_a());
    }
    bs.counters["pdf_x_jpeg"] = double(file_size(out)) / double(file_size(photo.jpeg));
    const std::string what = std::string(lossless ? "lossless (png source)" : "jpeg as it is") +
                             ", " + std::to_string(megapixels) + " MP";
    bench::report_goal("2 pdf",
                       "export time, " + what,
                       ab.ratio_median(),
                       ab.ratio_min(),
                       lossless ? 1.2 : 0.3,
                       "x djpeg|gzip");
}
BENCHMARK(BM_PdfExportAgainstDjpegGzip)
  ->Args({ 0, 24 })
  ->Args({ 1, 24 })
  ->ArgNames({ "lossless", "MP" })
  ->Iterations(1)
  ->UseManualTime()
  ->Unit(benchmark::kMillisecond);

// A project of the photo (its JPEG file as the image member) with the markups.
QString project_file(const Files &files, const JpegPhoto &photo, int markups)
{
    std::vector<ObjectPtr> objects;
    for (const QVariantMap &m : bench::mixed_markups(photo.decoded.size(), markups, 3))
        objects.push_back(create_object(m.value("type").toString(), m));
    QFile f(photo.jpeg);
    f.open(QIODevice::ReadOnly);
    const QByteArray image = f.readAll();
    const QString path = files.path(QStringLiteral("projekt%1.orvane").arg(markups));
    write_project_file(
      path,
      write_project(document_json(objects, 1, image_member_name(image), photo.decoded.size()),
                    image,
                    QImage()));
    return path;
}

// The document side of a PDF export without a window: the canvas view lends its scene.
class CanvasHost : public DocumentHost
{
public:
    explicit CanvasHost(ProjectState &state)
      : view(state)
    {}
    QWidget *dialog_parent() override { return nullptr; }
    QFont get_font(int size) override
    {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(size);
        return font;
    }
    QGraphicsScene *scene() override { return view.scene(); }
    QGraphicsItem *border_item() override { return view.border_item(); }
    QWidget *focus_widget() override { return nullptr; }
    QGraphicsItem *picture_item() override { return view.bg_item(); }
    PhotoGraphicsView view;
};

class SaveTo : public DocumentDialogs
{
public:
    explicit SaveTo(QString path)
      : path(std::move(path))
    {}
    QString get_open_file_name(QWidget *, const QString &, const QString &) override { return {}; }
    SaveFileChoice get_save_file_name(QWidget *, const QString &, const QString &) override
    {
        return { path, {} };
    }
    void show_message(QWidget *, MessageKind kind, const QString &, const QString &text) override
    {
        if (kind == MessageKind::Critical)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    QString path;
};

// Peak memory the PDF export adds to the open document, against the RGB picture: an untouched
// JPEG (its bytes embedded), the same photo with 30 markups (blur regions drawn into it, a
// JPEG again) and the same pixels without a file behind them (lossless).
void BM_PdfExportMemory(benchmark::State &bs)
{
    const int megapixels = int(bs.range(0));
    Files files;
    const JpegPhoto photo = jpeg_photo(files, megapixels);
    const QString out = files.path(QStringLiteral("seite.pdf"));
    struct Case
    {
        const char *what;
        bool file;
        int markups;
    };
    const Case cases[] = { { "jpeg as it is", true, 0 },
                           { "jpeg + 30 markups", true, 30 },
                           { "lossless", false, 30 } };
    const double rgb = double(photo.decoded.sizeInBytes());
    for (auto _ : bs) {
        for (const Case &c : cases) {
            ProjectState state;
            CanvasHost host(state);
            if (c.file)
                state.load_image(photo.jpeg);
            else
                state.load_image_from_memory(photo.decoded, QStringLiteral("Foto"));
            for (const QVariantMap &m : bench::mixed_markups(photo.decoded.size(), c.markups, 3))
                state.add_object(create_object(m.value("type").toString(), m));
            DocumentManager manager(state, host, std::make_unique<SaveTo>(out));
            const double peak = bench::peak_extra_bytes([&] { manager.save_pdf(); }) / rgb;
            bench::report_goal("2 pdf",
                               std::string("peak memory, ") + c.what + ", " +
                                 std::to_string(megapixels) + " MP, one run",
                               peak,
                               std::numeric_limits<double>::quiet_NaN(),
                               1.3,
                               "x RGB");
        }
    }
}
BENCHMARK(BM_PdfExportMemory)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_JpegExportAgainstDjpegCjpeg(benchmark::State &bs)
{
    const int markups = int(bs.range(0));
    const int megapixels = int(bs.range(1));
    Files files;
    const JpegPhoto photo = jpeg_photo(files, megapixels);
    const QString project = project_file(files, photo, markups);
    const QString out = files.path(QStringLiteral("export.jpg"));
    const QStringList floor =
      shell(QStringLiteral("djpeg '%1' | cjpeg -quality 95 -optimize > '%2'")
              .arg(photo.jpeg, files.path("floor.jpg")));
    bench::Alternation ab;
    for (auto _ : bs) {
        ab = alternate(export_args(project, out), floor);
        bs.SetIterationTime(ab.median_a());
    }
    bench::report_goal("3 export",
                       "jpg, " + std::to_string(markups) + " markups, " +
                         std::to_string(megapixels) + " MP",
                       ab.ratio_median(),
                       ab.ratio_min(),
                       markups >= 300 ? 1.3 : 1.0,
                       "x djpeg|cjpeg");
}
BENCHMARK(BM_JpegExportAgainstDjpegCjpeg)
  ->Args({ 1, 24 })
  ->Args({ 30, 24 })
  ->Args({ 300, 24 })
  ->Args({ 1, 100 })
  ->Args({ 30, 100 })
  ->Args({ 300, 100 })
  ->ArgNames({ "markups", "MP" })
  ->Iterations(1)
  ->UseManualTime()
  ->Unit(benchmark::kMillisecond);

// The fixed cost of the program: a 16 x 16 PNG exported, against ImageMagick doing the same.
void BM_TinyExport(benchmark::State &bs)
{
    Files files;
    QImage tiny(16, 16, QImage::Format_RGB888);
    tiny.fill(Qt::red);
    const QString in = write_png_file(files, QStringLiteral("klein.png"), tiny);
    const QString out = files.path(QStringLiteral("aus.png"));
    bench::Alternation ab;
    for (auto _ : bs) {
        ab =
          alternate(export_args(in, out), { QStringLiteral("convert"), in, files.path("c.png") });
        bs.SetIterationTime(ab.median_a());
    }
    bench::report_goal(
      "3 fixed cost", "16x16 png export", ab.median_a() * 1e3, ab.min_a() * 1e3, 50, "ms");
    bs.counters["convert_ms"] = ab.median_b() * 1e3;
}
BENCHMARK(BM_TinyExport)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A fresh start of the window with the photo, up to its first painted picture (the probe
// next to this program), against a fresh libjpeg-turbo decode of the file into an RGB buffer
// (jpeg_decode_probe; `djpeg` writes each row out and never holds the picture, so the memory
// a viewer needs would not be in its time).
void BM_OpenToFirstPicture(benchmark::State &bs)
{
    const int megapixels = int(bs.range(0));
    Files files;
    const QString path = files.path(QStringLiteral("foto.jpg"));
    {
        QImageWriter writer(path, "jpeg");
        writer.setQuality(92);
        writer.write(bench::photo(Content::Photo, megapixels));
    }
    const QString probe = QCoreApplication::applicationDirPath() + "/orvane_open_probe";
    bench::Alternation ab;
    for (auto _ : bs) {
        ab = alternate({ probe, path },
                       { QCoreApplication::applicationDirPath() + "/jpeg_decode_probe", path });
        bs.SetIterationTime(ab.median_a());
    }
    bs.counters["decode_ms"] = ab.median_b() * 1e3;
    bench::report_goal("2 open",
                       "fresh start to first picture, " + std::to_string(megapixels) + " MP",
                       ab.ratio_median(),
                       ab.ratio_min(),
                       1.15,
                       "x libjpeg");
}
BENCHMARK(BM_OpenToFirstPicture)
  ->Arg(24)
  ->Arg(100)
  ->Iterations(1)
  ->UseManualTime()
  ->Unit(benchmark::kMillisecond);

} // namespace
