#pragma once
// The document.json text of a project: deterministic, so that saving an opened project
// again gives the same bytes.

#include "model/frame_style.h"
#include "model/image_history.h"
#include "model/models.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <vector>

namespace orvane {

// `geometry` says how the current image derives from the member's picture. Raises
// ProjectError for a field value the format cannot hold (a non-finite number).
QByteArray document_json(const std::vector<ObjectPtr> &objects,
                         int next_step_number,
                         const QString &image_member,
                         const ImageGeometry &geometry,
                         const FrameStyle &frame = {});
// The same for a member that is the current image itself, `image_size` pixels.
QByteArray document_json(const std::vector<ObjectPtr> &objects,
                         int next_step_number,
                         const QString &image_member,
                         QSize image_size,
                         const FrameStyle &frame = {});

} // namespace orvane
