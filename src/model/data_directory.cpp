#include "model/data_directory.h"

#include "model/field_rules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace orvane {

namespace {

QString normalised(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(path);
}

// The style sheet and the symbol catalog together mark a complete data folder.
bool holds_data(const QString &dir)
{
    return QFileInfo::exists(dir + QStringLiteral("/style.qss")) &&
           QFileInfo::exists(dir + QStringLiteral("/icons/symbols.json"));
}

QString binary_directory()
{
    return normalised(QCoreApplication::applicationDirPath());
}

} // namespace

QStringList data_directory_candidates(const QString &binary_dir)
{
    const QString bin = normalised(binary_dir);
    return { bin, normalised(bin + QStringLiteral("/../share/orvane")) };
}

QString find_data_directory(const QString &binary_dir)
{
    for (const QString &dir : data_directory_candidates(binary_dir)) {
        if (holds_data(dir))
            return dir;
    }
    return {};
}

QString data_directory()
{
    const QString found = find_data_directory(binary_directory());
    return found.isEmpty() ? binary_directory() : found;
}

bool data_directory_found()
{
    return !find_data_directory(binary_directory()).isEmpty();
}

QString symbol_file_path(const QString &folder, const QString &name)
{
    // A project's or catalog's name is outside input: only the catalog's form of identifier
    // (no separators, no dots) names a file, and that file, links resolved, must lie inside
    // the folder.
    if (!is_symbol_name(name))
        return {};
    const QString base = QDir::fromNativeSeparators(folder);
    const QString path = base + QLatin1Char('/') + name + QStringLiteral(".svg");
    const QFileInfo info(path);
    if (!info.exists())
        return path;
    const QString root = QFileInfo(base).canonicalFilePath();
    const QString real = info.canonicalFilePath();
    if (root.isEmpty() || !real.startsWith(root + QLatin1Char('/')))
        return {};
    return path;
}

} // namespace orvane
