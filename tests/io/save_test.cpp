/*
 * Tests saving the document as a picture, from the name typed in the dialog to the bytes on disk.
 * A typical test loads a marked-up document, scripts the dialog answer, calls save_image and then
 * checks the file, the message shown and the state. Expected pixels come from drawing the same
 * objects with the raster renderer; JPEG files are also taken apart marker by marker to check
 * their tables. Failures are provoked with bad paths, a lowered file size limit, a read-only
 * folder and a throwing renderer, and each must leave the old file and the unsaved flag alone.
 */
#include "io_fixture.h"

#include "render/render_engine.h"

#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <map>

using namespace orvane;
using namespace orvane::testing;

namespace {

// Compared literally with what the dialog receives, so wording and order both count. The first
// entry also supplies the ending when no filter is reported, which makes .jpg the fallback.
const QString SAVE_FILTER =
  QStringLiteral("JPEG Bild (*.jpg);;PNG Bild (*.png);;Orvane-Projekt (*.orvane)");
const QString JPEG_FILTER = QStringLiteral("JPEG Bild (*.jpg)");
const QString PNG_FILTER = QStringLiteral("PNG Bild (*.png)");
// Fixed part of the failure text. Tests either append the exact reason to it or require the
// message to be longer than this.
const QString SAVE_FAILED_PREFIX =
  QStringLiteral("Das Bild konnte nicht gespeichert werden.\n\nDetails: ");

// What the save must write: the state's image with every object drawn by the raster renderer.
QImage rendered_reference(const ProjectState &state)
{
    QList<QVariantMap> maps;
    for (const ObjectPtr &o : state.objects)
        maps.append(o->to_field_map());
    return RenderEngine(test_font).draw_all_objects(state.original_image, maps);
}

// Brings every file to three bytes per pixel, the layout both difference functions read. An
// unreadable file gives a null image, which the caller's size check catches.
QImage decode_rgb(const QString &path)
{
    QImageReader reader(path);
    return reader.read().convertToFormat(QImage::Format_RGB888);
}

// Deviation between two pictures on the 0 to 255 scale: the average shows a general shift, the
// maximum a single spot that is wrong.
struct Difference
{
    double mean = 0;
    int max = 0;
};

// Compares channel by channel. Both pictures must be RGB888, and b must be at least as large as a,
// because only a's size bounds the loops.
Difference difference(const QImage &a, const QImage &b)
{
    Difference d;
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        // Rows are fetched one at a time because QImage pads each to a multiple of four bytes: 150
        // pixels take 450 bytes but occupy 452.
        const uchar *la = a.constScanLine(y);
        const uchar *lb = b.constScanLine(y);
        for (int i = 0; i < a.width() * 3; ++i) {
            const int diff = std::abs(int(la[i]) - int(lb[i]));
            sum += diff;
            d.max = std::max(d.max, diff);
        }
    }
    d.mean = double(sum) / (double(a.width()) * a.height() * 3);
    return d;
}

// Difference in brightness only: JPEG halves the colour resolution, so thin coloured strokes
// lose colour at their edges, while brightness survives closely at quality 95.
Difference luma_difference(const QImage &a, const QImage &b)
{
    Difference d;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *la = a.constScanLine(y);
        const uchar *lb = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) {
            // The weights are those JPEG uses to derive brightness from RGB. A change of 100 in
            // blue alone counts as 11.4, the same change in green as 58.7.
            const auto luma = [x](const uchar *l) {
                return 0.299 * l[3 * x] + 0.587 * l[3 * x + 1] + 0.114 * l[3 * x + 2];
            };
            const double diff = std::abs(luma(la) - luma(lb));
            sum += diff;
            // Only the maximum is rounded; the sum keeps its fractions. A deviation of 29.6 is
            // thus reported as 30 and fails a limit of "below 30".
            d.max = std::max(d.max, int(std::lround(diff)));
        }
    }
    d.mean = sum / (double(a.width()) * a.height());
    return d;
}

// --- JPEG marker reading -----------------------------------------------------------------

struct HuffmanTable
{
    int table_class = 0; // 0 DC, 1 AC
    int id = 0;
    // Entry i is the number of codes that are i + 1 bits long.
    std::array<int, 16> counts{};
};

