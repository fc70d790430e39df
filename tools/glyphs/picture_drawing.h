// What the picture generators draw with: inks, plain shapes, the pieces of the button
// pictures, the file and edit buttons both programs' toolbars show, and the PNG writer.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tools/glyphs/glyph_render.h"

namespace picture_drawing {

// Ink values in these pictures: 0 paper, 1 black, 2 the button face.
constexpr unsigned char PAPER = 0;
constexpr unsigned char INK = 1;
constexpr unsigned char FACE = 2;

// ---- plain drawing ------------------------------------------------------------------

inline void Fill(Picture& p, unsigned char ink) {
    std::fill(p.ink.begin(), p.ink.end(), ink);
}

inline void Put(Picture& p, int x, int y, unsigned char ink = INK) {
    if (p.Inside(x, y)) p.At(x, y) = ink;
}

// Filled, inclusive corners.
inline void Box(Picture& p, int x0, int y0, int x1, int y1, unsigned char ink = INK) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) Put(p, x, y, ink);
}

inline void Outline(Picture& p, int x0, int y0, int x1, int y1, unsigned char ink = INK) {
    Box(p, x0, y0, x1, y0, ink);
    Box(p, x0, y1, x1, y1, ink);
    Box(p, x0, y0, x0, y1, ink);
    Box(p, x1, y0, x1, y1, ink);
}

inline void Line(Picture& p, int x0, int y0, int x1, int y1, unsigned char ink = INK) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        Put(p, x0, y0, ink);
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

struct Point {
    double x, y;
};

// Fills a polygon by pixel centres (even-odd).
inline void Polygon(Picture& p, const std::vector<Point>& points, unsigned char ink = INK) {
    for (int y = 0; y < p.height; ++y) {
        const double cy = y + 0.5;
        std::vector<double> crossings;
        for (size_t i = 0; i < points.size(); ++i) {
            const Point a = points[i], b = points[(i + 1) % points.size()];
            if ((a.y <= cy) == (b.y <= cy)) continue;
            crossings.push_back(a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t i = 0; i + 1 < crossings.size(); i += 2)
            for (int x = 0; x < p.width; ++x)
                if (x + 0.5 >= crossings[i] && x + 0.5 < crossings[i + 1]) Put(p, x, y, ink);
    }
}

// A ring between two radii about (cx, cy), by pixel centres; inner 0 fills a disc.
inline void Ring(Picture& p, double cx, double cy, double outer, double inner,
                 unsigned char ink = INK) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d <= outer && d >= inner) Put(p, x, y, ink);
        }
}

// A thick curve through the points of f(t), t in [0, 1].
inline void Curve(Picture& p, const std::function<Point(double)>& f, double thickness,
                  unsigned char ink = INK) {
    for (int i = 0; i <= 400; ++i) {
        const Point c = f(i / 400.0);
        Ring(p, c.x, c.y, thickness / 2, 0, ink);
    }
}

inline Picture Face(int w, int h) {
    Picture p(w, h);
    Fill(p, FACE);
    return p;
}

// A page with a folded corner, its left top at (x, y).
inline void Page(Picture& p, int x, int y, int w, int h) {
    Box(p, x, y, x + w - 1, y + h - 1, PAPER);
    Outline(p, x, y, x + w - 1, y + h - 1);
    const int fold = 4;
    for (int i = 0; i < fold; ++i) Box(p, x + w - fold + i, y, x + w - 1, y + i, FACE);
    Line(p, x + w - fold - 1, y, x + w - 1, y + fold);
    Box(p, x + w - fold - 1, y, x + w - fold - 1, y + fold);
    Box(p, x + w - fold - 1, y + fold, x + w - 1, y + fold);
}

inline void TextLines(Picture& p, int x0, int x1, int y, int count) {
    for (int i = 0; i < count; ++i) Box(p, x0, y + 3 * i, x1, y + 3 * i);
}

// The 24 x 24 pictures of New, Open, Save, Delete, Cut, Copy and Paste, in that order.
inline std::vector<Picture> FileAndEditPictures() {
    std::vector<Picture> out;
    const int S = 24;
    {  // New: a blank page
        Picture p = Face(S, S);
        Page(p, 6, 3, 12, 17);
        out.push_back(std::move(p));
    }
    {  // Open: an open folder
        Picture p = Face(S, S);
        Polygon(p, {{3, 7}, {9, 7}, {11, 9}, {19, 9}, {19, 19}, {3, 19}}, INK);
        Polygon(p, {{4, 8}, {8.5, 8}, {10.5, 10}, {18, 10}, {18, 18}, {4, 18}}, PAPER);
        Polygon(p, {{3, 19}, {7, 12}, {22, 12}, {18, 19}}, INK);
        Polygon(p, {{4.8, 18}, {7.6, 13}, {20.2, 13}, {17.4, 18}}, FACE);
        out.push_back(std::move(p));
    }
    {  // Save: a diskette
        Picture p = Face(S, S);
        Box(p, 4, 3, 19, 20);
        Box(p, 7, 4, 16, 9, PAPER);
        Box(p, 13, 5, 15, 8);
        Box(p, 7, 13, 16, 20, PAPER);
        TextLines(p, 8, 15, 15, 2);
        out.push_back(std::move(p));
    }
    {  // Delete: a heavy cross
        Picture p = Face(S, S);
        for (int t = -1; t <= 1; ++t) {
            Line(p, 6 + t, 6, 17 + t, 17);
            Line(p, 17 + t, 6, 6 + t, 17);
        }
        out.push_back(std::move(p));
    }
    {  // Cut: scissors
        Picture p = Face(S, S);
        Line(p, 8, 3, 14, 14);
        Line(p, 9, 3, 15, 14);
        Line(p, 15, 3, 9, 14);
        Line(p, 16, 3, 10, 14);
        Ring(p, 8, 17, 3.6, 2.0);
        Ring(p, 16, 17, 3.6, 2.0);
        out.push_back(std::move(p));
    }
    {  // Copy: two pages
        Picture p = Face(S, S);
        Page(p, 3, 3, 11, 14);
        TextLines(p, 5, 10, 8, 3);
        Page(p, 10, 7, 11, 14);
        TextLines(p, 12, 17, 12, 3);
        out.push_back(std::move(p));
    }
    {  // Paste: a clipboard with a page on it
        Picture p = Face(S, S);
        Box(p, 4, 4, 16, 20);
        Box(p, 5, 5, 15, 19, FACE);
        Box(p, 7, 2, 13, 5);
        Box(p, 8, 3, 12, 4, PAPER);
        Page(p, 11, 9, 10, 13);
        TextLines(p, 13, 17, 13, 3);
        out.push_back(std::move(p));
    }
    return out;
}

// Grey pictures as they are kept: ink black, the face light grey, paper white. A cursor
// keeps paper transparent and the face white.
inline bool WritePicture(const std::string& path, const Picture& picture, bool cursor) {
    return WritePngPixels(
        path, picture.width, picture.height, cursor, [&](int x, int y, unsigned char* out) {
            const unsigned char ink = picture.ink[static_cast<size_t>(y * picture.width + x)];
            if (cursor) {
                out[0] = ink == 2 ? 255 : 0;
                out[1] = ink == 0 ? 0 : 255;
            } else {
                out[0] = ink == INK ? 0 : ink == FACE ? 192 : 255;
            }
        });
}

}  // namespace picture_drawing
