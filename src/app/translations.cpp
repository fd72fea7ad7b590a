/*
 * Keeps the translators for the interface language and swaps them at run time.
 * install_translations removes both old translators, records the language and loads the new files;
 * installed_language and local_time_text then go by the recorded value. All of this state sits in
 * function-local statics, reached through the small accessors that return references.
 */
#include "app/translations.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace orvane {

namespace {

// The translators this module installed; replaced as a whole on every call.
std::unique_ptr<QTranslator> &program_translator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

UiLanguage &current_language()
{
    static UiLanguage language = UiLanguage::German;
    return language;
}

std::unique_ptr<QTranslator> &qt_translator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

// Unregisters before deleting, since the application only holds a pointer to the translator. An
// empty slot is fine.
void remove(std::unique_ptr<QTranslator> &translator)
{
    if (translator)
        QCoreApplication::removeTranslator(translator.get());
    translator.reset();
}

// installTranslator does not take ownership, so the slot must keep the translator alive. A failed
// load leaves the slot untouched.
bool install(std::unique_ptr<QTranslator> &slot, const QString &name, const QString &folder)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(name, folder))
        return false;
    QCoreApplication::installTranslator(translator.get());
    slot = std::move(translator);
    return true;
}

} // namespace

// Only the first language counts: "en", "en-US" and "en_GB" give English, while German followed by
// English gives German. The separator keeps out longer codes that merely begin with "en". An empty
// list gives German.
UiLanguage language_for(const QLocale &locale)
{
    const QStringList languages = locale.uiLanguages();
    const QString first = languages.isEmpty() ? QString() : languages.first();
    if (first == QLatin1String("en") || first.startsWith(QLatin1String("en-")) ||
        first.startsWith(QLatin1String("en_")))
        return UiLanguage::English;
    return UiLanguage::German;
}

bool install_translations(UiLanguage language)
{
    remove(program_translator());
    remove(qt_translator());
    // Recorded before loading, so installed_language reports the requested language even when a
    // file is missing.
    current_language() = language;
    const QString qt_folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (language == UiLanguage::German)
        return install(qt_translator(), QStringLiteral("qtbase_de"), qt_folder);
    // Built into the program, so no data folder is needed to find it.
    const bool own =
      install(program_translator(), QStringLiteral("orvane_en"), QStringLiteral(":/i18n"));
    // Qt's source language is English; its English file only fixes plural forms.
    install(qt_translator(), QStringLiteral("qtbase_en"), qt_folder);
    // A missing English Qt file is not reported; in German, Qt's file alone decides the result.
    return own;
}

UiLanguage installed_language()
{
    return current_language();
}

QString local_time_text(const QDateTime &moment)
{
    // 13:05 UTC becomes 14:05 at UTC+1. The quotes in the German format keep "Uhr" from being read
    // as format letters.
    const QDateTime local = moment.toLocalTime();
    if (installed_language() == UiLanguage::German)
        return local.toString(QStringLiteral("dd.MM.yyyy, HH:mm 'Uhr'"));
    return QLocale().toString(local, QLocale::ShortFormat);
}

} // namespace orvane
