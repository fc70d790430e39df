// Third-party conformance files: each reads or is refused with a warning; what reads
// survives being written back and read again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "midi/file.h"
#include "midi/track.h"
#include "platform/testing.h"
#include "platform/user.h"

namespace {

namespace fs = std::filesystem;

struct Song {
    bool opened = false;
    MidiHeader header{};
    std::vector<std::vector<std::vector<std::uint8_t>>> tracks;  // event records, absolute times
};

Song Read(const std::string& path) {
    Song song;
    MidiFile* f = Midi_FileOpen(path.c_str(), &song.header, MIDI_FILE_READ);
    if (!f) return song;
    song.opened = true;
    for (int i = 0; i < song.header.numTracks && Midi_FileSkipToNextChunk(f, "MTrk") == 0; ++i) {
        ListNode* track = Midi_FileReadTrack(f);
        Midi_TrackAggregateDeltas(track);
        auto& records = song.tracks.emplace_back();
        for (ListNode* n = track; n; n = n->next) {
            const auto* e = LIST_Payload<MidiEvent>(n);
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(e);
            records.emplace_back(bytes, bytes + Midi_EventSize(e));
        }
        LIST_DestroyList(track);
    }
    EXPECT_EQ(Midi_FileClose(f), 0);
    return song;
}

void Write(const std::string& path, const Song& song) {
    MidiHeader header = song.header;
    MidiFile* f = Midi_FileOpen(path.c_str(), &header, MIDI_FILE_WRITE);
    ASSERT_NE(f, nullptr);
    for (const auto& records : song.tracks) {
        ListNode* tail = nullptr;
        for (const auto& r : records) {
            auto* e = static_cast<MidiEvent*>(std::malloc(r.size()));
            std::memcpy(e, r.data(), r.size());
            tail = LIST_Nconc(tail, Midi_EventCreateList(e, 0));
        }
        Midi_FileWriteTrack(f, LIST_First(tail));
        LIST_DestroyList(tail);
    }
    ASSERT_EQ(Midi_FileClose(f), 0);
}

std::size_t Count(const Song& s, std::uint8_t kindOrMeta, bool meta = false) {
    std::size_t n = 0;
    for (const auto& t : s.tracks)
        for (const auto& r : t)
            n += meta ? (r[4] == 0xFF && r[5] == kindOrMeta)
                      : (r[4] != 0xFF && (r[4] & 0xF0) == kindOrMeta);
    return n;
}

class CorpusTest : public ::testing::Test {
protected:
    void SetUp() override {
        vell::testing::SetMessageBoxHook(
            [this](HWND, const std::string& text, const std::string&, UINT) {
                warnings.push_back(text.substr(7, text.find(" occurred in ") - 7));
                return IDOK;
            });
    }
    void TearDown() override { vell::testing::SetMessageBoxHook({}); }
    std::vector<std::string> warnings;
};

TEST_F(CorpusTest, EveryFileReadsOrIsRefusedAndReadsAgainAfterWriting) {
    const fs::path dir = fs::path(VELL_CORPUS) / "smf";
    const std::string out = "/tmp/vell-corpus-" + std::to_string(getpid()) + ".mid";
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".mid") continue;
        ++files;
        warnings.clear();
        const std::string name = entry.path().filename();
        const Song song = Read(entry.path());
        if (!song.opened) {
            EXPECT_FALSE(warnings.empty()) << name << " refused without a word";
            continue;
        }
        EXPECT_FALSE(song.tracks.empty()) << name;
        Write(out, song);
        const Song again = Read(out);
        EXPECT_TRUE(again.opened) << name;
        EXPECT_EQ(again.header.numTracks, song.header.numTracks) << name;
        EXPECT_EQ(again.header.division, song.header.division) << name;
        EXPECT_EQ(again.tracks, song.tracks) << name;
    }
    std::remove(out.c_str());
    EXPECT_GE(files, 70);
}

TEST_F(CorpusTest, NotableFilesReadAsTheyAsk) {
    const struct {
        const char* file;
        bool opens;
        std::size_t noteOns;            // 0x90 events, note-offs as velocity 0 included
        std::vector<std::string> said;  // warnings, in order
    } cases[] = {
        {"test-c-major-scale.mid", true, 8, {}},
        {"test-not-a-midi-file.mid", false, 0, {"not a standard"}},
        {"test-empty-file.mid", false, 0, {"not a standard"}},
        {"test-non-midi-track.mid", true, 8, {}},
        // Sysex is passed over with the notes around it and one warning.
        {"test-running-status-sysex.mid", true, 16, {"Unsupported event."}},
        // A meta event cancels running status: the track ends at the first note after it.
        {"test-running-status-metaevent.mid", true, 8, {"Unsupported event."}},
        {"test-corrupt-file-missing-byte.mid", true, 8, {"File error."}},
        {"test-corrupt-file-extra-byte.mid", true, 8, {}},
        {"test-illegal-message-f4.mid", true, 0, {"Unsupported event."}},
        {"test-vlq-4-byte.mid", true, 0, {}},
    };
    for (const auto& c : cases) {
        warnings.clear();
        const Song song = Read(std::string(VELL_CORPUS) + "/smf/" + c.file);
        EXPECT_EQ(song.opened, c.opens) << c.file;
        ASSERT_EQ(warnings.size(), c.said.size()) << c.file;
        for (std::size_t i = 0; i < warnings.size(); ++i)
            EXPECT_NE(warnings[i].find(c.said[i]), std::string::npos)
                << c.file << ": " << warnings[i];
        if (c.noteOns) {
            EXPECT_EQ(Count(song, 0x90), c.noteOns) << c.file;
        }
    }
}

}  // namespace
