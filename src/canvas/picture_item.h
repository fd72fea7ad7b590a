#pragma once
// The picture under the markups. On the screen it shows the image as loaded; painted for
// export it shows the image with every picture-level markup (redaction boxes, blur regions,
// the spotlights' layer, magnifiers, highlighters) drawn in by the raster renderer, so that the PDF
// carries the same pixels as the image files: no pixel a redaction box covers reaches the page, and
// highlighters multiply exactly, which a PDF page could not do.

#include "canvas/photo_item.h"
#include "model/project_state.h"

#include <QImage>
#include <QList>
#include <QVariantMap>

#include <functional>
#include <optional>

class QGraphicsScene;

namespace orvane {

class PictureItem : public PhotoItem
{
public:
    PictureItem(ProjectState &state, QImage image);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    ProjectState &m_state;
};

// True while the scene is painted for export over a picture that already holds the
// picture-level markups; their items then paint nothing.
bool picture_holds_markups(const QGraphicsScene *scene);

// While the scene is painted for export the picture holds the highlighters, but placed
// pictures lie above it and would hide them. This is what the image output shows (every
// picture-level markup and the placed pictures drawn in) over the area of the highlighters
// that meet a placed picture, its offset the area's top-left corner; null when none does.
// Highlighters paint it inside their outline, above the placed pictures. Kept on the scene
// until the document changes.
QImage highlights_over_pictures(QGraphicsScene *scene, const ProjectState &state);

// The field maps of the state's objects drawn into the picture itself (redaction boxes,
// blur regions, the spotlights' layer, magnifiers, highlighters), in list order.
QList<QVariantMap> picture_markups(const ProjectState &state);

// The state's image inside `region` with its redaction boxes drawn in: what blur regions
// and highlighters work on.
QImage redacted_picture(const ProjectState &state, const QRect &region);
// Changes whenever a redaction box of the state is added, moved, recoloured or removed.
size_t redaction_key(const ProjectState &state);
// The field maps of the redaction boxes and blur regions, which cover the picture in every
// output (what a magnifier shows of it), and a key that changes whenever one of them does.
QList<QVariantMap> covering_markups(const ProjectState &state);
size_t covering_key(const ProjectState &state);
// The same with the ones being dragged where the scene shows them (their items' offsets), so
// what shows them follows the drag; and the key of such a list.
QList<QVariantMap> covering_markups(const ProjectState &state, const QGraphicsScene *scene);
size_t covering_key(const QList<QVariantMap> &covering);
// The pixels whose covered picture differs between two such lists of a picture of `size`
// (blur regions whose mosaic changes included); nullopt when the lists differ in length.
std::optional<QRect> covering_change(const QList<QVariantMap> &before,
                                     const QList<QVariantMap> &after,
                                     QSize size);

} // namespace orvane
