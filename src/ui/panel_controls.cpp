#include "ui/panel_controls.h"

#include "model/marker_models.h"
#include "model/models.h"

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
    static const QStringList stroked_kinds = { t(LineObject::TYPE),
                                               t(ArrowObject::TYPE),
                                               t(RectangleObject::TYPE),
                                               t(CircleObject::TYPE),
                                               t(DimensionObject::TYPE),
                                               t(PenObject::TYPE) };
    using W = ControlWidget;
    static const std::vector<PanelControl> controls = {
        { "Texteingabe:",
          { "text" },
          W::TextEditor,
          {},
          OtherKinds::Disabled,
          { t(TextObject::TYPE) } },
        { "Textgröße:", { "size" }, W::SizeSpin, {} },
        { "Stärke:", { "width" }, W::WidthSpin, {} },
        { "Farbe:", { "color" }, W::ColorButton, {} },
        { "Hintergrund:", { "bg_color", "bg_border" }, W::BackgroundChoice, text_kinds },
        { "Schriftart:", { "font_family" }, W::FontChoice, text_kinds },
        { "Stil:", { "bold", "underline" }, W::StyleChecks, text_kinds },
        { "Effekt:", { "shadow" }, W::ShadowCheck, text_kinds },
        { "Linienstil:", { "line_style" }, W::LineStyleChoice, stroked_kinds, OtherKinds::Hidden },
        { "Rotation:",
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
