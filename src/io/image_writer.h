#pragma once
// Writing encoded images to files: JPEG through Qt's encoder or, for rows made band by band,
// the row-fed libjpeg writer with the same settings; PNG through the parallel writer; all
// straight into the file that replaces the target only when complete. Safe to call from a
// worker thread; the image is only read.

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QString>

#include <optional>

class QSaveFile;

namespace orvane {

class RowSource;

// Opens a file that is written next to the target and renamed over it only when complete,
// so a failed write never damages an existing file. Raises DocumentError.
void open_for_saving(QSaveFile &file, QIODevice::OpenMode extra = {});

// Writes the bytes (if any), flushes and replaces the target; each step is checked, and a
// failure raises DocumentError saying the file could not be written completely.
void finish_saving(QSaveFile &file, const QByteArray &bytes = {});

// Writes the image atomically: JPEG (baseline, quality 95, optimised Huffman tables) for
// ".jpg"/".jpeg" in any case, PNG (adaptive row filters, bands deflated in parallel) for ".png",
// otherwise the format its ending names. An unknown ending or a failed write raises
// DocumentError and leaves any existing file intact.
void write_image_file(const QImage &image, const QString &path);

// The same for a picture made band by band: JPEG and PNG take the rows as they come, so the
// whole picture never exists (the same bytes as for the image the rows make). Exceptions of
// the rows (out of memory) pass through, and the target stays untouched.
void write_image_file(const RowSource &rows, const QString &path);

// The file name's ending from its last dot, in lower case; nothing when it has no dot.
std::optional<QString> file_ending(const QString &path);

} // namespace orvane
