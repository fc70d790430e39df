// Formatting: cutting staves into bars, splitting and rejoining at bar lines, and the
// accidentals each head shows.
#include <algorithm>
#include <cstring>
#include <vector>

#include "notation/score.h"

namespace vell::notation {

namespace {

// Zero means that a plain head at the step needs no sign.
struct AccidentalState {
    std::int16_t steps[7];
};

// A null key leaves all steps plain. Three sharps mark steps 8, 5 and 2, three flats 4, 7 and 10.
// A fourth sharp lands on -1, so StepClass has to accept negative steps.
void ResetAccidentals(AccidentalState& state, const Key* key) {
    std::memset(state.steps, 0, sizeof state.steps);
    if (!key) return;
    const bool sharps = key->info->sharps != 0;
    int step = sharps ? 8 : 4;
    for (int i = 0; i < key->info->count && i < 7; ++i) {
        state.steps[StepClass(step)] |= sharps ? ACCIDENTAL_SHARP : ACCIDENTAL_FLAT;
        step += sharps ? -3 : 3;
    }
}

// If the key holds a sharp, a sharp head shows nothing, a plain one then shows a natural and
// clears the step, and the next sharp head shows its sharp again. The state is updated voice by
// voice, so a voice affects later ones on the same step.
void ApplyShownAccidentals(Chord* chord, AccidentalState& state) {
    for (int i = 0; i < chord->voiceCount; ++i) {
        Voice& voice = chord->voices[i];
        std::int16_t& v = state.steps[StepClass(voice.pitch)];
        // Bits beyond sharp, flat and natural are kept in the file but mean nothing here.
        const std::int16_t a = voice.accidentals & ACCIDENTAL_BITS;
        std::int16_t shown;
        if (v == 0) {
            shown = a;
            v = static_cast<std::int16_t>(v | a);
        } else if (a == 0) {
            shown = ACCIDENTAL_NATURAL;
            v = 0;
        } else if (a & ACCIDENTAL_NATURAL) {
            shown = a;
            v = static_cast<std::int16_t>(a & ~ACCIDENTAL_NATURAL);
        } else if (a == v) {
            shown = 0;
        } else {
            // A flat after a sharp shows natural and flat, and only the flat stays in force.
            shown = static_cast<std::int16_t>(a | ACCIDENTAL_NATURAL);
            v = a;
        }
        voice.shown = shown;
    }
    // Measured from the shown bits, so it must follow the loop.
    chord->accidentalWidth = ShownAccidentalWidth(*chord);
}

// The Chord that receives the array frees it, so two parts must not share one.
Voice* CopyVoices(const Chord* chord) {
    if (chord->voiceCount <= 0) return nullptr;
    Voice* copy = new Voice[chord->voiceCount];
    std::memcpy(copy, chord->voices, sizeof(Voice) * chord->voiceCount);
    return copy;
}

// Both parts must be single durations, or the rhythm would change.
bool SplitChord(ListNode* node, Chord* chord, std::uint32_t at) {
    Duration d1, d2;
    // Testing the position first keeps the unsigned subtraction from wrapping; on failure nothing
    // has been changed.
    if (at >= chord->length || !IsExactDuration(at, &d1) ||
        !IsExactDuration(chord->length - at, &d2))
        return false;
    Chord* second =
        new Chord(CopyVoices(chord), chord->voiceCount, chord->marks, d2.type, d2.dotted);
    second->tiedBack = 1;
    // Taken before the first part's mark is overwritten, so a tie onward passes to the second
    // part.
    second->tiedForward = chord->tiedForward;
    chord->SetDuration(d1.type, d1.dotted);
    chord->tiedForward = 1;
    InsertNodeAfter(NewItemNode(second), node);
    return true;
}

bool SplitRest(ListNode* node, Rest* rest, std::uint32_t at) {
    Duration d1, d2;
    if (at >= rest->length || !IsExactDuration(at, &d1) || !IsExactDuration(rest->length - at, &d2))
        return false;
    Rest* second = new Rest(d2.type, d2.dotted);
    second->tiedBack = 1;
    second->tiedForward = rest->tiedForward;
    rest->SetDuration(d1.type, d1.dotted);
    rest->tiedForward = 1;
    InsertNodeAfter(NewItemNode(second), node);
    return true;
}

bool SplitMember(ListNode* node, std::uint32_t at) {
    Item* item = ItemAt(node);
    if (item->Kind() == ItemKind::Chord) return SplitChord(node, static_cast<Chord*>(item), at);
    if (item->Kind() == ItemKind::Rest) return SplitRest(node, static_cast<Rest*>(item), at);
    return false;
}

// Cuts between members where the running length meets the cut, and otherwise splits the member
// lying across it. Members of 8, 8 and 8 cut at 12 split the second at 12 - 8 = 4, giving 8 + 4
// and 4 + 8 if 4 is an exact duration.
bool SplitBeamedGroup(Group* group, std::uint32_t at) {
    std::uint32_t total = 0;
    ListNode* splitPoint = nullptr;
    for (ListNode* m = group->first; m; m = m->next) {
        const std::uint32_t length = ItemLength(ItemAt(m));
        if (total + length == at && m != group->last) {
            splitPoint = m;
            break;
        }
        if (total + length > at) {
            if (!SplitMember(m, at - total)) return false;
            // The second part of a last member is still a member.
            if (m == group->last) group->last = m->next;
            splitPoint = m;
            break;
        }
        total += length;
        if (m == group->last) return false;
    }
    if (!splitPoint || splitPoint == group->last) return false;
    // Built before its node goes in, while splitPoint->next is still the second half's first
    // member, and before the old last is overwritten. The node then sits directly ahead of its
    // members, as the list keeps groups.
    Group* second = new Group(GROUP_BEAMED, splitPoint->next, group->last);
    second->tiedBack = 1;
    second->tiedForward = group->tiedForward;
    group->last = splitPoint;
    group->tiedForward = 1;
    group->layoutValid = 0;
    InsertNodeAfter(NewItemNode(second), splitPoint);
    return true;
}

// A group that is not beamed is refused and stays whole.
bool SplitAt(ListNode* node, std::uint32_t at) {
    Item* item = ItemAt(node);
    if (item->Kind() == ItemKind::Group) {
        Group* group = static_cast<Group*>(item);
        return group->type == GROUP_BEAMED && SplitBeamedGroup(group, at);
    }
    return SplitMember(node, at);
}

// Null marks an item that takes no time in a bar and has no tie marks.
TimedItem* AsTimed(Item* item) {
    switch (item->Kind()) {
        case ItemKind::Chord:
        case ItemKind::Rest:
        case ItemKind::Group:
            return static_cast<TimedItem*>(item);
        default:
            return nullptr;
    }
}

// Needed early because rejoining a group rejoins the range of its members in turn.
void RejoinRange(ListNode* first, ListNode** last);

bool StartsWithSplitTail(ListNode* start) {
    TimedItem* item = AsTimed(ItemAt(start));
    return item && item->tiedBack;
}

// Merges the split part after `node` back into it. Only a successor marked tied-back
// is the split's second part; anything else (an item inserted since) stays.
bool RejoinWithSuccessor(ListNode* node, ListNode** merged = nullptr) {
    TimedItem* item = AsTimed(ItemAt(node));
    ListNode* next = NextTopLevel(node);
    TimedItem* successor = next ? AsTimed(ItemAt(next)) : nullptr;
    if (!successor || !successor->tiedBack || successor->Kind() != item->Kind()) {
        // The second part is gone, so the mark is cleared and not followed again.
        item->tiedForward = 0;
        return false;
    }
    if (item->Kind() == ItemKind::Group) {
        // Take in the whole chain of split groups before the members, whose tied
        // parts may sit in any of them.
        Group* group = static_cast<Group*>(item);
        for (;;) {
            Group* second = static_cast<Group*>(successor);
            // The second group's members stay in the list; moving the end and removing only its
            // node puts them inside the first group.
            group->last = second->last;
            group->tiedForward = second->tiedForward;
            group->layoutValid = 0;
            if (merged && *merged == next) *merged = node;
            LIST_Remove(next);
            second->Destroy();
            if (!group->tiedForward) break;
            next = NextTopLevel(node);
            successor = next ? AsTimed(ItemAt(next)) : nullptr;
            if (!successor || !successor->tiedBack || successor->Kind() != ItemKind::Group) {
                group->tiedForward = 0;
                break;
            }
        }
        // Passing the group's own last pointer moves it back when the last member is merged into
        // an earlier one.
        RejoinRange(group->first, &group->last);
        return true;
    }
    // Take in every part of the split at once: a part's own sum need not be a single
    // duration, the whole always is.
    std::uint32_t sum = item->Length();
    // Collected before any change, so a sum over 96 can return with the list and marks untouched.
    std::vector<ListNode*> parts;
    TimedItem* tail = item;
    while (tail->tiedForward && next) {
        TimedItem* part = AsTimed(ItemAt(next));
        if (!part || !part->tiedBack || part->Kind() != item->Kind()) break;
        sum += part->Length();
        parts.push_back(next);
        tail = part;
        next = next->next;
    }
    if (sum > 96) return false;
    const Duration d = DurationForLength(sum);
    if (item->Kind() == ItemKind::Chord)
        static_cast<Chord*>(item)->SetDuration(d.type, d.dotted);
    else
        static_cast<Rest*>(item)->SetDuration(d.type, d.dotted);
    // Still set if something broke the chain; the next attempt then finds no second part and
    // clears it.
    item->tiedForward = tail->tiedForward;
    for (ListNode* part : parts) {
        if (merged && *merged == part) *merged = node;
        Item* partItem = ItemAt(part);
        LIST_Remove(part);
        partItem->Destroy();
    }
    return true;
}

// A merged node is tried again, and the end is tested only after that, because the merge may have
// moved it. A null last runs to the end of the list.
void RejoinRange(ListNode* first, ListNode** last) {
    for (ListNode* n = first; n;) {
        TimedItem* item = AsTimed(ItemAt(n));
        if (item && item->tiedForward && RejoinWithSuccessor(n, last)) continue;
        if (last && n == *last) break;
        n = NextTopLevel(n);
    }
}

// Cuts one stave into bars, one FormatBar call for each. state refers to the score's stored entry,
// so the signatures and split mark one bar leaves there are where the next begins.
struct BarFormatter {
    Score* score;
    int stave;
    StaveFormatState& state;
    AccidentalState accidentals;

