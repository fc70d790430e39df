// Where the engraving font's glyphs lie in each notation picture, so that paper can draw
// the outlines in the pictures' place. The table is made with the pictures
// (tools/glyphs); the font is LilyPond's Emmentaler, found where Debian installs it.
#pragma once

#include <string>

namespace vell::score_drawing {

// One glyph of a picture: pixel x = xScale * x + xOffset, pixel y = yOffset - yScale * y,
// from the glyph's ems (x right, y up).
struct NotationOutlinePart {
    int id;
    const char* glyph;
    double xScale;
    double xOffset;
    double yScale;
    double yOffset;
};

extern const NotationOutlinePart NOTATION_OUTLINE_PARTS[];
extern const int NOTATION_OUTLINE_PART_COUNT;

// The font file the pictures were made from, or "" when it is not installed.
std::string NotationFontFile();

}  // namespace vell::score_drawing
