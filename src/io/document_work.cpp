#include "io/document_work.h"

#include "canvas/reduced_tiles.h"
#include "codec/jpeg_decode.h"
#include "io/background_task.h"
#include "io/project_file.h"
#include "model/image_file.h"

#include <QCoreApplication>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orvane {

namespace {

// The tiles of the canvas's first picture, made on a thread of their own as the read-ahead's
// decode hands over rows, once the window has said at which level it will show the picture.
class FirstTiles
{
public:
    // Decoding threads.
    void rows_decoded(const QImage &picture, int first, int last)
    {
        const std::lock_guard lock(mutex_);
        if (picture_.isNull())
            picture_ = picture;
        add_final_locked(first, last);
        ++bands_;
        start_locked();
        more_.notify_one();
    }
    // GUI thread.
    void plan(std::function<int(QSize)> level_for_size)
    {
        const std::lock_guard lock(mutex_);
        level_for_size_ = std::move(level_for_size);
        start_locked();
    }
    // Decoding thread, once the decode has ended (well or not): waits for the reduction and
    // lets go of the picture, which must not be held once it is the document's.
    void end()
    {
        {
            const std::lock_guard lock(mutex_);
            ended_ = true;
            more_.notify_one();
        }
        if (reducer_.joinable())
            reducer_.join();
        const std::lock_guard lock(mutex_);
        picture_ = QImage();
        if (tiles_)
            tiles_->release_picture();
    }
    // GUI thread, after end(): the tiles when they are complete.
    std::shared_ptr<const ReducedTiles> tiles() const
    {
        const std::lock_guard lock(mutex_);
        return tiles_ && tiles_->complete() ? tiles_ : nullptr;
    }

private:
    void start_locked()
    {
        if (reducer_.joinable() || ended_ || picture_.isNull() || !level_for_size_)
            return;
        const int level = level_for_size_(picture_.size());
        if (level < 1)
            return;
        // Called inside the decoder, which must not see an exception: without memory or a
        // thread for them, the tiles are made when the picture is first painted.
        try {
            tiles_ = std::make_shared<ReducedTiles>(picture_, level);
            reducer_ = std::thread([this] { reduce(); });
        } catch (...) {
            tiles_.reset();
        }
    }
    // Rows [first, last) joined to the final ones, kept as separate runs in order.
    void add_final_locked(int first, int last)
    {
        auto at = std::lower_bound(final_.begin(),
                                   final_.end(),
                                   std::pair(first, last),
                                   [](auto a, auto b) { return a.second < b.first; });
        while (at != final_.end() && at->first <= last) {
            first = std::min(first, at->first);
            last = std::max(last, at->second);
            at = final_.erase(at);
        }
        final_.insert(at, { first, last });
    }
    void reduce()
    {
        int seen = 0;
        for (;;) {
            std::vector<std::pair<int, int>> runs;
            bool last = false;
            {
                std::unique_lock lock(mutex_);
                more_.wait(lock, [&] { return bands_ > seen || ended_; });
                seen = bands_;
                runs = final_;
                last = ended_;
            }
            for (const auto &[first, end] : runs)
                tiles_->add_rows(first, end);
            if (last)
                return;
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable more_;
    QImage picture_;
    std::vector<std::pair<int, int>> final_; // runs of rows decoded, [first, last)
    int bands_ = 0;
    bool ended_ = false;
    std::function<int(QSize)> level_for_size_;
    std::shared_ptr<ReducedTiles> tiles_;
    std::thread reducer_;
};

// The one read-ahead of the program start; GUI thread only.
struct ReadAhead
{
    QString path;
    std::future<OpenedImage> result;
    std::shared_ptr<FirstTiles> first;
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
    auto first = std::make_shared<FirstTiles>();
    read_ahead().path = path;
    read_ahead().first = first;
    read_ahead().result = std::async(std::launch::async, [path, first] {
        struct Ended
        {
            FirstTiles &first;
            ~Ended() { first.end(); }
        } ended{ *first };
        return open_image(path, [&first = *first](const QImage &picture, int top, int end) {
            first.rows_decoded(picture, top, end);
        });
    });
}

void plan_first_picture(const QString &path, std::function<int(QSize)> level_for_size)
{
    if (read_ahead().first && read_ahead().path == path)
        read_ahead().first->plan(std::move(level_for_size));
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
    const std::shared_ptr<FirstTiles> first = std::move(read_ahead().first);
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
    // The canvas starts with the tiles made during the decode, if they are of this picture.
    const OfferedTiles offered(same && first ? first->tiles() : nullptr);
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
