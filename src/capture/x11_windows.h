#pragma once
// What the X11 server knows about top-level windows: the active one and the stacking order,
// each as the rectangle a user sees as the window (the window manager's frame, without the
// invisible shadow margins that client-side decorations draw around themselves).
// Everything is in root-window pixels, the same device pixels the desktop grab has.

#include <QRect>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvane {

struct FrameExtents
{
    int left = 0, right = 0, top = 0, bottom = 0;
};

// The visible window: the client rectangle grown by the manager's frame and shrunk by the
// client's own shadow margins.
QRect visible_window_rect(const QRect &client, const FrameExtents &frame, const FrameExtents &gtk);

// True when the program talks to an X11 server (the xcb platform).
bool x11_available();

// The active window (_NET_ACTIVE_WINDOW) unless it is one of `ignored`; absent without a
// window manager that names one, or when the window is not mapped.
std::optional<QRect> x11_active_window_rect(const std::vector<std::uint32_t> &ignored = {});

// Mapped top-level windows, topmost first, without `ignored`.
std::vector<QRect> x11_window_rects(const std::vector<std::uint32_t> &ignored = {});

} // namespace orvane
