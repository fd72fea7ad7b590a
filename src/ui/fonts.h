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

// Makes "Arial" 9 pt the font of every widget, so that the panel's fixed width holds its
// labels as it does with the desktop font the layout was made for. Call after the
// substitutions are installed.
void install_application_font();

} // namespace orvane
