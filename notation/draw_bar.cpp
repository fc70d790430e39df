// Drawing a bar: bar lines, repeat dots, contents, staff lines and ties across bar lines.
#include <algorithm>

#include "notation/draw_context.h"
#include "notation/screen_drawing.h"

namespace vell::notation {

namespace {

// Shared by all drawing: Bar::Draw clears it, the Record functions fill it, and the ties are drawn
// from it at the end. One bar must be finished before another starts.
TieHooks tieHooks;

void DrawBarLine(DrawingPrimitives* device, int x, int staffTop) {
    device->Line(LINE_PLAIN, x, staffTop, x, staffTop + STAFF_HEIGHT);
}

void DrawRepeatDots(DrawingPrimitives* device, int x, int staffTop) {
    device->Blit(DotBitmap(), 0, 0, DOT_WIDTH, DOT_HEIGHT, x, staffTop + 10);
    device->Blit(DotBitmap(), 0, 0, DOT_WIDTH, DOT_HEIGHT, x, staffTop + 19);
}

// Answers where the contents may start.
int DrawStartLine(DrawingPrimitives* device, int style, int x, int staffTop) {
    // A plain start draws nothing and takes no room.
    if (style == BAR_PLAIN) return x;
    DrawBarLine(device, x + 1, staffTop);
    DrawBarLine(device, x + 2, staffTop);
    DrawBarLine(device, x + 5, staffTop);
    if (style != BAR_REPEAT) return x + 6;
    DrawRepeatDots(device, x + 6, staffTop);
    return x + 10;
}

// Answers the pixels the end line takes from the bar.
int DrawEndLine(DrawingPrimitives* device, int style, int e, int staffTop) {
    if (style == BAR_PLAIN) {
        DrawBarLine(device, e - 1, staffTop);
        return 3;
    }
    if (style == BAR_REPEAT) DrawRepeatDots(device, e - 9, staffTop);
    DrawBarLine(device, e - 1, staffTop);
    DrawBarLine(device, e - 2, staffTop);
    DrawBarLine(device, e - 5, staffTop);
    // A repeat needs 4 pixels more than a double line, for the dots at e - 9.
    return style == BAR_REPEAT ? 11 : 7;
}

// A tie from the bar line to a hook: straight, then a short bend toward the note.
void DrawTie(DrawingPrimitives* device, int from, int hookX, int staffTop, bool above,
             bool forward) {
    const int y = above ? staffTop - 28 : staffTop + 65;
    const int toward = above ? 1 : -1;
    // The bend covers the last 10 pixels, so it ends exactly on the hook from either side.
    const int bendStart = forward ? hookX + 10 : hookX - 10;
    device->Line(LINE_PLAIN, from, y, bendStart, y);
    DrawPoint curve[6];
    for (int i = 0; i < 6; ++i) {
        const int step = 2 * i;
        // For i from 0 to 5 the offsets are 0, 0, 0, 1, 2 and 4, so the curve steepens toward the
        // note.
        curve[i] = {forward ? bendStart - step : bendStart + step, y + toward * (4 * i * i) / 25};
    }
    device->Polyline(LINE_PLAIN, curve, 6);
}

}  // namespace

TieHooks& CurrentTieHooks() {
    return tieHooks;
}

void RecordTieBack(int x, bool above) {
    // The first tie back recorded in a bar wins, while for ties forward the last one does.
    if (tieHooks.back.present) return;
    tieHooks.back = TieHook{x, above, true};
}

void RecordTieForward(int x, bool above) {
    tieHooks.forward = TieHook{x, above, true};
}

std::int32_t Bar::Draw(DrawingPrimitives* device, int x, int staffTop, int clefOffset,
                       int givenWidth, BeamInfo*) {
    this->x = static_cast<std::int16_t>(x);
    // Cleared before the members draw, or a hook from the previous bar could be used.
    tieHooks = TieHooks{};
    const int e = x + givenWidth;
    int start = DrawStartLine(device, startStyle, x, staffTop);
    if (!first || ItemAt(first)->Kind() != ItemKind::Clef) start += 5;
    const int reserved = DrawEndLine(device, endStyle, e, staffTop);
    if (!layoutValid) InvalidateMemberLayouts(this);

    if (first) {
        const int contentX = start + 2;
        // At x 100 and width 200 with plain lines and no clef first, the contents start at 107 and
        // get 300 - 3 - 107 - 3 = 187. Very narrow bars still get 2.
        const int contentWidth = std::max(e - reserved - contentX - 3, 2);
        MemberDrawing how;
        DrawMembers(this, device, contentX, staffTop, clefOffset, contentWidth, how);
    }
    layoutValid = 1;

    for (int line = 0; line < 5; ++line) {
        const int y = staffTop + STAFF_LINE_GAP * line;
        device->Line(LINE_PLAIN, x, y, e - 1, y);
    }
    // A hook exists only if one was recorded while the contents were drawn, so the ties must come
    // after them.
    if (tiedBack && tieHooks.back.present)
        DrawTie(device, x, tieHooks.back.x, staffTop, tieHooks.back.above, false);
    if (tiedForward && tieHooks.forward.present)
        DrawTie(device, e, tieHooks.forward.x, staffTop, tieHooks.forward.above, true);
    return givenWidth;
}

}  // namespace vell::notation
