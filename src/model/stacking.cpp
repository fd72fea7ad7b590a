/*
 * Looks up a kind's stacking band, with MARKUP_BAND for types that find_kind doesn't know.
 */
#include "model/stacking.h"

#include "model/kinds.h"

namespace orvane {

int stacking_band(const QString &type)
{
    const KindInfo *kind = find_kind(type);
    return kind ? kind->stacking_band : MARKUP_BAND;
}

} // namespace orvane
