// Document files as the user meets them: the window title, "Zuletzt geöffnet", projects
// dropped on the window, and crash recovery across a killed process.
#include "io/project_file.h"
#include "io/recovery.h"
#include "ui/recent_files.h"
#include "ui/sidebar.h"
#include "ui/toolbar.h"
#include "window_support.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>

#include <csignal>
#include <sys/types.h>

using namespace orvane;
using namespace orvane::testing;

namespace {

// Opens, saves, drops and recovers documents in real windows and compares titles, state and
// recovery folders with what went in. Some tests use the fixture's window; others build their own
// with a recent-files list or a recovery folder. The kill test starts this same program again and
// passes the recovery folder and the picture in these two variables. The child marks up the
// picture and prints its document, then the parent kills it and recovers from the folder. Without
// the first variable the child test skips itself.
const char *const CHILD_ROOT = "ORVANE_TEST_RECOVERY_ROOT";
const char *const CHILD_IMAGE = "ORVANE_TEST_RECOVERY_IMAGE";

// Puts the objects, the step counter and the image details into one JSON document.
// project_with_markup writes it into a project file, and the kill test compares it byte for byte
// before the kill and after recovery.
QByteArray current_document(const ProjectState &state)
{
    return project_document_json(state.objects, state.next_step_number, project_image(state));
}

// Picks a tool the way the user does: its radio button in the palette.
void choose_tool(MainWindow &window, const QString &label)
{
    // Compares the whole visible label. A label that matches no button clicks nothing and leaves
    // the former tool active, so a typing error shows up only in the checks that follow.
    for (QAbstractButton *button : window.sidebar->tool_button_group->buttons())
        if (button->text() == label)
            QTest::mouseClick(button, Qt::LeftButton);
}

// Takes scene coordinates and converts them at the current zoom, because mouse events are aimed at
// viewport pixels. The stop at the midpoint gives the canvas a drag in progress before the end
// point: from 20, 20 to 90, 70 it lies near scene point 55, 45.
void drag_on_canvas(MainWindow &window, QPointF from, QPointF to)
{
    QWidget *vp = window.view->viewport();
    const QPoint a = window.view->mapFromScene(from);
    const QPoint b = window.view->mapFromScene(to);
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, a);
    QTest::mouseMove(vp, (a + b) / 2);
    QTest::mouseMove(vp, b);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, b);
}

struct DocumentFilesTest : ShownWindowTest
{
    // Builds the project in a state of its own, so the fixture's window knows nothing of it until
    // a test opens the file. The 120 x 80 picture and the single rectangle are what the tests look
    // for afterwards. Each call writes the same file name again.
    QString project_with_markup()
    {
        ProjectState other;
        other.load_image(write_png(QStringLiteral("basis.png"), { 120, 80 }));
        other.add_object(
          create_object(QStringLiteral("rectangle"), { { "x2", 50 }, { "y2", 40 } }));
        const QString path = dir.filePath(QStringLiteral("plan.orvane"));
        write_project_file(
          path, write_project(current_document(other), project_image(other).encoded(), {}));
        return path;
    }
};

TEST_F(DocumentFilesTest, TitleNamesTheDocumentAndMarksUnsavedChanges)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Orvane"));
    ASSERT_TRUE(window->open_path(write_png(QStringLiteral("foto.png"), { 200, 100 })));
    // windowTitle() returns Qt's [*] placeholder as it stands. The title bar shows an asterisk
    // there only while isWindowModified() is true, so the text is the same before and after an
    // edit and the flag is checked separately.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("foto.png[*] – Orvane"));
    EXPECT_FALSE(window->isWindowModified());

    choose_tool(*window, QStringLiteral("Rechteck"));
    drag_on_canvas(*window, { 20, 20 }, { 90, 70 });
    ASSERT_EQ(state.objects.size(), 1u);
    EXPECT_TRUE(window->isWindowModified());

    // Set before the click, because the save command needs the path while the click is being
    // handled.
    dialogs->save_path = dir.filePath(QStringLiteral("arbeit.orvane"));
    QTest::mouseClick(window->top_toolbar->btn_save, Qt::LeftButton);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("arbeit.orvane[*] – Orvane"));
    EXPECT_FALSE(window->isWindowModified());
    // Taken after saving, as the reference for the record read back from the file.
    const QVariantMap rectangle = state.objects[0]->to_field_map();

    // Ctrl+O opens the project again: same record, nothing unsaved.
    state.load_image_from_memory(QImage(20, 20, QImage::Format_RGB888));
    dialogs->open_path = dialogs->save_path;
    // A 20 x 20 picture has been loaded since the save, so this has to bring the project back.
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(state.objects.size(), 1u);
    EXPECT_EQ(state.objects[0]->to_field_map(), rectangle);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("arbeit.orvane[*] – Orvane"));
    EXPECT_FALSE(window->isWindowModified());
}

