// Building and reading tracks in track tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "midi/event.h"
#include "midi/list.h"
#include "midi/track.h"

namespace track_test {

// One event as a test sees it; meta events carry their type in data1 and their text.
struct Ev {
    std::int32_t time;
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2 = 0;
    std::int32_t duration = 0;  // compared for note-ons only
    std::string text = {};

    bool operator==(const Ev& o) const {
        if (time != o.time || status != o.status || data1 != o.data1) return false;
        if (status == MIDI_META) return text == o.text;
        if ((status & 0xF0) == 0x90) return data2 == o.data2 && duration == o.duration;
        if ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) return true;
        return data2 == o.data2;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Ev& e) {
    os << "{t=" << e.time << " st=0x" << std::hex << int{e.status} << std::dec
       << " d1=" << int{e.data1} << " d2=" << int{e.data2};
    if ((e.status & 0xF0) == 0x90 && e.status != MIDI_META) os << " dur=" << e.duration;
    if (e.status == MIDI_META) os << " \"" << e.text << "\"";
    return os << "}";
}

inline Ev On(std::int32_t t, std::uint8_t pitch, std::int32_t dur = 0, std::uint8_t ch = 0,
             std::uint8_t vel = 100) {
    return {t, static_cast<std::uint8_t>(0x90 | ch), pitch, vel, dur};
}
inline Ev Off(std::int32_t t, std::uint8_t pitch, std::uint8_t ch = 0, std::uint8_t vel = 64) {
    return {t, static_cast<std::uint8_t>(0x80 | ch), pitch, vel};
}
inline Ev Ctl(std::int32_t t, std::uint8_t number, std::uint8_t value, std::uint8_t ch = 0) {
    return {t, static_cast<std::uint8_t>(0xB0 | ch), number, value};
}
inline Ev Meta(std::int32_t t, std::uint8_t type, std::string text = "") {
    return {t, MIDI_META, type, 0, 0, std::move(text)};
}
inline Ev EndOfTrack(std::int32_t t) {
    return Meta(t, META_END_OF_TRACK);
}

inline ListNode* NodeOf(const Ev& e) {
    MidiEvent* m;
    if (e.status == MIDI_META) {
        m = Midi_EventCreateTextEvt(e.data1, e.time, e.text.c_str());
    } else {
        m = Midi_EventCreateSoundEvt(e.status & 0xF0, e.time, e.status & 0x0F, e.data1, e.data2);
        m->duration = e.duration;
    }
    return Midi_EventCreateList(m, 0);
}

inline ListNode* MakeTrack(const std::vector<Ev>& events) {
    ListNode* head = nullptr;
    ListNode* tail = nullptr;
    for (const Ev& e : events) {
        ListNode* n = NodeOf(e);
        tail = LIST_Nconc(tail, n);
        if (!head) head = n;
    }
    return head;
}

inline Ev EvOf(ListNode* node) {
    const auto* m = LIST_Payload<MidiEvent>(node);
    if (m->status == MIDI_META)
        return Meta(m->time, m->metaType,
                    std::string(reinterpret_cast<const char*>(m->data),
                                static_cast<std::size_t>(m->length & 0xFFFF)));
    return {m->time, m->status, m->data1, m->data2, m->duration};
}

// The events from the node to the tail; checks the back links on the way.
inline std::vector<Ev> Events(ListNode* node) {
    std::vector<Ev> out;
    for (ListNode* prev = node ? node->prev : nullptr; node; prev = node, node = node->next) {
        if (node->prev != prev) throw std::runtime_error("broken back link");
        out.push_back(EvOf(node));
    }
    return out;
}

// Takes ownership of a returned list and reads it.
inline std::vector<Ev> Drain(ListNode* list) {
    std::vector<Ev> out = Events(LIST_First(list));
    LIST_DestroyList(list);
    return out;
}

inline bool NonDecreasing(const std::vector<Ev>& events) {
    for (std::size_t i = 1; i < events.size(); ++i)
        if (events[i].time < events[i - 1].time) return false;
    return true;
}

// A one-point track in time order, shaped like music: notes of a few pitches on a few
// channels ending within a few hundred ticks, never two sounding at once on one key,
// controllers and texts between them, end of track last.
inline std::vector<Ev> RandomOnePointTrack(std::mt19937& rng, int count, int channels = 3) {
    std::vector<Ev> out;
    std::vector<std::int64_t> busyUntil(16 * 128, -1);
    std::int32_t t = 0;
    std::uniform_int_distribution<int> step(0, 3), kind(0, 9), length(0, 300);
    std::uniform_int_distribution<int> pitch(50, 70), chan(0, channels - 1), vel(1, 127);
    while (static_cast<int>(out.size()) < count) {
        if (step(rng) == 0) t += length(rng) / 10;
        const int k = kind(rng);
        const auto ch = static_cast<std::uint8_t>(chan(rng));
        if (k < 7) {
            const auto p = static_cast<std::uint8_t>(pitch(rng));
            auto& busy = busyUntil[ch * 128 + p];
            if (busy > t) continue;
            const int d = length(rng);
            busy = std::int64_t{t} + d;
            out.push_back(On(t, p, d, ch, static_cast<std::uint8_t>(vel(rng))));
        } else if (k < 9) {
            out.push_back(Ctl(t, 7, static_cast<std::uint8_t>(vel(rng)), ch));
        } else {
            out.push_back(Meta(t, META_MARKER, "m" + std::to_string(out.size())));
        }
    }
    out.push_back(EndOfTrack(t));
    return out;
}

}  // namespace track_test
