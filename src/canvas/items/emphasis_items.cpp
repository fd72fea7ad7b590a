/*
 * Shows and edits two kinds of emphasis: a lens that enlarges a region, and a dimmed layer shared
 * by all spotlights. Lens and softened layer are built from the original image with the covering
 * markups applied, and each is cached with the image's cache key and a key of those markups. The
 * caches are checked and refilled while painting; update_from_model and follow_covering merely
 * request the repaint that leads there. The drag rules at the end create the objects and let the
 * pointer shape them.
 */
#include "canvas/items/emphasis_items.h"

#include "canvas/graphics_items.h"
#include "canvas/items/item_geometry.h"
#include "canvas/picture_item.h"
#include "model/emphasis_models.h"
#include "render/emphasis_raster.h"
#include "render/export_painting.h"
#include "render/render_engine.h"

#include <QGraphicsScene>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <exception>

namespace orvane {

namespace {

// get_handle_at returns these names and move_handle compares against them, so both have to use the
// same constants.
const QString REGION_HANDLE = QStringLiteral("region");
const QString SIZE_HANDLE = QStringLiteral("size");

// The smallest lens a handle drag leaves.
constexpr int MIN_LENS = 8;

// The layout and raster functions take field maps rather than objects; a null object becomes an
// empty map.
QVariantMap map_of(const BaseObject *o)
{
    return o ? o->to_field_map() : QVariantMap();
}

} // namespace

// ---- Magnifier ----

QList<QPointF> MagnifierGraphicsItem::handle_points() const
{
    const auto m = obj_as<MagnifierObject>();
    if (!m)
        return {};
    return { QPointF(m->target_x, m->target_y), QPointF(m->x + m->r, m->y) };
}

// The names are matched to handle_points() by position: region first, size second. Reordering one
// list without the other would swap the two handles.
HandleId MagnifierGraphicsItem::get_handle_at(const QPointF &pos) const
{
    return first_handle_within(
      pos, handle_points(), { REGION_HANDLE, SIZE_HANDLE }, handle_tolerance());
}

void MagnifierGraphicsItem::move_handle(const QString &handle, double x, double y)
{
    const auto m = obj_as<MagnifierObject>();
    if (!m)
        return;
    // Has to come before the fields change: the scene must learn of the new bounds while the old
    // ones are still the valid ones.
    prepareGeometryChange();
    if (handle == REGION_HANDLE) {
        m->target_x = round_half_even(x);
        m->target_y = round_half_even(y);
    } else if (handle == SIZE_HANDLE) {
        // Only the pointer's distance from the lens's centre counts, not its direction. A pointer
        // 30 right of and 40 below the centre gives r = 50; one 3 units away gives the minimum of
        // 8.
        m->r = std::max(MIN_LENS, round_half_even(std::hypot(x - m->x, y - m->y)));
    }
    update();
}

void MagnifierGraphicsItem::update_from_model()
{
    BaseGraphicsItem::update_from_model();
    // Null pixels mean nothing has been built yet, so there is nothing outdated to replace.
    // Otherwise a differing key asks for a repaint, and content() then rebuilds the pixels.
    if (!m_content.pixels.isNull() && m_content.covers != covering_key(state))
        update();
}

QRectF MagnifierGraphicsItem::compute_bounding_rect() const
{
    const auto m = obj_as<MagnifierObject>();
    if (!m)
        return {};
    QRectF r = lens_layout(map_of(m)).reach();
    for (const QPointF &p : handle_points())
        r = r.united(QRectF(p, QSizeF(0, 0)));
    // The discs have a fixed size on the screen, so the margin in scene units is divided by the
    // view scale and grows when zoomed out.
    const double pad = std::max(get_handle_padding(), HANDLE_DISC_PIXELS / get_view_scale_factor());
    return r.adjusted(-pad, -pad, pad, pad);
}

QPainterPath MagnifierGraphicsItem::compute_shape() const
{
    const auto m = obj_as<MagnifierObject>();
    if (!m)
        return {};
    const LensLayout layout = lens_layout(map_of(m));
    QPainterPath path = layout.lens;
    // The frame's outer half picks too.
    path = united_area(path, pick_band(layout.lens, pick_band_width(m->width), false));
    // The region handle can lie well away from the lens; its disc makes it part of the shape, so
    // that a press there reaches this item.
    add_handle_discs(path, handle_points());
    return path;
}

// Returns a null image without an object, without a picture or when the source rectangle is empty.
// `origin` may be null; it is written once the source is known, even if that is empty, and left
// untouched by the earlier return.
QImage MagnifierGraphicsItem::content(QPoint *origin) const
{
    const auto m = obj_as<MagnifierObject>();
    if (!m || !state.has_image())
        return {};
    const QRect source = lens_layout(map_of(m)).source(state.original_image.size());
    if (origin)
        *origin = source.topLeft();
    if (source.isEmpty())
        return {};
    const QList<QVariantMap> covering = covering_markups(state, scene());
    const size_t covers = covering_key(covering);
    // Any one difference makes the stored pixels stale: another region, another or modified image,
    // other covering markups, or nothing stored yet. All four parts are replaced together, so the
    // keys describe the pixels beside them.
    if (m_content.source != source || m_content.image_key != state.original_image.cacheKey() ||
        m_content.covers != covers || m_content.pixels.isNull()) {
        m_content = { source,
                      state.original_image.cacheKey(),
                      covers,
                      covered_picture(state.original_image, source, covering) };
    }
    return m_content.pixels;
}

void MagnifierGraphicsItem::paint_object(QPainter *painter,
                                         const QStyleOptionGraphicsItem *,
                                         QWidget *)
{
    const auto m = obj_as<MagnifierObject>();
    // Painted for export, the picture holds the lens.
    if (!m || picture_holds_markups(scene()))
        return;
    // Qt does not support exceptions leaving a paint handler, so a failure is reported here. The
    // handles are still drawn afterwards, and the lens stays editable.
    try {
        QPoint origin;
        const QImage pixels = content(&origin);
        paint_magnifier(*painter, lens_layout(map_of(m)), pixels, origin);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Error painting a magnifier: %s\n", e.what());
    }
    draw_handles(painter, handle_points());
}

// ---- Spotlight ----

QRectF SpotlightGraphicsItem::compute_bounding_rect() const
{
    const CornerRect r = corner_rect();
    // The spotlight's outline has no stroke width of its own, so the band is asked for width 0,
    // and half of it lies outside the box.
    const double p = std::max({ 2.0,
                                get_handle_padding(),
                                pick_band_width(0) / 2,
                                HANDLE_DISC_PIXELS / get_view_scale_factor() });
    QRectF bounds(r.left - p, r.top - p, r.width() + 2 * p, r.height() + 2 * p);
    if (state.has_image())
        bounds = bounds.united(QRectF(state.original_image.rect()));
    return bounds;
}

QPainterPath SpotlightGraphicsItem::compute_shape() const
{
    if (!obj_as<SpotlightObject>())
        return {};
    // Only the band and the corner discs pick. A press in the middle of the box passes through to
    // whatever lies there.
    QPainterPath path = pick_band(spotlight_area(map_of(obj.get())), pick_band_width(0), false);
    add_handle_discs(path, corner_rect().corners());
    return path;
}

void SpotlightGraphicsItem::paint_object(QPainter *painter,
                                         const QStyleOptionGraphicsItem *,
                                         QWidget *)
{
    if (!obj_as<SpotlightObject>() || picture_holds_markups(scene()))
        return;
    // Collected in the order of the document, which decides below who paints: the front entry's
    // item does it for all.
    QList<QVariantMap> spotlights;
    for (const ObjectPtr &o : state.objects)
        if (o->type() == QLatin1String(SpotlightObject::TYPE))
            spotlights.push_back(o->to_field_map());
    // A spotlight being drawn is not yet in the list: it shows its own layer meanwhile.
    const bool listed = std::any_of(state.objects.begin(),
                                    state.objects.end(),
                                    [&](const ObjectPtr &o) { return same_object(o, obj); });
    // With this object as the only entry, the test on the front id succeeds and the new box is
    // visible during its first drag.
    if (!listed)
        spotlights = { obj->to_field_map() };
    // One item paints the layer, since several would darken the picture once each. Of three listed
    // spotlights, the second and third draw only their outlines and handles. The softened picture
    // is asked for only if the layer needs it, because making it is costly.
    if (!spotlights.isEmpty() &&
        spotlights.front().value(QStringLiteral("id")).toString() == obj->id && state.has_image()) {
        try {
            paint_spotlight_layer(
              *painter,
              spotlight_layer(QRectF(state.original_image.rect()),
                              spotlights,
                              layer_softens(spotlights) ? softened() : QImage()));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "Error painting the spotlight layer: %s\n", e.what());
        }
    }

