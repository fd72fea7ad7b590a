#pragma once
// Drawing the frame of a finished picture: the padded background (colour or gradient), the
// picture's soft shadow and its rounded corners. The canvas and every raster output take
// their pixels from here, so they agree to the pixel.

#include "model/frame_style.h"

#include <QImage>
#include <QRect>

#include <vector>

namespace orvane {

// The background and shadow of a framed picture, in the framed result's coordinates (the
// picture's top-left pixel at `picture_rect().topLeft()`).
class FrameBackdrop
{
public:
    FrameBackdrop(QSize picture, const FrameStyle &style);

    QSize size() const { return m_size; }
    QRect picture_rect() const { return m_picture; }

    // The backdrop over `area`, premultiplied ARGB32. Quantised with an ordered dither tied to
    // the framed coordinates, so any two areas agree where they overlap (to a level, where
    // rounding of the gradient's steps falls differently).
    QImage pixels(const QRect &area) const;
    // Writes the backdrop of row y, pixels x0 … x0 + n - 1, premultiplied ARGB32.
    void row(int y, int x0, int n, quint32 *out) const;

    // How much of the framed pixel (x, y) the picture's rounded area covers, 0 to 1.
    float picture_coverage(int x, int y) const;
    // The corner radius after clamping to half the picture's short side.
    int corner_radius() const { return m_radius; }

    // The four corner squares of the picture (top-left, top-right, bottom-right, bottom-left),
    // each as the backdrop that shows over the picture there: premultiplied, with the alpha
    // the picture does not cover. Empty without rounded corners.
    std::vector<std::pair<QRect, QImage>> corner_patches() const;

private:
    // The shadow's alpha over row y, pixels x0 … x0 + n - 1; false (and nothing written) when
    // the shadow does not reach them.
    bool shadow_row(int y, int x0, int n, float *alpha) const;
    // Where in the mask's row j the shadow is above zero: [first, last], first > last if
    // nowhere.
    std::vector<std::pair<int, int>> m_mask_reach;

    FrameStyle m_style;
    QSize m_size;
    QRect m_picture;
    int m_radius = 0;
    float m_background[3] = { 0, 0, 0 };
    float m_background2[3] = { 0, 0, 0 };
    float m_shadow[3] = { 0, 0, 0 };
    float m_gradient_dx = 0, m_gradient_dy = 0, m_gradient_base = 0;
    // The blurred shadow mask, at 1 / m_step of the resolution, with a margin of m_margin
    // cells around the framed area.
    std::vector<float> m_mask;
    int m_mask_width = 0, m_mask_height = 0;
    int m_step = 1;
    int m_margin = 0;
};

// The picture set into its frame: RGB888 on an opaque background, RGBA8888 on a transparent
// one; the picture itself when the frame is off. Raises std::bad_alloc when memory runs out.
QImage apply_frame(const QImage &picture, const FrameStyle &style);

} // namespace orvane
