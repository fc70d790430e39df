// Buffered files over the C library's stdio streams.
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/mmsystem.h"

namespace {

struct MmioTable {
    std::mutex lock;
    std::vector<std::FILE*> files;  // handle h is files[h - 1]; null when free
};

MmioTable& Table() {
    static MmioTable table;
    return table;
}

std::FILE* Lookup(HMMIO handle) {
    MmioTable& t = Table();
    std::lock_guard guard(t.lock);
    if (handle == 0 || handle > t.files.size()) return nullptr;
    return t.files[handle - 1];
}

HMMIO Store(std::FILE* file) {
    MmioTable& t = Table();
    std::lock_guard guard(t.lock);
    for (std::size_t i = 0; i < t.files.size(); ++i) {
        if (!t.files[i]) {
            t.files[i] = file;
            return static_cast<HMMIO>(i + 1);
        }
    }
    t.files.push_back(file);
    return static_cast<HMMIO>(t.files.size());
}

std::FILE* Release(HMMIO handle) {
    MmioTable& t = Table();
    std::lock_guard guard(t.lock);
    if (handle == 0 || handle > t.files.size()) return nullptr;
    std::FILE* file = t.files[handle - 1];
    t.files[handle - 1] = nullptr;
    return file;
}

const char* StdioMode(DWORD flags) {
    const bool create = flags & MMIO_CREATE;
    switch (flags & 0x3) {
        case MMIO_WRITE: return create ? "wb" : "r+b";
        case MMIO_READWRITE: return create ? "w+b" : "r+b";
        default: return "rb";
    }
}

}  // namespace

HMMIO mmioOpen(LPSTR name, MMIOINFO*, DWORD flags) {
    if (!name) return 0;
    std::FILE* file = std::fopen(name, StdioMode(flags));
    if (!file) return 0;
    if (flags & MMIO_ALLOCBUF) std::setvbuf(file, nullptr, _IOFBF, 64 * 1024);
    return Store(file);
}

LONG mmioRead(HMMIO handle, char* buffer, LONG count) {
    std::FILE* file = Lookup(handle);
    if (!file || count < 0) return -1;
    const std::size_t done = std::fread(buffer, 1, static_cast<std::size_t>(count), file);
    if (done == 0 && std::ferror(file)) return -1;
    return static_cast<LONG>(done);
}

LONG mmioWrite(HMMIO handle, const char* buffer, LONG count) {
    std::FILE* file = Lookup(handle);
    if (!file || count < 0) return -1;
    const std::size_t done = std::fwrite(buffer, 1, static_cast<std::size_t>(count), file);
    if (done != static_cast<std::size_t>(count)) return -1;
    return static_cast<LONG>(done);
}

LONG mmioSeek(HMMIO handle, LONG offset, int origin) {
    std::FILE* file = Lookup(handle);
    if (!file) return -1;
    if (std::fseek(file, offset, origin) != 0) return -1;
    const long position = std::ftell(file);
    if (position < 0 || position > 0x7FFFFFFF) return -1;
    return static_cast<LONG>(position);
}

UINT mmioClose(HMMIO handle, UINT) {
    std::FILE* file = Release(handle);
    if (!file) return MMIOERR_INVALIDHANDLE;
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    const bool closed = std::fclose(file) == 0;
    if (!flushed) return MMIOERR_CANNOTWRITE;
    return closed ? 0 : MMIOERR_CANNOTCLOSE;
}
