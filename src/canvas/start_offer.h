#pragma once
// What the empty canvas offers: "Bild öffnen" and "Bildschirm aufnehmen" as buttons under the
// drop hint, and the painted "+" frame, which opens the file dialog when clicked. Shown only
// while there is no image.

#include <QRectF>
#include <QWidget>

class QPushButton;

namespace orvane {

class ProjectState;

// The "+" frame of the empty canvas in viewport coordinates.
QRectF start_plus_rect(const QRectF &viewport_rect);

class StartOffer : public QWidget
{
    Q_OBJECT
public:
    // Lives on `viewport`, follows its size and the state's image.
    StartOffer(ProjectState &state, QWidget *viewport);

    QPushButton *open_button = nullptr;
    // Carries the toolbar's capture menu once the window hands it over.
    QPushButton *capture_button = nullptr;

signals:
    void open_requested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void refresh();

    ProjectState &m_state;
    QWidget *m_viewport;
};

} // namespace orvane
