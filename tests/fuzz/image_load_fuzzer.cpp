// Image bytes through both load functions of the state, then the image operations and the
// history over whatever loaded.
#include "fuzz_support.h"

#include "model/project_state.h"

#include <QBuffer>
#include <QImageReader>

using namespace orvane;

namespace {

// Decoding is linear in the pixel count; frames of a few megapixels are enough to reach
// every branch, and larger ones only slow the search down. The cap itself is a unit test.
constexpr qint64 FUZZ_PIXEL_LIMIT = 4'000'000;

bool small_enough(const QByteArray &bytes)
{
    const char *format = bytes.startsWith("\x89PNG")    ? "png"
                         : bytes.startsWith("\xff\xd8") ? "jpeg"
                                                        : nullptr;
    if (!format)
        return true;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    return !size.isValid() || qint64(size.width()) * size.height() <= FUZZ_PIXEL_LIMIT;
}

void exercise(ProjectState &state, const QByteArray &bytes)
{
    if (!state.has_image())
        return;
    const QImage loaded = state.original_image;
    if (loaded.format() != QImage::Format_RGB888)
        __builtin_trap();
    const int w = loaded.width(), h = loaded.height();
    const quint8 k = bytes.isEmpty() ? 0 : quint8(bytes.back());
    state.add_object(create_object(QStringLiteral("arrow"), { { "x1", w / 2 }, { "y1", h / 2 } }));
    state.rotate_image_90();
    state.apply_crop(k % 7, k % 5, h - k % 3, w - k % 11);
    state.undo();
    state.undo();
    if (state.original_image != loaded)
        __builtin_trap();
    state.redo();
    state.undo();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start_application(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytes_of(data, size);
    if (!small_enough(bytes))
        return 0;

    ProjectState state;
    try {
        state.load_image_from_memory(bytes, QStringLiteral("Fuzz"));
    } catch (const DocumentError &) {
    }
    exercise(state, bytes);

    const QString path = fuzz::scratch_dir() + QStringLiteral("/input.png");
    if (fuzz::write_file(path, bytes)) {
        ProjectState from_file;
        try {
            from_file.load_image(path);
        } catch (const DocumentError &) {
        }
        if (from_file.has_image() != state.has_image())
            __builtin_trap(); // file and memory must agree
        exercise(from_file, bytes);
    }
    return 0;
}
