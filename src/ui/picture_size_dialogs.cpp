/*
 * Asks for a new picture size or for margins around the picture and passes the answer to the
 * project state. The dialogs only collect numbers and a colour; the picture changes after exec()
 * returns Accepted, when the menu command calls resize_image() or extend_canvas(). Exceptions from
 * these calls reach the user through the critical callback. In the resize dialog, follow() keeps
 * percent, width and height in step, measured against the size the picture had when the dialog
 * opened.
 */
#include "ui/picture_size_dialogs.h"

#include "model/image_load.h"
#include "model/project_state.h"
#include "ui/dialog_fields.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

#include <cmath>

namespace orvane {

namespace {

// The longest side a size change may give; the pixel cap of opened pictures holds as well.
constexpr int MAX_SIDE = 100'000;
// Limit for each side on its own; left and right together can add twice as much.
constexpr int MAX_MARGIN = 20'000;

// Used by both dialogs. As a free function it has no tr() of its own and borrows that of
// ResizeDialog, so the button texts are translated in that context.
QDialogButtonBox *ok_cancel(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(ResizeDialog::tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(ResizeDialog::tr("Abbrechen"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

ResizeDialog::ResizeDialog(QSize current, QWidget *parent)
  : QDialog(parent)
  , m_current(current)
{
    setWindowTitle(tr("Bildgröße ändern"));
    auto *form = new QFormLayout(this);
    percent_box = number_box(this, 1, 1000, 100, tr(" %"));
    form->addRow(tr("Prozent"), percent_box);
    width_box = number_box(this, 1, MAX_SIDE, current.width(), tr(" px"));
    form->addRow(tr("Breite"), width_box);
    height_box = number_box(this, 1, MAX_SIDE, current.height(), tr(" px"));
    form->addRow(tr("Höhe"), height_box);
    keep_aspect_box = new QCheckBox(tr("Seitenverhältnis beibehalten"), this);
    keep_aspect_box->setChecked(true);
    form->addRow(QString(), keep_aspect_box);
    form->addRow(ok_cancel(this));
    // Connected after the boxes have their starting values, so filling them does not set off
    // follow().
    for (QSpinBox *box : { percent_box, width_box, height_box })
        connect(box, &QSpinBox::valueChanged, this, [this, box] { follow(box); });
    // Ticking the box again recomputes the height from the width; unticking it changes no number.
    connect(keep_aspect_box, &QCheckBox::toggled, this, [this] { follow(width_box); });
}

// Recomputes the other boxes from the one just changed. With a current size of 800 x 600, a width
// of 400 gives f = 0.5, hence height 300 and 50 percent. Both current sides must be nonzero, since
// they are divisors.
void ResizeDialog::follow(QSpinBox *leader)
{
    // setValue() below signals back into this method. Unguarded, a 1000 x 333 picture set to width
    // 500 would get height 167, and that height would in turn push the width to 502.
    if (m_updating)
        return;
    m_updating = true;
    // A side never falls below one pixel: 3 px at 10 percent rounds to 0 and becomes 1.
    const auto round = [](double v) { return std::max(1, int(std::lround(v))); };
    // Percent sets both sides whether or not the aspect box is ticked. It starts from m_current
    // and not from the shown values, so rounding does not build up over several changes.
    if (leader == percent_box) {
        const double f = percent_box->value() / 100.0;
        width_box->setValue(round(m_current.width() * f));
        height_box->setValue(round(m_current.height() * f));
    } else if (keep_aspect_box->isChecked()) {
        const double f = leader == width_box ? double(width_box->value()) / m_current.width()
                                             : double(height_box->value()) / m_current.height();
        (leader == width_box ? height_box : width_box)
          ->setValue(leader == width_box ? round(m_current.height() * f)
                                         : round(m_current.width() * f));
        // For display only, as chosen_size() does not read it; the box clamps factors beyond its
        // range.
        percent_box->setValue(round(f * 100));
    }
    m_updating = false;
}

QSize ResizeDialog::chosen_size() const
{
    return { width_box->value(), height_box->value() };
}

ExtendDialog::ExtendDialog(QWidget *parent)
  : QDialog(parent)
{
    setWindowTitle(tr("Arbeitsfläche erweitern"));
    auto *form = new QFormLayout(this);
    left_box = number_box(this, 0, MAX_MARGIN, 0, tr(" px"));
    form->addRow(tr("Links"), left_box);
    top_box = number_box(this, 0, MAX_MARGIN, 0, tr(" px"));
    form->addRow(tr("Oben"), top_box);
    // The one margin that does not start at 0: confirming the dialog unchanged adds 200 px on the
    // right.
    right_box = number_box(this, 0, MAX_MARGIN, 200, tr(" px"));
    form->addRow(tr("Rechts"), right_box);
    bottom_box = number_box(this, 0, MAX_MARGIN, 0, tr(" px"));
    form->addRow(tr("Unten"), bottom_box);
    color_button = new QPushButton(this);
    form->addRow(tr("Farbe"), color_button);
    // Needs color_button to exist already, as it paints m_color on it.
    show_color();
    connect(color_button, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(m_color, this, tr("Farbe wählen"));
        if (chosen.isValid()) {
            m_color = chosen;
            show_color();
        }
    });
    form->addRow(ok_cancel(this));
}

void ExtendDialog::show_color()
{
    show_button_color(color_button, m_color);
}

QMargins ExtendDialog::chosen_margins() const
{
    // QMargins takes left, top, right, bottom, the same order as the rows of the form.
    return { left_box->value(), top_box->value(), right_box->value(), bottom_box->value() };
}

void install_picture_size_commands(QMenu *menu,
                                   QWidget *window,
                                   ProjectState &state,
                                   const std::function<void(const QString &)> &critical)
{
    auto *resize = new QAction(ResizeDialog::tr("Bildgröße ändern …"), window);
    resize->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I));
    auto *extend = new QAction(ResizeDialog::tr("Arbeitsfläche erweitern …"), window);
    extend->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E));
    for (QAction *action : { resize, extend }) {
        action->setShortcutContext(Qt::WindowShortcut);
        action->setEnabled(state.has_image());
        window->addAction(action);
        menu->addAction(action);
    }
    // The QPointers turn null if the actions are deleted before the state drops this listener.
    state.register_listener([a = QPointer<QAction>(resize), b = QPointer<QAction>(extend), &state] {
        for (QAction *action : { a.data(), b.data() })
            if (action)
                action->setEnabled(state.has_image());
    });
    // Qt does not support exceptions leaving a slot, so they end here as a message. The callback
    // is captured by copy because the connections live on after this function returns.
    const auto guarded = [critical](const std::function<void()> &work) {
        try {
            work();
        } catch (const std::exception &e) {
            critical(QString::fromUtf8(e.what()));
        }
    };
    QObject::connect(resize, &QAction::triggered, window, [window, &state, guarded] {
        if (!state.has_image())
            return;
        // The size is taken at each opening, so percentages refer to the picture as it is then,
        // after any earlier resize.
        ResizeDialog dialog(state.original_image.size(), window);
        if (dialog.exec() == QDialog::Accepted)
            guarded([&] { state.resize_image(dialog.chosen_size()); });
    });
    QObject::connect(extend, &QAction::triggered, window, [window, &state, guarded] {
        if (!state.has_image())
            return;
        ExtendDialog dialog(window);
        if (dialog.exec() == QDialog::Accepted)
            guarded([&] { state.extend_canvas(dialog.chosen_margins(), dialog.chosen_color()); });
    });
}

} // namespace orvane
