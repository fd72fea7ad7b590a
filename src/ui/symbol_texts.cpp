/*
 * Translates the catalog's German labels and categories at run time and tells whether a text is
 * among those marked for translation. The two functions do not depend on each other: translating
 * asks Qt with whatever text it is given and never consults the table, while the membership check
 * reads only the table. The table's strings and the lookup share one context name, which lets a
 * text collected from the table be found again when it arrives from the catalog file. No state is
 * kept here, so a result follows the translators installed at the moment of the call.
 */
#include "ui/symbol_texts.h"

#include <QCoreApplication>

namespace orvane {

namespace {

// Has to stay identical to the context spelled out in each QT_TRANSLATE_NOOP below. lupdate reads
// the source text and needs a literal there, so this constant cannot take its place. If the two
// differ, translations are stored under one context and looked up under another, and the catalog
// texts come back in German.
constexpr const char *CONTEXT = "orvane::SymbolCatalog";

// The catalog is data, so lupdate cannot see its texts; they are listed here once. A test
// checks that every label and category of the shipped catalog is among them.
const char *const TEXTS[] = {
    // categories
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Allgemein"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Hinweise"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Sicherheit"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Pfeile"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Technik"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Personen"),
    // labels
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Häkchen"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Kreuz"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Plus"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Minus"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Stern"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Herz"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Standort"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Lupe"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Ausrufezeichen"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Fragezeichen"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Information"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Warnung"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Verboten"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Stopp"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Sprechblase"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Zielmarkierung"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Erste Hilfe"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Sammelstelle"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Baustelle"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Notausgang"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Feuerlöscher"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Hochspannung"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Pfeil nach rechts"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Pfeil nach links"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Pfeil nach oben"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Pfeil nach unten"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Pfeil schräg nach oben"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Doppelpfeil"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Zahnrad"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Schraubenschlüssel"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Mauszeiger"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Bildschirm"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Person"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Personengruppe"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Zufrieden"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Unzufrieden"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Daumen hoch"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Daumen runter"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Fahne"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Uhr"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Haus"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Glocke"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Notiz"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Tipp"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Sichtprüfung"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Leitkegel"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Schutzhelm"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Feuer"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Schloss"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Schutzschild"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Drehen"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Wenden"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Weiter"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Bogenpfeil"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Stecker"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Batterie"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Strom"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "WLAN"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Kamera"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Smartphone"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Cloud"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Temperatur"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Wassertropfen"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Person hinzufügen"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Barrierefrei"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Neutral"),
    QT_TRANSLATE_NOOP("orvane::SymbolCatalog", "Ausweis"),
};

} // namespace

QString translated_symbol_text(const QString &text)
{
    // Held in a local because constData() points into these bytes. translate() takes them as
    // UTF-8, so a label with an umlaut such as "Häkchen" matches its entry in the translation.
    const QByteArray source = text.toUtf8();
    return QCoreApplication::translate(CONTEXT, source.constData());
}

// The comparison is exact, case and spaces included: "Stern" is listed, "stern" is not. Categories
// and labels share the table, so a true result does not tell which of the two the text is.
bool is_listed_symbol_text(const QString &text)
{
    // Each entry has to be decoded as UTF-8: read as Latin-1, the two bytes of the "ö" in
    // "Feuerlöscher" would become two characters and the catalog's text would not match.
    for (const char *listed : TEXTS)
        if (text == QString::fromUtf8(listed))
            return true;
    return false;
}

} // namespace orvane
