// Project files: every kind survives a round trip, the image keeps its bytes or pixels, a
// saved-opened-saved document gives the same document.json, and broken files are refused
// with the project error box while the current document stays as it was.
#include "io/project_file.h"
#include "io_fixture.h"
#include "model/field_rules.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPolygon>
#include <QRandomGenerator>
#include <QtEndian>

#include <zip.h>

using namespace orvane;
using namespace orvane::testing;

namespace {

// Builds documents and project archives in memory or in the test's folder, puts them through
// saving and opening, and compares what comes back. Valid documents go through the fixture's
// manager and scripted dialogs, then are read back both by the project reader and by libzip
// directly, so a member's raw bytes can be checked apart from the reader. Broken archives are put
// together by hand, down to header fields and PNG chunks, and each is paired with a part of the
// message it must cause. The tests share the fixture's state, so a save must come before the reads
// of its file, and the message list is cleared before each open whose box is checked.
const QString PROJECT_ERROR = QStringLiteral("Das Projekt konnte nicht geöffnet werden.");

QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}

// A value unlike the field's default and inside the reader's ranges, chosen by the field's
// name and type alone, so kinds added later are covered without a case of their own.
QVariant changed_value(const QString &field, const QVariant &def, int salt)
{
    // A field with a set of choices takes another of them.
    for (const FieldChoice &c : field_choices(field))
        if (c.value != def)
            return c.value;
    // Two decimal digits are also valid hex digits, so the result is a proper six-digit colour:
    // salt 7 gives "#12ab07". The modulo keeps it at two digits for any larger salt.
    if (field == QLatin1String("color"))
        return QStringLiteral("#12ab%1").arg(salt % 100, 2, 10, QLatin1Char('0'));
    if (field == QLatin1String("line_style"))
        return QStringLiteral("dashdot");
    // Takes the other of two values, so the result differs whichever of them is the default.
    if (field == QLatin1String("bg_color"))
        return def.toString() == QLatin1String("semi_dark") ? QStringLiteral("white")
                                                            : QStringLiteral("semi_dark");
    if (field == QLatin1String("fill"))
        return QStringLiteral("tint");
    if (field == QLatin1String("font_family"))
        return QStringLiteral("Courier New");
    if (field == QLatin1String("symbol_name"))
        return QStringLiteral("star");
    // Does not build on the default as the general number case does; salt 3 gives 48.
    if (field == QLatin1String("rotation"))
        return 45 + salt;
    // Fields without a rule of their own get a value by type. Numbers are moved away from the
    // default, so with a salt of zero or more they cannot land on it again.
    switch (def.metaType().id()) {
        case QMetaType::Bool:
            return !def.toBool();
        case QMetaType::Int:
            // A default of 5 with salt 2 becomes 24.
            return def.toInt() + 17 + salt;
        case QMetaType::Double:
            // A quarter is exact in binary, so the value can be compared for equality after the
            // round trip, and its fraction would show a field cut down to a whole number.
            return def.toDouble() + 0.25 + salt;
        case QMetaType::QString:
            // Holds what a JSON writer must escape or encode: a line break, plain quotes, a
            // backslash, umlauts and characters outside Latin-1.
            return QStringLiteral("Zeile „%1“\nÄöü \"zitiert\" \\ ✓").arg(salt);
        case QMetaType::QPolygon:
            // The negative coordinate shows whether signs survive, and the three different points
            // show whether their order does.
            return QVariant::fromValue(
              QPolygon({ QPoint(1, 2), QPoint(-3, 40 + salt), QPoint(5, 6) }));
        default:
            break;
    }
    // This list type has no built-in id that could serve as a case label, so it is compared at run
    // time after the switch.
    if (def.metaType() == QMetaType::fromType<QList<QPoint>>())
        return QVariant::fromValue(QList<QPoint>{ QPoint(1, 2), QPoint(-3, 40 + salt) });
    // A type not handled above comes back unchanged. The check in full_record then fails and names
    // the kind and field, which is the sign that a new field type needs a branch here.
    return def;
}

