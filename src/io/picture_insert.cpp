// Pictures brought into an open document as objects: the question, the clipboard's bytes and
// the placement.
#include "codec/png_encoder.h"
#include "io/background_task.h"
#include "io/document_manager.h"
#include "model/image_load.h"
#include "model/picture_store.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>

#include <new>

namespace orvane {

// Asks with a modal box and maps the button clicked to an answer. Anything but the two accepting
// buttons, such as Escape, which Qt treats as the reject button, falls through to Cancel.
PictureAnswer ask_picture_use(QWidget *parent)
{
    QMessageBox box(QMessageBox::Question,
                    QCoreApplication::translate("orvane::DocumentManager", "Bild einfügen"),
                    QCoreApplication::translate("orvane::DocumentManager",
                                                "Es ist bereits ein Bild geöffnet. Soll das neue "
                                                "Bild als eigenes Dokument geöffnet oder in das "
                                                "Bild eingefügt werden?"),
                    QMessageBox::NoButton,
                    parent);
    // Both choices carry AcceptRole, so the role cannot tell them apart; the pointers are kept and
    // compared with clickedButton() after the box closes.
    QPushButton *open = box.addButton(
      QCoreApplication::translate("orvane::DocumentManager", "Als neues Dokument öffnen"),
      QMessageBox::AcceptRole);
    QPushButton *insert =
      box.addButton(QCoreApplication::translate("orvane::DocumentManager", "In das Bild einfügen"),
                    QMessageBox::AcceptRole);
    box.addButton(QCoreApplication::translate("orvane::DocumentManager", "Abbrechen"),
                  QMessageBox::RejectRole);
    // Enter inserts, which leaves the open document in place.
    box.setDefaultButton(insert);
    box.exec();
    if (box.clickedButton() == open)
        return PictureAnswer::NewDocument;
    if (box.clickedButton() == insert)
        return PictureAnswer::Insert;
    return PictureAnswer::Cancel;
}

// Gives encoded picture bytes from the clipboard: the offered PNG first, then the JPEG, else the
// decoded image encoded anew as PNG. Empty bytes mean that none of these worked; insert_picture
// turns them into its message about the clipboard.
QByteArray clipboard_picture_bytes(const QMimeData &data)
{
    // A program that offers the file's own bytes gives them unchanged.
    for (const char *type : { "image/png", "image/jpeg" }) {
        const QByteArray bytes = data.data(QString::fromLatin1(type));
        // An offered type may still come with no data or data that is no known picture; without a
        // key the next source is tried.
        if (!picture_key_for(bytes).isEmpty())
            return bytes;
    }
    const QImage image = qvariant_cast<QImage>(data.imageData());
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!write_png(image, buffer))
        return {};
    return bytes;
}

// Reads the file and passes its bytes to insert_picture. A read error is shown here and decoding
// errors there, so a caller that gets false need not report either.
bool DocumentManager::insert_picture_file(const QString &path)
{
    QByteArray bytes;
    try {
        bytes = read_image_file(path);
    } catch (const DocumentError &e) {
        show(MessageKind::Critical,
             QCoreApplication::translate("orvane::DocumentManager", "Fehler"),
             QCoreApplication::translate("orvane::DocumentManager",
                                         "Das Bild konnte nicht eingefügt werden:\n%1")
               .arg(e.message()));
        return false;
    }
    return insert_picture(bytes);
}

// Decodes the bytes on a worker and adds the picture as an object within the part of the image in
// view. Without an open image it returns false and shows nothing; other failures end in one
// message. The document's state is touched only after decoding has succeeded.
bool DocumentManager::insert_picture(const QByteArray &bytes)
{
    if (!state.has_image())
        return false;
    // Where the user looks now, before any progress box can change the view.
    const QRectF whole(QPointF(0, 0), QSizeF(state.original_image.size()));
    // The view can reach past the image: with 800 x 600 pixels and a view from x = -100, 500 wide,
    // the area starts at 0 and is 400 wide. A view wholly beside the image gives an empty area,
    // and the whole image is used instead.
    QRectF area = visible_image_area ? visible_image_area().intersected(whole) : whole;
    if (area.isEmpty())
        area = whole;
    QString error;
    PicturePtr picture;
    try {
        if (bytes.isEmpty())
            throw DocumentError(QCoreApplication::translate(
              "orvane::DocumentManager", "Kein Bild in der Zwischenablage vorhanden."));
        // The lambda holds its own QByteArray, so the worker does not depend on the caller's
        // reference.
        picture = run_in_background(
          main_window.dialog_parent(),
          QCoreApplication::translate("orvane::DocumentManager", "Bild wird eingefügt …"),
          [bytes] { return picture_from_bytes(bytes); });
    } catch (const DocumentError &e) {
        error = e.message();
    } catch (const std::bad_alloc &) {
        error = QCoreApplication::translate(
          "orvane::DocumentManager", "Für das Bild ist nicht genügend Arbeitsspeicher vorhanden.");
    }
    // The handlers above only note the text; a picture still null is the common sign of failure.
    if (!picture) {
        show(MessageKind::Critical,
             QCoreApplication::translate("orvane::DocumentManager", "Fehler"),
             QCoreApplication::translate("orvane::DocumentManager",
                                         "Das Bild konnte nicht eingefügt werden:\n%1")
               .arg(error));
        return false;
    }
    auto object = picture_object_in(picture, area);
    // Colour and current picture are set first, so that add_object comes last and takes a finished
    // object.
    object->color = state.current_color;
    state.current_picture = picture;
    state.add_object(object);
    return true;
}

} // namespace orvane
