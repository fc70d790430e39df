/*
 * Draws named font glyphs through FreeType into small pictures of ink values, and turns such
 * pictures into PNG files, text or enlarged copies. Box, Mapping and Draw each load the glyph
 * afresh and measure it in ems; the last two then work out a scale and offset from the caller's
 * placement. Draw applies these to the outline, renders it on a fine grid and decides each pixel
 * by how much of it is covered. The PNG half goes through libpng and needs no font.
 */
#include "tools/glyphs/glyph_render.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Outlines are rendered this many times finer than the target, then averaged down.
constexpr int OVERSAMPLE = 16;
// Sets the size of the loaded em. FreeType gives outline points in 1/64 pixel, so an em is 2048 *
// 64 = 131072 units, and dividing by that product yields ems. The font must be loaded at this same
// size or every measure is off.
constexpr int UNITS_PER_EM_LOADED = 2048;

FT_Face AsFace(void* face) {
    return static_cast<FT_Face>(face);
}

// The outline returned belongs to the face's single glyph slot, so the next load on that face
// replaces it. Returns null, with a message, if the name is unknown (index 0) or the glyph has no
// outline.
FT_Outline* LoadOutline(FT_Face face, const std::string& name) {
    const FT_UInt index = FT_Get_Name_Index(face, const_cast<char*>(name.c_str()));
    if (index == 0) {
        std::fprintf(stderr, "glyphs: the font has no glyph \"%s\"\n", name.c_str());
        return nullptr;
    }
    // Hinting would bend the shape to the 2048-pixel grid, and an embedded bitmap would carry no
    // outline to scale.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        std::fprintf(stderr, "glyphs: cannot load the outline of \"%s\"\n", name.c_str());
        return nullptr;
    }
    return &face->glyph->outline;
}

struct Box {
    double xMin, yMin, xMax, yMax;  // ems, y up
};

// Measures the curves themselves, so control points lying off the curve don't widen the box.
Box OutlineBox(FT_Outline* outline) {
    FT_BBox box;
    FT_Outline_Get_BBox(outline, &box);
    const double em = UNITS_PER_EM_LOADED * 64.0;
    return Box{box.xMin / em, box.yMin / em, box.xMax / em, box.yMax / em};
}

// Maps ems to target pixels: px = a * x + bx, py = -c * y + by (y flips to point down).
struct Mapping {
    double a, bx, c, by;
};

Mapping MappingFor(const Box& box, const Placement& p) {
    const double w = box.xMax - box.xMin;
    const double h = box.yMax - box.yMin;
    const double rw = p.right - p.left;
    const double rh = p.bottom - p.top;
    switch (p.mode) {
        case Placement::Stretch: {
            const double a = rw / w, c = rh / h;
            return Mapping{a, p.left - a * box.xMin, c, p.top + c * box.yMax};
        }
        case Placement::Fit: {
            // The tighter direction sets the scale and the other is centred. A glyph 0.5 em wide
            // and 1 em high in a 10 x 10 area gets min(20, 10) = 10, so it is 5 wide with 2.5 free
            // on each side.
            const double s = std::min(rw / w, rh / h);
            const double left = p.left + (rw - s * w) / 2;
            const double top = p.top + (rh - s * h) / 2;
            return Mapping{s, left - s * box.xMin, s, top + s * box.yMax};
        }
        case Placement::Anchored:
        case Placement::Narrowed: {
            // The origin stays put and the scale only shrinks, until the glyph fits on each side.
            // With scale 48, originY 20, top 0 and yMax 0.5, the limit is 20 / 0.5 = 40. A side is
            // tested only if the glyph reaches past the origin there, which also avoids dividing
            // by zero.
            double s = p.scale;
            if (box.yMax > 0) s = std::min(s, (p.originY - p.top) / box.yMax);
            if (box.yMin < 0) s = std::min(s, (p.bottom - p.originY) / -box.yMin);
            // Narrowed keeps the height found above and squeezes only the width, centring it
            // between left and right; originX plays no part.
            if (p.mode == Placement::Narrowed) {
                const double a = std::min(s, rw / w);
                return Mapping{a, p.left + (rw - a * w) / 2 - a * box.xMin, s, p.originY};
            }
            if (box.xMax > 0) s = std::min(s, (p.right - p.originX) / box.xMax);
            if (box.xMin < 0) s = std::min(s, (p.originX - p.left) / -box.xMin);
            return Mapping{s, p.originX, s, p.originY};
        }
    }
    return Mapping{1, 0, 1, 0};
}

// Ink 1 is black, 0 white and any other value light grey.
png_byte ShadeOf(unsigned char ink) {
    return ink == 1 ? 0 : ink == 0 ? 255 : 190;
}

}  // namespace

GlyphFont::GlyphFont(const std::string& path) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return;
    // Stored before the font is opened, so the destructor releases the library even when that
    // fails.
    library_ = library;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "glyphs: cannot open the font %s\n", path.c_str());
        return;
    }
    // At 72 dots per inch a point is one pixel, which makes the em exactly UNITS_PER_EM_LOADED
    // pixels.
    FT_Set_Char_Size(face, UNITS_PER_EM_LOADED * 64, 0, 72, 72);
    face_ = face;
}

