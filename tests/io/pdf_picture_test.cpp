/*
 * Exports documents through save_pdf() and takes the result apart with the poppler tools, to check
 * which bytes and pixels of a picture end up in the PDF. Helpers make a JPEG with four coloured
 * quadrants and an optional Exif turn, and the tests load, crop, mark or place such pictures. Each
 * export goes through export_pdf(), which also checks the message kind and the cross-reference
 * table. The file is then read back as a list of images, as extracted images or as a page raster.
 * The raster and the re-encoded pixels are compared with the loaded picture or with what
 * RenderEngine draws.
 */
#include "image_bytes.h"
#include "io_fixture.h"

#include "canvas/graphics_view.h"
#include "canvas/picture_item.h"
#include "model/picture_store.h"
#include "render/render_engine.h"

#include <QBuffer>
#include <QImageWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace orvane;
using namespace orvane::testing;

namespace {

QString run_poppler(const char *name, const QStringList &args)
{
    // The EXPECT_ form is needed in this helper because it returns a value, and a fatal ASSERT_
    // compiles only in a void function. A missing program is therefore recorded as a failure while
    // the caller runs on.
    const QString tool = QStandardPaths::findExecutable(QString::fromLatin1(name));
    EXPECT_FALSE(tool.isEmpty()) << name << " (poppler-utils) is not installed";
    QProcess p;
    p.start(tool, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The message operands above are evaluated only when their check fails, so after a clean exit
    // the error output is still unread here. A tool can exit with 0 and yet report a syntax error,
    // hence the search in the text.
    const QByteArray errors = p.readAllStandardError();
    EXPECT_FALSE(errors.contains("Syntax Error")) << errors.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Four quadrants of their own colour, so a wrong turn or mirror shows.
QImage quadrants(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    const QColor colors[4] = {
        QColor(220, 30, 30), QColor(30, 200, 40), QColor(30, 40, 210), QColor(230, 220, 40)
    };
    // The two comparisons form the index 0 to 3: red top left, green top right, blue bottom left,
    // yellow bottom right. For 200 x 120, the pixel (150, 20) gives 1 + 2 * 0 = 1, green.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(x, y, colors[(x >= w / 2) + 2 * (y >= h / 2)]);
    return img;
}

// A JPEG of the image, with an Exif orientation tag when `orientation` is not 0.
QByteArray jpeg_bytes(const QImage &image, quint16 orientation)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    EXPECT_TRUE(writer.write(image));
    if (orientation == 0)
        return bytes;
    // The length is passed explicitly because the identifier ends in two NUL bytes, which a plain
    // C string conversion would cut off.
    const QByteArray app1 = QByteArray("Exif\0\0", 6) + test_bytes::exif_tiff(orientation);
    QByteArray segment("\xff\xe1", 2);
    // The segment length is big-endian and counts its own two bytes but not the marker. An app1 of
    // 300 bytes gives 302, written as 01 2E.
    segment.append(char((app1.size() + 2) >> 8));
    segment.append(char((app1.size() + 2) & 0xff));
    // The first two bytes are the JPEG start marker, which has to stay in front, so the Exif
    // segment goes directly behind it.
    return bytes.left(2) + segment + app1 + bytes.mid(2);
}

// Every cross-reference entry points at its object, and startxref at the table.
void expect_sound_cross_references(const QByteArray &pdf)
{
    // The search runs from the end because the closing entry is the one that counts. A failed
    // ASSERT_ leaves only this helper, and the calling test goes on.
    const qsizetype startxref = pdf.lastIndexOf("startxref\n");
    ASSERT_GT(startxref, 0);
    // "startxref\n" is 10 bytes long, so the decimal offset begins right behind it and ends at the
    // next newline.
    const qsizetype table = pdf.mid(startxref + 10, 20).split('\n').value(0).trimmed().toLongLong();
    ASSERT_TRUE(pdf.mid(table).startsWith("xref\n0 "));
    const QList<QByteArray> lines = pdf.mid(table, startxref - table).split('\n');
    // The second line reads "0 N", where N includes the free entry 0. That is why the loop starts
    // at 1 and stops before N.
    const int count = lines.value(1).split(' ').value(1).toInt();
    ASSERT_GT(count, 2);
    for (int i = 1; i < count; ++i) {
        const qsizetype at = lines.value(2 + i).left(10).toLongLong();
        EXPECT_TRUE(pdf.mid(at).startsWith(QByteArray::number(i) + " 0 obj\n")) << "object " << i;
    }
}

// The kind ("image" for Flate, "jpeg") and size of each image that pdfimages finds.
QStringList image_kinds(const QString &pdf)
{
    QStringList kinds;
    const QString list = run_poppler("pdfimages", { QStringLiteral("-list"), pdf });
    // The first two rows are the column titles and a dashed line. In the rest, columns 3, 4 and 8
    // hold width, height and encoding.
    for (const QString &row : list.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2)) {
        const QStringList cols = row.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (cols.size() >= 10)
            kinds << cols[3] + QLatin1Char('x') + cols[4] + QLatin1Char(' ') + cols[8];
    }
    return kinds;
}

class PdfPictureTest : public DocumentTest
{
protected:
    // The scene as the canvas holds it: the picture item under the markups.
    void show_picture()
    {
        host.stub_scene.setSceneRect(QRectF(QPointF(0, 0), QSizeF(state.original_image.size())));
        host.picture = host.stub_scene.addPixmap(QPixmap::fromImage(state.original_image));
        host.picture->setZValue(-1);
    }

