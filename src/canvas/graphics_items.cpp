/*
 * Maps record types to the canvas item that shows them and to the way their tool answers the
 * mouse. On a press the view looks up the current tool and either calls `place`, which adds a
 * finished record to the state at once, or runs a drag: `start` on the press, `grow` on the moves,
 * `keep` on release. Drag rules see the state as const and shape only a provisional record; the
 * view adds it once `keep` agrees. The view makes a record's lasting item through
 * make_item_for_object after the state reports the change.
 */
#include "canvas/graphics_items.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orvane {

namespace {

template<class Item>
ItemFactory item()
{
    // Captures nothing, so one factory serves the whole run. The item comes from a plain `new`:
    // whoever calls the factory owns it until a scene takes it.
    return [](const ObjectPtr &o, ProjectState &s) -> BaseGraphicsItem * { return new Item(o, s); };
}

// Text made only of whitespace counts as empty. Other text also loses its outer blanks: "  12 mm "
// becomes "12 mm".
QString trimmed_or(const QString &text, const QString &fallback)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? fallback : t;
}

// ---- Click tools ----

void place_text(ProjectState &state, int x, int y)
{
    auto t = std::make_shared<TextObject>();
    t->x = x;
    t->y = y;
    t->text = trimmed_or(state.current_text, QStringLiteral("Text"));
    t->size = state.current_size;
    t->color = state.current_color;
    t->bg_color = state.current_bg_color;
    t->bg_border = state.current_bg_border;
    t->font_family = state.current_font_family;
    t->bold = state.current_bold;
    t->underline = state.current_underline;
    t->shadow = state.current_shadow;
    // Added last, with its fields filled: add_object runs the listeners, and the view builds the
    // item from the record then.
    state.add_object(t);
}

void place_symbol(ProjectState &state, int x, int y)
{
    auto s = std::make_shared<SymbolObject>();
    s->x = x;
    s->y = y;
    s->symbol_name = state.current_symbol_name;
    // One size setting feeds both sides, so a new symbol starts in a square box.
    s->width = state.current_symbol_size;
    s->height = state.current_symbol_size;
    s->color = state.current_color;
    state.add_object(s);
}

// The picture inserted last, again, centred on the click and at most the image's size. In a
// document opened with pictures, before one was inserted, the topmost of them.
void place_picture(ProjectState &state, int x, int y)
{
    PicturePtr picture = state.current_picture;
    // Walks from the end of the list, where the topmost object is, and stops at the first picture
    // found. With a current picture set, the loop body never runs.
    for (auto o = state.objects.crbegin(); !picture && o != state.objects.crend(); ++o)
        if (const auto placed = object_cast<PictureObject>(*o))
            picture = placed->data;
    if (!picture || !state.has_image())
        return;
    // The box has the image's full size and is centred on the click: for a 1000 x 600 image and a
    // click at (500, 400) it runs from (0, 100) to (1000, 700).
    const QSizeF most(state.original_image.size());
    auto p = picture_object_in(picture,
                               QRectF(QPointF(x - most.width() / 2, y - most.height() / 2), most));
    p->color = state.current_color;
    state.add_object(p);
}

void place_step(ProjectState &state, int x, int y)
{
    // Read once before the record is added, so the counter ends at this number plus one whatever a
    // listener does to it meanwhile.
    const int number = state.next_step_number;
    auto s = std::make_shared<StepObject>();
    s->cx = x;
    s->cy = y;
    s->r = state.current_step_size;
    s->size = state.current_step_size;
    s->text = QString::number(number);
    s->color = state.current_color;
    state.add_object(s);
    // Advanced after the listeners ran: they still see the number just used.
    state.next_step_number = number + 1;
}

// ---- Drag tools ----

