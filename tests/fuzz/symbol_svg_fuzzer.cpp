// Symbol SVG text through recolouring, rasterising at a size and turn taken from the input,
// and the icon the panel and the catalog dialog draw from a symbol file.
#include "fuzz_support.h"

#include "render/symbol_pictures.h"
#include "ui/symbol_icon.h"

#include <stdexcept>

using namespace orvane;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start_application(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    static const char *const colors[] = { "red", "#00ff00", "black", "white", "nonsense", "" };
    const QString color = QString::fromLatin1(colors[data[0] % std::size(colors)]);
    const int rotation = (data[1] % 8) * 45 - 90;
    const double side = 1 + data[2] % 160;
    const QString svg =
      QString::fromUtf8(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3));

    const QString recoloured = recolor_svg(svg, color);
    try {
        const SymbolPicture picture =
          render_symbol_picture(recoloured.toUtf8(), 100.5, 80.0, side, side * 0.75, rotation);
        if (!picture.image.isNull() && picture.image.format() != QImage::Format_RGBA8888)
            __builtin_trap();
    } catch (const std::runtime_error &) {
    }

    const QString path = fuzz::scratch_dir() + QStringLiteral("/symbol.svg");
    if (fuzz::write_file(path, recoloured.toUtf8()))
        (void)symbol_icon(path, QSize(32, 32)).pixmap(QSize(32, 32));
    return 0;
}
