#pragma once
// The small window that counts down a capture delay: "Aufnahme in 3 s", with Esc or its
// button to cancel. It stays out of the picture: it hides itself before the shot.

#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace orvane {

class CountdownWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CountdownWidget(QWidget *parent = nullptr);

    void start(int seconds);
    int remaining() const { return m_remaining; }
    QPushButton *cancel_button() const { return m_cancel; }

signals:
    void elapsed();
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void tick();
    void show_remaining();
    void cancel();

    QLabel *m_label = nullptr;
    QPushButton *m_cancel = nullptr;
    QTimer m_timer;
    int m_remaining = 0;
};

} // namespace orvane
