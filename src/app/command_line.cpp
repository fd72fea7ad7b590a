/*
 * Turns the program's arguments into a CommandLine and renders documents to files without a
 * window. runs_without_window scans the raw arguments, while parse_command_line does the full
 * parse and answers help, version and wrong usage itself. run_export loads the input into a
 * ProjectState and lets a DocumentManager save it, with ExportHost and ExportDialogs in the places
 * of the window and its dialogs. Errors of the save come back through the dialogs' `failed` flag,
 * which becomes the exit status. Because a picture may still be decoding during the save, a decode
 * failure is looked for again afterwards.
 */
#include "app/command_line.h"

#include "app/main_window.h"
#include "canvas/graphics_view.h"
#include "codec/jpeg_decode.h"
#include "io/document_manager.h"
#include "io/document_work.h"
#include "io/project_file.h"
#include "model/project_state.h"
#include "ocr/text_reader.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace orvane {

namespace {

void print_error(const QString &text)
{
    std::fprintf(stderr, "orvane: %s\n", qPrintable(text));
}

// The path alone decides between the project and the picture wording; `details` is the same in
// both.
void print_load_error(const QString &file, const QString &details)
{
    print_error(
      is_project_path(file)
        ? QCoreApplication::translate("orvane::CommandLine",
                                      "Das Projekt konnte nicht geöffnet werden. Details: %1")
            .arg(details)
        : QCoreApplication::translate("orvane::CommandLine",
                                      "Das Bild konnte nicht geladen werden. Details: %1")
            .arg(details));
}

// The document commands' boxes become console output; the save dialog answers with `out`.
class ExportDialogs : public DocumentDialogs
{
public:
    explicit ExportDialogs(QString out)
      : out_(std::move(out))
    {}
    // Set by every message that is not mere information, even one whose text is withheld.
    // run_export reads it after the save to choose the exit status.
    bool failed = false;
    // A picture still being decoded while it is exported: when its decode fails, the load's
    // error is reported instead of the save's.
    const JpegStream *decoding = nullptr;

