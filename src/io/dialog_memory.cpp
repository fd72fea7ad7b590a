#include "io/dialog_memory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace orvane {

namespace {

const char *const OPEN_KEY = "dialogs/open_folder";
const char *const SAVE_KEY = "dialogs/save_folder";

// A remembered folder that has since gone is no place to start.
QString existing_folder(const QString &folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

// A document from memory named like a file ("Bildschirmfoto … .png"): no folder, no file
// behind it, so there is no original to keep apart from.
bool is_memory_file_name(const std::optional<QString> &source)
{
    if (!source || source->contains(QLatin1Char('/')) || QFileInfo::exists(*source))
        return false;
    const QString suffix = QFileInfo(*source).suffix().toLower();
    return suffix == QLatin1String("png") || suffix == QLatin1String("jpg") ||
           suffix == QLatin1String("jpeg");
}

} // namespace

QString suggested_save_name(const std::optional<QString> &source, const QString &ending)
{
    // A project is saved again under its own name: it is the document, not a copy of it.
    if (source && ending.compare(QLatin1String(".orvane"), Qt::CaseInsensitive) == 0 &&
        source->endsWith(ending, Qt::CaseInsensitive))
        return QFileInfo(*source).fileName();
    if (is_memory_file_name(source))
        return QFileInfo(*source).completeBaseName() + ending;
    QString base = source ? QFileInfo(*source).completeBaseName() : QString();
    if (base.isEmpty())
        base = QCoreApplication::translate("orvane::DocumentManager", "bild");
    // The suffix of a marked-up copy's suggested name.
    return base + QCoreApplication::translate("orvane::DocumentManager", "_markiert") + ending;
}

QString remembered_open_folder()
{
    const QString folder = existing_folder(QSettings().value(QLatin1String(OPEN_KEY)).toString());
    if (!folder.isEmpty())
        return folder;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return existing_folder(pictures).isEmpty() ? QDir::homePath() : pictures;
}

void remember_open_path(const QString &path)
{
    QSettings().setValue(QLatin1String(OPEN_KEY), QFileInfo(path).absolutePath());
}

QString remembered_save_folder(const std::optional<QString> &source)
{
    const QString folder = existing_folder(QSettings().value(QLatin1String(SAVE_KEY)).toString());
    if (!folder.isEmpty())
        return folder;
    if (source && !is_memory_file_name(source)) {
        const QString beside = existing_folder(QFileInfo(*source).absolutePath());
        if (!beside.isEmpty())
            return beside;
    }
    return remembered_open_folder();
}

void remember_save_path(const QString &path)
{
    QSettings().setValue(QLatin1String(SAVE_KEY), QFileInfo(path).absolutePath());
}

} // namespace orvane
