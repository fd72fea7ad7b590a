#pragma once
// Common base of every annotation item on the canvas.
//
// How a family subclasses it:
//  - Derive from BaseGraphicsItem, pass (object, state) to its constructor, and give the
//    class `enum { Type = <its ItemTypeId> }` plus `int type() const override { return Type; }`
//    so qgraphicsitem_cast works.
//  - Read the record through `obj_as<KindObject>()` on every call; keep no derived geometry
//    of your own. The view may re-point `obj` to an equal copy (same id) after undo or redo.
//  - Override compute_bounding_rect() and paint_object() always, compute_shape() where the kind
//    picks by an outline (use pick_band_width() and add_handle_discs()), and the handle
//    contract:
//    get_handle_at() (item coordinates, tolerance handle_tolerance()) and move_handle() (call
//    prepareGeometryChange() first, write with round_half_even(), then update()). Body drags
//    need nothing of the kind: apply_translation() moves the record's geometry mix-in.
//  - Paint handle marks last with draw_handles(); it draws nothing while unselected.
//  - Register the kind in the canvas's table (canvas_kinds() in graphics_items.cpp).
// Handle identifiers are texts ("start", "top_left", ...); the callout uses "0" and "1".

#include "canvas/cache_counts.h"
#include "canvas/items/record_snapshot.h"
#include "model/models.h"
#include "model/project_state.h"

#include <QFont>
#include <QGraphicsItem>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>

class QPainter;

namespace orvane {

// Item type ids (QGraphicsItem::type()), one per class.
enum ItemTypeId : int
{
    BaseItemType = QGraphicsItem::UserType + 1,
    RectangleItemType,
    BlurItemType,
    ArrowItemType,
    LineItemType,
    TextItemType,
    CircleItemType,
    StepItemType,
    DimensionItemType,
    SymbolItemType,
    CalloutItemType,
    CropItemType,
    PenItemType,
    HighlighterItemType,
    RedactionItemType,
    MagnifierItemType,
    SpotlightItemType,
    EllipseItemType,
    PictureItemType,
};

using HandleId = std::optional<QString>;

// Horizontal scale of the painter's transform, or of the first view showing the item's
// scene; 1.0 without scene or view.
double view_scale_of(const QGraphicsItem *item, const QPainter *painter = nullptr);

// One handle mark: white disc with an accent outline, sized in viewport pixels.
void paint_handle_mark(QPainter *painter, const QPointF &center, double scale, double radius = 8.0);

// Qt pen style for a record's line_style; unknown and empty values are solid.
Qt::PenStyle pen_style_for(const QString &line_style);

// A text an item shows that can be edited where it stands: the font and anchor it is laid out
// from (render/text_layout.h), the text, and the area (item coordinates) where a press places
// the caret.
struct TextFace
{
    QFont font;
    QPointF anchor;
    QString text;
    QRectF area;
};

class BaseGraphicsItem : public QGraphicsItem
{
public:
    enum
    {
        Type = BaseItemType
    };

    BaseGraphicsItem(ObjectPtr object, ProjectState &state);

    int type() const override { return Type; }

    // The kind's bounds and shape, kept while the record's fields, the view scale and the
    // selection stay as they were: the scene asks for them many times per press and paint,
    // and a text's or a dimension label's geometry costs a text layout or a path union.
    QRectF boundingRect() const final;
    QPainterPath shape() const final;
    // Paints the kind clipped to the picture, as every output is; handle marks stay whole.
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) final;
    // Work the item's caches did (cache_counts.h): the geometry count here, the previews in
    // the kinds that keep one.
    const CacheCounts &cache_counts() const { return m_cache_counts; }

    Qt::PenStyle get_pen_style() const;
    // Re-reads the object: when its fields differ from those last shown, the bounding
    // rectangle may have changed and the item repaints; an unchanged object costs no repaint.
    virtual void update_from_model();

    double get_view_scale_factor(const QPainter *painter = nullptr) const;
    double get_handle_padding() const;

    // Selected on its own: handles, the handle margin and a kind's selection frame. A member
    // of a group of several is selected without them (the view draws the group's box).
    bool shows_selection() const { return isSelected() && !m_in_group; }
    // Set by the view when the item's object joins or leaves a group of several.
    void set_in_group(bool in_group);
    bool in_group() const { return m_in_group; }

    // True for kinds that are picked only where they are drawn, without the pick square's
    // tolerance, which serves thin strokes.
    virtual bool picks_by_area() const { return false; }
    // True for kinds that cover the picture in every output (redaction boxes, blur regions),
    // which lenses and a blurring spotlight layer show.
    virtual bool covers_picture() const { return false; }
    // The text edited on the canvas, for kinds whose text is edited there.
    virtual std::optional<TextFace> text_face() const { return std::nullopt; }

    virtual HandleId get_handle_at(const QPointF &pos) const;
    virtual void move_handle(const QString &handle, double x, double y);
    // A body drag: the record's geometry moves by (dx, dy), each rounded half to even, in the
    // way its form moves under a drag (a callout's box without its target). The drag moves
    // every selected item with this one; the release folds in each one's offset.
    void apply_translation(double dx, double dy);
    void draw_handles(QPainter *painter, const QList<QPointF> &points) const;

    // Announces a geometry change from outside (the drawing tools edit provisional objects).
    void announce_geometry_change() { prepareGeometryChange(); }

    // Handle hit radius in scene units: (handle_radius + 5) / s.
    double handle_tolerance() const;
    // Width of the band an outline shape is stroked with: max(18 / s, width + 8).
    double pick_band_width(double object_width) const;
    // Adds a disc of 14 viewport pixels around each point to a shape.
    void add_handle_discs(QPainterPath &path, const QList<QPointF> &points) const;

    template<class T>
    T *obj_as() const
    {
        return dynamic_cast<T *>(obj.get());
    }

    ObjectPtr obj;
    ProjectState &state;
    HandleId drag_handle;
    double handle_radius = 8.0;

private:
    // Bounds and shape of one selection state; both states are kept, since a press often
    // selects one item and deselects another.
    struct Geometry
    {
        std::optional<QRectF> bounds;
        std::optional<QPainterPath> shape;
    };
    // The kept geometry of the current selection state, dropped first when the record, the
    // view scale or the handle radius has changed since it was computed.
    Geometry &current_geometry() const;

    RecordSnapshot m_shown;
    mutable RecordSnapshot m_geometry_record;
    mutable double m_geometry_scale = 0.0;
    mutable double m_geometry_radius = 0.0;
    mutable Geometry m_geometry[2];
    // The handle drag under way has moved the handle (and recorded its step).
    bool m_handle_moved = false;
    bool m_in_group = false;

protected:
    // Computed from the record on each call; boundingRect() and shape() keep the results.
    virtual QRectF compute_bounding_rect() const = 0;
    // Picked by the bounding rectangle unless the kind says otherwise.
    virtual QPainterPath compute_shape() const;
    virtual void paint_object(QPainter *painter,
                              const QStyleOptionGraphicsItem *option,
                              QWidget *widget) = 0;

    // Selection widens the bounds by the handle margin.
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

    mutable CacheCounts m_cache_counts;
};

// Annotation item behind a scene item, or nullptr (image, frame, crop frame).
BaseGraphicsItem *as_annotation_item(QGraphicsItem *item);

} // namespace orvane