    QString get_open_file_name(QWidget *, const QString &, const QString &) override { return {}; }
    // Gives the same answer whatever name or filter is proposed, so the save goes to the path from
    // the command line without a question.
    SaveFileChoice get_save_file_name(QWidget *, const QString &, const QString &) override
    {
        return { out_, QString() };
    }
    void show_message(QWidget *,
                      MessageKind kind,
                      const QString &title,
                      const QString &text) override
    {
        // Information is neither printed nor counted as a failure, so a successful export stays
        // quiet.
        if (kind == MessageKind::Information)
            return;
        // Set before the decode check below, so that the export still counts as failed when the
        // text is withheld.
        failed = true;
        // run_export reports the decode failure itself once the save has returned; printing here
        // too would show one cause twice.
        if (decoding && decoding->failure())
            return;
        // Joins title and paragraphs into one console line: "Titel" with "A\n\nB" becomes "Titel:
        // A B". Both values go into a single arg() call, so a "%2" inside the title is not taken
        // for a placeholder.
        print_error(QStringLiteral("%1: %2").arg(
          title, QString(text).replace(QLatin1String("\n\n"), QLatin1String(" "))));
    }

private:
    QString out_;
};

// What an export needs of a window, and no more: the markups' font and, for a PDF, the canvas
// view that lends its scene. Building the whole window (panel, toolbar, style sheets, symbol
// catalogue) would cost more than exporting a small picture.
class ExportHost : public DocumentHost
{
public:
    ExportHost(ProjectState &state, bool with_canvas)
    {
        // Without a canvas `view` stays null, and scene(), border_item() and picture_item() then
        // return null. run_export asks for the canvas only when it writes a PDF.
        if (with_canvas)
            view = std::make_unique<PhotoGraphicsView>(state);
    }
    QWidget *dialog_parent() override { return nullptr; }
    QFont get_font(int size) override { return markup_font(size); }
    QGraphicsScene *scene() override { return view ? view->scene() : nullptr; }
    QGraphicsItem *border_item() override { return view ? view->border_item() : nullptr; }
    QWidget *focus_widget() override { return nullptr; }
    QGraphicsItem *picture_item() override { return view ? view->bg_item() : nullptr; }

private:
    std::unique_ptr<PhotoGraphicsView> view;
};

// Whether both paths name one file: links resolved, compared by device and inode, so a
// symbolic or hard link to the input counts as the input.
bool same_file(const QString &a, const QString &b)
{
    // A path that cannot be read counts as different. That is the normal case for an output that
    // does not exist yet, so a failing stat must not stop the export.
    struct stat sa, sb;
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

// Capture arguments are judged first, because they need a display even beside --export: "--capture
// screen --export a.png" gives false as soon as DISPLAY or WAYLAND_DISPLAY is set. For other
// arguments a single match anywhere is enough.
bool runs_without_window(int argc, char **argv)
{
    // A capture reads the screen, also for --export; without any display it can only fail,
    // with its message and the usage of wrong arguments rather than a crash.
    if (asks_for_capture(argc, argv))
        return qEnvironmentVariableIsEmpty("DISPLAY") &&
               qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    // Options with a value can also arrive as one argument, such as "--export=a.png", hence the
    // prefix compares. Their lengths 9 and 17 include the '=', so "--exporter" does not match; a
    // changed option name needs a new length.
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        for (const char *flag : { "-h",
                                  "--help",
                                  "-?",
                                  "--help-all",
                                  "-v",
                                  "--version",
                                  "--export",
                                  "--find-secrets",
                                  "--redact-secrets" })
            if (std::strcmp(a, flag) == 0 || (std::strncmp(a, "--export=", 9) == 0) ||
                (std::strncmp(a, "--redact-secrets=", 17) == 0))
                return true;
    }
    return false;
}

// An empty result means the program is finished, and `exit_code` then holds its status: 0 after
// help or version, 2 after an error. Help and version are answered before the files and option
// values are checked, so "--help a b" prints the help instead of complaining about two files.
std::optional<CommandLine> parse_command_line(const QStringList &arguments, int &exit_code)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
      "orvane::CommandLine",
      "Orvane – Schnelle Bildbeschriftung und Vektor-Markups für Screenshots und "
      "Fotos."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption export_option(
      QStringList{ QStringLiteral("export") },
      QCoreApplication::translate(
        "orvane::CommandLine",
        "Rendert DATEI ohne Fenster nach AUSGABE (JPEG, PNG oder PDF nach der "
        "Endung) und beendet sich."),
      QCoreApplication::translate("orvane::CommandLine", "AUSGABE"));
    parser.addOption(export_option);
    // Has to come before parse(), which rejects options it does not know. read_capture_options
    // later looks them up by name.
    add_capture_options(parser);
    const QCommandLineOption find_option(
      QStringList{ QStringLiteral("find-secrets") },
      QCoreApplication::translate(
        "orvane::CommandLine",
        "Sucht in DATEI nach Geheimnissen (E-Mail, Telefon, IBAN, Kartennummer, IP-Adresse, "
        "Schlüssel, Links mit Token) und gibt je Fund eine JSON-Zeile mit Kategorie und "
        "Rahmen aus, nie den Text."));
    parser.addOption(find_option);
    const QCommandLineOption redact_option(
      QStringList{ QStringLiteral("redact-secrets") },
      QCoreApplication::translate(
        "orvane::CommandLine",
        "Schreibt DATEI nach AUSGABE, mit jedem gefundenen Geheimnis geschwärzt."),
      QCoreApplication::translate("orvane::CommandLine", "AUSGABE"));
    parser.addOption(redact_option);
    parser.addPositionalArgument(
      QCoreApplication::translate("orvane::CommandLine", "DATEI"),
      QCoreApplication::translate("orvane::CommandLine",
                                  "Ein Bild (JPEG, PNG) oder ein Orvane-Projekt "
                                  "(.orvane), das geöffnet wird."),
      QCoreApplication::translate("orvane::CommandLine", "[DATEI]"));

    // parse() only reports a failure, whereas process() would end the program itself and leave the
    // caller no exit code to return.
    if (!parser.parse(arguments)) {
        print_error(parser.errorText());
        std::fprintf(stderr, "%s", qPrintable(parser.helpText()));
        exit_code = 2;
        return std::nullopt;
    }
    if (parser.isSet(help)) {
        // Requested help goes to stdout; the help that follows a usage error goes to stderr, so it
        // does not mix with regular output.
        std::fprintf(stdout, "%s", qPrintable(parser.helpText()));
        // The search for secrets needs the recognition data; say so where it is explained.
        if (const QString problem = text_recognition_problem(); !problem.isEmpty())
            std::fprintf(stdout, "\n%s\n", qPrintable(problem));
        exit_code = 0;
        return std::nullopt;
    }
    if (parser.isSet(version)) {
        std::fprintf(stdout, "Orvane %s\n", APP_VERSION);
        exit_code = 0;
        return std::nullopt;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        print_error(QCoreApplication::translate("orvane::CommandLine",
                                                "Es kann nur eine Datei geöffnet werden."));
        exit_code = 2;
        return std::nullopt;
    }
    CommandLine line;
    // value(0) gives an empty string when no file was named, which CommandLine uses for "none".
    line.file = files.value(0);
    // Starts empty on purpose: after the call, text in it means wrong arguments, while an empty
    // one with no request means that no capture was wanted.
    QString capture_error;
    line.capture = read_capture_options(parser, files, capture_error);
    if (!capture_error.isEmpty()) {
        print_error(capture_error);
        std::fprintf(stderr, "%s", qPrintable(parser.helpText()));
        exit_code = 2;
        return std::nullopt;
    }
    if (parser.isSet(export_option)) {
        line.export_path = parser.value(export_option);
        // Either a file or a capture can supply the picture. Both together were already refused by
        // read_capture_options.
        if (line.file.isEmpty() && !line.capture) {
            print_error(
              QCoreApplication::translate("orvane::CommandLine",
                                          "--export braucht die Datei, die gerendert werden soll: "
                                          "orvane --export AUSGABE DATEI"));
            exit_code = 2;
            return std::nullopt;
        }
    }
    line.find_secrets = parser.isSet(find_option);
    if (parser.isSet(redact_option))
        line.redact_path = parser.value(redact_option);
    // A capture does not help here, unlike with --export. As --capture excludes a file, it cannot
    // be combined with either search option.
    if ((line.find_secrets || !line.redact_path.isEmpty()) && line.file.isEmpty()) {
        print_error(QCoreApplication::translate(
          "orvane::CommandLine",
          "--find-secrets und --redact-secrets brauchen die Datei, die durchsucht werden soll: "
          "orvane --find-secrets DATEI, orvane --redact-secrets AUSGABE DATEI"));
        exit_code = 2;
        return std::nullopt;
    }
    exit_code = 0;
    return line;
}

