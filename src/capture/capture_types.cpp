/*
 * Maps capture modes to and from their text names, builds the three kinds of capture outcome and
 * names a shot's document from its time. The two name functions mirror each other, so a new mode
 * has to be added to both.
 */
#include "capture/capture_types.h"

#include <QCoreApplication>

namespace orvane {

// The match is exact and case-sensitive: "Screen" or an empty name gives nullopt, which leaves the
// choice of a default to the caller.
std::optional<CaptureMode> capture_mode_from_name(const QString &name)
{
    if (name == QLatin1String("screen"))
        return CaptureMode::Screen;
    if (name == QLatin1String("window"))
        return CaptureMode::Window;
    if (name == QLatin1String("region"))
        return CaptureMode::Region;
    return std::nullopt;
}

QString capture_mode_name(CaptureMode mode)
{
    switch (mode) {
        case CaptureMode::Screen:
            return QStringLiteral("screen");
        case CaptureMode::Window:
            return QStringLiteral("window");
        case CaptureMode::Region:
            // Region shares the return after the switch.
            break;
    }
    return QStringLiteral("region");
}

CaptureOutcome CaptureOutcome::taken(QImage image, bool needs_crop)
{
    CaptureOutcome o;
    o.status = Status::Taken;
    o.image = std::move(image);
    o.needs_crop = needs_crop;
    return o;
}

CaptureOutcome CaptureOutcome::cancelled()
{
    CaptureOutcome o;
    o.status = Status::Cancelled;
    return o;
}

CaptureOutcome CaptureOutcome::failed(QString error)
{
    CaptureOutcome o;
    o.status = Status::Failed;
    o.error = std::move(error);
    return o;
}

QString screenshot_name(const QDateTime &when)
{
    return QCoreApplication::translate("orvane::ScreenCapture", "Bildschirmfoto %1.png")
      .arg(when.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")));
}

} // namespace orvane
