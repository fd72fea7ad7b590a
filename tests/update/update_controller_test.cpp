/*
 * Drives an UpdateController through checks, downloads and installer starts against the local
 * HTTPS server. The fixture replaces the controller's message box, launch and quit functions with
 * recorders, so a test sees what would have been shown or started. A typical test publishes files,
 * starts a check or download, waits for the controller's thread to end and its result to be
 * handled, and then examines the recorded boxes, launches and quits. Because results arrive
 * through the event loop, looking at them before that wait would be too early. One separate test
 * clicks the buttons of the real message box.
 */
#include "https_test_server.h"
#include "update_test_support.h"

#include "update/update_controller.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace orvane {
namespace {

using test::HttpsTestServer;
using test::Route;

// The paths the controller requests below the base address. They have to match what the update
// code builds, since a path without a route is answered with 404.
const QString VERSION_PATH = QStringLiteral("/downloads/version.txt");
const QString INSTALLER_PATH = QStringLiteral("/downloads/Orvane_Setup.exe");
const QString DIGEST_PATH = QStringLiteral("/downloads/Orvane_Setup.exe.sha256");

// One message box the controller asked for, recorded instead of shown.
struct Box
{
    UpdateMessageKind kind;
    QString title;
    QString text;
};

// Members are destroyed in reverse order, so the controller goes before the window it has as
// parent, the download folder and the server.
class UpdateControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ok()) << server.error().toStdString();
        ASSERT_TRUE(download_dir.isValid());
        controller = make_controller(server.trusting_configuration());
    }

    // Settings are fixed when a controller is built, so a test that needs another time-out or
    // trust makes a second one here. All of them write to the same recorders through a captured
    // this and must not outlive the fixture.
    std::unique_ptr<UpdateController> make_controller(const QSslConfiguration &ssl,
                                                      std::chrono::milliseconds timeout = 5000ms)
    {
        UpdateSettings settings;
        settings.base_url = server.base_url();
        settings.ssl_configuration = ssl;
        settings.check_timeout = timeout;
        settings.download_timeout = 15000ms;
        settings.download_directory = download_dir.path();
        // 1.8.0 is the installed version that the served version files are compared with.
        auto made = std::make_unique<UpdateController>(&window, QStringLiteral("1.8.0"), settings);
        // Boxes are recorded, and nothing is ever started or quit.
        made->set_message_box_function(
          [this](
            QWidget *parent, UpdateMessageKind kind, const QString &title, const QString &text) {
              EXPECT_EQ(parent, &window);
              boxes.push_back({ kind, title, text });
              // Read at the moment a box appears, so a test may still set answer_yes after the
              // controller exists.
              return answer_yes;
          });
        // Keeps the file's content as it is at the moment of launch, not just its path. The error
        // text is written on success too; it should reach the user only when launch_succeeds is
        // false.
        made->set_launch_function([this](const QString &path, QString *error) {
            launched << path;
            launched_content << read_target();
            *error = QStringLiteral("Zugriff verweigert");
            return launch_succeeds;
        });
        made->set_quit_function([this] { ++quits; });
        return made;
    }

    void serve(const QString &path, const QByteArray &body, int status = 200)
    {
        Route route;
        route.status = status;
        route.body = body;
        server.set_route(path, route);
    }

    // Takes a route only for its behaviour, such as a stall, and overwrites its body. The digest
    // is computed from the same bytes, so verification succeeds if the download completes.
    void publish_installer(Route route = {})
    {
        route.body = installer;
        server.set_route(INSTALLER_PATH, route);
        serve(DIGEST_PATH, test::sha256_line(installer));
    }

    // Takes the controller as an argument because some tests run more than one. A failed ASSERT
    // leaves only this helper, not the calling test.
    void finish_check(UpdateController &c)
    {
        ASSERT_NE(c.update_thread, nullptr);
        test::wait_for_end(*c.update_thread);
    }

    // Waits until the download's result has been handled by the controller.
    void finish_download()
    {
        ASSERT_NE(controller->download_thread, nullptr);
        test::wait_for_end(*controller->download_thread);
    }

    // The file name the controller is expected to give the download inside download_dir.
    QString target() const
    {
        return QDir(download_dir.path()).filePath(QStringLiteral("Orvane_Setup_Update.exe"));
    }

    // A file that is missing or cannot be opened gives an empty array, the same as an empty file.
    QByteArray read_target() const
    {
        QFile file(target());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // QProgressDialog has no accessor for its cancel button, so it is looked up by its label.
    // Needs an existing progress_dialog and returns nullptr when no button matches.
    QPushButton *cancel_button() const
    {
        for (QPushButton *button : controller->progress_dialog->findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("Abbrechen"))
                return button;
        return nullptr;
    }

    HttpsTestServer server;
    QTemporaryDir download_dir;
    QWidget window;
    std::unique_ptr<UpdateController> controller;
    std::vector<Box> boxes;
    QStringList launched;
    QList<QByteArray> launched_content;
    int quits = 0;
    // False answers "Nein", so no question leads to a download unless the test opts in.
    bool answer_yes = false;
    bool launch_succeeds = true;
    // 8192 * 5 / 2 is 20480 bytes. A route that stalls after 8192 bytes therefore stops at 8192 /
    // 20480 = 40 percent, the value the cancel and destroy tests wait for.
    const QByteArray installer = test::make_payload(8192 * 5 / 2);
};

