/*
 * Reads and writes standard MIDI files chunk by chunk, through a 64 KB buffer that each handle
 * keeps over the platform's mmio calls. A reader opens a file, moves to a chunk with
 * Midi_FileSkipToNextChunk and takes events from it until its remaining count reaches zero. A
 * writer starts a chunk with a zero length, adds events, and has the true length filled in when
 * the next chunk starts or the file closes. The event buffer and both running statuses are shared
 * by all handles, so an event must be copied before the next one is read. Failed writes and seeks
 * set the handle's failed flag, which stays set until closing.
 */
#include "midi/file.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "midi/error.h"

namespace {

constexpr const char* kModule = "FILE";
constexpr std::uint32_t kBufferSize = 64 * 1024;
constexpr std::uint32_t kMaxVarNum = 0x0FFFFFFF;  // four 7-bit groups
constexpr int kEndOfChunk = -1;

// The event most recently read, shared by all open files.
MidiEvent* readBuffer = nullptr;
// Capacity of readBuffer in bytes; it grows to the largest event met and does not shrink.
std::size_t readBufferSize = 0;
// Status of the last channel event read, reused when an event starts with a data byte. Zero means
// none is in force.
std::uint8_t readRunningStatus = 0;
std::uint8_t writeRunningStatus = 0;

void Report(int severity, const char* message, int line) {
    ErrorHandler(severity, message, line, kModule);
}

void ReportName(const char* format, const char* name, int line) {
    // The format's own "%s" is counted too, so this is always room enough; the final resize trims
    // the surplus. The string's terminator provides the extra byte passed to snprintf.
    std::string text(std::strlen(format) + std::strlen(name), '\0');
    const int n = std::snprintf(text.data(), text.size() + 1, format, name);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    Report(ERROR_WARNING, text.c_str(), line);
}

// ---- The handle's buffer over the buffered file ----------------------------------
// Whole-file throughput needs far fewer calls into the platform than one per byte.

bool Sync(MidiFile* f) {
    // Empties the buffer and brings the platform's file position level with f->position. Pending
    // writes go out; read-ahead is stepped back over. With 65536 bytes buffered and 100 consumed,
    // the platform seeks back 65436.
    bool ok = true;
    if (f->writing) {
        if (f->bufferUsed &&
            mmioWrite(f->mmioHandle, f->buffer, static_cast<LONG>(f->bufferUsed)) !=
                static_cast<LONG>(f->bufferUsed))
            ok = false;
    } else if (f->bufferPos < f->bufferUsed) {
        const LONG unread = static_cast<LONG>(f->bufferUsed - f->bufferPos);
        if (mmioSeek(f->mmioHandle, -unread, SEEK_CUR) == -1) ok = false;
    }
    f->bufferUsed = f->bufferPos = 0;
    // The handle is now in neither direction, so a caller that goes on writing must set this flag
    // again.
    f->writing = 0;
    if (!ok) f->failed = 1;
    return ok;
}

// Returns the number of bytes delivered, which falls below count only at the end of the file or on
// a read error. It knows nothing of chunks; callers keep remaining up to date.
std::uint32_t ReadRaw(MidiFile* f, void* dst, std::uint32_t count) {
    if (f->writing) Sync(f);
    auto* out = static_cast<char*>(dst);
    std::uint32_t done = 0;
    while (done < count) {
        if (f->bufferPos == f->bufferUsed) {
            const LONG got = mmioRead(f->mmioHandle, f->buffer, kBufferSize);
            // Cleared before the result is tested, so that a failed read leaves an empty buffer
            // and not stale bytes.
            f->bufferPos = f->bufferUsed = 0;
            if (got <= 0) break;
            f->bufferUsed = static_cast<std::uint32_t>(got);
        }
        std::uint32_t n = f->bufferUsed - f->bufferPos;
        if (n > count - done) n = count - done;
        std::memcpy(out + done, f->buffer + f->bufferPos, n);
        f->bufferPos += n;
        done += n;
    }
    f->position += done;
    return done;
}

bool WriteRaw(MidiFile* f, const void* src, std::uint32_t count) {
    if (!f->writing) {
        // Read-ahead has moved the platform past the logical position; without this step the new
        // bytes would land too far on.
        if (!Sync(f)) return false;
        f->writing = 1;
    }
    const auto* in = static_cast<const char*>(src);
    while (count) {
        if (f->bufferUsed == kBufferSize && !Sync(f)) return false;
        // Sync clears the flag when it flushes a full buffer in mid-copy. Left clear, the rest
        // would later be taken for read-ahead and never written out.
        f->writing = 1;
        std::uint32_t n = kBufferSize - f->bufferUsed;
        if (n > count) n = count;
        std::memcpy(f->buffer + f->bufferUsed, in, n);
        f->bufferUsed += n;
        f->position += n;
        // Midi_FileSkipToNextChunk limits chunk lengths by fileSize, so it has to follow a growing
        // file.
        if (f->position > f->fileSize) f->fileSize = f->position;
        in += n;
        count -= n;
    }
    return true;
}

bool SeekBy(MidiFile* f, std::int64_t offset) {
    // A target inside the read buffer needs no platform call. With bufferPos 100 and bufferUsed
    // 1000, offsets from -100 to 900 are served here. Buffered writes take the slower path,
    // because they must be flushed before the position moves.
    if (!f->writing && offset >= -static_cast<std::int64_t>(f->bufferPos) &&
        offset <= static_cast<std::int64_t>(f->bufferUsed - f->bufferPos)) {
        f->bufferPos = static_cast<std::uint32_t>(f->bufferPos + offset);
        f->position += offset;
        return true;
    }
    if (!Sync(f)) return false;
    // The platform's offset is 32 bits wide, so a larger one is refused instead of being cut short
    // by the cast.
    if (offset < INT32_MIN || offset > INT32_MAX ||
        mmioSeek(f->mmioHandle, static_cast<LONG>(offset), SEEK_CUR) == -1) {
        f->failed = 1;
        return false;
    }
    f->position += offset;
    return true;
}

// ---- Reading within the current chunk -------------------------------------------

// A short read ends the chunk: the file holds no more of it.
inline int ReadChunkByte(MidiFile* f) {
    // Taking event bytes through here keeps a damaged event from running on into the next chunk.
    if (f->remaining <= 0) return kEndOfChunk;
    std::uint8_t byte;
    // Serves a byte from the buffer without the ReadRaw call, since track parsing takes most of
    // its input one byte at a time.
    if (!f->writing && f->bufferPos < f->bufferUsed) {
        byte = static_cast<std::uint8_t>(f->buffer[f->bufferPos++]);
        ++f->position;
    } else if (ReadRaw(f, &byte, 1) != 1) {
        f->remaining = 0;
        return kEndOfChunk;
    }
    --f->remaining;
    return byte;
}

// Does not compare count with remaining itself: callers must have done so, or remaining would go
// negative.
bool ReadChunkBytes(MidiFile* f, void* dst, std::uint32_t count) {
    const std::uint32_t got = ReadRaw(f, dst, count);
    f->remaining -= static_cast<std::int32_t>(got);
    if (got == count) return true;
    f->remaining = 0;
    return false;
}

void SkipRestOfChunk(MidiFile* f) {
    if (f->remaining > 0) SeekBy(f, f->remaining);
    // Zero even if the seek failed, so that loops over the chunk stop in either case.
    f->remaining = 0;
}

// One "Unsupported event." a track, however many such events it holds.
void WarnUnsupported(MidiFile* f, int line) {
    if (!f->warnedUnsupported) Report(ERROR_WARNING, "Unsupported event.", line);
    f->warnedUnsupported = 1;
}

// A damaged chunk ends its track: what was read stays, the rest is passed over.
MidiEvent* EndTrack(MidiFile* f, const char* message, int line) {
    // This message goes through the once-a-track limit; the others are reported each time. The
    // null result lets a reader return this call directly and so end the track.
    if (std::strcmp(message, "Unsupported event.") == 0)
        WarnUnsupported(f, line);
    else
        Report(ERROR_WARNING, message, line);
    f->damaged = 1;
    SkipRestOfChunk(f);
    return nullptr;
}

// Growing may move the buffer, so a pointer from an earlier read must not be used after this call.
MidiEvent* ReadBufferOfSize(std::size_t size) {
    if (size > readBufferSize) {
        void* grown = std::realloc(readBuffer, size);
        if (!grown) {
            Report(ERROR_FATAL, "Unable to allocate new event.", __LINE__);
            return nullptr;
        }
        readBuffer = static_cast<MidiEvent*>(grown);
        readBufferSize = size;
    }
    return readBuffer;
}

// firstData is the data byte already taken from the file when running status applies, or -1 when
// the status byte was present and both data bytes are still to come.
MidiEvent* ReadChannelEvent(MidiFile* f, std::uint8_t status, int firstData, std::int64_t delta) {
    // Program change (0xC0) and channel pressure (0xD0) carry one data byte; data2 then stays 0.
    const int count = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
    int data[2] = {0, 0};
    for (int i = 0; i < count; ++i) {
        data[i] = i == 0 && firstData >= 0 ? firstData : ReadChunkByte(f);
        if (data[i] == kEndOfChunk) return EndTrack(f, "Chunk too short.", __LINE__);
        // A status byte where data belongs: the event is damaged.
        if (data[i] & 0x80) return EndTrack(f, "Unsupported event.", __LINE__);
    }
    MidiEvent* e = ReadBufferOfSize(12);
    f->trackTime += delta;
    // The time handed out is the delta from the previous event returned, while trackTime holds the
    // absolute time. Events at ticks 0, 96 and 192 come out as 0, 96 and 96. Midi_FileWriteEvent
    // expects absolute times, so a list must be converted between the two.
    e->time = static_cast<std::int32_t>(delta);
    e->status = status;
    e->data1 = static_cast<std::uint8_t>(data[0]);
    e->data2 = static_cast<std::uint8_t>(data[1]);
    e->duration = 0;
    return e;
}

// System common and real-time messages have no place in a file; each is passed over by
// its own length: one data byte after F1 and F3, two after F2, none after the others.
bool SkipSystemMessage(MidiFile* f, std::uint8_t status) {
    const int count = status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
    for (int i = 0; i < count; ++i) {
        const int byte = ReadChunkByte(f);
        // A missing data byte, or a status byte in its place, makes the caller end the track.
        if (byte == kEndOfChunk || (byte & 0x80)) return false;
    }
    return true;
}

// Answers 0 when the length was read and its bytes lie within the chunk.
const char* ReadLengthWithinChunk(MidiFile* f, std::uint32_t* length) {
    if (Midi_FileReadVarNum(f, length) != 0) return "File error.";
    // Reading the number cannot take remaining below zero, so the unsigned comparison holds. On
    // success the caller may skip or read the whole length without another check.
    if (*length > static_cast<std::uint32_t>(f->remaining)) return "Chunk too short.";
    return nullptr;
}

}  // namespace

