// The large score of the benchmarks: 24 staves of 5,000 bars in 4/4, each bar a beamed
// run of quavers with accidentals, a crotchet, a rest and, every fourth bar, a minim
// across the bar line.
#pragma once

#include <vector>

#include "notation/score.h"

namespace bench {

using namespace vell::notation;

constexpr int STAVES = 24;
constexpr int BARS = 5000;

inline Chord* NoteOf(int type, int pitch, int accidentals) {
    Voice* v = new Voice[2]{
        Voice{static_cast<std::int16_t>(pitch), static_cast<std::int16_t>(accidentals), 0},
        Voice{static_cast<std::int16_t>(pitch + 4), 0, 0}};
    return new Chord(v, 2, 0, type, false);
}

struct ListBuilder {
    ListNode* first = nullptr;
    ListNode* last = nullptr;
    ListNode* Add(Item* item) {
        ListNode* node = NewItemNode(item);
        if (last)
            InsertNodeAfter(node, last);
        else
            first = node;
        last = node;
        return node;
    }
};

inline ListNode* BuildStave(int stave, int bars = BARS) {
    ListBuilder b;
    b.Add(new Clef(stave % 4));
    b.Add(new Key(stave % 15));
    b.Add(new TimeSignature(4, 4));
    for (int bar = 0; bar < bars; ++bar) {
        const int p = (bar + stave) % 9;
        ListNode* firstQuaver = b.Add(NoteOf(3, p, 1));
        b.Add(NoteOf(3, p + 1, 0));
        b.Add(NoteOf(3, p + 2, 2));
        ListNode* lastQuaver = b.Add(NoteOf(3, p + 1, 4));
        MakeGroup(GROUP_BEAMED, firstQuaver, lastQuaver, false);
        b.Add(NoteOf(4, p - 3, 0));
        if (bar % 4 == 3) {
            b.Add(NoteOf(5, p, 0));  // crosses into the next bar
            b.Add(new Rest(4, false));
        } else {
            b.Add(new Rest(4, false));
        }
    }
    return LIST_First(b.first);
}

// The large score, or one of its size's kind.
inline Score* BuildScore(int staves = STAVES, int bars = BARS) {
    std::vector<ListNode*> lists;
    for (int s = 0; s < staves; ++s) lists.push_back(BuildStave(s, bars));
    return CreateScore(staves, lists.data());
}

}  // namespace bench
