#pragma once
// The one-page PDF of the canvas scene. The photo is the slow part of a page (its pixels are
// compressed into the file), so it is drawn on a worker, together with writing the file; the
// scene's markups are vectors, quick to draw, and a scene may only be painted on the GUI
// thread, so they are drawn there in between.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

class QGraphicsItem;
class QGraphicsScene;
class QPainter;
class QRectF;
class QWidget;

namespace orvane {

inline constexpr int PDF_DPI = 300;

// The scene item under the markups and how to make its pixels away from the GUI thread.
struct PdfPicture
{
    QGraphicsItem *item = nullptr;
    // Gives what the item paints into an export, in item coordinates; runs on a worker.
    std::function<QImage()> pixels;
};

// Writes the page of `image_size` pixels at PDF_DPI to `path` atomically. Without a picture
// the whole scene is painted on the GUI thread. Raises DocumentError.
void write_scene_pdf(const QString &path,
                     QGraphicsScene &scene,
                     QSize image_size,
                     const PdfPicture &picture,
                     QWidget *window);

// Qt keeps page sizes in whole points, which a picture at PDF_DPI mostly is not (1920 px are
// 460.8 pt), and may even take a standard size up to 3 points off. This sets the page of a
// PDF that Qt wrote to the picture's exact size, its top edge where Qt's page has it (the
// content hangs from there), so that the picture drawn one device pixel per pixel falls on
// whole pixels of a 300 dpi raster and no viewer scales or crops it. The box is rewritten in
// place, padded to its old length, so no offset in the file moves.
void set_exact_media_box(QByteArray &pdf, QSize image_size);

// Paints the canvas scene into target (the page) the way the PDF export shows it: at the
// picture's scale, antialiased, without the editing aids (marked by ExportPainting). The
// caller takes away the selection and the picture's frame.
void paint_scene_page(QPainter &painter, QGraphicsScene &scene, const QRectF &target);

} // namespace orvane