struct JpegMarkers
{
    std::vector<int> frame_markers;      // SOFn marker bytes seen
    std::map<int, std::vector<int>> dqt; // table id -> 64 values in zig-zag order
    std::vector<HuffmanTable> dht;
    bool complete = false; // reached the first scan
};

// Walks the segments from the start marker to the first scan, where compressed data begins and
// segment lengths no longer lead on. Data that is not a JPEG or breaks off returns early with
// complete still false, so callers must check that flag before they trust the lists.
JpegMarkers read_markers(const QByteArray &jpeg)
{
    JpegMarkers m;
    // The detour through uchar matters where char is signed: 0xFF would otherwise become -1 and
    // never match a marker.
    const auto byte = [&](qsizetype i) { return int(uchar(jpeg.at(i))); };
    if (jpeg.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return m;
    qsizetype pos = 2;
    // Four bytes are the least a segment needs here: 0xFF, the marker code and two length bytes.
    while (pos + 4 <= jpeg.size()) {
        if (byte(pos) != 0xFF)
            return m;
        // The standard allows extra 0xFF fill bytes before a marker code, so all of them are
        // skipped.
        while (pos < jpeg.size() && byte(pos) == 0xFF)
            ++pos;
        const int marker = byte(pos++);
        // The length is big-endian and counts its own two bytes but not the marker. One 8-bit
        // quantisation table gives 67: 2 for the length, 1 for precision and id, 64 values. The
        // next segment therefore starts at pos + length.
        const int length = (byte(pos) << 8) | byte(pos + 1);
        const qsizetype body = pos + 2;
        const qsizetype end = pos + length;
        if (end > jpeg.size())
            return m;
        // 0xC4, 0xC8 and 0xCC lie within the range of frame markers but do not start a frame; 0xC4
        // is the Huffman table segment handled below.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            m.frame_markers.push_back(marker);
        if (marker == 0xDB) {
            // One segment may carry several tables back to back, so reading goes on until the
            // segment ends.
            for (qsizetype p = body; p < end;) {
                const int precision = byte(p) >> 4;
                const int id = byte(p) & 15;
                ++p;
                std::vector<int> values;
                for (int k = 0; k < 64; ++k) {
                    // A precision nibble other than zero means two bytes per value, high byte
                    // first. The step below has to match, or the following table would be read
                    // from the wrong place.
                    values.push_back(precision ? (byte(p) << 8) | byte(p + 1) : byte(p));
                    p += precision ? 2 : 1;
                }
                // A later table with the same id replaces the earlier one, as it would in a
                // decoder.
                m.dqt[id] = values;
            }
        } else if (marker == 0xC4) {
            for (qsizetype p = body; p < end;) {
                HuffmanTable t;
                t.table_class = byte(p) >> 4;
                t.id = byte(p) & 15;
                ++p;
                int total = 0;
                for (int i = 0; i < 16; ++i) {
                    t.counts[size_t(i)] = byte(p + i);
                    total += t.counts[size_t(i)];
                }
                // After the 16 counts comes one symbol byte per code, which the tests do not need.
                // With counts adding up to 12, the next table starts 28 bytes further on.
                p += 16 + total;
                m.dht.push_back(t);
            }
        } else if (marker == 0xDA) {
            m.complete = true;
            return m;
        }
        pos = end;
    }
    return m;
}

// The example tables of the JPEG standard (Annex K), in natural order.
// clang-format off
constexpr int STD_LUMINANCE[64] = {
    16, 11, 10, 16,  24,  40,  51,  61,
    12, 12, 14, 19,  26,  58,  60,  55,
    14, 13, 16, 24,  40,  57,  69,  56,
    14, 17, 22, 29,  51,  87,  80,  62,
    18, 22, 37, 56,  68, 109, 103,  77,
    24, 35, 55, 64,  81, 104, 113,  92,
    49, 64, 78, 87, 103, 121, 120, 101,
    72, 92, 95, 98, 112, 100, 103,  99};
constexpr int STD_CHROMINANCE[64] = {
    17, 18, 24, 47, 99, 99, 99, 99,
    18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99,
    47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99};
// Natural position of the k-th coefficient in zig-zag order.
constexpr int ZIGZAG[64] = {
     0,  1,  8, 16,  9,  2,  3, 10,
    17, 24, 32, 25, 18, 11,  4,  5,
    12, 19, 26, 33, 40, 48, 41, 34,
    27, 20, 13,  6,  7, 14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36,
    29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46,
    53, 60, 61, 54, 47, 55, 62, 63};
// clang-format on

// A standard table scaled for a quality, as stored in a DQT segment (zig-zag order).
std::vector<int> scaled_table(const int (&natural)[64], int quality)
{
    // Usual quality scaling in percent, for qualities from 1 to 100; 0 would divide by zero.
    // Quality 95 gives 200 - 190 = 10, and quality 50 leaves the tables as they are.
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::vector<int> out;
    // Adding 50 rounds to the nearest whole number: at 10 percent, 16 becomes 210 / 100 = 2 and 99
    // becomes 1040 / 100 = 10. The clamp keeps divisors from reaching zero and within one byte.
    // Output follows k, so the third value comes from natural position 8, the start of the second
    // row.
    for (int k = 0; k < 64; ++k)
        out.push_back(std::clamp((natural[ZIGZAG[k]] * scale + 50) / 100, 1, 255));
    return out;
}

// Code length counts of the standard's default Huffman tables (Annex K.3).
std::array<int, 16> default_counts(int table_class, int id)
{
    // Id 0 selects the brightness table, and every other id is treated as colour.
    if (table_class == 0)
        return id == 0 ? std::array<int, 16>{ 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0 }
                       : std::array<int, 16>{ 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0 };
    return id == 0 ? std::array<int, 16>{ 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d }
                   : std::array<int, 16>{ 0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77 };
}

// Lowers the file size limit for the process, so every write beyond it fails as on a full
// disk, whatever the user's rights; SIGXFSZ is ignored so the write just reports the error.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The old limit and handler are kept for the destructor. The limit covers every file the
        // process writes, even a log, so an instance should live only around the save under test.
        getrlimit(RLIMIT_FSIZE, &saved_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        // Only the soft limit is lowered. The hard limit stays, which lets an ordinary user raise
        // the soft one again afterwards.
        lowered.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        // The limit goes back first. In the other order a write in between could still exceed it
        // and meet the signal's default action, which ends the process.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }
    // Tests must assert this: without the limit the save would simply succeed and no full disk
    // would have been simulated.
    bool active() const { return active_; }

private:
    rlimit saved_{};
    void (*old_handler_)(int) = nullptr;
    bool active_ = false;
};

// Adds nothing to the fixture; it only gives the picture tests a suite name of their own.
class SaveImageTest : public DocumentTest
{
};

} // namespace

