// The nodes of one track in list order, so that the piano roll finds the first event at
// or after a time, and the notes that sound into a time, without walking the list from
// its head. The track must be in time order for the time searches to find everything.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "midi/event.h"
#include "midi/list.h"

namespace vell::sequencer {

class TrackIndex {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Indexes the list from `head` (null for an empty track).
    void Build(ListNode* head);
    void Clear();

    std::size_t Size() const { return nodes_.size(); }
    ListNode* At(std::size_t i) const { return nodes_[i]; }
    ListNode* Head() const { return nodes_.empty() ? nullptr : nodes_.front(); }

    // The first index whose event's time is at or after `time` (Size() when none), and
    // the first whose time is after it.
    std::size_t LowerBound(std::int64_t time) const;
    std::size_t UpperBound(std::int64_t time) const;
    // Where `node` is, or npos.
    std::size_t Find(const ListNode* node) const;

    // Calls visit(index) for every note-on that still sounds at `from` (its time plus
    // duration at or after it) and starts before `to`, in list order.
    template <class Visit>
    void ForEachNote(std::int64_t from, std::int64_t to, Visit&& visit) const {
        const std::size_t first = LowerBound(from);
        const std::size_t blocks = (first + kBlock - 1) / kBlock;
        for (std::size_t b = 0; b < blocks; ++b) {
            if (blockEnd_[b] < from) continue;
            const std::size_t stop = std::min(first, (b + 1) * kBlock);
            for (std::size_t i = b * kBlock; i < stop; ++i)
                if (ends_[i] >= from) visit(i);
        }
        for (std::size_t i = first; i < nodes_.size() && TimeAt(i) < to; ++i)
            if (ends_[i] != kNoNote) visit(i);
    }

    // The note-on sounding at `time` whose first index is lowest, among those for which
    // accept(index) holds; npos when none.
    template <class Accept>
    std::size_t FirstSoundingAt(std::int64_t time, Accept&& accept) const {
        const std::size_t stop = UpperBound(time);
        for (std::size_t b = 0; b * kBlock < stop; ++b) {
            if (blockEnd_[b] <= time) continue;
            const std::size_t end = std::min(stop, (b + 1) * kBlock);
            for (std::size_t i = b * kBlock; i < end; ++i)
                if (ends_[i] > time && accept(i)) return i;
        }
        return npos;
    }

    // Keeps the index in step after the owner put `node` into the list at index `at`,
    // or took the node at `at` out of it.
    void Inserted(std::size_t at, ListNode* node);
    void Removed(std::size_t at);

    static const MidiEvent* EventOf(const ListNode* node) {
        return static_cast<const MidiEvent*>(LIST_Data(node));
    }
    std::int32_t TimeAt(std::size_t i) const { return EventOf(nodes_[i])->time; }

private:
    static constexpr std::size_t kBlock = 256;
    static constexpr std::int64_t kNoNote = INT64_MIN;

    static std::int64_t EndOf(const ListNode* node);
    // Recomputes the latest note end of every block from `block` on.
    void RecomputeBlocks(std::size_t block);

    std::vector<ListNode*> nodes_;
    std::vector<std::int64_t> ends_;      // a note-on's time + duration, else kNoNote
    std::vector<std::int64_t> blockEnd_;  // the latest end in each run of kBlock entries
};

}  // namespace vell::sequencer
