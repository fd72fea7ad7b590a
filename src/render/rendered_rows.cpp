#include "render/rendered_rows.h"

#include <algorithm>

namespace orvane {

namespace {

constexpr int BAND_ROWS = 64;

} // namespace

RenderedRows::RenderedRows(const RenderEngine &engine,
                           QImage image,
                           QList<QVariantMap> objects,
                           int threads)
  : engine_(engine)
  , image_(std::move(image))
  , objects_(std::move(objects))
  , threads_(threads)
{}

QSize RenderedRows::size() const
{
    return image_.size();
}

int RenderedRows::dots_per_meter_x() const
{
    return image_.dotsPerMeterX();
}

int RenderedRows::dots_per_meter_y() const
{
    return image_.dotsPerMeterY();
}

bool RenderedRows::deliver(const BandSink &sink) const
{
    return ImageRows(engine_.draw_all_objects(image_, objects_), BAND_ROWS).deliver(sink);
}

} // namespace orvane
