/*
 * Reads typed values out of a field map and throws std::runtime_error with a translated message
 * when a required entry is missing or is no finite number. Failures go through fail_entry, which
 * names the object's type and the key; the optional readers return the caller's fallback for an
 * absent key.
 */
#include "render/map_entries.h"

#include <QCoreApplication>

#include <cmath>
#include <stdexcept>

namespace orvane::entries {

void fail_entry(const QVariantMap &obj, const char *key, const char *problem)
{
    // `problem` is one of the phrases marked below; freehand_raster uses "fehlt" as well.
    throw std::runtime_error(
      QCoreApplication::translate("orvane::RenderEngine", "Objekt vom Typ \"%1\": Feld \"%2\" %3")
        .arg(obj.value(QStringLiteral("type")).toString(),
             QLatin1String(key),
             QCoreApplication::translate("orvane::RenderEngine", problem))
        .toStdString());
}

double number(const QVariantMap &obj, const char *key)
{
    const auto it = obj.constFind(QLatin1String(key));
    if (it == obj.constEnd())
        fail_entry(obj, key, QT_TRANSLATE_NOOP("orvane::RenderEngine", "fehlt"));
    bool ok = false;
    const double v = it->toDouble(&ok);
    if (!ok || !std::isfinite(v))
        fail_entry(obj, key, QT_TRANSLATE_NOOP("orvane::RenderEngine", "ist keine Zahl"));
    return v;
}

// The fallback stands in for a missing key only; a present value that is no number still throws.
double number_or(const QVariantMap &obj, const char *key, double fallback)
{
    return obj.contains(QLatin1String(key)) ? number(obj, key) : fallback;
}

QString text_entry(const QVariantMap &obj, const char *key)
{
    const auto it = obj.constFind(QLatin1String(key));
    if (it == obj.constEnd())
        fail_entry(obj, key, QT_TRANSLATE_NOOP("orvane::RenderEngine", "fehlt"));
    return it->toString();
}

QString text_or(const QVariantMap &obj, const char *key, const QString &fallback)
{
    const auto it = obj.constFind(QLatin1String(key));
    return it == obj.constEnd() ? fallback : it->toString();
}

bool flag_or(const QVariantMap &obj, const char *key, bool fallback)
{
    const auto it = obj.constFind(QLatin1String(key));
    return it == obj.constEnd() ? fallback : it->toBool();
}

} // namespace orvane::entries
