#pragma once
// The validating reader of document.json: every value is hostile until its type and range
// are checked; any fault raises ProjectError with the reason.

#include "model/frame_style.h"
#include "model/models.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <vector>

namespace orvane {

// What document.json says, checked.
struct ProjectDocument
{
    QString image_file; // "image.jpg" or "image.png"
    QSize image_size;
    int next_step_number = 1;
    std::vector<ObjectPtr> objects;
    FrameStyle frame;
};

ProjectDocument parse_document(const QByteArray &text);

} // namespace orvane
