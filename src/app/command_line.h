#pragma once
// The command line: `orvane [DATEI]`, `--help`, `--version` and
// `orvane --export AUSGABE DATEI`, which renders an image or project without a window.

#include "app/capture_command.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace orvane {

class ProjectState;

struct CommandLine
{
    QString file;        // to open at start; empty for none
    QString export_path; // set: render `file` there and exit
    // `--capture`: start with a screen shot (with `export_path`: write it there and exit).
    std::optional<CaptureRequest> capture;
    bool find_secrets = false; // print the secrets found in `file` as JSON lines and exit
    QString redact_path;       // set: write `file` there with every secret blacked out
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
// run_export with `prepare` run on the loaded document before it is written; an error it
// raises is printed and gives exit status 1.
int run_export(const QString &file,
               const QString &out,
               const std::function<void(ProjectState &)> &prepare);

// `orvane --find-secrets DATEI`: one JSON line per finding (category and box, never the text).
int run_find_secrets(const QString &file);
// `orvane --redact-secrets AUSGABE DATEI`: the export with a redaction over every finding.
int run_redact_secrets(const QString &file, const QString &out);

} // namespace orvane
