// Throughput of the MIDI file reader and writer on a generated 1-million-event format-1
// file. The file stays at VELL_BENCH_FILE (default /tmp/vell-bench-1M.mid) so whole-program
// runs (vellumtide dump, midicsv) can be timed on the same bytes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "midi/file.h"

namespace {

constexpr int kTracks = 16;
constexpr int kEventsPerTrack = 62500;  // 16 x 62500 = 1,000,000

// Notes and controllers in the running-status-heavy mix a sequenced piece has.
ListNode* GenerateTrack(int channel) {
    ListNode* tail = Midi_EventCreateList(Midi_EventCreateTextEvt(META_TRACK_NAME, 0, "bench"), 0);
    ListNode* head = tail;
    std::int32_t time = 0;
    for (int i = 1; i < kEventsPerTrack - 1; ++i) {
        MidiEvent* e;
        // Odd steps start a note; even ones release it with a note-on of velocity 0, which keeps
        // the status byte at 0x90 so running status can continue. Every sixteenth step is a
        // controller instead, and time stands still there.
        if (i % 16 == 0) {
            e = Midi_EventCreateSoundEvt(0xB0, time, channel, 7, i % 128);
        } else if (i % 2) {
            e = Midi_EventCreateSoundEvt(0x90, time, channel, 36 + i % 60, 100);
        } else {
            time += 1 + i % 120;
            // Uses i - 1 to hit the pitch of the step before: i = 1 starts pitch 37 at time 0, and
            // i = 2 moves time on by 3 and releases 37.
            e = Midi_EventCreateSoundEvt(0x90, time, channel, 36 + (i - 1) % 60, 0);
        }
        tail = LIST_Nconc(tail, Midi_EventCreateList(e, 0));
    }
    LIST_Nconc(tail, Midi_EventCreateList(Midi_EventCreateTextEvt(META_END_OF_TRACK, time, ""), 0));
    return head;
}

// Generated on first use and kept for the whole process. Callers borrow these lists and must not
// destroy them.
std::vector<ListNode*>& Tracks() {
    static std::vector<ListNode*> tracks = [] {
        std::vector<ListNode*> t;
        for (int i = 0; i < kTracks; ++i) t.push_back(GenerateTrack(i % 16));
        return t;
    }();
    return tracks;
}

// The environment is read once, at the first call, so writer and reader use the same path
// throughout the run.
const std::string& BenchFile() {
    static const std::string path = [] {
        const char* env = std::getenv("VELL_BENCH_FILE");
        return std::string(env ? env : "/tmp/vell-bench-1M.mid");
    }();
    return path;
}

bool WriteAll(const std::string& path) {
    MidiHeader header{1, kTracks, 480};
    MidiFile* f = Midi_FileOpen(path.c_str(), &header, MIDI_FILE_WRITE);
    if (!f) return false;
    for (ListNode* t : Tracks()) Midi_FileWriteTrack(f, t);
    return Midi_FileClose(f) == 0;
}

// The caller owns the lists and frees them with DestroyAll. A file that doesn't open gives an
// empty vector; reading stops early if no further MTrk chunk is found.
std::vector<ListNode*> ReadAll(const std::string& path) {
    std::vector<ListNode*> tracks;
    MidiHeader header{};
    MidiFile* f = Midi_FileOpen(path.c_str(), &header, MIDI_FILE_READ);
    if (!f) return tracks;
    for (int i = 0; i < header.numTracks && Midi_FileSkipToNextChunk(f, "MTrk") == 0; ++i)
        tracks.push_back(Midi_FileReadTrack(f));
    Midi_FileClose(f);
    return tracks;
}

void DestroyAll(std::vector<ListNode*>& tracks) {
    for (ListNode* t : tracks) LIST_DestroyList(t);
    tracks.clear();
}

void BM_WriteFile(benchmark::State& state) {
    for (auto _ : state)
        if (!WriteAll(BenchFile())) state.SkipWithError("write failed");
    state.SetItemsProcessed(state.iterations() * kTracks * kEventsPerTrack);
}
BENCHMARK(BM_WriteFile)->Unit(benchmark::kMillisecond);

void BM_ReadFile(benchmark::State& state) {
    // Writing first lets this benchmark run on its own. It must also stay ahead of the heap
    // baseline, because it may build the generated tracks, which would otherwise count as memory
    // held by the read.
    if (!WriteAll(BenchFile())) state.SkipWithError("write failed");
    // Heap held per event once read: the node and what the allocator keeps beside it.
    const std::size_t before = mallinfo2().uordblks;
    // An untimed read just for the heap figure, taken while its lists are still alive. The
    // difference is later divided by 1,000,000 events, so 64,000,000 bytes would show as 64.
    std::vector<ListNode*> first = ReadAll(BenchFile());
    const std::size_t heapBytes = mallinfo2().uordblks - before;
    DestroyAll(first);
    for (auto _ : state) {
        std::vector<ListNode*> tracks = ReadAll(BenchFile());
        state.PauseTiming();
        // Freeing a million nodes is kept off the clock, so the rate describes reading alone.
        DestroyAll(tracks);
        state.ResumeTiming();
    }
    const double events = double(kTracks) * kEventsPerTrack;
    state.SetItemsProcessed(state.iterations() * kTracks * kEventsPerTrack);
    state.counters["heap_bytes_per_event"] = double(heapBytes) / events;
}
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
