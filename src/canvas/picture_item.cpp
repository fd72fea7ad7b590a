#include "canvas/picture_item.h"

#include "render/export_painting.h"
#include "render/redaction_raster.h"
#include "render/render_engine.h"

#include <QGraphicsScene>
#include <QPainter>

namespace orvane {

namespace {

constexpr const char *HOLDS_MARKUPS_PROPERTY = "orvane_picture_holds_markups";

bool is_picture_markup(const QString &type)
{
    const auto &table = RenderEngine::raster_kinds();
    const auto it = table.constFind(type);
    if (it == table.constEnd())
        return false;
    return it->group == RenderGroup::Redaction || it->group == RenderGroup::Blur ||
           it->group == RenderGroup::Dim || it->group == RenderGroup::Lens ||
           it->group == RenderGroup::Highlight;
}

} // namespace

PictureItem::PictureItem(ProjectState &state, QImage image)
  : PhotoItem(std::move(image))
  , m_state(state)
{}

QVariant PictureItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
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
    painter->drawImage(QPointF(0, 0), engine.draw_all_objects(m_state.original_image, markups));
}

bool picture_holds_markups(const QGraphicsScene *scene)
{
    return is_export_painting(scene) && scene->property(HOLDS_MARKUPS_PROPERTY).toBool();
}

size_t redaction_key(const ProjectState &state)
{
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
    size_t key = 0;
    for (const QVariantMap &m : covering_markups(state))
        for (const char *f : { "type", "x1", "y1", "x2", "y2", "color" })
            key = qHash(m.value(QString::fromLatin1(f)).toString(), key * 31 + 7);
    return key;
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
    QList<QVariantMap> boxes;
    for (const ObjectPtr &o : state.objects)
        if (o->type() == QLatin1String(RedactionObject::TYPE))
            boxes.push_back(o->to_field_map());
    if (boxes.isEmpty())
        return state.original_image.copy(region);
    return redacted_region(state.original_image, region, boxes);
}

} // namespace orvane
