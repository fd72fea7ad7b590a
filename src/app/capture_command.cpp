/*
 * Registers the capture options, turns their parsed values into a CaptureRequest and carries out a
 * capture that goes straight to a file. add_capture_options has to run before the parser parses,
 * and read_capture_options afterwards checks the values and fills the request. asks_for_capture
 * works on the raw arguments alone, so it can answer before any parser exists. run_capture_export
 * waits for the asynchronous shot in a local event loop and ends with status 0 for success, 1 for
 * a cancelled or failed shot and 2 for an unusable output name.
 */
#include "app/capture_command.h"

#include "capture/screen_capture.h"
#include "io/image_writer.h"
#include "model/image_load.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace orvane {

namespace {

// Held without dashes, as QCommandLineParser wants them. asks_for_capture spells the same flags
// out with dashes, so a renamed option has to change in both places.
const QString CAPTURE = QStringLiteral("capture");
const QString DELAY = QStringLiteral("delay");

} // namespace

void add_capture_options(QCommandLineParser &parser)
{
    parser.addOption(QCommandLineOption(
      QStringList{ CAPTURE },
      QCoreApplication::translate(
        "orvane::CommandLine",
        "Nimmt ein Bildschirmfoto auf und öffnet es: screen (ganzer Bildschirm), "
        "window (aktives Fenster) oder region (Bereich wählen). Mit --export wird es "
        "ohne Editor nach AUSGABE geschrieben."),
      QCoreApplication::translate("orvane::CommandLine", "ART")));
    // The limit is filled in after translation, so the translated text stays the same whatever
    // MAX_CAPTURE_DELAY is.
    parser.addOption(QCommandLineOption(
      QStringList{ DELAY },
      QCoreApplication::translate("orvane::CommandLine",
                                  "Wartet vor dem Bildschirmfoto SEKUNDEN lang (0 bis %1).")
        .arg(MAX_CAPTURE_DELAY),
      QCoreApplication::translate("orvane::CommandLine", "SEKUNDEN")));
}

// An empty result has two meanings: no capture was asked for, or the arguments are wrong. Only
// `error` tells them apart, and it is never cleared here, so the caller must pass it in empty.
std::optional<CaptureRequest> read_capture_options(const QCommandLineParser &parser,
                                                   const QStringList &files,
                                                   QString &error)
{
    if (!parser.isSet(CAPTURE)) {
        if (parser.isSet(DELAY))
            error = QCoreApplication::translate("orvane::CommandLine",
                                                "--delay gilt nur zusammen mit --capture.");
        return std::nullopt;
    }
    CaptureRequest request;
    const QString mode = parser.value(CAPTURE);
    const std::optional<CaptureMode> parsed = capture_mode_from_name(mode);
    if (!parsed) {
        error =
          QCoreApplication::translate(
            "orvane::CommandLine", "Unbekannte Art „%1“ für --capture: screen, window oder region.")
            .arg(mode);
        return std::nullopt;
    }
    request.mode = *parsed;
    if (parser.isSet(DELAY)) {
        // toInt clears `ok` for text such as "2.5" or "3s" and for numbers too large for an int.
        // "-1" converts well and is turned down by the range check instead.
        bool ok = false;
        request.delay_seconds = parser.value(DELAY).toInt(&ok);
        if (!ok || request.delay_seconds < 0 || request.delay_seconds > MAX_CAPTURE_DELAY) {
            error =
              QCoreApplication::translate("orvane::CommandLine",
                                          "--delay braucht eine ganze Zahl von 0 bis %1 Sekunden.")
                .arg(MAX_CAPTURE_DELAY);
            return std::nullopt;
        }
    }
    if (!files.isEmpty()) {
        error = QCoreApplication::translate(
          "orvane::CommandLine",
          "--capture öffnet das Bildschirmfoto; eine Datei kann nicht zugleich "
          "geöffnet werden.");
        return std::nullopt;
    }
    return request;
}

bool asks_for_capture(int argc, char **argv)
{
    // Starts at 1 to skip the program name. "--delay" and "--delay=5" match, "--delayed" does not,
    // because the character after the prefix must be '='. That character can be read because the
    // prefix compare has already shown the argument to be long enough.
    for (int i = 1; i < argc; ++i)
        for (const char *flag : { "--capture", "--delay" })
            if (std::strcmp(argv[i], flag) == 0 ||
                (std::strncmp(argv[i], flag, std::strlen(flag)) == 0 &&
                 argv[i][std::strlen(flag)] == '='))
                return true;
    return false;
}

int run_capture_export(const CaptureRequest &request, const QString &out)
{
    // Checked before the shot, so a wrong ending costs neither the delay nor a capture. Only the
    // part after the last dot counts, in any case: "a.b.PNG" gives "png".
    const QString ending = QFileInfo(out).suffix().toLower();
    if (ending != QLatin1String("png") && ending != QLatin1String("jpg") &&
        ending != QLatin1String("jpeg")) {
        std::fprintf(stderr,
                     "orvane: %s\n",
                     qPrintable(QCoreApplication::translate(
                                  "orvane::CommandLine",
                                  "Ein Bildschirmfoto wird als .png, .jpg oder .jpeg geschrieben, "
                                  "nicht als „%1“.")
                                  .arg(out)));
        return 2;
    }
    // The result arrives by signal, so the loop blocks until the handler has stored it and called
    // quit(). This relies on `finished` arriving while exec() runs, since quit() has no effect on
    // a loop that has not started.
    ScreenCapture capture;
    CaptureOutcome outcome;
    QEventLoop loop;
    QObject::connect(&capture, &ScreenCapture::finished, &loop, [&](const CaptureOutcome &o) {
        outcome = o;
        loop.quit();
    });
    capture.start(request.mode, request.delay_seconds);
    loop.exec();
    if (outcome.status == CaptureOutcome::Status::Cancelled) {
        std::fprintf(
          stderr,
          "orvane: %s\n",
          qPrintable(QCoreApplication::translate("orvane::CommandLine", "Aufnahme abgebrochen.")));
        return 1;
    }
    try {
        // A failed shot is thrown so that it shares the message and status of a failed write. The
        // text travels as UTF-8 both ways, which keeps umlauts intact.
        if (outcome.status != CaptureOutcome::Status::Taken)
            throw std::runtime_error(outcome.error.toStdString());
        write_image_file(to_rgb888(outcome.image), out);
    } catch (const std::exception &e) {
        std::fprintf(stderr,
                     "orvane: %s\n",
                     qPrintable(QCoreApplication::translate(
                                  "orvane::CommandLine",
                                  "Das Bildschirmfoto konnte nicht geschrieben werden. "
                                  "Details: %1")
                                  .arg(QString::fromUtf8(e.what()))));
        return 1;
    }
    return 0;
}

} // namespace orvane
