#pragma once
// The rendered picture (a photo with its markups drawn) produced band by band for an
// encoder, so the whole rendered copy never has to exist at once.

#include "render/render_engine.h"
#include "render/row_source.h"

#include <QImage>
#include <QList>
#include <QVariantMap>

namespace orvane {

class RenderedRows : public RowSource
{
public:
    // The image (any format; drawn as RGB888) with the objects (field maps) drawn on it,
    // produced band by band. threads <= 0: as many as the process may use.
    RenderedRows(const RenderEngine &engine,
                 QImage image,
                 QList<QVariantMap> objects,
                 int threads = 0);

    QSize size() const override;
    int dots_per_meter_x() const override; // the source image's
    int dots_per_meter_y() const override;
    // Throws std::runtime_error like RenderEngine::draw_all_objects.
    bool deliver(const BandSink &sink) const override;

private:
    const RenderEngine &engine_;
    QImage image_;
    QList<QVariantMap> objects_;
    int threads_;
};

} // namespace orvane
