/*
 * Edits the document's frame by trying it out on the document itself. A change to the controls
 * ends in preview(), which gathers them into a FrameStyle with style(), writes it to the project
 * state and wakes the listeners, so the state holds an unconfirmed frame while the dialog is open.
 * OK and Cancel both pass through done(), which puts the frame saved in m_before back first and
 * only then records the chosen one or drops it. A confirmed, visible frame is also kept in the
 * settings and offered as a fifth preset next time.
 */
#include "ui/frame_dialog.h"

#include "model/project_state.h"
#include "ui/dialog_fields.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>

namespace orvane {

namespace {

constexpr const char *COLOR_PROPERTY = "frame_color";
constexpr const char *LAST_STYLE_KEY = "frame/last";
// Index of the remembered style in preset_box, right after the built-in presets 0 to 3; another
// built-in preset would move it.
constexpr int LAST_PRESET = 4;

// The button itself stores its colour name, as a dynamic property; style() reads it back from
// there.
QString color_of(const QPushButton *button)
{
    return button->property(COLOR_PROPERTY).toString();
}

// Sets the stored name and the visible colour together, so the button shows what style() returns.
// No signal tells the dialog about it, so the callers run preview() afterwards.
void show_color(QPushButton *button, const QString &color)
{
    button->setProperty(COLOR_PROPERTY, color);
    show_button_color(button, QColor(color));
}

} // namespace

// m_before has to be copied before the body runs: set_style() below already writes the shown style
// into the state through preview().
FrameDialog::FrameDialog(ProjectState &state, QWidget *parent)
  : QDialog(parent)
  , m_state(state)
  , m_before(state.frame)
{
    setWindowTitle(tr("Rahmen"));
    auto *form = new QFormLayout(this);

    preset_box = new QComboBox(this);
    preset_box->addItems({ tr("Keiner"), tr("Hell"), tr("Dunkel"), tr("Verlauf") });
    if (last_style())
        preset_box->addItem(tr("Zuletzt verwendet"));
    form->addRow(tr("Vorlage"), preset_box);

    enabled_box = new QCheckBox(tr("Rahmen anzeigen"), this);
    form->addRow(QString(), enabled_box);
    padding_box = number_box(this, 0, FrameStyle::MAX_PADDING, 0, tr(" px"));
    form->addRow(tr("Abstand"), padding_box);
    background_box = new QComboBox(this);
    // The order must follow the values of FrameBackground, because style() casts the index to it
    // and set_style() casts it back.
    background_box->addItems({ tr("Farbe"), tr("Verlauf"), tr("Transparent") });
    form->addRow(tr("Hintergrund"), background_box);
    color_button = new QPushButton(this);
    form->addRow(tr("Farbe"), color_button);
    color2_button = new QPushButton(this);
    form->addRow(tr("Zweite Farbe"), color2_button);
    angle_box = number_box(this, 0, 359, 0, tr(" °"));
    angle_box->setWrapping(true);
    form->addRow(tr("Winkel"), angle_box);
    radius_box = number_box(this, 0, FrameStyle::MAX_RADIUS, 0, tr(" px"));
    form->addRow(tr("Eckenradius"), radius_box);
    blur_box = number_box(this, 0, FrameStyle::MAX_BLUR, 0, tr(" px"));
    form->addRow(tr("Schatten: Unschärfe"), blur_box);
    dx_box = number_box(this, -FrameStyle::MAX_OFFSET, FrameStyle::MAX_OFFSET, 0, tr(" px"));
    form->addRow(tr("Schatten: Versatz X"), dx_box);
    dy_box = number_box(this, -FrameStyle::MAX_OFFSET, FrameStyle::MAX_OFFSET, 0, tr(" px"));
    form->addRow(tr("Schatten: Versatz Y"), dy_box);
    opacity_box = number_box(this, 0, 100, 0, tr(" %"));
    form->addRow(tr("Schatten: Deckkraft"), opacity_box);
    shadow_color_button = new QPushButton(this);
    form->addRow(tr("Schattenfarbe"), shadow_color_button);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Abbrechen"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // A document without a frame starts from the light preset, so ticking the box shows one.
    FrameStyle shown = m_before;
    if (!shown.enabled) {
        shown = FrameStyle::preset(1);
        // Keeps the box unticked, so that merely opening the dialog adds no frame.
        shown.enabled = false;
    }
    set_style(shown);

    // activated fires only for a choice by the user, also when the same entry is picked again, so
    // a preset can be reapplied after its values were edited.
    connect(preset_box, &QComboBox::activated, this, &FrameDialog::apply_preset);
    connect(enabled_box, &QCheckBox::toggled, this, &FrameDialog::preview);
    connect(background_box, &QComboBox::currentIndexChanged, this, &FrameDialog::preview);
    for (QSpinBox *box :
         { padding_box, angle_box, radius_box, blur_box, dx_box, dy_box, opacity_box })
        connect(box, &QSpinBox::valueChanged, this, &FrameDialog::preview);
    for (QPushButton *button : { color_button, color2_button, shadow_color_button })
        connect(button, &QPushButton::clicked, this, [this, button] { choose_color(button); });
}

FrameStyle FrameDialog::style() const
{
    FrameStyle s;
    s.enabled = enabled_box->isChecked();
    s.padding = padding_box->value();
    s.background = FrameBackground(background_box->currentIndex());
    s.color = color_of(color_button);
    s.color2 = color_of(color2_button);
    s.angle = angle_box->value();
    s.radius = radius_box->value();
    s.shadow_blur = blur_box->value();
    s.shadow_dx = dx_box->value();
    s.shadow_dy = dy_box->value();
    s.shadow_opacity = opacity_box->value();
    s.shadow_color = color_of(shadow_color_button);
    return s;
}

// Fills the controls and previews once at the end. Without m_updating, each setter that changes a
// value would run preview() and publish a mix of old and new values. The spin boxes clamp to their
// ranges, so a value outside them comes back changed from style().
void FrameDialog::set_style(const FrameStyle &s)
{
    m_updating = true;
    enabled_box->setChecked(s.enabled);
    padding_box->setValue(s.padding);
    background_box->setCurrentIndex(int(s.background));
    show_color(color_button, s.color);
    show_color(color2_button, s.color2);
    angle_box->setValue(s.angle);
    radius_box->setValue(s.radius);
    blur_box->setValue(s.shadow_blur);
    dx_box->setValue(s.shadow_dx);
    dy_box->setValue(s.shadow_dy);
    opacity_box->setValue(s.shadow_opacity);
    show_color(shadow_color_button, s.shadow_color);
    m_updating = false;
    preview();
}

void FrameDialog::apply_preset(int index)
{
    if (index == LAST_PRESET) {
        // Read afresh from the settings; if nothing usable is found, the controls stay as they
        // are.
        if (const auto last = last_style())
            set_style(*last);
        return;
    }
    set_style(FrameStyle::preset(index));
}

void FrameDialog::choose_color(QPushButton *button)
{
    const QColor chosen =
      QColorDialog::getColor(QColor(color_of(button)), this, tr("Farbe wählen"));
    // The picker returns an invalid colour when it is cancelled.
    if (!chosen.isValid())
        return;
    show_color(button, chosen.name());
    preview();
}

void FrameDialog::preview()
{
    if (m_updating)
        return;
    // Controls the chosen background does not use are greyed out but keep their values, so going
    // from gradient to plain colour and back loses nothing.
    const bool gradient = background_box->currentIndex() == int(FrameBackground::Gradient);
    color2_button->setEnabled(gradient);
    angle_box->setEnabled(gradient);
    color_button->setEnabled(background_box->currentIndex() != int(FrameBackground::Transparent));
    // Shown at once, recorded only when the dialog is confirmed.
    m_state.frame = style();
    m_state.notify_listeners();
}

void FrameDialog::done(int result)
{
    const FrameStyle chosen = style();
    // The old frame goes back before set_frame(), which must start from the document's own frame
    // and not from the preview.
    m_state.frame = m_before;
    if (result == QDialog::Accepted) {
        // The listeners last saw the preview, so when set_frame() returns false they are notified
        // here.
        if (!m_state.set_frame(chosen))
            m_state.notify_listeners();
        // Confirming with the box unticked leaves the remembered style as it was.
        if (chosen.enabled)
            QSettings().setValue(QLatin1String(LAST_STYLE_KEY), chosen.to_map());
    } else {
        m_state.notify_listeners();
    }
    QDialog::done(result);
}

std::optional<FrameStyle> FrameDialog::last_style()
{
    // A stored value that from_map() rejects with an exception counts as none, so a bad setting
    // costs the fifth preset but does not stop the dialog from opening.
    const QVariant stored = QSettings().value(QLatin1String(LAST_STYLE_KEY));
    if (!stored.isValid())
        return std::nullopt;
    try {
        return FrameStyle::from_map(stored.toMap());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

void install_frame_command(QMenu *menu, QWidget *window, ProjectState &state)
{
    auto *action = new QAction(FrameDialog::tr("Rahmen …"), window);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    menu->addSeparator();
    menu->addAction(action);
    action->setEnabled(state.has_image());
    // The listener may outlive the action, so it holds a QPointer, which turns null when the
    // action is deleted. The state is held by reference and must outlive the window.
    state.register_listener([guard = QPointer<QAction>(action), &state] {
        if (guard)
            guard->setEnabled(state.has_image());
    });
    QObject::connect(action, &QAction::triggered, window, [window, &state] {
        if (!state.has_image())
            return;
        FrameDialog dialog(state, window);
        dialog.exec();
    });
}

} // namespace orvane
