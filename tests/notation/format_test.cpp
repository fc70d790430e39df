/*
 * Checks how a stave's items are laid out in bars, and how beams and groups are made. Creating a
 * score formats its staves: notes that cross a bar line are split into tied parts, time signatures
 * may move, and each bar records the clef, key and time signature in force. RejoinStave undoes the
 * splits. After an edit, ResetStaveFormatting comes first and FormatStave then builds the bars
 * anew. In the descriptions a crotchet is 16 and a default bar 64; `>' marks a part that goes on
 * in the next, `<' one that continues the part before.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/notation/notation_fixture.h"

using namespace vell::notation;

namespace {

// Creates a score from one stave and destroys it at the end of the scope, so a test that fails
// early still frees it. The list is fetched from the score each time because formatting and
// rejoining can change its first node. Do not copy it: each copy's destructor would destroy the
// same score.
struct Formatted {
    Score* score;
    explicit Formatted(ListNode* list) : score(CreateScore(1, &list)) {}
    ~Formatted() { DestroyScore(score, true); }
    ListNode* list() const { return score->staves[0]; }
    std::string items() const { return Describe(list()); }
    std::string bars() const { return DescribeBars(score, 0); }
};

// The list is built by a function, so it is made only when its case runs. In the bars column `|'
// stands between bars, and an item that is neither chord nor rest appears as i with its length: i0
// for a time signature, i16 for a group.
struct SplitCase {
    const char* name;
    std::function<ListNode*()> build;
    const char* items;
    const char* bars;
};

// A note is split only if both sides are lengths that one note can have, dotted or not. After
// three crotchets 16 is left, so a minim becomes 16 and 16 and a dotted minim 16 and 32. With 24
// left, a semibreve would need a part of 40, which no single note has, so it stays whole and
// overfills its bar.
TEST(BarFormatting, SplitsAtBarLinesOnlyIntoExactDurations) {
    const SplitCase cases[] = {
        {"minim 16 before the end",
         [] {
             return Stave({Note(4), Note(4), Note(4), Note(5)});
         },
         "c16 c16 c16 c16> c16<", "c16 c16 c16 c16 | c16"},
        {"dotted minim 16 before the end",
         [] {
             return Stave({Note(4), Note(4), Note(4), Note(5, 4, 0, true)});
         },
         "c16 c16 c16 c16> c32<", "c16 c16 c16 c16 | c32"},
        {"semibreve 24 before the end stays whole",
         [] {
             return Stave({Note(5), Note(3), Note(6), Note(4)});
         },
         "c32 c8 c64 c16", "c32 c8 c64 | c16"},
        {"dotted crotchet rest 8 before the end",
         [] {
             return Stave({Note(5), Note(4), Note(3), new Rest(4, true)});
         },
         "c32 c16 c8 r8> r16<", "c32 c16 c8 r8 | r16"},
        {"semibreve rest at 8 keeps its length",
         [] {
             return Stave({Note(3), new Rest(6, false), Note(4)});
         },
         "c8 r64 c16", "c8 r64 | c16"},
        {"dotted semibreve over three bars of 2/4",
         [] {
             return Stave({new TimeSignature(2, 4), Note(6, 4, 0, true)});
         },
         "T c32> c32<> c32<", "i0 c32 | c32 | c32"},
        {"beamed group split between members",
         [] {
             // The group starts at 48 and its four quavers last 32, so the bar line falls between
             // the second and the third, and the group is cut without cutting a note.
             ListNode* l = Stave({Note(5), Note(4), Note(3), Note(3), Note(3), Note(3)});
             return GroupRange(l, GROUP_BEAMED, 2, 5);
         },
         "c32 c16 g1> c8 c8 g1< c8 c8", "c32 c16 i16 | i16"},
        {"beamed group split inside a member",
         [] {
             // Here the bar line falls 16 into the group, after the quaver and half of the
             // crotchet. Both the crotchet and the group around it are split.
             ListNode* l = Stave({Note(5, 4, 0, true), Note(3), Note(4), Note(3)});
             return GroupRange(l, GROUP_BEAMED, 1, 3);
         },
         "c48 g1> c8 c8> g1< c8< c8", "c48 i16 | i16"},
        {"tupled group is never split",
         [] {
             ListNode* l = Stave({Note(5, 4, 0, true), Note(3), Note(3), Note(3), Note(4)});
             l = GroupRange(l, GROUP_TUPLED, 1, 3);
             // 48 + 24 passes the bar line at 64, so the group would be cut if it were not tupled.
             // It stays in one piece and the crotchet starts the next bar.
             static_cast<Group*>(ItemAt(NodeAt(l, 1)))->tupledLength = 24;
             return l;
         },
         "c48 g2 c8 c8 c8 c16", "c48 i24 | c16"},
    };
    for (const SplitCase& c : cases) {
        Formatted f(c.build());
        EXPECT_EQ(f.items(), c.items) << c.name;
        EXPECT_EQ(f.bars(), c.bars) << c.name;
        // Rejoining gives back what was written.
        RejoinStave(&f.score->staves[0]);
        // This only looks for leftover split marks; the next test compares the joined lengths.
        EXPECT_EQ(f.items().find_first_of("<>"), std::string::npos) << c.name << ": " << f.items();
    }
}

TEST(BarFormatting, RejoiningRestoresOriginalLengths) {
    Formatted f(Stave({new TimeSignature(2, 4), Note(6, 4, 0, true), Note(4), Note(5)}));
    EXPECT_EQ(f.items(), "T c32> c32<> c32< c16 c16> c16<");
    RejoinStave(&f.score->staves[0]);
    EXPECT_EQ(f.items(), "T c96 c16 c32");

    ListNode* l = Stave({Note(4), new Text("x", 0), Note(6), Note(5), Note(5), Note(5), Note(6)});
    // The group runs from the text to the last semibreve. With 48 left in the first bar, 64 is cut
    // into 48 and 16, the third minim and its like into 16 and 16, and the last 64 into 16 and 48.
    // The group itself falls into four parts that must become one again.
    Formatted beamed(GroupRange(l, GROUP_BEAMED, 1, 6));
    EXPECT_EQ(beamed.items(), "c16 g1> X c48> g1<> c16< c32 c16> g1<> c16< c32 c16> g1< c48<");
    RejoinStave(&beamed.score->staves[0]);
    EXPECT_EQ(beamed.items(), "c16 g1 X c64 c32 c32 c32 c64");
    // 64 + 3 * 32 + 64 = 224; the text adds nothing.
    EXPECT_EQ(ItemAt(NodeAt(beamed.list(), 1))->Length(), 224u);
}

TEST(BarFormatting, RejoiningTakesAllPartsOfASplitTogether) {
    // Found by fuzzing: 64 + 24 makes no single duration, but 64 + 24 + 8 does.
    auto part = [](int type, bool dotted, bool back, bool forward) {
        Rest* r = new Rest(type, dotted);
        r->tiedBack = back;
        r->tiedForward = forward;
        return r;
    };
    // The three parts are tied by hand: the first only forward, the middle one both ways, the last
    // only back. Joined in pairs they would stop at 88, so the whole chain has to be added up
    // first, giving 96, a dotted semibreve.
    ListNode* list = Stave({part(6, false, false, true), part(4, true, true, true),
                            part(3, false, true, false), Note(4)});
    ListNode* watched = NodeAt(list, 2);
    RejoinStave(&list, &watched);
    EXPECT_EQ(Describe(list), "r96 c16");
    // The watched node was the third part, which is gone after the merge. The pointer must now
    // name the node that took it in.
    EXPECT_EQ(watched, list);
    // No score owns this list, so the items are destroyed first, while the nodes can still be
    // walked, and the nodes after them.
    for (ListNode* n = list; n; n = n->next) ItemAt(n)->Destroy();
    LIST_DestroyList(list);
}

// The new crotchet goes between the two halves of the split minim. Its pitch of 6 lets the test
// tell it from its neighbours. The half before it loses its forward tie, as the next note is no
// longer its continuation, and all three notes stay separate.
TEST(BarFormatting, ANoteInsertedBetweenSplitPartsIsNotSwallowed) {
    Formatted f(Stave({Note(4), Note(4), Note(4), Note(5)}));
    ASSERT_EQ(f.items(), "c16 c16 c16 c16> c16<");
    InsertNodeAfter(NewItemNode(Note(4, 6)), NodeAt(f.list(), 3));
    ResetStaveFormatting(f.score, 0);
    FormatStave(f.score, 0, -1);
    EXPECT_EQ(f.items(), "c16 c16 c16 c16 c16 c16<");
    EXPECT_EQ(static_cast<Chord*>(ItemAt(NodeAt(f.list(), 4)))->voices[0].pitch, 6);
    EXPECT_EQ(f.bars(), "c16 c16 c16 c16 | c16 c16");
}

// Watching the second half of the first split makes the rejoining stop there. That pair becomes
// c32 and the pointer moves back to it, while the later split, c16> c16<, is left as it was.
TEST(BarFormatting, RejoinWithAWatchedNodeStopsAndFollowsTheMerge) {
    Formatted f(Stave({Note(4), Note(4), Note(4), Note(5), Note(4), Note(4), Note(5), Note(4)}));
    ASSERT_EQ(f.items(), "c16 c16 c16 c16> c16< c16 c16 c16> c16< c16");
    ListNode* watched = NodeAt(f.list(), 4);
    RejoinStave(&f.score->staves[0], &watched);
    EXPECT_EQ(watched, NodeAt(f.list(), 3));
    EXPECT_EQ(f.items(), "c16 c16 c16 c32 c16 c16 c16> c16< c16");
}

// The signature written after two crotchets goes to the front, so bar 0 already has the length 48
// and holds three of them. The list then begins with a different node than before.
TEST(BarFormatting, TimeSignatureAfterNotesMovesToTheStartOfItsBar) {
    Formatted f(Stave({Note(4), Note(4), new TimeSignature(3, 4), Note(4), Note(4)}));
    EXPECT_EQ(f.items(), "T c16 c16 c16 c16");
    EXPECT_EQ(f.bars(), "i0 c16 c16 c16 | c16");
    EXPECT_EQ(StaveBar(f.score, 0, 0)->timeSignature->barLength, 48u);

    // Several move in their own order, so the last one written stays the one in force.
    Formatted two(
        Stave({Note(4), new TimeSignature(3, 4), new TimeSignature(2, 4), Note(4), Note(4)}));
    EXPECT_EQ(two.items(), "T T c16 c16 c16");
    EXPECT_EQ(static_cast<TimeSignature*>(ItemAt(two.list()))->numerator, 3);
    EXPECT_EQ(StaveBar(two.score, 0, 0)->timeSignature->numerator, 2);
    EXPECT_EQ(two.bars(), "i0 i0 c16 c16 | c16");
}

// The first bar opens with a time signature and a clef, and the later signature stays where it was
// written. Bar 0 therefore keeps its 64, filled by two minims, and only bar 1 has the length 48.
TEST(BarFormatting, TimeSignatureAfterALeadingClefWaitsForTheNextBar) {
    Formatted f(Stave({new TimeSignature(4, 4), new Clef(3), Note(5), new TimeSignature(3, 4),
                       Note(5), Note(4), Note(4), Note(4)}));
    EXPECT_EQ(f.items(), "T C c32 T c32 c16 c16 c16");
    EXPECT_EQ(f.bars(), "i0 i0 c32 i0 c32 | c16 c16 c16");
    EXPECT_EQ(StaveBar(f.score, 0, 1)->timeSignature->barLength, 48u);
    EXPECT_EQ(StaveBar(f.score, 0, 1)->clefInForce->clef, 3);
}

// The second bar begins with the tail of a split minim. Moving the signature to the start of that
// bar would put it between the two parts, and they could no longer be joined; so it stays behind
// the crotchet.
TEST(BarFormatting, TimeSignatureNeverSeparatesTheTwoPartsOfASplitNote) {
    Formatted f(
        Stave({Note(4), Note(4), Note(4), Note(5), Note(4), new TimeSignature(2, 4), Note(4)}));
    EXPECT_EQ(f.items(), "c16 c16 c16 c16> c16< c16 T c16");
    RejoinStave(&f.score->staves[0]);
    EXPECT_EQ(f.items(), "c16 c16 c16 c32 c16 T c16");
}

// A stave without a signature or clef points at the shared defaults, which is why pointers are
// compared here. In the second score both come after the first note and still count for bar 0.
TEST(BarFormatting, DefaultsAndFirstItemsFillTheStateInForce) {
    Formatted plain(Stave({Note(4)}));
    Bar* bar = StaveBar(plain.score, 0, 0);
    EXPECT_EQ(bar->timeSignature, DefaultTimeSignature());
    EXPECT_EQ(bar->clefInForce, DefaultClef());
    EXPECT_EQ(bar->keyInForce->key, 4);
    Formatted later(Stave({Note(4), new Clef(2), new TimeSignature(2, 4), Note(4)}));
    EXPECT_EQ(StaveBar(later.score, 0, 0)->timeSignature->barLength, 32u);
    EXPECT_EQ(StaveBar(later.score, 0, 0)->clefInForce->clef, 2);
}

// With a bar length of 0 nothing can fit, yet each bar takes one note or rest before it ends.
// Without that, laying out the stave would never get past the first note.
TEST(BarFormatting, ZeroLengthBarsStillEndAndNeverSplit) {
    Formatted f(Stave({new TimeSignature(0, 4), Note(4), new Rest(3, false), Note(5)}));
    EXPECT_EQ(f.items(), "T c16 r8 c32");
    EXPECT_EQ(f.bars(), "i0 c16 | r8 | c32");
}

// Each entry of notes becomes a chord with one head, and shown holds the signs expected on it, in
// the same order. The signs are bits that can be combined: 6 is 4 and 2 together.
struct AccidentalCase {
    const char* name;
    int key;
    std::vector<Voice> notes;  // one chord each
    std::vector<std::int16_t> shown;
    std::uint32_t firstWidth;
};

// A sign is needed when a head differs from what the key, or an earlier head in the same bar, has
// set for its step. Steps repeat every 7 pitches, so 8 and -6 share one, and the natural on the
// first serves the second. Negative pitches must be brought into the same range for this. Of 0x71
// only the low bit 1 counts.
TEST(Accidentals, HeadsShowWhatTheKeyAndTheBarSoFarRequire) {
    const AccidentalCase cases[] = {
        // The first chord's accidental width: 7 pixels for each sign its head shows.
        {"G major F, F sharp, F sharp", 13, {{1, 0, 0}, {1, 1, 0}, {1, 1, 0}}, {4, 1, 0}, 7},
        {"G major F flat", 13, {{1, 2, 0}}, {6}, 14},
        {"octaves share a step class", 13, {{8, 0, 0}, {-6, 0, 0}}, {4, 0}, 7},
        {"C major sharp then natural then plain",
         4,
         {{0, 1, 0}, {0, 4, 0}, {0, 0, 0}},
         {1, 4, 0},
         7},
        {"flat key marks B", 11, {{4, 0, 0}, {4, 2, 0}}, {4, 2}, 7},
        {"pitches far below the staff", 14, {{-32000, 0, 0}, {-32768, 3, 0}}, {4, 7}, 7},
        {"undefined bits mean nothing", 4, {{2, 0x71, 0}}, {1}, 7},
    };
    for (const AccidentalCase& c : cases) {
        ListNode* list = Stave({new Key(c.key)});
        // Semiquavers are 4 long, so all chords of a case stay in the first bar, where earlier
        // signs still hold.
        for (const Voice& v : c.notes) list = Append(list, NewChord(2, false, {v}));
        Formatted f(list);
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            // The key is at position 0, so chord i is at i + 1.
            Chord* chord = static_cast<Chord*>(ItemAt(NodeAt(f.list(), static_cast<int>(i) + 1)));
            EXPECT_EQ(chord->voices[0].shown, c.shown[i]) << c.name << " note " << i;
        }
        EXPECT_EQ(static_cast<Chord*>(ItemAt(NodeAt(f.list(), 1)))->accidentalWidth, c.firstWidth)
            << c.name;
    }
}

// Two minims fill the first bar, and the second needs no sign because the first has set the sharp.
// The semibreve starts a new bar, where the same sharp must be shown again.
TEST(Accidentals, ANewBarStartsFromTheKeyAgain) {
    Formatted f(Stave({Note(5, 1, 1), Note(5, 1, 1), Note(6, 1, 1)}));
    EXPECT_EQ(static_cast<Chord*>(ItemAt(NodeAt(f.list(), 0)))->voices[0].shown, 1);
    EXPECT_EQ(static_cast<Chord*>(ItemAt(NodeAt(f.list(), 1)))->voices[0].shown, 0);
    EXPECT_EQ(static_cast<Chord*>(ItemAt(NodeAt(f.list(), 2)))->voices[0].shown, 1);
}

// Forty crotchets last 640, which is ten bars of 64. Bars are asked for by index, so asking for
// bar 2 formats three of them, and -1 asks for all. Bars beyond the formatted part give null and
// not their old contents, while the score's bar count stays the same.
TEST(LazyFormatting, FormatsOnlyUpToTheAskedBarAndDropsStaleBars) {
    ListNode* list = nullptr;
    for (int i = 0; i < 40; ++i) list = Append(list, Note(4));
    Formatted f(list);
    EXPECT_EQ(f.score->formats[0].barsFormatted, 10);
    const int barCount = f.score->barCount;
    ResetStaveFormatting(f.score, 0);
    FormatStave(f.score, 0, 2);
    EXPECT_EQ(f.score->formats[0].barsFormatted, 3);
    EXPECT_NE(StaveBar(f.score, 0, 2), nullptr);
    EXPECT_EQ(StaveBar(f.score, 0, 3), nullptr);
    FormatStave(f.score, 0, 5);
    EXPECT_EQ(f.score->formats[0].barsFormatted, 6);
    FormatStave(f.score, 0, -1);
    EXPECT_EQ(f.score->formats[0].barsFormatted, 10);
    EXPECT_EQ(f.score->barCount, barCount);
    EXPECT_EQ(StaveBar(f.score, 0, 9)->number, 9);
}

// Styles belong to a bar's place in the score and not to one stave, so the style set for the end
// of bar 0 is seen through stave 1 as well. The shorter stave has no bar 1, and a style for bar 99
// is ignored.
TEST(Score, StavesShareOneBarListAsLongAsTheLongestStave) {
    ListNode* lists[2] = {Stave({Note(6), Note(6), Note(6)}), Stave({Note(6)})};
    Score* score = CreateScore(2, lists);
    EXPECT_EQ(score->staveNames[1], "Stave 1");
    EXPECT_EQ(score->staveNameWidths[0], -1);
    EXPECT_EQ(score->barCount, 4);
    EXPECT_NE(StaveBar(score, 1, 0), nullptr);
    EXPECT_EQ(StaveBar(score, 1, 1), nullptr);
    SetBarStyle(score, 0, false, BAR_DOUBLE);
    SetBarStyle(score, 2, true, BAR_REPEAT);
    SetBarStyle(score, 99, true, BAR_REPEAT);
    EXPECT_EQ(StaveBar(score, 1, 0)->endStyle, BAR_DOUBLE);
    EXPECT_EQ(StaveBar(score, 0, 2)->startStyle, BAR_REPEAT);
    // A bar made again by formatting keeps the style of its place.
    ResetStaveFormatting(score, 0);
    // Formatting bar 0 alone first makes sure that bar 2 is really built again by the next call.
    FormatStave(score, 0, 0);
    FormatStave(score, 0, -1);
    EXPECT_EQ(StaveBar(score, 0, 2)->startStyle, BAR_REPEAT);
    SetStaveName(score, 0, "Flute");
    EXPECT_EQ(score->staveNames[0], "Flute");
    DestroyScore(score, true);
}

struct BeamCase {
    const char* name;
    int n, d;           // 0/0: no time signature
    const char* notes;  // q quaver, s semiquaver, c crotchet, r quaver rest
    const char* expected;
};

// The beams last 32 in 4/4, 24 in 6/8 and 16 in 3/4, and the bar of 8 in 1/8 limits them to two
// semiquavers. A rest ends the beam before it but can open the next group, and a quaver left alone
// gets no group.
TEST(AutoBeam, GroupsFollowTheTimeSignature) {
    const BeamCase cases[] = {
        {"eight quavers in 4/4", 4, 4, "qqqqqqqq", "g1 c8 c8 c8 c8 g1 c8 c8 c8 c8"},
        {"six quavers in 6/8", 6, 8, "qqqqqq", "g1 c8 c8 c8 g1 c8 c8 c8"},
        {"no time signature", 0, 0, "qqqq", "g1 c8 c8 c8 c8"},
        {"a rest breaks the beam", 4, 4, "qqrqq", "g1 c8 c8 g1 r8 c8 c8"},
        {"a longer note breaks the beam", 4, 4, "qcqq", "c8 c16 g1 c8 c8"},
        {"semiquavers in 3/4", 3, 4, "ssssssss", "g1 c4 c4 c4 c4 g1 c4 c4 c4 c4"},
        {"numerator one beams within each bar", 1, 8, "ssss", "g1 c4 c4 g1 c4 c4"},
        {"crotchets are not beamed", 4, 4, "cccc", "c16 c16 c16 c16"},
    };
    for (const BeamCase& c : cases) {
        ListNode* list = nullptr;
        for (const char* p = c.notes; *p; ++p) {
            Item* item = *p == 'q'   ? static_cast<Item*>(Note(3))
                         : *p == 's' ? static_cast<Item*>(Note(2))
                         : *p == 'c' ? static_cast<Item*>(Note(4))
                                     : static_cast<Item*>(new Rest(3, false));
            list = Append(list, item);
        }
        // The signature is handed to AutoBeam and never put in the list, so no score owns it and
        // the test destroys it itself.
        TimeSignature* ts = c.n ? new TimeSignature(c.n, c.d) : nullptr;
        list = AutoBeam(ts, list, LIST_Last(list));
        EXPECT_EQ(Describe(list), c.expected) << c.name;
        // A group may now stand first, so the returned node must be the true head of the list.
        EXPECT_EQ(list->prev, nullptr) << c.name;
        // Beaming again leaves the groups alone: groups never nest.
        ListNode* again = AutoBeam(ts, list, LIST_Last(list));
        EXPECT_EQ(Describe(again), c.expected) << c.name;
        Formatted f(again);
        if (ts) ts->Destroy();
    }
}

// The outer group is node 0 and its notes are nodes 1 to 5. Beaming node 3 leaves two notes on
// either side, and each pair keeps an ordinary group. Beaming 2 to 4 leaves single notes, which
// get no group. Beaming all five leaves nothing of the old group.
TEST(MakeGroup, DissolvingSplitsTheEnclosingGroupAroundTheNewOne) {
    struct Case {
        int first, last;
        const char* expected;
    } cases[] = {
        {3, 3, "g0 c8 c8 g1 c8 g0 c8 c8"},
        {2, 4, "c8 g1 c8 c8 c8 c8"},
        {1, 5, "g1 c8 c8 c8 c8 c8"},
    };
    for (const Case& c : cases) {
        ListNode* list = Stave({Note(3), Note(3), Note(3), Note(3), Note(3)});
        list = GroupRange(list, GROUP_ORDINARY, 0, 4);
        ListNode* node = MakeGroup(GROUP_BEAMED, NodeAt(list, c.first), NodeAt(list, c.last), true);
        // The new group may lie in the middle of the list, so the head is looked up from it.
        ListNode* head = LIST_First(node);
        EXPECT_EQ(Describe(head), c.expected) << c.first << ".." << c.last;
        Formatted f(head);
    }
}

}  // namespace
