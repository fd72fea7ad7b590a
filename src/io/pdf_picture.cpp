#include "io/pdf_picture.h"

#include "codec/document_error.h"
#include "codec/jpeg_decode.h"
#include "codec/jpeg_writer.h"
#include "codec/png_encoder.h"
#include "codec/row_source.h"
#include "model/image_load.h"
#include "render/rendered_rows.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <QIODevice>

#include <algorithm>
#include <optional>
#include <vector>

namespace orvane {

namespace {

// The picture with its pixel passes, made band by band; the engine lives as long as the rows.
class PassRows : public RowSource
{
public:
    PassRows(QImage image, QList<QVariantMap> markups)
      : rows_(engine_, std::move(image), std::move(markups))
    {}
    QSize size() const override { return rows_.size(); }
    int dots_per_meter_x() const override { return rows_.dots_per_meter_x(); }
    int dots_per_meter_y() const override { return rows_.dots_per_meter_y(); }
    QColorSpace color_space() const override { return rows_.color_space(); }
    QMap<QString, QString> text_keys() const override { return rows_.text_keys(); }
    bool deliver(const BandSink &sink) const override { return rows_.deliver(sink); }

private:
    RenderEngine engine_{ nullptr };
    RenderedRows rows_;
};

// Stored pixels onto upright ones: mirror and flip first, then a quarter turn clockwise, as
// the image was stood up when it was loaded.
QTransform stored_to_upright(QSize stored, QImageIOHandler::Transformations orientation)
{
    QTransform t;
    if (orientation & QImageIOHandler::TransformationMirror)
        t *= QTransform(-1, 0, 0, 1, stored.width(), 0);
    if (orientation & QImageIOHandler::TransformationFlip)
        t *= QTransform(1, 0, 0, -1, 0, stored.height());
    if (orientation & QImageIOHandler::TransformationRotate90)
        t *= QTransform(0, 1, -1, 0, stored.height(), 0); // (x, y) to (height - y, x)
    return t;
}

DocumentError unexpected_page()
{
    return DocumentError(QCoreApplication::translate(
      "orvane::DocumentManager", "Die PDF-Seite konnte nicht abgeschlossen werden."));
}

// Counts what passes through to the device; a refused write is remembered.
class CountingDevice : public QIODevice
{
public:
    explicit CountingDevice(QIODevice &target)
      : target_(target)
    {
        open(QIODevice::WriteOnly);
    }
    qint64 written = 0;
    bool failed = false;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        qint64 done = 0;
        while (done < size) {
            const qint64 n = target_.write(data + done, size - done);
            if (n <= 0) {
                failed = true;
                return -1;
            }
            done += n;
        }
        written += size;
        return size;
    }

private:
    QIODevice &target_;
};

// The number after `key` (up to the line's end) in page[from, to); -1 when absent.
qint64 number_after(const QByteArray &page, const QByteArray &key, qsizetype from, qsizetype to)
{
    const qsizetype at = page.indexOf(key, from);
    if (at < 0 || at >= to)
        return -1;
    const qsizetype begin = at + key.size();
    qsizetype end = begin;
    while (end < to && page[end] >= '0' && page[end] <= '9')
        ++end;
    bool ok = false;
    const qint64 value = page.mid(begin, end - begin).toLongLong(&ok);
    return ok ? value : -1;
}

// The cross-reference table of the toolkit's page (one section from object 0).
struct PageLayout
{
    std::vector<qint64> offsets; // by object number
    qsizetype xref = 0;          // the table's start
    qsizetype trailer = 0;       // just past its entries
};

PageLayout page_layout(const QByteArray &page)
{
    PageLayout layout;
    const qsizetype startxref = page.lastIndexOf("startxref\n");
    if (startxref < 0)
        throw unexpected_page();
    layout.xref = qsizetype(number_after(page, "startxref\n", startxref, page.size()));
    if (layout.xref < 0 || !page.mid(layout.xref, 7).startsWith("xref\n0 "))
        throw unexpected_page();
    const qint64 count = number_after(page, "xref\n0 ", layout.xref, layout.xref + 32);
    if (count <= 0)
        throw unexpected_page();
    qsizetype entry = page.indexOf('\n', layout.xref + 7) + 1;
    for (qint64 i = 0; i < count; ++i, entry += 20) {
        if (entry + 20 > page.size())
            throw unexpected_page();
        const qint64 offset = page.mid(entry, 10).toLongLong();
        if (i > 0 && (offset <= 0 || offset >= layout.xref))
            throw unexpected_page();
        layout.offsets.push_back(offset);
    }
    layout.trailer = entry;
    return layout;
}

// A stand-in's image object on the page and the object holding its stream's length.
struct StandInObject
{
    int image = 0;
    qsizetype image_end = 0;
    int length = 0;
    qsizetype length_end = 0;
    const PdfImage *replacement = nullptr;
};

// The colour of a one-pixel image object whose stream the toolkit compressed; nullopt for any
// other object.
std::optional<QRgb> stand_in_colour(const QByteArray &page, qsizetype head, qsizetype stream)
{
    const QByteArray dictionary = page.mid(head, stream - head);
    if (number_after(page, "/Width ", head, stream) != 1 ||
        number_after(page, "/Height ", head, stream) != 1 ||
        !dictionary.contains("/ColorSpace /DeviceRGB\n") ||
        !dictionary.contains("/Filter /FlateDecode\n") || dictionary.contains("/SMask"))
        return std::nullopt;
    // Three bytes deflate to a few more; the data ends before "\nendstream".
    const qsizetype data = stream + 10;
    const qsizetype end = page.indexOf("\nendstream\n", data);
    if (end < 0 || end - data > 64)
        return std::nullopt;
    const QByteArray pixel = qUncompress(QByteArray("\0\0\0\3", 4) + page.mid(data, end - data));
    if (pixel.size() != 3)
        return std::nullopt;
    return qRgb(uchar(pixel[0]), uchar(pixel[1]), uchar(pixel[2]));
}

// Finds the stand-ins' image objects; each stand-in must be on the page exactly once.
std::vector<StandInObject> stand_in_objects(const QByteArray &page,
                                            const PageLayout &layout,
                                            const std::vector<PdfStandIn> &stand_ins)
{
    std::vector<StandInObject> found;
    std::vector<char> seen(stand_ins.size(), 0);
    const QByteArray image_head("\n<<\n/Type /XObject\n/Subtype /Image\n");
    for (qsizetype head = page.indexOf(image_head); head >= 0 && head < layout.xref;
         head = page.indexOf(image_head, head + 1)) {
        const qsizetype stream = page.indexOf(">>\nstream\n", head);
        if (stream < 0)
            throw unexpected_page();
        const std::optional<QRgb> colour = stand_in_colour(page, head, stream);
        if (!colour)
            continue;
        std::size_t k = 0;
        while (k < stand_ins.size() && stand_ins[k].colour != *colour)
            ++k;
        if (k == stand_ins.size())
            continue;
        if (seen[k]++)
            throw unexpected_page();
        StandInObject object;
        object.replacement = stand_ins[k].image;
        const qsizetype line = page.lastIndexOf('\n', head - 1) + 1;
        object.image = int(number_after(page, "", line, head));
        object.length = int(number_after(page, "/Length ", head, stream));
        const qint64 count = qint64(layout.offsets.size());
        if (object.image <= 0 || object.image >= count || object.length <= 0 ||
            object.length >= count || layout.offsets[std::size_t(object.image)] != line)
            throw unexpected_page();
        const qsizetype length_at = qsizetype(layout.offsets[std::size_t(object.length)]);
        const qint64 data = number_after(page, " 0 obj\n", length_at, length_at + 32);
        object.image_end = stream + 10 + qsizetype(data) + 18; // "\nendstream\nendobj\n"
        object.length_end = page.indexOf("endobj\n", length_at) + 7;
        // The toolkit writes the length after the stream.
        if (data < 0 || object.image_end > length_at ||
            page.mid(object.image_end - 18, 18) != "\nendstream\nendobj\n" ||
            object.length_end < 7 || object.length_end > layout.xref)
            throw unexpected_page();
        found.push_back(object);
    }
    for (std::size_t k = 0; k < stand_ins.size(); ++k)
        if (!seen[k])
            throw unexpected_page();
    return found;
}

QByteArray image_dictionary(const PdfImage &image, int length_object)
{
    QByteArray d = "<<\n/Type /XObject\n/Subtype /Image\n";
    d += "/Width " + QByteArray::number(image.size.width()) + '\n';
    d += "/Height " + QByteArray::number(image.size.height()) + '\n';
    d += "/BitsPerComponent 8\n";
    const bool grey = !image.jpeg_file.isEmpty() && image.components == 1;
    d += grey ? "/ColorSpace /DeviceGray\n" : "/ColorSpace /DeviceRGB\n";
    d += "/Length " + QByteArray::number(length_object) + " 0 R\n";
    if (!image.jpeg_file.isEmpty() || image.lossy) {
        d += "/Filter /DCTDecode\n";
        // Said outright: a reader would guess it from the file's markers or component count.
        if (!grey)
            d += QByteArray("/DecodeParms << /ColorTransform ") +
                 (image.jpeg_file.isEmpty() || image.ycc ? "1" : "0") + " >>\n";
    } else {
        d += "/Filter /FlateDecode\n/DecodeParms << /Predictor 15 /Colors 3 "
             "/BitsPerComponent 8 /Columns " +
             QByteArray::number(image.size.width()) + " >>\n";
    }
    return d + ">>\nstream\n";
}

// The picture's stream data; false when it could not be made.
bool write_stream(QIODevice &device, const PdfImage &image)
{
    if (!image.jpeg_file.isEmpty())
        return device.write(image.jpeg_file) == image.jpeg_file.size();
    if (!image.rows)
        return false;
    if (image.lossy)
        return write_jpeg(*image.rows, device);
    // A lower level than for PNG files: a PDF is not held to a size, and level 5 takes less
    // than half the time of level 7 for a file 3 % larger.
    PngOptions options;
    options.level = 5;
    return write_filtered_zlib(*image.rows, device, options);
}

} // namespace

