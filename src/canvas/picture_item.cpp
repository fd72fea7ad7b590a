/*
 * Paints the photo and works out which markups belong to its pixels. On screen the plain photo is
 * drawn; for an export the render engine draws the picture markups into it, and a property on the
 * scene lets other code ask whether that is so. The remaining functions derive data from the
 * project state: keys and lists of the covering markups, the area a change of them touches, a
 * redacted crop, and a patch of highlighters over placed pictures. That patch is cached in scene
 * properties together with a key of its inputs.
 */
#include "canvas/picture_item.h"

#include "canvas/items/base_item.h"
#include "model/freehand_models.h"
#include "model/geometry.h"
#include "render/export_painting.h"
#include "render/freehand.h"
#include "render/picture_raster.h"
#include "render/redaction_raster.h"
#include "render/render_engine.h"
#include "render/rendered_rows.h"

#include <QDataStream>
#include <QGraphicsScene>
#include <QPainter>

#include <cstring>

namespace orvane {

namespace {

constexpr const char *HOLDS_MARKUPS_PROPERTY = "orvane_picture_holds_markups";
constexpr const char *HIGHLIGHTS_PROPERTY = "orvane_highlights_over_pictures";
constexpr const char *HIGHLIGHTS_KEY_PROPERTY = "orvane_highlights_over_pictures_key";

bool is_picture_markup(const QString &type)
{
    // The render group decides, not a list of type names. A type missing from the table is no
    // picture markup.
    const auto &table = RenderEngine::raster_kinds();
    const auto it = table.constFind(type);
    if (it == table.constEnd())
        return false;
    return it->group == RenderGroup::Redaction || it->group == RenderGroup::Blur ||
           it->group == RenderGroup::Dim || it->group == RenderGroup::Lens ||
           it->group == RenderGroup::Highlight;
}

// The area of the highlighters that meet a placed picture (its box or shadow).
QRect highlights_area(const ProjectState &state)
{
    const QSize size = state.original_image.size();
    const QRect picture(QPoint(0, 0), size);
    std::vector<QRect> pictures;
    for (const ObjectPtr &o : state.objects)
        if (o->type() == QLatin1String(PictureObject::TYPE))
            pictures.push_back(picture_reach(o->to_field_map(), size));
    QRect area;
    if (pictures.empty())
        return area;
    for (const ObjectPtr &o : state.objects) {
        const auto *h = dynamic_cast<const HighlighterObject *>(o.get());
        if (!h || h->points.empty())
            continue;
        // The outline's bounds are rounded outwards and widened by one pixel on each side, then
        // cut to the photo, so the resulting area never reaches outside the image.
        const QRect bounds =
          outline_path(highlighter_outline(scaled_points(h->points, 1.0), h->width))
            .boundingRect()
            .toAlignedRect()
            .adjusted(-1, -1, 1, 1) &
          picture;
        for (const QRect &r : pictures)
            if (bounds.intersects(r)) {
                // The whole highlighter counts, not just its overlap with the picture, and one
                // meeting picture is enough. The result is one rectangle around all such
                // highlighters, so it can include pixels that none of them covers.
                area |= bounds;
                break;
            }
    }
    return area;
}

// The rendered rows of `area`: the bands below it are not made.
QImage rendered_area(const QImage &image, const QList<QVariantMap> &objects, const QRect &area)
{
    QImage patch(area.size(), QImage::Format_RGB888);
    if (patch.isNull())
        throw std::bad_alloc();
    const RenderEngine engine(nullptr);
    const RenderedRows rows(engine, image, objects);
    // Three bytes per RGB888 pixel. The copy below does not check columns, so `area` must lie
    // within the image's width, which highlights_area ensures by its clipping.
    const std::size_t bytes = std::size_t(area.width()) * 3;
    rows.deliver([&](const RowBand &band) {
        for (int i = 0; i < band.rows; ++i) {
            const int y = band.y0 + i;
            if (y >= area.top() && y <= area.bottom())
                std::memcpy(patch.scanLine(y - area.top()),
                            band.bits + i * band.stride + std::size_t(area.left()) * 3,
                            bytes);
        }
        // True asks for the next band. With an area of rows 10 to 19 and bands of 8 rows, the
        // bands ending before rows 8 and 16 go on, and the one ending before row 24 stops the
        // delivery.
        return band.y0 + band.rows <= area.bottom();
    });
    // The patch starts at its own (0, 0); the offset records where it belongs in the photo.
    patch.setOffset(area.topLeft());
    return patch;
}

} // namespace

PictureItem::PictureItem(ProjectState &state, QImage image)
  : PhotoItem(std::move(image))
  , m_state(state)
{}

QVariant PictureItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Sent before the move, while scene() is still the old scene, so the mark is taken off there;
    // an invalid QVariant removes a dynamic property. The second notice comes after the move and
    // marks the new scene. On removal scene() is then null and nothing is marked.
    if (change == ItemSceneChange && scene())
        scene()->setProperty(HOLDS_MARKUPS_PROPERTY, QVariant());
    if (change == ItemSceneHasChanged && scene())
        scene()->setProperty(HOLDS_MARKUPS_PROPERTY, true);
    return PhotoItem::itemChange(change, value);
}

void PictureItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    if (!is_export_painting(scene()) || !m_state.has_image()) {
        PhotoItem::paint(painter, option, widget);
        return;
    }
    const QList<QVariantMap> markups = picture_markups(m_state);
    if (markups.isEmpty()) {
        PhotoItem::paint(painter, option, widget);
        return;
    }
    // No text kind is among them, so the renderer needs no font.
    const RenderEngine engine(nullptr);
    // Export paints the state's original image with the markups drawn in, in place of the item's
    // own image.
    painter->drawImage(QPointF(0, 0), engine.draw_all_objects(m_state.original_image, markups));
}

bool picture_holds_markups(const QGraphicsScene *scene)
{
    // The property stays set while the item is in the scene, so the export check is what makes
    // this false for screen painting.
    return is_export_painting(scene) && scene->property(HOLDS_MARKUPS_PROPERTY).toBool();
}

size_t redaction_key(const ProjectState &state)
{
    // Each hash seeds the next, so the order of the boxes counts as well as their values. Without
    // redactions the key is 0.
    size_t key = 0;
    for (const ObjectPtr &o : state.objects)
        if (o->type() == QLatin1String(RedactionObject::TYPE))
            for (const char *f : { "x1", "y1", "x2", "y2", "color" })
                key = qHash(o->get(QString::fromLatin1(f)).toString(), key * 31 + 7);
    return key;
}

QList<QVariantMap> covering_markups(const ProjectState &state)
{
    QList<QVariantMap> maps;
    for (const ObjectPtr &o : state.objects)
        if (o->type() == QLatin1String(RedactionObject::TYPE) ||
            o->type() == QLatin1String(BlurObject::TYPE))
            maps.push_back(o->to_field_map());
    return maps;
}

size_t covering_key(const ProjectState &state)
{
    return covering_key(covering_markups(state));
}

size_t covering_key(const QList<QVariantMap> &covering)
{
    size_t key = 0;
    // The same chaining as in redaction_key, with the type added because redactions and blurs
    // share the list. A field missing from a map counts as empty text.
    for (const QVariantMap &m : covering)
        for (const char *f : { "type", "x1", "y1", "x2", "y2", "color" })
            key = qHash(m.value(QString::fromLatin1(f)).toString(), key * 31 + 7);
    return key;
}

QList<QVariantMap> covering_markups(const ProjectState &state, const QGraphicsScene *scene)
{
    // An item's pos() is its drag offset here: a null position means it is not being dragged, and
    // its object is taken as stored.
    QHash<const BaseObject *, QPointF> dragged;
    if (scene)
        for (QGraphicsItem *item : scene->items())
            if (const BaseGraphicsItem *a = as_annotation_item(item);
                a && a->covers_picture() && !a->pos().isNull())
                dragged.insert(a->obj.get(), a->pos());
    if (dragged.isEmpty())
        return covering_markups(state);
    QList<QVariantMap> maps;
    for (const ObjectPtr &o : state.objects) {
        if (o->type() != QLatin1String(RedactionObject::TYPE) &&
            o->type() != QLatin1String(BlurObject::TYPE))
            continue;
        const auto it = dragged.constFind(o.get());
        if (it == dragged.constEnd()) {
            maps.push_back(o->to_field_map());
            continue;
        }
        // Where the release will put it.
        const ObjectPtr moved = o->clone();
        // The offset is applied to a clone, so the project's object keeps its place while the drag
        // is still going on.
        moved->geometry().drag_body(round_half_even(it->x()), round_half_even(it->y()));
        maps.push_back(moved->to_field_map());
    }
    return maps;
}

