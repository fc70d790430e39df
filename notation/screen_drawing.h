// Laying out and drawing one screen of a score. The staff view owns the window and the
// device; it calls DrawScreen from its paint and redraws its selection markers after it.
#pragma once

#include "notation/drawing.h"
#include "notation/score.h"
#include "notation/staff_geometry.h"

namespace vell::notation {

// Width given to a bar index at which no stave has a bar.
constexpr int MISSING_BAR_WIDTH = 33;

// Draws the bars of `score` from bar index `firstBar` (-1: from the start, with the stave
// names at the left) into a `width` x `height` window on `device`. Formats the staves as
// far as it draws, fills each bar node's widths and each drawn item's x, sets
// `score->barsDrawn` and the laid-out flag, and answers the number of bars drawn.
int DrawScreen(Score* score, DrawingPrimitives* device, int firstBar, int width, int height);

// The pieces of a screen, for drawings laid out otherwise (pages). The width of bar node
// `node`, number `bar`, as a `windowWidth` window draws it (formatting the staves that far).
int BarNodeWidth(Score* score, ListNode* node, int bar, int windowWidth);
// Draws the stave names as a screen from the start does; answers the x the bars start at.
int StartStaveNames(Score* score, DrawingPrimitives* device);
// Draws bars from `firstBar` at `x` while x < rightEdge (and up to `lastBar` unless it is
// -1), with their connecting lines, then the indications, open ones ending at the right
// edge; answers the number drawn.
int DrawBars(Score* score, DrawingPrimitives* device, int firstBar, int x, int rightEdge,
             int windowWidth, int lastBar);

}  // namespace vell::notation
