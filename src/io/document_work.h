#pragma once
// Opening and saving documents with the slow part on a worker (run_in_background): files are
// read and decoded, and projects packed and written, away from the GUI thread, which keeps
// repainting and holds back user input meanwhile. The state is read (as copies) before the
// work and changed only on the GUI thread after it.

#include "model/project_state.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace orvane {

class JpegStream;

// Opens an image or a project file into the state (read and decoded on a worker). Raises
// ProjectError for projects and DocumentError for images; the state stays untouched on
// failure.
void load_document_file_in_background(ProjectState &state, QWidget *window, const QString &path);

// The same for a document that is only exported, without a window: the image of a project
// shown whole and upright keeps decoding on a thread after the return (see
// read_project_file), `stream` holding it; the state's image may then be read only as far
// as the stream says its rows have arrived.
void load_document_for_export(ProjectState &state,
                              const QString &path,
                              std::unique_ptr<JpegStream> &stream);

// Starts reading and decoding the image file a program start was given, on a thread of its
// own, while the window is being built; the next load of the same path takes the result
// (errors included), a load of any other path drops it. Projects are left to the load.
void read_image_ahead(const QString &path);

// Tells the read-ahead of `path`, if there is one, the level of reduced tiles at which the
// canvas will first show a picture of a given size (see PhotoItem): it makes them while it
// decodes. `level_for_size` is called on another thread.
void plan_first_picture(const QString &path, std::function<int(QSize)> level_for_size);

// Writes the document as a project file: the document's content is taken now, the image
// member (PNG of a picture without file bytes) and the archive with `preview` are made and
// written on a worker. Changes nothing in the state. Raises DocumentError.
void save_project_in_background(const ProjectState &state,
                                QWidget *window,
                                const QString &path,
                                const QImage &preview);

} // namespace orvane
