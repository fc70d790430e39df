// Standard MIDI Files built byte by byte, and exported files read back as plain events.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "midi/file.h"
#include "midi/track.h"
#include "notation/midi_export.h"
#include "notation/midi_import.h"
#include "platform/testing.h"
#include "tests/notation/notation_fixture.h"

using namespace vell::notation;

namespace smf {

// Times are absolute so that tests can list events in a convenient order; Track turns them into
// the deltas that a file stores.
struct Event {
    std::uint32_t time;  // absolute
    std::string bytes;   // status and data, or FF type length data
};

// Writes the lowest bytes of value, highest first, and drops what does not fit: Be(500000, 3) is
// 07 A1 20.
inline std::string Be(std::uint32_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// A variable-length quantity: seven bits a byte, with the top bit set on all but the last. 192
// becomes 81 40, and 0 still takes one byte.
inline std::string VarNum(std::uint32_t value) {
    std::string out(1, static_cast<char>(value & 0x7F));
    while (value >>= 7) out.insert(out.begin(), static_cast<char>(0x80 | (value & 0x7F)));
    return out;
}

// Keeps the low eight bits of each value. Zero bytes are kept too, since the string carries its
// own length.
inline std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

inline std::string Meta(int type, const std::string& data) {
    return Bytes({0xFF, type}) + VarNum(static_cast<std::uint32_t>(data.size())) + data;
}

// A note as its note-on and note-off.
inline std::vector<Event> Sound(std::uint32_t time, int note, std::uint32_t duration,
                                int channel = 0) {
    // The channel is merged into the low four bits of the status, so it must lie in 0 to 15.
    return {{time, Bytes({0x90 | channel, note, 100})},
            {time + duration, Bytes({0x80 | channel, note, 64})}};
}
inline Event Tempo(std::uint32_t time, std::uint32_t microseconds) {
    // The value is microseconds per crotchet, so 500000 means 120 crotchets a minute.
    return {time, Meta(0x51, Be(microseconds, 3))};
}
inline Event TimeSig(std::uint32_t time, int numerator, int power) {
    // The denominator is given as a power of two: TimeSig(0, 6, 3) is 6/8.
    return {time, Meta(0x58, Bytes({numerator, power, 24, 8}))};
}
inline Event KeySig(std::uint32_t time, int sharpsOrFlats, int minor = 0) {
    // Flats are negative and stored as a two's complement byte, so -3 becomes FD.
    return {time, Meta(0x59, Bytes({sharpsOrFlats & 0xFF, minor}))};
}
inline Event Name(std::uint32_t time, const std::string& name) {
    return {time, Meta(0x03, name)};
}
inline Event TextEvent(std::uint32_t time, const std::string& text, int type = 0x01) {
    return {time, Meta(type, text)};
}

// Events in time order (stable), with an end-of-track after the last.
inline std::string Track(std::vector<Event> events) {
    // The sort must be stable. Events at the same time keep the order in which the test gave them,
    // so a note-off at 96 listed before the next note-on at 96 stays before it.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    std::string body;
    std::uint32_t last = 0;
    for (const Event& e : events) {
        // The subtraction is unsigned and would wrap if the events were not in time order.
        body += VarNum(e.time - last) + e.bytes;
        last = e.time;
    }
    body += VarNum(0) + Meta(0x2F, "");
    // The length counts the body with its end-of-track event, but not the eight bytes of the chunk
    // header.
    return "MTrk" + Be(static_cast<std::uint32_t>(body.size()), 4) + body;
}

// Only concatenates; the parts may overlap in time because Track sorts them.
inline std::vector<Event> Join(std::initializer_list<std::vector<Event>> parts) {
    std::vector<Event> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline std::string File(int format, int division, const std::vector<std::string>& tracks,
                        int declaredTracks = -1) {
    // A count of 0 or more overrides the real number of tracks, so a header can promise chunks
    // that do not follow, as in File(0, 96, {}, 1).
    const int count = declaredTracks >= 0 ? declaredTracks : static_cast<int>(tracks.size());
    std::string out = "MThd" + Be(6, 4) + Be(format, 2) + Be(count, 2) + Be(division, 2);
    for (const std::string& t : tracks) out += t;
    return out;
}

}  // namespace smf

// One event of a file read back: absolute time, and the one-point duration of notes.
struct ReadEvent {
    // For a meta event text holds the raw data, binary or not, and data1, data2 and duration stay
    // 0. For other events text is empty.
    std::int32_t time;
    std::uint8_t status, data1, data2;
    std::int32_t duration;
    std::uint8_t metaType;
    std::string text;
};

struct ReadFile {
    MidiHeader header{};
    std::vector<std::vector<ReadEvent>> tracks;
};

// Returns a zeroed header and no tracks if the file cannot be opened. Reading stops at the first
// track chunk that is not found, so there may be fewer tracks than the header declares.
inline ReadFile ReadBack(const std::string& name) {
    ReadFile out;
    MidiFile* file = Midi_FileOpen(name.c_str(), &out.header, MIDI_FILE_READ);
    if (!file) return out;
    for (int t = 0; t < out.header.numTracks && Midi_FileSkipToNextChunk(file, "MTrk") == 0; ++t) {
        ListNode* track = Midi_FileReadTrack(file);
        // Deltas are summed before notes are paired, so the times copied below count from the
        // start of the track.
        Midi_TrackAggregateDeltas(track);
        Midi_TrackConvertToOnePointRepre(track);
        std::vector<ReadEvent> events;
        for (ListNode* n = track; n; n = n->next) {
            const MidiEvent* e = LIST_Payload<MidiEvent>(n);
            ReadEvent r{e->time, e->status, 0, 0, 0, 0, {}};
            if (e->status == MIDI_META) {
                r.metaType = e->metaType;
                // Copied by length, because tempo and key data can contain zero bytes. The copy
                // also outlives the track, which is deleted below.
                r.text.assign(reinterpret_cast<const char*>(e->data),
                              static_cast<std::size_t>(e->length));
            } else {
                r.data1 = e->data1;
                r.data2 = e->data2;
                r.duration = e->duration;
            }
            events.push_back(r);
        }
        Midi_TrackDelete(track);
        out.tracks.push_back(events);
    }
    Midi_FileClose(file);
    return out;
}

// Note-ons of a track read back as "time:note/duration@velocity" words.
inline std::string NotesOf(const std::vector<ReadEvent>& track) {
    std::string out;
    for (const ReadEvent& e : track) {
        // Masking the low four bits accepts note-ons on every channel.
        if ((e.status & 0xF0) != 0x90) continue;
        if (!out.empty()) out += ' ';
        out += std::to_string(e.time) + ":" + std::to_string(e.data1) + "/" +
               std::to_string(e.duration) + "@" + std::to_string(e.data2);
    }
    return out;
}

// Meta events other than the track name and end, as "time:kind" words.
inline std::string MetasOf(const std::vector<ReadEvent>& track) {
    // Words follow the order in the file, so a test can also tell which of two events at the same
    // time comes first.
    std::string out;
    for (const ReadEvent& e : track) {
        if (e.status != MIDI_META || e.metaType == META_TRACK_NAME ||
            e.metaType == META_END_OF_TRACK)
            continue;
        if (!out.empty()) out += ' ';
        out += std::to_string(e.time) + ":";
        // Read as unsigned, or a tempo byte such as A1 could turn negative and spoil the sum.
        const auto* d = reinterpret_cast<const unsigned char*>(e.text.data());
        switch (e.metaType) {
            case META_TEMPO:
                // The division truncates: 666666 microseconds read as 90, but 666667 would read as
                // 89.
                out += "tempo" + std::to_string(60000000 / (d[0] * 65536 + d[1] * 256 + d[2]));
                break;
            case META_TIME_SIGNATURE:
                out += "time" + std::to_string(d[0]) + "/" + std::to_string(1 << d[1]);
                break;
            case META_KEY_SIGNATURE:
                // The signed cast turns FD back into -3 flats.
                out += "key" + std::to_string(static_cast<signed char>(d[0])) + "," +
                       std::to_string(d[1]);
                break;
            case META_TEXT:
                out += "text " + e.text;
                break;
            default:
                // An unexpected kind appears by number, so it makes a comparison fail instead of
                // going unnoticed.
                out += "meta" + std::to_string(e.metaType);
                break;
        }
    }
    return out;
}

// Gives -1 when the track has no end-of-track event, which no real time can equal.
inline std::int32_t EndOfTrackTime(const std::vector<ReadEvent>& track) {
    for (const ReadEvent& e : track)
        if (e.status == MIDI_META && e.metaType == META_END_OF_TRACK) return e.time;
    return -1;
}

// A scratch directory; MIDI warnings are kept out of message boxes and recorded.
class MidiConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so this has to be a writable array.
        char pattern[] = "/tmp/vell-convert-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // The hook captures this test object, so TearDown must remove it before the object goes
        // away. Returning IDOK lets the code under test go on without a user.
        vell::testing::SetMessageBoxHook(
            [this](HWND, const std::string& text, const std::string&, UINT) {
                boxes.push_back(text);
                return IDOK;
            });
        // Discards beeps recorded by earlier tests, so that a test counts its own.
        vell::testing::TakeBeeps();
    }
    void TearDown() override {
        vell::testing::SetMessageBoxHook(nullptr);
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    std::string Save(const std::string& name, const std::string& bytes) const {
        // Binary mode keeps bytes such as 0A unchanged. The temporary stream closes at the end of
        // this statement, so the file is complete before its path is returned. A second save under
        // the same name replaces the first.
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    std::string dir;
    std::vector<std::string> boxes;
};
