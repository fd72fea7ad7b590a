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

// Where the pieces of the toolkit's page lie: the stand-in's image object, its length object
// (after it) and the cross-reference table (one section from object 0).
struct PageLayout
{
    std::vector<qint64> offsets; // by object number
    qsizetype xref = 0;          // the table's start
    qsizetype trailer = 0;       // just past its entries
    int image = 0;
    qsizetype image_end = 0;
    int length = 0;
    qsizetype length_end = 0;
};

PageLayout page_layout(const QByteArray &page, QSize stand_in)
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
        layout.offsets.push_back(page.mid(entry, 10).toLongLong());
    }
    layout.trailer = entry;

    // The first image object is the stand-in: the picture is the first thing on the page.
    const qsizetype head = page.indexOf("\n<<\n/Type /XObject\n/Subtype /Image\n");
    const qsizetype stream = page.indexOf(">>\nstream\n", head);
    if (head < 0 || stream < 0)
        throw unexpected_page();
    const qsizetype line = page.lastIndexOf('\n', head - 1) + 1;
    layout.image = int(number_after(page, "", line, head));
    layout.length = int(number_after(page, "/Length ", head, stream));
    if (layout.image <= 0 || layout.image >= count || layout.length <= 0 ||
        layout.length >= count || layout.offsets[std::size_t(layout.image)] != line ||
        number_after(page, "/Width ", head, stream) != stand_in.width() ||
        number_after(page, "/Height ", head, stream) != stand_in.height())
        throw unexpected_page();
    const qsizetype length_at = qsizetype(layout.offsets[std::size_t(layout.length)]);
    const qint64 data = number_after(page, " 0 obj\n", length_at, length_at + 32);
    layout.image_end = stream + 10 + qsizetype(data) + 18; // "\nendstream\nendobj\n"
    layout.length_end = page.indexOf("endobj\n", length_at) + 7;
    if (data < 0 || layout.image_end > length_at ||
        page.mid(layout.image_end - 18, 18) != "\nendstream\nendobj\n" || layout.length_end < 7 ||
        layout.length_end > layout.xref)
        throw unexpected_page();
    return layout;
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

PdfImage pdf_image_for(const QImage &picture,
                       const QList<QVariantMap> &markups,
                       const ImageFileSource &file,
                       bool unchanged)
{
    PdfImage image;
    const bool from_jpeg = file.head().startsWith("\xff\xd8\xff");
    // The file's bytes are read again only when they go into the page as they are.
    const QByteArray file_bytes =
      from_jpeg && unchanged && markups.isEmpty() ? file.read_all() : QByteArray();
    if (!file_bytes.isEmpty()) {
        if (const std::optional<JpegHeader> header = read_jpeg_header(file_bytes)) {
            const QImageIOHandler::Transformations orientation = exif_orientation(header->exif);
            const QSize upright = orientation & QImageIOHandler::TransformationRotate90
                                    ? header->size.transposed()
                                    : header->size;
            if (upright == picture.size() && (header->components == 1 || header->components == 3)) {
                image.size = header->size;
                image.jpeg_file = file_bytes;
                image.components = header->components;
                image.ycc = header->ycc;
                image.to_upright = stored_to_upright(header->size, orientation);
                return image;
            }
        }
    }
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

bool write_pdf_with_picture(QIODevice &device, const QByteArray &page, const PdfImage &image)
{
    const PageLayout layout = page_layout(page, pdf_stand_in().size());
    const qsizetype image_start = qsizetype(layout.offsets[std::size_t(layout.image)]);
    const qsizetype length_start = qsizetype(layout.offsets[std::size_t(layout.length)]);

    CountingDevice out(device);
    auto put = [&](const QByteArray &bytes) { return out.write(bytes) == bytes.size(); };
    if (!put(page.left(image_start)))
        return false;
    const qint64 object_start = out.written;
    if (!put(QByteArray::number(layout.image) + " 0 obj\n" +
             image_dictionary(image, layout.length)))
        return false;
    const qint64 data_start = out.written;
    if (!write_stream(out, image)) {
        if (out.failed)
            return false;
        throw DocumentError(QCoreApplication::translate(
          "orvane::DocumentManager", "Für das Bild ist nicht genügend Arbeitsspeicher vorhanden."));
    }
    const qint64 data_size = out.written - data_start;
    if (!put("\nendstream\nendobj\n"))
        return false;
    const qint64 shift_image = out.written - object_start - (layout.image_end - image_start);
    if (!put(page.mid(layout.image_end, length_start - layout.image_end)) ||
        !put(QByteArray::number(layout.length) + " 0 obj\n" + QByteArray::number(data_size) +
             "\nendobj\n"))
        return false;
    const qint64 shift_all =
      out.written - (length_start + shift_image) - (layout.length_end - length_start) + shift_image;
    if (!put(page.mid(layout.length_end, layout.xref - layout.length_end)))
        return false;

    const auto moved = [&](qint64 offset) {
        if (offset <= image_start)
            return offset;
        return offset < layout.length_end ? offset + shift_image : offset + shift_all;
    };
    const qint64 xref = out.written;
    QByteArray table = "xref\n0 " + QByteArray::number(qint64(layout.offsets.size())) + '\n';
    for (std::size_t i = 0; i < layout.offsets.size(); ++i) {
        if (i == 0) {
            table += "0000000000 65535 f \n";
            continue;
        }
        table +=
          QByteArray::number(moved(layout.offsets[i])).rightJustified(10, '0') + " 00000 n \n";
    }
    const qsizetype startxref = page.lastIndexOf("startxref\n");
    table += page.mid(layout.trailer, startxref - layout.trailer);
    table += "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return put(table);
}

} // namespace orvane