// The four rows share one controller, so this also shows that a check can be started again after
// an earlier one failed.
TEST_F(UpdateControllerTest, AutomaticCheckIsSilentUnlessAnUpdateExists)
{
    struct Case
    {
        const char *name;
        QByteArray body;
        int status;
    };
    const Case cases[] = { { "up to date", "1.8.0", 200 },
                           { "server error", "", 500 },
                           { "not found", "", 404 },
                           { "empty version file", "", 200 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        serve(VERSION_PATH, c.body, c.status);
        controller->start_update_check();
        finish_check(*controller);
    }
    // A time-out and a certificate nobody trusts are silent too.
    Route stall;
    stall.stall_before_headers = true;
    server.set_route(VERSION_PATH, stall);
    // Its own controller with a 300 ms time-out, since the usual 5 s would only slow the test
    // down.
    auto impatient = make_controller(server.trusting_configuration(), 300ms);
    impatient->start_update_check(false);
    finish_check(*impatient);
    // A version this new would raise the question box if the connection were accepted, so silence
    // here means it was refused.
    serve(VERSION_PATH, "9.0.0");
    auto distrustful = make_controller(server.untrusting_configuration());
    distrustful->start_update_check(false);
    finish_check(*distrustful);

    EXPECT_TRUE(boxes.empty());
    // Four from the table and one from the stalled route.
    EXPECT_EQ(server.requests().size(), 5); // the untrusted one never got a request through
}

// Covers each kind of ending: no update, update found, bad answer and HTTP error. For the older
// version 1.7 on the server, the text names the installed v1.8.0 and not the server's version.
TEST_F(UpdateControllerTest, ManualCheckEndsWithExactlyOneBox)
{
    struct Case
    {
        const char *name;
        QByteArray body;
        int status;
        UpdateMessageKind kind;
        QString title;
        QString text;
    };
    const Case cases[] = {
        { "up to date",
          "1.8.0\n",
          200,
          UpdateMessageKind::Information,
          QStringLiteral("Auf Updates prüfen"),
          QStringLiteral("Du verwendest bereits die aktuellste Version von Orvane (v1.8.0).") },
        { "older on server",
          "1.7",
          200,
          UpdateMessageKind::Information,
          QStringLiteral("Auf Updates prüfen"),
          QStringLiteral("Du verwendest bereits die aktuellste Version von Orvane (v1.8.0).") },
        { "newer",
          "1.9.0\n",
          200,
          UpdateMessageKind::Question,
          QStringLiteral("Update verfügbar"),
          QStringLiteral("Eine neue Version von Orvane (v1.9.0) ist verfügbar!\n\nMöchtest du das "
                         "Update jetzt automatisch herunterladen und installieren?") },
        { "empty version file",
          "",
          200,
          UpdateMessageKind::Warning,
          QStringLiteral("Verbindungsfehler"),
          QStringLiteral("Die Update-Prüfung konnte nicht durchgeführt werden.\n\nFehler: "
                         "Ungültige Antwort vom Server.") },
        { "not found",
          "",
          404,
          UpdateMessageKind::Warning,
          QStringLiteral("Verbindungsfehler"),
          QStringLiteral("Die Update-Prüfung konnte nicht durchgeführt werden.\n\nFehler: Der "
                         "Server meldet HTTP-Fehler 404 (Not Found).") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        serve(VERSION_PATH, c.body, c.status);
        controller->check_updates_manually();
        // The flag is set as soon as the manual check starts and has to be cleared once its box
        // was shown, on success as on failure; both are checked in each round.
        EXPECT_TRUE(controller->is_manual_update_check);
        finish_check(*controller);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, c.kind);
        EXPECT_EQ(boxes[0].title, c.title);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_FALSE(controller->is_manual_update_check);
    }
    // "Nein" downloads nothing.
    EXPECT_EQ(controller->download_thread, nullptr);
}

// If the failed manual check left its flag set, the automatic check would meet the same 500 and
// show a second box.
TEST_F(UpdateControllerTest, AutomaticCheckAfterAFailedManualOneIsSilentAgain)
{
    serve(VERSION_PATH, "", 500);
    controller->check_updates_manually();
    finish_check(*controller);
    ASSERT_EQ(boxes.size(), 1u);
    controller->start_update_check(false);
    finish_check(*controller);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(UpdateControllerTest, RequestDuringARunningCheckWaitsForItsAnswer)
{
    // Five bytes sent one at a time with 0.1 s pauses take about half a second, which keeps the
    // first check running while the second request is made.
    Route slow;
    slow.body = "1.8.0";
    slow.chunk_size = 1;
    slow.chunk_delay_seconds = 0.1;
    server.set_route(VERSION_PATH, slow);
    controller->start_update_check(false);
    UpdateCheckThread *running = controller->update_thread;
    controller->check_updates_manually();
    // The same thread pointer, together with the single logged request at the end, shows that no
    // second check was started. The box appears all the same, because the running automatic check
    // now answers the manual request.
    EXPECT_EQ(controller->update_thread, running);
    finish_check(*controller);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Auf Updates prüfen"));
    EXPECT_EQ(server.requests().size(), 1);
}

// The full path: version found, question answered with yes, installer downloaded and verified,
// launched, and then one quit.
TEST_F(UpdateControllerTest, AcceptedUpdateIsDownloadedVerifiedStartedAndTheAppQuits)
{
    serve(VERSION_PATH, "1.9.0");
    publish_installer();
    answer_yes = true;
    controller->start_update_check(false);
    finish_check(*controller);

    // The download starts while the check's result is handled, so the dialog already exists when
    // finish_check() returns.
    ASSERT_NE(controller->progress_dialog, nullptr);
    QProgressDialog &dialog = *controller->progress_dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Orvane Update"));
    EXPECT_EQ(dialog.labelText(), QStringLiteral("Lade Update herunter..."));
    EXPECT_NE(cancel_button(), nullptr);
    EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog.parentWidget(), &window);
    EXPECT_EQ(dialog.minimum(), 0);
    EXPECT_EQ(dialog.maximum(), 100);
    EXPECT_TRUE(dialog.autoClose());
    // Qt's default is 4 seconds, which would let a short download finish without any dialog.
    EXPECT_EQ(dialog.minimumDuration(), 0);

    finish_download();
    ASSERT_EQ(boxes.size(), 1u); // only the question
    EXPECT_EQ(launched, QStringList{ target() });
    ASSERT_EQ(launched_content.size(), 1);
    // The bytes on disk at the moment of launch are the published ones.
    EXPECT_EQ(launched_content[0], installer);
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(UpdateControllerTest, InstallerThatCannotBeStartedShowsWhereItIs)
{
    // Starts the download directly, without check and question, so the only box left to expect is
    // the one about the failed start.
    publish_installer();
    launch_succeeds = false;
    controller->start_update_download();
    finish_download();
    ASSERT_EQ(launched.size(), 1);
    // The application must stay open when the installer did not start.
    EXPECT_EQ(quits, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, UpdateMessageKind::Critical);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Fehler beim Starten des Setups"));
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("Das Setup konnte nicht automatisch gestartet werden.\n\n"
                             "Bitte starte die Datei manuell unter:\n%1\n\n"
                             "Fehler: Zugriff verweigert")
                .arg(QDir::toNativeSeparators(target())));
}

TEST_F(UpdateControllerTest, FailedDownloadOrVerificationStartsNothing)
{
    struct Case
    {
        const char *name;
        int installer_status;
        // Without a value the digest route answers 404.
        std::optional<QByteArray> digest;
        const char *error_start;
    };
    // A well-formed SHA-256 value of other bytes, so it is the comparison that fails and not the
    // reading of the digest.
    const QByteArray wrong =
      QCryptographicHash::hash("tampered", QCryptographicHash::Sha256).toHex();
    // Only the start of each error is compared. In the first row the digest is missing too, but
    // the installer's 404 is what has to be reported.
    const Case cases[] = {
        { "installer not found", 404, std::nullopt, "Der Server meldet HTTP-Fehler 404" },
        { "digest missing", 200, std::nullopt, "Die Prüfsumme des Updates konnte nicht geladen" },
        { "digest different", 200, wrong, "Die heruntergeladene Datei stimmt nicht" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        Route route;
        route.status = c.installer_status;
        route.body = installer;
        server.set_route(INSTALLER_PATH, route);
        // Set again in each round, because routes stay in place until they are replaced.
        if (c.digest)
            serve(DIGEST_PATH, *c.digest);
        else
            serve(DIGEST_PATH, "", 404);

        controller->start_update_download();
        finish_download();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, UpdateMessageKind::Warning);
        EXPECT_EQ(boxes[0].title, QStringLiteral("Download-Fehler"));
        const QString prefix =
          QStringLiteral("Das Update konnte nicht heruntergeladen werden.\n\nFehler: ");
        EXPECT_TRUE(boxes[0].text.startsWith(prefix + QString::fromUtf8(c.error_start)))
          << boxes[0].text.toStdString();
        EXPECT_FALSE(controller->progress_dialog->isVisible());
    }
    EXPECT_TRUE(launched.isEmpty());
    EXPECT_EQ(quits, 0);
}

// The thread's own check passes on the intact file and one byte is added afterwards. Nothing may
// be launched, so the controller has to look at the file again right before the start.
TEST_F(UpdateControllerTest, FileChangedAfterVerificationIsNotStarted)
{
    publish_installer();
    controller->start_update_download();
    // Blocks without handling events, so the file can be altered between the thread's check
    // and the controller's start.
    ASSERT_TRUE(controller->download_thread->wait(20000));
    {
        // The inner scope closes the file, which writes the added byte to disk before the
        // controller reads it.
        QFile file(target());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("!");
    }
    // Only now does the controller learn that the download ended.
    test::deliver_queued_signals();
    EXPECT_TRUE(launched.isEmpty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Download-Fehler"));
}

// Button, Escape key and closing the window must all act as the same cancel. The three rounds
// share one controller, so a new download must also work after a cancelled one.
TEST_F(UpdateControllerTest, UserCancelShowsOnlyTheCancelBox)
{
    Route stalled;
    stalled.stall_after_bytes = 8192;
    publish_installer(stalled);

    enum class How
    {
        Button,
        Escape,
        Close
    };
    for (How how : { How::Button, How::Escape, How::Close }) {
        SCOPED_TRACE(int(how));
        boxes.clear();
        controller->start_update_download();
        // Read after the start, so both pointers belong to this round's download.
        DownloadUpdateThread *thread = controller->download_thread;
        QProgressDialog *dialog = controller->progress_dialog;
        // At 40 percent the server has gone silent, so the cancel hits a transfer that is under
        // way and waiting for data.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->value() == 40; }, 10000));

        switch (how) {
            case How::Button:
                ASSERT_NE(cancel_button(), nullptr);
                cancel_button()->click();
                break;
            case How::Escape:
                QTest::keyClick(dialog, Qt::Key_Escape);
                break;
            case How::Close:
                dialog->close();
                break;
        }
        // Sooner than the 15-second time-out would have ended it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return thread->isFinished(); }, 3000));
        // Runs the event loop a little longer, so a late signal from the ended thread would show
        // up as a second box.
        QTest::qWait(100);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, UpdateMessageKind::Information);
        EXPECT_EQ(boxes[0].title, QStringLiteral("Update"));
        EXPECT_EQ(boxes[0].text, QStringLiteral("Download wurde abgebrochen."));
        EXPECT_FALSE(dialog->isVisible());
        // A second cancel of the same, ended download shows nothing.
        controller->cancel_download();
        EXPECT_EQ(boxes.size(), 1u);
    }
    EXPECT_TRUE(launched.isEmpty());
}

TEST_F(UpdateControllerTest, DestroyingTheControllerEndsRunningThreadsFirst)
{
    Route stalled;
    stalled.stall_after_bytes = 8192;
    publish_installer(stalled);
    Route stall;
    stall.stall_before_headers = true;
    server.set_route(VERSION_PATH, stall);

    // Started as a manual check, so its failure would show a box if the result were still handled
    // after the controller is gone.
    controller->start_update_check(true);
    controller->start_update_download();
    QProgressDialog *dialog = controller->progress_dialog;
    // Waiting for 40 percent makes sure the download thread is really in the middle of its
    // transfer when the controller is destroyed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->value() == 40; }, 10000));
    ASSERT_TRUE(controller->update_thread->isRunning());
    controller.reset(); // would abort with "destroyed while thread is still running"
    // Anything the ended threads left in the queue is delivered here, after the controller is
    // gone, and must have no effect.
    test::deliver_queued_signals();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(launched.isEmpty());
}

// The real box, answered by a click as soon as it is shown.
bool answer_real_box(UpdateMessageKind kind, const QString &button_text, QString *seen_text)
{
    // show_message_box() blocks until the box is answered, so the click is queued first and runs
    // inside the box's own event loop. The lambda copies the pointer seen_text, which is valid
    // because the caller is still waiting.
    QTimer::singleShot(0, [=] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        *seen_text = box->windowTitle() + QLatin1Char('|') + box->text();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == button_text) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << button_text.toStdString();
        // Closes the box when the button is missing, so the test fails instead of hanging.
        box->done(0);
    });
    return UpdateController::show_message_box(
      nullptr, kind, QStringLiteral("Titel"), QStringLiteral("<b>v2</b>"));
}

