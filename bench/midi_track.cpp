// Track operations on long tracks. Linear in practice means 10x the events costs at most
// 12x the time; compare the 100k and 1M rows of each operation.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <array>
#include <random>
#include <vector>

#include "midi/track.h"

namespace {

ListNode* Node(std::int32_t time, std::uint8_t status, std::uint8_t d1, std::uint8_t d2,
               std::int32_t duration = 0) {
    MidiEvent* e = Midi_EventCreateSoundEvt(status & 0xF0, time, status & 0x0F, d1, d2);
    e->duration = duration;
    return Midi_EventCreateList(e, 0);
}

struct Builder {
    ListNode* head = nullptr;
    ListNode* tail = nullptr;
    void Add(ListNode* n) {
        tail = LIST_Nconc(tail, n);
        if (!head) head = n;
    }
};

// Music-like one-point track: chords and runs on eight channels, notes ending within a
// few hundred events, a controller now and then, end of track last.
ListNode* MusicTrack(int events, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pitch(36, 96), chan(0, 7), length(1, 480), gap(0, 3);
    Builder b;
    std::int32_t t = 0;
    for (int i = 0; i < events - 1; ++i) {
        t += gap(rng) * 10;
        if (i % 16 == 15)
            b.Add(Node(t, static_cast<std::uint8_t>(0xB0 | chan(rng)), 7, 100));
        else
            b.Add(Node(t, static_cast<std::uint8_t>(0x90 | chan(rng)),
                       static_cast<std::uint8_t>(pitch(rng)), 90, length(rng)));
    }
    b.Add(Midi_EventCreateList(Midi_EventCreateTextEvt(0x2F, t + 500, ""), 0));
    return b.head;
}
ListNode* OnePointTrack(int events) {
    return MusicTrack(events, 1);
}

// The same music as a file holds it: events of note-on/note-off pairs.
ListNode* TwoPointTrack(int events) {
    ListNode* one = OnePointTrack(events / 2 + 1);
    ListNode* two = Midi_TrackConvertToTwoPointRepre(one);
    Midi_TrackDelete(one);
    return two;
}

// Every note sounds until near the end: all note-ons first, then all note-offs.
ListNode* LongOverlappingTwoPointTrack(int events) {
    Builder b;
    const int notes = events / 2;
    for (int i = 0; i < notes; ++i)
        b.Add(Node(i, static_cast<std::uint8_t>(0x90 | (i % 16)),
                   static_cast<std::uint8_t>(i / 16 % 128), 90));
    for (int i = 0; i < notes; ++i)
        b.Add(Node(notes + i, static_cast<std::uint8_t>(0x80 | (i % 16)),
                   static_cast<std::uint8_t>(i / 16 % 128), 0));
    return b.head;
}

// The pairing rule done naively: each note-on searches ahead for its note-off.
void SearchAheadOnePoint(ListNode* head) {
    for (ListNode* p = head; p; p = p->next) {
        MidiEvent* on = LIST_Payload<MidiEvent>(p);
        if ((on->status & 0xF0) != 0x90) continue;
        ListNode* q = p->next;
        for (; q; q = q->next) {
            const MidiEvent* e = LIST_Payload<MidiEvent>(q);
            if ((e->status & 0x0F) == (on->status & 0x0F) && e->status != 0xFF &&
                e->data1 == on->data1 &&
                ((e->status & 0xF0) == 0x80 || ((e->status & 0xF0) == 0x90 && e->data2 == 0)))
                break;
        }
        if (q) {
            on->duration = LIST_Payload<MidiEvent>(q)->time - on->time;
            LIST_Remove(q);
        } else {
            on->duration = LIST_Payload<MidiEvent>(LIST_Last(p))->time - on->time;
        }
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(100000)
        ->Arg(1000000)
        ->Iterations(20)
        ->Unit(benchmark::kMillisecond)
        ->Complexity(benchmark::oN);
}

// Every timed run starts as a user's command would: with the track's nodes laid out in
// list order, as a file read leaves them, and none of them in the cache. Without that,
// freeing and re-allocating between runs scatters the nodes, and a 100k track stays
// cached where a 1M one cannot, so the rows would measure the memory system.
void ReturnFreedNodes() {
    malloc_trim(0);
}
void EvictCaches() {
    static std::vector<char> sweep(128 << 20);
    for (std::size_t i = 0; i < sweep.size(); i += 64) ++sweep[i];
    benchmark::ClobberMemory();
}

// Runs a copying operation on a prepared track.
template <class Make, class Op>
void Copying(benchmark::State& state, Make make, Op op) {
    ListNode* track = make(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        ReturnFreedNodes();
        EvictCaches();
        state.ResumeTiming();
        ListNode* out = op(track);
        state.PauseTiming();
        Midi_TrackDelete(out);
        state.ResumeTiming();
    }
    Midi_TrackDelete(track);
    state.SetComplexityN(state.range(0));
}

// What an operation leaves of its track (and what it split off), freed untimed.
using Left = std::array<ListNode*, 2>;

// Runs an operation that changes or consumes its track on a fresh copy each time.
template <class Make, class Op>
void Consuming(benchmark::State& state, Make make, Op op) {
    ListNode* track = make(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        ReturnFreedNodes();
        ListNode* copy = Midi_TrackClone(track);
        EvictCaches();
        state.ResumeTiming();
        const Left left = op(copy);
        state.PauseTiming();
        for (ListNode* l : left) Midi_TrackDelete(l);
        state.ResumeTiming();
    }
    Midi_TrackDelete(track);
    state.SetComplexityN(state.range(0));
}

void BM_AggregateDeltas(benchmark::State& s) {
    Consuming(s, OnePointTrack, [](ListNode* t) {
        Midi_TrackAggregateDeltas(t);
        return Left{t};
    });
}
void BM_ConvertToOnePoint(benchmark::State& s) {
    Consuming(s, TwoPointTrack, [](ListNode* t) {
        Midi_TrackConvertToOnePointRepre(t);
        return Left{t};
    });
}
void BM_ConvertToTwoPoint(benchmark::State& s) {
    Copying(s, OnePointTrack, Midi_TrackConvertToTwoPointRepre);
}
void BM_Delete(benchmark::State& s) {
    Consuming(s, OnePointTrack, [](ListNode* t) {
        Midi_TrackDelete(t);
        return Left{};
    });
}
void BM_Clone(benchmark::State& s) {
    Copying(s, OnePointTrack, Midi_TrackClone);
}
void BM_Transpose(benchmark::State& s) {
    Consuming(s, OnePointTrack, [](ListNode* t) {
        Midi_TrackTranspose(t, 2);
        return Left{t};
    });
}
void BM_FilterByChannel(benchmark::State& s) {
    Copying(s, OnePointTrack, [](ListNode* t) { return Midi_TrackFilterByChannel(t, 3); });
}
void BM_FilterByEvent(benchmark::State& s) {
    Copying(s, OnePointTrack,
            [](ListNode* t) { return Midi_TrackFilterByEvent(t, TRACK_KIND_NOTE_ON); });
}
void BM_FilterByPitch(benchmark::State& s) {
    Copying(s, OnePointTrack, [](ListNode* t) { return Midi_TrackFilterByPitch(t, 60, 1); });
}
void BM_SplitByChannel(benchmark::State& s) {
    Consuming(s, OnePointTrack, [](ListNode* t) {
        ListNode* taken = Midi_TrackSplitByChannel(&t, 3);
        return Left{t, taken};
    });
}
void BM_SplitByPitch(benchmark::State& s) {
    Consuming(s, OnePointTrack, [](ListNode* t) {
        ListNode* taken = Midi_TrackSplitByPitch(&t, 60);
        return Left{t, taken};
    });
}
void BM_Quantize(benchmark::State& s) {
    static const MidiHeader header{1, 1, 480};
    Copying(s, OnePointTrack,
            [](ListNode* t) { return Midi_TrackQuantize(t, &header, 1, 4, 1, 4); });
}
void BM_ChangeChannel(benchmark::State& s) {
    Copying(s, OnePointTrack, [](ListNode* t) { return Midi_TrackChangeChannel(t, 3, 9); });
}
void BM_Merge(benchmark::State& s) {
    ListNode* other = MusicTrack(static_cast<int>(s.range(0)) / 2, 2);
    Copying(
        s, [](int n) { return OnePointTrack(n / 2); },
        [other](ListNode* t) { return Midi_TrackMerge(t, other); });
    Midi_TrackDelete(other);
}
void BM_Insert(benchmark::State& s) {
    const int n = static_cast<int>(s.range(0));
    ListNode* piece = MusicTrack(n / 2, 2);
    ListNode* target = OnePointTrack(n / 2);
    for (auto _ : s) {
        s.PauseTiming();
        ReturnFreedNodes();
        ListNode* insert = Midi_TrackClone(piece);
        ListNode* into = Midi_TrackClone(target);
        EvictCaches();
        s.ResumeTiming();
        ListNode* joined = Midi_TrackInsert(100000, insert, into, 0);
        s.PauseTiming();
        Midi_TrackDelete(joined);
        s.ResumeTiming();
    }
    Midi_TrackDelete(piece);
    Midi_TrackDelete(target);
    s.SetComplexityN(n);
}

// How pairing scales when every note overlaps every other: the one-pass pairing against
// the search-ahead rule it reproduces.
void BM_OnePointLongOverlapping(benchmark::State& s) {
    Consuming(s, LongOverlappingTwoPointTrack, [](ListNode* t) {
        Midi_TrackConvertToOnePointRepre(t);
        return Left{t};
    });
}
void BM_SearchAheadLongOverlapping(benchmark::State& s) {
    Consuming(s, LongOverlappingTwoPointTrack, [](ListNode* t) {
        SearchAheadOnePoint(t);
        return Left{t};
    });
}

}  // namespace

BENCHMARK(BM_AggregateDeltas)->Apply(Sizes);
BENCHMARK(BM_ConvertToOnePoint)->Apply(Sizes);
BENCHMARK(BM_ConvertToTwoPoint)->Apply(Sizes);
BENCHMARK(BM_Delete)->Apply(Sizes);
BENCHMARK(BM_Clone)->Apply(Sizes);
BENCHMARK(BM_Transpose)->Apply(Sizes);
BENCHMARK(BM_FilterByChannel)->Apply(Sizes);
BENCHMARK(BM_FilterByEvent)->Apply(Sizes);
BENCHMARK(BM_FilterByPitch)->Apply(Sizes);
BENCHMARK(BM_SplitByChannel)->Apply(Sizes);
BENCHMARK(BM_SplitByPitch)->Apply(Sizes);
BENCHMARK(BM_Quantize)->Apply(Sizes);
BENCHMARK(BM_ChangeChannel)->Apply(Sizes);
BENCHMARK(BM_Merge)->Apply(Sizes);
BENCHMARK(BM_Insert)->Apply(Sizes);
BENCHMARK(BM_OnePointLongOverlapping)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_SearchAheadLongOverlapping)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

BENCHMARK_MAIN();
