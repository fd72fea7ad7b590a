/*
 * Runs text recognition on a worker thread and brings the result back to the GUI thread, one job
 * at a time. find_secrets and copy_text both check running(), then hand start() the work for the
 * thread and a follow-up for the GUI; finish_worker joins the thread and runs the follow-up unless
 * the job failed or was cancelled. Findings wait in findings_ and are drawn as proposals until
 * they are accepted, rejected or dropped because the picture changed. The position of a proposal
 * in the overlay and the panel is its index in findings_, so show_findings refreshes all three
 * together.
 */
#include "app/secrets_controller.h"

#include "app/main_window.h"
#include "canvas/graphics_view.h"
#include "canvas/items/crop_item.h"
#include "ui/sidebar.h"
#include "ui/toolbar.h"

#include <QAction>
#include <QClipboard>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>

namespace orvane {

namespace {

ObjectPtr redaction_for(QRect box)
{
    auto redaction = std::make_shared<RedactionObject>();
    // The redaction's corners are edges: the box's last pixel row and column are inside.
    redaction->set_box(CornerRect{ box.left(), box.top(), box.right() + 1, box.bottom() + 1 });
    return redaction;
}

} // namespace

SecretsController::SecretsController(MainWindow &window)
  : QObject(&window)
  , window_(window)
{
    show_warning = [this](const QString &title, const QString &text) {
        QMessageBox::warning(&window_, title, text);
    };
    show_information = [this](const QString &title, const QString &text) {
        QMessageBox::information(&window_, title, text);
    };

    panel = new SecretsPanel;
    window_.sidebar->add_group(panel);
    connect(panel, &SecretsPanel::find_requested, this, &SecretsController::find_secrets);
    connect(panel, &SecretsPanel::copy_text_requested, this, &SecretsController::copy_text);
    connect(panel, &SecretsPanel::accept_requested, this, &SecretsController::accept);
    connect(panel, &SecretsPanel::reject_requested, this, &SecretsController::reject);
    connect(panel, &SecretsPanel::accept_all_requested, this, &SecretsController::accept_all);

    // The menu entries carry the window's shortcut, so it works with the menu closed too.
    QMenu *menu = window_.top_toolbar->menu;
    auto *find = new QAction(tr("Geheimnisse finden"), &window_);
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
    find->setShortcutContext(Qt::WindowShortcut);
    connect(find, &QAction::triggered, this, &SecretsController::find_secrets);
    auto *copy = new QAction(tr("Text kopieren"), &window_);
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    copy->setShortcutContext(Qt::WindowShortcut);
    connect(copy, &QAction::triggered, this, &SecretsController::copy_text);
    window_.addAction(find);
    window_.addAction(copy);
    menu->addSeparator();
    menu->addAction(find);
    menu->addAction(copy);

    // Mouse events of a graphics view arrive at its viewport, so the filter has to sit there and
    // not on the view.
    window_.view->viewport()->installEventFilter(this);
    window_.state.register_listener([this] { on_state_changed(); });
    // Called once by hand so that the panel's visibility and copy button are right before the
    // first state change.
    on_state_changed();
}

// Only a left press that hits a proposal is consumed; other events go on to the canvas as usual.
// The test for empty findings comes first, so overlay() isn't asked to make an item when there is
// nothing to hit.
bool SecretsController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress || findings_.empty())
        return QObject::eventFilter(watched, event);
    const auto *press = static_cast<QMouseEvent *>(event);
    if (press->button() != Qt::LeftButton)
        return false;
    const int index = overlay()->proposal_at(window_.view->mapToScene(press->position().toPoint()));
    if (index < 0)
        return false;
    accept(index);
    return true;
}

SecretProposalsItem *SecretsController::overlay()
{
    // The QPointer turns null when clearing the scene deletes the item. The scene owns the item
    // once it is added, so nothing here deletes it.
    if (!overlay_ || overlay_->scene() != window_.scene()) {
        overlay_ = new SecretProposalsItem;
        window_.scene()->addItem(overlay_);
    }
    return overlay_;
}

SecretsController::~SecretsController()
{
    // The worker uses this object's members, and destroying a thread that was not joined ends the
    // program. Setting the flag first lets the work stop at its next progress report, so the join
    // may wait until then.
    cancel_ = true;
    if (worker_)
        worker_->join();
}

