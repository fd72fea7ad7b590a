#pragma once
// What the window remembers between runs: its geometry and state. The file dialogs keep their
// folders themselves (io/dialog_memory).

class QMainWindow;

namespace orvane {

// Restores the saved geometry and state; without any, sizes the window to fit its screen.
void restore_window_settings(QMainWindow &window);
void save_window_settings(const QMainWindow &window);

} // namespace orvane
