// Buffered files over the C library's stdio streams. A file created for writing is a
// save (platform/file_save.h): it takes its name when it is closed intact.
#include <sys/mman.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/file_save.h"
#include "platform/mmsystem.h"

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

struct MmioFile {
    std::FILE* file;
    void* buffer;    // MMIO_ALLOCBUF's buffer, or null
    FileSave* save;  // a file created for writing, or null
};

struct MmioTable {
    std::mutex lock;
    std::vector<MmioFile> files;  // handle h is files[h - 1]; file null when free
};

MmioTable& Table() {
    // Never destroyed: objects that end with the process may still close their files.
    static MmioTable* table = new MmioTable;
    return *table;
}

std::FILE* Lookup(HMMIO handle) {
    MmioTable& t = Table();
    std::lock_guard guard(t.lock);
    if (handle == 0 || handle > t.files.size()) return nullptr;
    return t.files[handle - 1].file;
}

HMMIO Store(MmioFile entry) {
    MmioTable& t = Table();
    std::lock_guard guard(t.lock);
    for (std::size_t i = 0; i < t.files.size(); ++i) {
        if (!t.files[i].file) {
            t.files[i] = entry;
            return static_cast<HMMIO>(i + 1);
        }
    }
    t.files.push_back(entry);
    return static_cast<HMMIO>(t.files.size());
}

MmioFile Release(HMMIO handle) {
    MmioTable& t = Table();
    std::lock_guard guard(t.lock);
    if (handle == 0 || handle > t.files.size()) return {};
    const MmioFile entry = t.files[handle - 1];
    t.files[handle - 1] = {};
    return entry;
}

}  // namespace

HMMIO mmioOpen(LPSTR name, MMIOINFO*, DWORD flags) {
    if (!name) return 0;
    FileSave* save = nullptr;
    std::FILE* file;
    if (flags & MMIO_CREATE) {
        save = BeginFileSave(name);
        file = FileSaveStream(save);
    } else {
        file = OpenRegularFile(name, (flags & 0x3) != MMIO_READ);
    }
    if (!file) return 0;
    // Mapped rather than taken from the heap, so opening a file does not disturb the
    // allocator's free lists (see the MIDI reader's throughput).
    void* buffer = nullptr;
    if (flags & MMIO_ALLOCBUF) {
        buffer =
            mmap(nullptr, kBufferSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (buffer == MAP_FAILED) buffer = nullptr;
        if (buffer) std::setvbuf(file, static_cast<char*>(buffer), _IOFBF, kBufferSize);
    }
    return Store({file, buffer, save});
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

UINT mmioClose(HMMIO handle, UINT flags) {
    const MmioFile entry = Release(handle);
    if (!entry.file) return MMIOERR_INVALIDHANDLE;
    UINT result = 0;
    if (entry.save) {
        if (flags & MMIO_DISCARD) {
            AbandonFileSave(entry.save);
        } else if (!CommitFileSave(entry.save)) {
            result = MMIOERR_CANNOTWRITE;
        }
    } else {
        const bool flushed = std::fflush(entry.file) == 0 && !std::ferror(entry.file);
        const bool closed = std::fclose(entry.file) == 0;
        if (!flushed)
            result = MMIOERR_CANNOTWRITE;
        else if (!closed)
            result = MMIOERR_CANNOTCLOSE;
    }
    if (entry.buffer) munmap(entry.buffer, kBufferSize);
    return result;
}