    // Writes to the same name each time, so a second export in one test replaces the first.
    QString export_pdf()
    {
        const QString pdf = path(QStringLiteral("seite.pdf"));
        dialogs->save_answer = { pdf, QStringLiteral("PDF Dokument (*.pdf)") };
        manager->save_pdf();
        EXPECT_EQ(only_message().kind, MessageKind::Information);
        expect_sound_cross_references(read_file(pdf));
        return pdf;
    }

    QImage rasterised(const QString &pdf)
    {
        // With -singlefile the tool appends only ".png" to the prefix, without a page number. At
        // 300 dpi one raster pixel stands for one picture pixel, so coordinates can be compared
        // directly.
        const QString prefix = path(QStringLiteral("page"));
        run_poppler("pdftoppm",
                    { QStringLiteral("-png"),
                      QStringLiteral("-r"),
                      QStringLiteral("300"),
                      QStringLiteral("-singlefile"),
                      pdf,
                      prefix });
        return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB888);
    }

    QByteArray extracted_jpeg(const QString &pdf)
    {
        // With -j a JPEG stream is written out as it is stored, which makes a byte comparison with
        // the loaded file meaningful. Number 000 is the first image in the document.
        run_poppler("pdfimages", { QStringLiteral("-j"), pdf, path(QStringLiteral("img")) });
        return read_file(path(QStringLiteral("img-000.jpg")));
    }
};

} // namespace

