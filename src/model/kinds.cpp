/*
 * Builds the registry of annotation kinds once and serves the lookups on it. Each entry pairs a
 * type name with a factory, a field table, a band and its shared fields, and create_object uses
 * the factory before passing the values to the record's own set().
 */
#include "model/kinds.h"

#include "model/emphasis_models.h"
#include "model/freehand_models.h"

namespace orvane {

namespace {

// The static prototype exists once per Record, so the table reference it hands out stays valid
// after the lambda returns.
template<class Record>
KindInfo kind(int stacking_band = MARKUP_BAND, QStringList layer_fields = {})
{
    return { QString::fromLatin1(Record::TYPE),
             [] { return ObjectPtr(std::make_shared<Record>()); },
             []() -> const FieldTable & {
                 static const Record prototype;
                 return prototype.fields();
             },
             stacking_band,
             std::move(layer_fields) };
}

} // namespace

const std::vector<KindInfo> &kind_list()
{
    static const std::vector<KindInfo> kinds = {
        kind<TextObject>(),
        kind<ArrowObject>(),
        kind<RectangleObject>(),
        kind<CircleObject>(),
        kind<DimensionObject>(),
        kind<SymbolObject>(),
        kind<BlurObject>(BLUR_BAND),
        kind<StepObject>(),
        kind<LineObject>(),
        kind<CalloutObject>(),
        kind<PenObject>(),
        kind<HighlighterObject>(TINT_BAND),
        kind<RedactionObject>(COVER_BAND),
        kind<MagnifierObject>(LENS_BAND),
        kind<SpotlightObject>(
          DIM_BAND,
          { QStringLiteral("color"), QStringLiteral("opacity"), QStringLiteral("effect") }),
        kind<EllipseObject>(),
    };
    return kinds;
}

// The pointer refers into the static list, so it stays valid and must not be deleted. Matching is
// exact and case-sensitive.
const KindInfo *find_kind(const QString &type)
{
    for (const KindInfo &k : kind_list())
        if (k.type == type)
            return &k;
    return nullptr;
}

const QStringList &object_kinds()
{
    static const QStringList types = [] {
        QStringList t;
        for (const KindInfo &k : kind_list())
            t.append(k.type);
        return t;
    }();
    return types;
}

ObjectPtr create_object(const QString &type, const QVariantMap &fields)
{
    const KindInfo *kind = find_kind(type);
    if (!kind)
        return nullptr;
    ObjectPtr o = kind->make();
    // QVariantMap iterates in key order, so `cx` is set before `cy` whatever the caller's order. A
    // value that set() refuses is skipped, and that field keeps its default.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        if (it.key() != QLatin1String("type"))
            o->set(it.key(), it.value());
    return o;
}

} // namespace orvane
