#pragma once
// The rendered picture (a photo with its markups drawn) produced band by band for an
// encoder, so the whole rendered copy never has to exist at once.

#include "codec/row_source.h"
#include "render/render_engine.h"

#include <QImage>
#include <QList>
#include <QVariantMap>

namespace orvane {

// Bands that no markup reaches are handed out straight from the source image's rows; the
// others are made in band buffers by worker threads a few bands ahead of the sink, with every
// pass of the renderer applied to the band alone, so the rows equal
// RenderEngine::draw_all_objects byte for byte. The engine's font provider is called from the
// worker threads too.
class RenderedRows : public RowSource
{
public:
    // The image (any format; drawn as RGB888) with the objects (field maps) drawn on it,
    // produced band by band. threads <= 0: as many as the process may use. With `arriving`,
    // the image is RGB888 still being decoded: each band waits for the rows it reads (a band
    // under a spotlight, lens or placed picture for all of them).
    RenderedRows(const RenderEngine &engine,
                 QImage image,
                 QList<QVariantMap> objects,
                 int threads = 0,
                 RowsArrival arriving = {});
    ~RenderedRows() override;

    QSize size() const override;
    int dots_per_meter_x() const override; // the source image's
    int dots_per_meter_y() const override;
    // The source image's too: the markups are drawn in its colour space.
    QColorSpace color_space() const override;
    QMap<QString, QString> text_keys() const override;
    // Throws std::runtime_error like RenderEngine::draw_all_objects.
    bool deliver(const BandSink &sink) const override;

    // All rows as one new RGB888 image, the bands made straight in it on worker threads:
    // what RenderEngine::draw_all_objects returns.
    QImage whole_image() const;

private:
    class Plan;
    bool deliver_bands(const BandSink &sink) const;

    const RenderEngine &engine_;
    QImage image_;
    QList<QVariantMap> objects_;
    int threads_;
    RowsArrival arriving_;
};

} // namespace orvane