// One record of the kind with every writable field changed from its default.
ObjectPtr full_record(const QString &kind, int salt)
{
    ObjectPtr o = create_object(kind);
    for (const FieldDef &f : o->fields()) {
        // Fields without a setter cannot be changed. The id stays as created, since the reader
        // refuses ids of the wrong form and ids used twice.
        if (!f.set || f.name == QLatin1String("id"))
            continue;
        const QVariant before = f.get(*o);
        o->set(f.name, changed_value(f.name, before, salt));
        // Reads the field back from the record, so a setter that ignores the value or forces it
        // back to the old one is noticed here and not mistaken for a fault of the file format.
        EXPECT_NE(o->get(f.name), before) << kind.toStdString() << "." << f.name.toStdString();
    }
    return o;
}

struct Member
{
    QByteArray name;
    QByteArray data;
    // False stores the bytes as they are, which suits JPEG data and keeps a size test from turning
    // into a test of the compression ratio.
    bool compress = true;
};

// A ZIP made exactly as given, for archives the writer would never produce.
QByteArray make_zip(const std::vector<Member> &members)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    // The archive takes over the source when it is opened on it, and closing would free it. This
    // extra reference keeps the finished bytes readable after zip_close.
    zip_source_keep(target);
    zip_t *archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    for (const Member &m : members) {
        // With the last argument 0 libzip neither copies nor frees the data. It is read in
        // zip_close, so the members must live until then.
        zip_source_t *s = zip_source_buffer(archive, m.data.constData(), m.data.size(), 0);
        const zip_int64_t i = zip_file_add(archive, m.name.constData(), s, ZIP_FL_ENC_RAW);
        zip_set_file_compression(
          archive, zip_uint64_t(i), m.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    // Compression and writing happen here, not in the calls above, so the size of the target is
    // known only after this.
    EXPECT_EQ(zip_close(archive), 0);
    zip_stat_t st;
    zip_source_stat(target, &st);
    QByteArray out(qsizetype(st.size), '\0');
    zip_source_open(target);
    zip_source_read(target, out.data(), st.size);
    zip_source_close(target);
    // Gives back the reference taken by zip_source_keep.
    zip_source_free(target);
    zip_error_fini(&error);
    return out;
}

// The archive with its first member's stated size raised in both of its headers; the CRC
// stays right for the real data, so only the missing bytes are wrong.
QByteArray with_larger_stated_size(QByteArray zip, quint32 extra)
{
    // Reads and writes the four bytes as little-endian, the byte order of ZIP headers. The archive
    // was passed by value, so the caller's copy is not touched.
    const auto raise = [&](qsizetype at) {
        qToLittleEndian(qFromLittleEndian<quint32>(zip.constData() + at) + extra, zip.data() + at);
    };
    // The first local header starts at byte 0 and has its uncompressed size at offset 22. In a
    // central directory entry that size is at offset 24 from the signature. Both grow by the same
    // amount so that the headers still agree: with 64 extra, a member of 500 bytes is stated as
    // 564.
    raise(22);                                            // local header
    raise(zip.indexOf(QByteArray("PK\x01\x02", 4)) + 24); // central directory
    return zip;
}

// The CRC that PNG asks for, worked out bit by bit: the register starts as all ones and is
// inverted at the end. The chunks need a right value, or a decoder could refuse them for their
// checksum first.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= quint8(c);
        // The subtraction gives a mask of all ones when the lowest bit is set and zero otherwise,
        // so the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Lays out length, type, data and CRC. The length counts the data alone, while the CRC covers type
// and data; an empty chunk such as IEND has length 0 and still carries a CRC.
QByteArray png_chunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk;
    // Appends the highest byte first, as PNG numbers are big-endian: 30000 is written as 00 00 75
    // 30.
    const auto put = [&chunk](quint32 v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk.append(char((v >> shift) & 0xFF));
    };
    put(quint32(data.size()));
    chunk.append(type + data);
    put(crc32(type + data));
    return chunk;
}

