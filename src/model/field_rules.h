#pragma once
// The rules every field value of a record meets: the ranges of whole numbers, the length
// limits of texts and point lists, the colour rule, the symbol-name rule and the value sets
// of line styles, fills and backgrounds. Records take only values that pass (BaseObject::set), the
// project reader refuses the rest with its reason, the writer refuses to write a record
// that breaks them, and the panel offers the value sets' choices.
//
// The limits are absolute, not relative to the picture: a crop keeps its markups as they
// were, and what was written must read again. What a value costs to draw is bounded by the
// renderers, which clip every kind to the picture.

#include <QColor>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace orvane {

// Whole-number positions (x, y, x1, …, cx, target_x, points) lie within +-MAX_COORDINATE.
inline constexpr int MAX_COORDINATE = 10'000'000;
// Widths, heights, font sizes and radii: a few times the longest side of a picture the
// program opens (MAX_IMAGE_PIXELS), never more.
inline constexpr int MAX_EXTENT = 100'000;
// The smallest stroke width and symbol size; the panel offers no less either.
inline constexpr int MIN_WIDTH = 1;
// Texts (`text` of texts, labels and callouts): far beyond what anyone types on a picture.
inline constexpr qsizetype MAX_TEXT_LENGTH = 10'000;
// Points of one freehand stroke.
inline constexpr qsizetype MAX_POINTS = 100'000;
// Colour and font names.
inline constexpr qsizetype MAX_NAME_LENGTH = 256;
// Symbol identifiers: letters, digits, '_' and '-', as the catalog writes them.
inline constexpr qsizetype MAX_SYMBOL_NAME_LENGTH = 64;

// Why a value was refused.
enum class FieldVerdict
{
    Accepted,
    WrongType,
    OutOfRange,
    NotASymbolName,
};

// The range of a whole-number field, by its name.
struct IntegerRange
{
    qint64 lo;
    qint64 hi;
};
IntegerRange integer_range(const QString &field);

// Checks a value of the field's own type (int, bool, QString, point list) against the
// field's rule. `value` must already have the type of the field's default.
FieldVerdict check_field_value(const QString &field, const QVariant &value);

// ---- Colours ----

// The one colour rule: a colour name the toolkit knows ("red", "black", …) or a "#" form
// ("#rrggbb", "#rgb", "#aarrggbb"), at most MAX_NAME_LENGTH characters. Absent for any
// other text.
std::optional<QColor> parse_color_text(const QString &text);
// The colour a markup is drawn in: the parsed colour, or transparent (nothing shows) for a
// text the rule refuses, which no record can hold.
QColor markup_color(const QString &text);

// ---- Symbols ----

// Whether the text is a symbol identifier of the catalog's form: 1 to 64 letters, digits,
// '_' or '-' (no path separators, no dots).
bool is_symbol_name(const QString &name);

// ---- Value sets ----

// A line style: its value, the panel's label (translated in the context
// "orvane::SidebarWidget"), the canvas's pen style and the raster renderer's dash pattern at
// a width of 3 pixels (empty: solid).
struct LineStyle
{
    const char *value;
    const char *label;
    Qt::PenStyle pen_style;
    std::vector<double> dashes;
};
const std::vector<LineStyle> &line_styles();
// The style of a value; an empty value reads as "solid"; nullptr for an unknown one.
const LineStyle *find_line_style(const QString &value);

// A shape's fill (`fill` of rectangles, circles and ellipses): its value, the panel's label
// (context "orvane::SidebarWidget") and the opacity the shape's colour is laid in with
// (0: not filled).
struct Fill
{
    const char *value;
    const char *label;
    int alpha;
};
const std::vector<Fill> &fills();
const Fill *find_fill(const QString &value);
// The colour a shape of colour `ink` is filled with: `ink` at the fill's opacity; transparent
// for "none" and for a value the set does not hold.
QColor fill_color(const QColor &ink, const QString &fill);

// A background box (`bg_color` of texts and callouts): its value, the box's fill and its
// frame colour (alpha included), and the colour of the text's frame when bordered.
struct Background
{
    const char *value;
    QColor fill;
    QColor frame;
};
const std::vector<Background> &backgrounds();
const Background *find_background(const QString &value);

// A field whose values form a set (a magnifier's zoom and lens form, a spotlight's shape and
// opacity, …): its values in the panel's order with their labels (context
// "orvane::SidebarWidget"). Text fields of such a set take no other value.
struct FieldChoice
{
    const char *label;
    QVariant value;
};
// The field's choices; empty for a field without a set.
const std::vector<FieldChoice> &field_choices(const QString &field);

// The panel's background choices: label (context "orvane::SidebarWidget"), `bg_color` and
// `bg_border`.
struct BackgroundChoice
{
    const char *label;
    const char *bg_color;
    bool bg_border;
};
const std::vector<BackgroundChoice> &background_choices();
// The choice showing this background and frame, or -1 when none does.
int background_choice_index(const QString &bg_color, bool bg_border);

} // namespace orvane
