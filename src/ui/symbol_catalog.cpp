/*
 * Turns the JSON symbol catalog below a program directory into a flat list of entries and builds
 * the paths the symbols are found by. Reading stops at the first problem and describes it in the
 * catalog's error text instead of throwing, so a caller has to look at that text as well as at the
 * entries. Labels and categories pass through the symbol translation on the way in, while ids stay
 * as written.
 */
#include "ui/symbol_catalog.h"

#include "model/data_directory.h"
#include "model/field_rules.h"
#include "ui/symbol_texts.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace orvane {

QString default_program_dir()
{
    return data_directory();
}

QString symbol_catalog_path(const QString &program_dir)
{
    return program_dir + QStringLiteral("/icons/symbols.json");
}

QString symbol_svg_path(const QString &program_dir, const QString &id)
{
    return symbol_file_path(program_dir + QStringLiteral("/icons/symbols"), id);
}

// Entries accepted before a bad one stay in the returned catalog: if the third entry is refused,
// the result holds two entries and an error.
SymbolCatalog read_symbol_catalog(const QString &program_dir)
{
    SymbolCatalog catalog;
    const QString path = symbol_catalog_path(program_dir);
    // A missing catalog counts as an empty one and sets no error; only a file that exists but
    // can't be opened does.
    if (!QFileInfo::exists(path))
        return catalog;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Both values go into one arg() call, so a "%2" inside the path is not taken for a
        // placeholder.
        catalog.error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return catalog;
    }
    QJsonParseError parse_error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse_error);
    if (parse_error.error != QJsonParseError::NoError) {
        catalog.error =
          QCoreApplication::translate("orvane::SymbolCatalogDialog", "%1 (Position %2)")
            .arg(parse_error.errorString())
            .arg(parse_error.offset);
        return catalog;
    }
    // Valid JSON may still have another top level: "[]" parses without an error and is refused
    // here.
    if (!doc.isObject()) {
        catalog.error = QCoreApplication::translate("orvane::SymbolCatalogDialog",
                                                    "Der Katalog ist kein JSON-Objekt");
        return catalog;
    }

    const QJsonObject root = doc.object();
    for (const char *key : { "free", CATALOG_SECOND_ARRAY_KEY }) {
        const QString name = QString::fromLatin1(key);
        // Either list may be absent; with neither, the catalog is empty and has no error.
        if (!root.contains(name))
            continue;
        const QJsonValue member = root.value(name);
        if (!member.isArray()) {
            catalog.error =
              QCoreApplication::translate("orvane::SymbolCatalogDialog", "\"%1\" ist keine Liste")
                .arg(name);
            return catalog;
        }
        const QJsonArray array = member.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            // toObject() gives an empty object for an entry such as 42, so the lookups below are
            // harmless before the type check.
            const QJsonObject entry = array.at(i).toObject();
            const QJsonValue id = entry.value(QStringLiteral("id"));
            const QJsonValue label = entry.value(QStringLiteral("label"));
            if (!array.at(i).isObject() || !id.isString() || !label.isString()) {
                catalog.error =
                  QCoreApplication::translate("orvane::SymbolCatalogDialog",
                                              "Eintrag %1 in \"%2\" hat kein \"id\" oder \"label\"")
                    .arg(i + 1)
                    .arg(name);
                return catalog;
            }
            // The id names a file in the symbols folder: "../../x" would name one elsewhere.
            if (!is_symbol_name(id.toString())) {
                catalog.error =
                  QCoreApplication::translate("orvane::SymbolCatalogDialog",
                                              "Eintrag %1 in \"%2\" hat die unzulässige Kennung "
                                              "\"%3\" (nur Buchstaben, Ziffern, _ und -)")
                    .arg(i + 1)
                    .arg(name, id.toString().left(64));
                return catalog;
            }
            // Unlike id and label, the category is optional: a missing or non-string one, such as
            // 5, becomes the default.
            const QJsonValue category = entry.value(QStringLiteral("category"));
            catalog.entries.push_back(
              { id.toString(),
                translated_symbol_text(label.toString()),
                translated_symbol_text(category.isString()
                                         ? category.toString()
                                         : QString::fromLatin1(DEFAULT_SYMBOL_CATEGORY)) });
        }
    }
    return catalog;
}

QHash<QString, QString> read_symbol_labels(const QString &program_dir)
{
    // The catalog's error is dropped here, so a broken file yields the labels read up to that
    // point. For a repeated id the later label wins.
    QHash<QString, QString> labels;
    for (const SymbolEntry &e : read_symbol_catalog(program_dir).entries)
        labels.insert(e.id, e.label);
    return labels;
}

// Makes a readable label from an id: "arrow_LEFT-up" becomes "Arrow left-up", as hyphens are kept.
QString label_from_id(const QString &id)
{
    QString text = id;
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1).toLower();
}

} // namespace orvane
