#pragma once
// "Rahmen": the dialog that sets the document's frame (padding, background, rounded corners,
// shadow). The canvas shows every change at once; OK keeps them as one history step, Cancel
// gives back the frame the document had.

#include "model/frame_style.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class QSpinBox;

namespace orvane {

class ProjectState;

class FrameDialog : public QDialog
{
    Q_OBJECT

public:
    FrameDialog(ProjectState &state, QWidget *parent = nullptr);

    // The style the controls show.
    FrameStyle style() const;
    void set_style(const FrameStyle &style);

    QComboBox *preset_box = nullptr;
    QCheckBox *enabled_box = nullptr;
    QSpinBox *padding_box = nullptr;
    QComboBox *background_box = nullptr;
    QPushButton *color_button = nullptr;
    QPushButton *color2_button = nullptr;
    QSpinBox *angle_box = nullptr;
    QSpinBox *radius_box = nullptr;
    QSpinBox *blur_box = nullptr;
    QSpinBox *dx_box = nullptr;
    QSpinBox *dy_box = nullptr;
    QSpinBox *opacity_box = nullptr;
    QPushButton *shadow_color_button = nullptr;

    void done(int result) override;

    // The user's last confirmed frame, if any (kept in the settings).
    static std::optional<FrameStyle> last_style();

private:
    void preview();
    void choose_color(QPushButton *button);
    void apply_preset(int index);

    ProjectState &m_state;
    FrameStyle m_before;
    bool m_updating = false;
};

// Adds "Rahmen …" (Ctrl+Shift+R) at the end of the menu; the shortcut works anywhere in `window`.
void install_frame_command(QMenu *menu, QWidget *window, ProjectState &state);

} // namespace orvane
