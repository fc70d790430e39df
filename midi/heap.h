// A fixed-capacity binary min-heap of item pointers; it does not own its items.
#pragma once

#include <cstdint>

using BHeapLessP = int (*)(const void* a, const void* b);

struct BHeap {
    std::int16_t capacity;
    std::int16_t count;
    BHeapLessP less;
    void** items;  // capacity + 1 entries, used from index 1
};

extern "C" {
BHeap* CreateBHeap(std::int16_t capacity, BHeapLessP less);
void DestroyBHeap(BHeap* heap);
void BHeapInsert(BHeap* heap, void* item);
void* ExtractMin(BHeap* heap);
}
