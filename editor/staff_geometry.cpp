/*
 * Turns canvas points into score places and back. A click is resolved in stages: StaveAt picks the
 * stave from y, BarAt the bar from x, and PositionAt the gap between items inside that bar, while
 * PitchAt reads the height within the stave. A first shown bar of -1 means the stave names stand
 * before bar 0. The functions that search report a miss through -1 or an unset found flag, which
 * callers must test before going on.
 */
#include "editor/staff_geometry.h"

#include <algorithm>
#include <cstring>

#include "editor/staff_view.h"
#include "notation/items.h"
#include "notation/tables.h"

namespace vell::editor {

using namespace vell::notation;
using namespace vell::winlib;

namespace {

constexpr int kStaveTopGap = 20;  // top of a band that belongs to no stave

}  // namespace

int StaveAt(const Score* score, int y) {
    if (y < 0 || y % STAVE_SPACING < kStaveTopGap) return -1;
    const int stave = y / STAVE_SPACING;
    // The upper bound keeps points below the last band on the last stave. With no staves the
    // answer is still 0, so callers need their own check against staveCount.
    return std::clamp(stave, 0, std::max(0, score->staveCount - 1));
}

int PitchAt(int y, int stave, int clefIndex) {
    int a = y - StaffTop(stave);
    int step;
    // Two steps take 9 pixels, alternately 5 and 4, and the rounding test adds the odd step. Below
    // the bottom line, an offset of 45 gives step -1, 46 gives -2 and 50 gives -3. The clamp at 73
    // stops at step -8.
    if (a >= 40) {
        a = std::min(a, 73);
        const int b = a - 41;
        const int e = b / 9;
        const int r = 2 * e + ((b + 4) / 9 != e ? 1 : 0);
        step = -1 - r;
    } else {
        // The same count going upwards: offsets 34 to 39 give step 0, 33 gives 1 and 2 gives 8.
        // The clamp at -76 stops at step 25.
        a = std::max(a, -76);
        const int b = 38 - a;
        const int e = b / 9;
        step = 2 * e + ((b + 4) / 9 != e ? 1 : 0);
    }
    return step - ClefDisplayOffset(clefIndex);
}

int CaretTop(int stave, int p) {
    return StaffTop(stave) + HeadTop(p);
}

int ClefDisplayOffset(int clefIndex) {
    const ClefInfo* info = ClefInfoFor(clefIndex);
    return info ? info->drawingOffset : 0;
}

int BarsStartX(Score* score, int firstShownBar, DrawingPrimitives* device) {
    if (firstShownBar != -1) return 0;
    int widest = 0;
    for (int s = 0; s < score->staveCount; ++s) {
        std::int16_t& width = score->staveNameWidths[s];
        // A negative width means not measured yet. The measured value is stored in the score, so
        // the text is measured once; without a device the name adds nothing to the result.
        if (width < 0 && device) {
            const std::string& name = score->staveNames[s];
            width = static_cast<std::int16_t>(
                device->TextExtent(TEXT_STYLE_LARGE, name.c_str(), static_cast<int>(name.size())));
        }
        widest = std::max(widest, static_cast<int>(width));
    }
    return widest + 20;
}

BarHit BarAt(Score* score, int x, int stave, int firstShownBar, int canvasWidth,
             DrawingPrimitives* device) {
    BarHit hit;
    if (stave < 0 || stave >= score->staveCount) return hit;
    int index = std::max(firstShownBar, 0);
    int run = BarsStartX(score, firstShownBar, device);
    // Both -1 and 0 start at bar 0; they differ in run, the left edge. Bars starting beyond the
    // canvas are not tried, and an x left of the first bar matches none.
    for (ListNode* node = BarNodeAt(score, index); node && run < canvasWidth;
         node = node->next, ++index) {
        const int width = BarData(node)->widths[stave];
        if (x >= run && x < run + width) {
            hit.bar = index;
            hit.x = run;
            hit.width = width;
            return hit;
        }
        run += width;
    }
    return hit;
}

GapHit PositionAt(Score* score, int x, int stave, int bar) {
    GapHit gap;
    if (stave < 0 || stave >= score->staveCount || bar < 0) return gap;
    ListNode* barNode = BarNodeAt(score, bar);
    for (int b = bar; barNode && !gap.found; ++b, barNode = barNode->next) {
        Bar* item = BarData(barNode)->bars[stave];
        if (!item) break;
        if (!item->last || !item->first) {
            // No items: the gap before where its first node would be.
            gap.found = true;
            gap.after = item->first ? item->first->prev : nullptr;
            gap.x = 4;
            break;
        }
        int marker = item->x + BarData(barNode)->widths[stave] - (b == 0 ? 5 : 10);
        // Walks backwards until an item's middle lies left of x. With items at 100 (width 20) and
        // 150 (width 10), x = 130 passes the second (153 >= 130, marker 148) and stops at the
        // first (108 < 130), giving the gap after it with its marker at 148.
        for (ListNode* node = item->last;; node = node->prev) {
            Item* member = ItemAt(node);
            const int w = static_cast<int>(ItemWidth(member));
            // Groups and zero-width items cannot be a gap's left neighbour, but they still count
            // for the end-of-bar test below.
            if (member->Kind() != ItemKind::Group && w != 0) {
                const int h = member->x;
                if (w / 2 + h - 2 >= x) {
                    marker = h - 2;
                } else {
                    gap.found = true;
                    gap.after = node;
                    gap.x = std::max(marker, h + w + 2);
                    break;
                }
            }
            if (node == item->first || !node->prev) {
                gap.found = true;
                gap.after = item->first->prev;
                gap.x = marker;
                break;
            }
        }
    }
    return gap;
}

int ClefIndexInBar(Score* score, int stave, int bar) {
    Bar* item = StaveBar(score, stave, bar);
    if (!item || !item->clefInForce) return 0;
    return item->clefInForce->clef;
}

ScrollRange HorizontalRange(const Score* score) {
    // Ten bars give -1 to 8, so the last position still shows two bars; with fewer than two bars
    // the range shrinks to -1 alone.
    return {-1, std::max(-1, static_cast<int>(score->barCount) - 2)};
}

ScrollRange VerticalRange(const Score* score, int canvasHeight) {
    return {0, std::max(0, STAVE_SPACING * score->staveCount + 40 - canvasHeight)};
}

}  // namespace vell::editor