TEST_F(DocumentFilesTest, ProjectDroppedOnWindowOrCanvasOpensWithItsMarkups)
{
    const QString project = project_with_markup();
    for (QWidget *target : { static_cast<QWidget *>(window.get()), window->view->viewport() }) {
        // Each round starts from a 30 x 30 picture, so the 120 x 80 found below shows that this
        // round's drop did the loading.
        state.load_image_from_memory(QImage(30, 30, QImage::Format_RGB888));
        std::unique_ptr<QMimeData> mime(file_urls({ project }));
        // The viewport in the list only marks the canvas round; the drop itself is sent to the
        // view.
        drop_on(target == window.get() ? target : static_cast<QWidget *>(window->view), mime.get());
        ASSERT_EQ(state.objects.size(), 1u);
        EXPECT_EQ(state.objects[0]->type(), QStringLiteral("rectangle"));
        EXPECT_EQ(state.original_image.size(), QSize(120, 80));
        EXPECT_EQ(state.project_path, project);
        EXPECT_FALSE(state.is_dirty);
        EXPECT_TRUE(critical_texts.isEmpty()) << critical_texts.join(' ').toStdString();
    }
}

TEST(RecentFiles, KeepsTheLastTenNewestFirstAndGreysOutGoneFiles)
{
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("settings.ini"));
    QStringList paths;
    for (int i = 0; i < 12; ++i) {
        paths << dir.filePath(QStringLiteral("bild%1.png").arg(i));
        // The files stay empty: the list asks whether they exist, not whether they are pictures.
        QFile f(paths.back());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    {
        // The inner scope ends this object before the second one is built, so what the second one
        // lists must have come from the settings file.
        RecentFiles recent(settings);
        for (const QString &p : paths)
            recent.add(p);
        recent.add(paths[5]); // again: moves to the front, not twice in the list
    }
    RecentFiles recent(settings); // kept between runs
    const QStringList files = recent.files();
    // Twelve files went in, so the oldest two, bild0 and bild1, fall out. Adding bild5 again then
    // moves it ahead of bild11 without pushing out another.
    ASSERT_EQ(files.size(), RecentFiles::MAX_ENTRIES);
    EXPECT_EQ(files[0], paths[5]);
    EXPECT_EQ(files[1], paths[11]);
    EXPECT_FALSE(files.contains(paths[0]));
    EXPECT_EQ(files.count(paths[5]), 1);

    // bild11 is the second entry, so the first has to stay enabled while this one turns grey.
    QFile::remove(paths[11]);
    // The menu is rebuilt by hand because removing the file alone doesn't change the existing
    // actions.
    recent.rebuild_menu();
    const QList<QAction *> actions = recent.menu()->actions();
    ASSERT_GE(actions.size(), 2);
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_FALSE(actions[1]->isEnabled()) << "a file that is gone is shown greyed out";
}

