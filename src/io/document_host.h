#pragma once
// What the document manager needs from the main window, and the modal dialogs it shows.
// Both are interfaces so that the window (and tests) can supply them without this library
// knowing the canvas or the application shell.

#include <QFont>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class QGraphicsItem;
class QGraphicsScene;
class QWidget;

namespace orvane {

// Implemented by the main window.
class DocumentHost
{
public:
    virtual ~DocumentHost() = default;

    // Parent of every file dialog and message box.
    virtual QWidget *dialog_parent() = 0;
    // The face the raster renderer draws text with, at a pixel size.
    virtual QFont get_font(int size) = 0;
    // The canvas scene, in image pixel coordinates; the PDF export renders it.
    virtual QGraphicsScene *scene() = 0;
    // The thin frame around the image, or nullptr while there is none.
    virtual QGraphicsItem *border_item() = 0;
    // The widget that currently has the keyboard focus in the window, or nullptr.
    virtual QWidget *focus_widget() = 0;
    // The scene item that shows the image, or nullptr; the PDF export writes the image itself
    // (off the GUI thread, pixel passes drawn into it) and the scene's markups over it.
    virtual QGraphicsItem *picture_item() { return nullptr; }
};

enum class MessageKind
{
    Warning,
    Information,
    Critical
};

// Result of a save dialog: the chosen path (empty when cancelled) and the filter the user
// had selected, e.g. "PNG Bild (*.png)".
struct SaveFileChoice
{
    QString path;
    QString selected_filter;
};

// The modal dialogs of the document commands.
class DocumentDialogs
{
public:
    virtual ~DocumentDialogs() = default;

    // Empty when cancelled.
    virtual QString get_open_file_name(QWidget *parent,
                                       const QString &title,
                                       const QString &filter) = 0;
    virtual SaveFileChoice get_save_file_name(QWidget *parent,
                                              const QString &title,
                                              const QString &filter) = 0;
    // A modal box with one OK button.
    virtual void show_message(QWidget *parent,
                              MessageKind kind,
                              const QString &title,
                              const QString &text) = 0;
};

// Qt's file dialogs and standard message boxes. The dialogs start in the folders used last
// and the save dialogs suggest a name after the document's file.
class QtDocumentDialogs : public DocumentDialogs
{
public:
    using DocumentPath = std::function<std::optional<QString>()>;
    explicit QtDocumentDialogs(DocumentPath document_path = {})
      : document_path(std::move(document_path))
    {}

    QString get_open_file_name(QWidget *parent,
                               const QString &title,
                               const QString &filter) override;
    SaveFileChoice get_save_file_name(QWidget *parent,
                                      const QString &title,
                                      const QString &filter) override;
    void show_message(QWidget *parent,
                      MessageKind kind,
                      const QString &title,
                      const QString &text) override;

private:
    DocumentPath document_path;
};

} // namespace orvane