// Must not be called while running() is true: replacing worker_ would destroy a thread that was
// not joined. The image is captured by value, so the worker keeps its own handle while the window
// goes on changing the state.
void SecretsController::start(const QString &label,
                              const QImage &image,
                              Work work,
                              std::function<void()> done)
{
    cancel_ = false;
    failure_.clear();
    done_ = std::move(done);
    progress_ = new QProgressDialog(label, tr("Abbrechen"), 0, 100, &window_);
    progress_->setWindowTitle(tr("Texterkennung"));
    progress_->setWindowModality(Qt::NonModal);
    progress_->setMinimumDuration(300);
    // The dialog must not close or reset itself at 100, since the work may still be going on;
    // finish_worker closes it.
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    connect(progress_, &QProgressDialog::canceled, this, [this] { cancel_ = true; });
    panel->btn_find->setEnabled(false);
    panel->btn_copy_text->setEnabled(false);
    worker_ = std::make_unique<std::thread>([this, image, work = std::move(work)] {
        try {
            work(image, cancel_, [this](double share) {
                // Widgets may only be touched on the GUI thread, so the value is queued there: a
                // share of 0.42 arrives as 42. The dialog may be gone by then, hence the check.
                QMetaObject::invokeMethod(
                  this,
                  [this, share] {
                      if (progress_)
                          progress_->setValue(int(share * 100));
                  },
                  Qt::QueuedConnection);
            });
        } catch (const std::exception &e) {
            // Written without a lock, because the GUI thread reads it only after joining the
            // worker.
            failure_ = QString::fromUtf8(e.what());
        }
        // Queued after success and failure alike, and behind the progress calls already posted.
        QMetaObject::invokeMethod(this, &SecretsController::finish_worker, Qt::QueuedConnection);
    });
}

// Runs on the GUI thread. worker_ is reset before anything else so that running() is false for the
// buttons and the follow-up. A failure is reported even after a cancel; a cancel that comes after
// the work is done still discards its result.
void SecretsController::finish_worker()
{
    worker_->join();
    worker_.reset();
    if (progress_) {
        progress_->disconnect(this); // closing it would report a cancel
        progress_->close();
        progress_->deleteLater();
    }
    panel->btn_find->setEnabled(true);
    panel->btn_copy_text->setEnabled(!text_area().isEmpty());
    // Taken out of the member first, so a follow-up that starts another job does not have its new
    // done_ overwritten.
    const auto done = std::move(done_);
    done_ = nullptr;
    if (!failure_.isEmpty())
        show_warning(tr("Texterkennung"), failure_);
    else if (!cancel_ && done)
        done();
    else
        panel->status->setText(tr("Abgebrochen."));
    // Text copies end here too, so the signal follows them as well as searches.
    emit search_finished();
}

void SecretsController::find_secrets()
{
    if (running())
        return;
    if (!window_.state.has_image()) {
        show_information(tr("Geheimnisse finden"), tr("Es ist kein Bild geöffnet."));
        return;
    }
    if (const QString problem = text_recognition_problem(); !problem.isEmpty()) {
        show_warning(tr("Geheimnisse finden"), problem);
        return;
    }
    const QImage image = window_.state.original_image;
    // Copies of a QImage share the cache key until one is changed, so comparing keys detects a new
    // picture without comparing pixels.
    const qint64 key = image.cacheKey();
    // Shared by the worker, which fills it, and the follow-up, which reads it after the join.
    auto result = std::make_shared<std::vector<SecretFinding>>();
    start(
      tr("Geheimnisse werden gesucht …"),
      image,
      [result](const QImage &picture, std::atomic<bool> &cancel, const auto &progress) {
          ReadOptions options;
          options.progress = [&](double share) {
              progress(share);
              return !cancel;
          };
          *result = find_secrets_in_image(picture, options);
      },
      [this, result, key] {
          // The picture was cropped or turned meanwhile: the boxes no longer fit.
          if (window_.state.original_image.cacheKey() != key) {
              panel->status->setText(tr("Das Bild hat sich geändert; bitte erneut suchen."));
              return;
          }
          // Stored together with the findings, because on_state_changed drops findings whose key
          // differs from the picture's.
          image_key_ = key;
          show_findings(std::move(*result));
      });
}

