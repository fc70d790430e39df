// Grabs a rectangle of an X screen as a PNG, and counts its dark pixels, for the
// end-to-end run: usage  e2e_screen_grab OUT.png X Y WIDTH HEIGHT
// Prints the number of pixels whose red, green and blue are all below 96.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../../e2e/screen_image.h"

namespace {

bool WritePng(const char* path, int width, int height, const std::vector<unsigned char>& rgb) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(&rgb[static_cast<std::size_t>(y) * width * 3]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s OUT.png X Y WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
    const int width = std::atoi(argv[4]), height = std::atoi(argv[5]);
    if (width <= 0 || height <= 0) return 2;
    std::vector<unsigned char> rgb;
    if (!vell::e2e::ReadScreen(x, y, width, height, &rgb)) return 1;
    long dark = 0;
    for (std::size_t i = 0; i < rgb.size(); i += 3)
        if (rgb[i] < 96 && rgb[i + 1] < 96 && rgb[i + 2] < 96) ++dark;
    if (!WritePng(argv[1], width, height, rgb)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%ld\n", dark);
    return 0;
}
