/*
 * Decides whether a field's value may enter a record, and holds the tables that those decisions
 * and the panel's choices share. check_field_value picks the test by the value's type: numbers go
 * to integer_range, point lists to a size and coordinate check, and texts to a rule chosen by
 * field name. The text rules use the same lookups that callers use for drawing styles, so a value
 * in a table is accepted and found alike. The tables are function-local statics, built on first
 * use and unchanged afterwards, so references and pointers into them stay valid.
 */
#include "model/field_rules.h"

#include <QHash>
#include <QPolygon>
#include <QSet>
#include <QUuid>

#include <algorithm>

namespace orvane {

namespace {

bool in_range(qint64 v, IntegerRange r)
{
    // Both ends count as inside. The comparison runs in 64 bits, so a large number is refused
    // rather than wrapped into range by a cast to int.
    return v >= r.lo && v <= r.hi;
}

FieldVerdict check_points(const QPolygon &points)
{
    // The count is tested first, so an oversized list is refused without walking its points. An
    // empty list passes.
    if (points.size() > MAX_POINTS)
        return FieldVerdict::OutOfRange;
    const IntegerRange r{ -MAX_COORDINATE, MAX_COORDINATE };
    for (const QPoint &p : points)
        if (!in_range(p.x(), r) || !in_range(p.y(), r))
            return FieldVerdict::OutOfRange;
    return FieldVerdict::Accepted;
}

FieldVerdict check_text(const QString &field, const QString &text)
{
    const auto verdict = [](bool ok) {
        return ok ? FieldVerdict::Accepted : FieldVerdict::OutOfRange;
    };
    if (field == QLatin1String("color"))
        return verdict(parse_color_text(text).has_value());
    // An empty text passes here because find_line_style reads it as "solid"; an empty bg_color, by
    // contrast, finds no row and is refused.
    if (field == QLatin1String("line_style"))
        return verdict(find_line_style(text) != nullptr);
    if (field == QLatin1String("bg_color"))
        return verdict(find_background(text) != nullptr);
    if (field == QLatin1String("font_family"))
        return verdict(!text.isEmpty() && text.size() <= MAX_NAME_LENGTH);
    if (field == QLatin1String("symbol_name"))
        return is_symbol_name(text) ? FieldVerdict::Accepted : FieldVerdict::NotASymbolName;
    // 36 characters is the hyphenated UUID form without braces. Text that does not parse gives a
    // null UUID, so it is refused together with the all-zero one.
    if (field == QLatin1String("id"))
        return verdict(text.size() == 36 && !QUuid::fromString(text).isNull());
    // Fields such as fill, lens, shape and effect have no branch of their own: their choices in
    // field_choices are the rule, so adding a row there also makes the new value acceptable.
    const std::vector<FieldChoice> &choices = field_choices(field);
    if (!choices.empty())
        return verdict(std::any_of(choices.begin(), choices.end(), [&](const FieldChoice &c) {
            return c.value.toString() == text;
        }));
    // Free text is bounded only in length and may be empty. A text field with neither a branch
    // above nor a set of choices ends up here.
    return verdict(text.size() <= MAX_TEXT_LENGTH);
}

} // namespace

IntegerRange integer_range(const QString &field)
{
    // 360 is refused, so a full turn has just one spelling, 0.
    if (field == QLatin1String("rotation"))
        return { 0, 359 };
    if (field == QLatin1String("width") || field == QLatin1String("height") ||
        field == QLatin1String("size"))
        return { MIN_WIDTH, MAX_EXTENT };
    // Unlike a width, a radius may be 0.
    if (field == QLatin1String("r"))
        return { 0, MAX_EXTENT };
    if (field == QLatin1String("zoom"))
        return { 2, 4 };
    if (field == QLatin1String("opacity"))
        return { 0, 100 };
    // Every other name is treated as a position, negative values included. A new number field with
    // tighter limits needs its own branch above, or it takes anything up to ten million either
    // way.
    return { -MAX_COORDINATE, MAX_COORDINATE };
}

FieldVerdict check_field_value(const QString &field, const QVariant &value)
{
    switch (value.metaType().id()) {
        case QMetaType::Bool:
            return FieldVerdict::Accepted;
        case QMetaType::Int:
        case QMetaType::LongLong:
            // Only the range binds a number, not the panel's choices: an opacity of 30 is accepted
            // although the panel lists 25, 50, 70 and 85.
            return in_range(value.toLongLong(), integer_range(field)) ? FieldVerdict::Accepted
                                                                      : FieldVerdict::OutOfRange;
        case QMetaType::QString:
            return check_text(field, value.toString());
        case QMetaType::QPolygon:
            return check_points(value.value<QPolygon>());
        default:
            // Doubles land here too, as does an invalid variant, so a number must already be
            // converted to a whole-number type before the check.
            return FieldVerdict::WrongType;
    }
}

std::optional<QColor> parse_color_text(const QString &text)
{
    // The length is tested before the name is parsed, so an overlong text costs no lookup.
    if (text.isEmpty() || text.size() > MAX_NAME_LENGTH || !QColor::isValidColorName(text))
        return std::nullopt;
    return QColor::fromString(text);
}

QColor markup_color(const QString &text)
{
    return parse_color_text(text).value_or(QColor(Qt::transparent));
}

bool is_symbol_name(const QString &name)
{
    if (name.isEmpty() || name.size() > MAX_SYMBOL_NAME_LENGTH)
        return false;
    // The ranges are spelled out to admit ASCII only; a test for letters in general would also let
    // "ä" through. symbol_file_path relies on this to build a file name without separators or
    // dots.
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                        (u >= '0' && u <= '9') || u == '_' || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

const std::vector<LineStyle> &line_styles()
{
    static const std::vector<LineStyle> styles = {
        { "solid", QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Durchgezogen"), Qt::SolidLine, {} },
        { "dash",
          QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Gestrichelt"),
          Qt::DashLine,
          { 12, 8 } },
        { "dot", QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Gepunktet"), Qt::DotLine, { 3, 5 } },
        { "dashdot",
          QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Strich-Punkt"),
          Qt::DashDotLine,
          { 12, 6, 3, 6 } },
    };
    return styles;
}

const LineStyle *find_line_style(const QString &value)
{
    // Only the empty text is replaced by the default; an unknown value still yields nullptr, so
    // callers must test the result.
    const QString v = value.isEmpty() ? QStringLiteral("solid") : value;
    for (const LineStyle &s : line_styles())
        if (v == QLatin1String(s.value))
            return &s;
    return nullptr;
}

const std::vector<Fill> &fills()
{
    // 30 % of full opacity, rounded.
    static const std::vector<Fill> list = {
        { "none", QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Keine"), 0 },
        { "color", QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Farbe"), 255 },
        { "tint", QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Farbe 30 %"), 77 },
    };
    return list;
}

const Fill *find_fill(const QString &value)
{
    for (const Fill &f : fills())
        if (value == QLatin1String(f.value))
            return &f;
    return nullptr;
}

QColor fill_color(const QColor &ink, const QString &fill)
{
    const Fill *f = find_fill(fill);
    QColor c = ink;
    // Scales the ink's own alpha by the fill's, with 127 added to round to nearest: an opaque ink
    // with "tint" gives (255 * 77 + 127) / 255 = 77, and an ink of alpha 128 gives 39. An unknown
    // fill gets alpha 0, like "none".
    c.setAlpha(f ? (ink.alpha() * f->alpha + 127) / 255 : 0);
    return c;
}

const std::vector<Background> &backgrounds()
{
    static const std::vector<Background> list = {
        { "none", QColor(0, 0, 0, 0), QColor(0, 0, 0, 255) },
        { "white", QColor(255, 255, 255, 255), QColor(0, 0, 0, 255) },
        { "semi_dark", QColor(0, 0, 0, 160), QColor(255, 255, 255, 255) },
        { "semi_light", QColor(255, 255, 255, 160), QColor(0, 0, 0, 255) },
    };
    return list;
}

const Background *find_background(const QString &value)
{
    for (const Background &b : backgrounds())
        if (value == QLatin1String(b.value))
            return &b;
    return nullptr;
}

const std::vector<FieldChoice> &field_choices(const QString &field)
{
    using Choices = std::vector<FieldChoice>;
    // The fills' choices are their table's rows.
    static const Choices fill_set = [] {
        // Derived from fills() so that the panel's choices and the accepted values cannot drift
        // apart. It must be built before the hash below, which copies it.
        Choices c;
        for (const Fill &f : fills())
            c.push_back({ f.label, QString::fromLatin1(f.value) });
        return c;
    }();
    // Each value must have the type of its field, since check_text compares texts by toString and
    // the panel offers these variants as they stand.
    static const QHash<QString, Choices> sets = {
        { QStringLiteral("fill"), fill_set },
        { QStringLiteral("zoom"),
          { { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "2-fach"), 2 },
            { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "3-fach"), 3 },
            { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "4-fach"), 4 } } },
        { QStringLiteral("lens"),
          { { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Kreis"), QStringLiteral("circle") },
            { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Abgerundetes Rechteck"),
              QStringLiteral("rounded") } } },
        { QStringLiteral("leader"),
          { { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Mit Linie"), true },
            { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Ohne Linie"), false } } },
        { QStringLiteral("shape"),
          { { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Rechteck"), QStringLiteral("rectangle") },
            { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Ellipse"),
              QStringLiteral("ellipse") } } },
        { QStringLiteral("effect"),
          { { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Abdunkeln"), QStringLiteral("dim") },
            { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Weichzeichnen"),
              QStringLiteral("blur") } } },
        { QStringLiteral("opacity"),
          { { "25 %", 25 }, { "50 %", 50 }, { "70 %", 70 }, { "85 %", 85 } } },
    };
    // A static empty list, because the function returns a reference that must outlive the call.
    static const Choices none;
    const auto it = sets.constFind(field);
    return it == sets.constEnd() ? none : it.value();
}

const std::vector<BackgroundChoice> &background_choices()
{
    static const std::vector<BackgroundChoice> choices = {
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Transparent"), "none", false },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Weiß"), "white", false },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Weiß mit Rahmen"), "white", true },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Halbtransparent (Dunkel)"),
          "semi_dark",
          false },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Halbtransparent (Hell)"),
          "semi_light",
          false },
    };
    return choices;
}

int background_choice_index(const QString &bg_color, bool bg_border)
{
    // The exact choice, else the first of that background (a frame only "white" offers).
    int first = -1;
    const std::vector<BackgroundChoice> &choices = background_choices();
    for (int i = 0; i < int(choices.size()); ++i) {
        if (bg_color != QLatin1String(choices[size_t(i)].bg_color))
            continue;
        // "white" with a frame gives 2 and without one gives 1. "semi_dark" with a frame has no
        // exact row and falls back to 3; an unknown background leaves -1.
        if (choices[size_t(i)].bg_border == bg_border)
            return i;
        if (first < 0)
            first = i;
    }
    return first;
}

} // namespace orvane