TEST_F(DocumentFilesTest, RecentEntryOpensTheFileAndAVanishedOneIsRemovedWithAMessage)
{
    // The window built by the fixture keeps no list; this one does, in a file of the test.
    ProjectState own_state;
    MainWindow::Options options;
    options.start_update_timer = false;
    options.document_dialogs = std::make_unique<AnsweringDialogs>();
    options.recent_files_settings = dir.filePath(QStringLiteral("recent.ini"));
    // The options own the dialogs through a unique_ptr, so they can only be moved into the window.
    MainWindow recent_window(own_state, std::move(options));
    QStringList infos;
    // Collects the messages instead of showing them, as a modal box would stop the test.
    recent_window.show_information = [&](const QString &, const QString &text) { infos << text; };
    ASSERT_TRUE(recent_window.recent_files);
    EXPECT_TRUE(recent_window.top_toolbar->menu->actions().contains(
      recent_window.recent_files->menu()->menuAction()));

    const QString project = project_with_markup();
    const QString picture = write_png(QStringLiteral("weg.png"), { 40, 40 });
    ASSERT_TRUE(recent_window.open_path(picture));
    ASSERT_TRUE(recent_window.open_path(project));
    // Newest first: the project was opened after the picture.
    EXPECT_EQ(recent_window.recent_files->files(), QStringList({ project, picture }));

    // Leaves the project for another picture, so the path and the object checked below must come
    // from the menu entry.
    own_state.load_image_from_memory(QImage(10, 10, QImage::Format_RGB888));
    QMenu *menu = recent_window.recent_files->menu();
    // Qt emits this just before a menu opens. Sending it by hand lets the list refresh without a
    // popup on the screen.
    emit menu->aboutToShow();
    menu->actions()[0]->trigger();
    EXPECT_EQ(own_state.project_path, project);
    EXPECT_EQ(own_state.objects.size(), 1u);

    emit menu->aboutToShow();
    // Fetched after the refresh, which may replace the actions, and before the file is removed.
    // The entry is thus still enabled; triggering a disabled action would do nothing.
    QAction *gone = menu->actions()[1];
    QFile::remove(picture); // vanishes while the menu is open
    gone->trigger();
    // The failed entry leaves the list, while the other one keeps its place.
    EXPECT_EQ(recent_window.recent_files->files(), QStringList({ project }));
    ASSERT_EQ(infos.size(), 1);
    EXPECT_TRUE(infos[0].contains(QStringLiteral("gibt es nicht mehr")));
    EXPECT_EQ(own_state.project_path, project) << "the document stays";
}

