#pragma once
// Single-key tool shortcuts: while the canvas has the keyboard focus, a letter picks its tool
// in the panel's tool palette (T text, P arrow, ...): the key is part of each tool's row in
// tool_entries(). The tool entries' tooltips name them.

#include <QKeySequence>

#include <functional>

class QWidget;

namespace orvane {

class SidebarWidget;

// The key of a tool value, from its row in tool_entries() ("arrow" -> P), or an empty
// sequence.
QKeySequence tool_key(const QString &tool);

// Sets the tooltips of the palette's entries and lets `canvas` switch tools by key while
// `keys_free` says so (not while a text is typed on the canvas).
void install_tool_keys(SidebarWidget &sidebar, QWidget *canvas, std::function<bool()> keys_free);

} // namespace orvane