int run_export(const QString &file, const QString &out)
{
    // The empty function counts as "no preparation", which leaves run_export free to save while
    // the picture is still decoding.
    return run_export(file, out, {});
}

// Checks the output path, loads, prepares, saves and then looks for failures, in that order.
// Status 2 means the output path was refused before anything was loaded; status 1 means that
// loading, preparing or saving failed.
int run_export(const QString &file,
               const QString &out,
               const std::function<void(ProjectState &)> &prepare)
{
    // A project path is accepted as output too and later takes the save_image branch, like the
    // picture formats.
    const QString ending = QFileInfo(out).suffix().toLower();
    const bool pdf = ending == QLatin1String("pdf");
    if (!pdf && ending != QLatin1String("jpg") && ending != QLatin1String("jpeg") &&
        ending != QLatin1String("png") && !is_project_path(out)) {
        print_error(
          QCoreApplication::translate("orvane::CommandLine",
                                      "Die Ausgabe „%1“ braucht die Endung .jpg, .jpeg, .png oder "
                                      ".pdf.")
            .arg(out));
        return 2;
    }
    // Writing over the input would re-encode or replace the very file being read.
    if (same_file(file, out)) {
        print_error(QCoreApplication::translate("orvane::CommandLine",
                                                "Die Ausgabe „%1“ ist die Eingabedatei selbst und "
                                                "würde sie überschreiben. Bitte eine andere "
                                                "Ausgabedatei angeben.")
                      .arg(out));
        return 2;
    }
    // The state is declared first because host and manager are built on it and must be destroyed
    // before it. The manager takes ownership of the dialogs, so `answers` is a plain pointer,
    // valid only while the manager lives.
    ProjectState state;
    auto dialogs = std::make_unique<ExportDialogs>(out);
    ExportDialogs *answers = dialogs.get();
    ExportHost host(state, pdf);
    DocumentManager manager(state, host, std::move(dialogs));
    // An image file is rendered while its picture is still being decoded, so that decoding,
    // drawing and encoding run at once; what reads the picture otherwise waits for it whole.
    std::unique_ptr<JpegStream> decoding;
    try {
        // With `prepare` the document has to be complete before the save, so only a plain picture
        // export can take the streaming load. In the other branch `decoding` stays null, and the
        // steps that depend on it are skipped.
        if (!pdf && !prepare && !is_project_path(out))
            load_document_for_export(state, file, decoding);
        else
            load_document_file_in_background(state, nullptr, file);
    } catch (const std::exception &e) {
        print_load_error(file, QString::fromUtf8(e.what()));
        return 1;
    }
    // Links the running decode to both sides of the save: the dialogs can ask whether it failed,
    // and the manager can wait for the rows it needs. Both hold plain pointers, so `decoding` has
    // to stay alive until the save is over.
    if (decoding) {
        answers->decoding = decoding.get();
        manager.image_rows_arriving = [stream = decoding.get()](int rows) {
            stream->wait_rows(rows);
        };
    }
    if (prepare) {
        // Runs before anything is written, so an exception here leaves no output from this run.
        try {
            prepare(state);
        } catch (const std::exception &e) {
            print_error(QString::fromUtf8(e.what()));
            return 1;
        }
    }
    if (pdf)
        manager.save_pdf();
    else
        manager.save_image();
    // Looked at before the save's own result, because a broken picture may be the reason the save
    // failed. The user then reads about the unusable input rather than the output.
    if (decoding && decoding->failure()) {
        print_load_error(file, unusable_project_image(*decoding->failure()));
        return 1;
    }
    // A save can also end without a message and without a file, so the absence of the output
    // counts as a failure too.
    return answers->failed || !QFileInfo(out).isFile() ? 1 : 0;
}

} // namespace orvane
