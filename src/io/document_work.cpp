#include "io/document_work.h"

#include "codec/jpeg_decode.h"
#include "io/background_task.h"
#include "io/project_file.h"
#include "model/image_file.h"

#include <QCoreApplication>

#include <future>
#include <vector>

namespace orvane {

namespace {

// The one read-ahead of the program start; GUI thread only.
struct ReadAhead
{
    QString path;
    std::future<OpenedImage> result;
};
ReadAhead &read_ahead()
{
    static ReadAhead ahead;
    return ahead;
}

} // namespace

void read_image_ahead(const QString &path)
{
    if (path.isEmpty() || is_project_path(path))
        return;
    read_ahead().path = path;
    read_ahead().result = std::async(std::launch::async, open_image, path);
}

void load_document_file_in_background(ProjectState &state, QWidget *window, const QString &path)
{
    if (is_project_path(path)) {
        state.load_document(
          run_in_background(
            window,
            QCoreApplication::translate("orvane::DocumentManager", "Projekt wird geöffnet …"),
            [path] { return read_project_file(path); }),
          path);
        return;
    }
    // Taken once: a second load of the same path reads the file again. The read-ahead of
    // another path is waited for on the worker, never on this thread, and dropped.
    std::future<OpenedImage> ahead = std::move(read_ahead().result);
    const bool same = read_ahead().path == path;
    read_ahead().path.clear();
    const OpenedImage opened = run_in_background(
      window,
      QCoreApplication::translate("orvane::DocumentManager", "Bild wird geöffnet …"),
      [path, same, &ahead] {
          if (ahead.valid() && same)
              return ahead.get();
          if (ahead.valid())
              ahead.wait();
          return open_image(path);
      });
    state.load_decoded_image(opened.image, path, opened.file);
}

void load_document_for_export(ProjectState &state,
                              const QString &path,
                              std::unique_ptr<JpegStream> &stream)
{
    if (!is_project_path(path)) {
        load_document_file_in_background(state, nullptr, path);
        return;
    }
    state.load_document(run_in_background(nullptr,
                                          QCoreApplication::translate("orvane::DocumentManager",
                                                                      "Projekt wird geöffnet …"),
                                          [&] { return read_project_file(path, stream); }),
                        path);
}

void save_project_in_background(const ProjectState &state,
                                QWidget *window,
                                const QString &path,
                                const QImage &preview)
{
    // Copies: the pixels and bytes are shared, never changed in place; the records are cloned
    // so that nothing the worker reads belongs to the document.
    ProjectParts parts;
    parts.objects.reserve(state.objects.size());
    for (const ObjectPtr &o : state.objects)
        if (o)
            parts.objects.push_back(o->clone());
    parts.next_step_number = state.next_step_number;
    parts.frame = state.frame;
    parts.image = project_image(state);
    parts.preview = preview;
    run_in_background(
      window,
      QCoreApplication::translate("orvane::DocumentManager", "Projekt wird gespeichert …"),
      std::function<void()>([path, parts = std::move(parts)] { write_project_file(path, parts); }));
}

} // namespace orvane
