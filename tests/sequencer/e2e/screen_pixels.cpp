// Prints the colours of a rectangle of an X screen, for the end-to-end runs' pixel checks:
//   e2e_screen_pixels X Y WIDTH HEIGHT
// One line a row, each pixel as RRGGBB in hexadecimal, separated by spaces.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
    if (width <= 0 || height <= 0) return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) {
        std::fprintf(stderr, "cannot read the screen\n");
        XCloseDisplay(display);
        return 1;
    }
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            std::printf("%s%02lx%02lx%02lx", column ? " " : "", (pixel & image->red_mask) >> 16,
                        (pixel & image->green_mask) >> 8, pixel & image->blue_mask);
        }
        std::printf("\n");
    }
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}
