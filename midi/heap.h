// A fixed-capacity binary min-heap of item pointers; it does not own its items.
#pragma once

#include <cstdint>

#include "midi/export.h"

using BHeapLessP = int (*)(const void* a, const void* b);

// 32-bit counts: a track's note-off heap holds one place per note-on, which can be far
// more than 16 bits count. The record keeps its size and field order.
struct BHeap {
    std::int32_t capacity;
    std::int32_t count;
    BHeapLessP less;
    void** items;  // capacity + 1 entries, used from index 1
};

extern "C" {
VELLMIDI_EXPORT BHeap* CreateBHeap(std::int32_t capacity, BHeapLessP less);
VELLMIDI_EXPORT void DestroyBHeap(BHeap* heap);
VELLMIDI_EXPORT void BHeapInsert(BHeap* heap, void* item);
VELLMIDI_EXPORT void* ExtractMin(BHeap* heap);
}
