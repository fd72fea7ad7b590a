#pragma once
// The one-page PDF of the canvas scene. The scene's markups are vectors, quick to draw, and a
// scene may only be painted on the GUI thread, so the page is drawn there; the photo under
// them is the slow part (its pixels go into the file), so it is written on a worker, as an
// image stream of our own (see pdf_picture.h), together with the file.

#include "io/pdf_picture.h"

#include <QImage>
#include <QSize>
#include <QString>

class QGraphicsItem;
class QGraphicsScene;
class QPainter;
class QRectF;
class QWidget;

namespace orvane {

inline constexpr int PDF_DPI = 300;

// The scene item under the markups and the image stream that stands for what it paints into
// an export (in item coordinates).
struct PdfPicture
{
    QGraphicsItem *item = nullptr;
    PdfImage image;
};

// Writes the page of `image_size` pixels at PDF_DPI to `path` atomically. Without a picture
// the whole scene is painted on the GUI thread. Raises DocumentError.
void write_scene_pdf(const QString &path,
                     QGraphicsScene &scene,
                     QSize image_size,
                     const PdfPicture &picture,
                     QWidget *window);

// Paints the canvas scene into target (the page) the way the PDF export shows it: at the
// picture's scale, antialiased, without the editing aids (marked by ExportPainting). The
// caller takes away the selection and the picture's frame.
void paint_scene_page(QPainter &painter, QGraphicsScene &scene, const QRectF &target);

} // namespace orvane
