#pragma once
// Product settings fixed at build time (support address, website); shared by the toolbar's
// menu and the window's about box and contact action so both name the same address.

#include <QString>

namespace orvane {

QString support_email();
QString website_url();
// Reverse-DNS id naming the desktop entry, the icons and the AppStream data.
QString application_id();

} // namespace orvane
