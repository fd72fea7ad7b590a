#include "canvas/graphics_items.h"

namespace orvane {

namespace {

template<class Item>
ItemFactory factory()
{
    return [](const ObjectPtr &o, ProjectState &s) -> BaseGraphicsItem * { return new Item(o, s); };
}

QHash<QString, ItemFactory> build_table()
{
    QHash<QString, ItemFactory> t;
    t.insert(QStringLiteral("rectangle"), factory<RectangleGraphicsItem>());
    t.insert(QStringLiteral("blur"), factory<BlurGraphicsItem>());
    t.insert(QStringLiteral("text"), factory<TextGraphicsItem>());
    t.insert(QStringLiteral("arrow"), factory<ArrowGraphicsItem>());
    t.insert(QStringLiteral("line"), factory<LineGraphicsItem>());
    t.insert(QStringLiteral("circle"), factory<CircleGraphicsItem>());
    t.insert(QStringLiteral("step"), factory<StepGraphicsItem>());
    t.insert(QStringLiteral("dimension"), factory<DimensionGraphicsItem>());
    t.insert(QStringLiteral("symbol"), factory<SymbolGraphicsItem>());
    t.insert(QStringLiteral("callout"), factory<CalloutGraphicsItem>());
    return t;
}

} // namespace

const QHash<QString, ItemFactory> &item_factories()
{
    static const QHash<QString, ItemFactory> table = build_table();
    return table;
}

BaseGraphicsItem *make_item_for_object(const ObjectPtr &object, ProjectState &state)
{
    if (!object)
        return nullptr;
    const auto it = item_factories().constFind(object->type());
    if (it == item_factories().constEnd())
        return nullptr;
    return it.value()(object, state);
}

} // namespace orvane
