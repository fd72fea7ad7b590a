// The baseline of the open benchmark: a fresh process that decodes a JPEG file with
// libjpeg-turbo into one RGB buffer in memory (what any viewer has to hold before it can
// show the photo), then ends. No toolkit, no window.
// Usage: jpeg_decode_probe FILE
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: jpeg_decode_probe FILE\n");
        return 2;
    }
    std::FILE *file = std::fopen(argv[1], "rb");
    if (!file) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    jpeg_decompress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const std::size_t stride = std::size_t(info.output_width) * 3;
    auto *pixels = static_cast<unsigned char *>(std::malloc(stride * info.output_height));
    if (!pixels)
        return 1;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + std::size_t(info.output_scanline) * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    // The pixels are used, so the decode cannot be left out.
    unsigned sum = 0;
    for (std::size_t i = 0; i < stride * info.output_height; i += 4096)
        sum += pixels[i];
    std::free(pixels);
    return sum == 0xffffffffu ? 1 : 0;
}
