#pragma once
// The kind list: the one list of annotation kinds, keyed by each record's TYPE. Every higher
// layer keeps its own table keyed by the same TYPE (render: routine and group; canvas: item
// and drag rules; ui: tool entry and panel controls) and a contract test checks that each
// of them knows every kind listed here.

#include "model/models.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace orvane {

// Stacking bands, lowest first (stacking_band in stacking.h): boxes that cover the
// picture (redaction), blur regions, the dimmed layer around spotlights, lenses (which show
// the picture with what lies below them), tints (highlighter), then every other markup.
enum StackingBand : int
{
    COVER_BAND = 0,
    BLUR_BAND = 1,
    DIM_BAND = 2,
    LENS_BAND = 3,
    TINT_BAND = 4,
    MARKUP_BAND = 5,
};

struct KindInfo
{
    QString type;
    // A record of the kind with its defaults.
    std::function<ObjectPtr()> make;
    // The kind's field table, the same one its records answer through fields().
    std::function<const FieldTable &()> fields;
    int stacking_band = MARKUP_BAND;
    // Fields that every record of the kind in a document shares (the spotlights' one dimmed
    // layer): a change of one record's value changes them all.
    QStringList layer_fields = {};
};

// Every kind in document-model order.
const std::vector<KindInfo> &kind_list();

// The kind's entry, or nullptr for a type that is not registered.
const KindInfo *find_kind(const QString &type);

} // namespace orvane
