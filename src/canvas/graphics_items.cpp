#include "canvas/graphics_items.h"

namespace orvane {

namespace {

template <class Item> ItemFactory factory()
{
    return [](const ObjectPtr &o, ProjectState &s) -> BaseGraphicsItem * {
        return new Item(o, s);
    };
}

QHash<QString, ItemFactory> build_table()
{
    QHash<QString, ItemFactory> t;
    t.insert(QStringLiteral("rectangle"), factory<RectangleGraphicsItem>());
    t.insert(QStringLiteral("blur"), factory<BlurGraphicsItem>());
    // Kinds still drawn by the stand-in until their own items exist.
    for (const char *kind :
         {"text", "arrow", "line", "circle", "step", "dimension", "symbol", "callout"})
        t.insert(QString::fromLatin1(kind), factory<PlaceholderGraphicsItem>());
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
