/*
 * Asks the X server, one blocking round trip at a time, where windows are and turns the answers
 * into the rectangles a user sees. Both public queries start from a property of the root window,
 * drop the ignored ids and pass the others to window_rect(), which combines position, size and the
 * two kinds of frame margin. Windows can vanish between two calls, so a missing reply counts as an
 * absent window or property rather than an error.
 */
#include "capture/x11_windows.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace orvane {

namespace {

// xcb replies come from malloc, so the default delete would be wrong for them.
struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t root_window(xcb_connection_t *c)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    return it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The 1 asks for existing atoms alone: a name nobody has registered gives XCB_ATOM_NONE, and then
// no window can have that property.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    Reply<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A CARDINAL or WINDOW list property; empty when absent.
std::vector<std::uint32_t> property_values(xcb_connection_t *c,
                                           xcb_window_t window,
                                           const char *name,
                                           xcb_atom_t type)
{
    const xcb_atom_t a = atom(c, name);
    if (a == XCB_ATOM_NONE)
        return {};
    // The limit counts 32-bit units, so at most 4096 values come back.
    Reply<xcb_get_property_reply_t> r(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, a, type, 0, 4096), nullptr));
    // On a type mismatch the server still replies, with the real type and no data.
    if (!r || r->format != 32 || r->type != type)
        return {};
    const auto *data = static_cast<const std::uint32_t *>(xcb_get_property_value(r.get()));
    const int count = xcb_get_property_value_length(r.get()) / 4;
    // Copied out, as `data` points into the reply that `r` frees on return.
    return { data, data + count };
}

FrameExtents extents(xcb_connection_t *c, xcb_window_t window, const char *name)
{
    const std::vector<std::uint32_t> v = property_values(c, window, name, XCB_ATOM_CARDINAL);
    if (v.size() < 4)
        return {};
    // Absurd values would turn the window inside out; a property is anyone's to set.
    const auto clamp = [](std::uint32_t x) { return int(std::min<std::uint32_t>(x, 4096)); };
    // Left, right, top, bottom: the order both properties use and FrameExtents declares.
    return { clamp(v[0]), clamp(v[1]), clamp(v[2]), clamp(v[3]) };
}

// Viewable means that the window and all its ancestors are mapped; input-only windows have no
// pixels to show.
bool is_viewable(xcb_connection_t *c, xcb_window_t window)
{
    Reply<xcb_get_window_attributes_reply_t> a(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE &&
           a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
}

std::optional<QRect> window_rect(xcb_connection_t *c, xcb_window_t root, xcb_window_t window)
{
    if (window == XCB_WINDOW_NONE || !is_viewable(c, window))
        return std::nullopt;
    Reply<xcb_get_geometry_reply_t> g(
      xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    // Geometry is relative to the parent, which under a reparenting manager is the frame, so the
    // window's origin is translated to the root.
    Reply<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(
      c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr));
    if (!g || !t)
        return std::nullopt;
    const QRect client(t->dst_x, t->dst_y, g->width, g->height);
    const QRect visible = visible_window_rect(
      client, extents(c, window, "_NET_FRAME_EXTENTS"), extents(c, window, "_GTK_FRAME_EXTENTS"));
    if (visible.isEmpty())
        return std::nullopt;
    return visible;
}

bool ignored_window(const std::vector<std::uint32_t> &ignored, xcb_window_t w)
{
    return std::find(ignored.begin(), ignored.end(), w) != ignored.end();
}

} // namespace

// A client at (100, 100) of 800 x 600 with a frame of 2 left, right and below and 30 on top gives
// (98, 70) of 804 x 632. Shadow margins larger than the client give an empty rectangle, which
// window_rect() drops.
QRect visible_window_rect(const QRect &client, const FrameExtents &frame, const FrameExtents &gtk)
{
    if (client.isEmpty())
        return {};
    // Corner points: right() and bottom() are the last pixels inside.
    return QRect(QPoint(client.left() - frame.left + gtk.left, client.top() - frame.top + gtk.top),
                 QPoint(client.right() + frame.right - gtk.right,
                        client.bottom() + frame.bottom - gtk.bottom));
}

bool x11_available()
{
    return connection() != nullptr;
}

std::optional<QRect> x11_active_window_rect(const std::vector<std::uint32_t> &ignored)
{
    xcb_connection_t *c = connection();
    if (!c)
        return std::nullopt;
    const xcb_window_t root = root_window(c);
    const std::vector<std::uint32_t> active =
      property_values(c, root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    // An ignored active window gives no answer rather than the next one down; id 0, for no active
    // window, is caught in window_rect().
    if (active.empty() || ignored_window(ignored, active.front()))
        return std::nullopt;
    return window_rect(c, root, active.front());
}

std::vector<QRect> x11_window_rects(const std::vector<std::uint32_t> &ignored)
{
    std::vector<QRect> rects;
    xcb_connection_t *c = connection();
    if (!c)
        return rects;
    const xcb_window_t root = root_window(c);
    // The manager's list holds the clients themselves, bottom to top; without a manager the
    // root's children are the top-level windows.
    std::vector<std::uint32_t> stack =
      property_values(c, root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
    if (stack.empty()) {
        Reply<xcb_query_tree_reply_t> tree(
          xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
        if (tree) {
            const xcb_window_t *children = xcb_query_tree_children(tree.get());
            stack.assign(children, children + xcb_query_tree_children_length(tree.get()));
        }
    }
    // Both sources run bottom to top, while callers get the topmost first.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (ignored_window(ignored, *it))
            continue;
        if (const std::optional<QRect> r = window_rect(c, root, *it))
            rects.push_back(*r);
    }
    return rects;
}

} // namespace orvane
