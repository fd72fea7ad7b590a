// Writes the seed corpora of the harnesses: the kinds of image the load tests build (every
// PNG flavour, baseline, progressive and EXIF-turned JPEGs, eXIf and colour-keyed PNGs, cut
// copies), the program's own symbol catalog and symbol pictures with a few variants.
// Usage: fuzz_seeds <resources dir> <output dir>
#include "image_bytes.h"
#include "io/project_file.h"
#include "model/kinds.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

#include <cstdio>

using namespace orvane::test_bytes;

namespace {

QString g_out;

void seed(const char *harness, const QByteArray &bytes)
{
    const QString dir = g_out + QLatin1Char('/') + QLatin1String(harness);
    QDir().mkpath(dir);
    QFile f(dir + QLatin1Char('/') +
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

QByteArray encode(const QImage &img, const char *format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, format);
    w.setQuality(90);
    w.setProgressiveScanWrite(progressive);
    w.write(img);
    return bytes;
}

QImage busy(int w, int h, QImage::Format format)
{
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(
              x, y, QColor((x * 37) % 256, (y * 53) % 256, (x * y) % 256, (x + y) % 256));
    return img.convertToFormat(format);
}

void image_seeds()
{
    const char *h = "image_load_fuzzer";
    for (QImage::Format f : { QImage::Format_RGB888,
                              QImage::Format_ARGB32,
                              QImage::Format_RGBA64,
                              QImage::Format_Grayscale8,
                              QImage::Format_Grayscale16,
                              QImage::Format_Mono })
        seed(h, encode(busy(24, 16, f), "png"));
    QImage palette(8, 8, QImage::Format_Indexed8);
    palette.setColorTable({ qRgba(1, 2, 3, 0), qRgb(250, 128, 7), qRgba(9, 9, 200, 90) });
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            palette.setPixel(x, y, (x + y) % 3);
    seed(h, encode(palette, "png"));

    const QByteArray jpeg = encode(busy(40, 24, QImage::Format_RGB888), "jpeg");
    const QByteArray progressive = encode(busy(40, 24, QImage::Format_RGB888), "jpeg", true);
    seed(h, jpeg);
    seed(h, progressive);
    seed(h, encode(busy(16, 16, QImage::Format_Grayscale8), "jpeg"));
    seed(h, jpeg.left(jpeg.size() / 2));
    seed(h, progressive.left(progressive.size() * 2 / 3));

    // APP1 Exif right after SOI; eXIf right after IHDR.
    const QByteArray payload = QByteArray("Exif\0\0", 6) + exif_tiff(6);
    const QByteArray app1 = QByteArray("\xff\xe1", 2) + char((payload.size() + 2) >> 8) +
                            char((payload.size() + 2) & 0xff) + payload;
    seed(h, jpeg.left(2) + app1 + jpeg.mid(2));
    const QByteArray png = encode(busy(12, 8, QImage::Format_RGB888), "png");
    seed(h, png.left(33) + png_chunk("eXIf", exif_tiff(5)) + png.mid(33));

    // Formats that must be refused by their bytes, among them the MNG whose header made its
    // decoder allocate gigabytes.
    const QByteArray ihdr_big =
      png_chunk("IHDR", be32(30000) + be32(30000) + QByteArray("\x08\x02\0\0\0", 5));
    seed(h,
         QByteArray("\x8aMNG\r\n\x1a\n", 8) +
           png_chunk("MHDR", be32(30000) + be32(30000) + be32(1) + QByteArray(12, '\0') + be32(1)) +
           ihdr_big + png_chunk("IEND", {}) + png_chunk("MEND", {}));
    seed(h,
         QByteArray("GIF89a\x01\0\x01\0\x80\0\0\xff\xff\xff\0\0\0,\0\0\0\0\x01\0\x01\0\0"
                    "\x02\x02D\x01\0;",
                    35));
    seed(h, encode(busy(4, 4, QImage::Format_RGB888), "bmp"));
    seed(h, encode(busy(4, 4, QImage::Format_RGB888), "ppm"));
    seed(h, QByteArray("II\x2a\0\x08\0\0\0", 8));
    seed(h, QByteArray("RIFF\x1a\0\0\0WEBPVP8L", 16));
    seed(h, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"/>");
    // A PNG header that claims more pixels than the cap.
    seed(h, QByteArray("\x89PNG\r\n\x1a\n", 8) + ihdr_big + png_chunk("IEND", {}));

    // Grey 8 bit, two pixels, the first one keyed transparent.
    const char tail[5] = { 8, 0, 0, 0, 0 };
    seed(h,
         QByteArray("\x89PNG\r\n\x1a\n", 8) +
           png_chunk("IHDR", be32(2) + be32(1) + QByteArray(tail, 5)) +
           png_chunk("tRNS", QByteArray("\0\x64", 2)) +
           png_chunk("IDAT", qCompress(QByteArray("\0\x64\xc8", 3)).mid(4)) +
           png_chunk("IEND", {}));
}

void catalog_seeds(const QString &resources)
{
    const char *h = "symbol_catalog_fuzzer";
    QFile catalog(resources + QStringLiteral("/icons/symbols.json"));
    if (catalog.open(QIODevice::ReadOnly))
        seed(h, catalog.readAll());
    seed(
      h,
      R"({"free":[{"id":"check","label":"Haken","category":"Allgemein"},)"
      R"({"id":"broken","label":"Kaputt"}],"extended":[{"id":"x","label":"Y","category":"Z"}]})");
    seed(h, R"({"free":[{"id":"check","label":"Haken"},{"id":3}]})");
    seed(h, R"({"extended":{"id":"check"}})");
    seed(h, "[1,2,3]");
}

void svg_seeds(const QString &resources)
{
    const char *h = "symbol_svg_fuzzer";
    const QDir dir(resources + QStringLiteral("/icons/symbols"));
    int n = 0;
    for (const QString &name :
         dir.entryList({ QStringLiteral("*.svg") }, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Colour, turn and size bytes in front of the document.
        const char params[3] = { char(n % 6), char(n % 8), char(20 + n * 7 % 140) };
        seed(h, QByteArray(params, 3) + f.readAll());
        ++n;
    }
}

// Projects as the program writes them: a few objects of every kind over a JPEG and over a
// PNG, with and without a preview, and one empty document.
void project_seeds()
{
    const char *h = "project_file_fuzzer";
    for (const char *format : { "jpeg", "png" }) {
        orvane::ProjectState state;
        state.load_image_from_memory(encode(busy(30, 20, QImage::Format_RGB888), format),
                                     QStringLiteral("Seed"));
        for (const orvane::KindInfo &kind : orvane::kind_list())
            state.add_object(kind.make());
        const QByteArray image = orvane::project_image(state).encoded();
        const QByteArray doc =
          orvane::project_document_json(state.objects, 3, orvane::project_image(state));
        // Mode byte: odd for a whole archive, even for document.json alone.
        seed(h, "\x01" + orvane::write_project(doc, image, QImage()));
        seed(h, "\x01" + orvane::write_project(doc, image, state.original_image.scaled(16, 11)));
        seed(h, QByteArray(1, '\0') + doc);
    }
    const QByteArray png = encode(busy(12, 12, QImage::Format_RGB888), "png");
    seed(h,
         orvane::write_project(
           orvane::document_json({}, 1, orvane::image_member_name(png), QSize(12, 12)),
           png,
           QImage()));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds <resources dir> <output dir>\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[2]);
    const QString resources = QString::fromLocal8Bit(argv[1]);
    image_seeds();
    catalog_seeds(resources);
    svg_seeds(resources);
    project_seeds();
    return 0;
}
