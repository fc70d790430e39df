// The one table that binds platform window handles to their window objects.
#pragma once

#include <cstddef>

#include "platform/kernel.h"

namespace vell::winlib {

class WindowObject;

class WindowTable {
public:
    struct Entry {
        HWND handle;
        WindowObject* object;
    };
    static constexpr std::size_t kGrowth = 16;

    WindowTable() = default;
    WindowTable(const WindowTable&) = delete;
    WindowTable& operator=(const WindowTable&) = delete;
    ~WindowTable();

    void Register(HWND handle, WindowObject* object);
    void Unregister(const WindowObject* object);
    WindowObject* Find(HWND handle) const;

    std::size_t Count() const { return count_; }
    std::size_t Capacity() const { return capacity_; }
    std::size_t FreeSpace() const { return freeSpace_; }
    bool HasStorage() const { return storage_ != nullptr; }
    // The entry at `index`, in registration order.
    const Entry& At(std::size_t index) const { return storage_[index]; }

private:
    void Grow();

    Entry* storage_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t count_ = 0;
    std::size_t freeSpace_ = 0;
};

// The library's single table.
WindowTable& TheWindowTable();

}  // namespace vell::winlib