    // FormatBar steps over a group as one item, so changes inside are picked up here. A time
    // signature found here affects the next bar, not the room left in this one.
    void ScanGroupMembers(Group* group) {
        group->ForEachMember([&](Item* m) {
            switch (m->Kind()) {
                case ItemKind::Clef:
                    state.clef = static_cast<Clef*>(m);
                    break;
                case ItemKind::Key:
                    state.key = static_cast<Key*>(m);
                    ResetAccidentals(accidentals, state.key);
                    break;
                case ItemKind::TimeSignature:
                    state.timeSignature = static_cast<TimeSignature*>(m);
                    break;
                case ItemKind::Chord:
                    ApplyShownAccidentals(static_cast<Chord*>(m), accidentals);
                    break;
                default:
                    break;
            }
        });
    }

    // Answers the node the next bar starts at.
    ListNode* FormatBar(Bar* bar, ListNode* start) {
        // Moving a time signature starts the bar again, and each attempt must begin from the same
        // signatures and split mark.
        const StaveFormatState atStart = state;
    again:
        state.timeSignature = atStart.timeSignature;
        state.clef = atStart.clef;
        state.key = atStart.key;
        bar->timeSignature = state.timeSignature;
        bar->clefInForce = state.clef;
        bar->keyInForce = state.key;
        bar->tiedBack = atStart.lastBarEndedSplit;
        bar->tiedForward = 0;
        bar->type = GROUP_ORDINARY;
        bar->first = bar->last = start;
        state.lastBarEndedSplit = 0;
        std::uint32_t remaining = state.timeSignature->barLength;
        ResetAccidentals(accidentals, state.key);
        bool timedMet = false;
        bool clefFirst = false;

        for (ListNode* n = start; n;) {
            bar->last = n;
            Item* item = ItemAt(n);
            switch (item->Kind()) {
                case ItemKind::Clef:
                    state.clef = static_cast<Clef*>(item);
                    if (!timedMet) clefFirst = true;
                    break;
                case ItemKind::Key:
                    state.key = static_cast<Key*>(item);
                    ResetAccidentals(accidentals, state.key);
                    break;
                case ItemKind::TimeSignature: {
                    TimeSignature* ts = static_cast<TimeSignature*>(item);
                    // If the signature cannot be moved below, it takes effect from the next bar.
                    state.timeSignature = ts;
                    if (!timedMet) {
                        bar->timeSignature = ts;
                        remaining = ts->barLength;
                    } else if (!clefFirst && !StartsWithSplitTail(start)) {
                        // A time signature after notes belongs at the start of its bar;
                        // not between the parts of a split note, which must rejoin.
                        // Behind those already moved, so time signatures keep their order.
                        ListNode* at = start;
                        while (ItemAt(at)->Kind() == ItemKind::TimeSignature) at = at->next;
                        // The same node moves, so whatever holds it (an undo step) still does.
                        if (n->prev) n->prev->next = n->next;
                        if (n->next) n->next->prev = n->prev;
                        n->prev = n->next = nullptr;
                        ListNode* moved = n;
                        LIST_Insert(moved, at);
                        if (!moved->prev) score->staves[stave] = moved;
                        if (at == start) start = moved;
                        // On the new pass the signature comes before the notes, so it is not moved
                        // twice and the restarts end.
                        goto again;
                    }
                    break;
                }
                default:
                    break;
            }
            TimedItem* timed = AsTimed(item);
            if (!timed) {
                n = n->next;
                continue;
            }
            timedMet = true;
            // Undoes an earlier split, so the full length is measured against the room left. item
            // stays valid because later parts are merged into it.
            if (timed->tiedForward) RejoinWithSuccessor(n);
            if (item->Kind() == ItemKind::Chord)
                ApplyShownAccidentals(static_cast<Chord*>(item), accidentals);
            else if (item->Kind() == ItemKind::Group)
                ScanGroupMembers(static_cast<Group*>(item));

            const std::uint32_t length = item->Length();
            bool ends = false;
            if (length > remaining) {
                // With 16 left, a chord of 32 leaves 16 here and opens the next bar with 16, if
                // those are exact durations. A refused cut keeps the item whole in this bar, with
                // no tie.
                if (SplitAt(n, remaining)) {
                    bar->tiedForward = 1;
                    state.lastBarEndedSplit = 1;
                }
                ends = true;
            } else {
                remaining -= length;
                ends = remaining == 0;
            }
            // Members follow their group's node in the list, so the bar ends with the last one and
            // the walk resumes after it. Read after the split, which may have shortened the group.
            ListNode* end = n;
            if (item->Kind() == ItemKind::Group && static_cast<Group*>(item)->last)
                end = static_cast<Group*>(item)->last;
            bar->last = end;
            if (ends) return end->next;
            n = end->next;
        }
        return nullptr;
    }
};

TimeSignature* FirstTimeSignature(ListNode* first) {
    for (ListNode* n = first; n; n = n->next)
        if (ItemAt(n)->Kind() == ItemKind::TimeSignature)
            return static_cast<TimeSignature*>(ItemAt(n));
    return nullptr;
}

Clef* FirstClef(ListNode* first) {
    for (ListNode* n = first; n; n = n->next)
        if (ItemAt(n)->Kind() == ItemKind::Clef) return static_cast<Clef*>(ItemAt(n));
    return nullptr;
}

}  // namespace

// Merges splits from the head of the stave up to the watched node and leaves later ones alone;
// null means the whole stave. If the watched node is merged away, the pointer is set to the
// survivor.
void RejoinStave(ListNode** first, ListNode** watched) {
    for (ListNode* n = *first; n;) {
        TimedItem* item = AsTimed(ItemAt(n));
        if (item && item->tiedForward && RejoinWithSuccessor(n, watched)) {
            if (watched && *watched == n) return;
            continue;
        }
        if (watched && n == *watched) return;
        n = NextTopLevel(n);
    }
}

// Resumes where the last call stopped and goes on through bar upToBar, or to the end of the stave
// for -1. Each FormatBar call supplies the next start node.
void FormatStave(Score* score, int stave, int upToBar) {
    StaveFormatState& state = score->formats[stave];
    int j = state.barsFormatted;
    if (j >= score->barCount) return;

    ListNode* barNode = state.barNode;
    // Without a full saved state, the place is found by counting from the score's first bar, and
    // only the missing signatures are filled in.
    if (!barNode || !state.timeSignature || !state.clef || !state.key) {
        TimeSignature* ts = nullptr;
        Clef* clef = nullptr;
        Key* key = nullptr;
        barNode = score->bars;
        for (int i = 0; i < j && barNode; ++i) {
            if (Bar* bar = BarData(barNode)->bars[stave]) {
                ts = bar->timeSignature;
                clef = bar->clefInForce;
                key = bar->keyInForce;
            }
            barNode = barNode->next;
        }
        if (!state.timeSignature) state.timeSignature = ts;
        if (!state.clef) state.clef = clef;
        if (!state.key) state.key = key;
        // A signature or clef further along also serves the bars before it; the defaults below see
        // that FormatBar gets no null.
        if (!state.timeSignature) state.timeSignature = FirstTimeSignature(score->staves[stave]);
        if (!state.clef) state.clef = FirstClef(score->staves[stave]);
        if (!state.timeSignature) state.timeSignature = DefaultTimeSignature();
        if (!state.clef) state.clef = DefaultClef();
        if (!state.key) state.key = DefaultKey();
    }

    BarFormatter formatter{score, stave, state, {}};
    ListNode* next = state.nextNode;
    while (next && (upToBar == -1 || j <= upToBar)) {
        BarNodeData* data = BarData(barNode);
        Bar*& bar = data->bars[stave];
        if (!bar) bar = new Bar(j, data->startStyles[stave], data->endStyles[stave]);
        state.barsHeld = std::max(state.barsHeld, j + 1);
        next = formatter.FormatBar(bar, next);
        for (int s = 0; s < score->staveCount; ++s)
            if (data->bars[s]) data->bars[s]->layoutValid = 0;
        ++j;
        if (!barNode->next) AppendBarNode(score, barNode);
        barNode = barNode->next;
    }
    state.barsFormatted = j;
    state.nextNode = next;
    state.barNode = barNode;
    // Bars past the formatting point are stale.
    ListNode* stale = barNode;
    // If 12 bars were held and formatting stops after 9, bars 9, 10 and 11 are destroyed and their
    // slots cleared, to be built anew when formatted.
    for (int i = j; stale && i < state.barsHeld; ++i, stale = stale->next) {
        Bar*& bar = BarData(stale)->bars[stave];
        if (bar) {
            bar->Destroy();
            bar = nullptr;
        }
    }
    state.barsHeld = j;
}

}  // namespace vell::notation
