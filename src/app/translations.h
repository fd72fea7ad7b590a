#pragma once
// The language of the interface: German (the source language of every text) or English, from
// the system's language. Qt's own texts (dialog buttons, file dialogs) follow the same way.

class QDateTime;
class QLocale;
class QString;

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

// The language the last install_translations call chose; German before any call.
UiLanguage installed_language();

// A moment in local time as the interface's language writes it: "21.12.2026, 14:05 Uhr" in
// German, the system locale's short date and time in English.
QString local_time_text(const QDateTime &moment);

} // namespace orvane
