#pragma once
// "Bildgröße ändern" and "Arbeitsfläche erweitern": the two dialogs that change the picture's
// size, by scaling it with its markups or by adding margins around it. Each confirmed change
// is one history step.

#include <QColor>
#include <QDialog>
#include <QMargins>
#include <QSize>

#include <functional>

class QCheckBox;
class QMenu;
class QPushButton;
class QSpinBox;

namespace orvane {

class ProjectState;

class ResizeDialog : public QDialog
{
    Q_OBJECT

public:
    ResizeDialog(QSize current, QWidget *parent = nullptr);

    QSize chosen_size() const;

    QSpinBox *percent_box = nullptr;
    QSpinBox *width_box = nullptr;
    QSpinBox *height_box = nullptr;
    QCheckBox *keep_aspect_box = nullptr;

private:
    // Keeps the three boxes in step: the one the user changed leads.
    void follow(QSpinBox *leader);

    QSize m_current;
    bool m_updating = false;
};

class ExtendDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ExtendDialog(QWidget *parent = nullptr);

    QMargins chosen_margins() const;
    QColor chosen_color() const { return m_color; }

    QSpinBox *left_box = nullptr;
    QSpinBox *top_box = nullptr;
    QSpinBox *right_box = nullptr;
    QSpinBox *bottom_box = nullptr;
    QPushButton *color_button = nullptr;

private:
    void show_color();

    QColor m_color = Qt::white;
};

// Adds "Bildgröße ändern …" (Ctrl+Alt+I) and "Arbeitsfläche erweitern …" (Ctrl+Alt+E) at the
// end of the menu; their shortcuts work anywhere in `window`. Failures are shown by `critical`.
void install_picture_size_commands(QMenu *menu,
                                   QWidget *window,
                                   ProjectState &state,
                                   const std::function<void(const QString &)> &critical);

} // namespace orvane
