/*
 * Stores the writable field values of a record in the order of its field table and compares them
 * by position later; matches() stays false until take() has run.
 */
#include "canvas/items/record_snapshot.h"

namespace orvane {

bool RecordSnapshot::matches(const BaseObject *record) const
{
    if (!m_taken)
        return false;
    if (!record)
        return !m_table;
    const FieldTable &table = record->fields();
    // Another table means another list of fields, so comparing by position would make no sense.
    if (&table != m_table)
        return false;
    std::size_t i = 0;
    for (const FieldDef &f : table) {
        // Read-only fields (the kind) cannot differ within one table.
        if (!f.set)
            continue;
        if (i >= m_values.size() || f.get(*record) != m_values[i])
            return false;
        ++i;
    }
    return i == m_values.size();
}

void RecordSnapshot::take(const BaseObject *record)
{
    m_taken = true;
    m_values.clear();
    // A null table records that there was no record.
    m_table = record ? &record->fields() : nullptr;
    if (!record)
        return;
    m_values.reserve(m_table->size());
    for (const FieldDef &f : *m_table)
        if (f.set)
            m_values.push_back(f.get(*record));
}

} // namespace orvane
