/*
 * Shows an SVG symbol in its object's colour, centred on the object's x and y and turned about
 * that point. update_renderer() keeps the parsed drawing and replaces it when colour or name
 * differ; painting calls it first. Picking and handles start from an unturned box centred on (0,
 * 0), which symbol_transform() carries into the scene. move_handle() goes the other way: it turns
 * the pointer back, resizes the upright box and writes the result into the object.
 */
#include "canvas/items/symbol_item.h"

#include "canvas/items/clipped_drawing.h"
#include "canvas/items/item_geometry.h"
#include "render/symbols.h"

#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

namespace orvane {

namespace {

void report_load_error(const QString &path, const QString &error)
{
    std::fprintf(stderr, "Error loading SVG %s: %s\n", qPrintable(path), qPrintable(error));
}

} // namespace

SymbolGraphicsItem::SymbolGraphicsItem(ObjectPtr object, ProjectState &state)
  : BaseGraphicsItem(std::move(object), state)
{
    update_renderer();
}

// Defined here because the header only forward-declares QSvgRenderer, and the unique_ptr needs the
// complete type to delete it.
SymbolGraphicsItem::~SymbolGraphicsItem() = default;

QString SymbolGraphicsItem::symbol_directory() const
{
    return state.symbol_folder.isEmpty() ? default_symbol_folder() : state.symbol_folder;
}

QString SymbolGraphicsItem::symbol_file_path() const
{
    const auto symbol = obj_as<SymbolObject>();
    const QString name = symbol ? symbol->symbol_name : QString();
    return orvane::symbol_file_path(symbol_directory(), name);
}

void SymbolGraphicsItem::update_renderer()
{
    const auto symbol = obj_as<SymbolObject>();
    if (!symbol)
        return;
    // Without a renderer the load is tried again even for an unchanged colour and name, so a
    // symbol that failed to load is looked up on each call, paints included.
    if (renderer && last_color == symbol->color && last_symbol_name == symbol->symbol_name)
        return;
    last_color = symbol->color;
    last_symbol_name = symbol->symbol_name;
    // Dropped before loading, so a load that throws or yields no document leaves nothing to paint
    // instead of the previous symbol.
    renderer.reset();

    const QString path = symbol_file_path();
    try {
        if (const std::optional<QString> document = load_symbol_document(path, symbol->color))
            renderer = std::make_unique<QSvgRenderer>(document->toUtf8());
    } catch (const std::exception &e) {
        report_load_error(path, QString::fromUtf8(e.what()));
    }
}

void SymbolGraphicsItem::update_from_model()
{
    update_renderer();
    BaseGraphicsItem::update_from_model();
}

QRectF SymbolGraphicsItem::local_box() const
{
    const auto symbol = obj_as<SymbolObject>();
    if (!symbol)
        return {};
    return QRectF(-symbol->width / 2.0, -symbol->height / 2.0, symbol->width, symbol->height);
}

QTransform SymbolGraphicsItem::symbol_transform() const
{
    const auto symbol = obj_as<SymbolObject>();
    QTransform t;
    if (!symbol)
        return t;
    // The operation added last acts on a point first: the box turns about its own centre and is
    // then moved. In the opposite order it would swing about the scene's origin.
    t.translate(symbol->x, symbol->y);
    if (symbol->rotation != 0)
        t.rotate(symbol->rotation);
    return t;
}

QList<QPointF> SymbolGraphicsItem::turned_corners() const
{
    const QRectF b = local_box();
    const QTransform t = symbol_transform();
    // The order must match corner_handle_names(), which get_handle_at() passes along with this
    // list. Names stay with the symbol's own corners: after a 90 degree turn top_left lies at the
    // upper right.
    return {
        t.map(b.topLeft()), t.map(b.topRight()), t.map(b.bottomLeft()), t.map(b.bottomRight())
    };
}

QRectF SymbolGraphicsItem::compute_bounding_rect() const
{
    const auto symbol = obj_as<SymbolObject>();
    if (!symbol)
        return {};
    // The handle margin, and at least the reach of the corner discs of the shape.
    const double p = std::max(get_handle_padding(), HANDLE_DISC_PIXELS / get_view_scale_factor());
    double bw = symbol->width;
    double bh = symbol->height;
    // Upright rectangle around the turned box: 40 by 20 at 90 degrees has c = 0 and s = 1, giving
    // 20 by 40.
    if (symbol->rotation != 0) {
        const double rho = degrees_to_radians(symbol->rotation);
        const double c = std::abs(std::cos(rho));
        const double s = std::abs(std::sin(rho));
        bw = symbol->width * c + symbol->height * s;
        bh = symbol->width * s + symbol->height * c;
    }
    return QRectF(symbol->x - bw / 2.0 - p, symbol->y - bh / 2.0 - p, bw + 2 * p, bh + 2 * p);
}

QPainterPath SymbolGraphicsItem::compute_shape() const
{
    if (!obj_as<SymbolObject>())
        return {};
    QPainterPath box;
    box.addRect(local_box());
    QPainterPath path = symbol_transform().map(box);
    // Winding fill: the corner discs overlap the box, and under the default odd-even rule
    // the overlaps would turn into holes right where a handle is grabbed.
    path.setFillRule(Qt::WindingFill);
    // The corner discs belong to the handles, which only a selected symbol shows; otherwise
    // the symbol is picked where it is drawn, so a new one fits close beside it.
    if (shows_selection())
        add_handle_discs(path, turned_corners());
    return path;
}

void SymbolGraphicsItem::paint_object(QPainter *painter,
                                      const QStyleOptionGraphicsItem *,
                                      QWidget *)
{
    const auto symbol = obj_as<SymbolObject>();
    if (!symbol)
        return;
    update_renderer();
    if (!renderer)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->translate(symbol->x, symbol->y);
    if (symbol->rotation != 0)
        painter->rotate(symbol->rotation);
    const std::optional<ClippedDrawing> cut = dwarfs_device(painter, local_box())
                                                ? ClippedDrawing::record(*renderer, local_box())
                                                : std::nullopt;
    if (cut)
        cut->paint(painter);
    else
        renderer->render(painter, local_box());
    if (shows_selection())
        paint_selection_frame(painter, local_box());
    painter->restore();
    // Drawn after restore() because turned_corners() are already scene points; the symbol's
    // transform would move and turn them twice.
    draw_handles(painter, turned_corners());
}

HandleId SymbolGraphicsItem::get_handle_at(const QPointF &pos) const
{
    if (!obj_as<SymbolObject>())
        return std::nullopt;
    return first_handle_within(pos, turned_corners(), corner_handle_names(), handle_tolerance());
}

void SymbolGraphicsItem::move_handle(const QString &handle, double x, double y)
{
    const auto symbol = obj_as<SymbolObject>();
    if (!symbol)
        return;
    prepareGeometryChange();
    const double w = symbol->width;
    const double h = symbol->height;
    const double cx = symbol->x;
    const double cy = symbol->y;
    const double rho = degrees_to_radians(symbol->rotation);
    const double c = std::cos(rho);
    const double s = std::sin(rho);

    const double dx = x - cx;
    const double dy = y - cy;
    // Turns the pointer back about the centre, so the rest can treat the box as upright. At 90
    // degrees a pointer 10 below the centre lands 10 to its right.
    const QPointF local(cx + dx * c + dy * s, cy - dx * s + dy * c);

    QPointF anchor;
    if (handle == QLatin1String("top_left"))
        anchor = QPointF(cx + w / 2, cy + h / 2);
    else if (handle == QLatin1String("top_right"))
        anchor = QPointF(cx - w / 2, cy + h / 2);
    else if (handle == QLatin1String("bottom_left"))
        anchor = QPointF(cx + w / 2, cy - h / 2);
    else if (handle == QLatin1String("bottom_right"))
        anchor = QPointF(cx - w / 2, cy - h / 2);
    else
        return;

    const double ldx = local.x() - anchor.x();
    const double ldy = local.y() - anchor.y();
    // A box without height (or width) has no ratio to keep; treat it as square.
    const double ratio = (h != 0.0 && w != 0.0) ? w / h : 1.0;
    // The signs let the pointer cross the anchor, the corner opposite the handle: the box then
    // extends to the other side.
    const double sign_x = ldx >= 0 ? 1.0 : -1.0;
    const double sign_y = ldy >= 0 ? 1.0 : -1.0;
    // The axis that asks for more sets the size, with a width of at least 10. For a 40 by 20 box,
    // ratio 2, and a pointer 50 across and 30 down from the anchor, nw is max(10, 50, 60) = 60 and
    // nh is 30.
    const double nw = std::max(10.0, std::max(std::abs(ldx), std::abs(ldy) * ratio));
    const double nh = nw / ratio;

    // The new centre lies half the new size from the anchor. This offset from the old centre is
    // still unturned, so it is turned forward below; that keeps the anchor corner in place in the
    // scene, up to rounding.
    const double ox = anchor.x() + sign_x * nw / 2 - cx;
    const double oy = anchor.y() + sign_y * nh / 2 - cy;
    symbol->x = round_half_even(cx + ox * c - oy * s);
    symbol->y = round_half_even(cy + ox * s + oy * c);
    symbol->width = round_half_even(nw);
    symbol->height = round_half_even(nh);
    state.current_symbol_size = symbol->width;
    update();
}

} // namespace orvane
