#pragma once
// Every way an image enters or leaves the application: opening a file, saving as JPEG or
// PNG, exporting a one-page PDF of the canvas scene, and the clipboard in and out.
// Each command is one modal sequence; errors and questions are message boxes, successes go to
// the window's status bar where it has one.

#include "codec/row_source.h"
#include "io/document_host.h"
#include "io/image_writer.h"
#include "io/pdf_export.h"
#include "model/project_state.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class QMimeData;
class QPainter;

namespace orvane {

// The answers of the "Änderungen speichern?" question.
enum class SaveAnswer
{
    Save,
    Discard,
    Cancel
};

// The answers of the question asked when a picture comes in while a document is open.
enum class PictureAnswer
{
    NewDocument,
    Insert,
    Cancel
};

class DocumentManager
{
public:
    // Gives a copy of the image with the objects (field maps, in list order) drawn on it;
    // never changes its argument. May throw.
    using Renderer = std::function<QImage(const QImage &image, const QList<QVariantMap> &objects)>;

    // Uses Qt's dialogs and the raster renderer with the host's font.
    DocumentManager(ProjectState &state, DocumentHost &main_window);
    // `dialogs` and `renderer` replace the modal dialogs and the raster renderer (tests);
    // an empty renderer means the raster renderer with the host's font, which saves render
    // band by band into the encoder.
    DocumentManager(ProjectState &state,
                    DocumentHost &main_window,
                    std::unique_ptr<DocumentDialogs> dialogs,
                    Renderer renderer = {});
    ~DocumentManager();

    DocumentManager(const DocumentManager &) = delete;
    DocumentManager &operator=(const DocumentManager &) = delete;

    // Guard before the document is replaced (open, paste, drop, installer start): with unsaved
    // changes asks "Änderungen speichern?"; "Ja" saves first. True means go on: nothing was
    // unsaved, the save succeeded, or the user chose "Nein".
    bool ask_to_save_changes();
    bool ask_to_save_changes(const QString &question_text);
    // Text of the question when an image is about to replace the current one.
    static QString replace_question_text();

    // Shows the question with "Ja", "Nein" and "Abbrechen"; replaceable (tests).
    std::function<SaveAnswer(const QString &text)> ask_save_question;

    // Shows the question with "Als neues Dokument öffnen", "In das Bild einfügen" and
    // "Abbrechen"; replaceable (tests).
    std::function<PictureAnswer()> ask_picture_question;
    // The part of the image the canvas shows, in image pixels; where an inserted picture is
    // placed. Unset: the whole image.
    std::function<QRectF()> visible_image_area;

    // Places a JPEG or PNG (by its bytes) into the document as a picture object, centred in
    // the visible area and at most its size, selected, as one step. A refused picture is
    // shown in an error box; true when placed.
    bool insert_picture(const QByteArray &bytes);
    bool insert_picture_file(const QString &path);

    void open_image();
    // Opens an image or a project; a failure is shown in the load error box.
    bool open_path(const QString &path);
    // True when a file was written. Only a project makes the document clean: image files
    // hold the markups flattened, so `is_dirty` stays as it was after them.
    bool save_image();
    // Ctrl+S: a document opened from or saved as a project is written there without a
    // dialog; any other asks for a file as save_image does.
    bool save();
    // Writes the document as a project to `path`; true when written.
    bool save_project(const QString &path);
    void save_pdf();
    void paste_image_from_clipboard();
    void copy_image_to_clipboard();
    // For Ctrl+C: does nothing while a text-entry widget has the focus.
    void copy_image_to_clipboard_from_shortcut();

    ProjectState &state;
    DocumentHost &main_window;
    // Told the path of every document file opened or saved as a project (recent files).
    std::function<void(const QString &path)> on_document_file;
    // Where successes are reported when set (the window's status bar), instead of a box
    // that needs OK; errors and questions stay boxes.
    std::function<void(const QString &text)> show_status;
    // Set while the state's image is still being decoded (an export started before the end
    // of its decode): image saves read each row only once it has arrived. Nothing else may
    // read the image meanwhile.
    RowsArrival image_rows_arriving;

private:
    QList<QVariantMap> field_maps() const;
    QImage render_copy() const;
    // The project's preview member of the flattened picture.
    QImage render_preview() const;
    // Renders the objects onto the image and writes the result to path, on the calling
    // (worker) thread.
    void write_rendered(const QImage &image,
                        const QList<QVariantMap> &objects,
                        const FrameStyle &frame,
                        const QString &path) const;
    void show(MessageKind kind, const QString &title, const QString &text);
    // A success: to show_status with the file's name, else an information box.
    void report_success(const QString &title, const QString &text, const QString &path);

    std::unique_ptr<DocumentDialogs> dialogs_;
    Renderer renderer_;
};

// The clipboard's picture as file bytes: a JPEG or PNG it holds as such, else its image as
// PNG (empty when it has none).
QByteArray clipboard_picture_bytes(const QMimeData &data);

// The picture question in a message box.
PictureAnswer ask_picture_use(QWidget *parent);

// The ending of a dialog filter's first pattern: "PNG Bild (*.png)" gives ".png"; empty when
// the filter names none.
QString filter_ending(const QString &filter);

// The path with the filter's ending added when its file name has no ending at all.
QString with_default_ending(const QString &path,
                            const QString &selected_filter,
                            const QString &all_filters);

// The text of the load error box for a file: the project text for projects, else the
// image text, each followed by the details.
QString load_error_text(const QString &path, const QString &error);

// True for single-line, plain-text and rich-text editors and widgets derived from them.
bool is_text_entry_widget(const QWidget *widget);

} // namespace orvane
