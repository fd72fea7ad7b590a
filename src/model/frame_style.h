#pragma once
// The frame around a finished picture: the picture, its markups already on it, gets rounded
// corners and a soft shadow and is set onto a padded background. Part of the document, so the
// canvas, every output and the project show the same.

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariantMap>

namespace orvane {

enum class FrameBackground
{
    Color,
    Gradient,
    Transparent,
};

struct FrameStyle
{
    bool enabled = false;
    int padding = 64;
    FrameBackground background = FrameBackground::Color;
    QString color = QStringLiteral("#e9ecf2");
    QString color2 = QStringLiteral("#8fa3c8"); // the gradient's end
    int angle = 135;                            // of the gradient, degrees clockwise from right
    int radius = 12;
    int shadow_blur = 24;
    int shadow_dx = 0;
    int shadow_dy = 10;
    int shadow_opacity = 35; // percent
    QString shadow_color = QStringLiteral("#000000");

    // Limits the reader and the dialog share.
    static constexpr int MAX_PADDING = 2000;
    static constexpr int MAX_RADIUS = 1000;
    static constexpr int MAX_BLUR = 200;
    static constexpr int MAX_OFFSET = 500;

    bool operator==(const FrameStyle &other) const = default;

    // The size of the framed result for a picture of `picture` pixels; the picture itself
    // when the frame is off.
    QSize framed_size(QSize picture) const;
    // Where the picture's top-left pixel lies in the framed result.
    QPoint picture_offset() const;
    // Whether the output has an alpha channel.
    bool is_transparent() const { return enabled && background == FrameBackground::Transparent; }

    // The field-map form of the project file.
    QVariantMap to_map() const;
    // Raises DocumentError naming the first field that is missing, of the wrong type or out of
    // range.
    static FrameStyle from_map(const QVariantMap &map);

    // The presets "Keiner", "Hell", "Dunkel" and "Verlauf", by index 0 to 3.
    static FrameStyle preset(int index);
};

// Whether `text` is a colour in the "#rrggbb" form frames use.
bool is_frame_color(const QString &text);

} // namespace orvane
