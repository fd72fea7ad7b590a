/*
 * Decides which rows the property grid has and when each is shown. The table in panel_controls()
 * is plain data, and PanelControl::applies_to() tests a row against a record: first its lists of
 * kinds, then its fields, then the values of other fields. Asked about a kind alone, it runs the
 * same test on a default record that is created once and cached.
 */
#include "ui/panel_controls.h"

#include "model/emphasis_models.h"
#include "model/freehand_models.h"
#include "model/models.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <stdexcept>

namespace orvane {

namespace {

QString t(const char *type)
{
    return QString::fromLatin1(type);
}

// A record of each kind with its defaults, to ask which fields the kind has; nullptr for a
// tool without records.
const BaseObject *prototype(const QString &kind)
{
    // Null results are cached too, so a kind without records is looked up only once. Entries are
    // never removed, so the returned pointer stays valid for later callers.
    static QHash<QString, ObjectPtr> made;
    auto it = made.find(kind);
    if (it == made.end())
        it = made.insert(kind, create_object(kind));
    return it.value().get();
}

} // namespace

// Rules on field values are judged by the kind's defaults here; for an existing record, call the
// other overload, which sees its real values.
bool PanelControl::applies_to(const QString &kind) const
{
    const BaseObject *record = prototype(kind);
    return record && applies_to(*record);
}

// An empty kinds list admits every kind, while not_for excludes a kind even if kinds names it. One
// matching field is enough: a record with only one of "bg_color" and "bg_border" still gets the
// background row.
bool PanelControl::applies_to(const BaseObject &record) const
{
    const QString kind = record.type();
    if ((!kinds.isEmpty() && !kinds.contains(kind)) || not_for.contains(kind))
        return false;
    if (!std::any_of(
          fields.cbegin(), fields.cend(), [&](const QString &f) { return record.has_field(f); }))
        return false;
    // Every rule must hold, but a rule on a field the record lacks is passed over. A spotlight
    // whose "effect" is not "dim" loses the opacity row, while a record with neither "effect" nor
    // "border" passes both rules of the colour row.
    return std::all_of(only_while.cbegin(), only_while.cend(), [&](const FieldValueRule &rule) {
        const QString field = QString::fromLatin1(rule.field);
        return !record.has_field(field) || rule.values.contains(record.get(field));
    });
}

const std::vector<PanelControl> &panel_controls()
{
    // The outlined kinds whose stroke can be dashed (every record carries a line style).
    static const QStringList stroked_kinds = {
        t(LineObject::TYPE),   t(ArrowObject::TYPE),   t(RectangleObject::TYPE),
        t(CircleObject::TYPE), t(EllipseObject::TYPE), t(DimensionObject::TYPE),
        t(PenObject::TYPE),
    };
    // A spotlight's colour and opacity are those of its dimming; blurring uses neither. A
    // picture's width and colour are those of its border.
    static const FieldValueRule while_dimming = { "effect", { QStringLiteral("dim") } };
    static const FieldValueRule while_bordered = { "border", { true } };
    using W = ControlWidget;
    // The order here is the order on the panel. Labels are only marked for translation, so whoever
    // shows them must translate them in the context orvane::SidebarWidget. Empty braces hold the
    // place of members that come before a filled one: the width row leaves kinds and not_for empty
    // to reach only_while.
    static const std::vector<PanelControl> controls = {
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Texteingabe:"),
          { "text" },
          W::TextEditor,
          {} },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Textgröße:"), { "size" }, W::SizeSpin, {} },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Stärke:"),
          { "width" },
          W::WidthSpin,
          {},
          {},
          { while_bordered } },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Farbe:"),
          { "color" },
          W::ColorButton,
          {},
          { t(BlurObject::TYPE) },
          { while_dimming, while_bordered } },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Hintergrund:"),
          { "bg_color", "bg_border" },
          W::BackgroundChoice,
          {} },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Schriftart:"),
          { "font_family" },
          W::FontChoice,
          {} },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Stil:"),
          { "bold", "underline" },
          W::StyleChecks,
          {} },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Effekt:"), { "shadow" }, W::ShadowCheck, {} },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Rahmen:"), { "border" }, W::FieldChoice, {} },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Linienstil:"),
          { "line_style" },
          W::LineStyleChoice,
          stroked_kinds },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Füllung:"), { "fill" }, W::FieldChoice, {} },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Rotation:"),
          { "rotation" },
          W::RotationDial,
          {} },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Vergrößerung:"),
          { "zoom" },
          W::FieldChoice,
          { t(MagnifierObject::TYPE) } },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Lupenform:"),
          { "lens" },
          W::FieldChoice,
          { t(MagnifierObject::TYPE) } },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Verbindung:"),
          { "leader" },
          W::FieldChoice,
          { t(MagnifierObject::TYPE) } },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Form:"),
          { "shape" },
          W::FieldChoice,
          { t(SpotlightObject::TYPE) } },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Wirkung:"),
          { "effect" },
          W::FieldChoice,
          { t(SpotlightObject::TYPE) } },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Deckkraft:"),
          { "opacity" },
          W::FieldChoice,
          { t(SpotlightObject::TYPE) },
          {},
          { while_dimming } },
    };
    return controls;
}

// Returns the first match, so FieldChoice would give the "border" row, whichever field was meant.
// A widget that no row uses is a programming error and throws.
const PanelControl &panel_control(ControlWidget widget)
{
    for (const PanelControl &c : panel_controls())
        if (c.widget == widget)
            return c;
    throw std::logic_error("panel control without a row");
}

} // namespace orvane
