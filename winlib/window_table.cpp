/*
 * Keeps handle-to-object pairs in one array, searched linearly from the oldest entry. Between
 * calls, capacity_ equals count_ plus freeSpace_. The table owns the array but not the objects.
 */
#include "winlib/window_table.h"

#include <algorithm>

namespace vell::winlib {

WindowTable::~WindowTable() {
    delete[] storage_;
}

void WindowTable::Grow() {
    const std::size_t capacity = capacity_ + kGrowth;
    Entry* storage = new Entry[capacity]();
    std::copy(storage_, storage_ + count_, storage);
    delete[] storage_;
    storage_ = storage;
    // Must precede the capacity_ update, as the difference is the room gained: growing 16 to 32
    // adds 16.
    freeSpace_ += capacity - capacity_;
    capacity_ = capacity;
}

void WindowTable::Register(HWND handle, WindowObject* object) {
    if (freeSpace_ == 0) Grow();
    storage_[count_++] = Entry{handle, object};
    --freeSpace_;
}

void WindowTable::Unregister(const WindowObject* object) {
    for (std::size_t i = 0; i < count_; ++i) {
        if (storage_[i].object != object) continue;
        // Shifting the tail left keeps registration order: removing B from A, B, C leaves A, C.
        std::copy(storage_ + i + 1, storage_ + count_, storage_ + i);
        --count_;
        storage_[count_] = Entry{};
        ++freeSpace_;
        // With freeSpace_ back at zero, the next Register allocates afresh through Grow.
        if (count_ == 0) {
            delete[] storage_;
            storage_ = nullptr;
            capacity_ = 0;
            freeSpace_ = 0;
        }
        return;
    }
}

WindowObject* WindowTable::Find(HWND handle) const {
    for (std::size_t i = 0; i < count_; ++i)
        if (storage_[i].handle == handle) return storage_[i].object;
    return nullptr;
}

WindowTable& TheWindowTable() {
    static WindowTable table;
    return table;
}

}  // namespace vell::winlib
