// Makes the pictures of the editor's buttons (toolbar 24x24, palette 52x52, 52x20 and
// 52x60, bar navigator 40x24), the program icon and the staff view's two cursors.
//   button_pictures MUSIC_FONT.otf TEXT_FONT.ttf ITALIC_FONT.ttf RESOURCES_DIR [PREVIEW_DIR]
// Writes RESOURCES_DIR/bitmaps/<id>.png, icons/2000.png and cursors/<id>.png with their
// .hotspot files. PREVIEW_DIR gets every picture again at three times the size.
// The committed pictures come from emmentaler-20.otf, LiberationSans-Bold.ttf and
// LiberationSerif-BoldItalic.ttf.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tools/glyphs/glyph_render.h"
#include "tools/glyphs/picture_drawing.h"

namespace {

using namespace picture_drawing;

// ---- music --------------------------------------------------------------------------

struct Music {
    GlyphFont& font;
    double space;  // pixels per staff space

    double Scale() const { return 4 * space; }  // the font's em is four staff spaces

    // The glyph with its origin at (x, y), at this size unless it would leave the picture.
    void Glyph(Picture& p, const char* name, double x, double y) {
        Placement at;
        at.mode = Placement::Anchored;
        at.right = p.width, at.bottom = p.height;
        at.originX = x, at.originY = y, at.scale = Scale();
        font.Draw(name, at, p);
    }
    double Width(const char* name) {
        double x0, y0, x1, y1;
        return font.Box(name, &x0, &y0, &x1, &y1) ? (x1 - x0) * Scale() : 0;
    }
    // A note with its head's left edge at x and its centre on y, stem up `stem` spaces.
    void Note(Picture& p, const char* head, double x, double y, double stem, const char* flag) {
        Glyph(p, head, x, y);
        if (stem <= 0) return;
        const int right = static_cast<int>(std::lround(x + Width(head))) - 1;
        const int top = static_cast<int>(std::lround(y - stem * space));
        const int thickness = space >= 8 ? 2 : 1;
        Box(p, right - thickness + 1, top, right, static_cast<int>(y) - 1);
        if (flag) Glyph(p, flag, right - thickness + 1, top);
    }
    void Staff(Picture& p, int x0, int x1, int top, int lines) {
        for (int i = 0; i < lines; ++i) {
            const int y = static_cast<int>(std::lround(top + i * space));
            Box(p, x0, y, x1, y);
        }
    }
};

// ---- the pictures -------------------------------------------------------------------

struct Made {
    std::string folder;  // bitmaps, icons or cursors
    int id;
    Picture picture;
    bool cursor = false;
    int hotX = 0, hotY = 0;
};

std::vector<Made> Toolbar(Music& music, GlyphFont& text, GlyphFont& italic) {
    std::vector<Made> out;
    auto add = [&](int id, Picture p) { out.push_back({"bitmaps", id, std::move(p)}); };
    const int S = 24;

    {
        const int ids[] = {3000, 3001, 3002, 3003, 3004, 3005, 3006};
        std::vector<Picture> files = FileAndEditPictures();
        for (std::size_t i = 0; i < files.size(); ++i) add(ids[i], std::move(files[i]));
    }

    const double small = music.space;
    music.space = 4;
    // Three heads a third apart on one stem.
    auto chord = [&](Picture& p, double x) {
        for (double y : {20.0, 13.0, 6.0}) music.Note(p, "noteheads.s2", x, y, 0, nullptr);
        const int right = static_cast<int>(std::lround(x + music.Width("noteheads.s2"))) - 1;
        Box(p, right, 1, right, 18);
    };
    music.space = 5;
    {  // 3007 Chord
        Picture p = Face(S, S);
        chord(p, 7);
        add(3007, std::move(p));
    }
    {  // 3008 Edit Chord: the chord and a pencil
        Picture p = Face(S, S);
        chord(p, 2);
        Polygon(p, {{19, 3}, {22, 6}, {15, 13}, {12, 10}});
        Polygon(p, {{12, 10}, {15, 13}, {11, 14}});
        add(3008, std::move(p));
    }
    music.space = 4;
    // Two or three quavers joined by a beam, the beam from (x0, top) to (x1, top).
    auto beamed = [&](Picture& p, const std::vector<double>& xs, int top, bool broken) {
        for (double x : xs) {
            music.Note(p, "noteheads.s2", x, 19, 0, nullptr);
            const int right = static_cast<int>(std::lround(x + music.Width("noteheads.s2"))) - 1;
            Box(p, right, top, right, 18);
        }
        const int first =
            static_cast<int>(std::lround(xs.front() + music.Width("noteheads.s2"))) - 1;
        const int last = static_cast<int>(std::lround(xs.back() + music.Width("noteheads.s2"))) - 1;
        if (broken) {
            const int middle = (first + last) / 2;
            Box(p, first, top, middle - 2, top + 2);
            Box(p, middle + 2, top, last, top + 2);
        } else {
            Box(p, first, top, last, top + 2);
        }
    };
    {  // 3009 Beam
        Picture p = Face(S, S);
        beamed(p, {4, 14}, 6, false);
        add(3009, std::move(p));
    }
    {  // 3010 Break Group: the beam cut
        Picture p = Face(S, S);
        beamed(p, {4, 14}, 6, true);
        add(3010, std::move(p));
    }
    {  // 3135 Tuplet: three beamed notes under a 3
        Picture p = Face(S, S);
        beamed(p, {2, 9, 16}, 9, false);
        Placement at;
        at.left = 9, at.top = 1, at.right = 15, at.bottom = 8, at.threshold = 0.4;
        text.Draw("three", at, p);
        add(3135, std::move(p));
    }
    {  // 3136 Slur: an arc over two notes
        Picture p = Face(S, S);
        music.Note(p, "noteheads.s2", 3, 18, 2.5, nullptr);
        music.Note(p, "noteheads.s2", 14, 15, 2.5, nullptr);
        Curve(
            p,
            [](double t) {
                return Point{4 + 16 * t, 8 - 6 * std::sin(t * M_PI) + 2 * (1 - t)};
            },
            1.5);
        add(3136, std::move(p));
    }
    {  // 3011 Crescendo and 3012 Decrescendo: hairpins
        Picture p = Face(S, S);
        Line(p, 3, 12, 20, 6);
        Line(p, 3, 12, 20, 18);
        Line(p, 3, 11, 20, 5);
        Line(p, 3, 13, 20, 19);
        add(3011, std::move(p));
        Picture q = Face(S, S);
        Line(q, 3, 6, 20, 12);
        Line(q, 3, 18, 20, 12);
        Line(q, 3, 5, 20, 11);
        Line(q, 3, 19, 20, 13);
        add(3012, std::move(q));
    }
    // Texts above and below a piece of staff.
    auto textButton = [&](int id, GlyphFont& face, bool above, double size) {
        Picture p = Face(S, S);
        const int staffTop = above ? 15 : 4;
        for (int i = 0; i < 3; ++i) Box(p, 2, staffTop + 3 * i, 21, staffTop + 3 * i);
        Placement at;
        at.mode = Placement::Fit;
        const double half = size / 2;
        at.left = 12 - half, at.right = 12 + half, at.threshold = 0.45;
        at.top = above ? 13 - size : 12;
        at.bottom = above ? 13 : 12 + size;
        face.Draw("T", at, p);
        add(id, std::move(p));
    };
    textButton(3130, text, true, 9);
    textButton(3131, text, true, 12);
    textButton(3132, text, false, 9);
    textButton(3133, italic, false, 9);
    music.space = small;
    return out;
}

std::vector<Made> Palette(Music& music) {
    std::vector<Made> out;
    auto add = [&](int id, Picture p) { out.push_back({"bitmaps", id, std::move(p)}); };
    const double s = music.space;
    // Duration types 0 (hemidemisemiquaver) to 6 (semibreve).
    const char* flags[] = {"flags.u6", "flags.u5", "flags.u4", "flags.u3",
                           nullptr,    nullptr,    nullptr};
    const char* heads[] = {"noteheads.s2", "noteheads.s2", "noteheads.s2", "noteheads.s2",
                           "noteheads.s2", "noteheads.s1", "noteheads.s0"};
    const double stems[] = {4.5, 4, 3.5, 3.5, 3.5, 3.5, 0};
    const char* rests[] = {"rests.6", "rests.5",  "rests.4", "rests.3",
                           "rests.2", "rests.1o", "rests.0o"};
    for (int type = 0; type < 7; ++type) {
        Picture chord = Face(52, 52);
        const double headWidth = music.Width(heads[type]);
        const double flagWidth = flags[type] ? music.Width(flags[type]) : 0;
        const double x = std::round((52 - headWidth - flagWidth) / 2);
        const double y = type == 6 ? 26 : 26 + std::round(stems[type] * s / 2);
        music.Note(chord, heads[type], x, y, stems[type], flags[type]);
        add(3100 + type, std::move(chord));

        // Rests at the notes' size, centred.
        Picture rest = Face(52, 52);
        double x0, y0, x1, y1;
        if (music.font.Box(rests[type], &x0, &y0, &x1, &y1)) {
            const double w = (x1 - x0) * music.Scale(), h = (y1 - y0) * music.Scale();
            Placement at;
            at.mode = Placement::Stretch;
            at.left = std::round((52 - w) / 2), at.top = std::round((52 - h) / 2);
            at.right = at.left + w, at.bottom = at.top + h;
            music.font.Draw(rests[type], at, rest);
        }
        add(3107 + type, std::move(rest));
    }
    // Clefs on a five-line staff: treble, alto, tenor, bass (ids 3114-3117).
    struct ClefPicture {
        int id;
        const char* glyph;
        int line;  // the staff line the clef's origin sits on, 0 the top line
    };
    const ClefPicture clefs[] = {
        {3114, "clefs.G", 3}, {3115, "clefs.C", 2}, {3116, "clefs.C", 1}, {3117, "clefs.F", 1}};
    const double clefSpace = 7;
    for (const ClefPicture& c : clefs) {
        Picture p = Face(52, 60);
        Music staff{music.font, clefSpace};
        const int top = 16;
        staff.Staff(p, 3, 48, top, 5);
        staff.Glyph(p, c.glyph, 8, top + c.line * clefSpace);
        add(c.id, std::move(p));
    }
    // Modifiers: sharp, flat, natural, dot (ids 3118-3121).
    Music modifier{music.font, 6};
    const char* accidentals[] = {"accidentals.sharp", "accidentals.flat", "accidentals.natural"};
    for (int i = 0; i < 3; ++i) {
        Picture p = Face(52, 20);
        Placement at;
        at.left = 17, at.top = 1, at.right = 35, at.bottom = 19, at.threshold = 0.35;
        music.font.Draw(accidentals[i], at, p);
        add(3118 + i, std::move(p));
    }
    {
        Picture p = Face(52, 20);
        modifier.Glyph(p, "noteheads.s2", 17, 10);
        Ring(p, 32, 9, 2.2, 0);
        add(3121, std::move(p));
    }
    return out;
}

std::vector<Made> Navigator() {
    std::vector<Made> out;
    auto add = [&](int id, Picture p) { out.push_back({"bitmaps", id, std::move(p)}); };
    // Triangles pointing left or right, with a bar at the far end for a page step.
    auto arrows = [&](int id, bool forward, int count) {
        Picture p = Face(40, 24);
        const double w = 9, h = 12;
        const double total = count * w + 3;
        double x = (40 - total) / 2;
        if (!forward) {
            Box(p, static_cast<int>(x), 6, static_cast<int>(x) + 1, 17);
            x += 3;
        }
        for (int i = 0; i < count; ++i, x += w) {
            if (forward)
                Polygon(p, {{x, 6}, {x + w, 12}, {x, 18}});
            else
                Polygon(p, {{x + w, 6}, {x, 12}, {x + w, 18}});
        }
        if (forward) Box(p, static_cast<int>(x) + 1, 6, static_cast<int>(x) + 2, 17);
        (void)h;
        add(id, std::move(p));
    };
    arrows(2026, false, 2);  // a page back
    arrows(2037, false, 1);  // a bar back
    arrows(2012, true, 1);   // a bar forward
    arrows(2011, true, 2);   // a page forward
    return out;
}

// The arrow buttons of the editor's dialogs and the menu's check-mark pictures.
std::vector<Made> DialogsAndMenus(Music& music, GlyphFont& text, GlyphFont& italic) {
    std::vector<Made> out;
    auto add = [&](int id, Picture p) { out.push_back({"bitmaps", id, std::move(p)}); };
    // Triangles 24 x 16: up (2039), down (2010), right (2027), left (3134).
    auto arrow = [&](int id, std::vector<Point> corners) {
        Picture p = Face(24, 16);
        Polygon(p, corners);
        add(id, std::move(p));
    };
    arrow(2039, {{6, 12}, {12, 4}, {18, 12}});
    arrow(2010, {{6, 4}, {12, 12}, {18, 4}});
    arrow(2027, {{8, 2}, {16, 8}, {8, 14}});
    arrow(3134, {{16, 2}, {8, 8}, {16, 14}});
    // Text kinds, 16 x 16: a T above or below three staff lines (2049-2052).
    auto textMark = [&](int id, GlyphFont& face, bool above, double size) {
        Picture p(16, 16);
        Fill(p, PAPER);
        const int staffTop = above ? 11 : 2;
        for (int i = 0; i < 3; ++i) Box(p, 1, staffTop + 2 * i, 14, staffTop + 2 * i);
        Placement at;
        const double half = size / 2;
        at.left = 8 - half, at.right = 8 + half, at.threshold = 0.45;
        at.top = above ? 10 - size : 8;
        at.bottom = above ? 10 : 8 + size;
        face.Draw("T", at, p);
        add(id, std::move(p));
    };
    textMark(2049, text, true, 7);
    textMark(2050, text, true, 9);
    textMark(2051, text, false, 7);
    textMark(2052, italic, false, 7);
    // Marks, 16 x 16, in the order of the Mark menu's pictures (3122-3129).
    struct MarkPicture {
        int id;
        std::vector<const char*> glyphs;
    };
    const MarkPicture marks[] = {
        {3122, {"scripts.sforzato"}}, {3123, {"scripts.umarcato"}}, {3124, {"r", "f"}},
        {3125, {"scripts.trill"}},    {3126, {"scripts.turn"}},     {3127, {"scripts.ufermata"}},
        {3128, {"dots.dot"}},         {3129, {"scripts.tenuto"}},
    };
    for (const MarkPicture& m : marks) {
        Picture p(16, 16);
        Fill(p, PAPER);
        const double width = 14.0 / static_cast<double>(m.glyphs.size());
        for (std::size_t i = 0; i < m.glyphs.size(); ++i) {
            Placement at;
            at.left = 1 + width * static_cast<double>(i), at.right = at.left + width;
            at.top = 3, at.bottom = 13, at.threshold = 0.4;
            music.font.Draw(m.glyphs[i], at, p);
        }
        add(m.id, std::move(p));
    }
    return out;
}

std::vector<Made> IconAndCursors(Music& music) {
    std::vector<Made> out;
    {  // 2000: a treble clef and a quaver on a staff
        Picture p(32, 32);
        Fill(p, PAPER);
        Outline(p, 0, 0, 31, 31);
        Music icon{music.font, 4};
        icon.Staff(p, 2, 29, 8, 5);
        icon.Glyph(p, "clefs.G", 3, 8 + 3 * 4);
        icon.Note(p, "noteheads.s2", 18, 8 + 3 * 4, 3.5, "flags.u3");
        out.push_back({"icons", 2000, std::move(p)});
    }
    // Cursors: 0 clear, 1 black, 2 white.
    {  // 5000: the ordinary arrow
        Picture p(32, 32);
        const std::vector<Point> arrow = {{0, 0},   {0, 17}, {4, 13}, {7, 20},
                                          {10, 19}, {7, 12}, {12, 12}};
        Polygon(p,
                {{-1, -2}, {-1, 19.5}, {4, 15}, {6.5, 21.5}, {11.5, 20}, {9, 13.5}, {14.5, 13.5}},
                2);
        Polygon(p, arrow, 1);
        out.push_back({"cursors", 5000, std::move(p), true, 0, 0});
    }
    {  // 5001: insert mode, a cross with a note head beside it
        Picture p(32, 32);
        Box(p, 14, 3, 18, 29, 2);
        Box(p, 3, 14, 29, 18, 2);
        Box(p, 15, 4, 17, 28, 1);
        Box(p, 4, 15, 28, 17, 1);
        Box(p, 14, 14, 18, 18, 2);
        Put(p, 16, 16, 1);
        Music cursor{music.font, 6};
        Picture head(32, 32);
        cursor.Glyph(head, "noteheads.s2", 20, 6);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (head.At(x, y))
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            if (p.Inside(x + dx, y + dy) && p.At(x + dx, y + dy) == 0)
                                p.At(x + dx, y + dy) = 2;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (head.At(x, y)) p.At(x, y) = 1;
        out.push_back({"cursors", 5001, std::move(p), true, 16, 16});
    }
    return out;
}

// ---- files --------------------------------------------------------------------------

// Button pictures as grey levels (paper white, the face light grey); cursors with alpha.

bool WriteHotSpot(const std::string& path, int x, int y) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return false;
    std::fprintf(file, "%d %d\n", x, y);
    return std::fclose(file) == 0;
}