// ---- Opening and closing ----------------------------------------------------------

namespace {

MidiFile* NewHandle(HMMIO handle, int mode) {
    // Zeroed memory is a valid starting state: buffer empty, not writing, nothing failed.
    auto* f = static_cast<MidiFile*>(std::calloc(1, sizeof(MidiFile)));
    // Mapped, not from the heap: a large heap request right after a piece's nodes were
    // freed makes the allocator consolidate them all, which doubles the cost of reading.
    void* buffer =
        mmap(nullptr, kBufferSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (!f || buffer == MAP_FAILED) {
        Report(ERROR_FATAL, "Unable to allocate MIDI file handle.", __LINE__);
        std::free(f);
        if (buffer != MAP_FAILED) munmap(buffer, kBufferSize);
        return nullptr;
    }
    f->mmioHandle = handle;
    f->mode = static_cast<std::uint16_t>(mode);
    // Means that no chunk header has been written through this handle, so there is no length field
    // to fill in yet.
    f->firstChunk = 1;
    f->buffer = static_cast<char*>(buffer);
    return f;
}

void FreeHandle(MidiFile* f) {
    munmap(f->buffer, kBufferSize);
    std::free(f);
}

// -1 for a file whose end lies beyond the platform's 32-bit positions.
std::int64_t FileSize(HMMIO handle) {
    const LONG end = mmioSeek(handle, 0, SEEK_END);
    // Leaves the file at its start, so the caller has to seek past the header again.
    mmioSeek(handle, 0, SEEK_SET);
    return end;
}

std::uint16_t BigEndian16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
std::uint32_t BigEndian32(const std::uint8_t* p) {
    // Widened before shifting: a first byte of 0x80 or more would not fit a signed int after a
    // shift by 24.
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

MidiFile* OpenForReading(const char* name, MidiHeader* header, int mode) {
    const DWORD flags = (mode == MIDI_FILE_READ ? MMIO_READ : MMIO_READWRITE) | MMIO_ALLOCBUF;
    const HMMIO handle = mmioOpen(const_cast<LPSTR>(name), nullptr, flags);
    if (!handle) {
        ReportName("Unable to open file: %s", name, __LINE__);
        return nullptr;
    }
    std::uint8_t chunk[14];
    const LONG got = mmioRead(handle, reinterpret_cast<char*>(chunk), sizeof chunk);
    // The 14 bytes are the chunk id, a four-byte length and six bytes of data. A header chunk of
    // another length is refused, since the first track is taken to start at byte 14.
    if (got != sizeof chunk || std::memcmp(chunk, "MThd", 4) != 0 || BigEndian32(chunk + 4) != 6) {
        mmioClose(handle, 0);
        ReportName("File %s is not a standard midi format file.", name, __LINE__);
        return nullptr;
    }
    // Filled in before the remaining checks, so a caller may find values here even when the open
    // fails.
    header->format = BigEndian16(chunk + 8);
    header->numTracks = BigEndian16(chunk + 10);
    header->division = BigEndian16(chunk + 12);
    // The top bit of the division marks SMPTE timing. When it is clear the value is ticks per
    // quarter note, so bytes 01 E0 mean 480.
    if (chunk[12] & 0x80) {
        mmioClose(handle, 0);
        ReportName("File %s uses SMPTE timing formatted.\nThis is not supported at present.", name,
                   __LINE__);
        return nullptr;
    }
    // Every time conversion divides by the division.
    if (header->division == 0) {
        mmioClose(handle, 0);
        ReportName("File %s is not a standard midi format file.", name, __LINE__);
        return nullptr;
    }
    const std::int64_t size = FileSize(handle);
    if (size < 0) {
        mmioClose(handle, 0);
        ReportName("File %s is too large to read.", name, __LINE__);
        return nullptr;
    }
    if (mmioSeek(handle, sizeof chunk, SEEK_SET) == -1) {
        mmioClose(handle, 0);
        ReportName("Unable to open file: %s", name, __LINE__);
        return nullptr;
    }
    MidiFile* f = NewHandle(handle, mode);
    if (!f) return nullptr;
    f->position = sizeof chunk;
    f->fileSize = size;
    readRunningStatus = 0;  // a status left over from another file means nothing here
    return f;
}

// The platform writes a new file as a save: it takes its name only once it is complete,
// so a failed write leaves any earlier file as it was.
MidiFile* OpenForWriting(const char* name, const MidiHeader* header) {
    const HMMIO handle =
        mmioOpen(const_cast<LPSTR>(name), nullptr, MMIO_CREATE | MMIO_WRITE | MMIO_ALLOCBUF);
    if (!handle) {
        ReportName("Unable to open file: %s", name, __LINE__);
        return nullptr;
    }
    MidiFile* f = NewHandle(handle, MIDI_FILE_WRITE);
    if (!f) {
        mmioClose(handle, MMIO_DISCARD);
        return nullptr;
    }
    // The track count goes out as given and is not corrected later, so it must be right when the
    // file is opened. The format's high byte is written as 0, which suits formats 0 to 2.
    const std::uint8_t chunk[14] = {'M',
                                    'T',
                                    'h',
                                    'd',
                                    0,
                                    0,
                                    0,
                                    6,
                                    0,
                                    static_cast<std::uint8_t>(header->format),
                                    static_cast<std::uint8_t>(header->numTracks >> 8),
                                    static_cast<std::uint8_t>(header->numTracks),
                                    static_cast<std::uint8_t>(header->division >> 8),
                                    static_cast<std::uint8_t>(header->division)};
    WriteRaw(f, chunk, sizeof chunk);
    writeRunningStatus = 0;
    return f;
}

// Must be called with the position at the end of the chunk, and returns there. For 100 bytes of
// data it goes back 104 to the length field, writes 4 bytes and moves forward 100.
void WriteLengthField(MidiFile* f, std::int32_t length) {
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
        static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    if (!SeekBy(f, -static_cast<std::int64_t>(length) - 4)) return;
    WriteRaw(f, bytes, 4);
    SeekBy(f, length);
}

// Bytes written inside an existing chunk overwrite it; past its end they extend it.
void CountWritten(MidiFile* f, std::uint32_t n) {
    // With remaining at 3, writing 5 bytes overwrites 3 and lengthens the chunk by 2. A remaining
    // of 0 means the position is at the chunk's end, where every byte written adds to its length.
    if (f->remaining > 0) {
        const std::uint32_t inside = n < static_cast<std::uint32_t>(f->remaining)
                                         ? n
                                         : static_cast<std::uint32_t>(f->remaining);
        f->remaining -= static_cast<std::int32_t>(inside);
        n -= inside;
        if (n == 0) return;
    }
    f->chunkLength += static_cast<std::int32_t>(n);
}

bool WriteCounted(MidiFile* f, const void* src, std::uint32_t count) {
    if (!WriteRaw(f, src, count)) return false;
    CountWritten(f, count);
    return true;
}

}  // namespace

// The header is filled in when reading and is the source of the file header when writing. An
// unknown mode is refused before any file is touched.
MidiFile* Midi_FileOpen(const char* name, MidiHeader* header, int mode) {
    if (mode != MIDI_FILE_READ && mode != MIDI_FILE_WRITE && mode != MIDI_FILE_READWRITE) {
        Report(ERROR_FATAL, "Invalid file mode.", __LINE__);
        return nullptr;
    }
    if (!name) name = "";
    return mode == MIDI_FILE_WRITE ? OpenForWriting(name, header)
                                   : OpenForReading(name, header, mode);
}

int Midi_FileClose(MidiFile* file) {
    if (!file) return 0;
    // The last chunk still has its zero length field, which is filled in here. WriteLengthField
    // counts back from the chunk's end, hence the test of remaining. A read-write file in which no
    // chunk was started keeps firstChunk set and is left alone.
    if (file->mode != MIDI_FILE_READ && !file->firstChunk && file->chunkLength > 0 &&
        file->remaining == 0)
        WriteLengthField(file, file->chunkLength);
    // Has to come before the failed flag is tested, because the last buffered bytes may be the
    // ones that cannot be written.
    Sync(file);
    // Applies to newly created files; a read-write file has been changed in place and is closed
    // normally.
    const bool discard = file->mode == MIDI_FILE_WRITE && file->failed;
    const bool closed = mmioClose(file->mmioHandle, discard ? MMIO_DISCARD : 0) == 0;
    // A failed seek while reading also makes the result 1, though no message is reported for it.
    const bool ok = closed && !file->failed;
    if (!ok && file->mode != MIDI_FILE_READ)
        Report(ERROR_NONFATAL, "Unable to write MIDI file.", __LINE__);
    FreeHandle(file);
    return ok ? 0 : 1;
}

// ---- Chunks -------------------------------------------------------------------------

int Midi_FileSkipToNextChunk(MidiFile* file, const char* id) {
    // Starts from wherever the current chunk was left, so a track need not be read to its end
    // first. A null id matches nothing and runs through to the end of the file.
    SkipRestOfChunk(file);
    for (;;) {
        std::uint8_t chunk[8];
        if (ReadRaw(file, chunk, sizeof chunk) != sizeof chunk) break;
        // A length is at most what the file still holds, so skipping always moves on.
        std::int64_t length = BigEndian32(chunk + 4);
        const std::int64_t left = file->fileSize - file->position;
        // A chunk that claims 5000 bytes when 1200 are left is treated as 1200 long, so a
        // truncated last track can still be read.
        if (length > left) length = left < 0 ? 0 : left;
        if (length > INT32_MAX) length = INT32_MAX;
        if (id && std::strncmp(reinterpret_cast<const char*>(chunk), id, 4) == 0) {
            file->remaining = file->chunkLength = static_cast<std::int32_t>(length);
            // Warnings and track time belong to one chunk, so each track starts afresh.
            file->warnedUnsupported = file->warnedTooLarge = 0;
            file->trackTime = 0;
            return 0;
        }
        if (!SeekBy(file, length)) break;
    }
    // Leaves no chunk current, so a track read after this failure returns an empty list.
    file->remaining = file->chunkLength = 0;
    Report(ERROR_WARNING, "Unexpected EOF in MIDI file.", __LINE__);
    return -1;
}

ListNode* Midi_FileReadTrack(MidiFile* file) {
    ListNode* head = nullptr;
    ListNode* tail = nullptr;
    while (file->remaining > 0) {
        // Null means the chunk is used up or damaged. The events gathered so far are returned in
        // either case, and an empty track gives a null list.
        MidiEvent* e = Midi_FileReadNextEvent(file);
        if (!e) break;
        // The event lives in the shared read buffer, which the next read overwrites, so the node
        // takes a copy. Keep must be 1, because the list code must not free that buffer.
        ListNode* node = Midi_EventCreateList(e, 1);
        if (!node) continue;
        // Appended by hand: the running tail is known, LIST_Nconc would look for it.
        if (tail) {
            tail->next = node;
            node->prev = tail;
        } else {
            head = node;
        }
        tail = node;
    }
    return head;
}

MidiEvent* Midi_FileReadNextEvent(MidiFile* file) {
    // A dropped event's delta carries over to the next, so later events keep their times.
    std::int64_t delta = 0;
    while (file->remaining > 0) {
        std::uint32_t d;
        if (Midi_FileReadVarNum(file, &d) != 0) return EndTrack(file, "File error.", __LINE__);
        // A skipped message at delta 10 followed by a note at delta 5 gives the note a delta of
        // 15.
        delta += d;
        // Times are 32-bit ticks: the track ends before an event it could not place.
        if (file->trackTime + delta > INT32_MAX)
            return EndTrack(file, "Event time out of range.", __LINE__);
        const int byte = ReadChunkByte(file);
        if (byte == kEndOfChunk) return EndTrack(file, "Chunk too short.", __LINE__);

        // A clear top bit means a data byte, so the event has left out its status and uses the
        // running one. Only 0x80 to 0xEF can serve; the byte just read is passed on as the first
        // data byte.
        if (!(byte & 0x80)) {
            const std::uint8_t running = readRunningStatus;
            if (running < 0x80 || running >= 0xF0)
                return EndTrack(file, "Unsupported event.", __LINE__);
            return ReadChannelEvent(file, running, byte, delta);
        }
        const auto status = static_cast<std::uint8_t>(byte);
        if (status < 0xF0) {
            readRunningStatus = status;
            return ReadChannelEvent(file, status, -1, delta);
        }
        if (status == 0xF0 || status == 0xF7) {
            // System exclusive: passed over, running status left as it was.
            std::uint32_t length;
            if (const char* problem = ReadLengthWithinChunk(file, &length))
                return EndTrack(file, problem, __LINE__);
            // SeekBy moves the file position but not the chunk's count, so remaining is lowered by
            // hand.
            SeekBy(file, length);
            file->remaining -= static_cast<std::int32_t>(length);
            WarnUnsupported(file, __LINE__);
            continue;
        }
        if (status != MIDI_META) {
            // A stray system byte: passed over, running status left as it was.
            if (!SkipSystemMessage(file, status))
                return EndTrack(file, "Unsupported event.", __LINE__);
            WarnUnsupported(file, __LINE__);
            continue;
        }

        readRunningStatus = 0;  // a meta event leaves no running status in force
        const int type = ReadChunkByte(file);
        if (type == kEndOfChunk) return EndTrack(file, "Chunk too short.", __LINE__);
        std::uint32_t length;
        if (const char* problem = ReadLengthWithinChunk(file, &length))
            return EndTrack(file, problem, __LINE__);
        if (length + 11 + LIST_LINK_SIZE > 0xFFFF) {
            // Its list node size would wrap at 16 bits.
            SeekBy(file, length);
            file->remaining -= static_cast<std::int32_t>(length);
            if (!file->warnedTooLarge) Report(ERROR_WARNING, "Meta event too large.", __LINE__);
            file->warnedTooLarge = 1;
            continue;
        }
        // The fixed fields take 10 bytes, then come the data and a terminator, 11 + length in all;
        // one byte is spare.
        MidiEvent* e = ReadBufferOfSize(length + 12);
        file->trackTime += delta;
        e->time = static_cast<std::int32_t>(delta);
        e->status = MIDI_META;
        e->metaType = static_cast<std::uint8_t>(type);
        e->length = static_cast<std::int32_t>(length);
        if (!ReadChunkBytes(file, e->data, length))
            return EndTrack(file, "Chunk too short.", __LINE__);
        // The terminator is not counted in length; it lets text be used as a C string.
        e->data[length] = 0;
        return e;
    }
    return nullptr;
}

int Midi_FileReadVarNum(MidiFile* file, std::uint32_t* value) {
    // Collects the bytes with the first one lowest, the form that Midi_ConvVariableToFixed
    // expects. Bytes 81 48 become 0x4881 and decode to 200. On failure the caller's value is left
    // untouched.
    std::uint32_t encoded = 0;
    for (int i = 0; i < 4; ++i) {
        const int byte = ReadChunkByte(file);
        if (byte == kEndOfChunk) return 1;
        encoded |= static_cast<std::uint32_t>(byte) << (8 * i);
        if (!(byte & 0x80)) {
            *value = Midi_ConvVariableToFixed(encoded);
            return 0;
        }
    }
    return 1;  // longer than four bytes
}

int Midi_FileReadBytes(MidiFile* file, void* buffer, std::uint16_t count) {
    if (count > file->remaining) {
        const std::uint32_t left =
            file->remaining > 0 ? static_cast<std::uint32_t>(file->remaining) : 0;
        // A request that is too long still delivers what the chunk holds, but the result is 1 and
        // the rest of the buffer is left unset.
        ReadChunkBytes(file, buffer, left);
        file->remaining = 0;
        Report(ERROR_NONFATAL, "Chunk too short.", __LINE__);
        return 1;
    }
    return ReadChunkBytes(file, buffer, count) ? 0 : 1;
}

int Midi_FileRewindNBytes(MidiFile* file, std::uint16_t n) {
    // chunkLength less remaining is what has been passed over so far: with 100 and 70, at most 30
    // bytes can be rewound. The sum is made in 64 bits so that it cannot overflow.
    if (static_cast<std::int64_t>(file->remaining) + n > file->chunkLength) {
        Report(ERROR_NONFATAL, "Attempt to rewind beyond chunk boundary.", __LINE__);
        return 1;
    }
    if (!SeekBy(file, -static_cast<std::int64_t>(n))) return 1;
    // For a writer this marks the rewound bytes as existing ones, so CountWritten treats what
    // follows as overwriting.
    file->remaining += n;
    return 0;
}

int Midi_FileFfwdNBytes(MidiFile* file, std::uint16_t n) {
    // Within a chunk being read, never past its end.
    std::int32_t step = n;
    if (file->mode != MIDI_FILE_WRITE && step > file->remaining)
        step = file->remaining > 0 ? file->remaining : 0;
    SeekBy(file, step);
    // A writer that has rewound 20 bytes comes back to the chunk's end with a step of 20.
    // Remaining is then 0 again, which the length fill-in requires.
    file->remaining = file->remaining > step ? file->remaining - step : 0;
    return 0;
}

// ---- Writing ------------------------------------------------------------------------

int Midi_FileWriteNewChunkHeader(MidiFile* file, const char* id) {
    if (!id || std::strlen(id) != 4) {
        Report(ERROR_FATAL, "Invalid Chunk Identifier.", __LINE__);
        return 1;
    }
    // The previous chunk's length can be filled in only while the position is still at its end, so
    // this comes before the new header.
    if (!file->firstChunk && file->chunkLength > 0 && file->remaining == 0)
        WriteLengthField(file, file->chunkLength);
    // Placeholder for the length, which is not known until the chunk's events have been written.
    const std::uint8_t zero[4] = {0, 0, 0, 0};
    WriteRaw(file, id, 4);
    WriteRaw(file, zero, 4);
    // Reset after the eight header bytes, so that chunkLength counts data alone. Times start again
    // from 0 in each track.
    file->remaining = file->chunkLength = file->lastTime = 0;
    file->firstChunk = 0;
    // Running status does not carry over between tracks, so the first channel event must write its
    // status byte.
    writeRunningStatus = 0;
    return file->failed;
}

int Midi_FileWriteTrack(MidiFile* file, ListNode* track) {
    Midi_FileWriteNewChunkHeader(file, "MTrk");
    // Nothing is added to the list, so it must already hold the end-of-track event and be in time
    // order. Refused events are warned about and left out without affecting the result.
    for (ListNode* n = track; n; n = n->next) Midi_FileWriteEvent(file, LIST_Payload<MidiEvent>(n));
    return file->failed;
}

int Midi_FileWriteEvent(MidiFile* file, const MidiEvent* event) {
    const bool meta = event->status == MIDI_META;
    const std::uint8_t kind = event->status & 0xF0;
    // Checked before anything is written, so a refused event leaves no stray bytes.
    if (!meta && (event->status < 0x80 || event->status >= 0xF0)) {
        Report(ERROR_WARNING, "Unsupported event.", __LINE__);
        return 1;
    }
    // Deltas are what a variable-length number holds: an event earlier than the one
    // before it goes out at that one's time.
    std::int64_t delta = static_cast<std::int64_t>(event->time) - file->lastTime;
    // After an event at 480, one at 400 is written with delta 0 and lastTime stays at 480.
    if (delta < 0) delta = 0;
    if (delta > kMaxVarNum) delta = kMaxVarNum;
    Midi_FileWriteVarNum(file, static_cast<std::uint32_t>(delta));
    if (meta) {
        const std::uint32_t length =
            event->length > 0 ? static_cast<std::uint32_t>(event->length) : 0;
        const std::uint8_t head[2] = {MIDI_META, event->metaType};
        WriteCounted(file, head, 2);
        Midi_FileWriteVarNum(file, length);
        // Writes length bytes, without the zero terminator that follows them in memory.
        WriteCounted(file, event->data, length);
        writeRunningStatus = 0;
    } else {
        // The status is left out when it repeats: a second note-on for the same channel is written
        // as its delta, pitch and velocity alone.
        if (event->status != writeRunningStatus) {
            Midi_FileWriteByte(file, event->status);
            writeRunningStatus = event->status;
        }
        const std::uint8_t data[2] = {event->data1, event->data2};
        WriteCounted(file, data, kind == 0xC0 || kind == 0xD0 ? 1 : 2);
    }
    // Advances by the delta actually written, not to event->time, so that later deltas are
    // measured from where a reader will be.
    file->lastTime = static_cast<std::int32_t>(file->lastTime + delta);
    return file->failed;
}

int Midi_FileWriteVarNum(MidiFile* file, std::uint32_t value) {
    std::uint32_t encoded = Midi_ConvFixedToVariable(value);
    std::uint8_t bytes[4];
    std::uint32_t n = 0;
    // The lowest byte goes out first, and the first byte with a clear top bit ends the number: 200
    // is encoded as 0x4881 and written as 81 48.
    do {
        bytes[n] = static_cast<std::uint8_t>(encoded);
        encoded >>= 8;
    } while (bytes[n++] & 0x80 && n < 4);
    WriteCounted(file, bytes, n);
    return file->failed;
}

int Midi_FileWriteByte(MidiFile* file, std::uint8_t byte) {
    WriteCounted(file, &byte, 1);
    return file->failed;
}

int Midi_FileWriteBytes(MidiFile* file, const void* buffer, std::uint16_t count) {
    WriteCounted(file, buffer, count);
    return file->failed;
}

// ---- Variable-length numbers ----------------------------------------------------

std::uint32_t Midi_ConvFixedToVariable(std::uint32_t value) {
    // The lowest 7 bits come last in the file, so they are pushed towards the high end as further
    // groups are added below them. Their top bit stays clear to mark the end. For 200, 0x48 is
    // shifted to 0x4800, then 0x80 and 1 make 0x4881. Bits above the 28th are dropped.
    std::uint32_t result = value & 0x7F;
    int groups = 1;
    while ((value >>= 7) > 0 && groups < 4) {
        result <<= 8;
        result |= 0x80;
        result += value & 0x7F;
        ++groups;
    }
    return result;
}

std::uint32_t Midi_ConvVariableToFixed(std::uint32_t encoded) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t byte = encoded & 0xFF;
        // Each byte further on is less significant, so the value so far moves up 7 bits: 0x4881
        // gives 1, then 1 * 128 + 72 = 200.
        value = (value << 7) | (byte & 0x7F);
        if (!(byte & 0x80)) break;
        encoded >>= 8;
    }
    return value;
}