std::optional<PdfImage> pdf_jpeg_image(const QByteArray &file, QSize upright)
{
    const std::optional<JpegHeader> header = read_jpeg_header(file);
    if (!header || (header->components != 1 && header->components != 3))
        return std::nullopt;
    const QImageIOHandler::Transformations orientation = exif_orientation(header->exif);
    const QSize shown = orientation & QImageIOHandler::TransformationRotate90
                          ? header->size.transposed()
                          : header->size;
    if (shown != upright)
        return std::nullopt;
    PdfImage image;
    image.size = header->size;
    image.jpeg_file = file;
    image.components = header->components;
    image.ycc = header->ycc;
    image.to_upright = stored_to_upright(header->size, orientation);
    return image;
}

PdfImage pdf_image_for(const QImage &picture,
                       const QList<QVariantMap> &markups,
                       const ImageFileSource &file,
                       bool unchanged)
{
    const bool from_jpeg = file.head().startsWith("\xff\xd8\xff");
    // The file's bytes are read again only when they go into the page as they are.
    const QByteArray file_bytes =
      from_jpeg && unchanged && markups.isEmpty() ? file.read_all() : QByteArray();
    if (!file_bytes.isEmpty())
        if (std::optional<PdfImage> image = pdf_jpeg_image(file_bytes, picture.size()))
            return *image;
    PdfImage image;
    image.size = picture.size();
    image.lossy = from_jpeg;
    if (markups.isEmpty())
        image.rows = std::make_shared<ImageRows>(picture);
    else
        image.rows = std::make_shared<PassRows>(picture, markups);
    return image;
}

