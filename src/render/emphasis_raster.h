// Drawing of the magnifier and the spotlight layer, shared by the canvas items and the
// raster renderer so that the screen, the PDF and the image files show the same lens and
// the same dimmed layer.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QVariantMap>

class QPainter;

namespace orvane {

// Where a magnifier draws, in picture coordinates, read from its field map.
struct LensLayout
{
    QPainterPath lens; // the lens's outline
    QRectF region;     // the part of the picture it shows
    QPointF centre;    // the lens's centre
    QPointF target;    // the region's centre
    int zoom = 2;
    double width = 0; // of the frame, in the colour
    QColor color;
    bool leader = false;
    // The part of the picture the lens reads: the region widened to whole pixels and cut to
    // the picture (empty when the region lies outside it).
    QRect source(QSize picture) const;
    // Where a picture point shows in the lens.
    QTransform enlargement() const;
    // Every pixel the magnifier may change.
    QRectF reach() const;
};
LensLayout lens_layout(const QVariantMap &magnifier);

// The picture's pixels inside `region` as every output shows them below the markups: with
// the redaction boxes and blur regions among `objects` (field maps) drawn in. Other kinds
// are ignored.
QImage covered_picture(const QImage &picture,
                       const QRect &region,
                       const QList<QVariantMap> &objects);

// Paints the magnifier: the lens filled with `content` (the covered picture of
// `layout.source`, whose top-left pixel is `content_origin`) enlarged about its target, and
// dark where the region leaves the picture; its frame; and with `leader` the frame of the
// region and the line from the lens to it when the two lie apart.
void paint_magnifier(QPainter &painter,
                     const LensLayout &layout,
                     const QImage &content,
                     QPoint content_origin);

// The one layer of a document's spotlights (field maps, list order): the picture rectangle
// without the union of their areas, filled by the first spotlight's effect: its colour at its
// opacity, or with "blur" the softened picture (`softened`, blocks of `block` pixels
// enlarged smoothly).
struct SpotlightLayer
{
    QPainterPath dimmed;
    QColor color;
    QImage softened;
    int block = 0;
    bool empty() const { return dimmed.isEmpty() || (softened.isNull() && color.alpha() == 0); }
};
// softened: the softened picture (softened_picture), needed when the layer blurs.
SpotlightLayer spotlight_layer(const QRectF &picture,
                               const QList<QVariantMap> &spotlights,
                               const QImage &softened = QImage());
// Whether the layer of these spotlights blurs (the first one's effect).
bool layer_softens(const QList<QVariantMap> &spotlights);

// The block size of the softened picture: about a fiftieth of the short side, at least 4.
int softening_block(QSize picture);
// The covered picture (redaction boxes and blur regions drawn in) reduced to the mean of
// each block of softening_block pixels, with one block repeated around its edges.
QImage softened_picture(const QImage &picture, const QList<QVariantMap> &objects);
// Makes again the blocks of `softened` (of this picture) that meet `area`, after the objects
// changed there only: what softened_picture would give, at the cost of the area.
void soften_again(QImage &softened,
                  const QImage &picture,
                  const QList<QVariantMap> &objects,
                  const QRect &area);
// A spotlight's own area.
QPainterPath spotlight_area(const QVariantMap &spotlight);
void paint_spotlight_layer(QPainter &painter, const SpotlightLayer &layer);

struct RenderPass;

// The raster routines, on the pass's image part (RGB888) of the picture: the layer of every
// spotlight of pass.objects, drawn once, for the document's first spotlight (the others add
// nothing); and a magnifier with its lens content made from pass.source.
void draw_spotlight_layer_part(RenderPass &pass, const QVariantMap &spotlight);
void draw_magnifier_part(RenderPass &pass, const QVariantMap &magnifier);
QRect magnifier_reach(const QVariantMap &magnifier, QSize picture);

} // namespace orvane
