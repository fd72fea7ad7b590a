#pragma once
// Shared pieces of the document I/O tests: dialogs that answer without being shown, a host
// with a plain scene, and a small marked-up document.

#include "io/document_manager.h"
#include "model/project_state.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace orvane::testing {

struct ShownMessage
{
    MessageKind kind;
    QString title;
    QString text;
};

struct FileDialogCall
{
    QString title;
    QString filter;
};

// Records what would have been shown and answers file dialogs from prepared values.
class FakeDialogs : public DocumentDialogs
{
public:
    QString open_answer;
    SaveFileChoice save_answer;
    std::vector<FileDialogCall> file_dialogs;
    std::vector<ShownMessage> messages;
    std::function<void()> on_file_dialog;

    QString get_open_file_name(QWidget *, const QString &title, const QString &filter) override
    {
        file_dialogs.push_back({ title, filter });
        if (on_file_dialog)
            on_file_dialog();
        return open_answer;
    }
    SaveFileChoice get_save_file_name(QWidget *,
                                      const QString &title,
                                      const QString &filter) override
    {
        file_dialogs.push_back({ title, filter });
        if (on_file_dialog)
            on_file_dialog();
        return save_answer;
    }
    void show_message(QWidget *,
                      MessageKind kind,
                      const QString &title,
                      const QString &text) override
    {
        messages.push_back({ kind, title, text });
    }
};

inline QFont test_font(int size)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(size);
    return font;
}

class StubHost : public DocumentHost
{
public:
    QGraphicsScene stub_scene;
    QGraphicsItem *border = nullptr;
    // The scene's picture item; set, the PDF export draws the image itself off the GUI thread.
    QGraphicsItem *picture = nullptr;
    QWidget *focus = nullptr;
    bool has_scene = true;
    // A canvas's scene in place of the stub one.
    QGraphicsScene *canvas_scene = nullptr;

    QWidget *dialog_parent() override { return nullptr; }
    QFont get_font(int size) override { return test_font(size); }
    QGraphicsScene *scene() override
    {
        return !has_scene ? nullptr : canvas_scene ? canvas_scene : &stub_scene;
    }
    QGraphicsItem *border_item() override { return border; }
    QWidget *focus_widget() override { return focus; }
    QGraphicsItem *picture_item() override { return picture; }
};

// A smooth picture with some structure, so JPEG loss stays small and shapes show.
inline QImage test_picture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar *line = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            line[3 * x] = uchar(40 + 160 * x / w);
            line[3 * x + 1] = uchar(60 + 120 * y / h);
            line[3 * x + 2] = uchar(180 - 100 * (x + y) / (w + h));
        }
    }
    return img;
}

// Markups of three kinds drawn by the raster renderer.
inline void add_markups(ProjectState &state)
{
    const int w = state.original_image.width();
    const int h = state.original_image.height();
    state.add_object(create_object(QStringLiteral("rectangle"),
                                   { { "x1", w / 10 },
                                     { "y1", h / 10 },
                                     { "x2", w / 2 },
                                     { "y2", h / 2 },
                                     { "width", 4 },
                                     { "color", "red" } }));
    state.add_object(create_object(QStringLiteral("arrow"),
                                   { { "x1", w - 10 },
                                     { "y1", 10 },
                                     { "x2", w / 2 },
                                     { "y2", h - 20 },
                                     { "width", 3 },
                                     { "color", "#00ff00" } }));
    state.add_object(create_object(QStringLiteral("text"),
                                   { { "x", 10 },
                                     { "y", h - 40 },
                                     { "text", "Hallo" },
                                     { "size", 24 },
                                     { "color", "yellow" } }));
}

// A state with a loaded picture and markups: dirty, with a selection.
inline void load_marked_up(ProjectState &state, int w = 200, int h = 120)
{
    state.load_image_from_memory(test_picture(w, h), QStringLiteral("test"));
    add_markups(state);
    ASSERT_TRUE(state.is_dirty);
}

inline QByteArray read_file(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline bool write_file(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Ways an opened file can change before the document is saved; only the first leaves it
// the file that was opened.
struct FileChange
{
    const char *what;
    std::function<void(const QString &path)> apply;
    bool still_the_file;
};

inline std::vector<FileChange> file_changes()
{
    return {
        { "untouched", [](const QString &) {}, true },
        { "one byte changed, size and time kept",
          [](const QString &path) {
              QByteArray bytes = read_file(path);
              const QDateTime modified = QFileInfo(path).lastModified();
              bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5a);
              write_file(path, bytes);
              QFile file(path);
              file.open(QIODevice::ReadWrite);
              file.setFileTime(modified, QFileDevice::FileModificationTime);
          },
          false },
        { "replaced by another picture",
          [](const QString &path) { test_picture(30, 20).save(path, "png"); },
          false },
        { "removed", [](const QString &path) { QFile::remove(path); }, false },
    };
}

inline QStringList dir_entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Test fixture: state, host, fake dialogs and the manager under test.
class DocumentTest : public ::testing::Test
{
protected:
    ProjectState state;
    StubHost host;
    FakeDialogs *dialogs = nullptr;
    std::unique_ptr<DocumentManager> manager;
    QTemporaryDir dir;
    // The "Änderungen speichern?" question: its texts so far and the answer it gets.
    QStringList save_questions;
    SaveAnswer save_answer = SaveAnswer::Discard;
    // The question for a picture that comes into an open document, and its answer.
    int picture_questions = 0;
    PictureAnswer picture_answer = PictureAnswer::NewDocument;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        make_manager();
    }

    void make_manager(DocumentManager::Renderer renderer = {})
    {
        auto fake = std::make_unique<FakeDialogs>();
        dialogs = fake.get();
        manager =
          std::make_unique<DocumentManager>(state, host, std::move(fake), std::move(renderer));
        manager->ask_save_question = [this](const QString &text) {
            save_questions << text;
            return save_answer;
        };
        manager->ask_picture_question = [this] {
            ++picture_questions;
            return picture_answer;
        };
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    // The one message shown; fails when there was none or more than one.
    ShownMessage only_message() const
    {
        EXPECT_EQ(dialogs->messages.size(), 1u);
        return dialogs->messages.empty() ? ShownMessage{ MessageKind::Information, {}, {} }
                                         : dialogs->messages.front();
    }
};

} // namespace orvane::testing
