/*
 * Mirrors a track's linked list in an array, with the end of every note beside it and the latest
 * end per block, so that searches can skip whole blocks. Build takes in the list; after that the
 * owner reports changes through Inserted and Removed. The index stores the ends, so an event whose
 * duration or status changes in place leaves them out of date until the next Build.
 */
#include "sequencer/track_index.h"

#include <algorithm>

namespace vell::sequencer {

// The mask drops the channel, so note-ons of all 16 channels count. Time 480 with duration 120
// ends at 600; the sum is made in 64 bits so that it cannot overflow.
std::int64_t TrackIndex::EndOf(const ListNode* node) {
    const MidiEvent* e = EventOf(node);
    if ((e->status & 0xF0) != 0x90) return kNoNote;
    return static_cast<std::int64_t>(e->time) + e->duration;
}

void TrackIndex::Clear() {
    nodes_.clear();
    ends_.clear();
    blockEnd_.clear();
}

void TrackIndex::Build(ListNode* head) {
    Clear();
    for (ListNode* node = head; node; node = node->next) {
        nodes_.push_back(node);
        ends_.push_back(EndOf(node));
    }
    RecomputeBlocks(0);
}

void TrackIndex::RecomputeBlocks(std::size_t block) {
    // Rounds up: 600 entries make 3 blocks, the last one with 88. No block is ever empty, so
    // max_element has something to point at.
    blockEnd_.resize((nodes_.size() + kBlock - 1) / kBlock);
    for (std::size_t b = block; b < blockEnd_.size(); ++b) {
        const auto begin = ends_.begin() + static_cast<std::ptrdiff_t>(b * kBlock);
        const auto end =
            ends_.begin() + static_cast<std::ptrdiff_t>(std::min(ends_.size(), (b + 1) * kBlock));
        blockEnd_[b] = *std::max_element(begin, end);
    }
}

std::size_t TrackIndex::LowerBound(std::int64_t time) const {
    const auto found = std::partition_point(
        nodes_.begin(), nodes_.end(), [time](ListNode* n) { return EventOf(n)->time < time; });
    return static_cast<std::size_t>(found - nodes_.begin());
}

std::size_t TrackIndex::UpperBound(std::int64_t time) const {
    const auto found = std::partition_point(
        nodes_.begin(), nodes_.end(), [time](ListNode* n) { return EventOf(n)->time <= time; });
    return static_cast<std::size_t>(found - nodes_.begin());
}

std::size_t TrackIndex::Find(const ListNode* node) const {
    if (!node) return npos;
    const std::int32_t time = EventOf(node)->time;
    // Several events can share a time, so the run of equal times is compared node by node.
    for (std::size_t i = LowerBound(time); i < nodes_.size() && TimeAt(i) == time; ++i)
        if (nodes_[i] == node) return i;
    // A track out of time order: look everywhere.
    const auto found = std::find(nodes_.begin(), nodes_.end(), node);
    return found == nodes_.end() ? npos : static_cast<std::size_t>(found - nodes_.begin());
}

void TrackIndex::Inserted(std::size_t at, ListNode* node) {
    at = std::min(at, nodes_.size());
    nodes_.insert(nodes_.begin() + static_cast<std::ptrdiff_t>(at), node);
    ends_.insert(ends_.begin() + static_cast<std::ptrdiff_t>(at), EndOf(node));
    // Entries behind the change move by one place across block borders, so later blocks are
    // recomputed too, while earlier ones stay valid.
    RecomputeBlocks(at / kBlock);
}

void TrackIndex::Removed(std::size_t at) {
    if (at >= nodes_.size()) return;
    nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(at));
    ends_.erase(ends_.begin() + static_cast<std::ptrdiff_t>(at));
    RecomputeBlocks(at / kBlock);
}

}  // namespace vell::sequencer
