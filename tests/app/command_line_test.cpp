// The program run from a script: help and version without a window, and --export of
// images and projects to JPEG, PNG and PDF with exit status and German errors on stderr.
#include "app/main_window.h"
#include "io/image_writer.h"
#include "io/project_file.h"
#include "io/project_json.h"
#include "model/project_state.h"
#include "render/render_engine.h"
#include "ui/fonts.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <unistd.h>

using namespace orvane;

namespace {

// Runs the built program as a child process and judges it by exit status, its two output streams
// and the files it leaves in a temporary directory. run_orvane() gives the child an environment
// without display or session bus and returns a ProcessResult. The tests build their inputs
// in-process with the program's own model, image and project functions, so an export also shows
// that another process can read those files back. Where pixels or bytes are compared, the
// expectation comes from known colours or from calling the renderer and image writer directly.
struct ProcessResult
{
    // Stays -1 when the program does not start, runs into the time limit or crashes. Comparing
    // with exactly 1 or 2 tells those cases from an error the program reported itself.
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Blocks until the child has ended or 60 seconds have passed. In the latter case both outputs stay
// empty, and destroying the QProcess kills the child.
ProcessResult run_orvane(const QStringList &args)
{
    QProcess process;
    // Starts from the test's own environment, so PATH, HOME and the like still reach the child;
    // only the entries below differ.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without a display, as in a script on a server.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Nor a desktop portal that a capture could reach.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // The program speaks English on an English system; these tests read its German texts.
    env.remove(QStringLiteral("LANGUAGE"));
    env.remove(QStringLiteral("LC_MESSAGES"));
    // LC_ALL takes precedence over LANG and the single LC_ variables. C.UTF-8 names no language
    // but keeps umlauts in arguments and output intact.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    // The arguments go over as a list without a shell, so spaces in paths need no quoting.
    process.start(QStringLiteral(ORVANE_BINARY), args);
    ProcessResult r;
    if (!process.waitForFinished(60'000))
        return r;
    // An exit code means something only after a normal exit; after a crash it is not valid.
    r.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

struct CommandLineTest : ::testing::Test
{
    // Googletest builds a new fixture for each test, so each one has an empty directory that is
    // deleted with it.
    QTemporaryDir dir;

    // A grey 200 x 120 project with a thick red rectangle from (20, 20) to (120, 90).
    QString project()
    {
        QImage grey(200, 120, QImage::Format_RGB888);
        grey.fill(QColor(128, 128, 128));
        const QString picture = dir.filePath(QStringLiteral("grau.png"));
        // ASSERT needs a function returning void, so this helper can only use EXPECT.
        EXPECT_TRUE(grey.save(picture));
        ProjectState state;
        state.load_image(picture);
        // The line is 8 wide and centred on the outline, so the left side covers roughly x = 16 to
        // 24. The area within stays unfilled.
        state.add_object(create_object(QStringLiteral("rectangle"),
                                       { { "x1", 20 },
                                         { "y1", 20 },
                                         { "x2", 120 },
                                         { "y2", 90 },
                                         { "width", 8 },
                                         { "color", "#ff0000" } }));
        // The project file carries the picture's encoded bytes along with the objects, so it does
        // not depend on the separate PNG.
        const ProjectImage image = project_image(state);
        const QString path = dir.filePath(QStringLiteral("plan.orvane"));
        write_project_file(
          path, write_project(project_document_json(state.objects, 1, image), image.encoded(), {}));
        return path;
    }
};

TEST_F(CommandLineTest, HelpAndVersionPrintAndExitWithoutADisplay)
{
    const ProcessResult version = run_orvane({ QStringLiteral("--version") });
    EXPECT_EQ(version.code, 0) << version.err.toStdString();
    // Only surrounding white space is ignored: any further line on stdout would fail here.
    EXPECT_EQ(version.out.trimmed(), QByteArray("Orvane ") + APP_VERSION);

    const ProcessResult help = run_orvane({ QStringLiteral("--help") });
    EXPECT_EQ(help.code, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.contains("--export")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("DATEI"));
}

TEST_F(CommandLineTest, ExportRendersTheMarkupsIntoEachFormat)
{
    const QString source = project();
    for (const char *name : { "ergebnis.png", "ergebnis.jpg" }) {
        SCOPED_TRACE(name);
        const QString out = dir.filePath(QString::fromLatin1(name));
        // The target belongs to --export, and the source follows as a plain argument.
        const ProcessResult r = run_orvane({ QStringLiteral("--export"), out, source });
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QImage image(out);
        ASSERT_EQ(image.size(), QSize(200, 120));
        const QColor edge = image.pixelColor(20, 55);   // on the rectangle's left side
        const QColor inside = image.pixelColor(70, 55); // the grey picture
        // The limits leave room for JPEG, which shifts colours near a sharp edge. The same limits
        // serve for the lossless PNG.
        EXPECT_GT(edge.red(), 200);
        EXPECT_LT(edge.green(), 60);
        EXPECT_NEAR(inside.red(), 128, 6);
    }

    const QString pdf = dir.filePath(QStringLiteral("ergebnis.pdf"));
    const ProcessResult r = run_orvane({ QStringLiteral("--export"), pdf, source });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // 200 x 120 pixels at 300 dpi: 48 x 28.8 points; the picture is embedded.
    const QRegularExpressionMatch box =
      QRegularExpression(QStringLiteral("/MediaBox \\[([-0-9. ]+)\\]"))
        .match(QString::fromLatin1(bytes));
    ASSERT_TRUE(box.hasMatch()) << bytes.left(2000).toStdString();
    const QStringList corners = box.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ASSERT_EQ(corners.size(), 4);
    // Subtracting the corners gives the page size even if the box does not begin at zero. A point
    // is 1/72 inch, so 200 / 300 * 72 = 48.
    EXPECT_NEAR(corners[2].toDouble() - corners[0].toDouble(), 48.0, 1e-6);
    EXPECT_NEAR(corners[3].toDouble() - corners[1].toDouble(), 28.8, 1e-6);
    EXPECT_TRUE(bytes.contains("/Subtype /Image"));
}

TEST_F(CommandLineTest, ExportWritesTheBytesOfTheWindowsRenderer)
{
    // Text as well, so that the face the export draws with counts; the program's face
    // substitutions hold here too.
    install_font_substitutions();
    QImage grey(160, 90, QImage::Format_RGB888);
    grey.fill(QColor(90, 120, 150));
    const QString picture = dir.filePath(QStringLiteral("blau.png"));
    ASSERT_TRUE(grey.save(picture));
    ProjectState state;
    state.load_image(picture);
    state.add_object(
      create_object(QStringLiteral("text"),
                    { { "x", 10 }, { "y", 20 }, { "text", "Nordwand" }, { "size", 30 } }));
    state.add_object(create_object(QStringLiteral("blur"),
                                   { { "x1", 90 }, { "y1", 10 }, { "x2", 150 }, { "y2", 80 } }));
    const ProjectImage image = project_image(state);
    const QString source = dir.filePath(QStringLiteral("text.orvane"));
    write_project_file(
      source, write_project(project_document_json(state.objects, 1, image), image.encoded(), {}));
    // The renderer takes field maps instead of objects. Keeping the order of state.objects
    // matters, since later markups are drawn over earlier ones.
    QList<QVariantMap> maps;
    for (const ObjectPtr &o : state.objects)
        maps.push_back(o->to_field_map());
    const QImage expected = RenderEngine(markup_font).draw_all_objects(state.original_image, maps);

    for (const char *name : { "text.png", "text.jpg" }) {
        SCOPED_TRACE(name);
        const QString out = dir.filePath(QString::fromLatin1(name));
        // The expected file has the same ending as the export, so both sides are written in the
        // same format.
        const QString want = dir.filePath(QStringLiteral("soll_") + QString::fromLatin1(name));
        write_image_file(expected, want);
        const ProcessResult r = run_orvane({ QStringLiteral("--export"), out, source });
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        QFile a(out), b(want);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        // Equal bytes demand the same pixels and the same encoder settings. Wrapped in
        // EXPECT_TRUE, a mismatch does not print two whole files.
        EXPECT_TRUE(a.readAll() == b.readAll());
    }
}

// A photo whose data stops early is found out only while the export already draws and
// encodes its first rows: the export fails with the load's reason, as when it is decoded
// whole first (a PDF), and writes nothing.
TEST_F(CommandLineTest, AProjectPhotoCutOffEndsTheExportWithTheLoadError)
{
    QImage noise(400, 900, QImage::Format_RGB888);
    // Fills the rows byte by byte, three bytes to a pixel, with a pattern that changes everywhere,
    // so the compressed data spreads over the full height. For x = 100 and y = 10 the sum is 700 +
    // 130 + 14 = 844, and the mask leaves 76.
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width() * 3; ++x)
            noise.scanLine(y)[x] = uchar((x * 7 + y * 13 + (x * y) % 29) & 0xff);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(noise.save(&buffer, "jpeg", 95));
    }
    // The start of the file survives, so the picture still announces 400 x 900 pixels while the
    // data for its lower part is gone.
    jpeg.truncate(jpeg.size() * 2 / 3);
    std::vector<ObjectPtr> objects{ create_object(
      QStringLiteral("arrow"), { { "x1", 10 }, { "y1", 10 }, { "x2", 300 }, { "y2", 800 } }) };
    const QString source = dir.filePath(QStringLiteral("abgeschnitten.orvane"));
    // Put together from its parts with the size of the whole picture, because the cut bytes have
    // to enter the project unchanged.
    write_project_file(
      source,
      write_project(document_json(objects, 1, image_member_name(jpeg), noise.size()), jpeg, {}));

    // The PDF export comes first, as its message is the reference for the two image formats below.
    const ProcessResult whole =
      run_orvane({ QStringLiteral("--export"), dir.filePath(QStringLiteral("aus.pdf")), source });
    EXPECT_EQ(whole.code, 1);
    EXPECT_TRUE(whole.err.contains("Das Projekt konnte nicht geöffnet werden.") &&
                whole.err.contains("unvollständig"))
      << whole.err.toStdString();
    for (const char *name : { "aus.jpg", "aus.png" }) {
        SCOPED_TRACE(name);
        const QString out = dir.filePath(QString::fromLatin1(name));
        const ProcessResult r = run_orvane({ QStringLiteral("--export"), out, source });
        EXPECT_EQ(r.code, 1);
        // The whole of stderr is compared, so an extra warning from a decoder would fail as well
        // as a different reason.
        EXPECT_EQ(r.err.toStdString(), whole.err.toStdString());
        // Rows may already have been encoded when the error appears, yet no partial file may
        // remain under the target name.
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST_F(CommandLineTest, ExportFailuresExitNonZeroWithTheGermanReason)
{
    QFile broken(dir.filePath(QStringLiteral("kaputt.orvane")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("kein Archiv");
    // Closing writes out the buffer, so the child finds the full content.
    broken.close();
    const QString out = dir.filePath(QStringLiteral("x.png"));

    const ProcessResult bad = run_orvane({ QStringLiteral("--export"), out, broken.fileName() });
    EXPECT_NE(bad.code, 0);
    EXPECT_TRUE(bad.err.contains("Das Projekt konnte nicht geöffnet werden."))
      << bad.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));

    // The same target can be used again, since the failed run before has left nothing there.
    const ProcessResult missing =
      run_orvane({ QStringLiteral("--export"), out, dir.filePath("fehlt.jpg") });
    EXPECT_NE(missing.code, 0);
    EXPECT_TRUE(missing.err.contains("nicht gefunden")) << missing.err.toStdString();

    // The project is a valid one, so only the ending of the target can be the reason. The message
    // has to name .pdf among the accepted endings.
    const ProcessResult ending =
      run_orvane({ QStringLiteral("--export"), dir.filePath("x.gif"), project() });
    EXPECT_NE(ending.code, 0);
    EXPECT_TRUE(ending.err.contains(".pdf")) << ending.err.toStdString();

    // A target without any source is an error too.
    const ProcessResult no_file = run_orvane({ QStringLiteral("--export"), out });
    EXPECT_NE(no_file.code, 0);
}

TEST_F(CommandLineTest, WrongCaptureArgumentsGiveTheUsageAndExitNonZero)
{
    // Each row holds the arguments and a part of the reason expected on stderr: an unknown kind, a
    // missing value, a delay on its own, two bad delays, and a capture combined with a file.
    const struct
    {
        QStringList args;
        const char *reason;
    } cases[] = {
        { { "--capture", "alles" }, "screen, window oder region" },
        { { "--capture" }, "capture" },
        { { "--delay", "3" }, "nur zusammen mit --capture" },
        { { "--capture", "screen", "--delay", "-1" }, "ganze Zahl" },
        { { "--capture", "screen", "--delay", "drei" }, "ganze Zahl" },
        { { "--capture", "region", "foto.png" }, "eine Datei kann nicht" },
    };
    for (const auto &c : cases) {
        const ProcessResult r = run_orvane(c.args);
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // Status 2 stands for wrong arguments, unlike the 1 of a task that was understood but
        // failed.
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains(c.reason)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("--capture <ART>")) << r.err.toStdString(); // the usage
    }
    // Without any display the shot cannot be taken: a German reason, nothing written.
    const QString out = dir.filePath(QStringLiteral("shot.png"));
    // The arguments are valid, so the program gets as far as trying; run_orvane() has removed the
    // display and the session bus it would need.
    const ProcessResult none = run_orvane(
      { QStringLiteral("--capture"), QStringLiteral("screen"), QStringLiteral("--export"), out });
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.err.contains("Bildschirmfoto")) << none.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
    // An unsupported ending gives 2 and not the 1 seen just above, so it is refused as an argument
    // before the capture is attempted.
    const ProcessResult gif = run_orvane({ QStringLiteral("--capture"),
                                           QStringLiteral("screen"),
                                           QStringLiteral("--export"),
                                           dir.filePath(QStringLiteral("shot.gif")) });
    EXPECT_EQ(gif.code, 2);
}

TEST_F(CommandLineTest, ExportRefusesToWriteOverItsInput)
{
    QImage grey(64, 48, QImage::Format_RGB888);
    grey.fill(QColor(90, 90, 90));
    const QString picture = dir.filePath(QStringLiteral("bild.png"));
    ASSERT_TRUE(grey.save(picture));
    const QString source = project();
    const QString symlink = dir.filePath(QStringLiteral("verweis.png"));
    // On Unix QFile::link makes a symbolic link, which leads back to the picture once it is
    // resolved.
    ASSERT_TRUE(QFile::link(picture, symlink));
    const QString hardlink = dir.filePath(QStringLiteral("hart.png"));
    // A hard link needs the system call. It is a second name for the same file with nothing to
    // resolve, so comparing even canonical paths would not show that the two are one.
    ASSERT_EQ(
      ::link(QFile::encodeName(picture).constData(), QFile::encodeName(hardlink).constData()), 0);
    // Another spelling of the same path, which a plain comparison of strings would miss.
    const QString dotted = dir.path() + QStringLiteral("/./bild.png");

    struct Case
    {
        QString out, in;
    };
    // Target first, then source. The symbolic link is tried on both sides, and the last pair shows
    // that a project file is protected in the same way as a picture.
    for (const Case &c : { Case{ picture, picture },
                           Case{ dotted, picture },
                           Case{ symlink, picture },
                           Case{ picture, symlink },
                           Case{ hardlink, picture },
                           Case{ source, source } }) {
        SCOPED_TRACE(c.out.toStdString() + " <- " + c.in.toStdString());
        QFile before(c.in);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        // The time stamp reveals a rewrite that happens to produce the same bytes.
        const qint64 modified = QFileInfo(c.in).lastModified().toMSecsSinceEpoch();
        const ProcessResult r = run_orvane({ QStringLiteral("--export"), c.out, c.in });
        EXPECT_NE(r.code, 0);
        EXPECT_TRUE(r.err.contains("ist die Eingabedatei selbst")) << r.err.toStdString();
        // Opened anew after the run, so the content is read from the disk again.
        QFile after(c.in);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), bytes);
        EXPECT_EQ(QFileInfo(c.in).lastModified().toMSecsSinceEpoch(), modified);
    }
    // A different file in the same folder is still written.
    const ProcessResult other =
      run_orvane({ QStringLiteral("--export"), dir.filePath(QStringLiteral("neu.png")), picture });
    // Shows that the check looks at the file itself and does not refuse the folder or the format.
    EXPECT_EQ(other.code, 0) << other.err.toStdString();
}

} // namespace
