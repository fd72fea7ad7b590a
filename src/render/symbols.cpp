/*
 * Finds the symbol folder under the data directory and turns an SVG file into recoloured text,
 * reading it whole and decoding it strictly before recolor_svg sees it.
 */
#include "render/symbols.h"

#include "model/data_directory.h"
#include "render/symbol_pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <stdexcept>

namespace orvane {

QString default_symbol_folder()
{
    return data_directory() + QStringLiteral("/icons/symbols");
}

std::optional<QString> load_symbol_document(const QString &path, const QString &color)
{
    // A directory counts as absent too; only an existing file that fails to open or decode throws.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString document = decode(bytes);
    if (decode.hasError())
        throw std::runtime_error("the file is not valid UTF-8 text");
    return recolor_svg(document, color);
}

} // namespace orvane
