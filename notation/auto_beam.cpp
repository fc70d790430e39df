/*
 * Groups runs of short notes into beams across a range of the item list. The time signature gives
 * the lengths that govern where a beam may start and end; one walk then keeps the position in the
 * bar, tries a beam at each allowed start and goes on behind it. Existing groups are stepped
 * through unchanged. The result is the first node of the range, which changes when a group is put
 * in front of it.
 */
#include "notation/score.h"

namespace vell::notation {

namespace {

struct BeamRule {
    std::uint32_t barLength;
    std::uint32_t groupUnit;  // G: where a beam may start
    std::uint32_t candidate;  // U: first length at which a beam may end
    std::uint32_t longest;    // M
};

// 4/4 gives a start unit of 8, a first end at 4 and a limit of 32; 3/4 gives 4, 4 and 16.
BeamRule RuleFor(const TimeSignature* ts) {
    if (!ts) return {64, 8, 4, 32};
    const int n = ts->numerator;
    const int d = ts->denominator;
    std::uint32_t g, u;
    if (d == 2 || d == 4) {
        g = n % 3 != 0 ? 8 : 4;
        u = 4;
    } else if (n == 6 && d == 8) {
        g = 24;
        u = 12;
    } else {
        // A numerator with no divisor from 2 up (1, or nonsense) beams as if it were 1.
        int m = 1;
        // Takes the smallest divisor: 9 gives 3, 5 gives 5.
        for (int k = 2; k <= n; ++k)
            if (n % k == 0) {
                m = k;
                break;
            }
        g = 4u * static_cast<std::uint32_t>(m);
        u = 2u * static_cast<std::uint32_t>(m);
    }
    // u is not halved, so 6/8 ends with g 12, u 12 and a limit of 48.
    if (d > 4) g /= 2;
    if (g == 0) g = 1;
    return {ts->barLength, g, u, 4 * g};
}

// A bar length of zero means no bar lines and avoids the division.
std::uint32_t BarPosition(std::uint32_t q, std::uint32_t barLength) {
    return barLength ? q % barLength : q;
}

bool IsRest(const ListNode* node) {
    return node && ItemAt(node)->Kind() == ItemKind::Rest;
}

}  // namespace

ListNode* AutoBeam(TimeSignature* timeSignature, ListNode* first, ListNode* last) {
    const BeamRule rule = RuleFor(timeSignature);
    ListNode* rangeFirst = first;
    std::uint32_t q = 0;
    ListNode* groupEnd = nullptr;  // inside an existing group until this member
    bool done = false;

    for (ListNode* node = first; node && !done;) {
        Item* item = ItemAt(node);
        if (item->Kind() == ItemKind::Group) {
            groupEnd = static_cast<Group*>(item)->last;
            if (node == last) break;
            node = node->next;
            continue;
        }
        // Restarting at the bar line measures the start unit from there.
        if (BarPosition(q, rule.barLength) == 0) q = 0;
        const bool inGroup = groupEnd != nullptr;
        const bool startable =
            !inGroup && (item->Kind() == ItemKind::Chord || item->Kind() == ItemKind::Rest) &&
            item->Length() < CROTCHET_LENGTH && q % rule.groupUnit == 0;
        if (!startable) {
            q += item->Length();
            if (node == groupEnd) groupEnd = nullptr;
            if (node == last) break;
            node = node->next;
            continue;
        }

        std::uint32_t total = 0, u = rule.candidate;
        int beamable = 0, longNotes = 0;
        ListNode* candidate = nullptr;
        std::uint32_t candidateTotal = 0, candidateRemainder = 0;
        for (ListNode* n = node;; n = n->next) {
            Item* it = ItemAt(n);
            total += it->Length();
            if (it->Kind() == ItemKind::Chord) {
                const int type = static_cast<Chord*>(it)->Type();
                if (type < 4) ++beamable;
                if (type >= 2) ++longNotes;
            }
            if (total > 0 && total % u == 0) {
                candidate = n;
                candidateTotal = total;
                candidateRemainder = BarPosition(q + total, rule.barLength);
                // Doubling favours rounder ends: four items of 8 with u starting at 4 give
                // candidates at 8, 16 and 32, not at 24.
                u *= 2;
            }
            ListNode* next = n->next;
            // Stopping here does not set the beam's end, which stays at the last candidate; items
            // scanned beyond it are left for a later start.
            if (total >= rule.longest || longNotes >= 4 || !next || n == last ||
                (candidate && candidateRemainder == 0) || IsRest(next))
                break;
            Item* after = ItemAt(next);
            // Groups do not nest: a beam stops where another group begins.
            if (after->Kind() == ItemKind::Group) break;
            if (it->Kind() == ItemKind::Chord && after->Kind() == ItemKind::Chord &&
                after->Length() > it->Length())
                break;
        }

        bool made = false;
        if (candidate && beamable >= 2) {
            const bool reachesLast = candidate == last;
            ListNode* groupNode = MakeGroup(GROUP_BEAMED, node, candidate, false);
            if (node == rangeFirst) rangeFirst = groupNode;
            made = true;
            if (reachesLast) done = true;
        }
        if (made || (candidate && candidateTotal >= rule.groupUnit)) {
            // Carry on after the beam so that its members never start another one.
            if (candidate == last) break;
            q = candidateRemainder;
            node = candidate->next;
        } else {
            // Nothing usable began here, so the walk moves by one item and a later one may start a
            // beam.
            q += item->Length();
            if (node == last) break;
            node = node->next;
        }
    }
    return rangeFirst;
}

}  // namespace vell::notation
