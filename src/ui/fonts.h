#pragma once
// The panel offers four Windows font families; on Linux they map to metric-compatible faces.

#include <QString>
#include <QStringList>

namespace orvane {

// The font families offered by the property panel, in list order.
const QStringList &panel_font_families();

// Registers the substitutes (Liberation Sans/Serif/Mono, Comic Neue) for the four families.
// Call once at start-up, after the application object exists.
void install_font_substitutions();

} // namespace orvane
