// Reads a rectangle of the X screen as RGB bytes, for the end-to-end runs' pixel tools.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <vector>

namespace vell::e2e {

// Fills `rgb` with WIDTH x HEIGHT pixels, three bytes each, row by row; says why on the
// error stream when the display or the screen cannot be read.
inline bool ReadScreen(int x, int y, int width, int height, std::vector<unsigned char>* rgb) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return false;
    }
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) {
        std::fprintf(stderr, "cannot read the screen\n");
        XCloseDisplay(display);
        return false;
    }
    rgb->assign(static_cast<std::size_t>(width) * height * 3, 0);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            unsigned char* out = &(*rgb)[(static_cast<std::size_t>(row) * width + column) * 3];
            out[0] = static_cast<unsigned char>((pixel & image->red_mask) >> 16);
            out[1] = static_cast<unsigned char>((pixel & image->green_mask) >> 8);
            out[2] = static_cast<unsigned char>(pixel & image->blue_mask);
        }
    }
    XDestroyImage(image);
    XCloseDisplay(display);
    return true;
}

}  // namespace vell::e2e
