// The recovery store: each save is a generation switched to by one rename, the picture is
// written once per loaded image, a save cut off between any two of its file operations
// leaves the save before or the save after it, and the controller writes soon enough.
#include "io/project_file.h"
#include "io/recovery.h"
#include "io_fixture.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvane;
using namespace orvane::testing;

namespace {

ino_t inode(const QString &path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Encoded in memory: a JPEG QImage::save to a path here made LeakSanitizer's exit scan
// crash ("Tracer caught signal 11") under this toolchain.
QByteArray jpeg_of(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(image);
    return bytes;
}

// What a restore must bring back: the pixels, the markups and the step counter.
struct Saved
{
    QImage image;
    std::vector<QVariantMap> objects;
    int next_step_number = 0;
    FrameStyle frame;
    bool operator==(const Saved &) const = default;
};

Saved saved_of(const ProjectState &state)
{
    Saved s{ state.original_image, {}, state.next_step_number, state.frame };
    for (const ObjectPtr &o : state.objects)
        s.objects.push_back(o->to_field_map());
    return s;
}

Saved restored_from(const QString &session_dir)
{
    OrphanedRecovery found;
    found.directory = session_dir;
    found.title = QStringLiteral("foto.jpg");
    ProjectState back;
    restore_recovery(back, found);
    return saved_of(back);
}

// Writes the snapshot in a child process that stops dead before its `stop_at`-th file
// operation, as a crash or a kill there would. True when the save ended before that.
bool save_stopped_at(RecoverySession &session, const RecoverySnapshot &snapshot, int stop_at)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(20); // a hang ends the child, not the suite
        int operations = 0;
        session.before_file_operation = [&] {
            if (++operations == stop_at)
                ::_exit(3);
        };
        try {
            session.write(snapshot);
        } catch (...) {
            ::_exit(4);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_NE(WEXITSTATUS(status), 4) << "the save failed";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct CutCase
{
    const char *name;
    QSize picture;
    bool new_picture; // the save after also brings another picture
};

TEST(RecoverySession, SaveStoppedBetweenAnyTwoFileOperationsRestoresTheStateBeforeOrAfter)
{
    const CutCase cases[] = {
        { "square, quarter turn", { 60, 60 }, false },
        { "non-square, quarter turn", { 90, 60 }, false },
        { "non-square, new picture turned", { 90, 60 }, true },
    };
    for (const CutCase &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ProjectState state;
        const QByteArray jpeg = jpeg_of(test_picture(c.picture.width(), c.picture.height()));
        state.load_decoded_image(
          decode_image_data(jpeg), QStringLiteral("foto.jpg"), ImageFileSource::held(jpeg));
        add_markups(state);
        RecoverySession session(root.filePath(QStringLiteral("recovery")));
        ASSERT_TRUE(session.is_active());
        session.write(capture_recovery(state));
        const Saved before = saved_of(state);
        ASSERT_EQ(restored_from(session.directory()), before);

        if (c.new_picture) {
            state.load_image_from_memory(test_picture(c.picture.height(), c.picture.width()));
            add_markups(state);
        }
        state.rotate_image_90();
        state.add_object(create_object(QStringLiteral("circle"), { { "cx", 20 }, { "r", 9 } }));
        FrameStyle frame;
        frame.enabled = true;
        frame.padding = 12;
        state.set_frame(frame);
        const Saved after = saved_of(state);
        ASSERT_NE(after, before);
        const RecoverySnapshot snapshot = capture_recovery(state);

        int befores = 0;
        int afters = 0;
        for (int stop_at = 1;; ++stop_at) {
            ASSERT_LT(stop_at, 200) << "the save never ended";
            const bool ended = save_stopped_at(session, snapshot, stop_at);
            const Saved back = restored_from(session.directory());
            EXPECT_TRUE(back == before || back == after) << "stopped before operation " << stop_at;
            befores += back == before;
            afters += back == after;
            if (ended) {
                EXPECT_EQ(back, after);
                break;
            }
        }
        EXPECT_GT(befores, 0);
        EXPECT_GT(afters, 1) << "the new state holds from the switch on";
    }
}

TEST(RecoverySession, WritesThePictureOncePerImageAndTheTurnsAndCropInTheDocument)
{
    QTemporaryDir root;
    ProjectState state;
    const QByteArray jpeg = jpeg_of(test_picture(90, 60));
    state.load_decoded_image(
      decode_image_data(jpeg), QStringLiteral("foto.jpg"), ImageFileSource::held(jpeg));
    add_markups(state);

    RecoverySession session(root.filePath(QStringLiteral("recovery")));
    ASSERT_TRUE(session.is_active());
    session.write(capture_recovery(state));
    const QString first = recovery_generation(session.directory());
    ASSERT_FALSE(first.isEmpty());
    const QString first_jpeg = QDir(first).filePath(QStringLiteral("image.jpg"));
    EXPECT_EQ(read_file(first_jpeg), jpeg) << "the loaded file's own bytes";
    const ino_t picture = inode(first_jpeg);

    // Neither new markups nor a crop or a turn write the picture again.
    state.add_object(create_object(QStringLiteral("circle"), { { "r", 9 } }));
    state.apply_crop(10, 10, 80, 50);
    state.rotate_image_90();
    session.write(capture_recovery(state));
    const QString second = recovery_generation(session.directory());
    EXPECT_NE(second, first);
    EXPECT_FALSE(QFileInfo::exists(first)) << "the old generation goes";
    EXPECT_EQ(inode(QDir(second).filePath(QStringLiteral("image.jpg"))), picture);
    EXPECT_EQ(restored_from(session.directory()), saved_of(state));

    // A picture from memory has no file: its PNG is written once, then kept through turns.
    state.load_image_from_memory(test_picture(40, 30));
    add_markups(state);
    session.write(capture_recovery(state));
    const QString png = QDir(recovery_generation(session.directory())).filePath("image.png");
    const ino_t encoded = inode(png);
    ASSERT_NE(encoded, 0u);
    state.rotate_image_90();
    session.write(capture_recovery(state));
    EXPECT_EQ(inode(QDir(recovery_generation(session.directory())).filePath("image.png")), encoded);
    EXPECT_EQ(restored_from(session.directory()), saved_of(state));

    session.finish();
    EXPECT_FALSE(QFileInfo::exists(session.directory()));
}

TEST(RecoverySession, AnOpenedFileThatChangedIsSavedAsTheLoadedPicture)
{
    QTemporaryDir root;
    for (const FileChange &change : file_changes()) {
        SCOPED_TRACE(change.what);
        const QString file = root.filePath(QStringLiteral("bild.png"));
        const QByteArray bytes = [] {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter(&buffer, "png").write(test_picture(90, 60));
            return png;
        }();
        ASSERT_TRUE(write_file(file, bytes));
        ProjectState state;
        state.load_image(file);
        add_markups(state);
        state.rotate_image_90();
        change.apply(file);

        RecoverySession session(root.filePath(QStringLiteral("recovery")));
        ASSERT_TRUE(session.is_active());
        session.write(capture_recovery(state));
        const QString member = QDir(recovery_generation(session.directory())).filePath("image.png");
        EXPECT_EQ(read_file(member) == bytes, change.still_the_file);
        EXPECT_EQ(restored_from(session.directory()), saved_of(state));
        session.finish();
    }
}

TEST(RecoverySession, ResizedAndExtendedPictureComesBackAsItsPixels)
{
    QTemporaryDir root;
    ProjectState state;
    const QByteArray jpeg = jpeg_of(test_picture(90, 60));
    state.load_decoded_image(
      decode_image_data(jpeg), QStringLiteral("foto.jpg"), ImageFileSource::held(jpeg));
    add_markups(state);
    ASSERT_TRUE(state.resize_image(QSize(60, 40)));
    ASSERT_TRUE(state.extend_canvas(QMargins(5, 0, 20, 0), QColor(Qt::white)));
    RecoverySession session(root.filePath(QStringLiteral("recovery")));
    ASSERT_TRUE(session.is_active());
    session.write(capture_recovery(state));
    EXPECT_EQ(restored_from(session.directory()), saved_of(state));
    session.finish();
}

TEST(RecoveryController, SavedDocumentLeavesNothingToRecover)
{
    QTemporaryDir root;
    ProjectState state;
    state.load_image_from_memory(test_picture(40, 30), QStringLiteral("Zwischenablage"));
    RecoveryController controller(state, root.path());
    const QString session = controller.session().directory();
    controller.on_state_changed();
    controller.wait_for_idle();
    EXPECT_TRUE(recovery_generation(session).isEmpty())
      << "an unchanged document needs no recovery";

    add_markups(state);
    controller.on_state_changed();
    controller.wait_for_idle();
    ASSERT_FALSE(recovery_generation(session).isEmpty());

    state.is_dirty = false; // as after saving a project
    controller.on_state_changed();
    EXPECT_TRUE(recovery_generation(session).isEmpty());
    EXPECT_TRUE(find_orphaned_recoveries(root.path()).empty());
}

// A change is on disk about a second after it, and a steady stream of changes is written
// at least every two seconds instead of waiting for a pause.
TEST(RecoveryController, SavesASecondAfterTheLastChangeAndAtLeastEveryTwoSeconds)
{
    QTemporaryDir root;
    ProjectState state;
    state.load_image_from_memory(test_picture(40, 30));
    RecoveryController controller(state, root.path());
    QSignalSpy saves(&controller, &RecoveryController::saved);
    QElapsedTimer clock;

    state.add_object(create_object(QStringLiteral("line"), { { "x2", 30 } }));
    clock.start();
    controller.on_state_changed();
    ASSERT_TRUE(saves.wait(5000));
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_LE(clock.elapsed(), 1800);

    // A change every 300 ms for 3 s: never a second's pause, yet saved within 2 s.
    clock.restart();
    saves.clear();
    qint64 first_save = -1;
    while (clock.elapsed() < 3000) {
        state.add_object(create_object(QStringLiteral("line"), { { "x2", 20 } }));
        controller.on_state_changed();
        QTest::qWait(300);
        if (first_save < 0 && !saves.isEmpty())
            first_save = clock.elapsed();
    }
    ASSERT_GE(first_save, 0) << "nothing was saved during the run";
    EXPECT_LE(first_save, 2600);
    controller.wait_for_idle();
    EXPECT_EQ(restored_from(controller.session().directory()), saved_of(state));
}

} // namespace
