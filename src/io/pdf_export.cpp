#include "io/pdf_export.h"

#include "codec/document_error.h"
#include "io/background_task.h"
#include "io/image_writer.h"
#include "render/export_painting.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>

namespace orvane {

namespace {

void set_page_hints(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Without this hint Qt stores every picture of the page as JPEG at a fixed quality of 94
    // that cannot be raised, and screenshot text blurs; with it, as lossless Flate data.
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
}

// The mapping QGraphicsScene::render uses for Qt::KeepAspectRatio: scaled from the top-left
// corner, not centred.
QTransform scene_to_page(const QRectF &source, const QRectF &target)
{
    const qreal scale =
      std::min(target.width() / source.width(), target.height() / source.height());
    return QTransform()
      .translate(target.left(), target.top())
      .scale(scale, scale)
      .translate(-source.left(), -source.top());
}

} // namespace

void set_exact_media_box(QByteArray &pdf, QSize image_size)
{
    const QByteArray key("/MediaBox [");
    const qsizetype start = pdf.indexOf(key);
    if (start < 0)
        return;
    const qsizetype open = start + key.size();
    const qsizetype close = pdf.indexOf(']', open);
    if (close < 0)
        return;
    const QList<QByteArray> box = pdf.mid(open, close - open).simplified().split(' ');
    if (box.size() != 4)
        return;
    const double top = box[3].toDouble();
    const double width = image_size.width() * 72.0 / PDF_DPI;
    const double height = image_size.height() * 72.0 / PDF_DPI;
    QByteArray exact = QByteArray::number(box[0].toDouble(), 'f', 2) + ' ' +
                       QByteArray::number(top - height, 'f', 2) + ' ' +
                       QByteArray::number(box[0].toDouble() + width, 'f', 2) + ' ' +
                       QByteArray::number(top, 'f', 2);
    if (exact.size() > close - open)
        return;
    exact.append(QByteArray(close - open - exact.size(), ' '));
    pdf.replace(open, close - open, exact);
}

void paint_scene_page(QPainter &painter, QGraphicsScene &scene, const QRectF &target)
{
    set_page_hints(painter);
    const ExportPainting exporting(&scene);
    scene.render(&painter, target, scene.sceneRect(), Qt::KeepAspectRatio);
}

void write_scene_pdf(const QString &path,
                     QGraphicsScene &scene,
                     QSize image_size,
                     const PdfPicture &picture,
                     QWidget *window)
{
    QSaveFile file(path);
    open_for_saving(file);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Orvane"));
        writer.setResolution(PDF_DPI);
        const QSizeF page_mm(image_size.width() * 25.4 / PDF_DPI,
                             image_size.height() * 25.4 / PDF_DPI);
        const QPageLayout layout(
          QPageSize(page_mm, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
        if (!writer.setPageLayout(layout))
            throw DocumentError(QCoreApplication::translate(
              "orvane::DocumentManager", "Das Seitenformat der PDF-Datei wurde abgelehnt."));

        QPainter painter;
        if (!painter.begin(&writer))
            throw DocumentError(
              QCoreApplication::translate("orvane::DocumentManager",
                                          "Die PDF-Datei „%1“ kann nicht beschrieben werden.")
                .arg(QDir::toNativeSeparators(path)));
        // One device pixel per picture pixel, whatever page Qt made (see set_exact_media_box).
        const QRectF target(QPointF(0, 0), QSizeF(image_size));
        const QRectF source = scene.sceneRect();
        QGraphicsItem *item = picture.item;
        if (item && picture.pixels && item->isVisible() && !source.isEmpty()) {
            // Where and how scene.render would paint the item, clip included.
            const QTransform to_page = item->sceneTransform() * scene_to_page(source, target);
            const std::function<QImage()> &pixels = picture.pixels;
            run_in_background(
              window,
              QCoreApplication::translate("orvane::DocumentManager", "PDF wird erstellt …"),
              std::function<void()>([&] {
                  const QImage image = pixels();
                  if (image.isNull())
                      throw DocumentError(QCoreApplication::translate(
                        "orvane::DocumentManager",
                        "Für das Bild ist nicht genügend Arbeitsspeicher "
                        "vorhanden."));
                  painter.save();
                  set_page_hints(painter);
                  painter.setClipRect(target, Qt::IntersectClip);
                  painter.setWorldTransform(to_page);
                  painter.drawImage(QPointF(0, 0), image);
                  painter.restore();
              }));
            // The picture is on the page; the rest of the scene goes over it.
            item->hide();
            try {
                paint_scene_page(painter, scene, target);
            } catch (...) {
                item->show();
                throw;
            }
            item->show();
        } else {
            paint_scene_page(painter, scene, target);
        }
        run_in_background(
          window,
          QCoreApplication::translate("orvane::DocumentManager", "PDF wird gespeichert …"),
          std::function<void()>([&] {
              if (!painter.end())
                  throw DocumentError(QCoreApplication::translate(
                    "orvane::DocumentManager", "Die PDF-Seite konnte nicht abgeschlossen werden."));
          }));
    }
    set_exact_media_box(bytes, image_size);
    run_in_background(
      window,
      QCoreApplication::translate("orvane::DocumentManager", "PDF wird gespeichert …"),
      std::function<void()>([&] { finish_saving(file, bytes); }));
}

} // namespace orvane
