#include "ocr/secret_finder.h"

#include <algorithm>

namespace orvane {

namespace {

// A line's text and, per character, the word it comes from.
struct LineText
{
    QString text;
    std::vector<int> word_of_char;
};

// A word of letters only, as the words around a secret are: not part of a key.
bool plain_word(const QString &w)
{
    if (w.size() < 2)
        return false;
    bool lower = true;
    for (QChar c : w) {
        if (!c.isLetter())
            return false;
        lower = lower && c.isLower();
    }
    return lower || w.size() >= 4;
}

// The engine splits long keys, links and addresses where two glyphs leave a wide gap. With
// `join`, words closer than a space of the line's font that are not both plain words are
// joined again.
LineText line_text(const ReadLine &line, bool join)
{
    LineText out;
    for (size_t i = 0; i < line.words.size(); ++i) {
        if (i > 0) {
            const ReadWord &a = line.words[i - 1], &b = line.words[i];
            const int gap = b.box.left() - a.box.right() - 1;
            const int height = line.line_boxes[i].height();
            // Beside punctuation a monospaced font leaves almost a whole cell empty.
            const QStringView joints = u".:/=&?@_-";
            const bool punctuation =
              joints.contains(a.text.back()) || joints.contains(b.text.front());
            const bool plain_a = plain_word(a.text), plain_b = plain_word(b.text);
            const bool fragment = std::min(a.text.size(), b.text.size()) <= 3;
            const bool joined = (gap < 0.25 * height && fragment && !(plain_a && plain_b)) ||
                                (gap < 0.6 * height && !plain_a && !plain_b) ||
                                (gap < 1.0 * height && punctuation);
            if (!(join && joined)) {
                out.text += QLatin1Char(' ');
                out.word_of_char.push_back(int(i));
            }
        }
        out.text += line.words[i].text;
        out.word_of_char.insert(out.word_of_char.end(), size_t(line.words[i].text.size()), int(i));
    }
    return out;
}

struct WordSpan
{
    SecretCategory category;
    int first, last;  // words
    qsizetype length; // characters matched
};

// The findings of one line: each match becomes one box over the words it spans.
void line_findings(const ReadResult &read,
                   const ReadLine &line,
                   std::vector<SecretFinding> &findings)
{
    std::vector<WordSpan> spans;
    for (const bool join : { false, true }) {
        const LineText t = line_text(line, join);
        for (const SecretMatch &m : find_secrets(t.text))
            spans.push_back({ m.category,
                              t.word_of_char[size_t(m.start)],
                              t.word_of_char[size_t(m.start + m.length - 1)],
                              m.length });
    }
    // The same secret from both texts, or overlapping ones: the longest stays.
    std::sort(spans.begin(), spans.end(), [](const WordSpan &a, const WordSpan &b) {
        return a.length != b.length ? a.length > b.length : int(a.category) > int(b.category);
    });
    std::vector<WordSpan> kept;
    for (const WordSpan &s : spans) {
        if (std::none_of(kept.begin(), kept.end(), [&](const WordSpan &k) {
                return s.first <= k.last && k.first <= s.last;
            }))
            kept.push_back(s);
    }
    for (const WordSpan &s : kept) {
        QRect box;
        for (int i = s.first; i <= s.last; ++i)
            box |= read.cover(line.line_boxes[size_t(i)], line.words[size_t(i)].box);
        if (!box.isEmpty())
            findings.push_back({ s.category, box });
    }
}

qint64 area_of(QRect r)
{
    return qint64(r.width()) * r.height();
}

// Findings of two readings over the same secret: the one that covers more stays (a
// misreading cuts a secret short, it rarely makes one longer).
std::vector<SecretFinding> merge_readings(std::vector<SecretFinding> all)
{
    std::stable_sort(all.begin(), all.end(), [](const SecretFinding &a, const SecretFinding &b) {
        return area_of(a.box) > area_of(b.box);
    });
    std::vector<SecretFinding> kept;
    for (const SecretFinding &f : all) {
        if (std::none_of(kept.begin(), kept.end(), [&](const SecretFinding &k) {
                return 2 * area_of(k.box & f.box) > area_of(f.box);
            }))
            kept.push_back(f);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const SecretFinding &a, const SecretFinding &b) {
        return a.box.top() != b.box.top() ? a.box.top() < b.box.top() : a.box.left() < b.box.left();
    });
    return kept;
}

} // namespace

std::vector<SecretFinding> locate_secrets(const ReadResult &read)
{
    std::vector<SecretFinding> findings;
    for (const ReadLine &line : read.lines)
        line_findings(read, line, findings);
    if (read.second_lines.empty())
        return findings;
    for (const ReadLine &line : read.second_lines)
        line_findings(read, line, findings);
    return merge_readings(std::move(findings));
}

ReadResult read_for_secrets(const QImage &image, ReadOptions options)
{
    options.second_reading = true;
    return read_text(image, {}, options);
}

std::vector<SecretFinding> find_secrets_in_image(const QImage &image, const ReadOptions &options)
{
    return locate_secrets(read_for_secrets(image, options));
}

} // namespace orvane
