// Program entry: the command line, then one application object, one document state and
// one main window.
#include "app/command_line.h"
#include "app/main_window.h"
#include "app/translations.h"
#include "app/window_settings.h"
#include "io/document_work.h"
#include "io/recovery.h"
#include "model/data_directory.h"
#include "model/project_state.h"
#include "ui/fonts.h"
#include "ui/product.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLocale>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

namespace {

// Without its data the window has no style and blank symbol buttons; say where we looked.
void warn_when_data_missing()
{
    if (orvane::data_directory_found())
        return;
    const QStringList places =
      orvane::data_directory_candidates(QCoreApplication::applicationDirPath());
    std::fprintf(stderr,
                 "orvane: %s\n",
                 qPrintable(QCoreApplication::translate(
                              "main", "Programmdaten nicht gefunden (style.qss, icons/) in: %1")
                              .arg(places.join(QStringLiteral(", ")))));
    QMessageBox::warning(
      nullptr,
      QCoreApplication::translate("main", "Programmdaten fehlen"),
      QCoreApplication::translate("main",
                                  "Die Programmdaten von Orvane (Stil, Symbole) wurden nicht "
                                  "gefunden. Gesucht in:\n%1\n\nDas Programm läuft ohne sie "
                                  "weiter; bitte installiere es neu.")
        .arg(places.join(QLatin1Char('\n'))));
}

// The file commands end here: the application's teardown would only cost time (the font
// database, never used by most exports, is loaded just to be freed), and every file they
// wrote is complete and closed by now.
[[noreturn]] void end_command(int code)
{
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace

int main(int argc, char *argv[])
{
    // Help, version and export print or write files only: they need no display.
    if (orvane::runs_without_window(argc, argv) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("orvane.example"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvane"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(orvane::APP_VERSION));
    QGuiApplication::setDesktopFileName(orvane::application_id());

    // Before parsing, so that Qt's own help texts speak the same language.
    orvane::install_translations(orvane::language_for(QLocale::system()));
    int exit_code = 0;
    const std::optional<orvane::CommandLine> line =
      orvane::parse_command_line(QCoreApplication::arguments(), exit_code);
    if (!line)
        return exit_code;

    orvane::install_font_substitutions();
    orvane::install_application_font();
    orvane::configure_image_limits();
    if (line->capture && !line->export_path.isEmpty())
        end_command(orvane::run_capture_export(*line->capture, line->export_path));
    if (line->find_secrets)
        end_command(orvane::run_find_secrets(line->file));
    if (!line->redact_path.isEmpty())
        end_command(orvane::run_redact_secrets(line->file, line->redact_path));
    if (!line->export_path.isEmpty())
        end_command(orvane::run_export(line->file, line->export_path));

    // The photo is read and decoded while the window is built.
    if (!line->capture)
        orvane::read_image_ahead(line->file);
    warn_when_data_missing();
    orvane::ProjectState state;
    orvane::MainWindow::Options options;
    options.recovery_root = orvane::default_recovery_root();
    options.recent_files_settings = orvane::MainWindow::USER_SETTINGS;
    orvane::MainWindow window(state, std::move(options));
    orvane::restore_window_settings(window);
    if (line->capture) {
        // The window shows with the shot; earlier sessions' recovery waits for a normal start.
        window.capture_at_start(line->capture->mode, line->capture->delay_seconds);
    } else {
        window.show();
        window.offer_recovery();
    }
    if (!line->file.isEmpty())
        window.open_path(line->file);
    const int code = app.exec();
    orvane::save_window_settings(window);
    return code;
}
