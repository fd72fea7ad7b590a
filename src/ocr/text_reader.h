#pragma once
// Reads the text of a picture with the Tesseract engine: finds the text lines itself, reads
// each one (inverted when light on dark, enlarged when small) on a pool of workers with one
// engine each, and gives words with their boxes in picture pixels. What it reads stays in
// memory: it is never logged, stored or sent.

#include <QImage>
#include <QRect>
#include <QString>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <vector>

namespace orvane {

struct ReadWord
{
    QString text;
    QRect box; // the word's ink in picture pixels
};

// A line of words, grouped by their gaps; `text` is the words joined by single spaces and
// `line_box` the full height of the ink of the line the words were read from.
struct ReadLine
{
    std::vector<ReadWord> words;
    std::vector<QRect> line_boxes; // per word: the text line it was read from
    QString text;
};

struct ReadResult
{
    std::vector<ReadLine> lines;
    // With ReadOptions::second_reading: the same lines where those that hold dense words
    // (keys, addresses, numbers) were read once more at another scale; empty otherwise.
    std::vector<ReadLine> second_lines;
    QRect area;                     // the part of the picture that was read
    std::vector<unsigned char> ink; // its ink mask

    // A box over all the ink of `box` (words of the text line `line`), plus a margin, inside
    // the area read.
    QRect cover(QRect line, QRect box) const;
};

// The engine's language data is missing or unreadable.
class TextDataMissing : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Why the text could not be read, in German, or empty when the engine and its data are there.
// `data_dir` empty: the engine's standard place.
QString text_recognition_problem(const QString &data_dir = {});

// The languages to read ordinary text with: German and English where the German data are
// installed, else English alone.
QString text_languages(const QString &data_dir = {});

struct ReadOptions
{
    QString data_dir; // empty: the engine's standard place
    QString languages = QStringLiteral("eng");
    int threads = 0; // 0: every usable CPU
    // Lines with dense words are read a second time at another scale. The engine misreads
    // small glyphs inside long keys and addresses, and rarely the same way at two scales.
    bool second_reading = false;
    // Called from the workers with the share done (0..1); returns false to cancel.
    std::function<bool(double)> progress;
};

// Reads the text in `area` of `image` (whole picture when null). Throws TextDataMissing when
// the data are missing; returns what was read so far when cancelled.
ReadResult read_text(const QImage &image, QRect area = {}, const ReadOptions &options = {});

} // namespace orvane
