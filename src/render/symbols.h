#pragma once
// Where symbol pictures live and how one is read: the one loader behind the canvas's symbol
// item and the raster output, so both show the same file in the same colour.

#include "model/data_directory.h" // symbol_file_path

#include <QString>

#include <optional>

namespace orvane {

// icons/symbols in the program directory.
QString default_symbol_folder();

// The SVG document at `path` recoloured to `color` (see recolor_svg), or absent when there is
// no such file. Throws std::runtime_error (the reason, without the path) for a file that
// cannot be read or is not UTF-8 text.
std::optional<QString> load_symbol_document(const QString &path, const QString &color);

} // namespace orvane
