// An export that renders and encodes while the project's photo is still being decoded writes
// the same bytes as an export of the fully decoded document, for every pass that reads the
// picture beyond its own rows; documents it cannot stream (turned, cropped, turned by Exif)
// are decoded whole first.
#include "codec/jpeg_decode.h"
#include "image_bytes.h"
#include "io/document_work.h"
#include "io/project_file.h"
#include "io_fixture.h"
#include "model/freehand_models.h"
#include "pictures.h"

#include <QBuffer>
#include <QImageWriter>

#include <cstring>

using namespace orvane;
using namespace orvane::testing;

namespace {

// Not a multiple of the band height, so the photo comes in many bands with a short last one.
constexpr int W = 240;
// 707 leaves 3 rows over when divided by 8 or by 16, so the last JPEG block row is only partly
// filled as well.
constexpr int H = 707;

// Encodes the test picture in memory at a fixed quality. The buffer writes straight into bytes,
// which is declared first and so outlives it.
QByteArray photo_jpeg(int w = W, int h = H)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(test_picture(w, h));
    return bytes;
}

// The same JPEG with an Exif block that turns it a quarter clockwise when shown.
QByteArray turned_by_exif(const QByteArray &jpeg)
{
    // The literal holds NUL bytes, so its length is given: without the 6, QByteArray would stop at
    // the first one and the block would lose its two padding bytes.
    const QByteArray tiff = QByteArray("Exif\0\0", 6) + test_bytes::exif_tiff(6);
    QByteArray segment("\xff\xe1", 2);
    // The segment length is big-endian and counts its own two bytes but not the marker. A block of
    // 300 bytes, for example, gives 302, written as 0x01 0x2e.
    segment.append(char((tiff.size() + 2) >> 8));
    segment.append(char((tiff.size() + 2) & 0xff));
    segment += tiff;
    // A JPEG starts with a two-byte marker that has to stay first, so the Exif segment goes in
    // right behind it.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

ObjectPtr object(const char *type, const QVariantMap &fields)
{
    return create_object(QString::fromLatin1(type), fields);
}

// Holds a function instead of finished objects, so the test gets new records for each document it
// writes and shares none between projects.
struct MarkupSet
{
    const char *what;
    std::function<std::vector<ObjectPtr>()> make;
};

// The set without markups has to stay first: the test keeps its JPEG as the unmarked picture and
// requires the JPEGs of the later sets to differ from it.
std::vector<MarkupSet> markup_sets()
{
    return {
        { "no markups", [] { return std::vector<ObjectPtr>{}; } },
        { "arrow and text",
          [] {
              return std::vector<ObjectPtr>{
                  object("arrow", { { "x1", 10 }, { "y1", 20 }, { "x2", 200 }, { "y2", 650 } }),
                  object("text", { { "x", 20 }, { "y", 300 }, { "text", "Hallo" }, { "size", 30 } })
              };
          } },
        // Regions over many bands, read whole by the first band they reach.
        { "blur regions over a redaction",
          [] {
              // The first blur covers rows 50 to 600 around the redaction at 100 to 500. The
              // second, at 400 to 700, overlaps both of them in rows 400 to 500, so the result
              // depends on the passes running in the same order in both exports.
              return std::vector<ObjectPtr>{
                  object("redaction",
                         { { "x1", 30 }, { "y1", 100 }, { "x2", 120 }, { "y2", 500 } }),
                  object("blur", { { "x1", 10 }, { "y1", 50 }, { "x2", 200 }, { "y2", 600 } }),
                  object("blur", { { "x1", 100 }, { "y1", 400 }, { "x2", 230 }, { "y2", 700 } })
              };
          } },
        { "lens showing rows far below it",
          [] {
              // The lens sits near row 80 but shows the surroundings of row 640, so an early band
              // can't be finished until rows several hundred further down have been decoded.
              return std::vector<ObjectPtr>{ object("magnifier",
                                                    { { "x", 120 },
                                                      { "y", 80 },
                                                      { "target_x", 100 },
                                                      { "target_y", 640 },
                                                      { "r", 60 },
                                                      { "zoom", 2 } }) };
          } },
        { "spotlights, dimming and softening",
          [] {
              // The first spotlight names no shape or effect and so takes the kind's defaults; the
              // second sets both.
              return std::vector<ObjectPtr>{
                  object("spotlight", { { "x1", 20 }, { "y1", 30 }, { "x2", 200 }, { "y2", 200 } }),
                  object("spotlight",
                         { { "x1", 40 },
                           { "y1", 400 },
                           { "x2", 220 },
                           { "y2", 650 },
                           { "shape", "ellipse" },
                           { "effect", "blur" } })
              };
          } },
        // Inside the picture turned or not.
        { "placed picture and highlighter",
          [] {
              // The turned documents are 707 wide and only 240 high. No coordinate here exceeds
              // 230, so the markups fit both ways round.
              return std::vector<ObjectPtr>{
                  object("picture",
                         { { "x1", 20 },
                           { "y1", 60 },
                           { "x2", 200 },
                           { "y2", 200 },
                           { "picture", test::placed_test_picture(60, 40)->key } }),
                  object("highlighter",
                         { { "points",
                             points_to_variant(
                               { QPoint(10, 200), QPoint(120, 230), QPoint(230, 180) }) },
                           { "width", 30 } })
              };
          } },
    };
}

// One way a project can hold the photo. The streams flag is the expected outcome of
// load_document_for_export: true if it should hand back a JpegStream, false if it should leave the
// pointer null.
struct Document
{
    const char *what;
    QByteArray jpeg;
    ImageGeometry geometry; // as the project stores it
    bool streams;
};

// The rectangle is in turned coordinates, hence H by W for the quarter turn. With Exif the stored
// turn stays 0 but the rectangle is swapped too, because the photo is already 707 wide and 240
// high when shown.
std::vector<Document> documents()
{
    const QByteArray jpeg = photo_jpeg();
    return {
        { "whole", jpeg, ImageGeometry{ 0, QRect(0, 0, W, H) }, true },
        { "cropped", jpeg, ImageGeometry{ 0, QRect(10, 30, 200, 600) }, false },
        { "turned", jpeg, ImageGeometry{ 1, QRect(0, 0, H, W) }, false },
        { "turned by Exif", turned_by_exif(jpeg), ImageGeometry{ 0, QRect(0, 0, H, W) }, false },
    };
}

// Both routes end in export_state, so the reference and the streamed export differ just in how the
// state was loaded and whether a row callback is set.
class StreamedExportTest : public DocumentTest
{
protected:
    // Uses one fixed file name, so a project has to be loaded and compared before the next one is
    // written.
    QString write_document(const Document &doc, const std::vector<ObjectPtr> &objects)
    {
        const QString file = path(QStringLiteral("projekt.orvane"));
        write_project_file(
          file,
          write_project(document_json(objects, 1, image_member_name(doc.jpeg), doc.geometry),
                        doc.jpeg,
                        QImage(),
                        objects));
        return file;
    }

    // The document exported as it is opened in the window: decoded whole.
    QByteArray export_decoded(const QString &project, const QString &out)
    {
        ProjectState opened;
        load_document_file(opened, project);
        return export_state(opened, out, {});
    }

    QByteArray export_state(ProjectState &opened, const QString &out, RowsArrival arriving)
    {
        auto fake = std::make_unique<FakeDialogs>();
        fake->save_answer = { out, QString() };
        // The exporter takes over the dialogs, so a plain pointer is kept from before the move. It
        // is used only while exporter is alive.
        FakeDialogs *answers = fake.get();
        DocumentManager exporter(opened, host, std::move(fake));
        exporter.image_rows_arriving = std::move(arriving);
        EXPECT_TRUE(exporter.save_image());
        for (const ShownMessage &m : answers->messages)
            EXPECT_NE(m.kind, MessageKind::Critical) << m.text.toStdString();
        QByteArray bytes = read_file(out);
        // Removing the file keeps a later export that writes nothing from being compared with the
        // bytes left by an earlier one.
        QFile::remove(out);
        return bytes;
    }
};

TEST_F(StreamedExportTest, WritesTheBytesOfTheDecodedDocument)
{
    for (const Document &doc : documents()) {
        SCOPED_TRACE(doc.what);
        // Starts empty for each document, because a cropped or turned photo gives other bytes even
        // without markups.
        QByteArray unmarked;
        for (const MarkupSet &set : markup_sets()) {
            SCOPED_TRACE(set.what);
            const QString project = write_document(doc, set.make());
            for (const char *name : { "aus.jpg", "aus.png" }) {
                SCOPED_TRACE(name);
                const QString out = path(QString::fromLatin1(name));
                const QByteArray expected = export_decoded(project, out);
                ASSERT_FALSE(expected.isEmpty());
                if (std::strcmp(name, "aus.jpg") == 0) {
                    if (unmarked.isEmpty())
                        unmarked = expected;
                    else
                        EXPECT_FALSE(expected == unmarked) << "the markups draw something";
                }

                // A new state, so nothing decoded for the reference is reused. The stream is
                // declared before the callback that refers to it and therefore outlives it.
                ProjectState opened;
                std::unique_ptr<JpegStream> stream;
                load_document_for_export(opened, project, stream);
                EXPECT_EQ(stream != nullptr, doc.streams);
                RowsArrival arriving;
                if (stream)
                    arriving = [&stream](int rows) { stream->wait_rows(rows); };
                // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole image
                // files.
                EXPECT_TRUE(export_state(opened, out, arriving) == expected);
            }
        }
    }
}

} // namespace
