#pragma once
// The text recognition engine (Tesseract), loaded from its library at the first recognition
// rather than at every program start: with the libraries it pulls in it was a third of the
// start-up of a plain export.

#include <QRect>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace orvane {

// One engine; not thread-safe, so one per worker thread.
class OcrEngine
{
public:
    // Null when the library cannot be loaded or the languages' data are missing. Dictionary
    // words are not loaded (screenshots hold names, numbers and keys more than words); pages
    // are read as a single line.
    static std::unique_ptr<OcrEngine> create(const QString &data_dir, const QString &languages);
    ~OcrEngine();
    OcrEngine(const OcrEngine &) = delete;
    OcrEngine &operator=(const OcrEngine &) = delete;

    struct Word
    {
        QString text; // as the engine gives it, UTF-8 decoded
        QRect box;    // in the pixels handed over
    };
    // Reads 8-bit grey pixels, `ppi` as their resolution; the words in reading order.
    std::vector<Word> read(const uchar *pixels, int width, int height, int bytes_per_line, int ppi);
    std::vector<std::string> available_languages();

private:
    struct Handle;
    explicit OcrEngine(Handle *handle);
    Handle *handle_;
};

// Looks a symbol up in the engine's library and the libraries it brought (its OpenMP
// runtime); loads them first. Null when they are not there.
void *ocr_library_symbol(const char *name);

} // namespace orvane
