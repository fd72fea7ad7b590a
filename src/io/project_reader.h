#pragma once
// The validating reader of document.json: every value is hostile until its type and range
// are checked; any fault raises ProjectError with the reason.

#include "model/frame_style.h"
#include "model/models.h"

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

namespace orvane {

// What document.json says, checked.
struct ProjectDocument
{
    QString image_file;        // "image.jpg" or "image.png"
    QSize image_size;          // of the current image
    int quarter_turns = 0;     // clockwise turns of the member's picture, 0 to 3
    std::optional<QRect> crop; // the current image in the turned picture; none: all of it
    int next_step_number = 1;
    std::vector<ObjectPtr> objects;
    FrameStyle frame;
};

ProjectDocument parse_document(const QByteArray &text);

} // namespace orvane
