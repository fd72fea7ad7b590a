/*
 * Checks that opening a picture or pasting one from the clipboard over unsaved markups first asks
 * what should become of them. Each table row pairs a command with an answer and states whether the
 * document is replaced and whether a file is saved. The parameterised test loads a marked-up
 * document, readies the new picture, scripts the answers and only then runs the command. A last
 * test checks that no question comes when nothing is unsaved.
 */
#include "io_fixture.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace orvane;
using namespace orvane::testing;

namespace {

enum class Command
{
    Open,
    Paste
};

struct GuardCase
{
    const char *name;
    Command command;
    SaveAnswer answer;
    bool save_succeeds; // the save dialog gets a writable path
    bool replaced;
    bool saved;
};

class ReplaceGuardTest
  : public DocumentTest
  , public ::testing::WithParamInterface<GuardCase>
{
protected:
    void run(Command command)
    {
        if (command == Command::Open) {
            manager->open_image();
        } else {
            manager->paste_image_from_clipboard();
        }
    }

    void prepare_source(Command command)
    {
        // The size is the mark by which the test later recognises that this picture took the place
        // of the old one.
        const QImage next = test_picture(64, 48);
        if (command == Command::Open) {
            const QString file = path(QStringLiteral("neu.png"));
            ASSERT_TRUE(next.save(file));
            dialogs->open_answer = file;
        } else {
            QGuiApplication::clipboard()->setImage(next);
        }
    }
};

// The Cancel and Discard rows offer a writable path too, so a save started against the answer
// would leave a file and fail the check on saved.
const GuardCase GUARD_CASES[] = {
    { "OpenCancelKeeps", Command::Open, SaveAnswer::Cancel, true, false, false },
    { "OpenNoReplaces", Command::Open, SaveAnswer::Discard, true, true, false },
    { "OpenYesSavesThenReplaces", Command::Open, SaveAnswer::Save, true, true, true },
    { "OpenYesWithFailedSaveKeeps", Command::Open, SaveAnswer::Save, false, false, false },
    { "PasteCancelKeeps", Command::Paste, SaveAnswer::Cancel, true, false, false },
    { "PasteNoReplaces", Command::Paste, SaveAnswer::Discard, true, true, false },
    { "PasteYesSavesThenReplaces", Command::Paste, SaveAnswer::Save, true, true, true },
    { "PasteYesWithFailedSaveKeeps", Command::Paste, SaveAnswer::Save, false, false, false },
};

} // namespace

TEST_P(ReplaceGuardTest, UnsavedMarkupsAreReplacedOnlyAfterTheAnswer)
{
    const GuardCase &c = GetParam();
    load_marked_up(state);
    prepare_source(c.command);
    save_answer = c.answer;
    const QString saved_path = path(QStringLiteral("gesichert.png"));
    // A path in a folder that does not exist makes the save fail.
    dialogs->save_answer = { c.save_succeeds ? saved_path : path(QStringLiteral("fehlt/x.png")),
                             QStringLiteral("PNG Bild (*.png)") };

    run(c.command);

    // Ends the test when no question was asked, because the next line reads the first entry.
    ASSERT_EQ(save_questions.size(), 1);
    EXPECT_EQ(save_questions[0], DocumentManager::replace_question_text());
    EXPECT_EQ(QFileInfo::exists(saved_path), c.saved);
    if (c.replaced) {
        EXPECT_TRUE(state.objects.empty());
        EXPECT_EQ(state.original_image.size(), QSize(64, 48));
    } else {
        EXPECT_EQ(state.objects.size(), 3u);
        EXPECT_EQ(state.image_path, QStringLiteral("test"));
        EXPECT_TRUE(state.is_dirty);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers,
                         ReplaceGuardTest,
                         ::testing::ValuesIn(GUARD_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DocumentTest, NothingUnsavedMeansNoQuestion)
{
    state.load_image_from_memory(test_picture(30, 20), QStringLiteral("test"));
    EXPECT_TRUE(manager->ask_to_save_changes());
    // The arrow stays in the document while the flag is cleared, so the second call shows that the
    // flag decides and not the presence of objects.
    state.add_object(std::make_shared<ArrowObject>());
    state.is_dirty = false; // as after a successful save
    EXPECT_TRUE(manager->ask_to_save_changes());
    EXPECT_TRUE(save_questions.isEmpty());
}
