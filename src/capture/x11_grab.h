#pragma once
// Screen pixels read straight from the X server in two steps: the requests go out at once,
// the pixels are waited for later. The server answers a client's requests in the order they
// were sent, so whatever the program asks for in between (mapping its own window again)
// happens after the shot, while the picture is still on its way.

#include <QImage>
#include <QRect>

#include <memory>
#include <vector>

namespace orvane {

class X11ScreenRead
{
public:
    // One request per rectangle of root-window pixels. Null when the program does not run on
    // X11 or the server's pixels are not 32-bit little-endian RGB of depth 24 (then Qt's own
    // grab has to convert them).
    static std::unique_ptr<X11ScreenRead> request(const std::vector<QRect> &rects);
    ~X11ScreenRead();
    X11ScreenRead(const X11ScreenRead &) = delete;
    X11ScreenRead &operator=(const X11ScreenRead &) = delete;

    // Waits for the pixels: one RGB32 image per rectangle, sharing the server's answer
    // (nothing copied); a null image where the server refused. Once only.
    std::vector<QImage> take();

private:
    X11ScreenRead() = default;
    struct Request;
    std::vector<Request> m_requests;
};

} // namespace orvane
