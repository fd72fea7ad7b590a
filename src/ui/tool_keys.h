#pragma once
// Single-key tool shortcuts: while the canvas has the keyboard focus, a letter picks its tool
// in the panel's tool palette (T text, P arrow, ...). The tool entries' tooltips name them.

#include <QKeySequence>

#include <vector>

class QWidget;

namespace orvane {

class SidebarWidget;

struct ToolKey
{
    const char *tool;
    Qt::Key key;
};
const std::vector<ToolKey> &tool_keys();

// The key of a tool value ("arrow" -> P), or an empty sequence.
QKeySequence tool_key(const QString &tool);

// Sets the tooltips of the palette's entries and lets `canvas` switch tools by key.
void install_tool_keys(SidebarWidget &sidebar, QWidget *canvas);

} // namespace orvane
