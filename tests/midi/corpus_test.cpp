// Conformance files, our own under tests/data/midi and the third-party corpus when it is
// there: each reads or is refused with a warning; what reads survives being written back
// and read again.
#include "tests/corpus.h"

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

// Reads MIDI files into plain byte records, writes them out again and compares, and checks chosen
// files against the notes and warnings they should give. Read copies the library's event lists
// into a Song, so nothing in it points into freed lists; Write builds new lists from those
// records. The fixture catches message boxes through a hook and gathers their texts in warnings,
// which both of its helpers clear before each file. One helper makes the round trip for a whole
// directory, the other compares named files with a table of Notable entries.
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
    // The loop ends at the announced count or at the first failed search for a track chunk, so a
    // Song may hold fewer tracks than its header says.
    for (int i = 0; i < song.header.numTracks && Midi_FileSkipToNextChunk(f, "MTrk") == 0; ++i) {
        ListNode* track = Midi_FileReadTrack(f);
        // From here the times count from the start of the track. Write hands them back in that
        // form, and the round trip compares them so.
        Midi_TrackAggregateDeltas(track);
        auto& records = song.tracks.emplace_back();
        for (ListNode* n = track; n; n = n->next) {
            const auto* e = LIST_Payload<MidiEvent>(n);
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(e);
            // The whole event is copied, header fields and data, because the list is destroyed
            // right after the loop.
            records.emplace_back(bytes, bytes + Midi_EventSize(e));
        }
        LIST_DestroyList(track);
    }
    EXPECT_EQ(Midi_FileClose(f), 0);
    return song;
}

void Write(const std::string& path, const Song& song) {
    // Opening takes a pointer it may write through, so it gets a copy and the caller's Song stays
    // as it was read.
    MidiHeader header = song.header;
    MidiFile* f = Midi_FileOpen(path.c_str(), &header, MIDI_FILE_WRITE);
    ASSERT_NE(f, nullptr);
    for (const auto& records : song.tracks) {
        ListNode* tail = nullptr;
        for (const auto& r : records) {
            auto* e = static_cast<MidiEvent*>(std::malloc(r.size()));
            std::memcpy(e, r.data(), r.size());
            // The list starts as null and grows at its end, which keeps the events in file order;
            // LIST_First then finds the head that the track writer needs.
            tail = LIST_Nconc(tail, Midi_EventCreateList(e, 0));
        }
        Midi_FileWriteTrack(f, LIST_First(tail));
        LIST_DestroyList(tail);
    }
    ASSERT_EQ(Midi_FileClose(f), 0);
}

// Pitches of the note-ons that sound (velocity above 0), in file order.
std::vector<int> SoundingPitches(const Song& s) {
    std::vector<int> pitches;
    // Byte 4 is the status, after the four-byte time; bytes 5 and 6 are pitch and velocity.
    // Masking with 0xF0 drops the channel, so 0x93 60 100 yields 60, while 0x93 60 0 yields
    // nothing because velocity 0 ends a note.
    for (const auto& t : s.tracks)
        for (const auto& r : t)
            if (r[4] != 0xFF && (r[4] & 0xF0) == 0x90 && r[6] != 0) pitches.push_back(r[5]);
    return pitches;
}

const std::vector<int> kScale{60, 62, 64, 65, 67, 69, 71, 72};
// What remains of the scale when reading stops after its fourth note.
const std::vector<int> kScaleToF{60, 62, 64, 65};

std::vector<int> Joined(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// One file and what reading it must give. The entries of said are fragments to be found inside the
// warnings, but their number must match exactly, so an extra warning fails as surely as a missing
// one.
struct Notable {
    const char* file;
    bool opens;
    std::vector<int> pitches;       // of the sounding note-ons
    std::vector<std::string> said;  // warnings, in order
};

class CorpusTest : public ::testing::Test {
protected:
    void SetUp() override {
        vell::testing::SetMessageBoxHook(
            [this](HWND, const std::string& text, const std::string&, UINT) {
                // Keeps the message between a seven-character lead and " occurred in ". If that
                // phrase starts at index 25, the 18 characters from index 7 are kept, the length
                // of "Unsupported event." Without the phrase the rest of the text is kept.
                warnings.push_back(text.substr(7, text.find(" occurred in ") - 7));
                // Answering OK at once lets the reader carry on with nobody there to press a
                // button.
                return IDOK;
            });
    }
    // The hook holds a pointer to this fixture, so it has to go before the fixture does.
    void TearDown() override { vell::testing::SetMessageBoxHook({}); }
    std::vector<std::string> warnings;

    // Every .mid file of `dir` reads or is refused with a warning; what reads is written
    // and reads back the same. Answers how many files there were.
    int ReadWriteAndReadAgain(const fs::path& dir) {
        // The process id keeps test programs running side by side from writing over each other's
        // file.
        const std::string out = "/tmp/vell-corpus-" + std::to_string(getpid()) + ".mid";
        int files = 0;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().extension() != ".mid") continue;
            // Counted before the file is opened, so refused files are part of the answer.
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
            // Compares the records byte for byte, times included, so a changed delta, status or
            // data byte shows up here.
            EXPECT_EQ(again.tracks, song.tracks) << name;
        }
        std::remove(out.c_str());
        return files;
    }
    void ExpectReadAsTheyAsk(const std::string& dir, const std::vector<Notable>& cases) {
        for (const Notable& c : cases) {
            warnings.clear();
            const Song song = Read(dir + "/" + c.file);
            EXPECT_EQ(song.opened, c.opens) << c.file;
            EXPECT_EQ(SoundingPitches(song), c.pitches) << c.file;
            // A fatal check, since the loop below uses the same index for both lists. It also ends
            // the table at this file.
            ASSERT_EQ(warnings.size(), c.said.size()) << c.file;
            for (std::size_t i = 0; i < warnings.size(); ++i)
                EXPECT_NE(warnings[i].find(c.said[i]), std::string::npos)
                    << c.file << ": " << warnings[i];
        }
    }
};

