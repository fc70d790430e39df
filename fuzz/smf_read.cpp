// Any byte string handed to the MIDI file reader must read or be refused: no crash, no
// hang, no leak. Whatever reads is written back and must read again to the same events.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "midi/file.h"
#include "platform/testing.h"
#include "platform/user.h"

namespace {

struct Scratch {
    int fd;
    std::string path;
};

Scratch MakeScratch(const char* name) {
    const int fd = memfd_create(name, 0);
    if (fd < 0) std::abort();
    return {fd, "/proc/self/fd/" + std::to_string(fd)};
}

void Fill(const Scratch& s, const std::uint8_t* data, std::size_t size) {
    if (ftruncate(s.fd, 0) != 0) std::abort();
    if (size && pwrite(s.fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
}

using Track = std::vector<std::vector<std::uint8_t>>;  // event records, delta times

Track ReadTrack(MidiFile* f) {
    Track track;
    ListNode* list = Midi_FileReadTrack(f);
    for (ListNode* n = list; n; n = n->next) {
        const MidiEvent* e = LIST_Payload<MidiEvent>(n);
        const std::size_t size = Midi_EventSize(e);
        if (e->status == MIDI_META && e->data[e->length] != 0) std::abort();  // terminator
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(e);
        std::vector<std::uint8_t> record(bytes, bytes + size);
        if (e->status != MIDI_META) std::memset(record.data() + 7, 0, 4);  // duration unused
        track.push_back(record);
    }
    LIST_DestroyList(list);
    return track;
}

bool ReadAll(const char* path, MidiHeader* header, std::vector<Track>* tracks) {
    MidiFile* f = Midi_FileOpen(path, header, MIDI_FILE_READ);
    if (!f) return false;
    for (int i = 0; i < header->numTracks; ++i) {
        if (Midi_FileSkipToNextChunk(f, "MTrk") != 0) break;
        tracks->push_back(ReadTrack(f));
    }
    Midi_FileClose(f);
    return true;
}

// Writes the tracks with absolute times; false when a time does not fit the writer.
bool WriteAll(const char* path, const MidiHeader& header, const std::vector<Track>& tracks) {
    MidiHeader h = header;
    MidiFile* f = Midi_FileOpen(path, &h, MIDI_FILE_WRITE);
    if (!f) std::abort();
    bool fits = true;
    for (const Track& track : tracks) {
        ListNode* head = nullptr;
        ListNode* tail = nullptr;
        std::int64_t time = 0;
        for (const auto& record : track) {
            auto* e = static_cast<MidiEvent*>(std::malloc(record.size()));
            std::memcpy(e, record.data(), record.size());
            if (e->time > 0x0FFFFFFF) fits = false;
            time += e->time;
            if (time > INT32_MAX) fits = false;
            e->time = static_cast<std::int32_t>(time);
            tail = LIST_Nconc(tail, Midi_EventCreateList(e, 0));
            if (!head) head = tail;
        }
        Midi_FileWriteTrack(f, head);
        LIST_DestroyList(head);
    }
    if (Midi_FileClose(f) != 0) std::abort();
    return fits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Scratch input = MakeScratch("smf-in");
    static const bool quiet = [] {
        vell::testing::SetMessageBoxHook(
            [](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
        return true;
    }();
    (void)quiet;

    Fill(input, data, size);
    MidiHeader header{};
    std::vector<Track> tracks;
    if (!ReadAll(input.path.c_str(), &header, &tracks)) return 0;

    // The writer replaces its file by renaming, which a memfd cannot take: use a real file.
    static const std::string written = "/tmp/fuzz-smf-" + std::to_string(getpid()) + ".mid";
    if (!WriteAll(written.c_str(), header, tracks)) return 0;
    MidiHeader again{};
    std::vector<Track> reread;
    if (!ReadAll(written.c_str(), &again, &reread)) std::abort();
    if (again.numTracks != header.numTracks || again.division != header.division) std::abort();
    if (reread != tracks) std::abort();
    return 0;
}