TEST_F(PdfPictureTest, UntouchedJpegIsEmbeddedAsLoadedAndStoodUpByThePage)
{
    // Stored 200 x 120, tagged "turn 90 degrees clockwise": shown 120 x 200.
    const QImage stored = quadrants(200, 120);
    const QByteArray file = jpeg_bytes(stored, 6);
    ASSERT_TRUE(write_file(path(QStringLiteral("foto.jpg")), file));
    state.load_image(path(QStringLiteral("foto.jpg")));
    ASSERT_EQ(state.original_image.size(), QSize(120, 200));
    // A vector markup leaves the picture untouched.
    state.add_object(create_object(QStringLiteral("arrow"),
                                   { { "x1", 10 }, { "y1", 10 }, { "x2", 100 }, { "y2", 150 } }));
    show_picture();

    const QString pdf = export_pdf();
    // The PDF reports the stored 200 x 120 and not the shown 120 x 200, so the turn has to come
    // from the page and not from new pixels.
    EXPECT_EQ(image_kinds(pdf), QStringList{ QStringLiteral("200x120 jpeg") });
    EXPECT_TRUE(extracted_jpeg(pdf) == file) << "the loaded file's bytes, unchanged";

    // 120 px at 300 dpi are 28.8 pt. A page rounded to 29 pt comes back about 120.8 px wide, which
    // is why the sizes need not match exactly.
    const QImage page = rasterised(pdf);
    // The page's size is rounded to whole points.
    ASSERT_LE(std::abs(page.width() - 120) + std::abs(page.height() - 200), 2);
    const QImage upright = state.original_image;
    // Each point lies 15 px from two edges, well inside one quadrant, so blurred JPEG borders do
    // not matter. Turned clockwise, the quadrants read blue, red, yellow, green from the top left,
    // row by row.
    for (const QPoint p : { QPoint(15, 15), QPoint(105, 15), QPoint(15, 185), QPoint(105, 185) }) {
        const QColor a = page.pixelColor(p), b = upright.pixelColor(p);
        EXPECT_LE(std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                    std::abs(a.blue() - b.blue()),
                  30)
          << p.x() << "," << p.y();
    }
}

