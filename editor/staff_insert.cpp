/*
 * Builds an item from the chosen tool and links it into a stave's node list. InsertAtGap accepts a
 * gap as found by PositionAt, marks the stave's formatting and the score's layout as out of date,
 * and beams the end of the stave when a chord has just been added there. Beaming needs up-to-date
 * bars, so it formats the stave first and resets it again afterwards.
 */
#include "editor/staff_insert.h"

#include "editor/staff_view.h"
#include "notation/items.h"
#include "notation/tables.h"

namespace vell::editor {

using namespace vell::notation;
using namespace vell::winlib;

Item* MakeToolItem(const InsertTool& tool, const InsertModifiers& modifiers, int pitch) {
    switch (tool.kind) {
        case TOOL_CHORD: {
            if (tool.index < 0 || tool.index > 6) return nullptr;
            Voice* voices = new Voice[1];
            voices[0] = Voice{static_cast<std::int16_t>(pitch),
                              static_cast<std::int16_t>(modifiers.accidentals & 7), 0};
            return new Chord(voices, 1, 0, tool.index, modifiers.dotted);
        }
        case TOOL_REST:
            if (tool.index < 0 || tool.index > 6) return nullptr;
            return new Rest(tool.index, modifiers.dotted);
        case TOOL_KEY:
            if (!KeyInfoFor(tool.index)) return nullptr;
            return new Key(tool.index);
        case TOOL_CLEF:
            if (!ClefInfoFor(tool.index)) return nullptr;
            return new Clef(tool.index);
        default:
            return nullptr;
    }
}

namespace {

// The stave's last bar, after formatting it through.
Bar* LastBarOf(Score* score, int stave) {
    FormatStave(score, stave, -1);
    Bar* last = nullptr;
    for (ListNode* node = score->bars; node; node = node->next)
        if (Bar* bar = BarData(node)->bars[stave]) last = bar;
    return last;
}

void BeamEndOfStave(Score* score, int stave, ListNode* chordNode) {
    Bar* bar = LastBarOf(score, stave);
    if (!bar || !bar->first) return;
    // Formatting may have split the chord at a bar line: beam up to the stave's end.
    ListNode* end = chordNode;
    while (end->next) end = end->next;
    ListNode* first = bar->first;
    // Jumps over finished groups, leaving first at the node behind the last one. If such a group
    // ends the stave, first is null and there is nothing to beam.
    for (ListNode* node = bar->first; node && node != end->next; node = node->next) {
        Item* item = ItemAt(node);
        if (item->Kind() == ItemKind::Group && static_cast<Group*>(item)->last) {
            node = static_cast<Group*>(item)->last;
            first = node->next;
        }
    }
    if (!first) return;
    // Noted beforehand because AutoBeam may return a different first node; if the run began at the
    // stave's head, the head pointer must move with it.
    const bool atHead = first == score->staves[stave];
    ListNode* newFirst = AutoBeam(bar->timeSignature, first, end);
    if (atHead && newFirst) score->staves[stave] = newFirst;
    ResetStaveFormatting(score, stave);
}

}  // namespace

ListNode* InsertAtGap(Score* score, int stave, const GapHit& gap, Item* item) {
    ListNode* node = NewItemNode(item);
    if (gap.after) {
        InsertNodeAfter(node, gap.after);
    } else {
        // There is no node to insert after, so the head is relinked by hand; this also covers an
        // empty stave, where head is null.
        ListNode* head = score->staves[stave];
        node->next = head;
        if (head) head->prev = node;
        score->staves[stave] = node;
    }
    ResetStaveFormatting(score, stave);
    score->laidOut = 0;
    if (item->Kind() == ItemKind::Chord && !node->next) BeamEndOfStave(score, stave, node);
    return node;
}

}  // namespace vell::editor
