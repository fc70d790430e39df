// Makes the piano roll's pictures: the clefs of the staff style, one octave of keys and its
// twelve copies with one key marked, the play-extent markers, the selection pattern, the
// zoom and tool buttons, and the view's icon.
//   piano_roll_pictures FONT.otf RESOURCES_DIR [PREVIEW_DIR]
// Writes RESOURCES_DIR/bitmaps/<id>.png and icons/103.png; PREVIEW_DIR gets every picture
// again at three times the size.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/glyphs/glyph_render.h"
#include "tools/glyphs/picture_drawing.h"

namespace {

using namespace picture_drawing;

// A fourth ink for these pictures: a marked key.
constexpr unsigned char MARK = 3;

struct Made {
    std::string folder;
    int id;
    Picture picture;
};

// The font's staff space is a quarter em; the roll's is 9 pixels.
constexpr double kStaffScale = 36.0;

// The octave: seven white keys of 8 rows from C at the bottom, the black keys 4 rows high
// on the boundaries, matching the key bands the pointer is mapped by.
constexpr int kOctaveWidth = 48;
constexpr int kOctaveHeight = 56;
constexpr int kBlackWidth = 30;

// The rows (from the top) a key covers; black keys are the ones with a 4-row band.
struct KeyRows {
    int top, bottom;  // inclusive
    bool black;
};
KeyRows RowsOf(int pitchClass) {
    static const int lower[12] = {0, 6, 10, 14, 18, 24, 30, 34, 38, 42, 46, 50};
    static const int upper[12] = {6, 10, 14, 18, 24, 30, 34, 38, 42, 46, 50, 56};
    static const bool black[12] = {false, true,  false, true,  false, false,
                                   true,  false, true,  false, true,  false};
    if (black[pitchClass])
        return {kOctaveHeight - upper[pitchClass], kOctaveHeight - lower[pitchClass] - 1, true};
    // A white key runs between the white boundaries, under the black keys beside it.
    static const int whiteLower[12] = {0, 0, 8, 0, 16, 24, 0, 32, 0, 40, 0, 48};
    const int low = whiteLower[pitchClass];
    return {kOctaveHeight - (low + 8), kOctaveHeight - low - 1, false};
}

Picture Octave(int marked) {
    Picture p(kOctaveWidth, kOctaveHeight);
    Fill(p, PAPER);
    for (int pc = 0; pc < 12; ++pc) {
        const KeyRows k = RowsOf(pc);
        if (k.black) continue;
        if (pc == marked) Box(p, 0, k.top, kOctaveWidth - 2, k.bottom, MARK);
        Box(p, 0, k.bottom, kOctaveWidth - 1, k.bottom);  // the line under each white key
    }
    for (int pc = 0; pc < 12; ++pc) {
        const KeyRows k = RowsOf(pc);
        if (!k.black) continue;
        Box(p, 0, k.top, kBlackWidth - 1, k.bottom);
        if (pc == marked) Box(p, 1, k.top + 1, kBlackWidth - 2, k.bottom - 1, MARK);
    }
    Box(p, kOctaveWidth - 1, 0, kOctaveWidth - 1, kOctaveHeight - 1);  // the strip's edge
    return p;
}

std::vector<Made> Keys() {
    std::vector<Made> out;
    out.push_back({"bitmaps", 20011, Octave(-1)});
    for (int pc = 0; pc < 12; ++pc) out.push_back({"bitmaps", 20200 + pc, Octave(pc)});
    return out;
}

// Clefs: drawn with their top at 8 rows above the staff's top line, which lies at row 8.
std::vector<Made> Clefs(GlyphFont& font) {
    std::vector<Made> out;
    const auto clef = [&](int id, const char* glyph, int height, double lineRow) {
        Picture p(24, height);
        Fill(p, PAPER);
        Placement at;
        at.mode = Placement::Anchored;
        at.left = 0, at.top = 0, at.right = 23, at.bottom = height;
        at.originX = 2, at.originY = lineRow, at.scale = kStaffScale;
        font.Draw(glyph, at, p);
        out.push_back({"bitmaps", id, std::move(p)});
    };
    clef(20004, "clefs.G", 62, 8 + 27);  // on the G line, the second from the bottom
    clef(20005, "clefs.F", 40, 8 + 9);   // on the F line, the second from the top
    return out;
}

std::vector<Made> Markers() {
    std::vector<Made> out;
    {  // 20109: the start of the play extents, a flag whose right edge is the time
        Picture p(8, 9);
        Fill(p, PAPER);
        Polygon(p, {{0, 0}, {8, 0}, {8, 9}});
        Box(p, 7, 0, 7, 8);
        out.push_back({"bitmaps", 20109, std::move(p)});
    }
    {  // 20110: the end, a flag whose left edge is the time
        Picture p(8, 9);
        Fill(p, PAPER);
        Polygon(p, {{0, 0}, {8, 0}, {0, 9}});
        Box(p, 0, 0, 0, 8);
        out.push_back({"bitmaps", 20110, std::move(p)});
    }
    {  // 25000: the selection's pattern, every other pixel
        Picture p(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) p.At(x, y) = (x + y) % 2 ? INK : PAPER;
        out.push_back({"bitmaps", 25000, std::move(p)});
    }
    return out;
}

void Magnifier(Picture& p, bool plus) {
    Ring(p, 8, 8, 6, 4.4);
    Box(p, 5, 7, 11, 8);
    if (plus) Box(p, 7, 5, 8, 10);
    for (int t = 0; t < 3; ++t) Line(p, 12 + t, 11, 17 + t, 16);
}

std::vector<Made> Buttons() {
    std::vector<Made> out;
    const int S = 20;
    const auto add = [&](int id, Picture p) { out.push_back({"bitmaps", id, std::move(p)}); };
    {  // 20009 zoom in, 20010 zoom out
        Picture in = Face(S, S), outPicture = Face(S, S);
        Magnifier(in, true);
        Magnifier(outPicture, false);
        add(20009, std::move(in));
        add(20010, std::move(outPicture));
    }
    {  // 20012 select: the arrow
        Picture p = Face(S, S);
        Polygon(p, {{5, 2}, {5, 16}, {8.5, 12.5}, {11, 18}, {13, 17}, {10.5, 11.5}, {15, 11.5}});
        add(20012, std::move(p));
    }
    {  // 20013 draw: a pencil down to the left
        Picture p = Face(S, S);
        Polygon(p, {{14, 2}, {18, 6}, {7, 17}, {3, 13}});
        Polygon(p, {{14.5, 4}, {16, 5.5}, {7, 14.5}, {5.5, 13}}, PAPER);
        Polygon(p, {{3, 13}, {7, 17}, {2, 18}});
        add(20013, std::move(p));
    }
    {  // 20014 erase: a block with a wiped trail
        Picture p = Face(S, S);
        Polygon(p, {{9, 3}, {17, 3}, {11, 14}, {3, 14}});
        Polygon(p, {{10, 4.5}, {15.4, 4.5}, {11.6, 11}, {6, 11}}, PAPER);
        Box(p, 2, 16, 17, 16);
        add(20014, std::move(p));
    }
    return out;
}

Made Icon() {
    Picture p(32, 32);
    Fill(p, FACE);
    Box(p, 1, 2, 30, 29, PAPER);
    Outline(p, 1, 2, 30, 29);
    // Keys at the left, bar lines, and notes of several lengths.
    for (int y = 5; y < 28; y += 4) Box(p, 2, y, 7, y + 1);
    Box(p, 8, 2, 8, 29);
    Box(p, 19, 3, 19, 28, FACE);
    Box(p, 10, 6, 16, 8);
    Box(p, 14, 11, 24, 13);
    Box(p, 21, 16, 28, 18);
    Box(p, 11, 21, 18, 23);
    return {"icons", 103, std::move(p)};
}

bool Write(const std::string& path, const Picture& picture) {
    return WritePngPixels(
        path, picture.width, picture.height, false, [&](int x, int y, unsigned char* out) {
            const unsigned char ink = picture.ink[static_cast<size_t>(y * picture.width + x)];
            out[0] = ink == INK ? 0 : ink == FACE ? 192 : ink == MARK ? 160 : 255;
        });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FONT.otf RESOURCES_DIR [PREVIEW_DIR]\n", argv[0]);
        return 2;
    }
    GlyphFont font(argv[1]);
    if (!font.Ok()) return 1;
    const std::string out = argv[2];
    const std::string preview = argc > 3 ? argv[3] : "";
    std::vector<Made> made = Keys();
    for (Made& m : Clefs(font)) made.push_back(std::move(m));
    for (Made& m : Markers()) made.push_back(std::move(m));
    for (Made& m : Buttons()) made.push_back(std::move(m));
    made.push_back(Icon());
    int failures = 0;
    for (const Made& m : made) {
        const std::string name = std::to_string(m.id) + ".png";
        bool ok = Write(out + "/" + m.folder + "/" + name, m.picture);
        if (ok && !preview.empty()) ok = Write(preview + "/" + name, Enlarged(m.picture, 3));
        if (!ok) ++failures;
    }
    return failures == 0 ? 0 : 1;
}
