/*
 * Reads rectangles of the root window as raw server pixels and wraps them as QImages without
 * converting them. request() first checks that the pixel layout matches QImage's and that each
 * rectangle lies on the screen, then queues one read per rectangle and flushes; take() later
 * collects the replies in that order. Each Request's `pending` flag says whether its reply is
 * still owed, so the destructor discards just what take() has not collected.
 */
#include "capture/x11_grab.h"

#include "codec/parallel.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace orvane {

// The connection is borrowed from Qt, so a read must be taken or destroyed while the application
// still lives.
struct X11ScreenRead::Request
{
    QRect rect;
    xcb_connection_t *connection = nullptr;
    xcb_get_image_cookie_t cookie{};
    bool pending = true;
};

namespace {

// The server's pixels as QImage::Format_RGB32 has them, byte for byte.
bool server_pixels_are_rgb32(xcb_connection_t *c, const xcb_screen_t &screen)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    if (screen.root_depth != 24 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    bool thirty_two = false;
    // Depth 24 may also be packed into three bytes; take() counts on four per pixel and rows of
    // exactly width * 4 bytes.
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == 24)
            thirty_two = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
    if (!thirty_two)
        return false;
    // The masks tell the channel order: a server with red and blue swapped passes the tests above
    // but would give wrong colours.
    for (auto d = xcb_screen_allowed_depths_iterator(&screen); d.rem; xcb_depth_next(&d)) {
        if (d.data->depth != 24)
            continue;
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen.root_visual)
                return v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00 &&
                       v.data->blue_mask == 0xff;
    }
    return false;
}

// Gets the reply's start, not the pixel pointer, which lies inside the same malloc block and can't
// be freed itself.
void free_reply(void *reply)
{
    std::free(reply);
}

// The server leaves the padding byte of a 24-bit pixel at 0, while Format_RGB32 means
// 0xffRRGGBB: scaled drawing reads that byte as alpha and would paint the shot transparent.
void make_opaque(uint32_t *pixels, int width, int height)
{
    for_row_slices(height, worker_threads(), [&](int first, int last) {
        uint32_t *p = pixels + qsizetype(first) * width;
        uint32_t *const end = pixels + qsizetype(last) * width;
        for (; p != end; ++p)
            *p |= 0xff000000u;
    });
}

} // namespace

std::unique_ptr<X11ScreenRead> X11ScreenRead::request(const std::vector<QRect> &rects)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c || rects.empty())
        return nullptr;
    const xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(c));
    if (!roots.rem || !server_pixels_are_rgb32(c, *roots.data))
        return nullptr;
    const QRect root(0, 0, roots.data->width_in_pixels, roots.data->height_in_pixels);
    std::unique_ptr<X11ScreenRead> read(new X11ScreenRead);
    for (const QRect &r : rects) {
        // One rectangle off the screen fails the whole request; `read` then discards those already
        // queued. On a root 1920 wide, x 1900 with width 20 passes and x 1901 does not.
        if (r.isEmpty() || !root.contains(r))
            return nullptr;
        Request q;
        q.rect = r;
        q.connection = c;
        q.cookie = xcb_get_image(c,
                                 XCB_IMAGE_FORMAT_Z_PIXMAP,
                                 roots.data->root,
                                 int16_t(r.x()),
                                 int16_t(r.y()),
                                 uint16_t(r.width()),
                                 uint16_t(r.height()),
                                 ~0u);
        read->m_requests.push_back(q);
    }
    // Sent now: the server starts on the pixels while the program goes on.
    xcb_flush(c);
    return read;
}

X11ScreenRead::~X11ScreenRead()
{
    for (Request &q : m_requests)
        if (q.pending)
            xcb_discard_reply(q.connection, q.cookie.sequence);
}

std::vector<QImage> X11ScreenRead::take()
{
    std::vector<QImage> images;
    for (Request &q : m_requests) {
        if (!q.pending) {
            images.emplace_back();
            continue;
        }
        // Cleared before the wait, as fetching the reply uses up the cookie even on an error and
        // the destructor must not discard it again.
        q.pending = false;
        xcb_generic_error_t *error = nullptr;
        xcb_get_image_reply_t *reply = xcb_get_image_reply(q.connection, q.cookie, &error);
        std::free(error);
        const int w = q.rect.width(), h = q.rect.height();
        // A 100 x 50 rectangle needs 20000 bytes; with a shorter answer make_opaque() would write
        // past its end.
        if (!reply || reply->depth != 24 ||
            xcb_get_image_data_length(reply) < qsizetype(w) * h * 4) {
            std::free(reply);
            images.emplace_back();
            continue;
        }
        uint8_t *data = xcb_get_image_data(reply);
        make_opaque(reinterpret_cast<uint32_t *>(data), w, h);
        images.emplace_back(data, w, h, w * 4, QImage::Format_RGB32, free_reply, reply);
    }
    return images;
}

} // namespace orvane