// A stroked two-point record in the current colour, width and line style, and the current
// choices of the fields it has (a shape's fill).
template<class Record>
ObjectPtr stroke_at(const ProjectState &state, int x, int y, QVariantMap extra = {})
{
    // Later inserts replace equal keys: the fixed fields win over the remembered choices, and
    // `extra` wins over both.
    QVariantMap fields = state.current_choices;
    fields.insert({ { QStringLiteral("x1"), x },
                    { QStringLiteral("y1"), y },
                    { QStringLiteral("x2"), x },
                    { QStringLiteral("y2"), y },
                    { QStringLiteral("color"), state.current_color },
                    { QStringLiteral("width"), state.current_width },
                    { QStringLiteral("line_style"), state.current_line_style } });
    fields.insert(extra);
    return create_object(QString::fromLatin1(Record::TYPE), fields);
}

template<class Record>
DragRules stroke_drag()
{
    // The lambda supplies the three-argument form two_point_drag expects; a pointer to stroke_at
    // would lose the default for `extra`.
    return two_point_drag(
      [](const ProjectState &s, int x, int y) { return stroke_at<Record>(s, x, y); });
}

// Corner to corner; while Shift is held the box is the square on the drag's longer side, so
// the ellipse is a circle.
DragRules ellipse_drag()
{
    DragRules rules = stroke_drag<EllipseObject>();
    // Only `grow` is replaced; the start and the minimum length stay those of a stroke. The view
    // sets the drag modifiers before each call, so pressing or releasing Shift shows at the next
    // mouse move.
    rules.grow = [](const ProjectState &, BaseObject &o, int x, int y) {
        auto *p = geometry_of<TwoPointGeometry>(&o);
        if (!p)
            return;
        if (drag_modifiers() & Qt::ShiftModifier) {
            // From a press at (100, 100) with the pointer at (160, 70) the side is 60 and the
            // corner becomes (160, 40): the longer distance sets the size, the pointer's side of
            // the press the direction on each axis.
            const int side = std::max(std::abs(x - p->x1), std::abs(y - p->y1));
            x = p->x1 + (x < p->x1 ? -side : side);
            y = p->y1 + (y < p->y1 ? -side : side);
        }
        p->x2 = x;
        p->y2 = y;
    };
    return rules;
}

DragRules dimension_drag()
{
    return two_point_drag([](const ProjectState &s, int x, int y) {
        return stroke_at<DimensionObject>(
          s,
          x,
          y,
          { { QStringLiteral("text"),
              trimmed_or(s.current_dimension_text, QStringLiteral("0 mm")) },
            { QStringLiteral("size"), s.current_size } });
    });
}

DragRules blur_drag()
{
    return two_point_drag([](const ProjectState &, int x, int y) -> ObjectPtr {
        auto b = std::make_shared<BlurObject>();
        b->x1 = b->x2 = x;
        b->y1 = b->y2 = y;
        return b;
    });
}

// The centre at the press, the radius to the pointer; kept above 4 pixels.
DragRules circle_drag()
{
    return { [](const ProjectState &s, int x, int y) -> ObjectPtr {
                auto c = std::make_shared<CircleObject>();
                c->cx = x;
                c->cy = y;
                c->r = 0;
                c->color = s.current_color;
                c->width = s.current_width;
                c->line_style = s.current_line_style;
                for (auto it = s.current_choices.cbegin(); it != s.current_choices.cend(); ++it)
                    c->set(it.key(), it.value());
                return c;
            },
             [](const ProjectState &, BaseObject &o, int x, int y) {
                 // Measured from the fixed centre: a press at (100, 100) and a pointer at (130,
                 // 140) give a radius of 50.
                 if (auto *g = geometry_of<RoundGeometry>(&o))
                     g->r = round_half_even(std::hypot(x - g->cx, y - g->cy));
             },
             [](const BaseObject &o) {
                 const auto *g = geometry_of<RoundGeometry>(&o);
                 // Tested on the rounded radius: a drag by (3, 3) is 4.24 long, rounds to 4 and is
                 // dropped.
                 return g && g->r > 4;
             } };
}

// The press names the target, the drag carries the box; a plain click places the box beside
// the target, so every callout is kept.
DragRules callout_drag()
{
    return { [](const ProjectState &s, int x, int y) -> ObjectPtr {
                return make_callout_at(s, x, y);
            },
             [](const ProjectState &s, BaseObject &o, int x, int y) {
                 if (auto *c = dynamic_cast<CalloutObject *>(&o))
                     place_callout_box(*c, x, y, s.original_image.size());
             },
             [](const BaseObject &) { return true; } };
}