QImage pdf_stand_in()
{
    // One pixel: the scale to the picture's rectangle is then written exactly, where a
    // fraction such as 400 / 3, rounded in the file, makes a reader draw the picture a pixel
    // narrower or wider.
    QImage image(1, 1, QImage::Format_RGB888);
    image.fill(QColor(10, 20, 30));
    return image;
}

QImage pdf_stand_in(int index)
{
    QImage image(1, 1, QImage::Format_RGB888);
    image.fill(QColor(10, 21 + (index >> 8) % 200, index & 255));
    return image;
}

bool write_pdf_with_pictures(QIODevice &device,
                             const QByteArray &page,
                             const std::vector<PdfStandIn> &stand_ins)
{
    const PageLayout layout = page_layout(page);
    const std::vector<StandInObject> objects = stand_in_objects(page, layout, stand_ins);
    const std::vector<qint64> &offsets = layout.offsets;

    // The rewritten objects (each image, then its length) in the order of the page.
    struct Piece
    {
        int number;
        qsizetype end;
        const StandInObject *object;
        bool length;
    };
    std::vector<Piece> pieces;
    for (const StandInObject &o : objects) {
        pieces.push_back({ o.image, o.image_end, &o, false });
        pieces.push_back({ o.length, o.length_end, &o, true });
    }
    const auto start_of = [&](int number) { return qsizetype(offsets[std::size_t(number)]); };
    std::sort(pieces.begin(), pieces.end(), [&](const Piece &a, const Piece &b) {
        return start_of(a.number) < start_of(b.number);
    });
    // Every object by its place on the page, to learn where it goes.
    std::vector<int> order;
    for (int i = 1; i < int(offsets.size()); ++i)
        order.push_back(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return start_of(a) < start_of(b); });

    CountingDevice out(device);
    auto put = [&](const QByteArray &bytes) { return out.write(bytes) == bytes.size(); };
    std::vector<qint64> moved(offsets.size(), 0);
    std::vector<qint64> data_sizes(objects.size(), -1);
    std::size_t next = 0; // in order
    qsizetype copied = 0; // of the page
    // Copies the page up to `to`, noting where the objects in it go.
    auto copy_to = [&](qsizetype to) {
        for (; next < order.size() && start_of(order[next]) < to; ++next)
            moved[std::size_t(order[next])] = out.written + (start_of(order[next]) - copied);
        const qint64 n = to - copied;
        const bool ok = out.write(page.constData() + copied, n) == n;
        copied = to;
        return ok;
    };
    for (const Piece &piece : pieces) {
        if (start_of(piece.number) < copied)
            throw unexpected_page();
        if (!copy_to(start_of(piece.number)))
            return false;
        if (next >= order.size() || order[next] != piece.number)
            throw unexpected_page();
        moved[std::size_t(order[next++])] = out.written;
        const std::size_t k = std::size_t(piece.object - objects.data());
        if (piece.length) {
            if (data_sizes[k] < 0)
                throw unexpected_page();
            if (!put(QByteArray::number(piece.number) + " 0 obj\n" +
                     QByteArray::number(data_sizes[k]) + "\nendobj\n"))
                return false;
        } else {
            const PdfImage &image = *piece.object->replacement;
            if (!put(QByteArray::number(piece.number) + " 0 obj\n" +
                     image_dictionary(image, piece.object->length)))
                return false;
            const qint64 data_start = out.written;
            if (!write_stream(out, image)) {
                if (out.failed)
                    return false;
                throw DocumentError(
                  QCoreApplication::translate("orvane::DocumentManager",
                                              "Für das Bild ist nicht genügend Arbeitsspeicher "
                                              "vorhanden."));
            }
            data_sizes[k] = out.written - data_start;
            if (!put("\nendstream\nendobj\n"))
                return false;
        }
        // Nothing else may start inside a rewritten object.
        if (next < order.size() && start_of(order[next]) < piece.end)
            throw unexpected_page();
        copied = piece.end;
    }
    if (!copy_to(layout.xref))
        return false;

    const qint64 xref = out.written;
    QByteArray table = "xref\n0 " + QByteArray::number(qint64(offsets.size())) + '\n';
    table += "0000000000 65535 f \n";
    for (std::size_t i = 1; i < offsets.size(); ++i)
        table += QByteArray::number(moved[i]).rightJustified(10, '0') + " 00000 n \n";
    const qsizetype startxref = page.lastIndexOf("startxref\n");
    table += page.mid(layout.trailer, startxref - layout.trailer);
    table += "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return put(table);
}

} // namespace orvane
