/*
 * Turns a picture into lines of words with boxes. read_text cuts the area out in grey, has the
 * text lines located, and lets workers draw line boxes from a shared counter, each worker reading
 * them through read_line with its own engine. finish_lines then groups neighbouring boxes into
 * ReadLines, sorts them and moves them into picture coordinates. Until that last step boxes are
 * relative to the area's top left corner, and ReadResult::cover goes back to that frame because
 * the ink mask uses it.
 */
#include "ocr/text_reader.h"

#include "codec/parallel.h"
#include "ocr/engine_library.h"
#include "ocr/openmp_limit.h"
#include "ocr/text_layout.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <memory>
#include <mutex>

namespace orvane {

namespace {

QString tr(const char *text)
{
    // A free function has no class context, so it is spelled out here; translations are looked up
    // by it, and with another string the German source text would appear.
    return QCoreApplication::translate("orvane::TextReader", text);
}

// One engine per worker thread; the engine is not thread-safe, and sharing one would
// serialise the work anyway.
std::unique_ptr<OcrEngine> make_engine(const ReadOptions &options)
{
    return OcrEngine::create(QDir::toNativeSeparators(options.data_dir), options.languages);
}

// The second reading enlarges a quarter more than the first.
constexpr double SECOND_SCALE = 1.25;

std::vector<ReadWord> read_line(OcrEngine &engine,
                                const QImage &grey,
                                QRect line,
                                double factor = 1.0)
{
    const int pad_y = std::max(2, line.height() / 4);
    const QRect crop = line.adjusted(-6, -pad_y, 6, pad_y) & grey.rect();
    // A 12 pixel line is read at 2.0 first and at 2.0 * 1.25 = 2.5 the second time.
    const double scale = read_scale(line.height()) * factor;
    const bool invert = light_on_dark(grey, crop);
    // The line's pixels in place: no copy unless it must be enlarged or inverted.
    const QImage view(grey.constScanLine(crop.top()) + crop.left(),
                      crop.width(),
                      crop.height(),
                      grey.bytesPerLine(),
                      QImage::Format_Grayscale8);
    QImage prepared = view;
    if (scale != 1.0)
        prepared = view.scaled(int(crop.width() * scale + 0.5),
                               int(crop.height() * scale + 0.5),
                               Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
    if (invert) {
        // Equal pointers mean nothing was scaled and the pixels are still grey's. Other workers
        // read those at the same time, and padded crops can overlap, so the inversion needs its
        // own copy.
        if (prepared.constBits() == view.constBits())
            prepared = view.copy();
        prepared.invertPixels();
    }
    std::vector<ReadWord> words;
    for (const OcrEngine::Word &w : engine.read(prepared.constBits(),
                                                prepared.width(),
                                                prepared.height(),
                                                int(prepared.bytesPerLine()),
                                                int(96 * scale))) {
        const QString word = w.text.trimmed();
        if (word.isEmpty())
            continue;
        // The engine's box ends one past its last pixel; right() and bottom() are the last.
        const QRect box(
          QPoint(crop.left() + int(w.box.left() / scale), crop.top() + int(w.box.top() / scale)),
          QPoint(crop.left() + int(w.box.right() / scale + 0.999),
                 crop.top() + int(w.box.bottom() / scale + 0.999)));
        // Division by scale led back to unscaled pixels, with starts rounded down and ends up so
        // that no partly covered pixel is lost: at 2.0, left 13 gives 6 and right 31 gives 16. The
        // clipping takes off what rounding pushed past the crop.
        words.push_back({ word, box & crop });
    }
    return words;
}

// A word with a digit or the punctuation of addresses, or a long one that is not plain
// letters: the stuff of secrets, worth a second look.
bool dense_word(const QString &word)
{
    bool digit = false, mark = false, letters = true;
    for (QChar c : word) {
        digit = digit || c.isDigit();
        mark = mark || QStringView(u"@:/_=.+-").contains(c);
        letters = letters && c.isLetter();
    }
    return digit || (mark && word.size() >= 4) || (!letters && word.size() >= 8) ||
           word.size() >= 16;
}

// Text lines on one band of rows and close beside each other are one line of words.
std::vector<ReadLine> group_lines(const std::vector<QRect> &boxes,
                                  const std::vector<std::vector<ReadWord>> &words)
{
    // Rows start at their leftmost box.
    std::vector<size_t> order(boxes.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return boxes[a].left() < boxes[b].left();
    });
    std::vector<ReadLine> lines;
    std::vector<bool> used(boxes.size(), false);
    for (size_t i : order) {
        // Boxes without words neither start nor join a row, so every ReadLine holds at least one
        // word and finish_lines can rely on front().
        if (used[i] || words[i].empty())
            continue;
        // The boxes of this row, left to right, while the gaps stay small.
        std::vector<size_t> row = { i };
        used[i] = true;
        for (bool grown = true; grown;) {
            grown = false;
            // Neighbours are measured against the box added last, not the first, so a row may
            // drift up or down step by step.
            const QRect last = boxes[row.back()];
            size_t best = boxes.size();
            for (size_t j = 0; j < boxes.size(); ++j) {
                if (used[j] || words[j].empty() || boxes[j].left() <= last.right())
                    continue;
                const int top = std::max(last.top(), boxes[j].top());
                const int bottom = std::min(last.bottom(), boxes[j].bottom());
                const int height = std::min(last.height(), boxes[j].height());
                // The smaller height sets both limits: for 12 and 16 pixels, at least 6 shared
                // rows and an edge distance of at most 36.
                if (bottom - top + 1 < height / 2 || boxes[j].left() - last.right() > 3 * height)
                    continue;
                if (best == boxes.size() || boxes[j].left() < boxes[best].left())
                    best = j;
            }
            if (best != boxes.size()) {
                row.push_back(best);
                used[best] = true;
                grown = true;
            }
        }
        ReadLine line;
        for (size_t b : row) {
            for (const ReadWord &w : words[b]) {
                if (!line.text.isEmpty())
                    line.text += QLatin1Char(' ');
                line.text += w.text;
                line.words.push_back(w);
                line.line_boxes.push_back(boxes[b]);
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// Lines grouped, top to bottom, in the whole picture's pixels.
std::vector<ReadLine> finish_lines(const std::vector<QRect> &boxes,
                                   const std::vector<std::vector<ReadWord>> &words,
                                   QPoint origin)
{
    std::vector<ReadLine> lines = group_lines(boxes, words);
    // Lines whose first boxes share a top keep the left to right order group_lines gave them,
    // which needs the stable sort.
    std::stable_sort(lines.begin(), lines.end(), [](const ReadLine &a, const ReadLine &b) {
        return a.line_boxes.front().top() < b.line_boxes.front().top();
    });
    for (ReadLine &line : lines) {
        for (ReadWord &w : line.words)
            w.box.translate(origin);
        for (QRect &b : line.line_boxes)
            b.translate(origin);
    }
    return lines;
}

} // namespace

QRect ReadResult::cover(QRect line, QRect box) const
{
    // The line must lie within area, as the boxes in line_boxes do, because its rows index the ink
    // mask directly.
    const QPoint o = area.topLeft();
    return cover_ink(ink, area.width(), line.translated(-o), box.translated(-o)).translated(o) &
           area;
}

QString text_recognition_problem(const QString &data_dir)
{
    ReadOptions options;
    options.data_dir = data_dir;
    // The engine is made only as a probe, with the default languages, and dropped at once.
    if (make_engine(options))
        return {};
    return tr("Die Texterkennung ist nicht verfügbar: Die Sprachdaten der Texterkennung "
              "(Tesseract, Englisch und Deutsch) fehlen. Installieren Sie die Pakete "
              "„tesseract-ocr-eng“ und „tesseract-ocr-deu“.");
}

QString text_languages(const QString &data_dir)
{
    ReadOptions options;
    options.data_dir = data_dir;
    const auto engine = make_engine(options);
    std::vector<std::string> installed;
    // Without an engine the list stays empty and the answer falls back to English.
    if (engine)
        installed = engine->available_languages();
    if (std::find(installed.begin(), installed.end(), "deu") != installed.end())
        return QStringLiteral("deu+eng");
    return QStringLiteral("eng");
}

ReadResult read_text(const QImage &image, QRect area, const ReadOptions &options)
{
    if (area.isNull())
        area = image.rect();
    // An area wholly outside the picture becomes empty here and gives an empty result before an
    // engine is needed.
    area &= image.rect();
    ReadResult result;
    if (area.isEmpty())
        return result;
    const QImage grey = image.copy(area).convertToFormat(QImage::Format_Grayscale8);
    result.ink = ink_mask(grey);
    result.area = area;
    const std::vector<QRect> boxes = find_text_lines(grey, result.ink);
    std::vector<std::vector<ReadWord>> words(boxes.size()), second(boxes.size());
    // Workers write different elements at the same time, which is sound for char but not for
    // vector<bool>, whose elements share bytes.
    std::vector<char> reread(boxes.size(), 0);
    std::atomic<size_t> next{ 0 }, done{ 0 };
    std::atomic<bool> cancelled{ false };
    // No more workers than boxes, so 8 threads and 3 boxes give 3, but at least one even without
    // boxes.
    const int threads = std::max(
      1, std::min(options.threads > 0 ? options.threads : usable_cpus(), int(boxes.size())));
    for_row_slices(threads, threads, [&](int first, int last) {
        for (int t = first; t < last; ++t) {
            limit_engine_threads();
            const auto api = make_engine(options);
            if (!api)
                throw TextDataMissing(text_recognition_problem(options.data_dir).toStdString());
            // Each index goes to one worker alone. After a cancel, lines in progress are still
            // finished, and boxes not reached keep empty words, which grouping skips.
            for (size_t i; !cancelled && (i = next++) < boxes.size();) {
                words[i] = read_line(*api, grey, boxes[i]);
                if (options.second_reading &&
                    std::any_of(words[i].begin(), words[i].end(), [](const ReadWord &w) {
                        return dense_word(w.text);
                    })) {
                    second[i] = read_line(*api, grey, boxes[i], SECOND_SCALE);
                    reread[i] = 1;
                }
                const size_t finished = ++done;
                // Workers may call progress concurrently, and the shares can arrive out of order.
                if (options.progress && !options.progress(double(finished) / double(boxes.size())))
                    cancelled = true;
            }
        }
    });
    result.lines = finish_lines(boxes, words, area.topLeft());
    if (std::find(reread.begin(), reread.end(), 1) != reread.end()) {
        // Lines not read twice take their first reading, so second_lines covers the whole area.
        // Grouping runs afresh, and a box that came back empty can change it, so indexes need not
        // match those in lines.
        for (size_t i = 0; i < boxes.size(); ++i)
            if (!reread[i])
                second[i] = words[i];
        result.second_lines = finish_lines(boxes, second, area.topLeft());
    }
    return result;
}

} // namespace orvane
