#pragma once
// The picture of a PDF page as an image stream of our own. The toolkit's PDF writer would
// compress the picture on one thread, hold several copies of it and store a photo losslessly
// at many times the size of its JPEG; so the page is drawn with a small stand-in image, and
// the stand-in's image object is then replaced by the picture's stream while the file is
// written: a loaded JPEG file's bytes as they are, or the rows compressed in parallel bands
// as they are made.

#include "model/image_file.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QTransform>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

class QIODevice;

namespace orvane {

class RowSource;

struct PdfImage
{
    QSize size; // pixels of the stream, as stored
    // Set: the loaded JPEG file, embedded as it is (DCTDecode).
    QByteArray jpeg_file;
    int components = 3; // of jpeg_file: 1 grey, 3 colour
    bool ycc = true;    // of jpeg_file: colour stored as YCbCr
    // Otherwise the rows: as a JPEG of quality 95 when `lossy`, else losslessly (Flate with
    // PNG predictors).
    std::shared_ptr<const RowSource> rows;
    bool lossy = false;
    // Maps the stream's pixels onto the upright picture (the Exif orientation of jpeg_file).
    QTransform to_upright;
};

// What the page shows of the document's picture. `picture` is the upright image with
// `markups` (pixel passes: blur, redaction, highlighter) still to be drawn into it;
// `file` the encoded file it was decoded from, standing for its pixels while
// `unchanged`. A JPEG file that stands for the picture untouched by any pass is embedded as
// it is; other pictures from JPEG files become a JPEG of quality 95 again (a lossless copy of
// a photo is many times its size and keeps nothing the JPEG had not lost already); the rest
// is stored losslessly. The rows are made on the worker that writes the file.
PdfImage pdf_image_for(const QImage &picture,
                       const QList<QVariantMap> &markups,
                       const ImageFileSource &file,
                       bool unchanged);

// A JPEG file embedded as it is, for a picture shown upright at `upright`; nullopt when its
// header cannot be read, its colours are not grey or RGB, or it is not that picture.
std::optional<PdfImage> pdf_jpeg_image(const QByteArray &file, QSize upright);

// The image the page is drawn with where the picture goes, into a rectangle of the stream's
// size under PdfImage::to_upright: one coloured pixel, kept by the writer as an RGB image.
QImage pdf_stand_in();
// The same for other images of the page, each `index` a colour of its own.
QImage pdf_stand_in(int index);

// A stand-in's colour and the stream that goes in its place.
struct PdfStandIn
{
    QRgb colour;
    const PdfImage *image;
};

// Writes `page` (a PDF of the toolkit's writer) to the device with each stand-in's image
// object holding its picture's stream instead; each must be on the page once. Returns false
// when a write to the device failed (the device's error says why); raises DocumentError when
// the page is not as expected or a picture cannot be made.
bool write_pdf_with_pictures(QIODevice &device,
                             const QByteArray &page,
                             const std::vector<PdfStandIn> &stand_ins);

} // namespace orvane
