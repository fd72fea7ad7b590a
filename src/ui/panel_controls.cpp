#include "ui/panel_controls.h"

#include "model/freehand_models.h"
#include "model/models.h"

#include <QCoreApplication>

#include <stdexcept>

namespace orvane {

namespace {

QString t(const char *type)
{
    return QString::fromLatin1(type);
}

} // namespace

const std::vector<PanelControl> &panel_controls()
{
    // Kinds with a text face, and the outlined kinds whose stroke can be dashed.
    static const QStringList text_kinds = { t(TextObject::TYPE), t(CalloutObject::TYPE) };
    static const QStringList stroked_kinds = {
        t(LineObject::TYPE),   t(ArrowObject::TYPE),   t(RectangleObject::TYPE),
        t(CircleObject::TYPE), t(EllipseObject::TYPE), t(DimensionObject::TYPE),
        t(PenObject::TYPE),
    };
    // The outlined shapes that can be filled.
    static const QStringList filled_kinds = { t(RectangleObject::TYPE),
                                              t(CircleObject::TYPE),
                                              t(EllipseObject::TYPE) };
    using W = ControlWidget;
    static const std::vector<PanelControl> controls = {
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Texteingabe:"),
          { "text" },
          W::TextEditor,
          {},
          OtherKinds::Disabled,
          { t(TextObject::TYPE) } },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Textgröße:"), { "size" }, W::SizeSpin, {} },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Stärke:"), { "width" }, W::WidthSpin, {} },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Farbe:"), { "color" }, W::ColorButton, {} },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Hintergrund:"),
          { "bg_color", "bg_border" },
          W::BackgroundChoice,
          text_kinds },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Schriftart:"),
          { "font_family" },
          W::FontChoice,
          text_kinds },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Stil:"),
          { "bold", "underline" },
          W::StyleChecks,
          text_kinds },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Effekt:"),
          { "shadow" },
          W::ShadowCheck,
          text_kinds },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Linienstil:"),
          { "line_style" },
          W::LineStyleChoice,
          stroked_kinds,
          OtherKinds::Hidden },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Füllung:"),
          { "fill" },
          W::FillChoice,
          filled_kinds,
          OtherKinds::Hidden },
        { QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Rotation:"),
          { "rotation" },
          W::RotationDial,
          { t(SymbolObject::TYPE) },
          OtherKinds::Hidden },
    };
    return controls;
}

const PanelControl &panel_control(ControlWidget widget)
{
    for (const PanelControl &c : panel_controls())
        if (c.widget == widget)
            return c;
    throw std::logic_error("panel control without a row");
}

} // namespace orvane
