/*
 * Returns the support address, website and application id from macros fixed at compile time.
 */
#include "ui/product.h"

namespace orvane {

QString support_email()
{
    return QStringLiteral(ORVANE_SUPPORT_EMAIL);
}

QString website_url()
{
    return QStringLiteral(ORVANE_WEBSITE_URL);
}

QString application_id()
{
    return QStringLiteral(ORVANE_APP_ID);
}

} // namespace orvane