// A PNG whose header claims w x h pixels; it has no pixel data at all, so only a check of
// the header's size (before any decoding) can give the right reason.
QByteArray png_claiming(quint32 w, quint32 h)
{
    QByteArray ihdr;
    for (quint32 v : { w, h })
        for (int shift = 24; shift >= 0; shift -= 8)
            ihdr.append(char((v >> shift) & 0xFF));
    // Bit depth 8 and colour type 2 (RGB), then the default compression, filter and interlace
    // methods. The length is given because the zero bytes would otherwise end the string early.
    ihdr.append("\x08\x02\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + png_chunk("IHDR", ihdr) +
           png_chunk("IDAT", QByteArray(8, '\0')) + png_chunk("IEND", {});
}

// Adds loading from a real JPEG, saving as a project and looking into the saved archive to the
// document fixture.
class ProjectFileTest : public DocumentTest
{
protected:
    // A document loaded from a JPEG file on disk, so the project keeps the file's bytes.
    QString load_jpeg_document(int w = 160, int h = 100)
    {
        const QString file = path(QStringLiteral("foto.jpg"));
        EXPECT_TRUE(write_file(file, encode(test_picture(w, h), "jpeg")));
        state.load_image(file);
        return file;
    }

    // Saves through the same manager call as an image export; the scripted dialog answer, with its
    // name and filter, is what asks for a project. The answer must be set before the call, and
    // older messages are dropped so that they are not counted with this save.
    QString save_project(const QString &name)
    {
        const QString target = path(name);
        dialogs->save_answer = { target, QStringLiteral("Orvane-Projekt (*.orvane)") };
        dialogs->messages.clear();
        EXPECT_TRUE(manager->save_image());
        return target;
    }

    // Reads with libzip and not with the project reader, so a mistake made alike in writer and
    // reader cannot hide. An archive that does not open and a member that is absent both give an
    // empty array, which lets a test check that a member is missing.
    QByteArray member(const QString &project, const char *name)
    {
        zip_t *archive = zip_open(project.toLocal8Bit().constData(), ZIP_RDONLY, nullptr);
        if (!archive)
            return {};
        QByteArray data;
        zip_stat_t st;
        if (zip_stat(archive, name, 0, &st) == 0) {
            data.resize(qsizetype(st.size));
            zip_file_t *f = zip_fopen(archive, name, 0);
            zip_fread(f, data.data(), st.size);
            zip_fclose(f);
        }
        // Closes without writing anything back, so looking into a project cannot change it.
        zip_discard(archive);
        return data;
    }
};

TEST_F(ProjectFileTest, EveryKindSurvivesTheRoundTripWithIdsAndFields)
{
    const QString source = load_jpeg_document();
    // Grows with each kind, so values built from it differ between records and a mix-up of two
    // objects shows in the comparison.
    int salt = 0;
    for (const QString &kind : object_kinds())
        state.add_object(full_record(kind, salt++));
    state.next_step_number = 7;
    // The field maps are taken after the objects were added and before the save, so they describe
    // what the save was given.
    std::vector<QVariantMap> before;
    for (const ObjectPtr &o : state.objects)
        before.push_back(o->to_field_map());
    // Stops the test unless each kind gave one object; the loop below compares by index.
    ASSERT_EQ(before.size(), size_t(object_kinds().size()));

    const QString project = save_project(QStringLiteral("doc.orvane"));
    EXPECT_FALSE(state.is_dirty);
    EXPECT_EQ(member(project, "image.jpg"), read_file(source)); // the file's own bytes
    const QImage preview = QImage::fromData(member(project, "preview.png"), "PNG");
    // The source is 160 by 100, so the longer side of the preview must be 160.
    EXPECT_EQ(std::max(preview.width(), preview.height()), 160);

    // A fresh state, so nothing from the saved document can make up for a field the file lacks.
    ProjectState opened;
    load_document_file(opened, project);
    ASSERT_EQ(opened.objects.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(opened.objects[i]->to_field_map(), before[i])
          << before[i]["type"].toString().toStdString();
    // Exact equality is possible in spite of JPEG's losses, because both pictures are decoded from
    // the same bytes.
    EXPECT_EQ(opened.original_image, state.original_image);
    EXPECT_EQ(opened.next_step_number, 7);
    EXPECT_FALSE(opened.is_dirty);
    EXPECT_TRUE(opened.undo_stack.empty());
    EXPECT_EQ(opened.project_path, project);
}

// After a crop and a quarter turn the project still holds the file's own bytes, with the
// crop and the turn in document.json: no bigger than the JPEG, the preview and a few KB.
TEST_F(ProjectFileTest, CropAndTurnKeepTheFilesBytesAndSaveOpenSaveGivesTheSameDocument)
{
    const QString source = load_jpeg_document(640, 400);
    add_markups(state);
    state.apply_crop(5, 5, 450, 290);
    state.rotate_image_90();
    // Kept from before the save, as opening the project replaces the picture in the state.
    const QImage shown = state.original_image;
    const QString first = save_project(QStringLiteral("a.orvane"));
    EXPECT_EQ(member(first, "image.jpg"), read_file(source));
    // The cropped and turned pixels must not be stored as a second image beside the original.
    EXPECT_TRUE(member(first, "image.png").isEmpty());
    const QByteArray document = member(first, "document.json");
    EXPECT_TRUE(document.contains("\"quarter_turns\": 1")) << document.constData();
    EXPECT_LE(QFileInfo(first).size(),
              QFileInfo(source).size() + member(first, "preview.png").size() + 4096);

    ASSERT_TRUE(manager->open_path(first));
    EXPECT_EQ(state.original_image, shown);
    EXPECT_TRUE(state.image_is_cropped);
    EXPECT_TRUE(state.undo_stack.empty());
    const QString second = save_project(QStringLiteral("b.orvane"));
    // Compares the text byte for byte, so the order of keys and objects, the ids and the crop must
    // all come out of a load as they went in.
    EXPECT_EQ(member(second, "document.json"), document);
    EXPECT_EQ(member(second, "image.jpg"), read_file(source));
}

// A picture that came from memory has no file bytes: the member is the current pixels.
TEST_F(ProjectFileTest, PictureWithoutFileIsStoredAsItsCurrentPixels)
{
    state.load_image_from_memory(test_picture(90, 60));
    state.rotate_image_90();
    const QString project = save_project(QStringLiteral("p.orvane"));
    // Converted first because QImage's comparison takes the pixel format into account, and a
    // decoded PNG may have another one.
    EXPECT_EQ(
      QImage::fromData(member(project, "image.png"), "PNG").convertToFormat(QImage::Format_RGB888),
      state.original_image);
    // The turn is already in the stored pixels. Any other number here would turn the picture a
    // second time on opening.
    EXPECT_TRUE(member(project, "document.json").contains("\"quarter_turns\": 0"));
}

// The opened file is not held in memory: a save reads it again, and a file that changed or
// went since it was opened is stored as the picture that was loaded from it.
TEST_F(ProjectFileTest, TheOpenedFileIsReadAgainAndAChangedOneIsStoredAsThePicture)
{
    for (const FileChange &change : file_changes()) {
        SCOPED_TRACE(change.what);
        // Written anew in each round under the same name, which undoes what the previous change
        // did to the file.
        const QString file = path(QStringLiteral("bild.png"));
        const QByteArray bytes = encode(test_picture(120, 80), "png");
        ASSERT_TRUE(write_file(file, bytes));
        state.load_image(file);
        add_markups(state);
        state.rotate_image_90();
        const QImage shown = state.original_image;
        // The file changes after the load and before the save, the moment in which the state's
        // knowledge of it can go stale.
        change.apply(file);

        const QString project = save_project(QStringLiteral("p.orvane"));
        // Checks both directions: the member must equal the old bytes when the file still counts
        // as the same one, and must differ from them when it does not.
        EXPECT_EQ(member(project, "image.png") == bytes, change.still_the_file);
        ASSERT_TRUE(manager->open_path(project));
        EXPECT_EQ(state.original_image, shown);
    }
}

TEST_F(ProjectFileTest, SavingAnImageKeepsTheDocumentUnsaved)
{
    load_jpeg_document();
    add_markups(state);
    dialogs->save_answer = { path(QStringLiteral("out.png")), QStringLiteral("PNG Bild (*.png)") };
    EXPECT_TRUE(manager->save_image());
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("out.png"))));
    // An exported PNG is not a project, so the document stays dirty and gets no project path from
    // it.
    EXPECT_TRUE(state.is_dirty);
    EXPECT_FALSE(state.project_path);
}