// Runs only as the child process of the kill-and-recover test: marks up a picture by mouse,
// waits two seconds after the last change, reports the document and waits to be killed.
TEST(RecoveryChild, MarksUpAndWaitsToBeKilled)
{
    const QString root = qEnvironmentVariable(CHILD_ROOT);
    if (root.isEmpty())
        GTEST_SKIP() << "only the child process of CrashRecovery runs this";
    ProjectState state;
    MainWindow::Options options;
    options.start_update_timer = false;
    options.document_dialogs = std::make_unique<AnsweringDialogs>();
    // The parent uses the same folder for its second window, which is how that window finds this
    // session.
    options.recovery_root = root;
    MainWindow window(state, std::move(options));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.open_path(qEnvironmentVariable(CHILD_IMAGE)));

    // Attached after the picture is open, so it records the saves from here on.
    QSignalSpy saves(window.recovery, &RecoveryController::saved);
    choose_tool(window, QStringLiteral("Rechteck"));
    drag_on_canvas(window, { 20, 20 }, { 120, 90 });
    ASSERT_TRUE(saves.wait(10'000));
    // Quick changes after a save: the crash two seconds later must not cost them.
    choose_tool(window, QStringLiteral("Pfeil"));
    drag_on_canvas(window, { 150, 150 }, { 60, 40 });
    choose_tool(window, QStringLiteral("Kreis"));
    drag_on_canvas(window, { 200, 120 }, { 230, 150 });
    ASSERT_EQ(state.objects.size(), 3u);
    QTest::qWait(2000);
    // An empty first argument counts as a successful save; otherwise its text goes into the
    // failure message. back() is the latest save, the one that should hold all three objects.
    ASSERT_TRUE(saves.back().at(0).toString().isEmpty())
      << saves.back().at(0).toString().toStdString();

    // Base64 contains no line breaks, so the newline marks the end and the parent can tell when
    // the document has arrived whole.
    std::printf("DOCUMENT %s\n", current_document(state).toBase64().constData());
    // Output to a pipe is buffered in blocks. Without the flush the line could still sit in this
    // process when the kill throws it away.
    std::fflush(stdout);
    // Keeps the process and its event loop alive for the parent's kill. If none comes within a
    // minute, the test fails instead of hanging.
    QTest::qWait(60'000);
    FAIL() << "was not killed";
}

TEST_F(DocumentFilesTest, CrashRecoveryBringsBackTheDocumentOfAKilledRun)
{
    const QString root = dir.filePath(QStringLiteral("recovery"));
    const QString picture = write_png(QStringLiteral("foto.png"), { 300, 200 });
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(CHILD_ROOT), root);
    env.insert(QString::fromLatin1(CHILD_IMAGE), picture);
    child.setProcessEnvironment(env);
    // Keeps error output out of the text that is searched for the DOCUMENT line.
    child.setProcessChannelMode(QProcess::SeparateChannels);
    // The path is that of the running test program, and the filter leaves only the child's test to
    // run in it.
    child.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("--gtest_filter=RecoveryChild.*") });
    ASSERT_TRUE(child.waitForStarted());
    QByteArray out;
    // Output comes in pieces and GoogleTest prints lines of its own first, so reading goes on
    // until the marker is there and the text ends with a newline.
    while (!out.contains("DOCUMENT ") || !out.endsWith('\n')) {
        // The limit applies to each wait, not to the whole run: 30 seconds without output end the
        // test and show the child's error output.
        ASSERT_TRUE(child.waitForReadyRead(30'000)) << child.readAllStandardError().toStdString();
        out += child.readAllStandardOutput();
    }
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10'000));
    // SIGKILL can't be caught, so the child runs no destructors and removes nothing. Qt reports an
    // end by signal as CrashExit.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    // "DOCUMENT " has nine characters with its space, so this is the position of the first base64
    // character; the slice then runs up to the newline.
    const qsizetype at = out.indexOf("DOCUMENT ") + 9;
    const QByteArray before = QByteArray::fromBase64(out.mid(at, out.indexOf('\n', at) - at));
    // The rectangle was drawn before the child's first awaited save and the circle after it, so
    // the comparison below covers both.
    ASSERT_TRUE(before.contains("\"rectangle\"") && before.contains("\"circle\""));

    // The next start finds the session of the killed run and offers it.
    ProjectState restarted;
    MainWindow::Options options;
    options.start_update_timer = false;
    options.document_dialogs = std::make_unique<AnsweringDialogs>();
    options.recovery_root = root;
    MainWindow again(restarted, std::move(options));
    QStringList offered;
    // Runs while offer_recovery() is working. Returning true accepts the offer, and the title is
    // recorded to show that exactly one session was offered.
    again.ask_recovery_question = [&](const QString &title, const QDateTime &saved) {
        offered << title;
        EXPECT_TRUE(saved.isValid());
        return true;
    };
    ASSERT_TRUE(again.offer_recovery());
    EXPECT_EQ(offered, QStringList{ QStringLiteral("foto.png") });
    EXPECT_EQ(current_document(restarted), before);
    // The picture has to come back without the markups drawn into it, pixel for pixel like the
    // file.
    EXPECT_EQ(restarted.original_image, decode_image_file(picture));
    // The recovered markups are in no file the user has saved, so unlike an opened project the
    // document counts as changed.
    EXPECT_TRUE(restarted.is_dirty);
    EXPECT_EQ(again.windowTitle(), QStringLiteral("foto.png[*] – Orvane"));

    // Once the new session holds it, the old one is gone; a clean close removes the new one.
    QSignalSpy saved(again.recovery, &RecoveryController::saved);
    // Until this save the killed run's folder is the only copy on disk, so it may go only
    // afterwards; then a single folder must be left.
    ASSERT_TRUE(saved.wait(10'000));
    EXPECT_EQ(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    // The document is still unsaved, so closing asks. Discard lets the window go, and its session
    // has to go with it.
    again.ask_close_question = [] { return MainWindow::CloseAnswer::Discard; };
    EXPECT_TRUE(again.close());
    EXPECT_TRUE(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(DocumentFilesTest, LiveSessionsAreNotOfferedAndDiscardDeletesTheOrphan)
{
    const QString root = dir.filePath(QStringLiteral("recovery"));
    ProjectState first_state;
    first_state.load_image_from_memory(QImage(40, 30, QImage::Format_RGB888));
    first_state.add_object(create_object(QStringLiteral("line"), { { "x2", 30 } }));
    auto first = std::make_unique<RecoveryController>(first_state, root);
    // Called by hand because the controller was created after the line had been added and saw no
    // change itself. The wait then lets the save finish before the test goes on.
    first->on_state_changed();
    first->wait_for_idle();
    RecoveryController second(state, root);
    // Both owners run: neither session is anyone else's to take.
    EXPECT_TRUE(find_orphaned_recoveries(root).empty());

    // The first owner ends without cleaning up, as a killed process leaves it.
    const QString first_dir = first->session().directory();
    // The directory's path was copied beforehand, because the session goes away with its
    // controller.
    first.reset();
    ProjectState next_state;
    MainWindow::Options options;
    options.start_update_timer = false;
    options.document_dialogs = std::make_unique<AnsweringDialogs>();
    options.recovery_root = root;
    MainWindow next(next_state, std::move(options));
    int asked = 0;
    next.ask_recovery_question = [&](const QString &, const QDateTime &) {
        ++asked;
        return false; // "Verwerfen"
    };
    // A discarded session restores nothing, so the result is false although the question was
    // asked.
    EXPECT_FALSE(next.offer_recovery());
    EXPECT_EQ(asked, 1) << "only the session whose owner is gone is offered";
    EXPECT_FALSE(QFileInfo::exists(first_dir));
    // This session lies in the same folder but its owner still runs, so discarding the other one
    // must not touch it.
    EXPECT_TRUE(QFileInfo::exists(second.session().directory()));
    EXPECT_FALSE(next_state.has_image());
}

TEST_F(DocumentFilesTest, FailedRestoreSaysWhyAndKeepsTheSessionUntilDiscarded)
{
    const QString root = dir.filePath(QStringLiteral("recovery"));
    QString orphan;
    {
        // A run that ended without cleaning up, with a damaged save.
        ProjectState killed;
        killed.load_image_from_memory(QImage(40, 30, QImage::Format_RGB888));
        killed.add_object(create_object(QStringLiteral("line"), { { "x2", 30 } }));
        // Lives only inside this block: as long as a controller exists its session has an owner
        // and is not offered. Declared after the state it refers to, it is also destroyed before
        // it.
        RecoveryController controller(killed, root);
        controller.on_state_changed();
        controller.wait_for_idle();
        orphan = controller.session().directory();
        // Names the folder of the finished save. If it were empty there would be nothing to
        // damage, so the test stops there.
        const QString generation = recovery_generation(orphan);
        ASSERT_FALSE(generation.isEmpty());
        QFile document(QDir(generation).filePath(QStringLiteral("document.json")));
        ASSERT_TRUE(document.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Breaks off inside the array, so the JSON parser has to reject the file.
        document.write("{\"format\": 2, \"objects\": [");
    }
    // Stands for one start of the program on the same recovery folder. The caller keeps the state,
    // which must outlive the returned window.
    const auto start = [&](ProjectState &s) {
        MainWindow::Options options;
        options.start_update_timer = false;
        options.document_dialogs = std::make_unique<AnsweringDialogs>();
        options.recovery_root = root;
        return std::make_unique<MainWindow>(s, std::move(options));
    };

    ProjectState first_state;
    auto first = start(first_state);
    QStringList boxes;
    first->ask_recovery_question = [](const QString &, const QDateTime &) { return true; };
    first->show_critical = [&](const QString &title, const QString &text) {
        boxes << title + QLatin1Char('|') + text;
    };
    EXPECT_FALSE(first->offer_recovery());
    ASSERT_EQ(boxes.size(), 1);
    // The box has to name the part that could not be read, not only say that recovery failed.
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Details: document.json ist kein gültiges JSON")))
      << boxes[0].toStdString();
    EXPECT_FALSE(first_state.has_image());
    EXPECT_TRUE(QFileInfo::exists(orphan)) << "a failed restore deletes nothing";
    // Ends this run before the next one starts, so the offer below comes from the folder alone.
    first.reset();

    // The next start offers it again; "Verwerfen" removes it.
    ProjectState next_state;
    auto next = start(next_state);
    int asked = 0;
    next->ask_recovery_question = [&](const QString &, const QDateTime &) {
        ++asked;
        return false;
    };
    EXPECT_FALSE(next->offer_recovery());
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(QFileInfo::exists(orphan));
}

} // namespace
