/*
 * Sends a table of user gestures (open shortcut, paste, drop on the window, drop on the canvas)
 * through the same sequence of cancelled question, discarded changes and clean document, so a new
 * way of replacing the picture is covered by one more row. Two further tests follow the open
 * shortcut alone, through a cancelled question and through a save that first fails and then
 * succeeds. The scripted answer, the recorded questions and the dialog paths are fixture state
 * that lasts between steps, so a step has to set them before it sends its gesture.
 */
#include "window_support.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace orvane;
using namespace orvane::testing;

namespace {

struct Way
{
    const char *name;
    std::function<void(ShownWindowTest &, const QString &next_file)> replace;
};

const Way WAYS[] = {
    { "CtrlO",
      [](ShownWindowTest &t, const QString &next) {
          t.dialogs->open_path = next;
          QTest::keyClick(t.window.get(), Qt::Key_O, Qt::ControlModifier);
      } },
    { "CtrlV",
      [](ShownWindowTest &t, const QString &next) {
          QGuiApplication::clipboard()->setImage(QImage(next));
          QTest::keyClick(t.window.get(), Qt::Key_V, Qt::ControlModifier);
      } },
    { "DropOnWindow",
      [](ShownWindowTest &t, const QString &next) {
          std::unique_ptr<QMimeData> mime(file_urls({ next }));
          drop_on(t.window.get(), mime.get());
      } },
    { "DropOnCanvas",
      [](ShownWindowTest &t, const QString &next) {
          std::unique_ptr<QMimeData> mime(file_urls({ next }));
          drop_on(t.window->view->viewport(), mime.get());
      } },
};

} // namespace

TEST_F(ShownWindowTest, EveryWayOfReplacingAsksFirst)
{
    const QString next = write_png(QStringLiteral("neu.png"), { 64, 48 });
    for (const Way &way : WAYS) {
        SCOPED_TRACE(way.name);
        // Every round relies on this for a 300 × 200 picture with one object, although the round
        // before it left 64 × 48 and no objects.
        make_dirty();
        focus(window->view);
        questions.clear();

        answer = SaveAnswer::Cancel;
        way.replace(*this, next);
        ASSERT_EQ(questions, QStringList{ DocumentManager::replace_question_text() });
        EXPECT_EQ(state.objects.size(), 1u) << "Abbrechen keeps the markups";
        EXPECT_EQ(state.original_image.size(), QSize(300, 200));
        EXPECT_TRUE(state.is_dirty);

        answer = SaveAnswer::Discard;
        way.replace(*this, next);
        // The count carries on from the cancelled attempt, 1 + 1 = 2, and must still be 2 after
        // the clean replacement.
        EXPECT_EQ(questions.size(), 2);
        EXPECT_EQ(state.original_image.size(), QSize(64, 48)) << "Nein goes on";
        EXPECT_TRUE(state.objects.empty());

        // Nothing unsaved: no question at all.
        way.replace(*this, next);
        EXPECT_EQ(questions.size(), 2);
    }
    EXPECT_TRUE(critical_texts.isEmpty()) << critical_texts.join("\n").toStdString();
}

TEST_F(ShownWindowTest, OpenCancelledAtTheQuestionShowsNoFileDialog)
{
    make_dirty();
    answer = SaveAnswer::Cancel;
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(dialogs->open_dialogs, 0);
}

TEST_F(ShownWindowTest, YesSavesBeforeReplacingAndAFailedSaveKeepsTheDocument)
{
    const QString next = write_png(QStringLiteral("neu.png"), { 64, 48 });
    make_dirty();
    answer = SaveAnswer::Save;
    dialogs->open_path = next;
    dialogs->save_path.clear(); // save dialog cancelled
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(state.objects.size(), 1u);
    EXPECT_EQ(dialogs->open_dialogs, 0);

    // The answer is still Save and the document still dirty, so the same shortcut now gets
    // through: it saves here, then opens the 64 × 48 picture.
    dialogs->save_path = dir.filePath(QStringLiteral("gesichert.png"));
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(QFileInfo::exists(dialogs->save_path));
    EXPECT_EQ(state.original_image.size(), QSize(64, 48));
}
