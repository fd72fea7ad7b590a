/*
 * Defines the field tables of the annotation records and the generic access by name that runs on
 * them. Each make_field_table lists a kind's own fields and adds the common ones through a helper.
 * Lookup scans the table that fields() returns, and get, accepts, set and to_field_map all work
 * from it. A write is first converted to the field's own type, then judged by the field rules, and
 * only then stored.
 */
#include "model/models.h"

#include "model/field_defs.h"
#include "model/field_rules.h"
#include "model/freehand_models.h"

#include <QPolygon>
#include <QUuid>

namespace orvane {

// A random UUID in its 36-character form, hyphens kept and braces dropped.
QString new_object_id()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Leaves `set` empty, which is what makes accepts() refuse any write to `type`: a record's kind
// can be read by name but not changed.
FieldDef type_field()
{
    FieldDef f;
    f.name = QStringLiteral("type");
    f.get = [](const BaseObject &o) { return QVariant(o.type()); };
    return f;
}

FieldTable base_fields()
{
    using O = BaseObject;
    return { member<O>("color", &O::color),
             member<O>("line_style", &O::line_style),
             member<O>("id", &O::id) };
}

// Gives the order color, line_style, id, then the kind's own fields, then type.
FieldTable with_base(const FieldTable &own)
{
    FieldTable t = base_fields();
    t.insert(t.end(), own.begin(), own.end());
    t.push_back(type_field());
    return t;
}

bool BaseObject::has_field(const QString &name) const
{
    return field(name) != nullptr;
}

// The first match wins, so a name repeated further down a table would never be reached. The
// pointer refers into the table, not into a copy.
const FieldDef *BaseObject::field(const QString &name) const
{
    for (const FieldDef &f : fields())
        if (f.name == name)
            return &f;
    return nullptr;
}

// An unknown name yields an invalid QVariant, not an error.
QVariant BaseObject::get(const QString &name) const
{
    const FieldDef *f = field(name);
    return f ? f->get(*this) : QVariant();
}

namespace {

// The value in the field's own type, or an invalid variant when it has no such form. Numbers
// are range-checked before the conversion, which would wrap them.
QVariant typed_value(const QVariant &value, QMetaType type, const QString &name)
{
    // A value that already has the right type skips the integer range test below; accepts() still
    // passes it to check_field_value.
    if (value.metaType() == type)
        return value;
    if (type == QMetaType::fromType<QPolygon>())
        return points_to_variant(points_from_variant(value));
    // The test goes through double so that a large number is seen at its real size. For example,
    // 4294967297 wrapped to 32 bits would become 1 and look valid. Text such as "abc" fails
    // through `ok`, and NaN fails because the condition is written as a negated in-range test.
    if (type.id() == QMetaType::Int) {
        bool ok = false;
        const double d = value.toDouble(&ok);
        const IntegerRange range = integer_range(name);
        if (!ok || !(d >= double(range.lo) && d <= double(range.hi)))
            return {};
    }
    // convert() changes the variant in place, so it works on a copy.
    QVariant converted = value;
    if (!converted.convert(type))
        return {};
    return converted;
}

} // namespace

// Refuses unknown fields, fields without a setter and `id`. Nothing is stored, so callers can test
// a value beforehand.
bool BaseObject::accepts(const QString &name, const QVariant &value) const
{
    const FieldDef *f = field(name);
    if (!f || !f->set || name == QLatin1String("id"))
        return false;
    // The target type is taken from the field's current value, so a getter has to return the same
    // type that its setter expects.
    const QVariant typed = typed_value(value, f->get(*this).metaType(), name);
    return typed.isValid() && check_field_value(name, typed) == FieldVerdict::Accepted;
}

// Either stores the converted value or leaves the record untouched and returns false.
bool BaseObject::set(const QString &name, const QVariant &value)
{
    if (!accepts(name, value))
        return false;
    // accepts() has already proved that the field exists and has a setter, so neither needs a
    // check here.
    const FieldDef *f = field(name);
    f->set(*this, typed_value(value, f->get(*this).metaType(), name));
    return true;
}

// Includes the read-only `type` and `id`. The map sorts by name, so the table's order is not kept.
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
    return with_base({ member<O>("x", &O::x),
                       member<O>("y", &O::y),
                       member<O>("text", &O::text),
                       member<O>("size", &O::size),
                       member<O>("bg_color", &O::bg_color),
                       member<O>("bg_border", &O::bg_border),
                       member<O>("font_family", &O::font_family),
                       member<O>("bold", &O::bold),
                       member<O>("underline", &O::underline),
                       member<O>("shadow", &O::shadow) });
}

FieldTable ArrowObject::make_field_table()
{
    using O = ArrowObject;
    return two_point_kind<O>({ member<O>("width", &O::width) });
}

FieldTable RectangleObject::make_field_table()
{
    using O = RectangleObject;
    return two_point_kind<O>({ member<O>("width", &O::width), member<O>("fill", &O::fill) });
}

FieldTable EllipseObject::make_field_table()
{
    using O = EllipseObject;
    return two_point_kind<O>({ member<O>("width", &O::width), member<O>("fill", &O::fill) });
}

FieldTable LineObject::make_field_table()
{
    using O = LineObject;
    return two_point_kind<O>({ member<O>("width", &O::width) });
}

// Adds no fields of its own to those that two_point_kind supplies.
FieldTable BlurObject::make_field_table()
{
    return two_point_kind<BlurObject>({});
}

FieldTable RedactionObject::make_field_table()
{
    return two_point_kind<RedactionObject>({});
}

FieldTable DimensionObject::make_field_table()
{
    using O = DimensionObject;
    return two_point_kind<O>(
      { member<O>("text", &O::text), member<O>("width", &O::width), member<O>("size", &O::size) });
}

// Placed by a centre and a radius, so it builds on with_base and not on two_point_kind.
FieldTable CircleObject::make_field_table()
{
    using O = CircleObject;
    return with_base({ member<O>("cx", &O::cx),
                       member<O>("cy", &O::cy),
                       member<O>("r", &O::r),
                       member<O>("width", &O::width),
                       member<O>("fill", &O::fill) });
}

FieldTable SymbolObject::make_field_table()
{
    using O = SymbolObject;
    // `type` is the symbol's first own field.
    FieldTable t = base_fields();
    // with_base would put `type` last, so the table is assembled by hand: color, line_style, id,
    // type, then symbol_name and the rest.
    t.push_back(type_field());
    for (auto f : { member<O>("symbol_name", &O::symbol_name),
                    member<O>("x", &O::x),
                    member<O>("y", &O::y),
                    member<O>("width", &O::width),
                    member<O>("height", &O::height),
                    member<O>("rotation", &O::rotation) })
        t.push_back(f);
    return t;
}

FieldTable StepObject::make_field_table()
{
    using O = StepObject;
    return with_base({ member<O>("cx", &O::cx),
                       member<O>("cy", &O::cy),
                       member<O>("r", &O::r),
                       member<O>("text", &O::text),
                       member<O>("size", &O::size) });
}

// Holds two points, x/y and target_x/target_y, but lists both itself on top of with_base.
FieldTable CalloutObject::make_field_table()
{
    using O = CalloutObject;
    return with_base({ member<O>("x", &O::x),
                       member<O>("y", &O::y),
                       member<O>("target_x", &O::target_x),
                       member<O>("target_y", &O::target_y),
                       member<O>("text", &O::text),
                       member<O>("size", &O::size),
                       member<O>("bg_color", &O::bg_color),
                       member<O>("bg_border", &O::bg_border) });
}

} // namespace orvane
