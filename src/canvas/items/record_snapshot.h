#pragma once
// The field values of a record at one moment, to tell cheaply whether it has changed since:
// records are plain structs that the panel, the history and the items write directly.

#include "model/models.h"

#include <QVariant>

#include <vector>

namespace orvane {

class RecordSnapshot
{
public:
    // True when a snapshot was taken and `record` (or its absence) still has the same kind
    // and the same value in every writable field.
    bool matches(const BaseObject *record) const;
    void take(const BaseObject *record);

private:
    bool m_taken = false;
    const FieldTable *m_table = nullptr;
    std::vector<QVariant> m_values;
};

} // namespace orvane
