// Laying out and drawing one screen of a score. The staff view owns the window and the
// device; it calls DrawScreen from its paint and redraws its selection markers after it.
#pragma once

#include "notation/drawing.h"
#include "notation/score.h"

namespace vell::notation {

// Staff geometry: stave k's top line, and the five lines 9 pixels apart below it.
constexpr int STAVE_SPACING = 157;
constexpr int FIRST_STAFF_TOP = 80;
constexpr int STAFF_LINE_GAP = 9;
constexpr int STAFF_HEIGHT = 36;
// Width given to a bar index at which no stave has a bar.
constexpr int MISSING_BAR_WIDTH = 33;

inline int StaffTop(int stave) {
    return STAVE_SPACING * stave + FIRST_STAFF_TOP;
}

// Vertical offset of staff position p (pitch + clef drawing offset) from the staff top;
// a note head's top is at staff top + StaffPositionOffset(p) + 28.
inline int StaffPositionOffset(int p) {
    return (p < 0 ? 5 : 0) + (p / 2 == (p + 1) / 2 ? 4 : 0) - 9 * (p / 2);
}

// Draws the bars of `score` from bar index `firstBar` (-1: from the start, with the stave
// names at the left) into a `width` x `height` window on `device`. Formats the staves as
// far as it draws, fills each bar node's widths and each drawn item's x, sets
// `score->barsDrawn` and the laid-out flag, and answers the number of bars drawn.
int DrawScreen(Score* score, DrawingPrimitives* device, int firstBar, int width, int height);

}  // namespace vell::notation
