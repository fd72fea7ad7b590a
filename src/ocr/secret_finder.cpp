#include "ocr/secret_finder.h"

namespace orvane {

std::vector<SecretFinding> locate_secrets(const ReadResult &read)
{
    std::vector<SecretFinding> findings;
    for (const ReadLine &line : read.lines) {
        // Where each word starts in the line's text.
        std::vector<qsizetype> starts;
        qsizetype at = 0;
        for (const ReadWord &w : line.words) {
            starts.push_back(at);
            at += w.text.size() + 1;
        }
        for (const SecretMatch &m : find_secrets(line.text)) {
            QRect box;
            for (size_t i = 0; i < line.words.size(); ++i) {
                const qsizetype s = starts[i], e = s + line.words[i].text.size();
                if (s < m.start + m.length && m.start < e)
                    box |= read.cover(line.line_boxes[i], line.words[i].box);
            }
            if (!box.isEmpty())
                findings.push_back({ m.category, box });
        }
    }
    return findings;
}

std::vector<SecretFinding> find_secrets_in_image(const QImage &image, const ReadOptions &options)
{
    return locate_secrets(read_text(image, {}, options));
}

} // namespace orvane
