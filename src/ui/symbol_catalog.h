#pragma once
// Reading the symbol catalog (icons/symbols.json in the program directory) and locating the
// symbol pictures (icons/symbols/{id}.svg). Shared by the panel's recent-symbol grid and the
// catalog dialog.

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace orvane {

// Key of the catalog's second array, read after "free" with entries of the same form.
inline constexpr const char *CATALOG_SECOND_ARRAY_KEY = "extended";
inline constexpr const char *DEFAULT_SYMBOL_CATEGORY = "Allgemein";

struct SymbolEntry
{
    QString id;
    QString label;
    QString category;
};

struct SymbolCatalog
{
    // Entries in catalog order ("free" first, then the second array), up to the first failure.
    std::vector<SymbolEntry> entries;
    // Empty when the catalog was read whole or when there is no catalog file.
    QString error;
};

// The program directory: where style.qss and icons/ lie.
QString default_program_dir();
QString symbol_catalog_path(const QString &program_dir);
QString symbol_svg_path(const QString &program_dir, const QString &id);

// Missing file: no entries and no error. Otherwise reads until the first failure (unreadable
// file, text that is not a JSON object, an entry that is not an object with "id" and "label")
// and keeps what was read before it.
SymbolCatalog read_symbol_catalog(const QString &program_dir);

// Id to label over the catalog's entries; a later duplicate id wins. Failures are ignored.
QHash<QString, QString> read_symbol_labels(const QString &program_dir);

// The tooltip for an id without a catalog entry: "first_aid" gives "First aid".
QString label_from_id(const QString &id);

} // namespace orvane
