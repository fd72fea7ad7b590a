#pragma once
// Annotation records: one plain struct per markup kind, identity by id, fields by name.

#include "model/geometry.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace orvane {

struct BaseObject;
using ObjectPtr = std::shared_ptr<BaseObject>;

// One entry of a kind's field table: the field's name and typed access through QVariant.
struct FieldDef
{
    QString name;
    std::function<QVariant(const BaseObject &)> get;
    // Absent for read-only fields (`type`).
    std::function<void(BaseObject &, const QVariant &)> set;
};
using FieldTable = std::vector<FieldDef>;

QString new_object_id();

struct BaseObject
{
    QString color = QStringLiteral("red");
    QString line_style = QStringLiteral("solid");
    QString id = new_object_id();

    BaseObject() = default;
    BaseObject(const BaseObject &) = default;
    BaseObject &operator=(const BaseObject &) = default;
    virtual ~BaseObject() = default;

    virtual QString type() const = 0;
    // Deep copy that keeps the id, so the copy counts as the same object.
    virtual ObjectPtr clone() const = 0;
    // Every field of the record in record order, base fields first.
    virtual const FieldTable &fields() const = 0;
    // The record's positions, through the typed operations of its geometry mix-in.
    virtual ObjectGeometry &geometry() = 0;
    virtual const ObjectGeometry &geometry() const = 0;

    bool has_field(const QString &name) const;
    const FieldDef *field(const QString &name) const;
    QVariant get(const QString &name) const;
    // Whether set() would take the value: the kind has the field, it is writable, and the
    // value (in the field's type) meets the field's rule (field_rules.h).
    bool accepts(const QString &name, const QVariant &value) const;
    // Returns false, changing nothing, when the kind lacks the field, it is read-only, or the
    // value breaks the field's rule.
    bool set(const QString &name, const QVariant &value);
    QVariantMap to_field_map() const;

    bool operator==(const BaseObject &other) const { return id == other.id; }
};

inline size_t qHash(const BaseObject &o, size_t seed = 0)
{
    return qHash(o.id, seed);
}

// Identity of shared records: same id, or both absent.
inline bool same_object(const ObjectPtr &a, const ObjectPtr &b)
{
    if (!a || !b)
        return !a && !b;
    return a->id == b->id;
}

struct ObjectIdHash
{
    size_t operator()(const ObjectPtr &o) const { return o ? size_t(qHash(o->id)) : 0; }
};
struct ObjectIdEqual
{
    bool operator()(const ObjectPtr &a, const ObjectPtr &b) const { return same_object(a, b); }
};

// CRTP helper: type(), clone() and the field table for each concrete kind.
template<class Derived>
struct ObjectKind : BaseObject
{
    QString type() const override { return QString::fromLatin1(Derived::TYPE); }
    ObjectPtr clone() const override
    {
        return std::make_shared<Derived>(static_cast<const Derived &>(*this));
    }
    const FieldTable &fields() const override
    {
        static const FieldTable table = Derived::make_field_table();
        return table;
    }
    // Every kind derives from one geometry mix-in; a kind without one does not compile.
    ObjectGeometry &geometry() override { return static_cast<Derived &>(*this); }
    const ObjectGeometry &geometry() const override { return static_cast<const Derived &>(*this); }
};

struct TextObject
  : ObjectKind<TextObject>
  , AnchorGeometry
{
    static constexpr const char *TYPE = "text";
    QString text;
    int size = 36;
    QString bg_color = QStringLiteral("none");
    bool bg_border = false;
    QString font_family = QStringLiteral("Arial");
    bool bold = false;
    bool underline = false;
    bool shadow = false;
    static FieldTable make_field_table();
};

struct ArrowObject
  : ObjectKind<ArrowObject>
  , TwoPointGeometry
{
    static constexpr const char *TYPE = "arrow";
    int width = 5;
    static FieldTable make_field_table();
};

// `fill` of the outlined shapes: a value of fills() (field_rules.h), "none" by default and
// for files written before shapes had it.
struct RectangleObject
  : ObjectKind<RectangleObject>
  , BoxGeometry
{
    static constexpr const char *TYPE = "rectangle";
    int width = 5;
    QString fill = QStringLiteral("none");
    static FieldTable make_field_table();
};

struct CircleObject
  : ObjectKind<CircleObject>
  , RoundGeometry
{
    static constexpr const char *TYPE = "circle";
    int width = 5;
    QString fill = QStringLiteral("none");
    static FieldTable make_field_table();
};

// The ellipse inscribed in its box, outlined like the circle.
struct EllipseObject
  : ObjectKind<EllipseObject>
  , BoxGeometry
{
    static constexpr const char *TYPE = "ellipse";
    int width = 5;
    QString fill = QStringLiteral("none");
    static FieldTable make_field_table();
};

struct DimensionObject
  : ObjectKind<DimensionObject>
  , TwoPointGeometry
{
    static constexpr const char *TYPE = "dimension";
    QString text;
    int width = 5;
    int size = 36;
    static FieldTable make_field_table();
};

struct SymbolObject
  : ObjectKind<SymbolObject>
  , PictureGeometry
{
    static constexpr const char *TYPE = "symbol";
    SymbolObject()
    {
        width = 60;
        height = 60;
    }
    QString symbol_name = QStringLiteral("check");
    static FieldTable make_field_table();
};

struct BlurObject
  : ObjectKind<BlurObject>
  , BoxGeometry
{
    static constexpr const char *TYPE = "blur";
    static FieldTable make_field_table();
};

// An opaque box that replaces the picture's pixels under it in every output.
struct RedactionObject
  : ObjectKind<RedactionObject>
  , BoxGeometry
{
    static constexpr const char *TYPE = "redaction";
    RedactionObject() { color = QStringLiteral("black"); }
    static FieldTable make_field_table();
};

struct StepObject
  : ObjectKind<StepObject>
  , RoundGeometry
{
    static constexpr const char *TYPE = "step";
    StepObject() { r = 20; }
    QString text = QStringLiteral("1");
    int size = 20;
    static FieldTable make_field_table();
};

struct LineObject
  : ObjectKind<LineObject>
  , TwoPointGeometry
{
    static constexpr const char *TYPE = "line";
    int width = 5;
    static FieldTable make_field_table();
};

struct CalloutObject
  : ObjectKind<CalloutObject>
  , AnchorTargetGeometry
{
    static constexpr const char *TYPE = "callout";
    QString text;
    int size = 36;
    QString bg_color = QStringLiteral("white");
    bool bg_border = true;
    static FieldTable make_field_table();
};

// The registered kinds' TYPEs, in the order of the kind list (model/kinds.cpp).
const QStringList &object_kinds();

// Creates a record of the given kind with its defaults, then sets every given field
// (unknown names, `id`/`type` and values that break the field's rule are ignored). Returns nullptr
// for an unknown kind.
ObjectPtr create_object(const QString &type, const QVariantMap &fields = {});

template<class T>
std::shared_ptr<T> object_cast(const ObjectPtr &o)
{
    return std::dynamic_pointer_cast<T>(o);
}

// The record's geometry mix-in (TwoPointGeometry, BoxGeometry, RoundGeometry, PathGeometry,
// …), or nullptr for a record not built from it: the one cast of code that handles a family.
template<class Geometry>
Geometry *geometry_of(BaseObject *o)
{
    return dynamic_cast<Geometry *>(o);
}
template<class Geometry>
const Geometry *geometry_of(const BaseObject *o)
{
    return dynamic_cast<const Geometry *>(o);
}

} // namespace orvane
