#pragma once
// What a screen capture asks for and what it gives back, shared by the portal client, the
// X11 grab and the window that turns a shot into a document.

#include <QDateTime>
#include <QImage>
#include <QMetaType>
#include <QString>

#include <optional>

namespace orvane {

enum class CaptureMode
{
    Screen, // every screen, the whole virtual desktop
    Window, // the active window
    Region  // a rectangle the user picks
};

// "screen", "window" or "region" (the command line's and the toolbar's names).
std::optional<CaptureMode> capture_mode_from_name(const QString &name);
QString capture_mode_name(CaptureMode mode);

struct CaptureOutcome
{
    enum class Status
    {
        Taken,
        Cancelled, // the user said no: nothing to report
        Failed
    };
    Status status = Status::Failed;
    // Device pixels, as the screen shows them.
    QImage image;
    // German text for the failure box.
    QString error;
    // A region was asked for but the desktop gave the whole screen: the editor should offer
    // cropping.
    bool needs_crop = false;

    static CaptureOutcome taken(QImage image, bool needs_crop = false);
    static CaptureOutcome cancelled();
    static CaptureOutcome failed(QString error);
};

// The document name of a shot taken at `when`: "Bildschirmfoto 2026-12-21 07-02-11.png".
QString screenshot_name(const QDateTime &when);

// Longest delay the command line takes.
inline constexpr int MAX_CAPTURE_DELAY = 3600;

} // namespace orvane

Q_DECLARE_METATYPE(orvane::CaptureOutcome)
