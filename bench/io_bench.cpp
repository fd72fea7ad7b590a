// Saving a 50-megapixel photo: the whole write runs on the GUI thread, so its time is a freeze.
#include "io/document_manager.h"

#include <benchmark/benchmark.h>

#include <QClipboard>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QTemporaryDir>

namespace {

// 8700 x 5800 with smooth gradients and fine noise, so the encoders see photo-like data
// rather than a flat fill that compresses to nothing.
QImage photo_like()
{
    QImage img(8700, 5800, QImage::Format_RGB888);
    quint32 seed = 7;
    for (int y = 0; y < img.height(); ++y) {
        uchar *row = img.scanLine(y);
        for (int x = 0; x < img.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28) - 8;
            row[3 * x] = uchar(qBound(0, (x * 255) / img.width() + noise, 255));
            row[3 * x + 1] = uchar(qBound(0, (y * 255) / img.height() + noise, 255));
            row[3 * x + 2] = uchar(qBound(0, ((x + y) / 40) % 256 + noise, 255));
        }
    }
    return img;
}

void save_large_photo(benchmark::State &bs, const char *name)
{
    static const QImage photo = photo_like();
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(name));
    for (auto _ : bs)
        orvane::write_image_file(photo, path);
    bs.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
}

void BM_SaveLargePhotoAsPng(benchmark::State &bs)
{
    save_large_photo(bs, "foto.png");
}
BENCHMARK(BM_SaveLargePhotoAsPng)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_SaveLargePhotoAsJpeg(benchmark::State &bs)
{
    save_large_photo(bs, "foto.jpg");
}
BENCHMARK(BM_SaveLargePhotoAsJpeg)->Iterations(2)->Unit(benchmark::kMillisecond);

// No window: the commands run without dialogs and with the image as rendered output.
class QuietHost : public orvane::DocumentHost
{
public:
    QWidget *dialog_parent() override { return nullptr; }
    QFont get_font(int size) override
    {
        QFont font;
        font.setPixelSize(size);
        return font;
    }
    QGraphicsScene *scene() override { return nullptr; }
    QGraphicsItem *border_item() override { return nullptr; }
    QWidget *focus_widget() override { return nullptr; }
};

class QuietDialogs : public orvane::DocumentDialogs
{
public:
    QString get_open_file_name(QWidget *, const QString &, const QString &) override { return {}; }
    orvane::SaveFileChoice get_save_file_name(QWidget *, const QString &, const QString &) override
    {
        return {};
    }
    void show_message(QWidget *,
                      orvane::MessageKind kind,
                      const QString &,
                      const QString &) override
    {
        failed = failed || kind == orvane::MessageKind::Critical;
    }
    bool failed = false;
};

// Copy to and paste from the clipboard, each passing the picture through PNG in memory.
void BM_ClipboardRoundTripOfLargePhoto(benchmark::State &bs)
{
    orvane::configure_image_limits(); // as after any image the program decoded itself
    orvane::ProjectState state;
    state.load_image_from_memory(photo_like(), "Foto");
    QuietHost host;
    auto dialogs = std::make_unique<QuietDialogs>();
    QuietDialogs &seen = *dialogs;
    orvane::DocumentManager manager(
      state, host, std::move(dialogs), [](const QImage &image, const QList<QVariantMap> &) {
          return image;
      });
    for (auto _ : bs) {
        manager.copy_image_to_clipboard();
        manager.paste_image_from_clipboard();
    }
    if (seen.failed || state.image_path != QStringLiteral("Zwischenablage"))
        bs.SkipWithError("the round trip did not go through");
}
BENCHMARK(BM_ClipboardRoundTripOfLargePhoto)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
