#pragma once
// The language of the interface: German (the source language of every text) or English, from
// the system's language. Qt's own texts (dialog buttons, file dialogs) follow the same way.

class QLocale;

namespace orvane {

enum class UiLanguage
{
    German,
    English
};

// English when the system's first interface language is English; German for every other.
UiLanguage language_for(const QLocale &locale);

// Installs the program's translation (none for German) and Qt's own translation of the same
// language, replacing what an earlier call installed. False when a file could not be loaded.
bool install_translations(UiLanguage language);

} // namespace orvane
