#include "model/models.h"

#include <QUuid>

namespace orvane {

QString new_object_id()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

namespace {

template <class O, class T> FieldDef member(const char *name, T O::*m)
{
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.get = [m](const BaseObject &o) { return QVariant::fromValue(static_cast<const O &>(o).*m); };
    f.set = [m](BaseObject &o, const QVariant &v) { static_cast<O &>(o).*m = v.value<T>(); };
    return f;
}

FieldDef type_field()
{
    FieldDef f;
    f.name = QStringLiteral("type");
    f.get = [](const BaseObject &o) { return QVariant(o.type()); };
    return f;
}

FieldTable base_fields()
{
    return {member("color", &BaseObject::color), member("line_style", &BaseObject::line_style),
            member("id", &BaseObject::id)};
}

// Base fields, then the kind's own fields, then `type`.
FieldTable with_base(const FieldTable &own)
{
    FieldTable t = base_fields();
    t.insert(t.end(), own.begin(), own.end());
    t.push_back(type_field());
    return t;
}

// Kinds positioned by two points x1, y1, x2, y2 followed by their own fields.
template <class O> FieldTable two_point_kind(std::initializer_list<FieldDef> extra)
{
    FieldTable own = {member("x1", &O::x1), member("y1", &O::y1), member("x2", &O::x2),
                      member("y2", &O::y2)};
    own.insert(own.end(), extra.begin(), extra.end());
    return with_base(own);
}

} // namespace

bool BaseObject::has_field(const QString &name) const
{
    return field(name) != nullptr;
}

const FieldDef *BaseObject::field(const QString &name) const
{
    for (const FieldDef &f : fields())
        if (f.name == name)
            return &f;
    return nullptr;
}

QVariant BaseObject::get(const QString &name) const
{
    const FieldDef *f = field(name);
    return f ? f->get(*this) : QVariant();
}

bool BaseObject::set(const QString &name, const QVariant &value)
{
    const FieldDef *f = field(name);
    if (!f || !f->set || name == QLatin1String("id"))
        return false;
    f->set(*this, value);
    return true;
}

QVariantMap BaseObject::to_field_map() const
{
    QVariantMap map;
    for (const FieldDef &f : fields())
        map.insert(f.name, f.get(*this));
    return map;
}

FieldTable TextObject::make_field_table()
{
    using O = TextObject;
    return with_base({member("x", &O::x), member("y", &O::y), member("text", &O::text),
                      member("size", &O::size), member("bg_color", &O::bg_color),
                      member("bg_border", &O::bg_border), member("font_family", &O::font_family),
                      member("bold", &O::bold), member("underline", &O::underline),
                      member("shadow", &O::shadow)});
}

FieldTable ArrowObject::make_field_table()
{
    return two_point_kind<ArrowObject>({member("width", &ArrowObject::width)});
}

FieldTable RectangleObject::make_field_table()
{
    return two_point_kind<RectangleObject>({member("width", &RectangleObject::width)});
}

FieldTable LineObject::make_field_table()
{
    return two_point_kind<LineObject>({member("width", &LineObject::width)});
}

FieldTable BlurObject::make_field_table()
{
    return two_point_kind<BlurObject>({});
}

FieldTable DimensionObject::make_field_table()
{
    using O = DimensionObject;
    return two_point_kind<O>(
        {member("text", &O::text), member("width", &O::width), member("size", &O::size)});
}

FieldTable CircleObject::make_field_table()
{
    using O = CircleObject;
    return with_base({member("cx", &O::cx), member("cy", &O::cy), member("r", &O::r),
                      member("width", &O::width)});
}

FieldTable SymbolObject::make_field_table()
{
    using O = SymbolObject;
    // `type` is the symbol's first own field.
    FieldTable t = base_fields();
    t.push_back(type_field());
    for (auto f : {member("symbol_name", &O::symbol_name), member("x", &O::x), member("y", &O::y),
                   member("width", &O::width), member("height", &O::height),
                   member("rotation", &O::rotation)})
        t.push_back(f);
    return t;
}

FieldTable StepObject::make_field_table()
{
    using O = StepObject;
    return with_base({member("cx", &O::cx), member("cy", &O::cy), member("r", &O::r),
                      member("text", &O::text), member("size", &O::size)});
}

FieldTable CalloutObject::make_field_table()
{
    using O = CalloutObject;
    return with_base({member("x", &O::x), member("y", &O::y), member("target_x", &O::target_x),
                      member("target_y", &O::target_y), member("text", &O::text),
                      member("size", &O::size), member("bg_color", &O::bg_color),
                      member("bg_border", &O::bg_border)});
}

const QStringList &object_kinds()
{
    static const QStringList kinds = {"text",  "arrow", "rectangle", "circle", "dimension",
                                      "symbol", "blur", "step",      "line",   "callout"};
    return kinds;
}

ObjectPtr create_object(const QString &type, const QVariantMap &fields)
{
    ObjectPtr o;
    if (type == "text")
        o = std::make_shared<TextObject>();
    else if (type == "arrow")
        o = std::make_shared<ArrowObject>();
    else if (type == "rectangle")
        o = std::make_shared<RectangleObject>();
    else if (type == "circle")
        o = std::make_shared<CircleObject>();
    else if (type == "dimension")
        o = std::make_shared<DimensionObject>();
    else if (type == "symbol")
        o = std::make_shared<SymbolObject>();
    else if (type == "blur")
        o = std::make_shared<BlurObject>();
    else if (type == "step")
        o = std::make_shared<StepObject>();
    else if (type == "line")
        o = std::make_shared<LineObject>();
    else if (type == "callout")
        o = std::make_shared<CalloutObject>();
    else
        return nullptr;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        if (it.key() != QLatin1String("type"))
            o->set(it.key(), it.value());
    return o;
}

} // namespace orvane
