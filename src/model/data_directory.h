#pragma once
// Where the program's read-only data (style sheet, icons, symbols, catalog) lives: next to the
// binary in the build tree, or in ../share/orvane relative to it once installed.

#include <QString>
#include <QStringList>

namespace orvane {

// The folders searched, in order, for a program in `binary_dir`.
QStringList data_directory_candidates(const QString &binary_dir);

// The first candidate that holds the data files, or an empty text when none does.
QString find_data_directory(const QString &binary_dir);

// find_data_directory for the running program; falls back to the binary's folder so that
// callers building paths still get a well-formed (if empty) place.
QString data_directory();

// True when the running program found its data.
bool data_directory_found();

// The picture file of a symbol name in a folder; empty (no picture) for a name that is not
// of the catalog's form (is_symbol_name) or whose file, links resolved, lies outside it.
QString symbol_file_path(const QString &folder, const QString &name);

} // namespace orvane
