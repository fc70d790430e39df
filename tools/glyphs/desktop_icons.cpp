// Makes the sequencer's desktop icon: a piano roll, keys at the left and notes as bars.
//   desktop_icons OUT_DIR   (writes OUT_DIR/vellseq.png)
// The editor's desktop icon is its program icon 2000, made by button_pictures.
#include <cstdio>
#include <string>

#include "tools/glyphs/glyph_render.h"

namespace {

void FillBox(Picture& p, int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) p.Set(x, y);
}

void Outline(Picture& p, int x0, int y0, int x1, int y1) {
    for (int x = x0; x <= x1; ++x) p.Set(x, y0), p.Set(x, y1);
    for (int y = y0; y <= y1; ++y) p.Set(x0, y), p.Set(x1, y);
}

Picture PianoRoll() {
    Picture p(32, 32);
    Outline(p, 0, 0, 31, 31);
    // The keyboard: a white strip split into keys, black keys reaching halfway in.
    Outline(p, 2, 2, 9, 29);
    for (int y = 2; y <= 29; y += 4)
        for (int x = 2; x <= 9; ++x) p.Set(x, y);
    for (int y : {5, 9, 17, 21, 25}) FillBox(p, 2, y - 1, 6, y);
    Outline(p, 9, 2, 29, 29);
    // Notes: bars two rows high, at pitches and lengths of a short phrase.
    struct Bar {
        int row, start, length;
    };
    const Bar notes[] = {{24, 12, 5}, {20, 17, 3}, {16, 21, 3}, {12, 24, 4},
                         {20, 12, 3}, {8, 19, 8},  {26, 24, 4}};
    for (const Bar& n : notes) FillBox(p, n.start, n.row, n.start + n.length - 1, n.row + 1);
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string path = std::string(argv[1]) + "/vellseq.png";
    if (!WritePng(path, PianoRoll())) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
        return 1;
    }
    return 0;
}