    // The outline is an editing aid: on the screen only.
    if (is_export_painting(scene()))
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPen pen{ QColor(Qt::gray) };
    pen.setWidthF(1.0);
    // A cosmetic pen stays one pixel wide at every zoom.
    pen.setCosmetic(true);
    pen.setStyle(Qt::DashLine);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(spotlight_area(map_of(obj.get())));
    painter->restore();
    draw_handles(painter, corner_rect().corners());
}

void SpotlightGraphicsItem::follow_covering(const QRectF &changed)
{
    if (!state.has_image())
        return;
    QList<QVariantMap> spotlights;
    for (const ObjectPtr &o : state.objects)
        if (o->type() == QLatin1String(SpotlightObject::TYPE))
            spotlights.push_back(o->to_field_map());
    // The same choice as in paint_object: only the front spotlight's item paints the layer, and a
    // layer that does not soften shows nothing of the covering markups' pixels.
    if (spotlights.isEmpty() || !layer_softens(spotlights) ||
        spotlights.front().value(QStringLiteral("id")).toString() != obj->id)
        return;
    // A blur region met is pixelated again as a whole; the smooth enlargement reaches a
    // block further.
    QRectF area = changed;
    const QSize size = state.original_image.size();
    // The area grows during the loop, so a region can also be met through an earlier one. A change
    // spanning 0 to 10 meets a region from 5 to 50, and the result then meets a following one from
    // 45 to 80.
    for (const QVariantMap &m : covering_markups(state, scene()))
        if (m.value(QStringLiteral("type")).toString() == QLatin1String(BlurObject::TYPE))
            if (const QRectF a(RenderEngine::blur_area(m, size)); a.intersects(area))
                area |= a;
    const double k = 2.0 * softening_block(size);
    // update() expects item coordinates, while the area was gathered in scene coordinates.
    update(mapRectFromScene(area.adjusted(-k, -k, k, k)));
}

