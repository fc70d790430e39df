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

}  // namespace vell::notation
