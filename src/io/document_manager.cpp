/*
 * Moves pictures and projects between the document and image files, project files, PDF pages and
 * the clipboard, and asks about unsaved changes before a document is replaced. A command checks
 * that there is something to work on, asks its dialogs, then runs the work inside run_guarded(),
 * which turns an exception into text for an error box. Heavy work goes to run_in_background() with
 * copies of the image, field maps and frame taken on the calling thread. An image save streams
 * rendered rows into the encoder unless a frame or an injected renderer needs the whole picture.
 * save() and save_image() both end in save_project() for a project path, and only that step marks
 * the document clean. open_path() replaces the document without asking, so ask_to_save_changes()
 * has to come first, as in open_image().
 */
#include "io/document_manager.h"

#include "canvas/picture_item.h"
#include "io/background_task.h"
#include "io/document_work.h"
#include "io/image_writer.h"
#include "io/pdf_export.h"
#include "io/project_file.h"
#include "model/image_load.h"
#include "render/export_painting.h"
#include "render/frame.h"
#include "render/render_engine.h"
#include "render/rendered_rows.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextEdit>

#include <new>
#include <optional>

namespace orvane {

namespace {

// Dialog filters as (name, patterns) pairs: only the names are translated, when a dialog opens,
// so that filter_ending reads the patterns in every language.
struct FilterEntry
{
    // Source text that serves as the lookup key at run time; QT_TRANSLATE_NOOP only marks it for
    // extraction and leaves it unchanged.
    const char *name;
    // Patterns separated by spaces. filter_ending() takes the first one as the default ending, so
    // their order matters in the save filters.
    const char *patterns;
};
constexpr FilterEntry OPEN_FILTER[] = {
    { QT_TRANSLATE_NOOP("orvane::DocumentManager", "Bilder und Projekte"),
      "*.jpg *.jpeg *.png *.orvane" },
    { QT_TRANSLATE_NOOP("orvane::DocumentManager", "Alle Dateien"), "*.*" },
};
// The first entry is also the fallback: with_default_ending() turns to it when the dialog reports
// no usable filter, so "plan" then becomes "plan.jpg". Reordering the entries changes that
// default.
constexpr FilterEntry SAVE_FILTER[] = {
    { QT_TRANSLATE_NOOP("orvane::DocumentManager", "JPEG Bild"), "*.jpg" },
    { QT_TRANSLATE_NOOP("orvane::DocumentManager", "PNG Bild"), "*.png" },
    { QT_TRANSLATE_NOOP("orvane::DocumentManager", "Orvane-Projekt"), "*.orvane" },
};
constexpr FilterEntry PDF_FILTER[] = {
    { QT_TRANSLATE_NOOP("orvane::DocumentManager", "PDF Dokument"), "*.pdf" },
};
// Only marked for translation here; paste_image_from_clipboard() translates it when it names the
// pasted document.
const char *const CLIPBOARD_NAME = QT_TRANSLATE_NOOP("orvane::DocumentManager", "Zwischenablage");

// Taking the array by reference lets the compiler deduce N, so a filter can gain entries without a
// count to keep in step.
template<std::size_t N>
QString filter_text(const FilterEntry (&entries)[N])
{
    QStringList parts;
    // The context given to translate() must equal the one in the QT_TRANSLATE_NOOP marks, or the
    // lookup finds nothing and the German source text is shown in every language.
    for (const FilterEntry &e : entries)
        parts << QStringLiteral("%1 (%2)").arg(
          QCoreApplication::translate("orvane::DocumentManager", e.name),
          QLatin1String(e.patterns));
    // Qt separates filters with two semicolons; untranslated, SAVE_FILTER gives "JPEG Bild
    // (*.jpg);;PNG Bild (*.png);;Orvane-Projekt (*.orvane)". with_default_ending() splits at the
    // same separator.
    return parts.join(QStringLiteral(";;"));
}

// Shared by the std::bad_alloc handler and by the checks for null images, so that both signs of
// exhausted memory read the same to the user.
QString out_of_memory_text()
{
    return QCoreApplication::translate(
      "orvane::DocumentManager", "Für das Bild ist nicht genügend Arbeitsspeicher vorhanden.");
}

// Runs `work` and returns the description of whatever it raised, or nothing.
template<class Work>
std::optional<QString> run_guarded(Work &&work)
{
    // The first matching handler wins. std::bad_alloc derives from std::exception, so its handler
    // must stand before the general one, or the user would see the library's bare what() text.
    try {
        work();
        // Success is an empty optional, not an empty string: an exception without any text still
        // counts as a failure for the callers.
        return std::nullopt;
    } catch (const DocumentError &e) {
        return e.message();
    } catch (const std::bad_alloc &) {
        return out_of_memory_text();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QCoreApplication::translate("orvane::DocumentManager", "Unbekannter Fehler.");
    }
}

QByteArray encode_png(const QImage &image)
{
    QByteArray bytes;
    // The buffer writes straight into `bytes` and keeps a pointer to it, so `bytes` must be
    // declared first and outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // These bytes are decoded again at once and never stored: uncompressed (zlib level 0) is
    // about six times faster than the default level on a large photo.
    writer.setQuality(100);
    // A refused write is raised as DocumentError, so the run_guarded() around the paste and copy
    // commands shows the writer's own reason.
    if (!writer.write(image))
        throw DocumentError(
          QCoreApplication::translate("orvane::DocumentManager",
                                      "Das Bild konnte nicht als PNG kodiert werden: %1")
            .arg(writer.errorString()));
    return bytes;
}

} // namespace

QString filter_ending(const QString &filter)
{
    // Captures from the dot up to a space, semicolon, bracket or star. "(*.jpg *.jpeg)" gives
    // ".jpg", while "*.*" gives nothing because a star may not follow the dot. Being static, the
    // expression is compiled once.
    static const QRegularExpression pattern(QStringLiteral("\\*(\\.[^\\s;)*]+)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString with_default_ending(const QString &path,
                            const QString &selected_filter,
                            const QString &all_filters)
{
    // An empty path means a cancelled dialog and must stay empty for the callers' checks. An
    // ending the user typed wins over the filter: "plan.png" stays as it is even with the JPEG
    // filter selected.
    if (path.isEmpty() || file_ending(path))
        return path;
    // "plan" with "PNG Bild (*.png)" selected becomes "plan.png". If the selected filter is empty
    // or names no ending, the first filter of the whole list decides.
    QString ending = filter_ending(selected_filter);
    if (ending.isEmpty())
        ending = filter_ending(all_filters.section(QStringLiteral(";;"), 0, 0));
    return path + ending;
}

bool is_text_entry_widget(const QWidget *widget)
{
    // qobject_cast gives null for a null pointer, so a window without a focused widget counts as
    // no text entry.
    return qobject_cast<const QLineEdit *>(widget) ||
           qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QTextEdit *>(widget);
}

// Passes no dialogs on, which makes the main constructor create the Qt ones, and leaves the
// renderer empty.
DocumentManager::DocumentManager(ProjectState &state, DocumentHost &main_window)
  : DocumentManager(state, main_window, {})
{}

// Both `state` and `main_window` are kept as references, also by the callback that suggests a file
// name, so they must outlive the manager. That callback reads the paths each time it is called and
// therefore follows later saves.
DocumentManager::DocumentManager(ProjectState &state,
                                 DocumentHost &main_window,
                                 std::unique_ptr<DocumentDialogs> dialogs,
                                 Renderer renderer)
  : state(state)
  , main_window(main_window)
  , dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtDocumentDialogs>([&state] {
      // The name last saved to, so a save after "Speichern unter" never
      // suggests the older project.
      return state.project_path ? state.project_path : state.image_path;
  }))
  , renderer_(std::move(renderer))
{
    // The constructor parameter main_window hides the member of the same name, and the lambda
    // captures only `this`; hence the explicit this->main_window. The parent widget is looked up
    // when the question is asked, not when the manager is built.
    ask_save_question = [this](const QString &text) {
        QMessageBox box(
          QMessageBox::Question,
          QCoreApplication::translate("orvane::DocumentManager", "Änderungen speichern?"),
          text,
          QMessageBox::NoButton,
          this->main_window.dialog_parent());
        // The box owns its buttons, so the pointers are good for the comparisons below as long as
        // `box` exists.
        QPushButton *yes = box.addButton(
          QCoreApplication::translate("orvane::DocumentManager", "Ja"), QMessageBox::YesRole);
        QPushButton *no = box.addButton(
          QCoreApplication::translate("orvane::DocumentManager", "Nein"), QMessageBox::NoRole);
        box.addButton(QCoreApplication::translate("orvane::DocumentManager", "Abbrechen"),
                      QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        box.exec();
        if (box.clickedButton() == yes)
            return SaveAnswer::Save;
        if (box.clickedButton() == no)
            return SaveAnswer::Discard;
        // Whatever is neither "Ja" nor "Nein", such as closing the box with Escape, ends here, so
        // an unclear answer never discards changes.
        return SaveAnswer::Cancel;
    };
    ask_picture_question = [this] { return ask_picture_use(this->main_window.dialog_parent()); };
}

DocumentManager::~DocumentManager() = default;

QString DocumentManager::replace_question_text()
{
    return QCoreApplication::translate(
      "orvane::DocumentManager",
      "Du hast ungespeicherte Änderungen am Bild. Möchtest du diese "
      "speichern, bevor ein anderes Bild geladen wird?");
}

bool DocumentManager::ask_to_save_changes()
{
    return ask_to_save_changes(replace_question_text());
}

bool DocumentManager::ask_to_save_changes(const QString &question_text)
{
    // A clean document goes on at once, without a dialog.
    if (!state.is_dirty)
        return true;
    switch (ask_save_question(question_text)) {
        // save() returns false when the user cancels its file dialog or the write fails; passing
        // that on stops the caller from replacing a document that was not kept.
        case SaveAnswer::Save:
            // A written picture counts as the user's choice of what to keep, although only a
            // project makes the document clean.
            return save();
        case SaveAnswer::Discard:
            return true;
        case SaveAnswer::Cancel:
            break;
    }
    return false;
}

void DocumentManager::show(MessageKind kind, const QString &title, const QString &text)
{
    dialogs_->show_message(main_window.dialog_parent(), kind, title, text);
}

// The two-argument arg() fills both places in one pass, so a file name that itself contains "%1"
// is shown unchanged. An empty path stands for a success without a file, as after copying.
void DocumentManager::report_success(const QString &title, const QString &text, const QString &path)
{
    if (!show_status) {
        show(MessageKind::Information, title, text);
        return;
    }
    // "Gespeichert: plan.orvane"; without a file the message itself.
    show_status(QCoreApplication::translate("orvane::DocumentManager", "%1: %2")
                  .arg(title, path.isEmpty() ? text : QFileInfo(path).fileName()));
}

// Turns the objects into plain value maps on the calling thread, so that a worker reads these and
// not the live objects. List order is kept, since it is the drawing order; null entries are
// skipped, so the result can be shorter than state.objects.
QList<QVariantMap> DocumentManager::field_maps() const
{
    QList<QVariantMap> maps;
    maps.reserve(qsizetype(state.objects.size()));
    for (const ObjectPtr &object : state.objects) {
        if (object)
            maps.append(object->to_field_map());
    }
    return maps;
}

void DocumentManager::write_rendered(const QImage &image,
                                     const QList<QVariantMap> &objects,
                                     const FrameStyle &frame,
                                     const QString &path) const
{
    const RenderEngine engine([this](int size) { return main_window.get_font(size); });
    // A frame or an injected renderer works on the complete picture, so this branch holds the
    // whole rendered image in memory. The plain case falls through to the banded path at the end.
    if (renderer_ || frame.enabled) {
        // The whole image is about to be read, so all its rows are asked for up front: for 4000
        // rows the callback gets 4000. The banded path hands the callback to RenderedRows instead.
        if (image_rows_arriving)
            image_rows_arriving(image.height());
        const QImage rendered =
          renderer_ ? renderer_(image, objects) : engine.draw_all_objects(image, objects);
        // A null image here stands for a failed allocation; going on would hand an empty picture
        // to the frame or the encoder.
        if (rendered.isNull())
            throw DocumentError(out_of_memory_text());
        // Reached only with an injected renderer, since without a frame nothing else enters this
        // branch.
        if (!frame.enabled) {
            write_image_file(ImageRows(rendered), path);
            return;
        }
        // JPEG has no alpha channel: a transparent frame becomes white there.
        FrameStyle style = frame;
        // A path without an ending gives an empty optional, which compares unequal to ".png", so
        // the frame turns white there as well. Only the local copy of the style changes; the
        // document's frame stays transparent.
        const std::optional<QString> ending = file_ending(path);
        if (style.is_transparent() && ending != QLatin1String(".png")) {
            style.background = FrameBackground::Color;
            style.color = QStringLiteral("#ffffff");
        }
        QImage framed;
        // Running out of memory while framing gets the same text as a null rendering above.
        try {
            framed = apply_frame(rendered, style);
        } catch (const std::bad_alloc &) {
            throw DocumentError(out_of_memory_text());
        }
        write_image_file(framed, path);
        return;
    }
    // Rendering runs band by band while the encoder takes the rows.
    write_image_file(RenderedRows(engine, image, objects, 0, image_rows_arriving), path);
}

QImage DocumentManager::render_preview() const
{
    // Both cases need the finished picture first, so render_copy() makes it and the preview is
    // reduced from that.
    if (renderer_ || state.frame.enabled)
        return project_preview(render_copy());
    // Averaged down band by band while the renderer makes them: the flattened picture of a
    // large photo would cost as much memory as the photo again.
    return run_in_background(
      main_window.dialog_parent(),
      QCoreApplication::translate("orvane::DocumentManager", "Bild wird berechnet …"),
      [this, image = state.original_image, maps = field_maps()] {
          const RenderEngine engine([this](int size) { return main_window.get_font(size); });
          return project_preview(RenderedRows(engine, image, maps));
      });
}

QImage DocumentManager::render_copy() const
{
    // Taken before the worker starts, because field_maps() walks the document's own object list.
    const QList<QVariantMap> maps = field_maps();
    // The renderer draws into its own copy on a worker; the document's image stays
    // untouched, and the copies handed over share nothing the GUI thread changes.
    const QImage image = state.original_image;
    const QImage rendered = run_in_background(
      main_window.dialog_parent(),
      QCoreApplication::translate("orvane::DocumentManager", "Bild wird berechnet …"),
      [this, image, maps, frame = state.frame] {
          QImage result;
          if (renderer_) {
              result = renderer_(image, maps);
          } else {
              // A new engine for every output, with the window's font.
              const RenderEngine engine([this](int size) { return main_window.get_font(size); });
              result = engine.draw_all_objects(image, maps);
          }
          // A failed allocation leaves the worker as a null image, the same sign a failed
          // rendering gives; the single check after run_in_background() then raises the error for
          // both. A null result skips apply_frame().
          try {
              return result.isNull() ? result : apply_frame(result, frame);
          } catch (const std::bad_alloc &) {
              return QImage();
          }
      });
    // Qt gives a null image when an allocation fails.
    if (rendered.isNull())
        throw DocumentError(out_of_memory_text());
    return rendered;
}

void DocumentManager::open_image()
{
    // Asked before the file dialog, so a user who cancels here is not made to pick a file first.
    // Answering "Nein" changes nothing yet; the document is replaced only in open_path().
    if (!ask_to_save_changes())
        return;
    const QString path = dialogs_->get_open_file_name(
      main_window.dialog_parent(),
      QCoreApplication::translate("orvane::DocumentManager", "Bild öffnen"),
      filter_text(OPEN_FILTER));
    if (path.isEmpty())
        return;
    open_path(path);
}

// Does not ask about unsaved changes; callers do that first. When reading the file throws, the
// current document stays, because the state receives the result only after the reading has
// succeeded.
bool DocumentManager::open_path(const QString &path)
{
    const auto error = run_guarded(
      [&] { load_document_file_in_background(state, main_window.dialog_parent(), path); });
    if (error) {
        show(MessageKind::Critical,
             QCoreApplication::translate("orvane::DocumentManager", "Fehler beim Laden"),
             load_error_text(path, *error));
        return false;
    }
    // Told only after a successful load, so a file that failed to open is not announced.
    if (on_document_file)
        on_document_file(path);
    return true;
}

QString load_error_text(const QString &path, const QString &error)
{
    // Decided by the path alone, so a damaged project still gets the project text.
    if (is_project_path(path))
        return QCoreApplication::translate(
                 "orvane::DocumentManager",
                 "Das Projekt konnte nicht geöffnet werden.\n\nDetails: %1")
          .arg(error);
    return QCoreApplication::translate(
             "orvane::DocumentManager",
             "Das Bild konnte nicht geladen werden. Möglicherweise ist das "
             "Dateiformat nicht unterstützt oder die Datei ist beschädigt.\n\n"
             "Details: %1")
      .arg(error);
}

bool DocumentManager::save_project(const QString &path)
{
    const auto error = run_guarded([&] {
        // The preview is an argument and is therefore rendered before the save begins: if
        // rendering fails, the file at `path` has not been touched.
        save_project_in_background(state, main_window.dialog_parent(), path, render_preview());
    });
    if (error) {
        show(
          MessageKind::Critical,
          QCoreApplication::translate("orvane::DocumentManager", "Fehler beim Speichern"),
          QCoreApplication::translate("orvane::DocumentManager",
                                      "Das Projekt konnte nicht gespeichert werden.\n\nDetails: %1")
            .arg(*error));
        return false;
    }
    // Only a project holds the markups, so only saving one makes the document clean.
    state.project_path = path;
    // Reached only after the file was written. A failed save returns above and keeps both the old
    // project path and the unsaved mark, so the question about changes still appears. From now on
    // save() writes to this path without a dialog.
    state.mark_saved();
    if (on_document_file)
        on_document_file(path);
    report_success(QCoreApplication::translate("orvane::DocumentManager", "Gespeichert"),
                   QCoreApplication::translate("orvane::DocumentManager",
                                               "Projekt wurde erfolgreich gespeichert."),
                   path);
    return true;
}

bool DocumentManager::save()
{
    // A document that is a project is saved where it lives; only images ask for a file.
    if (state.has_image() && state.project_path && is_project_path(*state.project_path))
        return save_project(*state.project_path);
    // Also taken without an image: save_image() then shows the warning and returns false.
    return save_image();
}

bool DocumentManager::save_image()
{
    if (!state.has_image()) {
        show(MessageKind::Warning,
             QCoreApplication::translate("orvane::DocumentManager", "Hinweis"),
             QCoreApplication::translate("orvane::DocumentManager",
                                         "Es gibt kein Bild zum Speichern."));
        return false;
    }
    const auto save_failed = [this](const QString &error) {
        show(MessageKind::Critical,
             QCoreApplication::translate("orvane::DocumentManager", "Fehler beim Speichern"),
             QCoreApplication::translate("orvane::DocumentManager",
                                         "Das Bild konnte nicht gespeichert werden.\n\nDetails: %1")
               .arg(error));
    };

    // Rendered once the path is known, band by band into the encoder, so the whole marked-up
    // copy never has to exist.
    const SaveFileChoice choice = dialogs_->get_save_file_name(
      main_window.dialog_parent(),
      QCoreApplication::translate("orvane::DocumentManager", "Bild speichern unter"),
      filter_text(SAVE_FILTER));
    // Cancelling counts as not saved, which makes ask_to_save_changes() keep the current document.
    if (choice.path.isEmpty())
        return false;
    const QString path =
      with_default_ending(choice.path, choice.selected_filter, filter_text(SAVE_FILTER));

    // Checked after the ending was added, so "plan" with the project filter becomes "plan.orvane"
    // and is saved as a project. Typing that ending under another filter leads here too.
    if (is_project_path(path))
        return save_project(path);

    // The captures are initialised on this thread before the worker starts, so the worker has its
    // own image handle, field maps and frame. An exception from write_rendered() comes back
    // through run_in_background() and ends as text in write_error.
    const auto write_error = run_guarded([&] {
        run_in_background(
          main_window.dialog_parent(),
          QCoreApplication::translate("orvane::DocumentManager", "Bild wird gespeichert …"),
          std::function<void()>(
            [this, image = state.original_image, maps = field_maps(), frame = state.frame, path] {
                write_rendered(image, maps, frame, path);
            }));
    });
    if (const auto error = write_error) {
        save_failed(*error);
        return false;
    }
    // The picture holds the markups flattened: they cannot be edited from it again, so the
    // document stays unsaved.
    report_success(
      QCoreApplication::translate("orvane::DocumentManager", "Gespeichert"),
      QCoreApplication::translate("orvane::DocumentManager", "Bild wurde erfolgreich gespeichert."),
      path);
    // True although the document is still marked as changed; ask_to_save_changes() takes this as
    // permission to go on.
    return true;
}

void DocumentManager::save_pdf()
{
    if (!state.has_image()) {
        show(MessageKind::Warning,
             QCoreApplication::translate("orvane::DocumentManager", "Hinweis"),
             QCoreApplication::translate("orvane::DocumentManager",
                                         "Es gibt kein Bild zum Exportieren."));
        return;
    }
    const SaveFileChoice choice = dialogs_->get_save_file_name(
      main_window.dialog_parent(),
      QCoreApplication::translate("orvane::DocumentManager", "PDF speichern unter"),
      filter_text(PDF_FILTER));
    if (choice.path.isEmpty())
        return;
    const QString path =
      with_default_ending(choice.path, choice.selected_filter, filter_text(PDF_FILTER));

    // The selection is cleared for the export, so both the leading object and the whole group are
    // remembered first; select_objects() needs the two to bring it back.
    const ObjectPtr remembered = state.selected_object;
    const std::vector<ObjectPtr> remembered_group = state.selected_objects();
    // border_hidden tells whether there is anything to undo, border_was_visible what to go back
    // to. A border that was already invisible must not appear after the export.
    bool border_hidden = false;
    bool border_was_visible = false;
    const auto restore_border = [&] {
        if (!border_hidden)
            return;
        // The item is asked for again instead of kept as a pointer, and nothing happens if the
        // window has none by then.
        if (QGraphicsItem *border = main_window.border_item())
            border->setVisible(border_was_visible);
        // Makes a second call do nothing. That happens when the export succeeds but restoring the
        // selection throws, and the error path below runs restore_border() again.
        border_hidden = false;
    };

    const auto error = run_guarded([&] {
        // No item may paint handles or a selection frame into the page.
        state.select_object(nullptr);
        // Hidden after the selection was cleared, and its visibility read before hide(), which
        // would otherwise always yield false.
        if (QGraphicsItem *border = main_window.border_item()) {
            border_was_visible = border->isVisible();
            border->hide();
            border_hidden = true;
        }
        QGraphicsScene *scene = main_window.scene();
        // Thrown after the selection and border were already changed; the error path below puts
        // both back.
        if (!scene)
            throw DocumentError(QCoreApplication::translate(
              "orvane::DocumentManager", "Die Zeichenfläche ist nicht verfügbar."));
        PdfPicture picture;
        // Without a picture item in the scene, no image is prepared and the PdfPicture goes to the
        // writer without one.
        picture.item = main_window.picture_item();
        if (picture.item)
            picture.image = pdf_image_for(state.original_image,
                                          picture_markups(state),
                                          state.image_file,
                                          !state.image_is_cropped);
        write_scene_pdf(path,
                        *scene,
                        state.frame.framed_size(state.original_image.size()),
                        picture,
                        main_window.dialog_parent());
        // Restored inside the guard, so a failure here is reported like one of the export itself.
        restore_border();
        state.select_objects(remembered_group, remembered);
    });

    if (!error) {
        report_success(QCoreApplication::translate("orvane::DocumentManager", "Gespeichert"),
                       QCoreApplication::translate(
                         "orvane::DocumentManager",
                         "PDF wurde erfolgreich als echtes Vektor-Dokument gespeichert."),
                       path);
        // Like an image file, the PDF cannot be edited again: the document stays unsaved.
        return;
    }
    // Each step has its own guard, so a failing border does not keep the selection from being
    // restored. Their errors are dropped on purpose of the order here: the box below shows the
    // export error that came first.
    run_guarded(restore_border);
    run_guarded([&] { state.select_objects(remembered_group, remembered); });
    show(MessageKind::Critical,
         QCoreApplication::translate("orvane::DocumentManager", "Fehler"),
         QCoreApplication::translate("orvane::DocumentManager",
                                     "PDF konnte nicht gespeichert werden:\n%1")
           .arg(*error));
}

void DocumentManager::paste_image_from_clipboard()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard->mimeData();
    if (!data || !data->hasImage()) {
        show(MessageKind::Information,
             QCoreApplication::translate("orvane::DocumentManager", "Hinweis"),
             QCoreApplication::translate("orvane::DocumentManager",
                                         "Kein Bild in der Zwischenablage vorhanden."));
        return;
    }
    // With no document open there is nothing to insert into, so the picture becomes the new
    // document without this question.
    if (state.has_image()) {
        switch (ask_picture_question()) {
            case PictureAnswer::Insert:
                insert_picture(clipboard_picture_bytes(*data));
                return;
            case PictureAnswer::Cancel:
                return;
            case PictureAnswer::NewDocument:
                // Leaves the switch and continues below, where the clipboard picture replaces the
                // document.
                break;
        }
    }
    // Fetched before the question about changes: if the clipboard gives no usable picture, the
    // user is not asked to save for nothing, and the pixels are held here while that dialog is
    // open.
    const QImage image = clipboard->image();
    if (image.isNull())
        return;
    if (!ask_to_save_changes())
        return;
    const auto error = run_guarded([&] {
        // Through PNG in memory, as a file would be: the same decoding and alpha handling.
        const QImage decoded = run_in_background(
          main_window.dialog_parent(),
          QCoreApplication::translate("orvane::DocumentManager", "Bild wird eingefügt …"),
          [image] { return decode_image_data(encode_png(image)); });
        // Runs only once the decoding has succeeded, so a failed paste leaves the current document
        // in place. The translated clipboard name is passed where a file would give its path.
        state.load_image_from_memory(
          decoded, QCoreApplication::translate("orvane::DocumentManager", CLIPBOARD_NAME));
    });
    if (error) {
        show(MessageKind::Critical,
             QCoreApplication::translate("orvane::DocumentManager", "Fehler"),
             QCoreApplication::translate(
               "orvane::DocumentManager",
               "Bild konnte nicht aus der Zwischenablage geladen werden:\n%1")
               .arg(*error));
    }
}

void DocumentManager::copy_image_to_clipboard_from_shortcut()
{
    // Ctrl+C in a text field copies text, never the image.
    if (is_text_entry_widget(main_window.focus_widget()))
        return;
    copy_image_to_clipboard();
}

void DocumentManager::copy_image_to_clipboard()
{
    if (!state.has_image()) {
        show(MessageKind::Warning,
             QCoreApplication::translate("orvane::DocumentManager", "Hinweis"),
             QCoreApplication::translate("orvane::DocumentManager",
                                         "Es gibt kein Bild zum Kopieren."));
        return;
    }
    const auto error = run_guarded([&] {
        // render_copy() runs its own background task and throws when memory runs out; the PNG step
        // that follows is a second task working on the finished picture.
        const QImage rendered = render_copy();
        const QImage image = run_in_background(
          main_window.dialog_parent(),
          QCoreApplication::translate("orvane::DocumentManager", "Bild wird kopiert …"),
          [rendered] { return QImage::fromData(encode_png(rendered), "PNG"); });
        // QImage::fromData() reports failure with a null image and does not throw, so it is
        // checked here before the clipboard is touched.
        if (image.isNull())
            throw DocumentError(out_of_memory_text());
        // Set on this thread, since Qt's clipboard belongs to the GUI thread, and as the last
        // step, so a failure before it keeps the old clipboard content.
        QGuiApplication::clipboard()->setImage(image);
    });
    if (error) {
        show(
          MessageKind::Critical,
          QCoreApplication::translate("orvane::DocumentManager", "Fehler"),
          QCoreApplication::translate("orvane::DocumentManager",
                                      "Bild konnte nicht in die Zwischenablage kopiert werden:\n%1")
            .arg(*error));
        return;
    }
    // No file is involved, so the path is empty and the status bar shows the message text after
    // the title.
    report_success(
      QCoreApplication::translate("orvane::DocumentManager", "Kopiert"),
      QCoreApplication::translate("orvane::DocumentManager",
                                  "Das bearbeitete Bild wurde in die Zwischenablage kopiert."),
      QString());
}

} // namespace orvane
