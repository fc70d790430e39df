// The score: named staves of items and the bar list that formatting builds from them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "midi/list.h"
#include "notation/items.h"

namespace vell::notation {

// A gap between two items of a stave: after `after`, or at the head when null.
struct InsertPosition {
    ListNode* after = nullptr;
    std::int16_t x = 0;
};

// The staff view's selection; the view sets it, the score only keeps it.
struct Selection {
    std::uint8_t valid = 0;
    std::int16_t stave = 0;
    std::int32_t bar = 0;
    InsertPosition start;
    InsertPosition end;
    std::int16_t markerX = 0, markerTop = 0, markerEndX = 0, markerBottom = 0;
};

// Payload of a bar list node: one entry per stave in each array.
struct BarNodeData {
    Bar** bars;
    std::int16_t* startStyles;
    std::int16_t* endStyles;
    std::int32_t* widths;
};

struct StaveFormatState {
    std::int32_t barsFormatted = 0;
    std::uint8_t lastBarEndedSplit = 0;
    TimeSignature* timeSignature = nullptr;
    Clef* clef = nullptr;
    Key* key = nullptr;
    ListNode* nextNode = nullptr;
    // Bar node number barsFormatted, so lazy formatting need not walk the bar list.
    ListNode* barNode = nullptr;
    // One past the last bar node that may hold a Bar of this stave.
    std::int32_t barsHeld = 0;
};

struct Score {
    std::int16_t staveCount = 0;
    std::int32_t barCount = 0;
    std::int16_t firstShownBar = -1;
    std::int16_t barsDrawn = 0;
    std::vector<std::string> staveNames;
    std::vector<std::int16_t> staveNameWidths;
    std::vector<ListNode*> staves;  // first node of each stave's item list
    ListNode* bars = nullptr;
    std::vector<StaveFormatState> formats;
    Selection selection;
    std::uint8_t laidOut = 0;
};

BarNodeData* BarData(ListNode* barNode);
// Links a new empty bar node after `last` (the list's last node).
ListNode* AppendBarNode(Score* score, ListNode* last);
ListNode* BarNodeAt(Score* score, int index);
// The stave's Bar at a bar index, null where it has none.
Bar* StaveBar(Score* score, int stave, int index);

// Defaults in force where a stave has no such item yet; shared by all scores.
TimeSignature* DefaultTimeSignature();
Clef* DefaultClef();
Key* DefaultKey();

Score* CreateScore(int staveCount, ListNode* const* lists);
void SetStaveName(Score* score, int stave, const char* name);
// Formats a stave up to bar `upToBar`, or to its end for -1.
void FormatStave(Score* score, int stave, int upToBar);
void ResetStaveFormatting(Score* score, int stave);
// Undoes bar-line splits from *first on; with `watched`, stops once it is passed and
// moves it to its predecessor when merged into it.
void RejoinStave(ListNode** first, ListNode** watched = nullptr);
void SetBarStyle(Score* score, int barIndex, bool starts, int style);
void WriteStaves(Score* score, std::FILE* file);
void DestroyScore(Score* score, bool withItems);

// Number of top-level items (a group and its members count once).
long TopLevelItemCount(ListNode* first);

ListNode* MakeGroup(int type, ListNode* first, ListNode* last, bool dissolve);
// Beams first..last inclusive; answers the range's (possibly new) first node.
ListNode* AutoBeam(TimeSignature* timeSignature, ListNode* first, ListNode* last);

}  // namespace vell::notation