void follow_covering(QGraphicsScene *scene, const QRectF &changed)
{
    if (!scene)
        return;
    // Lenses are asked without a test against `changed`; content() compares its keys and draws the
    // stored pixels again if nothing differs.
    for (QGraphicsItem *item : scene->items()) {
        if (auto *lens = dynamic_cast<MagnifierGraphicsItem *>(item))
            lens->update();
        else if (auto *spotlight = dynamic_cast<SpotlightGraphicsItem *>(item))
            spotlight->follow_covering(changed);
    }
}

void SpotlightGraphicsItem::update_from_model()
{
    BaseGraphicsItem::update_from_model();
    // As for the lens, an empty cache needs no repaint, and the rebuilding is left to softened().
    if (!m_softened.pixels.isNull() && m_softened.covers != covering_key(state))
        update();
}

// Returns a reference into the cache, whose pixels the next call may replace or alter; use it at
// once or copy the image.
const QImage &SpotlightGraphicsItem::softened() const
{
    const QList<QVariantMap> covering = covering_markups(state, scene());
    const size_t covers = covering_key(covering);
    if (!m_softened.pixels.isNull() && m_softened.image_key == state.original_image.cacheKey() &&
        m_softened.covers == covers)
        return m_softened.pixels;
    // A moved box changes the blocks around it only (a drag changes them at every step).
    const std::optional<QRect> changed =
      m_softened.pixels.isNull() || m_softened.image_key != state.original_image.cacheKey()
        ? std::nullopt
        : covering_change(m_softened.covering, covering, state.original_image.size());
    // With a known changed rectangle the stored pixels are corrected in place. Without one, on
    // first use, after a change of image or when covering_change gives no rectangle, the whole
    // picture is softened.
    if (changed)
        soften_again(m_softened.pixels, state.original_image, covering, *changed);
    else
        m_softened.pixels = softened_picture(state.original_image, covering);
    // The keys are stored after the pixels are made. If that throws, the old keys stay and the
    // next paint tries again. The list of markups is kept as well, as the next call compares
    // against it to find what moved.
    m_softened.image_key = state.original_image.cacheKey();
    m_softened.covers = covers;
    m_softened.covering = covering;
    return m_softened.pixels;
}

