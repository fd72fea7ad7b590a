#pragma once
// The command line: `orvane [DATEI]`, `--help`, `--version` and
// `orvane --export AUSGABE DATEI`, which renders an image or project without a window.

#include "app/capture_command.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

struct CommandLine
{
    QString file;        // to open at start; empty for none
    QString export_path; // set: render `file` there and exit
    // `--capture`: start with a screen shot (with `export_path`: write it there and exit).
    std::optional<CaptureRequest> capture;
};

// True when the arguments ask for no window at all (help, version, export), so the
// program may start without a display.
bool runs_without_window(int argc, char **argv);

// Parses the application's arguments. Prints help or version (exit code 0) or an error
// (exit code 2) itself and then returns the code in `exit_code`.
std::optional<CommandLine> parse_command_line(const QStringList &arguments, int &exit_code);

// Renders `file` (image or project) to `out`: JPEG, PNG or PDF by the ending, or a project.
// Returns the exit status; a failure's German message goes to stderr.
int run_export(const QString &file, const QString &out);

} // namespace orvane
