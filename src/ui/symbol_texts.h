#pragma once
// The symbol catalog's labels and categories in the interface's language. The catalog file
// holds them in German, the source language; other languages come from the translation.

#include <QString>

namespace orvane {

// The catalog text in the installed language; texts the translation does not know stay as
// they are.
QString translated_symbol_text(const QString &text);

// Whether the text is one of the catalog texts marked for translation.
bool is_listed_symbol_text(const QString &text);

} // namespace orvane
