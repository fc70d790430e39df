// Global memory blocks: a table of byte buffers named by handles, so a stale or
// foreign handle fails instead of touching freed memory.
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "platform/kernel.h"

namespace {

// Keeps zero-filled byte buffers in one process-wide map and names them by integer handles. A call
// that takes a handle looks it up under the table mutex, and an unknown one gives null, zero or
// FALSE, or comes straight back from GlobalFree. GlobalLock hands out the buffer's raw address, so
// the mutex protects the table but not the bytes. Locks are only counted: GlobalReAlloc and
// GlobalFree do not consult the count, and addresses taken earlier must not be used after them.
struct Block {
    std::vector<unsigned char> bytes;
    DWORD size = 0;
    UINT flags = 0;
    int locks = 0;
};

struct GlobalTable {
    std::mutex mutex;
    std::map<HGLOBAL, Block> blocks;
    HGLOBAL next = 1;
};

GlobalTable& Table() {
    static GlobalTable table;
    return table;
}

// A zero-sized block still needs an address of its own for GlobalHandle.
std::size_t Storage(DWORD bytes) {
    return bytes == 0 ? 1 : bytes;
}

// The caller must hold the table mutex. The pointer leads into a map node, so adding other blocks
// leaves it valid and erasing this one ends it.
Block* Find(GlobalTable& table, HGLOBAL handle) {
    auto it = table.blocks.find(handle);
    return it == table.blocks.end() ? nullptr : &it->second;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    GlobalTable& table = Table();
    std::lock_guard lock(table.mutex);
    try {
        Block block;
        block.bytes.assign(Storage(bytes), 0);  // always zeroed: no stale data leaks out
        block.size = bytes;
        block.flags = flags;
        HGLOBAL handle = table.next++;
        // 0 is the failure result, so the counter steps from 0xFFFFFFFF to 1.
        if (table.next == 0) table.next = 1;
        table.blocks.emplace(handle, std::move(block));
        return handle;
    } catch (const std::bad_alloc&) {
        return 0;
    } catch (const std::length_error&) {
        return 0;
    }
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, DWORD bytes, UINT flags) {
    GlobalTable& table = Table();
    std::lock_guard lock(table.mutex);
    Block* block = Find(table, handle);
    if (!block) return 0;
    try {
        const std::size_t old = block->bytes.size();
        block->bytes.resize(Storage(bytes));
        if (Storage(bytes) > old) std::memset(block->bytes.data() + old, 0, Storage(bytes) - old);
        block->size = bytes;
    } catch (const std::bad_alloc&) {
        return 0;
    } catch (const std::length_error&) {
        return 0;
    }
    (void)flags;
    return handle;
}

void* GlobalLock(HGLOBAL handle) {
    GlobalTable& table = Table();
    std::lock_guard lock(table.mutex);
    Block* block = Find(table, handle);
    if (!block) return nullptr;
    ++block->locks;
    return block->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL handle) {
    GlobalTable& table = Table();
    std::lock_guard lock(table.mutex);
    Block* block = Find(table, handle);
    if (!block || block->locks == 0) return FALSE;
    --block->locks;
    // After two locks the first unlock answers TRUE and the second FALSE; FALSE also covers an
    // unknown or unlocked block.
    return block->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    GlobalTable& table = Table();
    std::lock_guard lock(table.mutex);
    if (table.blocks.erase(handle) == 0) return handle;
    return 0;
}

DWORD GlobalSize(HGLOBAL handle) {
    GlobalTable& table = Table();
    std::lock_guard lock(table.mutex);
    Block* block = Find(table, handle);
    if (!block) return 0;
    // The size asked for, not the storage: an empty block answers 0 although it holds one byte.
    return block->size;
}

HGLOBAL GlobalHandle(const void* address) {
    if (!address) return 0;
    GlobalTable& table = Table();
    std::lock_guard lock(table.mutex);
    const auto* p = static_cast<const unsigned char*>(address);
    for (auto& [handle, block] : table.blocks) {
        const unsigned char* start = block.bytes.data();
        // Any address inside the block matches, not just its start; the end is excluded.
        if (p >= start && p < start + block.bytes.size()) return handle;
    }
    return 0;
}
