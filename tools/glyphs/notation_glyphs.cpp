// Makes the notation bitmaps (note heads, dots, flags, rests, accidentals, marks, clefs)
// from an engraving font, one PNG a resource id.
//   notation_glyphs FONT.otf OUT_DIR [--outlines FILE.cpp] [PREVIEW_DIR]
// FILE.cpp gets the table that tells where each picture's glyphs lie in it, so paper can
// draw the outlines in the pictures' place. PREVIEW_DIR gets each picture again at three
// times the size, for looking at.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/glyphs/glyph_render.h"

namespace {

// The font's staff space is a quarter em; ours is 9 pixels.
constexpr double STAFF_SCALE = 36.0;

struct Part {
    const char* glyph;
    Placement where;
};

struct NotationGlyph {
    int id;
    int width, height;
    std::vector<Part> parts;
};

Placement FitIn(double l, double t, double r, double b, double threshold = 0.5) {
    Placement p;
    p.mode = Placement::Fit;
    p.left = l, p.top = t, p.right = r, p.bottom = b, p.threshold = threshold;
    return p;
}

Placement StretchIn(double l, double t, double r, double b, double threshold = 0.5) {
    Placement p = FitIn(l, t, r, b, threshold);
    p.mode = Placement::Stretch;
    return p;
}

// The glyph's origin on a staff row (a line at 0, 9, 18, 27 or 36 from the staff top).
Placement OnRow(double originX, double originY, int width, int height, double scale = STAFF_SCALE) {
    Placement p;
    p.mode = Placement::Anchored;
    p.left = 0, p.top = 0, p.right = width, p.bottom = height;
    p.originX = originX, p.originY = originY, p.scale = scale;
    return p;
}

// As OnRow, but narrowed into the columns from `left` to `right` when wider.
Placement NarrowedOnRow(double left, double right, double originY, int height,
                        double threshold = 0.5) {
    Placement p = OnRow(0, originY, 0, height);
    p.mode = Placement::Narrowed;
    p.left = left, p.right = right, p.threshold = threshold;
    return p;
}

std::vector<NotationGlyph> NotationGlyphs() {
    // Clefs are blitted 8 rows above the staff top, so their lines lie at 8, 17, ... 44.
    return {
        {2018, 9, 8, {{"noteheads.s2", FitIn(0, 0, 9, 8)}}},
        {2017, 9, 8, {{"noteheads.s1", StretchIn(0, 0, 9, 8, 0.3)}}},
        // The augmentation dot is the left 4x8 of the staccato mark.
        {2008, 9, 8, {{"dots.dot", StretchIn(0.5, 2.5, 3.5, 5.5, 0.2)}}},
        {2032, 5, 32, {{"flags.u6", StretchIn(0, 0, 5, 32)}}},
        {2031, 5, 26, {{"flags.u5", StretchIn(0, 0, 5, 26)}}},
        {2030, 5, 20, {{"flags.u4", StretchIn(0, 0, 5, 20)}}},
        {2029, 5, 14, {{"flags.u3", StretchIn(0, 0, 5, 14)}}},
        {2036, 5, 32, {{"flags.d6", StretchIn(0, 0, 5, 32)}}},
        {2035, 5, 26, {{"flags.d5", StretchIn(0, 0, 5, 26)}}},
        {2034, 5, 20, {{"flags.d4", StretchIn(0, 0, 5, 20)}}},
        {2033, 5, 14, {{"flags.d3", StretchIn(0, 0, 5, 14)}}},
        {2025, 14, 37, {{"rests.0", StretchIn(1, 9, 13, 13.5)}}},
        {2022, 14, 37, {{"rests.1", StretchIn(1, 13.5, 13, 18)}}},
        {2019, 11, 37, {{"rests.2", OnRow(1.5, 18, 11, 37)}}},
        {2023, 10, 37, {{"rests.3", OnRow(0.5, 18, 10, 37)}}},
        // The short rests fit the least room a bar gives its shortest note, ten pixels when
        // it is the only one that short: nine columns of ink and a white one.
        {2024, 10, 37, {{"rests.4", NarrowedOnRow(0, 9, 18, 37)}}},
        {2020, 10, 37, {{"rests.5", NarrowedOnRow(0, 9, 18, 37)}}},
        {2021, 10, 37, {{"rests.6", NarrowedOnRow(0, 9, 14, 37, 0.3)}}},
        // Accidentals keep their sixth column white: key signatures step 5 pixels.
        {2048, 6, 14, {{"accidentals.sharp", FitIn(0, 0, 5, 14)}}},
        {2042, 6, 14, {{"accidentals.flat", FitIn(0, 0, 5, 13)}}},
        {2044, 6, 14, {{"accidentals.natural", StretchIn(0.5, 0, 4.5, 14, 0.35)}}},
        {2043, 9, 7, {{"scripts.tenuto", StretchIn(1, 2.6, 8, 4.4)}}},
        {2040, 9, 7, {{"scripts.sforzato", StretchIn(1, 0.5, 8, 6.5, 0.3)}}},
        {2047, 9, 7, {{"scripts.umarcato", FitIn(1, 0, 8, 7, 0.3)}}},
        {2046, 9, 7, {{"r", FitIn(0, 1.5, 4, 7, 0.3)}, {"f", FitIn(3.5, 0, 9, 7, 0.35)}}},
        {2053, 9, 7, {{"scripts.trill", FitIn(0, 0, 9, 7, 0.4)}}},
        {2054, 9, 7, {{"scripts.turn", FitIn(0, 1, 9, 7, 0.4)}}},
        {2045, 9, 7, {{"scripts.ufermata", FitIn(0, 0, 9, 7, 0.4)}}},
        {2003, 24, 53, {{"clefs.G", OnRow(2, 35, 24, 53)}}},
        {2004, 24, 53, {{"clefs.C", OnRow(0.5, 26, 24, 53)}}},
        {2005, 24, 53, {{"clefs.C", OnRow(0.5, 17, 24, 53)}}},
        {2006, 24, 53, {{"clefs.F", OnRow(1, 17, 24, 53)}}},
    };
}

// Every picture enlarged on a grey ground, in one row, to judge them side by side.
Picture ContactSheet(const std::vector<Picture>& pictures, int n) {
    int width = 4, height = 0;
    for (const Picture& p : pictures) {
        width += p.width * n + 4;
        height = std::max(height, p.height * n + 8);
    }
    Picture sheet(width, height);
    std::fill(sheet.ink.begin(), sheet.ink.end(), 2);
    int x0 = 4;
    for (const Picture& p : pictures) {
        const Picture big = Enlarged(p, n);
        for (int y = 0; y < big.height; ++y)
            for (int x = 0; x < big.width; ++x)
                sheet.At(x0 + x, 4 + y) = big.ink[static_cast<size_t>(y * big.width + x)];
        x0 += big.width + 4;
    }
    return sheet;
}

// One row of the outline table: the glyph and how its ems map into the picture's pixels.
bool WriteOutlineRow(GlyphFont& font, int id, const Part& part, std::FILE* out) {
    double xScale, xOffset, yScale, yOffset;
    if (!font.Mapping(part.glyph, part.where, &xScale, &xOffset, &yScale, &yOffset)) return false;
    std::fprintf(out, "    {%d, \"%s\", %.6f, %.6f, %.6f, %.6f},\n", id, part.glyph, xScale,
                 xOffset, yScale, yOffset);
    return true;
}

bool WriteOutlineTable(GlyphFont& font, const std::vector<NotationGlyph>& glyphs,
                       const std::string& path) {
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "glyphs: cannot write %s\n", path.c_str());
        return false;
    }
    std::fprintf(out,
                 "// Made by tools/glyphs/notation_glyphs with the pictures in bitmaps/; do not "
                 "edit.\n"
                 "#include \"score_drawing/notation_outlines.h\"\n\n"
                 "namespace vell::score_drawing {\n\n"
                 "const NotationOutlinePart NOTATION_OUTLINE_PARTS[] = {\n");
    bool ok = true;
    for (const NotationGlyph& g : glyphs)
        for (const Part& part : g.parts) ok = WriteOutlineRow(font, g.id, part, out) && ok;
    std::fprintf(out,
                 "};\n\n"
                 "const int NOTATION_OUTLINE_PART_COUNT =\n"
                 "    static_cast<int>(sizeof NOTATION_OUTLINE_PARTS / sizeof "
                 "NOTATION_OUTLINE_PARTS[0]);\n\n"
                 "}  // namespace vell::score_drawing\n");
    return std::fclose(out) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FONT.otf OUT_DIR [--outlines FILE.cpp] [PREVIEW_DIR]\n",
                     argv[0]);
        return 2;
    }
    GlyphFont font(argv[1]);
    if (!font.Ok()) return 1;
    const std::string out = argv[2];
    std::string preview, outlines;
    for (int i = 3; i < argc; ++i) {
        if (std::string(argv[i]) == "--outlines" && i + 1 < argc)
            outlines = argv[++i];
        else
            preview = argv[i];
    }
    int failures = 0;
    std::vector<Picture> made;
    for (const NotationGlyph& g : NotationGlyphs()) {
        Picture picture(g.width, g.height);
        bool drawn = true;
        for (const Part& part : g.parts)
            drawn = font.Draw(part.glyph, part.where, picture) && drawn;
        const std::string name = std::to_string(g.id) + ".png";
        if (!drawn || !WritePng(out + "/" + name, picture) ||
            (!preview.empty() && !WritePng(preview + "/" + name, Enlarged(picture, 3)))) {
            ++failures;
            continue;
        }
        made.push_back(picture);
    }
    if (!outlines.empty() && !WriteOutlineTable(font, NotationGlyphs(), outlines)) ++failures;
    std::vector<Picture> small;
    for (const Picture& p : made)
        if (p.height <= 14) small.push_back(p);
    if (!preview.empty() && (!WritePng(preview + "/sheet.png", ContactSheet(made, 4)) ||
                             !WritePng(preview + "/small.png", ContactSheet(small, 10))))
        ++failures;
    return failures == 0 ? 0 : 1;
}