TEST_F(ProjectFileTest, UnknownFieldsAreIgnoredAndMissingOnesTakeDefaults)
{
    const QByteArray jpeg = encode(test_picture(40, 30), "jpeg");
    // The unknown names stand at both levels, "sparkle" in the document and "glow" in the object.
    // The high app_version does no harm, as the file's format number is 1.
    const QByteArray json = R"({"format": 1, "app_version": "9.9", "image": {"file": "image.jpg",
        "width": 40, "height": 30}, "next_step_number": 2, "sparkle": true, "objects": [
        {"type": "arrow", "id": "0b6f3f7e-3c55-4c36-9a57-0a8a7b1f2c11", "x2": 30, "glow": 3}]})";
    const ProjectContent content =
      read_project(make_zip({ { "document.json", json }, { "image.jpg", jpeg, false } }));
    ASSERT_EQ(content.objects.size(), 1u);
    const auto arrow = object_cast<ArrowObject>(content.objects[0]);
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->id, QStringLiteral("0b6f3f7e-3c55-4c36-9a57-0a8a7b1f2c11"));
    EXPECT_EQ(arrow->x2, 30);
    // Neither width nor colour is in the JSON, so these are the arrow's own defaults.
    EXPECT_EQ(arrow->width, 5);
    EXPECT_EQ(arrow->color, QStringLiteral("red"));
}