// Takes the list by value, so callers can pass findings_ itself with std::move. An empty list
// clears the overlay and the panel.
void SecretsController::show_findings(std::vector<SecretFinding> findings)
{
    findings_ = std::move(findings);
    std::vector<SecretProposal> proposals;
    for (const SecretFinding &f : findings_)
        proposals.push_back({ f.box, category_label(f.category) });
    overlay()->set_proposals(proposals);
    panel->set_proposals(proposals);
    const int count = int(findings_.size());
    panel->status->setText(
      count == 0   ? tr("Keine Geheimnisse gefunden.")
      : count == 1 ? tr("1 Vorschlag: ein Klick auf den Rahmen schwärzt ihn.")
                   : tr("%1 Vorschläge: ein Klick auf einen Rahmen schwärzt ihn.").arg(count));
    // Shown even without findings, so that the status text can be read.
    panel->setVisible(true);
}

// Later findings move down by one: after accepting index 0, the former index 1 is 0. An index
// outside the list is ignored.
void SecretsController::accept(int index)
{
    if (index < 0 || size_t(index) >= findings_.size())
        return;
    // Copied before the erase, which destroys the finding. The list is refreshed before the
    // redaction is added, so a listener run by the state already sees it shortened.
    const QRect box = findings_[size_t(index)].box;
    findings_.erase(findings_.begin() + index);
    show_findings(std::move(findings_));
    window_.state.add_object(redaction_for(box));
}

// Drops the proposal without touching the document; a new search may propose it again.
void SecretsController::reject(int index)
{
    if (index < 0 || size_t(index) >= findings_.size())
        return;
    findings_.erase(findings_.begin() + index);
    show_findings(std::move(findings_));
}

void SecretsController::accept_all()
{
    if (findings_.empty())
        return;
    // Built before show_findings empties findings_, then handed to the state in a single call.
    std::vector<ObjectPtr> redactions;
    for (const SecretFinding &f : findings_)
        redactions.push_back(redaction_for(f.box));
    show_findings({});
    window_.state.add_objects(redactions);
}

void SecretsController::on_state_changed()
{
    const ProjectState &state = window_.state;
    // Has to come before the visibility is set below, because show_findings always shows the
    // panel.
    if (!findings_.empty() && state.original_image.cacheKey() != image_key_)
        show_findings({});
    // With a frame to read from, the group offers "Text kopieren" too.
    const bool area = !text_area().isEmpty();
    panel->btn_copy_text->setEnabled(area && !running());
    panel->setVisible(state.current_tool == QLatin1String(RedactionObject::TYPE) ||
                      !findings_.empty() || area);
}

// A selected object with box geometry wins over the crop frame; one without falls through to it.
// Both are clamped to the picture's size, and with neither the rectangle is empty, which callers
// take as "nothing to read".
QRect SecretsController::text_area() const
{
    const ProjectState &state = window_.state;
    if (state.selected_object)
        if (const auto *box = geometry_of<BoxGeometry>(state.selected_object.get()))
            return box->box()
              .clamped(state.original_image.width(), state.original_image.height())
              .to_qrect();
    if (const CropGraphicsItem *crop = window_.view->crop_item())
        return CornerRect::of(crop->x1, crop->y1, crop->x2, crop->y2)
          .clamped(state.original_image.width(), state.original_image.height())
          .to_qrect();
    return {};
}

void SecretsController::copy_text()
{
    if (running() || !window_.state.has_image())
        return;
    // Fixed at the start: changing the selection during the reading does not move the area.
    const QRect area = text_area();
    if (area.isEmpty()) {
        show_information(tr("Text kopieren"),
                         tr("Wählen Sie zuerst ein Rechteck aus oder ziehen Sie mit dem "
                            "Zuschneiden-Werkzeug einen Rahmen um den Text."));
        return;
    }
    if (const QString problem = text_recognition_problem(); !problem.isEmpty()) {
        show_warning(tr("Text kopieren"), problem);
        return;
    }
    auto text = std::make_shared<QString>();
    start(
      tr("Text wird gelesen …"),
      window_.state.original_image,
      [text, area](const QImage &picture, std::atomic<bool> &cancel, const auto &progress) {
          ReadOptions options;
          options.languages = text_languages();
          options.progress = [&](double share) {
              progress(share);
              return !cancel;
          };
          QStringList lines;
          for (const ReadLine &line : read_text(picture, area, options).lines)
              lines << line.text;
          *text = lines.join(QLatin1Char('\n'));
      },
      [this, text] {
          // Leaves the clipboard as it was when nothing was recognised.
          if (text->isEmpty()) {
              show_information(tr("Text kopieren"), tr("Im Bereich wurde kein Text erkannt."));
              return;
          }
          QGuiApplication::clipboard()->setText(*text);
          window_.statusBar()->showMessage(tr("Text in die Zwischenablage kopiert."), 4000);
          emit text_copied(*text);
      });
}

} // namespace orvane
