#include "io/document_work.h"

#include "io/background_task.h"
#include "io/project_file.h"
#include "model/image_load.h"

#include <QCoreApplication>

#include <future>
#include <vector>

namespace orvane {

namespace {

struct Decoded
{
    QByteArray bytes;
    QImage image;
};

Decoded read_and_decode(const QString &path)
{
    const QByteArray bytes = read_image_file(path);
    return Decoded{ bytes, decode_image_data(bytes) };
}

// The one read-ahead of the program start; GUI thread only.
struct ReadAhead
{
    QString path;
    std::future<Decoded> result;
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
    read_ahead().result = std::async(std::launch::async, read_and_decode, path);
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
    std::future<Decoded> ahead = std::move(read_ahead().result);
    const bool same = read_ahead().path == path;
    read_ahead().path.clear();
    const Decoded decoded = run_in_background(
      window,
      QCoreApplication::translate("orvane::DocumentManager", "Bild wird geöffnet …"),
      [path, same, &ahead] {
          if (ahead.valid() && same)
              return ahead.get();
          if (ahead.valid())
              ahead.wait();
          return read_and_decode(path);
      });
    state.load_decoded_image(decoded.image, path, decoded.bytes);
}

void save_project_in_background(const ProjectState &state,
                                QWidget *window,
                                const QString &path,
                                const QImage &preview)
{
    // Copies: the pixels and bytes are shared, never changed in place; the records are cloned
    // so that nothing the worker reads belongs to the document.
    std::vector<ObjectPtr> objects;
    objects.reserve(state.objects.size());
    for (const ObjectPtr &o : state.objects)
        if (o)
            objects.push_back(o->clone());
    run_in_background(
      window,
      QCoreApplication::translate("orvane::DocumentManager", "Projekt wird gespeichert …"),
      std::function<void()>([path,
                             preview,
                             objects = std::move(objects),
                             image = state.original_image,
                             file_bytes = state.loaded_file_bytes(),
                             geometry = state.image_geometry(),
                             next_step = state.next_step_number,
                             frame = state.frame] {
          const ProjectImage member = project_image(image, file_bytes, geometry);
          write_project_file(path,
                             write_project(project_document_json(objects, next_step, member, frame),
                                           member.bytes,
                                           preview));
      }));
}

} // namespace orvane
