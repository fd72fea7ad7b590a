#pragma once
// Building blocks of the kinds' field tables, for the files that define records.

#include "model/models.h"

#include <initializer_list>

namespace orvane {

// A field of record O stored in member m of O or of one of its bases (a geometry mix-in).
template<class O, class M, class T>
FieldDef member(const char *name, T M::*m)
{
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.get = [m](const BaseObject &o) { return QVariant::fromValue(static_cast<const O &>(o).*m); };
    f.set = [m](BaseObject &o, const QVariant &v) { static_cast<O &>(o).*m = v.value<T>(); };
    return f;
}

// The read-only `type` field.
FieldDef type_field();

// The base fields `color`, `line_style` and `id`.
FieldTable base_fields();

// Base fields, then the kind's own fields, then `type`.
FieldTable with_base(const FieldTable &own);

// Kinds positioned by two points x1, y1, x2, y2 followed by their own fields.
template<class O>
FieldTable two_point_kind(std::initializer_list<FieldDef> extra)
{
    FieldTable own = { member<O>("x1", &O::x1),
                       member<O>("y1", &O::y1),
                       member<O>("x2", &O::x2),
                       member<O>("y2", &O::y2) };
    own.insert(own.end(), extra.begin(), extra.end());
    return with_base(own);
}

} // namespace orvane
