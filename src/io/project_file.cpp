/*
 * Turns the members of a project into a document's content, and packs a document back into an
 * archive. For reading, archive bytes, a project file and an unpacked directory each supply a
 * callback that fetches a member by name under a size cap, and read_members() runs the same checks
 * over it: the document first, then the image it names, then the placed pictures. For writing,
 * ProjectImage settles whether the image member is the loaded file's own bytes or a PNG of the
 * current pixels; the name, geometry and bytes taken from it must stay in step. write_members()
 * then lays the members into a ZIP, in memory or in a save file.
 */
#include "io/project_file.h"

#include "codec/jpeg_decode.h"
#include "codec/png_encoder.h"
#include "codec/row_source.h"
#include "io/image_writer.h"
#include "io/project_reader.h"
#include "io/project_zip.h"
#include "io/zip_writer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <functional>

namespace orvane {

namespace {

// The longer of the two signatures has eight bytes, so a prefix of that length is enough for
// image_member_name() to tell the kinds apart.
const QByteArray JPEG_SIGNATURE("\xFF\xD8\xFF", 3);
const QByteArray PNG_SIGNATURE("\x89PNG\r\n\x1A\n", 8);
// Lossless and quick: the member is written with every save of a changed picture.
constexpr int PNG_LEVEL = 3;

// Callers go on as if the condition they tested held, so this must not return.
[[noreturn]] void fail(const QString &reason)
{
    project_fail(reason);
}

} // namespace

// Serves both directions: writing takes the member's name from it, and reading compares its answer
// with the name the document gives. Input shorter than a signature matches neither and gives the
// empty name.
QString image_member_name(const QByteArray &image_bytes)
{
    if (image_bytes.startsWith(JPEG_SIGNATURE))
        return QStringLiteral("image.jpg");
    if (image_bytes.startsWith(PNG_SIGNATURE))
        return QStringLiteral("image.png");
    return {};
}

namespace {

using MemberReader = std::function<QByteArray(const char *name, qint64 cap)>;

// The placed pictures' members, checked as the main picture is: the bytes must be the JPEG or
// PNG their name says, with the content hash it names; all of them together stay within the
// pixel cap of one picture, measured from their headers before any is decoded.
void attach_pictures(const std::vector<ObjectPtr> &objects, const MemberReader &read)
{
    // Keyed by the name the objects carry, so a picture placed five times is read, counted towards
    // the pixel cap and decoded once.
    QHash<QString, QByteArray> members;
    qint64 pixels = 0;
    for (const ObjectPtr &o : objects) {
        const auto *p = dynamic_cast<const PictureObject *>(o.get());
        if (!p || p->picture.isEmpty() || members.contains(p->picture))
            continue;
        // Tested before the next distinct picture is read, so exactly MAX_PICTURE_MEMBERS are
        // accepted and one more raises.
        if (members.size() >= MAX_PICTURE_MEMBERS)
            fail(QCoreApplication::translate("orvane::ProjectFile",
                                             "Das Projekt enthält zu viele eingefügte Bilder "
                                             "(höchstens %1).")
                   .arg(MAX_PICTURE_MEMBERS));
        // Holds the characters that constData() points to, so it has to live until read() returns.
        const QByteArray name = p->picture.toLatin1();
        const QByteArray bytes = read(name.constData(), MAX_IMAGE_MEMBER_BYTES);
        if (picture_key_for(bytes) != p->picture)
            fail(QCoreApplication::translate("orvane::ProjectFile",
                                             "Der Bildeintrag „%1“ passt nicht zu seinem Namen.")
                   .arg(p->picture));
        const QSize size = encoded_picture_size(bytes);
        // Widened before multiplying: 60000 × 60000 is 3.6 billion, more than a 32-bit int holds.
        // The sum is tested after each picture, so reading stops at the first one that goes over
        // the cap, and an empty size is refused by the same test.
        pixels += qint64(size.width()) * size.height();
        if (size.isEmpty() || pixels > MAX_IMAGE_PIXELS)
            fail(QCoreApplication::translate("orvane::ProjectFile",
                                             "Die eingefügten Bilder des Projekts sind zu groß "
                                             "oder unlesbar (höchstens %1 Megapixel zusammen).")
                   .arg(MAX_IMAGE_PIXELS / 1'000'000));
        members.insert(p->picture, bytes);
    }
    // Decoding starts only now that every header has passed, and makes one shared picture for each
    // name.
    QHash<QString, PicturePtr> pictures;
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        try {
            pictures.insert(it.key(), picture_from_bytes(it.value()));
        } catch (const DocumentError &e) {
            // Raised again through fail(), so that a decoding fault reaches the caller like the
            // reader's other faults, with the name of the picture added.
            fail(QCoreApplication::translate("orvane::ProjectFile",
                                             "Das eingefügte Bild „%1“ ist unbrauchbar: %2")
                   .arg(it.key(), e.message()));
        }
    }
    // Each non-empty name has an entry here, because the first loop either stored its bytes or
    // raised. Objects without a name are left unattached.
    for (const ObjectPtr &o : objects)
        if (auto *p = dynamic_cast<PictureObject *>(o.get()))
            if (!p->picture.isEmpty())
                p->attach(pictures.value(p->picture));
}

// Decodes the image member; `whole` says whether the document shows a picture of that size
// whole and unturned.
using MemberDecoder =
  std::function<QImage(const QByteArray &bytes, const std::function<bool(QSize)> &whole)>;

// The default decoder has the whole picture ready on return, so it has no use for the question
// whether it is shown whole.
QImage decode_member(const QByteArray &bytes, const std::function<bool(QSize)> &)
{
    return decode_image_data(bytes);
}

// Relies on `read` to raise for a member that is absent or over its cap, since whatever comes back
// is taken as the complete member. The document has to be parsed first: it gives the image's name,
// turns, crop and objects.
ProjectContent read_members(const MemberReader &read, const MemberDecoder &decode = decode_member)
{
    ProjectDocument doc = parse_document(read(DOCUMENT_MEMBER, MAX_DOCUMENT_BYTES));
    const QByteArray image_name = doc.image_file.toLatin1();
    ProjectContent content;
    content.image_bytes = read(image_name.constData(), MAX_IMAGE_MEMBER_BYTES);
    // Only JPEG and PNG content, as the member's name says, ever reaches a decoder.
    if (image_member_name(content.image_bytes) != doc.image_file)
        fail(QCoreApplication::translate("orvane::ProjectFile",
                                         "Der Bildeintrag „%1“ enthält kein Bild dieser Art.")
               .arg(doc.image_file));
    try {
        // A crop that covers everything counts as whole: for an 800 × 600 picture, a crop of 800 ×
        // 600 at (0, 0) passes and one of 800 × 599 does not. `doc` is captured by reference, so a
        // decoder must not keep this predicate beyond the call.
        content.loaded_image = decode(content.image_bytes, [&doc](QSize size) {
            return doc.quarter_turns == 0 && (!doc.crop || *doc.crop == QRect(QPoint(0, 0), size));
        });
    } catch (const DocumentError &e) {
        fail(unusable_project_image(e.message()));
    }
    const QSize loaded = content.loaded_image.size();
    content.geometry.quarter_turns = doc.quarter_turns;
    // The crop is measured in the turned picture. Without one it covers all of that picture, with
    // the sides swapped for an odd number of quarter turns: 4000 × 3000 turned once gives a crop
    // of 3000 × 4000.
    content.geometry.crop =
      doc.crop.value_or(QRect(QPoint(0, 0), doc.quarter_turns % 2 ? loaded.transposed() : loaded));
    // Without a crop, the turned size must equal the size the document states. With a crop this
    // comparison is skipped and the crop only has to pass fits() below.
    if (!doc.crop && content.geometry.crop.size() != doc.image_size)
        fail(QCoreApplication::translate(
               "orvane::ProjectFile",
               "Das Bild des Projekts hat %1 × %2 Pixel statt der angegebenen %3 × %4.")
               .arg(content.geometry.crop.width())
               .arg(content.geometry.crop.height())
               .arg(doc.image_size.width())
               .arg(doc.image_size.height()));
    // Checked before make_image() applies the geometry to the pixels.
    if (!content.geometry.fits(loaded))
        fail(QCoreApplication::translate("orvane::ProjectFile",
                                         "Der Zuschnitt des Projekts liegt nicht im Bild "
                                         "(%1 × %2 Pixel).")
               .arg(loaded.width())
               .arg(loaded.height()));
    try {
        content.image = make_image(content.loaded_image, content.geometry);
    } catch (const DocumentError &e) {
        fail(e.message());
    }
    // Has to come before the objects are moved out of `doc`, since it walks doc.objects and
    // attaches the decoded pictures to them.
    attach_pictures(doc.objects, read);
    content.objects = std::move(doc.objects);
    content.next_step_number = doc.next_step_number;
    content.frame = doc.frame;
    return content;
}

} // namespace

