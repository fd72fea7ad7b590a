/*
 * Loads Tesseract with dlopen on first use and wraps its C interface in an engine object that
 * turns grey pixels into words with boxes. library() holds one table of function pointers for the
 * whole process, and the engine's methods call through it. create() refuses to build an engine
 * unless every pointer was found, so read(), available_languages() and the destructor use the
 * table without checking. ocr_library_symbol() needs only the loaded library, not a complete
 * table.
 */
#include "ocr/engine_library.h"

#include <tesseract/capi.h>

#include <dlfcn.h>

namespace orvane {

namespace {

// The C interface of the library, each function looked up once.
struct Library
{
    void *handle = nullptr;
    decltype(&TessBaseAPICreate) create = nullptr;
    decltype(&TessBaseAPIDelete) destroy = nullptr;
    decltype(&TessBaseAPIInit4) init = nullptr;
    decltype(&TessBaseAPISetVariable) set_variable = nullptr;
    decltype(&TessBaseAPISetPageSegMode) set_page_seg_mode = nullptr;
    decltype(&TessBaseAPISetImage) set_image = nullptr;
    decltype(&TessBaseAPISetSourceResolution) set_resolution = nullptr;
    decltype(&TessBaseAPIRecognize) recognize = nullptr;
    decltype(&TessBaseAPIGetIterator) iterator = nullptr;
    decltype(&TessBaseAPIClear) clear = nullptr;
    decltype(&TessBaseAPIGetAvailableLanguagesAsVector) languages = nullptr;
    decltype(&TessResultIteratorGetUTF8Text) text = nullptr;
    decltype(&TessResultIteratorGetPageIterator) page_iterator = nullptr;
    decltype(&TessPageIteratorBoundingBox) box = nullptr;
    decltype(&TessResultIteratorNext) next = nullptr;
    decltype(&TessResultIteratorDelete) delete_iterator = nullptr;
    decltype(&TessDeleteText) delete_text = nullptr;
    decltype(&TessDeleteTextArray) delete_text_array = nullptr;
    // True only when all the pointers above were found. The lookups stop at the first miss and
    // leave the later pointers null, so test this before calling through the table.
    bool complete = false;
};

template<typename F>
bool look_up(void *handle, F &function, const char *name)
{
    function = reinterpret_cast<F>(dlsym(handle, name));
    return function != nullptr;
}

const Library &library()
{
    // A function-local static: the first caller loads the library and other threads wait until the
    // table is ready. A failed load is kept too, so later calls don't try again.
    static const Library lib = [] {
        Library l;
        // Global, so that the OpenMP runtime it brings is found by name as when linked.
        l.handle = dlopen("libtesseract.so.5", RTLD_NOW | RTLD_GLOBAL);
        if (!l.handle)
            return l;
        void *h = l.handle;
        l.complete = look_up(h, l.create, "TessBaseAPICreate") &&
                     look_up(h, l.destroy, "TessBaseAPIDelete") &&
                     look_up(h, l.init, "TessBaseAPIInit4") &&
                     look_up(h, l.set_variable, "TessBaseAPISetVariable") &&
                     look_up(h, l.set_page_seg_mode, "TessBaseAPISetPageSegMode") &&
                     look_up(h, l.set_image, "TessBaseAPISetImage") &&
                     look_up(h, l.set_resolution, "TessBaseAPISetSourceResolution") &&
                     look_up(h, l.recognize, "TessBaseAPIRecognize") &&
                     look_up(h, l.iterator, "TessBaseAPIGetIterator") &&
                     look_up(h, l.clear, "TessBaseAPIClear") &&
                     look_up(h, l.languages, "TessBaseAPIGetAvailableLanguagesAsVector") &&
                     look_up(h, l.text, "TessResultIteratorGetUTF8Text") &&
                     look_up(h, l.page_iterator, "TessResultIteratorGetPageIterator") &&
                     look_up(h, l.box, "TessPageIteratorBoundingBox") &&
                     look_up(h, l.next, "TessResultIteratorNext") &&
                     look_up(h, l.delete_iterator, "TessResultIteratorDelete") &&
                     look_up(h, l.delete_text, "TessDeleteText") &&
                     look_up(h, l.delete_text_array, "TessDeleteTextArray");
        return l;
    }();
    return lib;
}

} // namespace

struct OcrEngine::Handle
{
    TessBaseAPI *api;
};

void *ocr_library_symbol(const char *name)
{
    const Library &lib = library();
    // dlsym on this handle also searches the libraries that were loaded as its dependencies.
    return lib.handle ? dlsym(lib.handle, name) : nullptr;
}

std::unique_ptr<OcrEngine> OcrEngine::create(const QString &data_dir, const QString &languages)
{
    const Library &lib = library();
    if (!lib.complete)
        return nullptr;
    TessBaseAPI *api = lib.create();
    if (!api)
        return nullptr;
    const QByteArray dir = data_dir.toLocal8Bit();
    const QByteArray langs = languages.toLatin1();
    // Writable arrays, because the C interface takes char ** for names and values. They are passed
    // to init since the dictionaries are loaded there; setting them afterwards would come too
    // late.
    char load_system[] = "load_system_dawg", load_freq[] = "load_freq_dawg", off[] = "0";
    char *names[] = { load_system, load_freq };
    char *values[] = { off, off };
    // An empty directory becomes null, which leaves the choice of data path to Tesseract. The 2 is
    // the number of entries in names and values.
    if (lib.init(api,
                 dir.isEmpty() ? nullptr : dir.constData(),
                 langs.constData(),
                 tesseract::OEM_LSTM_ONLY,
                 nullptr,
                 0,
                 names,
                 values,
                 2,
                 FALSE) != 0) {
        // No OcrEngine owns the API object yet, so it has to be destroyed here.
        lib.destroy(api);
        return nullptr;
    }
    lib.set_variable(api, "debug_file", "/dev/null");
    lib.set_page_seg_mode(api, tesseract::PSM_SINGLE_LINE);
    return std::unique_ptr<OcrEngine>(new OcrEngine(new Handle{ api }));
}

OcrEngine::OcrEngine(Handle *handle)
  : handle_(handle)
{}

OcrEngine::~OcrEngine()
{
    library().destroy(handle_->api);
    delete handle_;
}

std::vector<OcrEngine::Word> OcrEngine::read(const uchar *pixels,
                                             int width,
                                             int height,
                                             int bytes_per_line,
                                             int ppi)
{
    const Library &lib = library();
    TessBaseAPI *api = handle_->api;
    lib.set_image(api, pixels, width, height, 1, bytes_per_line);
    lib.set_resolution(api, ppi);
    std::vector<Word> words;
    if (lib.recognize(api, nullptr) != 0)
        return words;
    if (TessResultIterator *it = lib.iterator(api)) {
        do {
            char *text = lib.text(it, tesseract::RIL_WORD);
            // Tesseract's right and bottom edges lie just past the word, while QRect's corner
            // points are inclusive: l = 10 and r = 20 give a box from 10 to 19, 10 pixels wide.
            int l = 0, t = 0, r = 0, b = 0;
            if (text && lib.box(lib.page_iterator(it), tesseract::RIL_WORD, &l, &t, &r, &b))
                words.push_back(
                  { QString::fromUtf8(text), QRect(QPoint(l, t), QPoint(r - 1, b - 1)) });
            if (text)
                lib.delete_text(text);
        } while (lib.next(it, tesseract::RIL_WORD));
        // The iterator points into the results that clear() frees, so it goes first.
        lib.delete_iterator(it);
    }
    lib.clear(api);
    return words;
}

std::vector<std::string> OcrEngine::available_languages()
{
    const Library &lib = library();
    std::vector<std::string> result;
    if (char **list = lib.languages(handle_->api)) {
        // The list ends with a null pointer; the names are copied before the array and its strings
        // are freed together.
        for (char **p = list; *p; ++p)
            result.emplace_back(*p);
        lib.delete_text_array(list);
    }
    return result;
}

} // namespace orvane
