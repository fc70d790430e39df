/*
 * Builds, queries and tears down a score, which pairs per-stave vectors (names, item lists,
 * formatting states) with one linked list of bar nodes shared by the staves. A bar node owns four
 * arrays indexed by stave, so the stave count must not change while nodes exist. CreateScore sets
 * up the staves and then formats them; lookups walk the bar list from its head, so their cost
 * grows with the bar index. DestroyScore releases the nodes and, on request, the items.
 */
#include "notation/score.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vell::notation {

namespace {

ListNode* NewBarNode(int staveCount) {
    ListNode* node = LIST_NewList(static_cast<std::uint16_t>(LIST_LINK_SIZE + sizeof(BarNodeData)));
    BarNodeData* data = LIST_Payload<BarNodeData>(node);
    const std::size_t n = static_cast<std::size_t>(staveCount);
    // The trailing () zeroes each array, so a new node has a null bar, style 0 and width 0 for
    // every stave.
    data->bars = new Bar*[n]();
    data->startStyles = new std::int16_t[n]();
    data->endStyles = new std::int16_t[n]();
    data->widths = new std::int32_t[n]();
    return node;
}

void FreeBarNodeArrays(BarNodeData* data, int staveCount) {
    for (int s = 0; s < staveCount; ++s)
        if (data->bars[s]) data->bars[s]->Destroy();
    delete[] data->bars;
    delete[] data->startStyles;
    delete[] data->endStyles;
    delete[] data->widths;
}

}  // namespace

BarNodeData* BarData(ListNode* barNode) {
    return LIST_Payload<BarNodeData>(barNode);
}

ListNode* BarNodeAt(Score* score, int index) {
    if (index < 0) return nullptr;
    ListNode* node = score->bars;
    for (int i = 0; node && i < index; ++i) node = node->next;
    return node;
}

Bar* StaveBar(Score* score, int stave, int index) {
    ListNode* node = BarNodeAt(score, index);
    return node ? BarData(node)->bars[stave] : nullptr;
}

// Appends an empty bar node; used by formatting as the bar list grows.
ListNode* AppendBarNode(Score* score, ListNode* last) {
    ListNode* node = NewBarNode(score->staveCount);
    InsertNodeAfter(node, last);
    ++score->barCount;
    return node;
}

// Made on the first call and kept for the rest of the run; callers share the one object and must
// not destroy it.
TimeSignature* DefaultTimeSignature() {
    static TimeSignature* ts = new TimeSignature(4, 4);
    return ts;
}
Clef* DefaultClef() {
    static Clef* clef = new Clef(0);
    return clef;
}
Key* DefaultKey() {
    static Key* key = new Key(DEFAULT_KEY_INDEX);
    return key;
}

Score* CreateScore(int staveCount, ListNode* const* lists) {
    Score* score = new Score;
    score->staveCount = static_cast<std::int16_t>(staveCount);
    score->barCount = 1;
    score->bars = NewBarNode(staveCount);
    for (int s = 0; s < staveCount; ++s) {
        char name[32];
        std::snprintf(name, sizeof name, "Stave %d", s);
        score->staveNames.emplace_back(name);
        // A negative width means not measured yet; drawing fills it in when it first needs it.
        score->staveNameWidths.push_back(-1);
        score->staves.push_back(lists ? LIST_First(lists[s]) : nullptr);
        StaveFormatState state;
        state.nextNode = score->staves.back();
        score->formats.push_back(state);
    }
    // A separate loop, so formatting starts only once the vectors have their entry for every
    // stave.
    for (int s = 0; s < staveCount; ++s) FormatStave(score, s, -1);
    return score;
}

void SetStaveName(Score* score, int stave, const char* name) {
    if (stave < 0 || stave >= score->staveCount) return;
    score->staveNames[stave] = name ? name : "";
    score->staveNameWidths[stave] = -1;
}

void ResetStaveFormatting(Score* score, int stave) {
    StaveFormatState& state = score->formats[stave];
    const std::int32_t held = state.barsHeld;
    // barsHeld survives the reset because bar nodes may still hold this stave's old Bars. With
    // barsFormatted and barsHeld both 12, the state afterwards has 0 and 12.
    state = StaveFormatState{};
    state.barsHeld = held;
    state.nextNode = score->staves[stave];
}

void SetBarStyle(Score* score, int barIndex, bool starts, int style) {
    ListNode* node = BarNodeAt(score, barIndex);
    if (!node) return;
    BarNodeData* data = BarData(node);
    for (int s = 0; s < score->staveCount; ++s) {
        Bar* bar = data->bars[s];
        // A stave without a Bar here is passed over, its stored styles included.
        if (!bar) continue;
        // Kept in the node too, so a bar made again by formatting keeps its style.
        if (starts) {
            data->startStyles[s] = static_cast<std::int16_t>(style);
            bar->startStyle = static_cast<std::int16_t>(style);
        } else {
            data->endStyles[s] = static_cast<std::int16_t>(style);
            bar->endStyle = static_cast<std::int16_t>(style);
        }
    }
}

void DestroyScore(Score* score, bool withItems) {
    if (!score) return;
    for (ListNode* node = score->bars; node;) {
        // Read before the node is freed, as its link is gone afterwards.
        ListNode* next = node->next;
        FreeBarNodeArrays(BarData(node), score->staveCount);
        std::free(node);
        node = next;
    }
    if (withItems) {
        for (ListNode* first : score->staves) {
            // Destroy must leave the list node itself alone, since its next link is read
            // afterwards.
            for (ListNode* n = first; n; n = n->next) ItemAt(n)->Destroy();
            LIST_DestroyList(first);
        }
    }
    delete score;
}

long TopLevelItemCount(ListNode* first) {
    long count = 0;
    for (ListNode* n = first; n; n = NextTopLevel(n)) ++count;
    return count;
}

}  // namespace vell::notation