struct BrokenCase
{
    const char *name;
    // A function, so each archive is built when its case runs and the big ones are not all in
    // memory together. The lambdas refer to locals of the test, which must outlive the list.
    std::function<QByteArray()> file;
    const char *reason; // a part of the reason shown after "Details:"
};

TEST_F(ProjectFileTest, BrokenFilesAreRefusedAndLeaveTheDocumentUntouched)
{
    const QByteArray jpeg = encode(test_picture(40, 30), "jpeg");
    // Pastes its arguments into the JSON unchecked. The size argument begins right after "width":
    // and may carry more keys, which is how the cases below add a crop or quarter turns.
    const auto doc = [](const QByteArray &image,
                        const QByteArray &objects,
                        const QByteArray &format = "1",
                        const QByteArray &size = "40, \"height\": 30") {
        return "{\"format\": " + format + ", \"app_version\": \"1.8.0\", \"image\": {\"file\": \"" +
               image + "\", \"width\": " + size + "}, \"next_step_number\": 1, \"objects\": [" +
               objects + "]}";
    };
    // Left without its closing brace so that a case can append a field. Each use must close the
    // object itself.
    const QByteArray arrow = R"({"type": "arrow", "id": "0b6f3f7e-3c55-4c36-9a57-0a8a7b1f2c11")";
    const auto project = [&](const QByteArray &objects) {
        return make_zip(
          { { "document.json", doc("image.jpg", objects) }, { "image.jpg", jpeg, false } });
    };
    const std::vector<BrokenCase> cases = {
        { "not a zip", [] { return QByteArray("Das ist kein Archiv, nur Text."); }, "kein ZIP" },
        { "cut off", [&] { return project(arrow + "}").left(120); }, "beschädigt" },
        { "member shorter than stated",
          [&] { return with_larger_stated_size(project(arrow + "}"), 64); },
          "kürzer als angegeben" },
        { "no document",
          [&] {
              return make_zip({ { "image.jpg", jpeg, false } });
          },
          "document.json" },
        { "no image",
          [&] {
              return make_zip({ { "document.json", doc("image.jpg", "") } });
          },
          "image.jpg" },
        { "newer format",
          [&] {
              // Format 3 is refused as too new, while the crop cases below use 2 and must get past
              // this check to reach their own reason.
              return make_zip(
                { { "document.json", doc("image.jpg", "", "3") }, { "image.jpg", jpeg } });
          },
          "neueren Version" },
        { "not json",
          [&] {
              return make_zip({ { "document.json", "{objects: [" }, { "image.jpg", jpeg } });
          },
          "kein gültiges JSON" },
        { "text for a number",
          [&] { return project(arrow + R"(, "x1": "zehn"})"); },
          "falschen Typ" },
        { "fraction for a number",
          [&] { return project(arrow + R"(, "x1": 1.5})"); },
          "falschen Typ" },
        { "negative width", [&] { return project(arrow + R"(, "width": -4})"); }, "außerhalb" },
        { "unknown line style",
          [&] { return project(arrow + R"(, "line_style": "wavy"})"); },
          "außerhalb" },
        { "bad colour",
          [&] { return project(arrow + R"(, "color": "not a colour"})"); },
          "außerhalb" },
        { "unknown kind",
          [&] {
              // The id is well formed, so the kind is the one thing wrong.
              return project(
                R"({"type": "hologram", "id": "0b6f3f7e-3c55-4c36-9a57-0a8a7b1f2c11"})");
          },
          "unbekannte Art" },
        { "bad id", [&] { return project(R"({"type": "arrow", "id": "7"})"); }, "außerhalb" },
        { "same id twice",
          [&] { return project(arrow + "}, " + arrow + "}"); },
          "dieselbe Kennung" },
        { "oversize member",
          [&] {
              // Random bytes that are stored uncompressed, so the size limit is what must refuse
              // them and not the compression ratio. The generator fills whole 32-bit words, hence
              // the division by 4, and its fixed seed gives the same bytes in each run.
              QByteArray noise(int(MAX_DOCUMENT_BYTES) + 16, '\0');
              QRandomGenerator gen(7);
              gen.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
              return make_zip({ { "document.json", noise, false }, { "image.jpg", jpeg } });
          },
          "zu groß" },
        { "zip bomb",
          [&] {
              // 20 MiB of spaces deflate to some 20 KB, about a thousand to one, and the reason
              // must name the compression.
              return make_zip(
                { { "document.json", QByteArray(20 * 1024 * 1024, ' ') }, { "image.jpg", jpeg } });
          },
          "komprimiert" },
        { "path leaving the archive",
          [&] {
              // Nothing in the document refers to the third member; its name alone must be enough
              // to refuse the archive.
              return make_zip({ { "document.json", doc("image.jpg", "") },
                                { "image.jpg", jpeg },
                                { "../../.bashrc", "echo hi" } });
          },
          "unzulässigen Pfad" },
        { "image member of another kind",
          [&] {
              // The PNG has the stated 40 by 30 pixels, so just its kind disagrees with the
              // member's name.
              return make_zip({ { "document.json", doc("image.jpg", "") },
                                { "image.jpg", encode(test_picture(40, 30), "png") } });
          },
          "kein Bild dieser Art" },
        { "image size differs",
          [&] {
              return make_zip(
                { { "document.json", doc("image.jpg", "", "1", "41, \"height\": 30") },
                  { "image.jpg", jpeg } });
          },
          "statt der angegebenen" },
        { "crop outside the picture",
          [&] {
              // The crop runs from x = 20 to 50 in a picture 40 wide. Its size matches the stated
              // 30 by 20, so only its position can be refused.
              return make_zip(
                { { "document.json",
                    doc("image.jpg",
                        "",
                        "2",
                        "30, \"height\": 20, \"crop\": {\"x\": 20, \"y\": 0, \"width\": 30, "
                        "\"height\": 20}") },
                  { "image.jpg", jpeg } });
          },
          "nicht im Bild" },
        { "crop outside the turned picture",
          [&] {
              // One turn makes the 40 by 30 picture 30 by 40, so a crop 40 wide no longer fits,
              // though it would before the turn. This pins that crops are measured in the turned
              // picture.
              return make_zip(
                { { "document.json",
                    doc("image.jpg",
                        "",
                        "2",
                        "40, \"height\": 30, \"quarter_turns\": 1, \"crop\": {\"x\": 0, "
                        "\"y\": 0, \"width\": 40, \"height\": 30}") },
                  { "image.jpg", jpeg } });
          },
          "nicht im Bild" },
        { "crop of another size than the image",
          [&] {
              // The crop lies inside the picture, but it is 31 wide where the image is stated as
              // 30.
              return make_zip(
                { { "document.json",
                    doc("image.jpg",
                        "",
                        "2",
                        "30, \"height\": 20, \"crop\": {\"x\": 0, \"y\": 0, \"width\": 31, "
                        "\"height\": 20}") },
                  { "image.jpg", jpeg } });
          },
          "Zuschnitt" },
        { "five quarter turns",
          [&] {
              // Five turns would look the same as one, yet the number is refused and not reduced.
              return make_zip(
                { { "document.json",
                    doc("image.jpg", "", "2", "40, \"height\": 30, \"quarter_turns\": 5") },
                  { "image.jpg", jpeg } });
          },
          "außerhalb" },
        { "image over the pixel cap",
          [&] {
              // The header claims 900 million pixels against a stated 100 by 100. The reason must
              // be the cap and not the differing size, so the cap has to be checked first.
              return make_zip(
                { { "document.json", doc("image.png", "", "1", "100, \"height\": 100") },
                  { "image.png", png_claiming(30000, 30000) } });
          },
          "zu groß" },
        { "stated size over the pixel cap",
          [&] {
              // Here the stated and claimed sizes agree, which leaves the cap as the reason.
              return make_zip(
                { { "document.json", doc("image.png", "", "1", "30000, \"height\": 30000") },
                  { "image.png", png_claiming(30000, 30000) } });
          },
          "zu groß" },
    };

    load_marked_up(state);
    const QImage image = state.original_image;
    const std::vector<ObjectPtr> objects = state.objects;
    const size_t undo_steps = state.undo_stack.size();
    // The state is not loaded again between cases, so damage done by one case also shows in those
    // after it.
    for (const BrokenCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("broken.orvane"));
        ASSERT_TRUE(write_file(file, c.file()));
        dialogs->messages.clear();
        EXPECT_FALSE(manager->open_path(file));
        const ShownMessage box = only_message();
        EXPECT_EQ(box.kind, MessageKind::Critical);
        EXPECT_TRUE(box.text.startsWith(PROJECT_ERROR)) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QString::fromUtf8(c.reason))) << box.text.toStdString();
        // This is libzip's text for code zero; it would appear if a failure were reported from an
        // error that was never set.
        EXPECT_FALSE(box.text.contains(QStringLiteral("No error"))) << box.text.toStdString();
        // An equal cache key means the very same image data, so even a reload with identical
        // pixels would be noticed.
        EXPECT_EQ(state.original_image.cacheKey(), image.cacheKey());
        EXPECT_EQ(state.objects, objects);
        EXPECT_EQ(state.undo_stack.size(), undo_steps);
        EXPECT_TRUE(state.is_dirty);
        EXPECT_EQ(state.image_path, QStringLiteral("test"));
    }
}

} // namespace
