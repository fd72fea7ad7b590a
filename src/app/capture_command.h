#pragma once
// The command line's screen capture: `orvane --capture MODE [--delay S]` starts with the shot
// in the editor; with `--export AUSGABE` the shot is written there without the editor.

#include "capture/capture_types.h"

#include <QString>

#include <optional>

class QCommandLineParser;

namespace orvane {

struct CaptureRequest
{
    CaptureMode mode = CaptureMode::Screen;
    int delay_seconds = 0;
};

// Adds --capture and --delay to the parser.
void add_capture_options(QCommandLineParser &parser);
// The request the arguments make, if any; `error` is set (German) when they are wrong.
std::optional<CaptureRequest> read_capture_options(const QCommandLineParser &parser,
                                                   const QStringList &files,
                                                   QString &error);
// True when the raw arguments hold --capture or --delay (a capture needs the display).
bool asks_for_capture(int argc, char **argv);

// Takes the shot and writes it to `out` (PNG or JPEG by the ending). Returns the exit status;
// a failure's German message goes to stderr.
int run_capture_export(const CaptureRequest &request, const QString &out);

} // namespace orvane
