/*
 * Runs a real main window in tests, with its file dialogs, questions and critical boxes replaced
 * by answers the test sets beforehand. What the window asks or reports is gathered in lists and
 * counters, so a test sets an answer, acts on the window and then checks what was recorded. SetUp
 * installs these replacements before the window is shown. The free helpers build file URLs and
 * send them to a widget as a drag followed by a drop.
 */
#pragma once
// A shown main window whose modal boxes and file dialogs answer from the test.

#include "app/main_window.h"
#include "canvas/graphics_view.h"
#include "io/document_manager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace orvane::testing {

struct AnsweringDialogs : DocumentDialogs
{
    QString open_path;
    QString save_path; // empty: the user cancels
    int open_dialogs = 0;
    QStringList messages;
    QString get_open_file_name(QWidget *, const QString &, const QString &) override
    {
        // Counted even when open_path is empty, so a test can tell a cancelled dialog from one
        // that never came up.
        ++open_dialogs;
        return open_path;
    }
    SaveFileChoice get_save_file_name(QWidget *, const QString &, const QString &) override
    {
        return { save_path, QStringLiteral("PNG Bild (*.png)") };
    }
    void show_message(QWidget *, MessageKind, const QString &title, const QString &text) override
    {
        messages << title + QStringLiteral(": ") + text;
    }
};

struct ShownWindowTest : ::testing::Test
{
    ProjectState state;
    AnsweringDialogs *dialogs = nullptr;
    // There is no TearDown: members are destroyed in reverse order, so the window goes before the
    // state it was built over.
    std::unique_ptr<MainWindow> window;
    QTemporaryDir dir;
    QStringList questions;
    QStringList critical_texts;
    // Given to both the save question and the close question. It is read when the question comes,
    // so a test may change it between two actions.
    SaveAnswer answer = SaveAnswer::Cancel;
    // What a picture coming into an open document is used for: a new document, as before
    // pictures could be inserted.
    PictureAnswer picture_answer = PictureAnswer::NewDocument;
    int picture_questions = 0;

    void SetUp() override
    {
        MainWindow::Options options;
        options.start_update_timer = false;
        auto scripted = std::make_unique<AnsweringDialogs>();
        // The raw pointer is taken before the move below gives the ownership away; through it
        // tests still set paths and read messages.
        dialogs = scripted.get();
        options.document_dialogs = std::move(scripted);
        window = std::make_unique<MainWindow>(state, std::move(options));
        window->document_manager->ask_save_question = [this](const QString &text) {
            questions << text;
            return answer;
        };
        window->document_manager->ask_picture_question = [this] {
            ++picture_questions;
            return picture_answer;
        };
        window->ask_close_question = [this] {
            questions << QStringLiteral("close");
            return answer;
        };
        window->show_critical = [this](const QString &, const QString &text) {
            critical_texts << text;
        };
        // The canvas has a box hook of its own; it writes to the same list as the window's, and
        // both drop the title.
        window->view->set_critical_box(
          [this](QWidget *, const QString &, const QString &text) { critical_texts << text; });
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QString write_png(const QString &name, QSize size)
    {
        QImage img(size, QImage::Format_RGB888);
        img.fill(QColor(30, 60, 90));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(img.save(path, "PNG"));
        return path;
    }

    // A loaded picture with one markup: unsaved.
    void make_dirty(QSize size = { 300, 200 })
    {
        state.load_image_from_memory(QImage(size, QImage::Format_RGB888));
        state.add_object(std::make_shared<ArrowObject>());
        ASSERT_TRUE(state.is_dirty);
    }

    void focus(QWidget *widget)
    {
        widget->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), widget);
    }
};

// The caller owns the returned object, which has no parent.
inline QMimeData *file_urls(const QStringList &paths)
{
    auto *mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    mime->setUrls(urls);
    return mime;
}

// Drops reach only the widget that accepted the drag's enter event.
inline void drop_on(QWidget *target, QMimeData *mime)
{
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    // Sent only after an accepted enter event, since the ASSERT above returns first. Neither event
    // takes ownership of mime.
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

} // namespace orvane::testing
