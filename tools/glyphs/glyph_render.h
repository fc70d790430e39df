// Renders named glyphs of an engraving font into small black-and-white pictures, fitted
// to exact pixel boxes, and writes them as PNG files.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> ink;  // 0 white, 1 black, 2 grey (previews only); row-major

    Picture() = default;
    Picture(int w, int h) : width(w), height(h), ink(static_cast<size_t>(w * h), 0) {}
    unsigned char& At(int x, int y) { return ink[static_cast<size_t>(y * width + x)]; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    void Set(int x, int y) {
        if (Inside(x, y)) At(x, y) = 1;
    }
};

// Where a glyph goes in a picture, in pixels (y down; fractions allowed).
struct Placement {
    enum Mode {
        Stretch,   // the glyph's box fills the rectangle
        Fit,       // kept in proportion, as large as fits, centred in the rectangle
        Anchored,  // the glyph's origin at (originX, originY), `scale` pixels per em at most,
                   // shrunk until the glyph fits inside the rectangle
        Narrowed   // heights as Anchored, but a glyph too wide for the rectangle is narrowed
                   // to its width (not shrunk), and centred in it
    } mode = Fit;
    double left = 0, top = 0, right = 0, bottom = 0;
    double originX = 0, originY = 0;
    double scale = 0;
    double threshold = 0.5;  // ink coverage that becomes black
};

class GlyphFont {
public:
    explicit GlyphFont(const std::string& path);
    ~GlyphFont();
    GlyphFont(const GlyphFont&) = delete;
    GlyphFont& operator=(const GlyphFont&) = delete;

    bool Ok() const { return face_ != nullptr; }
    // Draws the named glyph into `picture`; false (with a message on stderr) when the
    // font has no such glyph.
    bool Draw(const std::string& name, const Placement& where, Picture& picture);
    // Where `where` puts the glyph: pixel x = xScale * x + xOffset, pixel y = yOffset -
    // yScale * y, from ems (x right, y up). False when the font has no such glyph.
    bool Mapping(const std::string& name, const Placement& where, double* xScale, double* xOffset,
                 double* yScale, double* yOffset);
    // The glyph's box in ems (x right, y up), for sizing pictures.
    bool Box(const std::string& name, double* xMin, double* yMin, double* xMax, double* yMax);

private:
    void* library_ = nullptr;
    void* face_ = nullptr;
};

// Writes a width x height PNG, grey or grey with alpha, a row at a time; `pixel` fills the
// bytes of (x, y): one for grey, two for grey and alpha.
using PixelBytes = std::function<void(int x, int y, unsigned char* out)>;
bool WritePngPixels(const std::string& path, int width, int height, bool alpha,
                    const PixelBytes& pixel);
bool WritePng(const std::string& path, const Picture& picture);
// The picture as text, '#' for ink, for looking at in a terminal.
std::string PictureText(const Picture& picture);
// Enlarged copy (each pixel n x n), for looking at.
Picture Enlarged(const Picture& picture, int n);
