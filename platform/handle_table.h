// Handle tables of the layer: small integers (1..0xFFFF, so a handle fits the 16-bit
// slots messages pack it into) naming owned records. Values are handed out in rotation,
// so a stale handle stays invalid for as long as possible instead of naming a new object.
#pragma once

#include <memory>
#include <unordered_map>

#include "platform/kernel.h"

namespace vell::platform {

template <class T>
class HandleTable {
public:
    // Values below `first` stay free (GDI keeps 1..0xFF for "system colour + 1" brushes).
    explicit HandleTable(HANDLE first = 1) : first_(first), next_(first) {}
    // 0 when all 65535 values are in use.
    HANDLE Add(std::unique_ptr<T> record) {
        for (unsigned tries = 0; tries < 0xFFFF; ++tries) {
            const HANDLE h = next_;
            next_ = next_ == 0xFFFF ? first_ : next_ + 1;
            if (records_.find(h) == records_.end()) {
                records_.emplace(h, std::move(record));
                return h;
            }
        }
        return 0;
    }
    T* Find(HANDLE h) const {
        auto it = records_.find(h);
        return it == records_.end() ? nullptr : it->second.get();
    }
    std::unique_ptr<T> Remove(HANDLE h) {
        auto it = records_.find(h);
        if (it == records_.end()) return nullptr;
        std::unique_ptr<T> out = std::move(it->second);
        records_.erase(it);
        return out;
    }
    template <class F>
    void ForEach(F&& f) const {
        for (const auto& [h, r] : records_) f(h, *r);
    }
    std::size_t Size() const { return records_.size(); }
    // Where the rotation goes on from (tests: a handle given out again).
    void SetNext(HANDLE h) {
        if (h >= first_) next_ = h;
    }

private:
    std::unordered_map<HANDLE, std::unique_ptr<T>> records_;
    HANDLE first_;
    HANDLE next_;
};

}  // namespace vell::platform
