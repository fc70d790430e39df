// Prints the colours of a rectangle of an X screen, for the end-to-end runs' pixel checks:
//   e2e_screen_pixels X Y WIDTH HEIGHT
// One line a row, each pixel as RRGGBB in hexadecimal, separated by spaces.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../../e2e/screen_image.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
    if (width <= 0 || height <= 0) return 2;
    std::vector<unsigned char> rgb;
    if (!vell::e2e::ReadScreen(x, y, width, height, &rgb)) return 1;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const unsigned char* p = &rgb[(static_cast<std::size_t>(row) * width + column) * 3];
            std::printf("%s%02x%02x%02x", column ? " " : "", p[0], p[1], p[2]);
        }
        std::printf("\n");
    }
    return 0;
}
