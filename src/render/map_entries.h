// Reading the entries of an object's field map in the raster routines: required entries
// raise a German description naming the kind and the field, optional ones fall back.
#pragma once

#include <QString>
#include <QVariantMap>

namespace orvane::entries {

[[noreturn]] void fail_entry(const QVariantMap &obj, const char *key, const char *problem);
double number(const QVariantMap &obj, const char *key);
double number_or(const QVariantMap &obj, const char *key, double fallback);
QString text_entry(const QVariantMap &obj, const char *key);
QString text_or(const QVariantMap &obj, const char *key, const QString &fallback);
bool flag_or(const QVariantMap &obj, const char *key, bool fallback);

} // namespace orvane::entries
