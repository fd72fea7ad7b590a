/*
 * Shows colour buttons in rows of six, the fixed colours first and the remembered ones after them.
 * A click only emits chosen; remembering is a separate call to remember, which updates m_recent
 * and has rebuild replace all the buttons.
 */
#include "ui/color_swatches.h"

#include <QColor>
#include <QCoreApplication>
#include <QGridLayout>
#include <QToolButton>

namespace orvane {

namespace {

constexpr int RECENT_COUNT = 3;
constexpr int PER_ROW = 6;
constexpr int SWATCH_SIZE = 18;

} // namespace

ColorSwatches::ColorSwatches(QWidget *parent)
  : QWidget(parent)
{
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(3);
    rebuild();
}

const QStringList &ColorSwatches::common_colors()
{
    // Written in lower case because remember compares them with QColor::name, which returns
    // lower-case hex digits.
    static const QStringList colors = { QStringLiteral("#ff0000"), QStringLiteral("#ff8c00"),
                                        QStringLiteral("#ffd700"), QStringLiteral("#00a000"),
                                        QStringLiteral("#0066ff"), QStringLiteral("#8e44ad"),
                                        QStringLiteral("#000000"), QStringLiteral("#ffffff") };
    return colors;
}

void ColorSwatches::remember(const QString &color)
{
    // Brings different spellings to one form, so "red" and "#F00" both become "#ff0000" and are
    // recognised as a common colour.
    const QString name = QColor(color).name(QColor::HexRgb);
    if (common_colors().contains(name))
        return;
    // Removing the colour first moves a repeated choice to the front instead of listing it twice:
    // choosing C again turns A, B, C into C, A, B.
    m_recent.removeAll(name);
    m_recent.prepend(name);
    while (m_recent.size() > RECENT_COUNT)
        m_recent.removeLast();
    rebuild();
}

void ColorSwatches::rebuild()
{
    // Later: the swatch that was clicked is still in its signal.
    for (QToolButton *button : std::as_const(m_buttons)) {
        m_grid->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    m_buttons.clear();
    const QStringList colors = common_colors() + m_recent;
    for (const QString &color : colors) {
        auto *button = new QToolButton(this);
        button->setFixedSize(SWATCH_SIZE, SWATCH_SIZE);
        button->setCursor(Qt::PointingHandCursor);
        button->setToolTip(color);
        button->setAccessibleName(
          QCoreApplication::translate("orvane::SidebarWidget", "Farbe %1").arg(color));
        button->setStyleSheet(
          QStringLiteral("QToolButton { background-color: %1; border: 1px solid #3d3d4a;"
                         " border-radius: 3px; }"
                         " QToolButton:hover { border: 1px solid #007acc; }")
            .arg(color));
        connect(button, &QToolButton::clicked, this, [this, color] { emit chosen(color); });
        // The number of buttons so far is the next free cell: after the eight common colours, i =
        // 8 puts the first recent one in row 1, column 2.
        const int i = int(m_buttons.size());
        m_grid->addWidget(button, i / PER_ROW, i % PER_ROW);
        m_buttons.append(button);
    }
}

} // namespace orvane
