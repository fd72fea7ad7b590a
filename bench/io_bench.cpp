// Saving real photos through the document manager, as the user's "save" does. Goals:
// peak extra memory of a JPEG or PNG save with 300 markups <= 1.3 x the RGB image; a save
// with 30 markups <= 1.1 x the encode alone. (PNG size and time are measured against
// ImageMagick in process_bench.) Also the
// clipboard round trip of a 50-megapixel photo, and the row-fed JPEG writer against Qt's.
#include "bench_support.h"
#include "codec/row_source.h"
#include "io/document_manager.h"

#include <benchmark/benchmark.h>

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

using namespace orvane;
using bench::Content;

constexpr int ROUNDS = 5;

// No window: the commands run without dialogs.
class QuietHost : public DocumentHost
{
public:
    QWidget *dialog_parent() override { return nullptr; }
    QFont get_font(int size) override
    {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(size);
        return font;
    }
    QGraphicsScene *scene() override { return nullptr; }
    QGraphicsItem *border_item() override { return nullptr; }
    QWidget *focus_widget() override { return nullptr; }
};

class QuietDialogs : public DocumentDialogs
{
public:
    explicit QuietDialogs(QString path)
      : path(std::move(path))
    {}
    QString get_open_file_name(QWidget *, const QString &, const QString &) override { return {}; }
    SaveFileChoice get_save_file_name(QWidget *, const QString &, const QString &) override
    {
        return { path, {} };
    }
    void show_message(QWidget *, MessageKind kind, const QString &, const QString &text) override
    {
        if (kind == MessageKind::Critical) {
            failed = true;
            std::fprintf(stderr, "%s\n", qPrintable(text));
        }
    }
    QString path;
    bool failed = false;
};

// A document with the photo and markups, saved by the document manager to `path`.
struct Document
{
    ProjectState state;
    QuietHost host;
    QuietDialogs *dialogs = nullptr;
    std::unique_ptr<DocumentManager> manager;

    Document(const QImage &image, int markups, const QString &path)
    {
        state.load_image_from_memory(image, QStringLiteral("Foto"));
        for (const QVariantMap &m : bench::mixed_markups(image.size(), markups, 3)) {
            QVariantMap fields = m;
            state.objects.push_back(create_object(m.value("type").toString(), fields));
        }
        auto d = std::make_unique<QuietDialogs>(path);
        dialogs = d.get();
        manager = std::make_unique<DocumentManager>(state, host, std::move(d));
    }
    void save() { manager->save_image(); }
};

void BM_PeakMemoryOfSave(benchmark::State &bs)
{
    const int megapixels = int(bs.range(0));
    const char *ending = bs.range(1) ? ".png" : ".jpg";
    QTemporaryDir dir;
    const QImage &image = bench::photo(Content::Photo, megapixels);
    Document doc(image, 300, dir.filePath(QStringLiteral("foto") + QLatin1String(ending)));
    std::vector<double> ratios;
    for (auto _ : bs) {
        for (int i = 0; i < 3; ++i)
            ratios.push_back(bench::peak_extra_bytes([&] { doc.save(); }) /
                             double(image.sizeInBytes()));
    }
    if (doc.dialogs->failed)
        bs.SkipWithError("the save failed");
    bs.counters["peak_x_rgb"] = bench::median(ratios);
    bench::report_goal("4 memory",
                       std::string(ending + 1) + " save, 300 markups, " +
                         std::to_string(megapixels) + " MP",
                       bench::median(ratios),
                       *std::min_element(ratios.begin(), ratios.end()),
                       1.3,
                       "x RGB");
}
BENCHMARK(BM_PeakMemoryOfSave)
  ->Args({ 100, 0 })
  ->Args({ 100, 1 })
  ->ArgNames({ "MP", "png" })
  ->Iterations(1)
  ->Unit(benchmark::kMillisecond);

void BM_SaveAgainstEncode(benchmark::State &bs)
{
    const int megapixels = int(bs.range(0));
    QTemporaryDir dir;
    const QImage &image = bench::photo(Content::Photo, megapixels);
    Document doc(image, 30, dir.filePath(QStringLiteral("markups.jpg")));
    const QString plain = dir.filePath(QStringLiteral("plain.jpg"));
    // The baseline is the encoder the save uses, on the plain photo (the rows exist already).
    bench::Alternation ab;
    for (auto _ : bs) {
        ab = bench::alternate(
          ROUNDS, [&] { doc.save(); }, [&] { write_image_file(ImageRows(image), plain); });
        bs.SetIterationTime(ab.median_a());
    }
    if (doc.dialogs->failed)
        bs.SkipWithError("the save failed");
    bs.counters["save_ms"] = ab.median_a() * 1e3;
    bs.counters["encode_ms"] = ab.median_b() * 1e3;
    bench::report_goal("6 save",
                       "jpg, 30 markups, " + std::to_string(megapixels) + " MP",
                       ab.ratio_median(),
                       ab.ratio_min(),
                       1.1,
                       "x encode");
}
BENCHMARK(BM_SaveAgainstEncode)
  ->Arg(24)
  ->Arg(100)
  ->Iterations(1)
  ->UseManualTime()
  ->Unit(benchmark::kMillisecond);

// The row-fed JPEG writer (strips in parallel, re-coded with the picture's tables) against
// Qt's encoder with the same settings, which writes the same bytes on one thread.
void BM_JpegEncoderAgainstQt(benchmark::State &bs)
{
    const QImage &image = bench::photo(Content::Photo, int(bs.range(0)));
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.jpg"));
    const QString qt = dir.filePath(QStringLiteral("qt.jpg"));
    bench::Alternation ab;
    for (auto _ : bs) {
        ab = bench::alternate(
          ROUNDS,
          [&] { write_image_file(ImageRows(image), ours); },
          [&] { write_image_file(image, qt); });
        bs.SetIterationTime(ab.median_a());
    }
    bs.counters["ours_ms"] = ab.median_a() * 1e3;
    bs.counters["qt_ms"] = ab.median_b() * 1e3;
    bs.counters["ratio"] = ab.ratio_median();
    QFile a(ours), b(qt);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll())
        bs.SkipWithError("the two encoders wrote different bytes");
}
BENCHMARK(BM_JpegEncoderAgainstQt)
  ->Arg(24)
  ->Arg(100)
  ->Iterations(1)
  ->UseManualTime()
  ->Unit(benchmark::kMillisecond);

// Copy to and paste from the clipboard, each passing the picture through PNG in memory.
void BM_ClipboardRoundTripOfLargePhoto(benchmark::State &bs)
{
    configure_image_limits(); // as after any image the program decoded itself
    Document doc(bench::photo(Content::Photo, 50), 0, QString());
    // The pasted picture opens as the new document, without asking.
    doc.manager->ask_picture_question = [] { return PictureAnswer::NewDocument; };
    for (auto _ : bs) {
        doc.manager->copy_image_to_clipboard();
        doc.manager->paste_image_from_clipboard();
    }
    if (doc.dialogs->failed || doc.state.image_path != QStringLiteral("Zwischenablage"))
        bs.SkipWithError("the round trip did not go through");
}
BENCHMARK(BM_ClipboardRoundTripOfLargePhoto)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