// One name and filter as the dialog returns them, and the file that must result. In the first four
// cases of the test the typed ending contradicts the filter or differs in case, and it has to win.
struct RoundTripCase
{
    const char *chosen;  // name typed in the dialog
    const char *filter;  // filter selected in the dialog
    const char *written; // file that must exist afterwards
    const char *format;  // what its content must be
};

TEST_F(SaveImageTest, WritesRenderedCopyInFormatOfEnding)
{
    const RoundTripCase cases[] = {
        { "bild.png", "JPEG Bild (*.jpg)", "bild.png", "png" },
        { "bild.jpg", "PNG Bild (*.png)", "bild.jpg", "jpeg" },
        { "BILD.JPEG", "JPEG Bild (*.jpg)", "BILD.JPEG", "jpeg" },
        { "Bild.Png", "PNG Bild (*.png)", "Bild.Png", "png" },
        // A name without any ending gets the ending of the chosen filter.
        { "ohne_endung", "PNG Bild (*.png)", "ohne_endung.png", "png" },
        { "ohne_endung_jpeg", "JPEG Bild (*.jpg)", "ohne_endung_jpeg.jpg", "jpeg" },
    };
    load_marked_up(state);
    // QImage shares its pixels until one side writes. If a save drew on the document's picture,
    // that one would detach and this copy would still hold the old pixels for the comparison at
    // the end.
    const QImage original = state.original_image;
    const QImage expected = rendered_reference(state);
    // Without a visible difference, a save that forgot the markups would pass the comparisons
    // below.
    ASSERT_GT(difference(expected, original).max, 100) << "the markups must change the picture";

    for (const RoundTripCase &c : cases) {
        SCOPED_TRACE(c.chosen);
        // Document and dialogs are shared by all rounds, so the flag is set and the records are
        // emptied each time; otherwise a round could pass or fail on what an earlier one left.
        state.is_dirty = true;
        dialogs->messages.clear();
        dialogs->file_dialogs.clear();
        dialogs->save_answer = { path(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.filter) };

        manager->save_image();

        const QString written = path(QString::fromUtf8(c.written));
        ASSERT_EQ(dialogs->file_dialogs.size(), 1u);
        EXPECT_EQ(dialogs->file_dialogs[0].title, QStringLiteral("Bild speichern unter"));
        EXPECT_EQ(dialogs->file_dialogs[0].filter, SAVE_FILTER);
        ASSERT_TRUE(QFile::exists(written));
        EXPECT_EQ(QImageReader(written).format(), QByteArray(c.format));
        // Where an ending was added, the name exactly as typed must not exist as a second file.
        if (QString::fromUtf8(c.written) != QString::fromUtf8(c.chosen)) {
            EXPECT_FALSE(QFile::exists(path(QString::fromUtf8(c.chosen))));
        }

        const QImage decoded = decode_rgb(written);
        ASSERT_EQ(decoded.size(), expected.size());
        // PNG is lossless and has to match exactly. JPEG gets tolerances in brightness: less than
        // 1 on average and less than 30 at the worst pixel.
        if (QByteArray(c.format) == "png") {
            EXPECT_EQ(decoded, expected);
        } else {
            const Difference d = luma_difference(decoded, expected);
            EXPECT_LT(d.mean, 1.0);
            EXPECT_LT(d.max, 30);
            // The markups alone make more difference than that.
            EXPECT_GT(luma_difference(decoded, original).max, 60);
        }

        // The markups are flattened into the picture; only a project holds them editable.
        EXPECT_TRUE(state.is_dirty);
        const ShownMessage m = only_message();
        EXPECT_EQ(m.kind, MessageKind::Information);
        EXPECT_EQ(m.title, QStringLiteral("Gespeichert"));
        EXPECT_EQ(m.text, QStringLiteral("Bild wurde erfolgreich gespeichert."));
    }
    // The document's own picture is never drawn on.
    EXPECT_EQ(state.original_image, original);
    EXPECT_EQ(state.objects.size(), 3u);
}

