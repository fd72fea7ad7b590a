#pragma once
// Small pieces the picture dialogs share: a number box with its unit, and a colour button
// that shows its colour.

#include <QColor>
#include <QPushButton>
#include <QSpinBox>

namespace orvane {

inline QSpinBox *number_box(QWidget *parent, int low, int high, int value, const QString &suffix)
{
    auto *box = new QSpinBox(parent);
    box->setRange(low, high);
    box->setValue(value);
    box->setSuffix(suffix);
    return box;
}

// The colour as the button's face and name, in black or white text to stay readable.
inline void show_button_color(QPushButton *button, const QColor &color)
{
    button->setText(color.name());
    button->setStyleSheet(
      QStringLiteral("QPushButton { background-color: %1; color: %2; }")
        .arg(color.name(),
             color.lightness() > 128 ? QStringLiteral("#000000") : QStringLiteral("#ffffff")));
}

} // namespace orvane