// ---- Drag rules ----

namespace {

// A field of a set of choices as the next object takes it: the current choice, else the
// record's default.
void take_current_choices(const ProjectState &s, BaseObject &o)
{
    // Choices whose key the object lacks are skipped, so one map can serve every tool. The callers
    // run this after setting colour and width, so a choice with the same key wins.
    for (auto it = s.current_choices.cbegin(); it != s.current_choices.cend(); ++it)
        if (o.has_field(it.key()))
            o.set(it.key(), it.value());
}

// The lens beside its region: above and right of it, mirrored where that leaves the picture.
void place_lens_beside(MagnifierObject &m, QSize picture)
{
    // With r = 30 the gap is 48: a region at (100, 100) puts the lens's centre at (148, 52).
    const int gap = round_half_even(m.r * 1.6);
    m.x = m.target_x + gap;
    m.y = m.target_y - gap;
    if (!picture.isEmpty()) {
        // Mirrored only if the other side has room. In a picture 160 wide that lens would reach
        // 178, while the left side leaves 100 - 48 - 30 = 22, so x becomes 52. If neither side
        // fits, the lens stays right of the region and reaches past the edge; the vertical test
        // works the same way.
        if (m.x + m.r > picture.width() && m.target_x - gap - m.r >= 0)
            m.x = m.target_x - gap;
        if (m.y - m.r < 0 && m.target_y + gap + m.r <= picture.height())
            m.y = m.target_y + gap;
    }
}

} // namespace

DragRules magnifier_drag()
{
    return { [](const ProjectState &s, int x, int y) -> ObjectPtr {
                auto m = std::make_shared<MagnifierObject>();
                m->target_x = x;
                m->target_y = y;
                if (s.has_image())
                    m->r = std::max(30,
                                    round_half_even(0.1 * std::min(s.original_image.width(),
                                                                   s.original_image.height())));
                m->color = s.current_color_for(MagnifierObject::TYPE);
                m->width = s.current_width_for(MagnifierObject::TYPE);
                take_current_choices(s, *m);
                // Comes last because it reads r and the target, and the current choices may have
                // changed a field before it.
                place_lens_beside(*m, s.original_image.size());
                return m;
            },
             [](const ProjectState &s, BaseObject &o, int x, int y) {
                 auto *m = dynamic_cast<MagnifierObject *>(&o);
                 if (!m)
                     return;
                 // Near the region the lens stays beside it: a click with a tremor is a click.
                 if (std::hypot(x - m->target_x, y - m->target_y) <= 8.0) {
                     // Placed afresh on each move, so a pointer that returns to the region also
                     // brings the lens back beside it.
                     place_lens_beside(*m, s.original_image.size());
                     return;
                 }
                 // Beyond that distance the lens's centre follows the pointer; the region stays
                 // where the press set it.
                 m->x = x;
                 m->y = y;
             },
             [](const BaseObject &) { return true; } };
}

DragRules spotlight_drag()
{
    return two_point_drag([](const ProjectState &s, int x, int y) -> ObjectPtr {
        auto box = std::make_shared<SpotlightObject>();
        // Both corners start at the press, so the box is empty until the pointer moves.
        box->x1 = box->x2 = x;
        box->y1 = box->y2 = y;
        box->color = s.current_color_for(SpotlightObject::TYPE);
        take_current_choices(s, *box);
        return box;
    });
}

} // namespace orvane
