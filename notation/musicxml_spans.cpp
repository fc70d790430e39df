// Slurs and hairpins for MusicXML: each pair of indications found in one stave, in
// order, gets a number that no other open span of its kind holds.
#include <algorithm>
#include <bitset>

#include "notation/musicxml_parts.h"

namespace vell::notation {

namespace {

constexpr std::size_t NONE = static_cast<std::size_t>(-1);
constexpr int SPAN_NUMBERS = 16;  // MusicXML's number-level

struct Span {
    std::int16_t kind;
    std::size_t from;
    std::size_t to;
};

bool IsSoundingChord(const Item* item) {
    return item->Kind() == ItemKind::Chord && static_cast<const Chord*>(item)->voiceCount > 0;
}

std::size_t FirstChordFrom(const std::vector<Item*>& items, std::size_t i) {
    for (; i < items.size(); ++i)
        if (IsSoundingChord(items[i])) return i;
    return NONE;
}

std::size_t LastChordUpTo(const std::vector<Item*>& items, std::size_t i) {
    for (std::size_t k = i + 1; k-- > 0;)
        if (IsSoundingChord(items[k])) return k;
    return NONE;
}

// Numbers the spans in the order their ends come; a span finding every number taken
// is left out, as no reader could tell it from the others.
void NumberSpans(const std::vector<Span>& spans, const std::vector<Item*>& items,
                 std::unordered_map<const Item*, std::vector<SpanEnd>>& out) {
    struct End {
        std::size_t at;
        bool start;
        std::size_t span;
    };
    std::vector<End> ends;
    for (std::size_t s = 0; s < spans.size(); ++s) {
        ends.push_back({spans[s].from, true, s});
        ends.push_back({spans[s].to, false, s});
    }
    // At one item the spans that end there come before those that start there.
    std::stable_sort(ends.begin(), ends.end(), [](const End& a, const End& b) {
        return a.at != b.at ? a.at < b.at : (!a.start && b.start);
    });
    std::bitset<SPAN_NUMBERS> taken;
    std::vector<int> numbers(spans.size(), 0);
    for (const End& e : ends) {
        if (e.start) {
            for (int n = 0; n < SPAN_NUMBERS; ++n) {
                if (taken[n]) continue;
                taken[n] = true;
                numbers[e.span] = n + 1;
                break;
            }
            if (numbers[e.span] == 0) continue;
        } else {
            if (numbers[e.span] == 0) continue;
            taken[numbers[e.span] - 1] = false;
        }
        out[items[e.at]].push_back({numbers[e.span], e.start, spans[e.span].kind});
    }
}

}  // namespace

SpanPlan PlanSpans(ListNode* stave) {
    SpanPlan plan;
    std::vector<Item*> items;
    bool any = false;
    for (ListNode* n = stave; n; n = n->next) {
        items.push_back(ItemAt(n));
        any = any || ItemAt(n)->indications;
    }
    if (!any) return plan;

    std::unordered_map<const Indication*, std::size_t> where;
    std::unordered_map<const ListNode*, std::size_t> indexOf;
    std::size_t i = 0;
    for (ListNode* n = stave; n; n = n->next, ++i) {
        indexOf[n] = i;
        for (ListNode* r = ItemAt(n)->indications; r; r = r->next)
            where[LIST_Payload<Indication>(r)] = i;
    }

    std::vector<Span> slurs, wedges;
    for (std::size_t from = 0; from < items.size(); ++from) {
        for (ListNode* r = items[from]->indications; r; r = r->next) {
            const Indication* start = LIST_Payload<Indication>(r);
            if (!start->isStart || !start->partner || start->partner->partner != start ||
                start->partner->isStart || start->partner->kind != start->kind)
                continue;
            const auto end = where.find(start->partner);
            if (end == where.end()) continue;  // its other end is in no item of this stave
            std::size_t to = end->second;
            if (start->kind == INDICATION_SLUR) {
                // A slur ending at a group covers the whole group.
                if (items[to]->Kind() == ItemKind::Group) {
                    const auto* group = static_cast<const Group*>(items[to]);
                    if (group->last && indexOf.count(group->last)) to = indexOf[group->last];
                }
                const std::size_t a = FirstChordFrom(items, from);
                const std::size_t b = LastChordUpTo(items, to);
                if (a != NONE && b != NONE && a < b) slurs.push_back({start->kind, a, b});
            } else if (to > from) {
                wedges.push_back({start->kind, from, to});
            }
        }
    }
    NumberSpans(slurs, items, plan.slurs);
    NumberSpans(wedges, items, plan.wedges);
    return plan;
}

}  // namespace vell::notation
