#pragma once
// The one-page PDF of the canvas scene. The photo is the slow part of a page (its pixels are
// compressed into the file), so it is drawn on a worker, together with writing the file; the
// scene's markups are vectors, quick to draw, and a scene may only be painted on the GUI
// thread, so they are drawn there in between.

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

// Paints the canvas scene into target (the page) the way the PDF export shows it: at the
// picture's scale, antialiased, without the editing aids (marked by ExportPainting). The
// caller takes away the selection and the picture's frame.
void paint_scene_page(QPainter &painter, QGraphicsScene &scene, const QRectF &target);

} // namespace orvane
