// Inserting a palette tool's item into a stave at a gap.
#pragma once

#include "editor/staff_geometry.h"
#include "notation/score.h"

namespace vell::editor {

struct InsertTool {
    int kind = 0;   // TOOL_CHORD, TOOL_REST, TOOL_KEY, TOOL_CLEF
    int table = 0;  // which table the index is in (the kind names it already)
    int index = 0;
};

struct InsertModifiers {
    bool dotted = false;
    int accidentals = 0;  // 1 sharp, 2 flat, 4 natural, freely combined
};

// A new item for the tool, or null for a tool outside the tables.
notation::Item* MakeToolItem(const InsertTool& tool, const InsertModifiers& modifiers, int pitch);
// Links `item` into `stave` at the gap, resets the stave's formatting and, for a chord
// that ends the stave, beams the chords after the last group of its bar. Answers the
// item's node.
ListNode* InsertAtGap(notation::Score* score, int stave, const GapHit& gap, notation::Item* item);

}  // namespace vell::editor