TEST_F(CorpusTest, EveryOwnFixtureReadsOrIsRefusedAndReadsAgainAfterWriting) {
    // The minimum count keeps the test from passing on a directory that holds few files or none.
    EXPECT_GE(ReadWriteAndReadAgain(fs::path(VELL_TEST_DATA) / "midi"), 11);
}

TEST_F(CorpusTest, EveryCorpusFileReadsOrIsRefusedAndReadsAgainAfterWriting) {
    const std::string corpus = vell_test::CorpusSmfDirectory();
    if (corpus.empty()) GTEST_SKIP() << vell_test::CorpusSkipMessage();
    EXPECT_GE(ReadWriteAndReadAgain(corpus), 70);
}

TEST_F(CorpusTest, OwnFixturesReadAsTheyAsk) {
    // Pitches and warnings are checked together, since a damaged file may still yield notes. The
    // file cut in its third track must give 8 + 8 + 4 = 20 pitches and then two warnings, in the
    // order listed.
    ExpectReadAsTheyAsk(
        std::string(VELL_TEST_DATA) + "/midi",
        {
            {"c-major-scale.mid", true, kScale, {}},
            {"not-midi.mid", false, {}, {"not a standard"}},
            {"empty.mid", false, {}, {"not a standard"}},
            {"unknown-chunk.mid", true, kScale, {}},
            // Sysex is passed over with the notes around it and one warning.
            {"running-status-sysex.mid", true, kScale, {"Unsupported event."}},
            // A meta event cancels running status: the track ends at the first note after it.
            {"running-status-meta.mid", true, kScaleToF, {"Unsupported event."}},
            {"missing-byte.mid", true, kScale, {"File error."}},
            {"extra-byte.mid", true, kScale, {}},
            {"vlq-4-byte.mid", true, kScale, {}},
            // Stray system messages are passed over, keeping running status.
            {"system-bytes.mid", true, kScale, {"Unsupported event."}},
            {"cut-in-third-track.mid",
             true,
             Joined({kScale, kScale, kScaleToF}),
             {"Chunk too short.", "Unexpected EOF in MIDI file."}},
        });
}

TEST_F(CorpusTest, NotableCorpusFilesReadAsTheyAsk) {
    const std::string corpus = vell_test::CorpusSmfDirectory();
    if (corpus.empty()) GTEST_SKIP() << vell_test::CorpusSkipMessage();
    // Mostly the same kinds of damage as in the own fixtures, with the stray system messages split
    // over several files. Those must each leave the full scale and a single warning.
    ExpectReadAsTheyAsk(
        corpus, {
                    {"test-c-major-scale.mid", true, kScale, {}},
                    {"test-not-a-midi-file.mid", false, {}, {"not a standard"}},
                    {"test-empty-file.mid", false, {}, {"not a standard"}},
                    {"test-non-midi-track.mid", true, kScale, {}},
                    {"test-running-status-sysex.mid", true, kScale, {"Unsupported event."}},
                    {"test-running-status-metaevent.mid", true, kScaleToF, {"Unsupported event."}},
                    {"test-corrupt-file-missing-byte.mid", true, kScale, {"File error."}},
                    {"test-corrupt-file-extra-byte.mid", true, kScale, {}},
                    {"test-illegal-message-f1-xx.mid", true, kScale, {"Unsupported event."}},
                    {"test-illegal-message-f4.mid", true, kScale, {"Unsupported event."}},
                    {"test-illegal-message-f8.mid", true, kScale, {"Unsupported event."}},
                    {"test-illegal-message-all.mid", true, kScale, {"Unsupported event."}},
                    {"test-vlq-4-byte.mid", true, kScale, {}},
                });
}

}  // namespace