// The pictures enlarged n times on a white ground, in rows, to judge them together.
Picture ContactSheet(const std::vector<Made>& made, int n, int maxWidth) {
    int width = 0, height = 4, x = 4, rowHeight = 0;
    std::vector<std::pair<int, int>> at;
    for (const Made& m : made) {
        const int w = m.picture.width * n, h = m.picture.height * n;
        if (x + w + 4 > maxWidth) x = 4, height += rowHeight + 4, rowHeight = 0;
        at.push_back({x, height});
        x += w + 4;
        width = std::max(width, x);
        rowHeight = std::max(rowHeight, h);
    }
    Picture sheet(width, height + rowHeight + 4);
    for (size_t i = 0; i < made.size(); ++i) {
        const Picture big = Enlarged(made[i].picture, n);
        for (int y = 0; y < big.height; ++y)
            for (int x2 = 0; x2 < big.width; ++x2) {
                unsigned char ink = big.ink[static_cast<size_t>(y * big.width + x2)];
                if (made[i].cursor) ink = ink == 1 ? INK : ink == 2 ? PAPER : FACE;
                sheet.At(at[i].first + x2, at[i].second + y) = ink;
            }
    }
    return sheet;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(
            stderr,
            "usage: %s MUSIC_FONT.otf TEXT_FONT.ttf ITALIC_FONT.ttf RESOURCES_DIR [PREVIEW_DIR]\n",
            argv[0]);
        return 2;
    }
    GlyphFont musicFont(argv[1]);
    GlyphFont textFont(argv[2]);
    GlyphFont italicFont(argv[3]);
    if (!musicFont.Ok() || !textFont.Ok() || !italicFont.Ok()) return 1;
    const std::string out = argv[4];
    const std::string preview = argc > 5 ? argv[5] : "";

    Music music{musicFont, 8};
    std::vector<Made> made = Toolbar(music, textFont, italicFont);
    for (auto* group : {&Palette, &IconAndCursors}) {
        std::vector<Made> more = (*group)(music);
        for (Made& m : more) made.push_back(std::move(m));
    }
    for (Made& m : Navigator()) made.push_back(std::move(m));
    for (Made& m : DialogsAndMenus(music, textFont, italicFont)) made.push_back(std::move(m));

    int failures = 0;
    for (const Made& m : made) {
        const std::string name = std::to_string(m.id);
        const std::string path = out + "/" + m.folder + "/" + name + ".png";
        bool ok = WritePicture(path, m.picture, m.cursor);
        if (ok && m.cursor)
            ok = WriteHotSpot(out + "/" + m.folder + "/" + name + ".hotspot", m.hotX, m.hotY);
        if (ok && !preview.empty())
            ok = WritePicture(preview + "/" + name + ".png", Enlarged(m.picture, 3), m.cursor);
        if (!ok) ++failures;
    }
    if (!preview.empty()) {
        if (!WritePicture(preview + "/sheet1.png", ContactSheet(made, 1, 700), false)) ++failures;
        if (!WritePicture(preview + "/sheet3.png", ContactSheet(made, 3, 1400), false)) ++failures;
    }
    return failures == 0 ? 0 : 1;
}
