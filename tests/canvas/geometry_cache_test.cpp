#include "canvas_fixture.h"

#include <QGraphicsView>

#include <functional>

namespace orvane::test {
namespace {

// Bounds and shape of a fresh item for a copy of the record, in a scene of its own with the
// same zoom and selection: what the kept geometry must equal.
struct Fresh
{
    QRectF bounds;
    QPainterPath shape;
};

Fresh fresh_geometry(const BaseGraphicsItem &item, ProjectState &state, const QTransform &zoom)
{
    QGraphicsScene scene;
    QGraphicsView view(&scene);
    view.setTransform(zoom);
    BaseGraphicsItem *copy = make_item_for_object(item.obj->clone(), state);
    scene.addItem(copy);
    copy->setSelected(item.isSelected());
    return { copy->boundingRect(), copy->shape() };
}

// Moves a record by (dx, dy) through whichever position fields its kind has.
void shift(BaseObject &o, int dx, int dy)
{
    for (const char *x : { "x", "x1", "x2", "cx", "target_x" })
        if (o.has_field(QLatin1String(x)))
            o.set(QLatin1String(x), o.get(QLatin1String(x)).toInt() + dx);
    for (const char *y : { "y", "y1", "y2", "cy", "target_y" })
        if (o.has_field(QLatin1String(y)))
            o.set(QLatin1String(y), o.get(QLatin1String(y)).toInt() + dy);
}

using GeometryCache = CanvasFixture;

struct Change
{
    const char *what;
    std::function<void(const QString &id)> apply;
    // Records whose bounds the change must move: all, some or none of them.
    enum
    {
        All,
        Some,
        None
    } moves;
    int moved = 0;
};

// Every way the geometry of an item can change, for kinds whose bounds come from a text
// layout, a path union or a stroked outline: after each, the kept bounds and shape equal
// those of a fresh item.
TEST_F(GeometryCache, KeptGeometryFollowsRecordZoomSelectionAndUndo)
{
    load(800, 600);
    set_zoom(1.0, QPointF(400, 300));
    const std::vector<ObjectPtr> records = {
        rectangle(100, 100, 220, 180), text_at(300, 80, QStringLiteral("Hallo")),
        dimension(80, 400, 380, 420),  circle(600, 200, 60),
        callout(500, 420, 700, 550),   step(650, 80, 24, QStringLiteral("7")),
    };
    for (const ObjectPtr &o : records)
        state.add_object(o);
    state.select_object(nullptr);

    const auto record = [this](const QString &id) -> ObjectPtr {
        for (const ObjectPtr &p : state.objects)
            if (p->id == id)
                return p;
        return nullptr;
    };
    Change changes[] = {
        // Written without any notification, as a drawing drag does.
        { "direct write", [&](const QString &id) { shift(*record(id), 30, 12); }, Change::All },
        { "panel edit",
          [&](const QString &id) {
              state.select_object(record(id));
              state.update_selected_properties({ { QStringLiteral("size"), 60 },
                                                 { QStringLiteral("r"), 50 },
                                                 { QStringLiteral("width"), 70 } });
          },
          Change::All },
        { "undo", [&](const QString &) { state.undo(); }, Change::All },
        { "zoom",
          [&](const QString &) {
              set_zoom(view->transform().m11() == 1.0 ? 0.25 : 1.0, QPointF(400, 300));
          },
          Change::Some },
        { "select", [&](const QString &id) { state.select_object(record(id)); }, Change::None },
        { "deselect", [&](const QString &) { state.select_object(nullptr); }, Change::None },
    };

    for (const ObjectPtr &o : records) {
        const QString id = o->id;
        BaseGraphicsItem *item = view->item_for(o);
        ASSERT_TRUE(item) << o->type().toStdString();
        item->boundingRect();
        item->shape();
        const int computed = item->cache_counts().geometry;
        item->boundingRect();
        item->shape();
        EXPECT_EQ(item->cache_counts().geometry, computed) << "an unchanged item computes nothing";

        for (Change &c : changes) {
            SCOPED_TRACE(std::string(c.what) + " " + o->type().toStdString());
            const QRectF before = item->boundingRect();
            item->shape();
            c.apply(id);
            ASSERT_EQ(view->item_for(record(id)), item) << "the item is kept";
            const Fresh expected = fresh_geometry(*item, state, view->transform());
            EXPECT_EQ(item->boundingRect(), expected.bounds);
            EXPECT_EQ(item->shape(), expected.shape);
            const bool moved = item->boundingRect() != before;
            c.moved += moved;
            if (c.moves == Change::All) {
                EXPECT_TRUE(moved) << "the change must move the bounds";
            }
        }
    }
    for (const Change &c : changes) {
        if (c.moves == Change::Some) {
            EXPECT_GT(c.moved, 0) << c.what << " must move some bounds";
        }
    }
}

// Presses by mouse on the real view: a moved or reshaped item is picked where it is now and
// no longer where it was, and undo brings the pick back.
TEST_F(GeometryCache, MovedItemIsPickedAtItsNewPlaceOnly)
{
    load(600, 400);
    set_zoom(1.0, QPointF(300, 200));
    state.current_tool = QStringLiteral("text");
    auto rect = add_rect(100, 100, 200, 180, 4);
    state.select_object(nullptr);
    BaseGraphicsItem *item = view->item_for(rect);
    ASSERT_TRUE(item);
    // Warm the kept geometry at the old place.
    EXPECT_TRUE(item->shape().contains(QPointF(100, 140)));

    // Body drag by its left edge, 150 to the right.
    drag(at(100, 140), at(250, 140));
    ASSERT_EQ(QPoint(rect->x1, rect->x2), QPoint(250, 350));
    state.select_object(nullptr);

    // The old left edge is empty canvas now: a click places a text there.
    click(at(100, 140));
    EXPECT_EQ(state.objects.size(), 2u);
    EXPECT_FALSE(same_object(state.selected_object, rect));
    state.undo();
    next_turn();

    // The new left edge picks the rectangle and places nothing.
    click(at(250, 140));
    EXPECT_EQ(state.objects.size(), 1u);
    EXPECT_TRUE(same_object(state.selected_object, rect));

    // Undo of the move: the record is an older copy, and the pick is back at the old edge.
    state.select_object(nullptr);
    state.undo();
    next_turn();
    ASSERT_EQ(view->item_for(state.objects.front()), item);
    click(at(100, 140));
    EXPECT_EQ(state.objects.size(), 1u);
    EXPECT_TRUE(same_object(state.selected_object, rect));
}

struct StackCase
{
    QPointF press;
    int picked; // index into the records, -1 for empty canvas
};

// Overlapping items picked by exact shapes, topmost first, the same on every press: bounds
// that overlap do not decide, and a warm cache picks as a cold one does.
TEST_F(GeometryCache, OverlappingItemsArePickedByShapeTheSameOnEveryPress)
{
    load(800, 600);
    set_zoom(1.0, QPointF(400, 300));
    state.current_tool = QStringLiteral("text");
    // Below: a large rectangle; above: a circle whose ring lies inside it, then a line.
    const std::vector<ObjectPtr> records = { rectangle(100, 100, 500, 400, 4),
                                             circle(300, 250, 80, 4),
                                             line(120, 380, 480, 380, 4) };
    for (const ObjectPtr &o : records)
        state.add_object(o);
    const StackCase cases[] = {
        { { 300, 170 }, 1 },  // on the ring, inside the rectangle's bounds
        { { 101, 250 }, 0 },  // on the rectangle's left edge
        { { 300, 210 }, -1 }, // inside the ring, clear of it and of its centre handle
        { { 300, 381 }, 2 },  // on the line, which lies over the rectangle's bottom band
        { { 300, 399 }, 0 },  // the rectangle's bottom edge below the line's band
    };
    for (int round = 0; round < 2; ++round) {
        for (const StackCase &c : cases) {
            SCOPED_TRACE(std::to_string(round) + ": " + std::to_string(c.press.x()) + "," +
                         std::to_string(c.press.y()));
            state.select_object(nullptr);
            const size_t count = state.objects.size();
            click(at(c.press.x(), c.press.y()));
            if (c.picked < 0) {
                EXPECT_EQ(state.objects.size(), count + 1);
                state.undo();
                next_turn();
            } else {
                EXPECT_EQ(state.objects.size(), count);
                EXPECT_TRUE(same_object(state.selected_object, records[size_t(c.picked)]));
            }
        }
    }
}

} // namespace
} // namespace orvane::test
