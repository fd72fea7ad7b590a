#pragma once
// Symbol pictures as icons for the panel's grid and the catalog dialog.

#include <QIcon>
#include <QSize>
#include <QString>

namespace orvane {

// The SVG at `path` drawn unchanged at `size` (aspect kept, centred); a null icon when the
// file is missing or no valid SVG.
QIcon symbol_icon(const QString &path, const QSize &size);

} // namespace orvane
