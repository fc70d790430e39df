// Scores that show much of the drawing at once: the golden pictures are drawn from them,
// and the geometric checks of the drawing look at them too.
#pragma once

#include <vector>

#include "tests/notation/notation_fixture.h"

// Beamed quavers and semiquavers under a slur, then a triplet, a rest and a tied note, in
// D major and 3/4.
inline ListNode* BeamedTupletSlurStave() {
    ListNode* list =
        Stave({new Clef(0), new TimeSignature(3, 4), new Key(7), Note(3, 2), Note(3, 4), Note(3, 6),
               Note(3, 5), Note(2, 4), Note(2, 3), Note(2, 2), Note(2, 1), Note(3, 3),
               Note(3, 5, ACCIDENTAL_SHARP), Note(3, 7), new Rest(4, false), Note(5, 0, 0, true)});
    list = GroupRange(list, GROUP_BEAMED, 3, 6);
    list = GroupRange(list, GROUP_BEAMED, 8, 11);
    list = GroupRange(list, GROUP_TUPLED, 13, 15);
    Group* group = static_cast<Group*>(ItemAt(NodeAt(list, 13)));
    group->tupledLength = 16;
    group->tupledCount = 3;
    AddIndicationPair(ItemAt(NodeAt(list, 4)), ItemAt(NodeAt(list, 7)), INDICATION_SLUR);
    return list;
}

// Chords with seconds, ledger lines and marks, rests, in the bass clef.
inline ListNode* ChordsMarksRestsStave() {
    return Stave({new Clef(3), NewChord(4, false, {{-2, 0, 0}, {0, 0, 0}, {2, 0, 0}}, 0x01),
                  NewChord(4, false, {{3, 0, 0}, {4, 0, 0}}, 0x04), new Rest(3, false),
                  NewChord(3, true, {{8, ACCIDENTAL_FLAT, 0}, {10, 0, 0}}, 0x80),
                  NewChord(6, false, {{1, 0, 0}, {5, 0, 0}}), new Rest(2, false),
                  new Rest(5, false)});
}

// Violin and cello with a tempo mark, texts, a key, repeats and a double bar line.
inline Score* TwoStavesWithRepeats() {
    ListNode* upper =
        Stave({new Metronome(4, false, 96), new Text("dolce", TEXT_ABOVE), new Clef(0), Note(4, 6),
               Note(4, 7), Note(4, 8), Note(4, 9), Note(5, 6), Note(5, 4), Note(6, 2),
               new Text("rit.", TEXT_BELOW_ITALIC), Note(4, 4), Note(5, 3), Note(4, 2)});
    ListNode* lower =
        Stave({new Clef(3), new Key(11), Note(6, 0), NewChord(5, false, {{1, 0, 0}, {3, 0, 0}}),
               NewChord(5, false, {{-1, 0, 0}, {4, 0, 0}}), new Rest(6, false), Note(5, 1),
               new Rest(5, false)});
    std::vector<ListNode*> lists{upper, lower};
    Score* score = CreateScore(2, lists.data());
    SetStaveName(score, 0, "Violin");
    SetStaveName(score, 1, "Cello");
    SetBarStyle(score, 1, true, BAR_REPEAT);
    SetBarStyle(score, 2, false, BAR_REPEAT);
    SetBarStyle(score, 3, false, BAR_DOUBLE);
    return score;
}