QString unusable_project_image(const QString &detail)
{
    return QCoreApplication::translate("orvane::ProjectFile",
                                       "Das Bild des Projekts ist unbrauchbar: %1")
      .arg(detail);
}

ProjectContent read_project(const QByteArray &bytes)
{
    const ProjectArchive archive(bytes);
    // The callback borrows `archive`, which is enough because read_members() makes its calls
    // before it returns.
    return read_members([&](const char *name, qint64 cap) { return archive.read(name, cap); });
}

ProjectContent read_project_directory(const QString &dir)
{
    return read_members([&](const char *name, qint64 cap) {
        const QString path = QDir(dir).filePath(QString::fromLatin1(name));
        const QFileInfo info(path);
        // A directory or other non-file under the member's name is reported as missing too.
        if (!info.isFile())
            fail(QCoreApplication::translate("orvane::ProjectFile",
                                             "Im Projekt fehlt der Eintrag „%1“.")
                   .arg(QLatin1String(name)));
        // Refuses an oversized member by its listed size, before the file is opened.
        if (info.size() > cap)
            fail(QCoreApplication::translate("orvane::ProjectFile", "Der Eintrag „%1“ ist zu groß.")
                   .arg(QLatin1String(name)));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            fail(QCoreApplication::translate("orvane::ProjectFile",
                                             "Der Eintrag „%1“ kann nicht gelesen werden (%2).")
                   .arg(QLatin1String(name), file.errorString()));
        // Asked for no more than the file holds: read() sets aside what it is asked for.
        QByteArray data = file.read(std::min(cap, file.size()) + 1);
        // Catches a file that grew after the size check. With a cap of 100 and a file now 150
        // bytes long, 101 bytes are asked for, and getting all 101 shows that the cap is exceeded.
        if (data.size() > cap)
            fail(QCoreApplication::translate("orvane::ProjectFile", "Der Eintrag „%1“ ist zu groß.")
                   .arg(QLatin1String(name)));
        return data;
    });
}