// The key is both the record's TYPE and the tool's name, since the view looks up either one. Each
// row fills `place` or `drag` and leaves the other empty, which the view reads as "not this sort
// of tool". A kind without a row gets no item.
QHash<QString, CanvasKind> build_table()
{
    return {
        { TextObject::TYPE, { item<TextGraphicsItem>(), place_text, {} } },
        { SymbolObject::TYPE, { item<SymbolGraphicsItem>(), place_symbol, {} } },
        { StepObject::TYPE, { item<StepGraphicsItem>(), place_step, {} } },
        { ArrowObject::TYPE, { item<ArrowGraphicsItem>(), {}, stroke_drag<ArrowObject>() } },
        { LineObject::TYPE, { item<LineGraphicsItem>(), {}, stroke_drag<LineObject>() } },
        { RectangleObject::TYPE,
          { item<RectangleGraphicsItem>(), {}, stroke_drag<RectangleObject>() } },
        { DimensionObject::TYPE, { item<DimensionGraphicsItem>(), {}, dimension_drag() } },
        { BlurObject::TYPE, { item<BlurGraphicsItem>(), {}, blur_drag() } },
        { CircleObject::TYPE, { item<CircleGraphicsItem>(), {}, circle_drag() } },
        { CalloutObject::TYPE, { item<CalloutGraphicsItem>(), {}, callout_drag() } },
        { PenObject::TYPE, { item<PenGraphicsItem>(), {}, pen_drag() } },
        { HighlighterObject::TYPE, { item<HighlighterGraphicsItem>(), {}, highlighter_drag() } },
        { RedactionObject::TYPE, { item<RedactionGraphicsItem>(), {}, redaction_drag() } },
        { MagnifierObject::TYPE, { item<MagnifierGraphicsItem>(), {}, magnifier_drag() } },
        { SpotlightObject::TYPE, { item<SpotlightGraphicsItem>(), {}, spotlight_drag() } },
        { EllipseObject::TYPE, { item<EllipseGraphicsItem>(), {}, ellipse_drag() } },
        { PictureObject::TYPE, { item<PictureGraphicsItem>(), place_picture, {} } },
    };
}

} // namespace

DragRules two_point_drag(std::function<ObjectPtr(const ProjectState &, int, int)> start)
{
    return { std::move(start),
             [](const ProjectState &, BaseObject &o, int x, int y) {
                 if (auto *p = geometry_of<TwoPointGeometry>(&o)) {
                     p->x2 = x;
                     p->y2 = y;
                 }
             },
             [](const BaseObject &o) {
                 const auto *p = geometry_of<TwoPointGeometry>(&o);
                 // Strictly more than 8, in picture pixels whatever the zoom: a drag by (8, 0) is
                 // dropped, one by (6, 6), about 8.49 long, is kept.
                 return p && std::hypot(double(p->x2 - p->x1), double(p->y2 - p->y1)) > 8.0;
             } };
}

const QHash<QString, CanvasKind> &canvas_kinds()
{
    // Built on the first call and constant afterwards, so the entry pointers find_canvas_kind
    // hands out stay valid until the program ends.
    static const QHash<QString, CanvasKind> table = build_table();
    return table;
}

const CanvasKind *find_canvas_kind(const QString &type)
{
    const auto it = canvas_kinds().constFind(type);
    return it == canvas_kinds().constEnd() ? nullptr : &it.value();
}

BaseGraphicsItem *make_item_for_object(const ObjectPtr &object, ProjectState &state)
{
    if (!object)
        return nullptr;
    const CanvasKind *kind = find_canvas_kind(object->type());
    // Callers must expect nullptr: the view leaves such an object without an item, and a drag then
    // runs without a preview.
    return kind && kind->make_item ? kind->make_item(object, state) : nullptr;
}

} // namespace orvane