// Saves through the manager and compares the bytes with a file that write_image_file made from the
// finished rendering, so any seam or changed encoder setting shows.
TEST_F(SaveImageTest, BandByBandSaveWritesBytesOfWholeRenderedCopy)
{
    // Sizes that are no multiple of the JPEG blocks and taller than one band of rows.
    const QSize sizes[] = { { 200, 120 }, { 1203, 701 } };
    // The larger size leaves 3 columns and 13 rows over after blocks of 16 pixels, so the padded
    // right and lower edges are compared as well.
    for (const QSize size : sizes) {
        load_marked_up(state, size.width(), size.height());
        const QImage expected_image = rendered_reference(state);
        ASSERT_NE(expected_image, state.original_image);
        for (const char *name : { "bild.jpg", "bild.png" }) {
            SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height() << name);
            const QString reference = path(QStringLiteral("ref_") + QString::fromUtf8(name));
            write_image_file(expected_image, reference);
            dialogs->messages.clear();
            // The JPEG filter stays selected for the PNG name too, since the typed ending decides
            // the format.
            dialogs->save_answer = { path(QString::fromUtf8(name)), JPEG_FILTER };
            manager->save_image();
            ASSERT_EQ(only_message().title, QStringLiteral("Gespeichert"));
            const QByteArray written = read_file(path(QString::fromUtf8(name)));
            // Sizes come first because two numbers explain a failure quickly. The contents are
            // compared inside EXPECT_TRUE so that a mismatch does not print whole files.
            EXPECT_EQ(written.size(), read_file(reference).size());
            EXPECT_TRUE(written == read_file(reference));
        }
    }
}