// Only "Ja" on a question counts as yes; confirming a warning with "OK" returns false. The text
// with its tags must reach the box unchanged.
TEST(UpdateMessageBoxTest, QuestionAnswersWhetherJaWasChosen)
{
    QString seen;
    EXPECT_TRUE(answer_real_box(UpdateMessageKind::Question, QStringLiteral("Ja"), &seen));
    EXPECT_EQ(seen, QStringLiteral("Titel|<b>v2</b>"));
    EXPECT_FALSE(answer_real_box(UpdateMessageKind::Question, QStringLiteral("Nein"), &seen));
    EXPECT_FALSE(answer_real_box(UpdateMessageKind::Warning, QStringLiteral("OK"), &seen));
}

TEST_F(UpdateControllerTest, InstallerWaitsForTheUnsavedChangesAnswer)
{
    // The refusal has to come first: quits is not reset between rounds, so it is 0 after the first
    // and 1 after the second.
    for (const bool go_on : { false, true }) {
        SCOPED_TRACE(go_on);
        boxes.clear();
        launched.clear();
        int asked = 0;
        // Captures this round's locals by reference and is set anew in each round, before the next
        // download can call it.
        controller->set_before_launch_function([&] {
            ++asked;
            EXPECT_TRUE(launched.isEmpty()) << "asked before anything is started";
            return go_on;
        });
        publish_installer();
        controller->start_update_download();
        finish_download();
        // Asked once per download, after the file is complete and before the launch.
        EXPECT_EQ(asked, 1);
        if (go_on) {
            EXPECT_EQ(launched, QStringList{ target() });
            EXPECT_EQ(quits, 1);
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_TRUE(launched.isEmpty());
            EXPECT_EQ(quits, 0);
            EXPECT_EQ(read_target(), installer) << "the verified file stays";
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].kind, UpdateMessageKind::Information);
            EXPECT_TRUE(
              boxes[0].text.startsWith(QStringLiteral("Das Update wurde nicht gestartet.")));
            // The message names the file's location, so the user can find the installer that was
            // kept.
            EXPECT_TRUE(boxes[0].text.contains(QDir::toNativeSeparators(target())));
        }
    }
}

} // namespace
} // namespace orvane
