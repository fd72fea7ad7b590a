// The quality program: reads generated screenshots at 1920 x 1080 and 2560 x 1440 and prints
// recall and precision per category. `ocr_quality [COUNT] [--misses] [--text] [--languages L]`;
// --misses also lists what was missed or wrongly found (generated text only), --text what was
// read, --languages reads with other language data (e.g. deu+eng).
#include "samples/quality.h"

#include <QGuiApplication>

#include <cstdio>

using namespace orvane;
using namespace orvane::samples;

// Each picture size is run with seeds 1 to COUNT: a sample is generated, read, searched for
// secrets and scored into one running total, which is printed at the end. The exit code tells
// whether that total meets the limits, so a script can use the program as a check.
int main(int argc, char **argv)
{
    // Fonts and text painting in Qt need a QGuiApplication, so it has to exist before the first
    // sample is drawn.
    QGuiApplication app(argc, argv);
    int count = 10;
    bool misses = false, text = false;
    ReadOptions options;
    for (int i = 1; i < argc; ++i) {
        // The value is consumed with ++i so that the loop doesn't take it for a COUNT.
        if (QByteArray(argv[i]) == "--languages" && i + 1 < argc)
            options.languages = QString::fromLatin1(argv[++i]);
        else if (QByteArray(argv[i]) == "--misses")
            misses = true;
        else if (QByteArray(argv[i]) == "--text")
            text = true;
        else
            count = std::max(1, atoi(argv[i]));
    }
    QualityScore total;
    for (const QSize size : { QSize(1920, 1080), QSize(2560, 1440) }) {
        for (int seed = 1; seed <= count; ++seed) {
            const SampleScreenshot shot = make_sample_screenshot(size, unsigned(seed));
            const ReadResult read = read_for_secrets(shot.image, options);
            const auto findings = locate_secrets(read);
            if (text)
                for (const ReadLine &l : read.lines) {
                    std::printf(
                      "%d,%d: %s\n   ", l.words[0].box.x(), l.words[0].box.y(), qPrintable(l.text));
                    // Prints the gap to the previous word and a line box height. right() is the
                    // last column inside a QRect, hence the - 1: a word ending at 19 and the next
                    // starting at 25 leave 5 empty columns.
                    for (size_t i = 1; i < l.words.size(); ++i)
                        std::printf(" %d/%d",
                                    l.words[i].box.left() - l.words[i - 1].box.right() - 1,
                                    l.line_boxes[i].height());
                    std::printf("\n");
                }
            // Scored before the --misses check, so listing doesn't alter the result.
            total.add(shot, findings);
            if (!misses)
                continue;
            for (const Planted &p : shot.planted) {
                bool found = false;
                // Same test as in QualityScore::add, so a secret listed as missed is also missing
                // from the score.
                for (const SecretFinding &f : findings)
                    found = found || (p.category && f.category == *p.category &&
                                      coverage(f.box, p.ink) >= 0.98);
                double best = 0;
                QRect best_box;
                const char *best_kind = "";
                // Best overlap by a finding of any category, which shows whether a miss came from
                // a short box or a different category. Without overlap it stays at 0 with an empty
                // box.
                for (const SecretFinding &f : findings)
                    if (coverage(f.box, p.ink) > best) {
                        best = coverage(f.box, p.ink);
                        best_box = f.box;
                        best_kind = category_key(f.category);
                    }
                if (p.category && !found)
                    std::printf("missed %dx%d %-6s %s at %d,%d %dx%d; best %.2f %s %d,%d %dx%d\n",
                                size.width(),
                                seed,
                                category_key(*p.category),
                                qPrintable(p.text),
                                p.ink.x(),
                                p.ink.y(),
                                p.ink.width(),
                                p.ink.height(),
                                best,
                                best_kind,
                                best_box.x(),
                                best_box.y(),
                                best_box.width(),
                                best_box.height());
            }
            for (const SecretFinding &f : findings) {
                bool over = false;
                for (const Planted &p : shot.planted)
                    over = over || (p.category && coverage(f.box, p.ink) >= 0.5);
                if (!over) {
                    QString near;
                    // Decoys are included, so the line can name the decoy that was hit; if several
                    // texts overlap, the last one stands.
                    for (const Planted &p : shot.planted)
                        if (p.ink.intersects(f.box))
                            near = p.text;
                    std::printf("false  %dx%d/%d %-6s at %d,%d %dx%d near '%s'\n",
                                size.width(),
                                size.height(),
                                seed,
                                category_key(f.category),
                                f.box.x(),
                                f.box.y(),
                                f.box.width(),
                                f.box.height(),
                                qPrintable(near));
                }
            }
        }
    }
    std::printf("%s", total.table().c_str());
    // Both limits apply to the total over categories and sizes: 970 of 1000 secrets found is
    // enough, 969 is not.
    return total.recall() >= 0.97 && total.precision() >= 0.98 ? 0 : 1;
}