std::optional<QRect> covering_change(const QList<QVariantMap> &before,
                                     const QList<QVariantMap> &after,
                                     QSize size)
{
    // Markups are compared by position in the list, which needs equal lengths. No value means the
    // change cannot be told this way, whereas an empty rectangle means nothing changed.
    if (before.size() != after.size())
        return std::nullopt;
    const auto area = [&](const QVariantMap &m) {
        return m.value(QStringLiteral("type")).toString() == QLatin1String(BlurObject::TYPE)
                 ? RenderEngine::blur_area(m, size)
                 : redaction_area(m, size);
    };
    QRect changed;
    for (qsizetype i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
            changed |= area(before[i]) | area(after[i]);
    // A blur region that meets a change is pixelated again as a whole.
    for (bool grew = !changed.isEmpty(); grew;) {
        // Repeats until a round adds nothing, since a blur taken in can make the area reach one
        // checked earlier. With a change over columns 0 to 10 and blurs at 15 to 30 and 5 to 20,
        // in that order, round one adds the second blur and round two the first. It ends because a
        // blur already contained is not added again.
        grew = false;
        for (const QList<QVariantMap> *list : { &before, &after })
            for (const QVariantMap &m : *list)
                if (m.value(QStringLiteral("type")).toString() == QLatin1String(BlurObject::TYPE)) {
                    const QRect a = area(m);
                    if (a.intersects(changed) && !changed.contains(a)) {
                        changed |= a;
                        grew = true;
                    }
                }
    }
    return changed;
}

QImage highlights_over_pictures(QGraphicsScene *scene, const ProjectState &state)
{
    if (!scene || !state.has_image())
        return {};
    const QRect area = highlights_area(state);
    if (area.isEmpty())
        return {};
    QList<QVariantMap> objects = picture_markups(state);
    for (const ObjectPtr &o : state.objects)
        if (o->type() == QLatin1String(PictureObject::TYPE))
            objects.push_back(o->to_field_map());
    QByteArray identity;
    {
        QDataStream out(&identity, QIODevice::WriteOnly);
        // The image's cacheKey stands for its pixels, which are not hashed. The maps are sorted by
        // field name, so equal objects give equal bytes.
        out << state.original_image.cacheKey() << area << objects;
    }
    const QVariant key = QVariant::fromValue(qHash(identity));
    // On a scene without a cached patch the property is invalid and does not match, so the patch
    // gets rendered.
    if (scene->property(HIGHLIGHTS_KEY_PROPERTY) == key)
        return scene->property(HIGHLIGHTS_PROPERTY).value<QImage>();
    const QImage patch = rendered_area(state.original_image, objects, area);
    // Stored after rendering has succeeded: if rendered_area throws, the earlier patch and its key
    // still belong together.
    scene->setProperty(HIGHLIGHTS_PROPERTY, patch);
    scene->setProperty(HIGHLIGHTS_KEY_PROPERTY, key);
    return patch;
}

QList<QVariantMap> picture_markups(const ProjectState &state)
{
    QList<QVariantMap> maps;
    for (const ObjectPtr &o : state.objects)
        if (is_picture_markup(o->type()))
            maps.push_back(o->to_field_map());
    return maps;
}

QImage redacted_picture(const ProjectState &state, const QRect &region)
{
    // Only redactions are applied here; blurs and other markups are left out. Without redactions
    // the result is a plain crop of the original.
    QList<QVariantMap> boxes;
    for (const ObjectPtr &o : state.objects)
        if (o->type() == QLatin1String(RedactionObject::TYPE))
            boxes.push_back(o->to_field_map());
    if (boxes.isEmpty())
        return state.original_image.copy(region);
    return redacted_region(state.original_image, region, boxes);
}

} // namespace orvane
