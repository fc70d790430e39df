// The commands of the Bar and Group menus.
#include <algorithm>
#include <string>
#include <vector>

#include "editor/dialogs_edit.h"
#include "editor/edit_commands.h"
#include "editor/edit_session.h"
#include "editor/staff_view.h"
#include "editor/stave_walk.h"
#include "notation/midi_import.h"
#include "platform/user.h"

namespace vell::editor {

using namespace vell::notation;
using namespace vell::winlib;

namespace {

// Visits the nodes from `first` through `last`, both included, and stops early if the chain ends;
// a null `first` visits nothing. `n->next` is read after the visit, so a visitor must not unlink
// or delete its node. Code that removes nodes gathers them first, as ChordCommand does, or saves
// `next` beforehand, as Retrograde does.
template <class F>
void ForEachNode(ListNode* first, ListNode* last, F visit) {
    for (ListNode* n = first; n; n = n->next) {
        visit(n);
        if (n == last) break;
    }
}

// ---- bar styles ----------------------------------------------------------------------

void BarStyle(EditSession& e, WORD command) {
    if (!e.HasPoint()) return e.Beep();
    const int index = e.score->selection.bar;
    if (!FormattedBar(e.score, e.stave, index)) return e.Beep();
    // Going back to plain needs the bar in the selection's stave alone. The other styles are set
    // by bar index for the whole score, so every stave must have that bar. The test runs before
    // the recorder is used, so a refusal changes nothing.
    if (command != CMD_BAR_PLAIN) {
        for (int s = 0; s < e.score->staveCount; ++s)
            if (!FormattedBar(e.score, s, index))
                return e.Error("There must be a bar here in every staff.");
    }
    e.recorder.CoverBarStyles(index);
    // The boolean picks the side of the bar: true for its start, false for its end. Plain has to
    // clear both sides, while each of the others touches one. The default case is CMD_REPEAT_END,
    // the one remaining command that RunBarGroupCommand sends here.
    switch (command) {
        case CMD_BAR_PLAIN:
            SetBarStyle(e.score, index, true, BAR_PLAIN);
            SetBarStyle(e.score, index, false, BAR_PLAIN);
            break;
        case CMD_BAR_DOUBLE:
            SetBarStyle(e.score, index, false, BAR_DOUBLE);
            break;
        case CMD_REPEAT_START:
            SetBarStyle(e.score, index, true, BAR_REPEAT);
            break;
        default:
            SetBarStyle(e.score, index, false, BAR_REPEAT);
            break;
    }
    // The style goes with the bar index and not with one stave, so every stave has to be laid out
    // again.
    for (int s = 0; s < e.score->staveCount; ++s) ResetStaveFormatting(e.score, s);
    e.Commit();
}

// ---- metronome and time signatures ----------------------------------------------------

// The bar of the selection in `stave`, when it has a first node.
Bar* SelectionBar(EditSession& e, int stave) {
    Bar* bar = FormattedBar(e.score, stave, e.score->selection.bar);
    return bar && bar->first ? bar : nullptr;
}

// Covers a bar's nodes and answers their copies.
std::pair<ListNode*, ListNode*> CoverBar(EditSession& e, int stave, Bar* bar) {
    ListNode* first = bar->first;
    // A bar without a last node is treated as ending at its first, so CoverRange gets two real
    // nodes. The first must exist, which SelectionBar has checked for the callers.
    ListNode* last = bar->last ? bar->last : bar->first;
    e.recorder.CoverRange(stave, first, last);
    e.Refresh();
    // Map leads from a node as it was before the cover to its copy. Pointers read from the bar
    // earlier belong to the old nodes, so callers must go on with the returned pair.
    return {e.recorder.Map(first), e.recorder.Map(last)};
}

// Links `node` before `at`, fixing the stave's head.
void InsertBefore(Score* score, int stave, ListNode* node, ListNode* at) {
    // A null `at->prev` stands for the stave's head. `at` itself must not be null, because its
    // `prev` is read.
    InsertChainAt(score, stave, at->prev, node);
}

// Works on the top stave whichever stave holds the selection; the selection supplies just the bar
// index. The new mark replaces those that follow it in the bar.
void Metronome(EditSession& e) {
    if (!e.HasPoint()) return e.Beep();
    RememberedDialogValues& r = Remembered();
    Duration beat{r.beatType, r.beatDotted};
    int perMinute = r.beatsPerMinute;
    MetronomeDialog dialog(&e.view, &beat, &perMinute);
    const int answer = dialog.Execute();
    // The beat is remembered even when the dialog is cancelled, the speed not until OK.
    r.beatType = beat.type;
    r.beatDotted = beat.dotted;
    if (answer != DIALOG_OK) return;
    r.beatsPerMinute = perMinute;
    Bar* bar = SelectionBar(e, 0);
    if (!bar) return e.Error("There is no bar in the top staff to place the metronome mark above.");
    auto [first, last] = CoverBar(e, 0, bar);
    ListNode* node = NewItemNode(
        new notation::Metronome(beat.type, beat.dotted, static_cast<std::uint16_t>(perMinute)));
    // The mark goes behind the time signatures that open the bar but before the first other item,
    // be it a clef, a key or a note. Stopping at `last` keeps the walk inside the bar.
    ListNode* n = first;
    while (n != last && IsItemOfKind(n, ItemKind::TimeSignature)) n = n->next;
    if (IsItemOfKind(n, ItemKind::TimeSignature)) {
        // The walk ended on a time signature, so that is the bar's last node and the mark follows
        // it. Moving `last` to the new node keeps the loop below from running on into the next
        // bar.
        InsertNodeAfter(node, last);
        last = node;
    } else {
        InsertBefore(e.score, 0, node, n);
    }
    // Earlier marks of the bar after the new one go.
    for (ListNode* m = node->next; m && node != last;) {
        // Both values are taken before the removal, since `m` must not be used after it.
        ListNode* next = m->next;
        const bool atEnd = m == last;
        if (IsItemOfKind(m, ItemKind::Metronome)) RemoveItemNode(e.score, 0, m);
        if (atEnd) break;
        m = next;
    }
    ResetStaveFormatting(e.score, 0);
    e.Commit();
}

// From a bar's first node, the first that is neither a clef nor a key (up to `last`).
ListNode* PastClefsAndKeys(ListNode* first, ListNode* last) {
    // The walk stops at `last` even if that is itself a clef or a key, so callers must test the
    // kind of the node they get.
    ListNode* n = first;
    while (n && n != last && (IsItemOfKind(n, ItemKind::Clef) || IsItemOfKind(n, ItemKind::Key)))
        n = n->next;
    return n;
}

// Where a bar's time signature stands: past its clefs and keys, and past the metronome
// mark, which goes before a bar's clef.
ListNode* PastBarOpening(ListNode* first, ListNode* last) {
    // For metronome, clef, key, time signature, note this gives the time signature. For a bar
    // holding a lone clef it gives that clef, because the walk does not go past `last`.
    ListNode* n = first;
    while (n && n != last &&
           (IsItemOfKind(n, ItemKind::Clef) || IsItemOfKind(n, ItemKind::Key) ||
            IsItemOfKind(n, ItemKind::Metronome)))
        n = n->next;
    return n;
}

void RemoveMetronome(EditSession& e) {
    if (!e.HasPoint()) return e.Beep();
    Bar* bar = SelectionBar(e, 0);
    if (!bar)
        return e.Error("There is no bar in the top staff in which a metronome mark could be.");
    auto [first, last] = CoverBar(e, 0, bar);
    int removed = 0;
    // A mark standing before the clef ends the skip at once, so it is found as well. From there
    // the loop runs to the bar's end and removes each mark it meets.
    for (ListNode* n = PastClefsAndKeys(first, last); n;) {
        ListNode* next = n->next;
        const bool atEnd = n == last;
        if (IsItemOfKind(n, ItemKind::Metronome)) {
            RemoveItemNode(e.score, 0, n);
            ++removed;
        }
        if (atEnd) break;
        n = next;
    }
    // The bar was covered before the search, so a search that finds nothing ends through TouchOnly
    // and not through Commit.
    if (!removed) {
        e.Error("There doesn't seem to be a metronome mark there to remove.");
        return e.TouchOnly();
    }
    ResetStaveFormatting(e.score, 0);
    e.Commit();
}

// The staves a time signature command covers: every stave, or the selection's.
std::vector<int> TimeSignatureStaves(EditSession& e, const char* question) {
    std::vector<int> staves;
    // With one stave there is nothing to ask. An answer other than Yes gives the selection's
    // stave, so No narrows the command and does not cancel it.
    const bool all = e.score->staveCount > 1 && e.Ask(question, "Question") == IDYES;
    for (int s = 0; s < e.score->staveCount; ++s)
        if (all || s == e.stave) staves.push_back(s);
    return staves;
}

// Puts the dialog's time signature at the selected bar index in the chosen staves. A stave without
// that bar is passed over, so staves of unequal length do not stop the command.
void TimeSignatureCommand(EditSession& e) {
    if (!e.HasPoint()) return e.Beep();
    RememberedDialogValues& r = Remembered();
    TimeSignatureDialog dialog(&e.view, r.numerator, r.denominator);
    if (dialog.Execute() != DIALOG_OK) return;
    r.numerator = dialog.numerator;
    r.denominator = dialog.denominator;
    for (int s : TimeSignatureStaves(e, "Do you want this to apply to the whole stave?")) {
        Bar* bar = SelectionBar(e, s);
        if (!bar) continue;
        auto [first, last] = CoverBar(e, s, bar);
        ListNode* node = NewItemNode(new TimeSignature(r.numerator, r.denominator));
        ListNode* at = PastBarOpening(first, last);
        // PastBarOpening may have stopped on `last` while still on a clef, key or mark, and then
        // the signature goes after it. Otherwise it goes before `at`: in clef, key, note it lands
        // between the key and the note.
        if (at == last && (IsItemOfKind(at, ItemKind::Clef) || IsItemOfKind(at, ItemKind::Key) ||
                           IsItemOfKind(at, ItemKind::Metronome)))
            InsertNodeAfter(node, at);
        else
            InsertBefore(e.score, s, node, at);
        // A signature already standing there is replaced: the new node is in front of it by now,
        // so removing `at` leaves the new one in its place.
        if (IsItemOfKind(at, ItemKind::TimeSignature)) RemoveItemNode(e.score, s, at);
        ResetStaveFormatting(e.score, s);
    }
    e.Commit();
}

void RemoveTimeSignature(EditSession& e) {
    if (!e.HasPoint()) return e.Beep();
    int removed = 0;
    for (int s : TimeSignatureStaves(
             e, "Do you want this time signature\nremoved across the whole stave?")) {
        Bar* bar = SelectionBar(e, s);
        if (!bar) continue;
        ListNode* at = PastBarOpening(bar->first, bar->last);
        // This look comes before the cover, so a stave with no time signature here is not recorded
        // at all.
        if (!IsItemOfKind(at, ItemKind::TimeSignature)) continue;
        auto [first, last] = CoverBar(e, s, bar);
        // The first `at` belongs to the chain as it was before the cover, so the search is
        // repeated on the copies.
        at = PastBarOpening(first, last);
        RemoveItemNode(e.score, s, at);
        ResetStaveFormatting(e.score, s);
        ++removed;
    }
    if (!removed) {
        e.Error("There doesn't seem to be a time signature there to remove.");
        return e.TouchOnly();
    }
    e.Commit();
}

void KeySignature(EditSession& e) {
    if (!e.HasPoint()) return e.Beep();
    KeySignatureDialog dialog(&e.view);
    if (dialog.Execute() != DIALOG_OK) return;
    // The key goes in right after `e.a`, at the insertion point, and not at the bar's opening as a
    // time signature does. There is no Refresh between the cover and the insertion, so `e.a` is
    // looked up through Map.
    e.recorder.CoverGap(e.stave, e.a);
    InsertChainAt(e.score, e.stave, e.recorder.Map(e.a), NewItemNode(new Key(dialog.keyIndex)));
    ResetStaveFormatting(e.score, e.stave);
    e.Commit();
}

// ---- groups --------------------------------------------------------------------------

void ChordCommand(EditSession& e) {
    if (!e.HasRange()) return e.Beep();
    // Both checks first: a refused command must not have broken any group.
    bool others = false;
    // Text and group nodes may lie in the range and are passed over. A voice count above zero also
    // proves that there is a chord, so `lastChord` can be followed later without a null test.
    int voices = 0;
    ForEachNode(e.RangeFirst(), e.b, [&](ListNode* n) {
        const ItemKind kind = ItemAt(n)->Kind();
        if (kind == ItemKind::Chord)
            voices += static_cast<Chord*>(ItemAt(n))->voiceCount;
        else if (kind != ItemKind::Text && kind != ItemKind::Group)
            others = true;
    });
    if (others) return e.Error("You can only chord notes, not other musical objects.");
    if (voices == 0) return e.Error("There are no notes here to chord.");
    e.recorder.CoverRange(e.stave, e.RangeFirst(), e.b);
    e.Refresh();
    // Groups are broken before the chords are taken out, so that no group keeps a member that is
    // about to go. RangeFirst() is asked again afterwards, because the range may have opened with
    // a group node.
    BreakGroupsInRange(e.score, e.stave, e.a, e.b);
    std::vector<Voice> taken;
    std::uint32_t marks = 0;
    Chord* lastChord = nullptr;
    std::vector<ListNode*> chords;
    ForEachNode(e.RangeFirst(), e.b, [&](ListNode* n) {
        if (!IsItemOfKind(n, ItemKind::Chord)) return;
        auto* chord = static_cast<Chord*>(ItemAt(n));
        for (int v = 0; v < chord->voiceCount; ++v) {
            const Voice& voice = chord->voices[v];
            // Voices are the same when both pitch and accidentals match. C E followed by E G gives
            // C, E, G, in order of first appearance; an E with a different accidental stays as a
            // voice of its own.
            const bool seen = std::any_of(taken.begin(), taken.end(), [&](const Voice& t) {
                return t.pitch == voice.pitch && t.accidentals == voice.accidentals;
            });
            if (!seen) taken.push_back(voice);
        }
        marks |= chord->marks;
        lastChord = chord;
        chords.push_back(n);
    });
    // The marks of all the chords are united, but the duration comes from the last one: a quarter
    // followed by a half gives a half. It is read out now because the next step removes that
    // chord.
    const int type = lastChord->Type();
    const bool dotted = lastChord->Dotted();
    for (ListNode* n : chords) RemoveItemNode(e.score, e.stave, n);
    auto* chord = new Chord(CopyVoices(taken.data(), static_cast<int>(taken.size())),
                            static_cast<int>(taken.size()), marks, type, dotted);
    // Text nodes of the range were not removed, so they now follow the new chord, which stands
    // right after `e.a`.
    InsertChainAt(e.score, e.stave, e.a, NewItemNode(chord));
    ResetStaveFormatting(e.score, e.stave);
    e.Commit();
}

// Splits one chord into a run of single-voice chords, each with the full marks and duration, so a
// quarter chord of three voices becomes three quarters in a row.
void Unchord(EditSession& e) {
    if (!e.HasRange()) return e.Beep();
    if (e.b != e.RangeFirst()) return e.Error("You can only unchord a single chord.");
    if (!IsItemOfKind(e.b, ItemKind::Chord))
        return e.Error("You can't unchord that; it's not a chord.");
    e.recorder.CoverRange(e.stave, e.b, e.b);
    e.Refresh();
    auto* chord = static_cast<Chord*>(ItemAt(e.b));
    ListNode* before = e.b->prev;
    for (int v = 0; v < chord->voiceCount; ++v) {
        auto* one = new Chord(CopyVoices(&chord->voices[v], 1), 1, chord->marks, chord->Type(),
                              chord->Dotted());
        ListNode* node = NewItemNode(one);
        // `before` moves on to the node just inserted, so voices 0, 1, 2 come out in that order in
        // front of the original. The original is removed after the loop because each round still
        // reads from it.
        InsertChainAt(e.score, e.stave, before, node);
        before = node;
    }
    RemoveItemNode(e.score, e.stave, e.b);
    ResetStaveFormatting(e.score, e.stave);
    e.Commit();
}

void Indication(EditSession& e, IndicationKind kind) {
    if (!e.HasRange() || (e.a && e.a->next == e.b)) return e.Beep();
    e.recorder.CoverRange(e.stave, e.RangeFirst(), e.b);
    e.Refresh();
    ListNode* first = e.RangeFirst();
    Item* start = ItemAt(first);
    // When the range opens with a group node, the indication is tied to the group's first member
    // and not to the group itself.
    if (start->Kind() == ItemKind::Group && static_cast<Group*>(start)->first)
        start = ItemAt(static_cast<Group*>(start)->first);
    AddIndicationPair(start, ItemAt(e.b), kind);
    ResetStaveFormatting(e.score, e.stave);
    e.Commit();
}

void Beam(EditSession& e) {
    if (!e.HasRange()) return e.Beep();
    e.recorder.CoverRange(e.stave, e.RangeFirst(), e.b);
    e.Refresh();
    // Old groups go first, so the new one is not built across them.
    BreakGroupsInRange(e.score, e.stave, e.a, e.b);
    MakeGroup(GROUP_BEAMED, e.RangeFirst(), e.b, true);
    // MakeGroup is given neither score nor stave, so it cannot correct the stave's head itself if
    // the group node lands at the front of the list.
    FixStaveHead(e.score, e.stave);
    ResetStaveFormatting(e.score, e.stave);
    e.Commit();
}

void BreakGroup(EditSession& e) {
    if (!e.HasRange()) return e.Beep();
    e.recorder.CoverRange(e.stave, e.RangeFirst(), e.b);
    e.Refresh();
    BreakGroupsInRange(e.score, e.stave, e.a, e.b);
    ResetStaveFormatting(e.score, e.stave);
    e.Commit();
}

void Tuplet(EditSession& e, bool simple) {
    if (!e.HasRange()) return e.Beep();
    std::uint16_t total = 0;
    ForEachNode(e.RangeFirst(), e.b, [&](ListNode* n) {
        // A group node is left out because its members are nodes of the same chain and are counted
        // themselves.
        if (!IsGroupNode(n)) total = static_cast<std::uint16_t>(total + ItemLength(ItemAt(n)));
    });
    if (total == 0) return e.Beep();
    int chosen = 0;
    std::vector<TupletChoice> choices = TupletChoices(total, &chosen);
    if (choices.empty()) return e.Beep();
    int timeOf;
    // The simple command keeps the choice TupletChoices marked and derives the second number from
    // its count. The dialog lets the user settle both.
    if (simple) {
        timeOf = SimpleTupletNumber(choices[static_cast<std::size_t>(chosen)].count);
    } else {
        TupletDialog dialog(&e.view, choices, chosen);
        if (dialog.Execute() != DIALOG_OK) return;
        chosen = dialog.chosen;
        timeOf = dialog.timeOf;
    }
    // Everything that can end the command comes before the cover, so giving up leaves score and
    // recorder alone. This also checks the index before it is used below.
    if (chosen < 0 || chosen >= static_cast<int>(choices.size()) || timeOf <= 0) return;
    const TupletChoice& choice = choices[static_cast<std::size_t>(chosen)];
    e.recorder.CoverRange(e.stave, e.RangeFirst(), e.b);
    e.Refresh();
    BreakGroupsInRange(e.score, e.stave, e.a, e.b);
    ListNode* node = MakeGroup(GROUP_TUPLED, e.RangeFirst(), e.b, true);
    auto* group = static_cast<Group*>(ItemAt(node));
    // The group holds `count` notes of the chosen duration in the time of `timeOf` of them: with
    // count 3, timeOf 2 and a quarter, three quarters fill the length of two.
    group->tupledLength =
        static_cast<std::int16_t>(timeOf * DurationLength(choice.type, choice.dotted));
    group->tupledCount = static_cast<std::int16_t>(choice.count);
    FixStaveHead(e.score, e.stave);
    ResetStaveFormatting(e.score, e.stave);
    e.Commit();
}

// The nearest time signature walking back from `node` (itself included).
TimeSignature* TimeSignatureBefore(ListNode* node) {
    for (ListNode* n = node; n; n = n->prev)
        if (IsItemOfKind(n, ItemKind::TimeSignature)) return static_cast<TimeSignature*>(ItemAt(n));
    return nullptr;
}

void BeamRun(EditSession& e, int stave, ListNode* a, ListNode* last, TimeSignature* ts) {
    // `a` is the node before the run, or null for a run from the stave's head. Breaking groups may
    // change what follows it, so `first` is read afterwards.
    BreakGroupsInRange(e.score, stave, a, last);
    ListNode* first = a ? a->next : e.score->staves[static_cast<std::size_t>(stave)];
    if (first) AutoBeam(ts, first, last);
    FixStaveHead(e.score, stave);
    ResetStaveFormatting(e.score, stave);
}

void AutoBeamCommand(EditSession& e) {
    if (e.valid && e.a && e.b && e.a != e.b) {
        // The search begins at the node before the range and so yields the signature in force
        // where the beaming starts. One inside the range is not looked for here, and null is
        // passed on when none precedes.
        TimeSignature* ts = TimeSignatureBefore(e.a);
        e.recorder.CoverRange(e.stave, e.RangeFirst(), e.b);
        e.Refresh();
        BeamRun(e, e.stave, e.a, e.b, ts);
        return e.Commit();
    }
    if (e.valid && e.a && e.a == e.b) {
        if (e.Ask("Auto-beam the rest of the staff?", "Confirm") != IDYES) return e.TouchOnly();
        if (!e.a->next) return e.TouchOnly();
        TimeSignature* ts = TimeSignatureBefore(e.a);
        e.recorder.CoverFrom(e.stave, e.a->next);
        e.Refresh();
        // The tail is looked up after the cover, so it is a node of the copied run.
        BeamRun(e, e.stave, e.a, LIST_Last(e.a), ts);
        return e.Commit();
    }
    if (e.Ask("Auto-beam the whole piece?", "Confirm") != IDYES) return e.TouchOnly();
    for (int s = 0; s < e.score->staveCount; ++s) {
        ListNode* head = e.score->staves[static_cast<std::size_t>(s)];
        if (!head) continue;
        e.recorder.CoverStave(s);
        // CoverStave puts copies in the stave's place, so the head is read again.
        head = e.score->staves[static_cast<std::size_t>(s)];
        // Nothing precedes the run here, so the search goes forward and the stave's first time
        // signature serves, even if notes come before it.
        TimeSignature* ts = nullptr;
        for (ListNode* n = head; n && !ts; n = n->next)
            if (IsItemOfKind(n, ItemKind::TimeSignature))
                ts = static_cast<TimeSignature*>(ItemAt(n));
        BeamRun(e, s, nullptr, LIST_Last(head), ts);
    }
    e.Refresh();
    e.Commit();
}

// ---- transpose, invert, retrograde ---------------------------------------------------------

struct Scope {
    int stave;
    ListNode* first;
    ListNode* last;
};

// The staves and runs a transposition covers, and the dialog title's scope word.
std::vector<Scope> PitchScope(EditSession& e, int* kind) {
    std::vector<Scope> scopes;
    // `kind` is 0 for a range, 1 for the rest of the stave after a point and 2 for the whole
    // piece. TransposeOrInvert indexes its title tables with it, so the orders must agree.
    if (e.valid && e.a && e.b && e.a != e.b) {
        *kind = 0;
        scopes.push_back({e.stave, e.a->next, e.b});
    } else if (e.valid && e.a && e.a == e.b) {
        *kind = 1;
        // With nothing after the point the list stays empty, and the command then changes no
        // pitch.
        if (e.a->next) scopes.push_back({e.stave, e.a->next, LIST_Last(e.a)});
    } else {
        *kind = 2;
        for (int s = 0; s < e.score->staveCount; ++s) {
            ListNode* head = e.score->staves[static_cast<std::size_t>(s)];
            if (head) scopes.push_back({s, head, LIST_Last(head)});
        }
    }
    return scopes;
}

// Used when no key precedes a run. It is made on first use and shared by later commands, so a
// caller must neither delete nor alter it.
Key* SharedDefaultKey() {
    static Key* key = new Key(DEFAULT_KEY_INDEX);
    return key;
}

void TransposeOrInvert(EditSession& e, bool invert) {
    int kind = 0;
    std::vector<Scope> scopes = PitchScope(e, &kind);
    static const char* const kTransposeTitles[] = {"Transpose Area", "Transpose Rest of Staff",
                                                   "Transpose Whole Piece"};
    static const char* const kInvertTitles[] = {"Invert Area around pitch",
                                                "Invert Rest of Staff around pitch",
                                                "Invert Whole Piece around pitch"};
    TransposeDialog dialog(&e.view, invert ? kInvertTitles[kind] : kTransposeTitles[kind]);
    if (dialog.Execute() != DIALOG_OK) return;
    const int k = dialog.semitones;
    // The first voice of the first chord met fixes the axis. Both variables live outside the loop,
    // so all later voices, in other staves too, are mirrored around the same pitch.
    bool haveAxis = false;
    int axis = 0;
    for (Scope& scope : scopes) {
        e.recorder.CoverRange(scope.stave, scope.first, scope.last);
        scope.first = e.recorder.Map(scope.first);
        scope.last = e.recorder.Map(scope.last);
        Key* key = nullptr;
        // The nearest key at or before the run's start decides the spelling of the whole run; a
        // key change further on has no say.
        for (ListNode* n = scope.first; n && !key; n = n->prev)
            if (IsItemOfKind(n, ItemKind::Key)) key = static_cast<Key*>(ItemAt(n));
        if (!key) key = SharedDefaultKey();
        const bool flats = key->info && !key->info->sharps;
        ForEachNode(scope.first, scope.last, [&](ListNode* n) {
            Item* item = ItemAt(n);
            // The group stays whole, but its stored layout was made for the old pitches.
            if (item->Kind() == ItemKind::Group) static_cast<Group*>(item)->layoutValid = 0;
            if (item->Kind() != ItemKind::Chord) return;
            auto* chord = static_cast<Chord*>(item);
            std::vector<Voice> voices(chord->voices, chord->voices + chord->voiceCount);
            for (Voice& voice : voices) {
                const int note = MidiNoteOfVoice(voice, 0);
                if (invert && !haveAxis) {
                    axis = note + k;
                    haveAxis = true;
                }
                // With a first note of 60 and k = 2 the axis is 62, so 60 becomes 64 and a later
                // 64 becomes 60. Transposing by the same k turns 60 into 62.
                voice = VoiceForMidiNote(invert ? 2 * axis - note : note + k, flats);
            }
            RebuildChord(chord, CopyVoices(voices.data(), static_cast<int>(voices.size())),
                         static_cast<int>(voices.size()), chord->marks, chord->Type(),
                         chord->Dotted());
        });
        ResetStaveFormatting(e.score, scope.stave);
    }
    e.Refresh();
    e.Commit();
}

void Retrograde(EditSession& e) {
    if (!e.HasRange() || !e.a) return e.Beep();
    e.recorder.CoverRange(e.stave, e.RangeFirst(), e.b);
    e.Refresh();
    ListNode* reversed = nullptr;
    // Each clone is put before the previous one, so A B C grows as A, then B A, then C B A. Group
    // nodes are left out and the result comes back ungrouped. This must happen while the originals
    // are still in the chain.
    ForEachNode(e.RangeFirst(), e.b, [&](ListNode* n) {
        if (IsGroupNode(n)) return;
        ListNode* node = NewItemNode(ItemAt(n)->Clone());
        node->next = reversed;
        if (reversed) reversed->prev = node;
        reversed = node;
    });
    BreakGroupsInRange(e.score, e.stave, e.a, e.b);
    for (ListNode* n = e.RangeFirst(); n;) {
        ListNode* next = n->next;
        const bool atEnd = n == e.b;
        RemoveItemNode(e.score, e.stave, n);
        if (atEnd) break;
        n = next;
    }
    // The old run is gone by now. `e.a`, which the check at the top requires, lies before it and
    // is the fixed node the reversed chain hangs on.
    InsertChainAt(e.score, e.stave, e.a, reversed);
    ResetStaveFormatting(e.score, e.stave);
    e.Commit();
}

}  // namespace

// Tells whether the command was one of these, not whether it changed anything: a refused or
// cancelled command answers true as well. False means another identifier or a view without a
// score.
bool RunBarGroupCommand(StaffView& view, WORD command) {
    if (!view.score) return false;
    EditSession e(view);
    switch (command) {
        case CMD_BAR_PLAIN:
        case CMD_BAR_DOUBLE:
        case CMD_REPEAT_START:
        case CMD_REPEAT_END:
            BarStyle(e, command);
            return true;
        case CMD_METRONOME:
            Metronome(e);
            return true;
        case CMD_REMOVE_METRONOME:
            RemoveMetronome(e);
            return true;
        case CMD_TIME_SIGNATURE:
            TimeSignatureCommand(e);
            return true;
        case CMD_REMOVE_TIME_SIGNATURE:
            RemoveTimeSignature(e);
            return true;
        case CMD_KEY_SIGNATURE:
            KeySignature(e);
            return true;
        case CMD_CHORD:
            ChordCommand(e);
            return true;
        case CMD_UNCHORD:
            Unchord(e);
            return true;
        case CMD_SLUR:
            Indication(e, INDICATION_SLUR);
            return true;
        case CMD_CRESCENDO:
            Indication(e, INDICATION_CRESCENDO);
            return true;
        case CMD_DECRESCENDO:
            Indication(e, INDICATION_DECRESCENDO);
            return true;
        case CMD_BEAM:
            Beam(e);
            return true;
        case CMD_TUPLET:
        case CMD_SIMPLE_TUPLET:
            Tuplet(e, command == CMD_SIMPLE_TUPLET);
            return true;
        case CMD_BREAK_GROUP:
            BreakGroup(e);
            return true;
        case CMD_AUTO_BEAM:
            AutoBeamCommand(e);
            return true;
        case CMD_TRANSPOSE:
            TransposeOrInvert(e, false);
            return true;
        case CMD_INVERT:
            TransposeOrInvert(e, true);
            return true;
        case CMD_RETROGRADE:
            Retrograde(e);
            return true;
        default:
            return false;
    }
}

}  // namespace vell::editor
