#include "io/pdf_export.h"

#include "canvas/items/placed_picture_item.h"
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
#include <optional>
#include <vector>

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

// Placed JPEG pictures go onto the page as their files' bytes: each distinct picture draws a
// stand-in of its own, whose image the picture's file replaces when the page is written.
class JpegPictures : public PlacedPictureWriter
{
public:
    struct Entry
    {
        PicturePtr picture;
        PdfImage image;
        QImage stand_in;
    };

    bool draw(QPainter &painter, const QRectF &target, const PicturePtr &picture) override
    {
        if (!picture || picture->is_png() || picture->image.isNull())
            return false;
        auto it = std::find_if(
          entries_.begin(), entries_.end(), [&](const Entry &e) { return e.picture == picture; });
        if (it == entries_.end()) {
            std::optional<PdfImage> image = pdf_jpeg_image(picture->bytes, picture->image.size());
            if (!image)
                return false;
            entries_.push_back({ picture, *image, pdf_stand_in(int(entries_.size())) });
            it = entries_.end() - 1;
        }
        const QSizeF upright(picture->image.size());
        painter.save();
        painter.translate(target.topLeft());
        painter.scale(target.width() / upright.width(), target.height() / upright.height());
        painter.setWorldTransform(it->image.to_upright * painter.worldTransform());
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(it->image.size)), it->stand_in);
        painter.restore();
        return true;
    }

    const std::vector<Entry> &entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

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
    bool with_picture = false;
    JpegPictures jpegs;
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
        with_picture = item && item->isVisible() && !source.isEmpty();
        const LentPictureWriter lent(scene, jpegs);
        if (with_picture) {
            // Where and how scene.render would paint the item, clip included; the stand-in
            // makes the image object that the picture's stream replaces.
            painter.save();
            set_page_hints(painter);
            painter.setClipRect(target, Qt::IntersectClip);
            painter.setWorldTransform(picture.image.to_upright * item->sceneTransform() *
                                      scene_to_page(source, target));
            painter.drawImage(QRectF(QPointF(0, 0), QSizeF(picture.image.size)), pdf_stand_in());
            painter.restore();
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
    // The picture's pixels are made while the file is written.
    run_in_background(
      window,
      with_picture
        ? QCoreApplication::translate("orvane::DocumentManager", "PDF wird erstellt …")
        : QCoreApplication::translate("orvane::DocumentManager", "PDF wird gespeichert …"),
      std::function<void()>([&] {
          std::vector<PdfStandIn> stand_ins;
          if (with_picture)
              stand_ins.push_back({ pdf_stand_in().pixel(0, 0), &picture.image });
          for (const JpegPictures::Entry &e : jpegs.entries())
              stand_ins.push_back({ e.stand_in.pixel(0, 0), &e.image });
          if (stand_ins.empty()) {
              finish_saving(file, bytes);
              return;
          }
          // The page with the pictures' streams goes straight into the file; a failed write
          // stays in the file's error state, which finish_saving reports.
          write_pdf_with_pictures(file, bytes, stand_ins);
          finish_saving(file);
      }));
}

} // namespace orvane
