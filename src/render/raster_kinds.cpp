// The renderer's table of kinds: for each record TYPE its pass and routine. A new kind adds
// its routine to RenderEngine and one row here.
#include "model/emphasis_models.h"
#include "model/freehand_models.h"
#include "model/models.h"
#include "render/emphasis_raster.h"
#include "render/freehand_raster.h"
#include "render/redaction_raster.h"
#include "render/render_engine.h"
#include "render/shape_raster.h"

namespace orvane {

// Each row is filled in order: the group, the drawing routine, then the function giving the pixels
// the object may change, and for text kinds one that prepares the drawing. Rows of the
// Supersampled and Highlight groups stop after the routine. The lambdas capture nothing and take
// the engine as an argument, so one table serves every RenderEngine.
const QHash<QString, RasterKind> &RenderEngine::raster_kinds()
{
    using E = RenderEngine;
    using P = RenderPass;
    using M = QVariantMap;
    // Built on the first call and shared from then on; C++ guards the initialisation of a local
    // static against concurrent first calls. The TYPE strings are the keys, so two rows with the
    // same TYPE would leave just one of them.
    static const QHash<QString, RasterKind> table = {
        { TextObject::TYPE,
          { RenderGroup::Text,
            [](const E &e, P &p, const M &o) {
                // The image is the piece being drawn and origin its place in the picture; the full
                // picture size goes along because text is laid out and cut against the whole
                // picture.
                e.draw_text_part(*p.image, p.origin, p.picture_size(), o);
            },
            [](const E &e, const M &o, QSize) { return e.text_reach(o); },
            [](const E &e, const M &o, QSize size) { return e.prepare_text(o, size); } } },
        { CalloutObject::TYPE,
          { RenderGroup::Text,
            [](const E &e, P &p, const M &o) {
                // This prepares and draws in one go; the last entry of the row prepares without
                // drawing, so the result can be reused for several bands.
                e.draw_callout_part(*p.image, p.origin, p.picture_size(), o);
            },
            [](const E &e, const M &o, QSize) { return e.callout_reach(o); },
            [](const E &e, const M &o, QSize size) { return e.prepare_callout(o, size); } } },
        { BlurObject::TYPE,
          { RenderGroup::Blur,
            [](const E &e, P &p, const M &o) { e.draw_blur(*p.image, o); },
            [](const E &, const M &o, QSize size) { return E::blur_area(o, size); } } },
        { ArrowObject::TYPE,
          { RenderGroup::Supersampled,
            [](const E &e, P &p, const M &o) { e._draw_arrow_on_canvas(*p.draw, o, p.scale); } } },
        { LineObject::TYPE,
          { RenderGroup::Supersampled,
            [](const E &e, P &p, const M &o) { e._draw_line_on_canvas(*p.draw, o, p.scale); } } },
        { RectangleObject::TYPE,
          { RenderGroup::Supersampled,
            [](const E &e, P &p, const M &o) {
                // The overlay is p.scale times as fine as the picture, and the routine multiplies
                // the record's coordinates itself: x1 = 10 at scale 2 lands at 20.
                e._draw_rectangle_on_canvas(*p.draw, o, p.scale);
            } } },
        { CircleObject::TYPE,
          { RenderGroup::Supersampled,
            [](const E &e, P &p, const M &o) { e._draw_circle_on_canvas(*p.draw, o, p.scale); } } },
        { EllipseObject::TYPE,
          { RenderGroup::Supersampled,
            [](const E &, P &p, const M &o) { draw_ellipse_on_overlay(*p.draw, o, p.scale); } } },
        { DimensionObject::TYPE,
          { RenderGroup::Supersampled,
            [](const E &e, P &p, const M &o) { e._draw_dimension(*p.draw, o, p.scale); } } },
        { SymbolObject::TYPE,
          { RenderGroup::Supersampled,
            [](const E &e, P &p, const M &o) {
                // Symbols take the overlay itself instead of p.draw, because they hand it a
                // picture to be drawn later, strip by strip.
                e._draw_symbol_on_canvas(*p.overlay, o, p.scale);
            } } },
        { StepObject::TYPE,
          { RenderGroup::Supersampled,
            [](const E &e, P &p, const M &o) { e._draw_step_on_canvas(*p.draw, o, p.scale); } } },
        { PenObject::TYPE,
          { RenderGroup::Supersampled,
            [](const E &, P &p, const M &o) { draw_pen_on_overlay(*p.draw, o, p.scale); } } },
        { HighlighterObject::TYPE,
          { RenderGroup::Highlight,
            [](const E &, P &p, const M &o) {
                // Called just like the pen; what sets the highlighter apart here is its own group.
                draw_highlighter_on_overlay(*p.draw, o, p.scale);
            } } },
        { RedactionObject::TYPE,
          { RenderGroup::Redaction,
            [](const E &, P &p, const M &o) {
                // The box is cut to the whole picture before it is cut to this part, so both the
                // part's origin and the full size are needed.
                draw_redaction_part(*p.image, p.origin, p.picture_size(), o);
            },
            [](const E &, const M &o, QSize size) { return redaction_area(o, size); } } },
        { SpotlightObject::TYPE,
          { RenderGroup::Dim,
            [](const E &, P &p, const M &o) { draw_spotlight_layer_part(p, o); },
            [](const E &, const M &, QSize size) { return QRect(QPoint(0, 0), size); } } },
        { MagnifierObject::TYPE,
          { RenderGroup::Lens,
            [](const E &, P &p, const M &o) { draw_magnifier_part(p, o); },
            [](const E &, const M &o, QSize size) { return magnifier_reach(o, size); } } },
    };
    return table;
}

} // namespace orvane
