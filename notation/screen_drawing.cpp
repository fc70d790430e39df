// Drawing a screen: stave names, bar widths, bars, connecting lines and indications.
#include "notation/screen_drawing.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "notation/draw_context.h"

namespace vell::notation {

namespace {

// Measures a name once and keeps the result in the score; SetStaveName puts -1 back to force a new
// measurement. The kept width holds for the large text style only.
int StaveNameWidth(Score* score, DrawingPrimitives* device, int stave) {
    std::int16_t& cached = score->staveNameWidths[stave];
    if (cached < 0) {
        const std::string& name = score->staveNames[stave];
        cached = static_cast<std::int16_t>(
            device->TextExtent(TEXT_STYLE_LARGE, name.c_str(), static_cast<int>(name.size())));
    }
    return cached;
}

// Answers the x at which the bars start.
int DrawStaveNames(Score* score, DrawingPrimitives* device, bool fromStart) {
    if (!fromStart) {
        // Away from the start the names take no column of their own: they are written at x 8 and
        // the bars begin at x 0.
        for (int k = 0; k < score->staveCount; ++k) {
            const std::string& name = score->staveNames[k];
            device->TextOut(TEXT_STYLE_MEDIUM, 8, STAVE_SPACING * k + 157, name.c_str(),
                            static_cast<int>(name.size()));
        }
        return 0;
    }
    // Names are right-aligned, so the widest must be known before the first is drawn. With widths
    // 40 and 60 they start at x 30 and 10 and both end at 70; the staff's left line is at 79 and
    // the bars start at 80.
    int widest = 0;
    for (int k = 0; k < score->staveCount; ++k)
        widest = std::max(widest, StaveNameWidth(score, device, k));
    for (int k = 0; k < score->staveCount; ++k) {
        const std::string& name = score->staveNames[k];
        const int x = widest + 10 - StaveNameWidth(score, device, k);
        device->TextOut(TEXT_STYLE_LARGE, x, STAVE_SPACING * k + 102, name.c_str(),
                        static_cast<int>(name.size()));
        device->Line(LINE_PLAIN, widest + 19, StaffTop(k), widest + 19, StaffTop(k) + STAFF_HEIGHT);
    }
    return widest + 20;
}

int IndicationHeight(Item* item, int staffTop) {
    Item* source = item;
    if (item->Kind() == ItemKind::Group && static_cast<Group*>(item)->first)
        source = ItemAt(static_cast<Group*>(item)->first);
    const int pitch = source->HighestVoice().pitch;
    // Pitches from 0 up share one height, 51 below the staff top; lower ones push the indication
    // down. Division truncates toward zero: pitch -1 gives k = -5, both halves -2, so 4 + 18 + 33
    // = 55, and pitch -2 gives k = -6, so 27 + 33 = 60.
    const int k = pitch < 0 ? pitch - 4 : -4;
    return staffTop + 4 * (k / 2 == (k + 1) / 2 ? 1 : 0) - 9 * (k / 2) + 33;
}

// Relies on item->x, so the item must have been drawn at its present place first. Descends through
// bars and groups, placing each record by the item that carries it.
void CollectIndications(Item* item, int staffTop, std::vector<Indication*>& out) {
    for (ListNode* n = item->indications; n; n = n->next) {
        Indication* record = LIST_Payload<Indication>(n);
        record->x = static_cast<std::int16_t>(item->x + 3);
        record->y = static_cast<std::int16_t>(IndicationHeight(item, staffTop));
        out.push_back(record);
    }
    if (item->Kind() == ItemKind::Group || item->Kind() == ItemKind::Bar) {
        Group* group = static_cast<Group*>(item);
        if (group->first)
            group->ForEachMember([&](Item* m) { CollectIndications(m, staffTop, out); });
    }
}

void DrawIndications(DrawingPrimitives* device, const std::vector<Indication*>& records,
                     int rightEdge) {
    // A partner may lie outside the drawn bars, where its x and y are not from this drawing, so
    // coordinates are taken only from partners in this set.
    const std::unordered_set<const Indication*> drawn(records.begin(), records.end());
    for (const Indication* record : records) {
        const bool partnerDrawn = record->partner && drawn.count(record->partner);
        if (record->isStart) {
            if (partnerDrawn)
                device->Line(LINE_PLAIN, record->x, record->y, record->partner->x,
                             record->partner->y);
            else
                device->Line(LINE_PLAIN, record->x, record->y, rightEdge, record->y);
        } else if (!partnerDrawn) {
            // An end without its start on this drawing gets a line from the left edge. When both
            // are present the start has the line, so the end draws nothing.
            device->Line(LINE_PLAIN, 0, record->y, record->x, record->y);
        }
    }
}

void DrawConnectingLines(DrawingPrimitives* device, const BarNodeData* data, int stave,
                         int barIndex, int x, int w) {
    // A staff's bottom line is at base + 116 and the next staff's top line at base + 237, so these
    // lines bridge the gap. They need a stave below this one.
    const int base = STAVE_SPACING * stave;
    if (data->startStyles[stave] != BAR_PLAIN)
        device->Line(LINE_PLAIN, x, base + 119, x, base + 237);
    if (data->endStyles[stave] != BAR_PLAIN)
        device->Line(LINE_PLAIN, x + w - 1, base + 117, x + w - 1, base + 237);
    if (barIndex == 0) device->Line(LINE_PLAIN, x - 1, base + 117, x - 1, base + 237);
}

}  // namespace

int BarNodeWidth(Score* score, ListNode* node, int bar, int windowWidth) {
    if (!node) return 0;
    // A stave with barsFormatted equal to bar has formatted only the bars before it, hence <=
    // here.
    for (int s = 0; s < score->staveCount; ++s)
        if (score->formats[s].barsFormatted <= bar) FormatStave(score, s, bar);
    BarNodeData* data = BarData(node);
    int w = 0;
    for (int s = 0; s < score->staveCount; ++s) {
        Bar* staveBar = data->bars[s];
        if (!staveBar) continue;
        // The node's styles are copied before measuring, so a Bar remade by formatting has them
        // for both Width and Draw.
        staveBar->startStyle = data->startStyles[s];
        staveBar->endStyle = data->endStyles[s];
        w = std::max(w, static_cast<int>(staveBar->Width()));
    }
    // Keeps a bar 80 pixels narrower than the window: at 500 the limit is 420. Windows of 90 or
    // less are exempt, as the limit would shrink to 10 or below.
    if (windowWidth > 90) w = std::min(w, windowWidth - 80);
    if (w == 0) w = MISSING_BAR_WIDTH;
    return w;
}

int StartStaveNames(Score* score, DrawingPrimitives* device) {
    return DrawStaveNames(score, device, true);
}

int DrawBars(Score* score, DrawingPrimitives* device, int firstBar, int x, int rightEdge,
             int windowWidth, int lastBar) {
    std::vector<std::vector<Indication*>> indications(static_cast<std::size_t>(score->staveCount));
    int drawnCount = 0;
    int j = firstBar;
    // The step to node->next comes after BarNodeWidth has formatted this bar, so nodes appended
    // meanwhile are reached. Only the left edge is tested, so the last bar may run past rightEdge
    // and still counts.
    for (ListNode* node = BarNodeAt(score, firstBar);
         node && x < rightEdge && (lastBar < 0 || j <= lastBar); node = node->next, ++j) {
        const int w = BarNodeWidth(score, node, j, windowWidth);
        BarNodeData* data = BarData(node);
        for (int s = 0; s < score->staveCount; ++s) {
            const int top = StaffTop(s);
            if (Bar* bar = data->bars[s]) {
                const int clefOffset = bar->clefInForce ? bar->clefInForce->info->drawingOffset : 0;
                bar->Draw(device, x, top, clefOffset, w, nullptr);
                // Must follow Draw, which sets the item positions the indications are placed by.
                CollectIndications(bar, top, indications[s]);
            }
            if (s + 1 < score->staveCount) DrawConnectingLines(device, data, s, j, x, w);
            data->widths[s] = w;
        }
        ++drawnCount;
        x += w;
    }
    // Waits until the bars are done, so that a start can find an end in a later bar. Open lines
    // stop where the bars stop, or at rightEdge if that comes first.
    for (const auto& records : indications)
        DrawIndications(device, records, std::min(x, rightEdge));
    return drawnCount;
}

int DrawScreen(Score* score, DrawingPrimitives* device, int firstBar, int width, int height) {
    device->FillWhite(0, 0, width, height);
    const bool fromStart = firstBar < 0;
    const int x = DrawStaveNames(score, device, fromStart);
    // Needed before DrawBars, because BarNodeAt answers null for a negative index and no bar would
    // be drawn.
    if (fromStart) firstBar = 0;
    const int drawnCount = DrawBars(score, device, firstBar, x, width, width, -1);
    score->barsDrawn = static_cast<std::int16_t>(drawnCount);
    score->laidOut = 1;
    return drawnCount;
}

}  // namespace vell::notation