namespace {

QByteArray project_file_bytes(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        fail(
          QCoreApplication::translate("orvane::ProjectFile", "Die Datei „%1“ wurde nicht gefunden.")
            .arg(path));
    // Kept apart from the test for existence so that a directory gets its own message.
    if (!info.isFile())
        fail(QCoreApplication::translate("orvane::ProjectFile", "„%1“ ist keine Datei.").arg(path));
    // Tested before opening, so a file over the cap is turned away without loading its content.
    if (info.size() > MAX_PROJECT_FILE_BYTES)
        fail(QCoreApplication::translate("orvane::ProjectFile",
                                         "Die Datei ist zu groß für ein Projekt."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QCoreApplication::translate("orvane::ProjectFile",
                                         "Die Datei konnte nicht gelesen werden (%1).")
               .arg(file.errorString()));
    return file.readAll();
}

} // namespace

ProjectContent read_project_file(const QString &path)
{
    return read_project(project_file_bytes(path));
}

ProjectContent read_project_file(const QString &path, std::unique_ptr<JpegStream> &stream)
{
    const ProjectArchive archive(project_file_bytes(path));
    return read_members([&](const char *name, qint64 cap) { return archive.read(name, cap); },
                        [&](const QByteArray &bytes, const std::function<bool(QSize)> &whole) {
                            // The assignment inside the condition is meant: it hands the stream to
                            // the caller and tests it at once. A null result also clears whatever
                            // `stream` held before, and the picture is then decoded in full below.
                            // Rows may still be arriving when read_members() goes on to
                            // make_image(), which is why only a picture shown whole and unturned
                            // may take this path.
                            if ((stream = stream_upright_jpeg(bytes, whole)))
                                return stream->frame().image;
                            return decode_image_data(bytes);
                        });
}

ProjectImage project_image(const ProjectState &state)
{
    return project_image(state.original_image, state.loaded_file(), state.image_geometry());
}

ProjectImage project_image(const QImage &image,
                           const ImageFileSource &loaded,
                           const ImageGeometry &geometry)
{
    // Turns and crops travel as numbers beside the loaded file; a size change or added margins
    // are kept as the pixels they made.
    if (geometry.steps.empty() && !image_member_name(loaded.head()).isEmpty())
        return { loaded, image, geometry };
    // The empty file marks the member as a PNG of `image`. Its geometry must be the whole picture,
    // because these pixels already include the turns and the crop; storing the old numbers as well
    // would apply them a second time on reading.
    return { {}, image, ImageGeometry::whole(image) };
}

QString ProjectImage::member_name() const
{
    // Branches on the same test as write_to(), so the name and the bytes describe the same kind of
    // image.
    return file.is_empty() ? QStringLiteral("image.png") : image_member_name(file.head());
}

// SourceChanged can come only from copying the file. The PNG branch answers Done or WriteFailed,
// and the retry in write_project_file() depends on that to end.
ImageFileSource::Copy ProjectImage::write_to(QIODevice &out) const
{
    if (!file.is_empty())
        return file.copy_to(out);
    PngOptions options;
    options.level = PNG_LEVEL;
    return write_png(picture, out, options) ? ImageFileSource::Copy::Done
                                            : ImageFileSource::Copy::WriteFailed;
}

ProjectImage ProjectImage::as_png() const
{
    // Dropping the file changes the member's name and geometry as well, so a document.json made
    // for the earlier value no longer fits this one.
    return { {}, picture, ImageGeometry::whole(picture) };
}

QByteArray ProjectImage::encoded() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A file that changed since loading raises here like a failed write; there is no fallback to a
    // PNG as in write_project_file().
    if (write_to(buffer) != ImageFileSource::Copy::Done)
        throw DocumentError(QCoreApplication::translate(
          "orvane::ProjectFile", "Das Bild konnte nicht als PNG kodiert werden."));
    return bytes;
}

