/*
 * Keeps item pointers in a binary tree laid out in an array from index 1, where the children of i
 * sit at 2i and 2i + 1. Inserting lifts an item towards the root and extracting sinks one from it,
 * so the least item by the caller's comparison stays at index 1.
 */
#include "midi/heap.h"

#include <cstdlib>
#include <utility>

BHeap* CreateBHeap(std::int32_t capacity, BHeapLessP less) {
    if (capacity < 0) capacity = 0;
    auto* heap = static_cast<BHeap*>(std::malloc(sizeof(BHeap)));
    // Index 0 stays unused, so the array needs one slot more than the capacity.
    auto* items =
        static_cast<void**>(std::malloc(sizeof(void*) * (static_cast<std::size_t>(capacity) + 1)));
    if (!heap || !items) {
        std::free(heap);
        std::free(items);
        return nullptr;
    }
    heap->capacity = capacity;
    heap->count = 0;
    heap->less = less;
    heap->items = items;
    return heap;
}

void DestroyBHeap(BHeap* heap) {
    if (!heap) return;
    std::free(heap->items);
    std::free(heap);
}

void BHeapInsert(BHeap* heap, void* item) {
    // A full heap drops the item without telling the caller.
    if (heap->count >= heap->capacity) return;
    int i = ++heap->count;
    void** items = heap->items;
    items[i] = item;
    // An item equal to its parent moves above it: ties favour the newcomer.
    while (i != 1) {
        const int p = i / 2;
        if (heap->less(items[p], items[i])) break;
        std::swap(items[p], items[i]);
        i = p;
    }
}

void* ExtractMin(BHeap* heap) {
    if (heap->count < 1) return nullptr;
    void** items = heap->items;
    void* top = items[1];
    // The last item fills the root, then sinks, changing places with the smaller child.
    items[1] = items[heap->count];
    --heap->count;
    const int count = heap->count;
    int i = 1;
    for (;;) {
        int j = 2 * i;
        if (j > count) break;
        if (j + 1 <= count && heap->less(items[j + 1], items[j])) ++j;
        if (heap->less(items[i], items[j])) break;
        std::swap(items[i], items[j]);
        i = j;
    }
    return top;
}
