#pragma once
// A row of colour swatches beside the panel's colour button: eight common colours and the
// last three other colours the user chose, so a colour is one click away.

#include <QString>
#include <QStringList>
#include <QWidget>

class QGridLayout;
class QToolButton;

namespace orvane {

class ColorSwatches : public QWidget
{
    Q_OBJECT
public:
    explicit ColorSwatches(QWidget *parent = nullptr);

    // The eight fixed colours, as #rrggbb.
    static const QStringList &common_colors();
    // Keeps a chosen colour among the recent ones unless it is a common one; newest first,
    // at most three.
    void remember(const QString &color);
    const QStringList &recent_colors() const { return m_recent; }
    // The swatch buttons, common ones first (tests).
    QList<QToolButton *> swatches() const { return m_buttons; }

signals:
    void chosen(const QString &color);

private:
    void rebuild();

    QGridLayout *m_grid = nullptr;
    QStringList m_recent;
    QList<QToolButton *> m_buttons;
};

} // namespace orvane