QByteArray project_document_json(const std::vector<ObjectPtr> &objects,
                                 int next_step_number,
                                 const ProjectImage &image,
                                 const FrameStyle &frame)
{
    return document_json(objects, next_step_number, image.member_name(), image.geometry, frame);
}

QImage project_preview(const QImage &flattened)
{
    if (flattened.isNull())
        return {};
    // Small pictures are kept at their own size and are not enlarged.
    if (std::max(flattened.width(), flattened.height()) <= PREVIEW_SIZE)
        return flattened;
    return flattened.scaled(
      PREVIEW_SIZE, PREVIEW_SIZE, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Adds each source pixel to the sum of the preview pixel it falls on, then divides by the counts
// once all rows are in. Memory grows with the preview's size and the source's width, not with the
// source's height. The sums are not locked, so bands must be delivered one at a time.
QImage project_preview(const RowSource &rows)
{
    const QSize size = rows.size();
    if (size.isEmpty())
        return {};
    // A very long, thin picture would otherwise lose its short side: if PREVIEW_SIZE were 256,
    // 4000 × 3 would scale to 256 × 0, and the lower bound makes that 256 × 1.
    const QSize target =
      std::max(size.width(), size.height()) <= PREVIEW_SIZE
        ? size
        : size.scaled(PREVIEW_SIZE, PREVIEW_SIZE, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    const int tw = target.width();
    // Each preview pixel is the mean of the picture's pixels that fall on it.
    std::vector<quint64> sums(size_t(tw) * target.height() * 3, 0);
    std::vector<quint32> counts(size_t(tw) * target.height(), 0);
    std::vector<int> column(size_t(size.width()));
    // Worked out once, as the mapping is the same for every row. With 1000 source columns and 256
    // preview columns, x = 3 falls on column 0, x = 4 on column 1 and x = 999 on column 255, so
    // the result stays below `tw`.
    for (int x = 0; x < size.width(); ++x)
        column[size_t(x)] = int(qint64(x) * tw / size.width());
    const bool complete = rows.deliver([&](const RowBand &band) {
        for (int i = 0; i < band.rows; ++i) {
            // Uses the row's place in the whole picture, not in the band, so a preview row may
            // collect from two bands. With 750 source rows and 192 preview rows, rows 0 to 3 all
            // add to preview row 0, even if a band ends after row 2.
            const int row = int(qint64(band.y0 + i) * target.height() / size.height());
            const uchar *src = band.bits + i * band.stride;
            quint64 *sum = sums.data() + size_t(row) * tw * 3;
            quint32 *count = counts.data() + size_t(row) * tw;
            for (int x = 0; x < size.width(); ++x) {
                const int t = column[size_t(x)];
                sum[3 * t] += src[3 * x];
                sum[3 * t + 1] += src[3 * x + 1];
                sum[3 * t + 2] += src[3 * x + 2];
                ++count[t];
            }
        }
        return true;
    });
    // Sums from an interrupted delivery would give wrong or black areas, so there is no preview at
    // all then.
    if (!complete)
        return {};
    QImage preview(target, QImage::Format_RGB888);
    // QImage is null when its memory could not be allocated.
    if (preview.isNull())
        return {};
    for (int y = 0; y < target.height(); ++y) {
        // Fetched for each row because QImage pads its rows to a multiple of four bytes, so three
        // bytes per pixel do not run on from one row to the next.
        uchar *dst = preview.scanLine(y);
        for (int x = 0; x < tw; ++x) {
            const size_t i = size_t(y) * tw + size_t(x);
            // The lower bound of 1 rules out a division by zero. Adding n / 2 rounds to the
            // nearest value: a sum of 767 over 4 pixels gives 769 / 4 = 192, where plain division
            // would give 191.
            const quint64 n = std::max<quint32>(counts[i], 1);
            for (int c = 0; c < 3; ++c)
                dst[3 * x + c] = uchar((sums[3 * i + c] + n / 2) / n);
        }
    }
    return preview;
}

std::vector<PicturePtr> placed_pictures(const std::vector<ObjectPtr> &objects)
{
    std::vector<PicturePtr> pictures;
    QSet<QString> seen;
    for (const ObjectPtr &o : objects) {
        const auto *p = dynamic_cast<const PictureObject *>(o.get());
        // Goes by the attached data, not the name in the object, so an object with no data
        // attached contributes no member.
        if (!p || !p->data || seen.contains(p->data->key))
            continue;
        seen.insert(p->data->key);
        pictures.push_back(p->data);
    }
    // Counted after the loop so that the message can give the actual number.
    if (pictures.size() > std::size_t(MAX_PICTURE_MEMBERS))
        throw DocumentError(
          QCoreApplication::translate("orvane::ProjectFile",
                                      "Das Dokument enthält zu viele eingefügte Bilder (%1, "
                                      "höchstens %2).")
            .arg(pictures.size())
            .arg(MAX_PICTURE_MEMBERS));
    return pictures;
}

namespace {

QByteArray preview_png(const QImage &preview)
{
    QByteArray bytes;
    // Empty bytes tell write_members() to leave the preview member out.
    if (preview.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!preview.save(&buffer, "png"))
        throw DocumentError(QCoreApplication::translate(
          "orvane::ProjectFile", "Die Vorschau konnte nicht erstellt werden."));
    return bytes;
}

[[noreturn]] void packing_failed()
{
    throw DocumentError(QCoreApplication::translate("orvane::ProjectFile",
                                                    "Das Projekt konnte nicht gepackt werden."));
}

// The members in their order: document.json, the image, the preview, the placed pictures.
ImageFileSource::Copy write_members(QIODevice &out,
                                    const QByteArray &document,
                                    const QString &image_name,
                                    const std::function<ImageFileSource::Copy(QIODevice &)> &image,
                                    const QByteArray &preview,
                                    const std::vector<PicturePtr> &pictures)
{
    ZipWriter zip(out);
    // Starts as WriteFailed so that a failure before the image's turn is reported as one.
    ImageFileSource::Copy copied = ImageFileSource::Copy::WriteFailed;
    // The chain stops at the first member that fails, so finish() runs only when all of them were
    // added.
    const bool ok = zip.add(DOCUMENT_MEMBER, document, true) &&
                    zip.add_stored(image_name.toLatin1(),
                                   [&](QIODevice &d) {
                                       // add() and its relatives report only success or failure
                                       // here, so the exact outcome of the image copy is kept
                                       // aside for the return value.
                                       copied = image(d);
                                       return copied == ImageFileSource::Copy::Done;
                                   }) &&
                    (preview.isEmpty() || zip.add(PREVIEW_MEMBER, preview, false)) &&
                    std::all_of(pictures.begin(),
                                pictures.end(),
                                [&](const PicturePtr &p) {
                                    return zip.add(p->key.toLatin1(), p->bytes, false);
                                }) &&
                    zip.finish();
    // SourceChanged is passed on because a caller can recover from it. If the image was copied and
    // a later member failed, `copied` is Done but the result is still WriteFailed.
    return ok ? ImageFileSource::Copy::Done
              : (copied == ImageFileSource::Copy::SourceChanged
                   ? copied
                   : ImageFileSource::Copy::WriteFailed);
}

// The placed pictures of the objects, refused when the reader would refuse the file for
// their size.
std::vector<PicturePtr> checked_pictures(const std::vector<ObjectPtr> &objects, qint64 other_bytes)
{
    std::vector<PicturePtr> pictures = placed_pictures(objects);
    // The pictures are distinct by now, so one placed several times adds its bytes once.
    // `other_bytes` is what the caller already knows of the remaining members.
    qint64 total = other_bytes;
    for (const PicturePtr &picture : pictures)
        total += picture->bytes.size();
    if (total > MAX_PROJECT_FILE_BYTES)
        throw DocumentError(QCoreApplication::translate(
                              "orvane::ProjectFile", "Das Projekt würde zu groß (höchstens %1 MB).")
                              .arg(MAX_PROJECT_FILE_BYTES / (1024 * 1024)));
    return pictures;
}

} // namespace

QByteArray write_project(const QByteArray &document,
                         const QByteArray &image_bytes,
                         const QImage &preview,
                         const std::vector<ObjectPtr> &objects)
{
    const QString image_name = image_member_name(image_bytes);
    if (image_name.isEmpty())
        throw DocumentError(QCoreApplication::translate(
          "orvane::ProjectFile", "Das Bild des Dokuments ist weder JPEG noch PNG."));
    QByteArray archive;
    QBuffer buffer(&archive);
    buffer.open(QIODevice::ReadWrite);
    const ImageFileSource source = ImageFileSource::held(image_bytes);
    const QByteArray preview_bytes = preview_png(preview);
    // Checked before packing begins, so too many or too large pictures raise before any member is
    // written.
    const std::vector<PicturePtr> pictures =
      checked_pictures(objects, document.size() + image_bytes.size() + preview_bytes.size());
    if (write_members(
          buffer,
          document,
          image_name,
          [&](QIODevice &d) { return source.copy_to(d); },
          preview_bytes,
          pictures) != ImageFileSource::Copy::Done)
        packing_failed();
    return archive;
}

void write_project_file(const QString &path, const QByteArray &archive)
{
    // The same checked steps as the image saves, so a full disk gives the same reason.
    QSaveFile file(path);
    open_for_saving(file);
    finish_saving(file, archive);
}

void write_project_file(const QString &path, const ProjectParts &parts)
{
    const QByteArray preview = preview_png(parts.preview);
    // The image member's size is not known before it is written; the pictures' are.
    const std::vector<PicturePtr> pictures = checked_pictures(parts.objects, preview.size());
    // A copy, because the fallback below replaces it while `parts` stays as given.
    ProjectImage image = parts.image;
    // Runs at most twice: the fallback leaves image.file empty, and the condition for repeating
    // requires a file.
    for (;;) {
        QSaveFile file(path);
        // Unbuffered: a short write then fails on the next one with the system's reason,
        // where a buffer's flush would report it without one.
        open_for_saving(file, QIODevice::Unbuffered);
        // The document and the member name are built from `image` in every round. After the
        // fallback the name may change from image.jpg to image.png and the geometry becomes the
        // whole picture, so a document from the first round would not match the image.
        const ImageFileSource::Copy result = write_members(
          file,
          project_document_json(parts.objects, parts.next_step_number, image, parts.frame),
          image.member_name(),
          [&](QIODevice &d) { return image.write_to(d); },
          preview,
          pictures);
        if (result == ImageFileSource::Copy::SourceChanged && !image.file.is_empty()) {
            // The file was changed or removed after it was opened: its pixels are in memory.
            file.cancelWriting();
            // The next round starts with a new save file, since the abandoned one holds part of an
            // archive.
            image = image.as_png();
            continue;
        }
        // With no error on the file there is no system reason to report, and finish_saving() would
        // have nothing to raise for an incomplete archive. Throwing here destroys the uncommitted
        // QSaveFile, which leaves an existing project as it was.
        if (result != ImageFileSource::Copy::Done && file.error() == QFileDevice::NoError)
            packing_failed();
        finish_saving(file); // a write that failed on the way raises its reason here
        return;
    }
}

bool is_project_path(const QString &path)
{
    // Looks at the ending only; neither the content nor the file's existence is checked.
    return path.endsWith(QLatin1String(PROJECT_SUFFIX), Qt::CaseInsensitive);
}

void load_document_file(ProjectState &state, const QString &path)
{
    if (!is_project_path(path)) {
        state.load_image(path);
        return;
    }
    // The project is read and checked in full before load_document() is called, so a fault in the
    // file raises while the state is still unchanged.
    state.load_document(read_project_file(path), path);
}

} // namespace orvane
