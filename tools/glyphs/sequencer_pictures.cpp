// Makes the pictures of the sequencer's toolbar buttons (transport 36x36, Play 72x36; file,
// edit and view buttons 24x24) and the icons of the track list and the event list.
//   sequencer_pictures RESOURCES_DIR [PREVIEW_DIR]
// Writes RESOURCES_DIR/bitmaps/<id>.png, icons/101.png and icons/102.png; PREVIEW_DIR gets every
// picture again at three times the size.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/glyphs/glyph_render.h"
#include "tools/glyphs/picture_drawing.h"

namespace {

using namespace picture_drawing;

struct Made {
    std::string folder;
    int id;
    Picture picture;
};

// A triangle pointing right (or left) with its box at (x, y), w x h.
void Arrow(Picture& p, double x, double y, double w, double h, bool right) {
    if (right)
        Polygon(p, {{x, y}, {x + w, y + h / 2}, {x, y + h}});
    else
        Polygon(p, {{x + w, y}, {x, y + h / 2}, {x + w, y + h}});
}

std::vector<Made> Transport() {
    std::vector<Made> out;
    const auto add = [&](int id, Picture p) { out.push_back({"bitmaps", id, std::move(p)}); };
    const int S = 36;
    {  // 20000 Play: one wide arrow
        Picture p = Face(2 * S, S);
        Arrow(p, 28, 8, 18, 20, true);
        add(20000, std::move(p));
    }
    {  // 20002 Stop: a square
        Picture p = Face(S, S);
        Box(p, 11, 11, 24, 24);
        add(20002, std::move(p));
    }
    {  // 20003 Fast forward: two arrows to the right
        Picture p = Face(S, S);
        Arrow(p, 7, 11, 11, 14, true);
        Arrow(p, 18, 11, 11, 14, true);
        add(20003, std::move(p));
    }
    {  // 20006 Pause: two bars
        Picture p = Face(S, S);
        Box(p, 11, 10, 15, 25);
        Box(p, 20, 10, 24, 25);
        add(20006, std::move(p));
    }
    {  // 20007 Record: a disc
        Picture p = Face(S, S);
        Ring(p, 18, 18, 7.5, 0);
        add(20007, std::move(p));
    }
    {  // 20008 Rewind: two arrows to the left
        Picture p = Face(S, S);
        Arrow(p, 7, 11, 11, 14, false);
        Arrow(p, 18, 11, 11, 14, false);
        add(20008, std::move(p));
    }
    {  // 20111 Loop: a ring with an arrow head on it
        Picture p = Face(S, S);
        Ring(p, 18, 18, 9, 6.5);
        Box(p, 19, 7, 24, 12, FACE);
        Polygon(p, {{19, 4}, {26, 9.5}, {19, 15}});
        add(20111, std::move(p));
    }
    return out;
}

std::vector<Made> FileEditAndViews() {
    std::vector<Made> out;
    const auto add = [&](int id, Picture p) { out.push_back({"bitmaps", id, std::move(p)}); };
    std::vector<Picture> files = FileAndEditPictures();
    for (std::size_t i = 0; i < files.size(); ++i)
        add(20100 + static_cast<int>(i), std::move(files[i]));
    const int S = 24;
    {  // 20107 Piano roll: keys at the left, notes as bars on a grid
        Picture p = Face(S, S);
        Box(p, 2, 3, 21, 20, PAPER);
        Outline(p, 2, 3, 21, 20);
        for (int y = 5; y < 20; y += 3) Box(p, 3, y, 6, y + 1);
        Box(p, 7, 3, 7, 20);
        Box(p, 9, 6, 13, 7);
        Box(p, 12, 12, 19, 13);
        Box(p, 15, 9, 18, 10);
        Box(p, 9, 16, 15, 17);
        add(20107, std::move(p));
    }
    {  // 20108 Event list: a page of lines with a column of times
        Picture p = Face(S, S);
        Page(p, 4, 3, 16, 18);
        for (int y = 7; y < 19; y += 3) {
            Box(p, 6, y, 8, y);
            Box(p, 10, y, 16, y);
        }
        add(20108, std::move(p));
    }
    return out;
}

Made TrackListIcon() {
    Picture p(32, 32);
    Fill(p, FACE);
    Box(p, 2, 3, 29, 28, PAPER);
    Outline(p, 2, 3, 29, 28);
    Box(p, 2, 3, 29, 7);
    for (int row = 0; row < 5; ++row) {
        const int y = 10 + row * 4;
        Box(p, 5, y, 9, y + 1);
        Box(p, 12, y, 12 + 6 + (row * 5) % 11, y + 1);
    }
    return {"icons", 101, std::move(p)};
}

// An event list: a window of text lines, each a short time and a longer event.
Made EventListIcon() {
    Picture p(32, 32);
    Fill(p, FACE);
    Box(p, 2, 3, 29, 28, PAPER);
    Outline(p, 2, 3, 29, 28);
    Box(p, 2, 3, 29, 7);
    for (int row = 0; row < 6; ++row) {
        const int y = 10 + row * 3;
        Box(p, 5, y, 8, y);
        Box(p, 11, y, 11 + 8 + (row * 7) % 9, y);
    }
    return {"icons", 102, std::move(p)};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s RESOURCES_DIR [PREVIEW_DIR]\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    const std::string preview = argc > 2 ? argv[2] : "";
    std::vector<Made> made = Transport();
    for (Made& m : FileEditAndViews()) made.push_back(std::move(m));
    made.push_back(TrackListIcon());
    made.push_back(EventListIcon());
    int failures = 0;
    for (const Made& m : made) {
        const std::string name = std::to_string(m.id) + ".png";
        bool ok = WritePicture(out + "/" + m.folder + "/" + name, m.picture, false);
        if (ok && !preview.empty())
            ok = WritePicture(preview + "/" + name, Enlarged(m.picture, 3), false);
        if (!ok) ++failures;
    }
    return failures == 0 ? 0 : 1;
}
