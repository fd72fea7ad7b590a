/*
 * Holds the geometry of the frame around a picture, its presets, and its conversion to and from
 * the project's field map. to_map writes every field, and from_map demands every one of them back,
 * each passed through a helper that checks type and range and throws a DocumentError naming the
 * field. A map that to_map made from values within the limits therefore reads back to an equal
 * style.
 */
#include "model/frame_style.h"

#include "codec/document_error.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace orvane {

namespace {

QString background_name(FrameBackground background)
{
    switch (background) {
        case FrameBackground::Gradient:
            return QStringLiteral("gradient");
        case FrameBackground::Transparent:
            return QStringLiteral("transparent");
        case FrameBackground::Color:
            break;
    }
    // Color leaves the switch to return here, so the function also has a result after the switch.
    // These names must match the ones from_map compares against.
    return QStringLiteral("color");
}

DocumentError bad_field(const QString &field)
{
    return DocumentError(QCoreApplication::translate("orvane::FrameStyle",
                                                     "Der Rahmen hat einen ungültigen Wert für "
                                                     "„%1“.")
                           .arg(field));
}

int int_field(const QVariantMap &map, const char *name, int low, int high)
{
    const QString key = QString::fromLatin1(name);
    const QVariant value = map.value(key);
    // Whole numbers only: the JSON reader gives doubles.
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!value.isValid() || value.typeId() == QMetaType::Bool ||
        value.typeId() == QMetaType::QString || !ok || number != double(qint64(number)) ||
        number < low || number > high)
        throw bad_field(key);
    return int(number);
}

QString color_field(const QVariantMap &map, const char *name)
{
    const QString key = QString::fromLatin1(name);
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QString || !is_frame_color(value.toString()))
        throw bad_field(key);
    // Lower case gives each colour one spelling, so "#FFAA00" and "#ffaa00" compare equal in
    // operator==.
    return value.toString().toLower();
}

} // namespace

bool is_frame_color(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    return pattern.match(text).hasMatch();
}

QSize FrameStyle::framed_size(QSize picture) const
{
    if (!enabled)
        return picture;
    // Padding lies on both sides: 800 x 600 with padding 64 becomes 928 x 728. The shadow adds
    // nothing to the size, however far its blur or offset reaches.
    return { picture.width() + 2 * padding, picture.height() + 2 * padding };
}

QPoint FrameStyle::picture_offset() const
{
    // One padding's width, half of what framed_size adds, which centres the picture. The two must
    // change together.
    return enabled ? QPoint(padding, padding) : QPoint();
}

QVariantMap FrameStyle::to_map() const
{
    return {
        { QStringLiteral("enabled"), enabled },
        { QStringLiteral("padding"), padding },
        { QStringLiteral("background"), background_name(background) },
        { QStringLiteral("color"), color },
        { QStringLiteral("color2"), color2 },
        { QStringLiteral("angle"), angle },
        { QStringLiteral("radius"), radius },
        { QStringLiteral("shadow_blur"), shadow_blur },
        { QStringLiteral("shadow_dx"), shadow_dx },
        { QStringLiteral("shadow_dy"), shadow_dy },
        { QStringLiteral("shadow_opacity"), shadow_opacity },
        { QStringLiteral("shadow_color"), shadow_color },
    };
}

FrameStyle FrameStyle::from_map(const QVariantMap &map)
{
    // No default survives a read, since each field is required. The first bad one throws, so the
    // caller never receives a half-filled style.
    FrameStyle style;
    const QVariant enabled = map.value(QStringLiteral("enabled"));
    if (enabled.typeId() != QMetaType::Bool)
        throw bad_field(QStringLiteral("enabled"));
    style.enabled = enabled.toBool();
    style.padding = int_field(map, "padding", 0, MAX_PADDING);
    const QString background = map.value(QStringLiteral("background")).toString();
    if (background == QLatin1String("color"))
        style.background = FrameBackground::Color;
    else if (background == QLatin1String("gradient"))
        style.background = FrameBackground::Gradient;
    else if (background == QLatin1String("transparent"))
        style.background = FrameBackground::Transparent;
    else
        throw bad_field(QStringLiteral("background"));
    style.color = color_field(map, "color");
    style.color2 = color_field(map, "color2");
    style.angle = int_field(map, "angle", 0, 359);
    style.radius = int_field(map, "radius", 0, MAX_RADIUS);
    style.shadow_blur = int_field(map, "shadow_blur", 0, MAX_BLUR);
    style.shadow_dx = int_field(map, "shadow_dx", -MAX_OFFSET, MAX_OFFSET);
    style.shadow_dy = int_field(map, "shadow_dy", -MAX_OFFSET, MAX_OFFSET);
    style.shadow_opacity = int_field(map, "shadow_opacity", 0, 100);
    style.shadow_color = color_field(map, "shadow_color");
    // Unknown keys are refused, with to_map's keys as the list of known names. A field added to
    // to_map but not read above would be accepted and silently lost, so extend both.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (!style.to_map().contains(it.key()))
            throw bad_field(it.key());
    return style;
}

FrameStyle FrameStyle::preset(int index)
{
    // Each preset states only what differs from the member defaults; "Hell" is the defaults
    // switched on. Changing a default in the struct therefore changes the presets too.
    FrameStyle style;
    switch (index) {
        case 1: // Hell
            style.enabled = true;
            break;
        case 2: // Dunkel
            style.enabled = true;
            style.color = QStringLiteral("#23252d");
            style.shadow_opacity = 60;
            style.shadow_blur = 32;
            break;
        case 3: // Verlauf
            style.enabled = true;
            style.background = FrameBackground::Gradient;
            style.color = QStringLiteral("#6a5acd");
            style.color2 = QStringLiteral("#ff8c69");
            style.padding = 80;
            style.radius = 16;
            style.shadow_blur = 40;
            style.shadow_dy = 16;
            style.shadow_opacity = 45;
            break;
        // Index 0 and any index outside 1 to 3 give the disabled frame.
        default: // Keiner
            break;
    }
    return style;
}

} // namespace orvane
