// Marks a canvas scene while it is painted for export. Editing aids (a blur region's outline,
// the crop frame and its darkened surround) belong on the screen only and leave the page
// out, as the selection handles do. The canvas items ask; the export sets the mark.
#pragma once

#include <QObject>
#include <QVariant>

namespace orvane {

inline constexpr const char *EXPORT_PAINTING_PROPERTY = "orvane_export_painting";

inline bool is_export_painting(const QObject *scene)
{
    return scene && scene->property(EXPORT_PAINTING_PROPERTY).toBool();
}

// Sets the mark for its lifetime.
class ExportPainting
{
public:
    explicit ExportPainting(QObject *scene)
      : scene_(scene)
    {
        if (scene_)
            scene_->setProperty(EXPORT_PAINTING_PROPERTY, true);
    }
    ~ExportPainting()
    {
        if (scene_)
            scene_->setProperty(EXPORT_PAINTING_PROPERTY, QVariant());
    }
    ExportPainting(const ExportPainting &) = delete;
    ExportPainting &operator=(const ExportPainting &) = delete;

private:
    QObject *scene_;
};

} // namespace orvane