TEST_F(SaveImageTest, PictureKeepsTheTextKeysAndColourProfileOfTheOpenedFile)
{
    // The title contains a letter outside ASCII, so a text key saved in the wrong encoding is
    // noticed as well.
    QImage source = test_picture(150, 90);
    source.setText(QStringLiteral("Title"), QStringLiteral("Baustelle Süd"));
    source.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    const QString opened = path(QStringLiteral("quelle.png"));
    ASSERT_TRUE(QImageWriter(opened, "png").write(source));
    state.load_image(opened);
    // Makes sure the profile survived loading; if it were lost here, the check after saving would
    // blame the wrong step.
    ASSERT_EQ(state.original_image.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    add_markups(state);

    for (const char *name : { "bild.jpg", "bild.png" }) {
        SCOPED_TRACE(name);
        dialogs->messages.clear();
        dialogs->save_answer = { path(QString::fromUtf8(name)), JPEG_FILTER };
        manager->save_image();
        ASSERT_EQ(only_message().title, QStringLiteral("Gespeichert"));
        QImageReader reader(path(QString::fromUtf8(name)));
        const QImage saved = reader.read();
        ASSERT_FALSE(saved.isNull());
        EXPECT_EQ(saved.text(QStringLiteral("Title")), QStringLiteral("Baustelle Süd"));
        // The PNG writer has never written a colour profile.
        if (QByteArray(name) == "bild.jpg") {
            EXPECT_EQ(saved.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
        }
    }
}

// Reads the encoder settings back from the file's own markers, since decoded pixels would not
// reveal the frame type or the Huffman tables.
TEST_F(SaveImageTest, JpegIsBaselineQuality95WithOptimisedHuffmanTables)
{
    load_marked_up(state, 320, 240);
    dialogs->save_answer = { path(QStringLiteral("foto.jpg")), JPEG_FILTER };
    manager->save_image();

    const JpegMarkers m = read_markers(read_file(path(QStringLiteral("foto.jpg"))));
    // A file that breaks off early would leave the lists partly filled, so nothing below is worth
    // checking without this.
    ASSERT_TRUE(m.complete);
    EXPECT_EQ(m.frame_markers, std::vector<int>{ 0xC0 }) << "one baseline frame, not progressive";

    // One quantisation table for brightness (id 0) and one shared by both colour channels (id 1).
    ASSERT_EQ(m.dqt.size(), 2u);
    EXPECT_EQ(m.dqt.at(0), scaled_table(STD_LUMINANCE, 95));
    EXPECT_EQ(m.dqt.at(1), scaled_table(STD_CHROMINANCE, 95));

    // A DC and an AC table each for brightness and colour. Their code length counts are enough to
    // tell them from the default ones.
    ASSERT_EQ(m.dht.size(), 4u);
    for (const HuffmanTable &t : m.dht) {
        SCOPED_TRACE(::testing::Message() << "class " << t.table_class << " id " << t.id);
        EXPECT_NE(t.counts, default_counts(t.table_class, t.id))
          << "the default table was written instead of one made for the picture";
    }
}

TEST_F(SaveImageTest, CancelWritesNothingAndKeepsDocumentUnsaved)
{
    std::vector<QString> order;
    // The renderer is wrapped to note each call in the same list as the dialog, so the list shows
    // both whether and in which order they ran.
    make_manager([&order](const QImage &image, const QList<QVariantMap> &objects) {
        order.push_back(QStringLiteral("render"));
        return RenderEngine(test_font).draw_all_objects(image, objects);
    });
    dialogs->on_file_dialog = [&order] { order.push_back(QStringLiteral("dialog")); };
    load_marked_up(state);

    // An empty answer is how the dialog reports that the user cancelled.
    dialogs->save_answer = {};
    manager->save_image();

    // The picture is rendered into the encoder once the path is known: nothing is drawn for
    // a cancelled save.
    EXPECT_EQ(order, (std::vector<QString>{ "dialog" }));
    EXPECT_TRUE(dir_entries(dir.path()).isEmpty());
    EXPECT_TRUE(state.is_dirty);
    EXPECT_TRUE(dialogs->messages.empty());
}

// One way to make a save fail. The path comes from a function because each case runs in a
// temporary directory created later.
struct FailingSave
{
    const char *what;
    // Prepares the directory and returns the path the dialog answers with.
    std::function<QString(const QTemporaryDir &)> prepare;
    // File whose bytes must survive, relative to the directory; empty when none.
    QString kept;
    bool fill_disk = false;
};

TEST_F(SaveImageTest, FailedWriteKeepsExistingFileAndDirtyFlag)
{
    const QByteArray old_bytes("previous content that must survive");
    // The functions capture old_bytes by reference, which holds because the table and the bytes
    // live until the end of the test.
    const FailingSave cases[] = {
        { "parent is a regular file",
          [&](const QTemporaryDir &d) {
              write_file(d.filePath(QStringLiteral("datei")), old_bytes);
              return d.filePath(QStringLiteral("datei/bild.png"));
          },
          QStringLiteral("datei") },
        { "a folder occupies the name",
          [](const QTemporaryDir &d) {
              QDir(d.path()).mkdir(QStringLiteral("bild.png"));
              return d.filePath(QStringLiteral("bild.png"));
          },
          {} },
        { "unknown ending over an existing file",
          [&](const QTemporaryDir &d) {
              // A name that already has an ending gets none added, so the save must refuse this
              // one and not fall back to the PNG filter.
              write_file(d.filePath(QStringLiteral("bild.xyz")), old_bytes);
              return d.filePath(QStringLiteral("bild.xyz"));
          },
          QStringLiteral("bild.xyz") },
        { "disk full over an existing file",
          [&](const QTemporaryDir &d) {
              write_file(d.filePath(QStringLiteral("bild.png")), old_bytes);
              return d.filePath(QStringLiteral("bild.png"));
          },
          QStringLiteral("bild.png"),
          true },
        { "disk full over an existing JPEG file",
          [&](const QTemporaryDir &d) {
              write_file(d.filePath(QStringLiteral("bild.jpg")), old_bytes);
              return d.filePath(QStringLiteral("bild.jpg"));
          },
          QStringLiteral("bild.jpg"),
          true },
    };
    // Large enough that its PNG cannot fit under the lowered size limit.
    load_marked_up(state, 400, 300);
    const QImage original = state.original_image;

    for (const FailingSave &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts in an empty directory, so leftovers of one failure cannot hide or
        // cause another.
        QTemporaryDir d;
        ASSERT_TRUE(d.isValid());
        dialogs->messages.clear();
        dialogs->save_answer = { c.prepare(d), PNG_FILTER };
        // Taken after prepare has run, so the files it created count as already there and only
        // traces of the save itself would show up.
        const QStringList before = dir_entries(d.path());
        {
            // The optional lets one block serve both kinds of case. Its end restores the limit
            // before the checks run, also when the assertion inside leaves the test early.
            std::optional<FileSizeLimit> limit;
            if (c.fill_disk) {
                limit.emplace(512);
                ASSERT_TRUE(limit->active());
            }
            manager->save_image();
        }

        EXPECT_TRUE(state.is_dirty);
        const ShownMessage m = only_message();
        EXPECT_EQ(m.kind, MessageKind::Critical);
        EXPECT_EQ(m.title, QStringLiteral("Fehler beim Speichern"));
        EXPECT_TRUE(m.text.startsWith(SAVE_FAILED_PREFIX)) << m.text.toStdString();
        EXPECT_GT(m.text.size(), SAVE_FAILED_PREFIX.size()) << "the details are missing";
        if (!c.kept.isEmpty()) {
            EXPECT_EQ(read_file(d.filePath(c.kept)), old_bytes);
        }
        // No half-written or temporary file is left behind.
        EXPECT_EQ(dir_entries(d.path()), before);
        EXPECT_EQ(state.original_image, original);
    }
}

// A project that does not fit on the disk gives the system's reason, as the image saves do,
// and the old file stays.
TEST_F(SaveImageTest, FullDiskDuringAProjectSaveGivesTheSystemsReason)
{
    load_marked_up(state, 400, 300);
    const QString target = path(QStringLiteral("plan.orvane"));
    ASSERT_TRUE(write_file(target, "kept"));
    dialogs->save_answer = { target, QStringLiteral("Orvane-Projekt (*.orvane)") };
    {
        FileSizeLimit limit(512);
        ASSERT_TRUE(limit.active());
        manager->save_image();
    }
    const ShownMessage m = only_message();
    EXPECT_EQ(m.kind, MessageKind::Critical);
    // The lowered limit makes the write fail with EFBIG, not with the error of a truly full disk,
    // so that is the system text expected in brackets.
    const QString reason = QStringLiteral("(%1)").arg(QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_TRUE(m.text.contains(reason)) << m.text.toStdString();
    EXPECT_EQ(read_file(target), "kept");
    EXPECT_TRUE(state.is_dirty);
}

TEST_F(SaveImageTest, ReadOnlyFolderKeepsExistingFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write into read-only folders; the failing cases of "
                        "FailedWriteKeepsExistingFileAndDirtyFlag cover this path";
    const QByteArray old_bytes("kept");
    const QString target = path(QStringLiteral("bild.png"));
    ASSERT_TRUE(write_file(target, old_bytes));
    // Without write permission no entry can be created or renamed in the folder, while the execute
    // bit still lets the old file be reached and read.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    load_marked_up(state);
    dialogs->save_answer = { target, PNG_FILTER };

    manager->save_image();

    // Given back before the checks, so that the temporary directory can be removed whatever they
    // find.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(read_file(target), old_bytes);
    EXPECT_TRUE(state.is_dirty);
    EXPECT_EQ(only_message().title, QStringLiteral("Fehler beim Speichern"));
}

TEST_F(SaveImageTest, RenderFailureIsReportedAndKeepsExistingFile)
{
    // Replaces the renderer by one that fails as if memory had run out, to see that the exception
    // ends in a message.
    make_manager(
      [](const QImage &, const QList<QVariantMap> &) -> QImage { throw std::bad_alloc(); });
    load_marked_up(state);
    const QImage original = state.original_image;
    const QByteArray old_bytes("previous picture");
    const QString target = path(QStringLiteral("bild.jpg"));
    ASSERT_TRUE(write_file(target, old_bytes));
    dialogs->save_answer = { target, JPEG_FILTER };

    manager->save_image();

    // The dialog still appears once, because rendering starts only after the path is known.
    EXPECT_EQ(dialogs->file_dialogs.size(), 1u);
    EXPECT_EQ(read_file(target), old_bytes);
    // The old file must also be the only entry: the failure strikes during the save, when a
    // temporary file could already exist.
    EXPECT_EQ(dir_entries(dir.path()), QStringList{ QStringLiteral("bild.jpg") });
    EXPECT_TRUE(state.is_dirty);
    EXPECT_EQ(state.original_image, original);
    EXPECT_EQ(state.objects.size(), 3u);
    const ShownMessage m = only_message();
    EXPECT_EQ(m.kind, MessageKind::Critical);
    EXPECT_EQ(m.title, QStringLiteral("Fehler beim Speichern"));
    EXPECT_EQ(m.text,
              SAVE_FAILED_PREFIX +
                QStringLiteral("Für das Bild ist nicht genügend Arbeitsspeicher vorhanden."));
}

TEST_F(SaveImageTest, CommandsWithoutImageOnlyWarn)
{
    // Member functions stored in std::function take the manager as their argument, so one loop can
    // run all three commands. The fixture's document is left without a picture.
    const struct
    {
        std::function<void(DocumentManager &)> run;
        const char *text;
    } cases[] = {
        { &DocumentManager::save_image, "Es gibt kein Bild zum Speichern." },
        { &DocumentManager::save_pdf, "Es gibt kein Bild zum Exportieren." },
        { &DocumentManager::copy_image_to_clipboard, "Es gibt kein Bild zum Kopieren." },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        dialogs->messages.clear();
        c.run(*manager);
        // The warning has to come before any question for a path.
        EXPECT_TRUE(dialogs->file_dialogs.empty());
        const ShownMessage m = only_message();
        EXPECT_EQ(m.kind, MessageKind::Warning);
        EXPECT_EQ(m.title, QStringLiteral("Hinweis"));
        EXPECT_EQ(m.text, QString::fromUtf8(c.text));
    }
}

TEST(DefaultEnding, AddedOnlyWhenNameHasNoEnding)
{
    const struct
    {
        const char *path;
        const char *filter;
        const char *expected;
    } cases[] = {
        { "/tmp/a/bild", "PNG Bild (*.png)", "/tmp/a/bild.png" },
        { "/tmp/a/bild", "JPEG Bild (*.jpg)", "/tmp/a/bild.jpg" },
        { "/tmp/a/bild", "", "/tmp/a/bild.jpg" }, // no filter reported: the first one
        { "/tmp/a.b/bild", "PNG Bild (*.png)", "/tmp/a.b/bild.png" }, // dot in a folder only
        { "/tmp/a/bild.xyz", "PNG Bild (*.png)", "/tmp/a/bild.xyz" },
        { "/tmp/a/bild.JPG", "PNG Bild (*.png)", "/tmp/a/bild.JPG" },
    };
    // SAVE_FILTER is passed as the full list, from which the case without a reported filter takes
    // its first pattern, *.jpg.
    for (const auto &c : cases)
        EXPECT_EQ(
          with_default_ending(QString::fromUtf8(c.path), QString::fromUtf8(c.filter), SAVE_FILTER),
          QString::fromUtf8(c.expected))
          << c.path << " / " << c.filter;
}
