// Where things lie on the staff view's canvas: staves, bars, gaps between items and
// pitches under a point. Coordinates are canvas pixels with the vertical offset added.
#pragma once

#include "notation/drawing.h"
#include "notation/score.h"
#include "notation/staff_geometry.h"

namespace vell::editor {

// -1 in the strip above a stave; below the last band, the last stave.
int StaveAt(const notation::Score* score, int y);
// Display step under y (0 the bottom line, 8 the top line) for a clef index, before the
// clef's offset is taken away; the answer is the voice pitch.
int PitchAt(int y, int stave, int clefIndex);
// Top of the insertion caret for display step p on a stave.
int CaretTop(int stave, int step);

// Where the first shown bar begins: 0, or after the stave names when it is -1.
int BarsStartX(notation::Score* score, int firstShownBar, notation::DrawingPrimitives* device);

struct BarHit {
    int bar = -1;  // -1: none
    int x = 0;     // where it begins
    int width = 0;
};
BarHit BarAt(notation::Score* score, int x, int stave, int firstShownBar, int canvasWidth,
             notation::DrawingPrimitives* device);

struct GapHit {
    bool found = false;
    ListNode* after = nullptr;  // null: at the head of the stave
    int x = 0;                  // marker x
};
GapHit PositionAt(notation::Score* score, int x, int stave, int bar);

// The clef index in force in a stave's bar (treble when the bar has none).
int ClefIndexInBar(notation::Score* score, int stave, int bar);
// Drawing offset of a clef index (treble 0, tenor +1, alto -1, bass -2).
int ClefDisplayOffset(int clefIndex);

struct ScrollRange {
    int minimum;
    int maximum;
};
ScrollRange HorizontalRange(const notation::Score* score);
ScrollRange VerticalRange(const notation::Score* score, int canvasHeight);

}  // namespace vell::editor