TEST_F(PdfPictureTest, TouchedPicturesAreEncodedAgainFromTheirPixels)
{
    struct Case
    {
        const char *what;
        bool jpeg;
        bool crop;
        const char *pass; // kind of a pixel pass, or none
        const char *kind; // what pdfimages reports
    };
    const Case cases[] = {
        { "jpeg under a blur", true, false, "blur", "jpeg" },
        { "cropped jpeg", true, true, nullptr, "jpeg" },
        { "png under a redaction", false, false, "redaction", "image" },
        { "png as it is", false, false, nullptr, "image" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // clear() deletes the item of the previous case, so show_picture() must set host.picture
        // anew before the next export.
        host.stub_scene.clear();
        const QImage picture = test_picture(240, 160);
        const QString file = path(QLatin1String(c.jpeg ? "bild.jpg" : "bild.png"));
        if (c.jpeg)
            ASSERT_TRUE(write_file(file, jpeg_bytes(picture, 0)));
        else
            ASSERT_TRUE(picture.save(file, "png"));
        state.load_image(file);
        if (c.crop)
            state.apply_crop(10, 20, 210, 150);
        if (c.pass)
            state.add_object(create_object(
              QLatin1String(c.pass), { { "x1", 30 }, { "y1", 30 }, { "x2", 120 }, { "y2", 90 } }));
        // Has to follow the loading and cropping, since it takes the scene's size and pixmap from
        // the picture as it is then.
        show_picture();
        // export_pdf() looks at a single message, so the one from the previous case has to go
        // first.
        dialogs->messages.clear();
        const QString pdf = export_pdf();
        const QSize size = state.original_image.size();
        EXPECT_EQ(image_kinds(pdf),
                  QStringList{ QStringLiteral("%1x%2 %3")
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(QLatin1String(c.kind)) });
        // The reference is the picture with its pixel passes drawn in by the render engine.
        const QImage expected =
          RenderEngine(nullptr).draw_all_objects(state.original_image, picture_markups(state));
        if (c.jpeg) {
            EXPECT_FALSE(extracted_jpeg(pdf) == read_file(file));
            const QImage stored =
              QImage::fromData(extracted_jpeg(pdf), "JPEG").convertToFormat(QImage::Format_RGB888);
            ASSERT_EQ(stored.size(), size);
            // JPEG is lossy, so grey values may differ by 6. The point (70, 60) lies inside the
            // pass box of 30 to 120 by 30 to 90, the other two outside it.
            for (const QPoint p : { QPoint(5, 5), QPoint(70, 60), QPoint(190, 120) })
                EXPECT_LE(std::abs(qGray(stored.pixel(p)) - qGray(expected.pixel(p))), 6);
        } else {
            run_poppler("pdfimages", { QStringLiteral("-png"), pdf, path(QStringLiteral("img")) });
            const QImage stored =
              QImage(path(QStringLiteral("img-000.png"))).convertToFormat(QImage::Format_RGB888);
            EXPECT_EQ(stored, expected) << "lossless: the picture's pixels exactly";
        }
    }
}

TEST_F(PdfPictureTest, PlacedJpegGoesIntoThePageAsItsFileOnceForEveryCopy)
{
    // Stored 80 x 48, tagged "turn 90 degrees clockwise": placed upright at 48 x 80.
    const QByteArray file = jpeg_bytes(quadrants(80, 48), 6);
    const PicturePtr picture = picture_from_bytes(file);
    ASSERT_EQ(picture->image.size(), QSize(48, 80));
    ASSERT_TRUE(test_picture(240, 200).save(path(QStringLiteral("bild.png"))));
    state.load_image(path(QStringLiteral("bild.png")));
    // Both boxes are twice the picture's size: 96 x 160 for the upright 48 x 80, and 160 x 96 for
    // the copy with a quarter turn. They overlap from (60, 90) on.
    const QRect boxes[] = { QRect(20, 20, 96, 160), QRect(60, 90, 160, 96) };
    for (int turns = 0; turns < 2; ++turns) {
        const QRect &b = boxes[turns];
        // The far corner is left plus width, 20 + 96 = 116, because QRect::right() would give 115.
        state.add_object(create_object(QStringLiteral("picture"),
                                       { { "x1", b.left() },
                                         { "y1", b.top() },
                                         { "x2", b.left() + b.width() },
                                         { "y2", b.top() + b.height() },
                                         { "picture", picture->key },
                                         { "turns", turns } }));
    }
    // The host holds plain pointers into this view, so the view has to live until the export is
    // done.
    PhotoGraphicsView view(state);
    host.canvas_scene = view.scene();
    host.picture = view.bg_item();
    host.border = view.border_item();

    const QString pdf = export_pdf();
    // pdfimages lists each time an image is drawn.
    EXPECT_EQ(image_kinds(pdf),
              (QStringList{ QStringLiteral("240x200 image"),
                            QStringLiteral("80x48 jpeg"),
                            QStringLiteral("80x48 jpeg") }));
    const QByteArray bytes = read_file(pdf);
    // A plain byte search works only if the JPEG stream sits in the PDF without a further
    // encoding. The second search starts one byte later to find a repeated copy.
    const qsizetype at = bytes.indexOf(file);
    EXPECT_GE(at, 0) << "the file's bytes, unchanged";
    EXPECT_LT(bytes.indexOf(file, at + 1), 0) << "once for both records";

    // Stood up by the page as in the image output, each copy in its box and turn.
    QList<QVariantMap> maps;
    for (const ObjectPtr &o : state.objects)
        maps.push_back(o->to_field_map());
    const QImage expected = RenderEngine(nullptr).draw_all_objects(state.original_image, maps);
    const QImage page = rasterised(pdf);
    ASSERT_EQ(page.size(), expected.size());
    for (const QRect &b : boxes)
        for (const QPoint q : { QPoint(1, 1), QPoint(3, 1), QPoint(1, 3), QPoint(3, 3) }) {
            // One and three quarters of each side hit the middle of the four quadrants. For the
            // first box, q = (1, 1) gives (20 + 24, 20 + 40) = (44, 60).
            const QPoint p(b.left() + b.width() * q.x() / 4, b.top() + b.height() * q.y() / 4);
            // This drops just (92, 140), the lower right sample of the first box, where the later
            // record is drawn on top.
            if (boxes[1].contains(p) && b != boxes[1])
                continue; // under the second copy
            const QColor a = page.pixelColor(p), e = expected.pixelColor(p);
            EXPECT_LE(std::abs(a.red() - e.red()) + std::abs(a.green() - e.green()) +
                        std::abs(a.blue() - e.blue()),
                      30)
              << p.x() << "," << p.y();
        }
}