GlyphFont::~GlyphFont() {
    // The face goes first, because closing the library also destroys the faces still open in it.
    if (face_) FT_Done_Face(AsFace(face_));
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

bool GlyphFont::Box(const std::string& name, double* xMin, double* yMin, double* xMax,
                    double* yMax) {
    FT_Outline* outline = face_ ? LoadOutline(AsFace(face_), name) : nullptr;
    if (!outline) return false;
    // The leading :: is needed, since plain Box here means this method.
    const ::Box box = OutlineBox(outline);
    *xMin = box.xMin;
    *yMin = box.yMin;
    *xMax = box.xMax;
    *yMax = box.yMax;
    return true;
}

// Reports the same transform Draw would use for this placement, without drawing.
bool GlyphFont::Mapping(const std::string& name, const Placement& where, double* xScale,
                        double* xOffset, double* yScale, double* yOffset) {
    FT_Outline* outline = face_ ? LoadOutline(AsFace(face_), name) : nullptr;
    if (!outline) return false;
    const ::Mapping m = MappingFor(OutlineBox(outline), where);
    *xScale = m.a;
    *xOffset = m.bx;
    *yScale = m.c;
    *yOffset = m.by;
    return true;
}

// Only sets pixels to 1 and never clears any, so several glyphs can be drawn over one another. If
// the glyph can't be loaded the picture is left untouched.
bool GlyphFont::Draw(const std::string& name, const Placement& where, Picture& picture) {
    FT_Outline* outline = face_ ? LoadOutline(AsFace(face_), name) : nullptr;
    if (!outline) return false;
    const ::Mapping m = MappingFor(OutlineBox(outline), where);

    // Scale the outline to the fine raster: ems -> fine pixels, y kept up for FreeType.
    const double em = UNITS_PER_EM_LOADED * 64.0;
    const int fineW = picture.width * OVERSAMPLE;
    const int fineH = picture.height * OVERSAMPLE;
    // Overwrites the points in the glyph slot, which is why each call has to load the glyph again.
    for (int i = 0; i < outline->n_points; ++i) {
        const double x = outline->points[i].x / em;
        const double y = outline->points[i].y / em;
        const double px = (m.a * x + m.bx) * OVERSAMPLE;
        // The mapping counts rows downwards, so this turns them back up. In a picture 24 high,
        // fineH is 384 and target row 6 becomes 384 - 96 = 288.
        const double py = fineH - (-m.c * y + m.by) * OVERSAMPLE;
        outline->points[i].x = static_cast<FT_Pos>(std::lround(px * 64));
        outline->points[i].y = static_cast<FT_Pos>(std::lround(py * 64));
    }
    std::vector<unsigned char> fine(static_cast<size_t>(fineW * fineH), 0);
    FT_Bitmap bitmap{};
    bitmap.rows = static_cast<unsigned>(fineH);
    bitmap.width = static_cast<unsigned>(fineW);
    // A positive pitch puts the top row first in the buffer, matching the picture's row order.
    bitmap.pitch = fineW;
    bitmap.buffer = fine.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    FT_Outline_Get_Bitmap(static_cast<FT_Library>(library_), outline, &bitmap);

    // FreeType's rows run top-down from the raster's top, which is fine pixel fineH.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            long sum = 0;
            for (int fy = 0; fy < OVERSAMPLE; ++fy)
                for (int fx = 0; fx < OVERSAMPLE; ++fx)
                    sum += fine[static_cast<size_t>((y * OVERSAMPLE + fy) * fineW + x * OVERSAMPLE +
                                                    fx)];
            // A fully covered pixel sums to 255 * 256 = 65280, so a threshold of 0.4 needs at
            // least 26112.
            const double coverage = sum / (255.0 * OVERSAMPLE * OVERSAMPLE);
            if (coverage >= where.threshold) picture.At(x, y) = 1;
        }
    return true;
}

bool WritePngPixels(const std::string& path, int width, int height, bool alpha,
                    const PixelBytes& pixel) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "glyphs: cannot write %s\n", path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, so a failure in the calls below also
    // lands here and the partial file is removed.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::remove(path.c_str());
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int bytes = alpha ? 2 : 1;
    std::vector<png_byte> row(static_cast<size_t>(width * bytes));
    for (int y = 0; y < height; ++y) {
        // The callback fills one grey byte, or grey then alpha when alpha is set.
        for (int x = 0; x < width; ++x) pixel(x, y, &row[static_cast<size_t>(x * bytes)]);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the last buffered bytes, so a write that fails only then still gives false.
    return std::fclose(file) == 0;
}

bool WritePng(const std::string& path, const Picture& picture) {
    return WritePngPixels(
        path, picture.width, picture.height, false, [&](int x, int y, unsigned char* out) {
            *out = ShadeOf(picture.ink[static_cast<size_t>(y * picture.width + x)]);
        });
}

// Any ink other than 0 prints as '#', so 1 and 2 look the same.
std::string PictureText(const Picture& picture) {
    std::string out;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x)
            out += picture.ink[static_cast<size_t>(y * picture.width + x)] ? '#' : '.';
        out += '\n';
    }
    return out;
}

// Repeats each pixel as an n x n block and keeps the ink values. With n = 3, columns 6 to 8 all
// read source column 2.
Picture Enlarged(const Picture& picture, int n) {
    Picture big(picture.width * n, picture.height * n);
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x)
            big.At(x, y) = picture.ink[static_cast<size_t>((y / n) * picture.width + x / n)];
    return big;
}
