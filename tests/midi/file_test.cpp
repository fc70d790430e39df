/*
 * Checks reading and writing of Standard MIDI Files, mostly against bytes spelt out in the tests.
 * The helpers at the top compose headers and chunks, and the fixture gives each test its own
 * directory and gathers the warnings the library would show. Reading goes from Midi_FileOpen
 * through Midi_FileSkipToNextChunk to Midi_FileReadTrack for each track, and ends with
 * Midi_FileClose. Written files are compared after the close, when the finished file stands under
 * its name. Events hold absolute times when they are written and delta times when they are read.
 */
#include "midi/file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/user.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Most significant byte first, as the format stores its numbers; each conversion to uint8_t drops
// the higher bits. 300 becomes 0, 0, 1, 44.
Bytes Be32(std::uint32_t v) {
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}
// The left operand is a copy that is extended and returned, so the pieces joined in a test stay
// unchanged and can be used again.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Makes the 14 bytes of a header chunk: the id, the fixed length 6, and three 16-bit numbers, high
// byte first. A division of 480 is stored as 0x01, 0xE0.
Bytes Header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division) {
    return Bytes{'M',
                 'T',
                 'h',
                 'd',
                 0,
                 0,
                 0,
                 6,
                 std::uint8_t(format >> 8),
                 std::uint8_t(format),
                 std::uint8_t(tracks >> 8),
                 std::uint8_t(tracks),
                 std::uint8_t(division >> 8),
                 std::uint8_t(division)};
}
Bytes Chunk(const char* id, const Bytes& body) {
    // Takes exactly four characters of the id. The length is that of the body given, so tests that
    // need a false length put the chunk together by hand.
    return Bytes(id, id + 4) + Be32(static_cast<std::uint32_t>(body.size())) + body;
}
Bytes Track(const Bytes& body) {
    return Chunk("MTrk", body);
}

// Counts the entries of /proc/self/fd, among them ".", ".." and the descriptor opened for the
// listing itself. The number is therefore useful only when compared with another one taken the
// same way.
int OpenDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

// An event as read: delta time and its bytes (meta data as text).
struct Ev {
    std::int32_t time;
    int status, a, b;
    std::string data;
    // Lets whole vectors of events be compared in one expectation, which checks their number and
    // order as well.
    bool operator==(const Ev&) const = default;
};
// Gives GoogleTest a readable form for failure messages. The base of a stream stays as set, so it
// is put back to decimal before returning.
std::ostream& operator<<(std::ostream& os, const Ev& e) {
    return os << "{" << e.time << " " << std::hex << e.status << " " << e.a << " " << e.b
              << std::dec << " '" << e.data << "'}";
}
Ev Note(std::int32_t t, int status, int a, int b) {
    return {t, status, a, b, ""};
}
// The second data field is 0 for a meta event, and Events relies on the same convention, so the
// two forms compare equal.
Ev Meta(std::int32_t t, int type, std::string data) {
    return {t, 0xFF, type, 0, data};
}

// Copies everything out of the nodes, so the list can be destroyed while the result lives on. An
// empty track arrives as a null list and gives an empty vector.
std::vector<Ev> Events(ListNode* list) {
    std::vector<Ev> out;
    for (ListNode* n = list; n; n = n->next) {
        const MidiEvent* e = LIST_Payload<MidiEvent>(n);
        if (e->status == MIDI_META)
            out.push_back(Meta(e->time, e->metaType,
                               std::string(reinterpret_cast<const char*>(e->data), e->length)));
        else
            out.push_back(Note(e->time, e->status, e->data1, e->data2));
    }
    return out;
}

class MidiFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
        // array and not a string literal.
        char pattern[] = "/tmp/vell-file-test-XXXXXX";
        dir = mkdtemp(pattern);
        vell::testing::SetMessageBoxHook(
            [this](HWND, const std::string& text, const std::string&, UINT) {
                // Strips the frame from a warning: "Error: " is 7 characters long, and the text
                // ends before " occurred in ". A warning long enough to be shown without its frame
                // would lose its first 7 characters here.
                warnings.push_back(text.substr(7, text.find(" occurred in ") - 7));
                return IDOK;
            });
    }
    void TearDown() override {
        // The hook points to this fixture and must be removed before the fixture is destroyed.
        vell::testing::SetMessageBoxHook({});
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string Write(const Bytes& bytes, const std::string& name = "in.mid") {
        const std::string path = dir + "/" + name;
        // The stream is a temporary that closes at the end of the statement, so the bytes are in
        // the file before the path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    static Bytes Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // Reads every track the header announces, as the sequencer does.
    std::vector<std::vector<Ev>> ReadAll(const std::string& path, MidiHeader* header = nullptr) {
        MidiHeader h{};
        MidiFile* f = Midi_FileOpen(path.c_str(), &h, MIDI_FILE_READ);
        // Copied before the result of the open is looked at, so a caller sees what the header
        // received even when the file was refused.
        if (header) *header = h;
        std::vector<std::vector<Ev>> tracks;
        if (!f) return tracks;
        // Stops at the announced number of tracks or at the first failed skip, whichever comes
        // first. A file with fewer track chunks than announced therefore gives a shorter result.
        for (int i = 0; i < h.numTracks && Midi_FileSkipToNextChunk(f, "MTrk") == 0; ++i) {
            ListNode* list = Midi_FileReadTrack(f);
            tracks.push_back(Events(list));
            LIST_DestroyList(list);
        }
        EXPECT_EQ(Midi_FileClose(f), 0);
        return tracks;
    }
    std::string dir;
    std::vector<std::string> warnings;
};

// Each value goes through the conversion functions and then through a file, with values on both
// sides of the one-, two- and three-byte limits.
TEST_F(MidiFileTest, VariableLengthNumbersEncodeFirstByteAtTheLowestAddress) {
    const struct {
        std::uint32_t value;
        Bytes bytes;
    } cases[] = {{0, {0x00}},
                 {0x7F, {0x7F}},
                 {0x80, {0x81, 0x00}},
                 {0x2000, {0xC0, 0x00}},
                 {0x3FFF, {0xFF, 0x7F}},
                 {0x4000, {0x81, 0x80, 0x00}},
                 {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}}};
    for (const auto& c : cases) {
        // The encoded number holds the first file byte in its lowest eight bits. For 0x80 the
        // bytes are 0x81, 0x00, so the number is 0x0081 and the loop reads it from the bottom up.
        std::uint32_t encoded = Midi_ConvFixedToVariable(c.value);
        for (std::size_t i = 0; i < c.bytes.size(); ++i)
            EXPECT_EQ((encoded >> (8 * i)) & 0xFF, c.bytes[i]) << c.value;
        EXPECT_EQ(Midi_ConvVariableToFixed(encoded), c.value);

        // Through a file: written as these bytes, read back as the value.
        const std::string path = dir + "/vlq.mid";
        MidiHeader h{0, 1, 96};
        MidiFile* w = Midi_FileOpen(path.c_str(), &h, MIDI_FILE_WRITE);
        Midi_FileWriteNewChunkHeader(w, "MTrk");
        Midi_FileWriteVarNum(w, c.value);
        ASSERT_EQ(Midi_FileClose(w), 0);
        // The chunk's length must be right as well, though it was not known when
        // Midi_FileWriteNewChunkHeader was called.
        EXPECT_EQ(Contents(path), Header(0, 1, 96) + Track(c.bytes)) << c.value;
        MidiFile* r = Midi_FileOpen(path.c_str(), &h, MIDI_FILE_READ);
        ASSERT_EQ(Midi_FileSkipToNextChunk(r, "MTrk"), 0);
        // 1234 is none of the tabled values, so a read that reports success without storing
        // anything is noticed.
        std::uint32_t value = 1234;
        EXPECT_EQ(Midi_FileReadVarNum(r, &value), 0);
        EXPECT_EQ(value, c.value);
        EXPECT_NE(Midi_FileReadVarNum(r, &value), 0);  // the chunk is spent
        Midi_FileClose(r);
    }
}

TEST_F(MidiFileTest, RefusedFilesAreWarnedAboutAndClosed) {
    const std::string missing = dir + "/missing.mid";
    const struct {
        const char* name;
        Bytes bytes;
        const char* warning;
        // Tells whether the refusal comes after the header was read. The last two files have a
        // sound header whose division is refused, so format and track count are still passed back.
        bool headerFilled;
    } cases[] = {
        {"length7.mid", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 7, 0, 0, 0, 1, 0, 96, 0},
         "File %s is not a standard midi format file.", false},
        {"riff.mid", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96},
         "File %s is not a standard midi format file.", false},
        {"short.mid", Bytes{'M', 'T', 'h', 'd', 0, 0},
         "File %s is not a standard midi format file.", false},
        {"empty.mid", Bytes{}, "File %s is not a standard midi format file.", false},
        {"smpte.mid", Header(1, 2, 0xE728),
         "File %s uses SMPTE timing formatted.\nThis is not supported at present.", true},
        {"division0.mid", Header(1, 2, 0), "File %s is not a standard midi format file.", true},
    };
    // Taken before the first refusal and compared at the end: a refused file that stayed open
    // would raise the count.
    const int before = OpenDescriptors();
    for (const auto& c : cases) {
        warnings.clear();
        const std::string path = Write(c.bytes, c.name);
        // Starts from values no tabled file contains, so the checks for 1 and 2 below cannot
        // succeed on leftovers.
        MidiHeader h{99, 99, 99};
        EXPECT_EQ(Midi_FileOpen(path.c_str(), &h, MIDI_FILE_READ), nullptr) << c.name;
        char expected[300];
        // The warning in the table is itself a format string, whose %s takes the path of the file
        // just written.
        std::snprintf(expected, sizeof expected, c.warning, path.c_str());
        EXPECT_EQ(warnings, std::vector<std::string>{expected}) << c.name;
        if (c.headerFilled) {
            EXPECT_EQ(h.format, 1);
            EXPECT_EQ(h.numTracks, 2);
        }
    }
    warnings.clear();
    MidiHeader h{};
    EXPECT_EQ(Midi_FileOpen(missing.c_str(), &h, MIDI_FILE_READ), nullptr);
    EXPECT_EQ(warnings, std::vector<std::string>{"Unable to open file: " + missing});
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(MidiFileTest, AnyFormatOpensAndOtherChunksArePassedOver) {
    // Unknown chunks stand before the first track and between the two. The second is 300 bytes of
    // 0x90, which would give events or warnings if it were read as a track. The header's count of
    // 2 covers track chunks alone.
    const std::string path = Write(Header(2, 2, 96) + Chunk("XFih", Bytes{1, 2, 3}) + Track({}) +
                                   Chunk("Junk", Bytes(300, 0x90)) +
                                   Track(Bytes{0x00, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00}));
    MidiHeader h{};
    const auto tracks = ReadAll(path, &h);
    EXPECT_EQ(h.format, 2);
    EXPECT_EQ(h.division, 96);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_TRUE(tracks[0].empty());  // a chunk of length 0 is an empty list
    EXPECT_EQ(tracks[1], (std::vector<Ev>{Note(0, 0x90, 60, 100), Meta(0, 0x2F, "")}));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(MidiFileTest, WriterLayoutRestartsRunningStatusAtChunksAndAfterMetas) {
    const std::string path = dir + "/out.mid";
    MidiHeader h{0x0101, 2, 480};  // only the format's low byte is written
    MidiFile* f = Midi_FileOpen(path.c_str(), &h, MIDI_FILE_WRITE);
    ASSERT_NE(f, nullptr);
    // Both chunks and both sides of the meta event carry the one status 0x90, so only the
    // restarts make the writer give the status byte again.
    ListNode* one = nullptr;
    // Times here are absolute and the writer turns them into deltas: 0 to 480 is written 0x83 0x60
    // (3 * 128 + 96), 480 to 500 is 0x14, and 500 to 510 is 0x0A. The program change 0xC0 has a
    // single data byte, so its second value is not written.
    for (MidiEvent* e : {Midi_EventCreateSoundEvt(0x90, 0, 0, 60, 100),
                         Midi_EventCreateSoundEvt(0x90, 0, 0, 64, 100),
                         Midi_EventCreateSoundEvt(0x90, 480, 0, 60, 0),
                         Midi_EventCreateTextEvt(META_MARKER, 480, "A"),
                         Midi_EventCreateSoundEvt(0x90, 500, 0, 64, 0),
                         Midi_EventCreateSoundEvt(0xC0, 500, 0, 5, 0),
                         Midi_EventCreateSoundEvt(0x90, 510, 0, 67, 1)})
        one = LIST_Nconc(one, Midi_EventCreateList(e, 0));
    // Time 128 comes out as 0x81 0x00, the full distance from 0: deltas start afresh with the
    // chunk and do not go on from the 510 of the first track.
    ListNode* two = Midi_EventCreateList(Midi_EventCreateSoundEvt(0x90, 128, 0, 67, 1), 0);
    // LIST_First makes sure the writer is given the head of the list, whichever node the joining
    // loop ended with.
    EXPECT_EQ(Midi_FileWriteTrack(f, LIST_First(one)), 0);
    EXPECT_EQ(Midi_FileWriteTrack(f, two), 0);
    EXPECT_EQ(Midi_FileClose(f), 0);
    EXPECT_EQ(Contents(path), Header(1, 2, 480) +
                                  Track({0x00, 0x90, 60,   100,  0x00, 64, 100,  // running
                                         0x83, 0x60, 60,   0,                    // running
                                         0x00, 0xFF, 0x06, 0x01, 'A',            // meta
                                         0x14, 0x90, 64,   0,                    // status again
                                         0x00, 0xC0, 5,    0x0A, 0x90, 67, 1}) +
                                  Track({0x81, 0x00, 0x90, 67, 1}));  // a new chunk: status again
    LIST_DestroyList(one);
    LIST_DestroyList(two);
}

TEST_F(MidiFileTest, WriterRefusesUnsupportedStatusesWithoutWritingAndClampsBackwardTimes) {
    const std::string path = dir + "/out.mid";
    MidiHeader h{0, 1, 96};
    MidiFile* f = Midi_FileOpen(path.c_str(), &h, MIDI_FILE_WRITE);
    Midi_FileWriteNewChunkHeader(f, "MTrk");
    MidiEvent* a = Midi_EventCreateSoundEvt(0x90, 100, 1, 60, 1);
    MidiEvent* bad = Midi_EventCreateSoundEvt(0xF0, 200, 0, 1, 2);
    MidiEvent* late = Midi_EventCreateSoundEvt(0x90, 50, 1, 62, 1);  // earlier than the last
    MidiEvent* b = Midi_EventCreateSoundEvt(0x90, 110, 1, 64, 1);
    Midi_FileWriteEvent(f, a);
    // The refused event must leave no trace, neither bytes nor time: its 200 does not become the
    // new last time.
    EXPECT_NE(Midi_FileWriteEvent(f, bad), 0);
    Midi_FileWriteEvent(f, late);
    Midi_FileWriteEvent(f, b);
    EXPECT_EQ(Midi_FileClose(f), 0);
    EXPECT_EQ(warnings, std::vector<std::string>{"Unsupported event."});
    // The note at 50 is written with delta 0 after the one at 100, and the last time stays 100, so
    // the note at 110 gets 10 and not 60. Running status also goes on, since 0x91 appears just
    // once.
    EXPECT_EQ(Contents(path),
              Header(0, 1, 96) + Track({0x64, 0x91, 60, 1, 0x00, 62, 1, 0x0A, 64, 1}));
    // Midi_FileWriteEvent leaves its events with the caller, even the refused one.
    for (MidiEvent* e : {a, bad, late, b}) std::free(e);
}

TEST_F(MidiFileTest, SystemExclusiveIsPassedOverKeepingTimesAndRunningStatus) {
    const std::string path =
        Write(Header(0, 1, 96) +
              Track({0x00, 0x90, 60,   100,               //
                     0x10, 0xF0, 0x03, 0x7E, 0x7F, 0xF7,  // dropped, its delta carried on
                     0x20, 62,   100,                     // running status from before the sysex
                     0x01, 0xF7, 0x02, 0x01, 0x02,        // a second one: no second warning
                     0x02, 0xFF, 0x2F, 0x00}));
    const auto tracks = ReadAll(path);
    ASSERT_EQ(tracks.size(), 1u);
    // The dropped message's delta 0x10 is added to the following 0x20, giving 0x30. In the same
    // way 1 and 2 make the 3 before the end of track, so later events keep their absolute times.
    EXPECT_EQ(tracks[0], (std::vector<Ev>{Note(0, 0x90, 60, 100), Note(0x30, 0x90, 62, 100),
                                          Meta(3, 0x2F, "")}));
    EXPECT_EQ(warnings, std::vector<std::string>{"Unsupported event."});
}

TEST_F(MidiFileTest, DamagedTracksEndEarlyWithAWarningAndKeepWhatWasRead) {
    // Starts every damaged body, so that each case can show that what came before the damage is
    // kept.
    const Bytes good{0x00, 0x90, 60, 100};
    const struct {
        const char* what;
        Bytes body;
        const char* warning;
    } cases[] = {
        {"running status after a meta", good + Bytes{0x00, 0xFF, 0x01, 0x01, 'x', 0x00, 62, 100},
         "Unsupported event."},
        {"system message cut by a status", good + Bytes{0x00, 0xF2, 0x01, 0x90, 62, 100},
         "Unsupported event."},
        {"status byte as data", good + Bytes{0x00, 0x90, 62, 0x80, 0x00}, "Unsupported event."},
        {"delta cut by the chunk end", good + Bytes{0x81, 0x80}, "File error."},
        {"delta longer than four bytes", good + Bytes{0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 1, 1},
         "File error."},
        {"meta longer than its chunk", good + Bytes{0x00, 0xFF, 0x01, 0x7F, 'x'},
         "Chunk too short."},
        {"event cut by the chunk end", good + Bytes{0x00, 0x90, 62}, "Chunk too short."},
    };
    for (const auto& c : cases) {
        warnings.clear();
        // A second track follows to show the damaged one's rest is skipped cleanly.
        const std::string path =
            Write(Header(1, 2, 96) + Track(c.body) + Track({0x00, 0xC3, 0x07}));
        const auto tracks = ReadAll(path);
        ASSERT_EQ(tracks.size(), 2u) << c.what;
        EXPECT_EQ(tracks[0].front(), Note(0, 0x90, 60, 100)) << c.what;
        // Two at most: the meta event in the first case is read whole before the damage is met,
        // while the other cases keep just the first note.
        EXPECT_LE(tracks[0].size(), 2u) << c.what;
        // The second track carries its own status byte, so it reads the same whatever running
        // status the damaged track left. A program change has one data byte, hence the 0.
        EXPECT_EQ(tracks[1], (std::vector<Ev>{Note(0, 0xC3, 7, 0)})) << c.what;
        EXPECT_EQ(warnings, std::vector<std::string>{c.warning}) << c.what;
    }
}

TEST_F(MidiFileTest, StraySystemMessagesArePassedOverByTheirLengthsKeepingEveryNote) {
    // Before the notes, between them, and between a note-on and the running-status
    // note-off that follows: nothing but the stray message itself is lost.
    for (int status = 0xF1; status <= 0xFE; ++status) {
        if (status == 0xF7) continue;  // a system exclusive escape, passed over by its length
        // Song position (0xF2) has two data bytes, 0xF1 and song select (0xF3) have one, and the
        // others have none.
        const int dataBytes = status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
        // The filler 0x7F could pass for a note's data byte. If the reader took a wrong length,
        // the bytes after it would shift and the notes would come out changed.
        const Bytes stray = Bytes{0x00, static_cast<std::uint8_t>(status)} + Bytes(dataBytes, 0x7F);
        warnings.clear();
        // Every stray has delta 0, so the expected times are those of the notes alone. The notes
        // after the first have no status byte and depend on 0x90 outlasting the strays.
        const std::string path = Write(Header(0, 1, 96) + Track(stray + Bytes{0x00, 0x90, 60, 100} +
                                                                stray + Bytes{0x10, 60, 0} + stray +
                                                                Bytes{0x05, 62, 100, 0x10, 62, 0}));
        MidiHeader h{};
        MidiFile* f = Midi_FileOpen(path.c_str(), &h, MIDI_FILE_READ);
        ASSERT_EQ(Midi_FileSkipToNextChunk(f, "MTrk"), 0);
        ListNode* track = Midi_FileReadTrack(f);
        EXPECT_EQ(Events(track), (std::vector<Ev>{Note(0, 0x90, 60, 100), Note(0x10, 0x90, 60, 0),
                                                  Note(5, 0x90, 62, 100), Note(0x10, 0x90, 62, 0)}))
            << std::hex << status;
        // Three strays of one kind give a single warning for the track.
        EXPECT_EQ(warnings, std::vector<std::string>{"Unsupported event."}) << std::hex << status;
        // Passing over a stray message is not damage: the track was read to its end.
        EXPECT_EQ(f->damaged, 0) << std::hex << status;
        LIST_DestroyList(track);
        Midi_FileClose(f);
    }
}

TEST_F(MidiFileTest, ATrackEndsBeforeTheEventWhoseTimePassesTheLastTick) {
    const std::int32_t big = 0x0FFFFFFF;  // the largest delta a file can hold
    Bytes body;
    for (int i = 0; i < 8; ++i) body = body + Bytes{0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1};
    // Eight deltas reach 2147483640; the last tick, 2147483647, is still a time.
    body = body + Bytes{0x07, 0x90, 61, 1, 0x01, 0x90, 62, 1, 0x00, 0xFF, 0x2F, 0x00};
    const auto tracks = ReadAll(Write(Header(0, 1, 96) + Track(body)));
    ASSERT_EQ(tracks.size(), 1u);
    // Eight notes plus the one at the last tick. The next delta of 1 would pass the signed 32-bit
    // limit, so pitch 62 and the end-of-track event after it are both left out.
    ASSERT_EQ(tracks[0].size(), 9u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(tracks[0][i], Note(big, 0x90, 60, 1));
    EXPECT_EQ(tracks[0][8], Note(7, 0x90, 61, 1));
    EXPECT_EQ(warnings, std::vector<std::string>{"Event time out of range."});
}

TEST_F(MidiFileTest, OnlyARegularFileWithinThirtyTwoBitPositionsIsOpenedForReading) {
    // A named pipe nobody writes to is refused at once instead of waiting for a writer.
    const std::string pipe = dir + "/pipe.mid";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    MidiHeader h{};
    EXPECT_EQ(Midi_FileOpen(pipe.c_str(), &h, MIDI_FILE_READ), nullptr);
    // A character device, unlike the pipe, opens and reads as empty at once, yet it must be
    // refused in the same way.
    EXPECT_EQ(Midi_FileOpen("/dev/null", &h, MIDI_FILE_READ), nullptr);
    EXPECT_EQ(warnings, (std::vector<std::string>{"Unable to open file: " + pipe,
                                                  "Unable to open file: /dev/null"}));
    // Past 2 GB the file's positions no longer fit: refused, not read as empty.
    warnings.clear();
    // The start is a valid small file, so its size is all that can get it refused. truncate then
    // lengthens it past 0x7FFFFFFF, the largest signed 32-bit position.
    const std::string big = Write(Header(0, 1, 96) + Track({0x00, 0x90, 60, 1}), "big.mid");
    ASSERT_EQ(truncate(big.c_str(), 0x80000000LL + 100), 0);  // sparse: no disk taken
    EXPECT_EQ(Midi_FileOpen(big.c_str(), &h, MIDI_FILE_READ), nullptr);
    EXPECT_EQ(warnings, std::vector<std::string>{"File " + big + " is too large to read."});
}

TEST_F(MidiFileTest, TheHandleTellsWhetherATrackEndedAtDamage) {
    const struct {
        const char* what;
        Bytes body;
        // The expected flag. Neither a skipped sysex nor the absence of an end-of-track event
        // counts as damage; an event without its data bytes does, and so does a data byte with no
        // status before it.
        int damaged;
    } cases[] = {
        {"whole", {0x00, 0x90, 60, 1, 0x00, 0xFF, 0x2F, 0x00}, 0},
        {"with a sysex", {0x00, 0xF0, 0x01, 0xF7, 0x00, 0x90, 60, 1}, 0},
        {"cut short", {0x00, 0x90, 60, 1, 0x00, 0x90}, 1},
        {"a data byte without a status", {0x00, 0x3C, 0x01}, 1},
    };
    for (const auto& c : cases) {
        const std::string path = Write(Header(0, 1, 96) + Track(c.body));
        MidiHeader h{};
        MidiFile* f = Midi_FileOpen(path.c_str(), &h, MIDI_FILE_READ);
        ASSERT_EQ(Midi_FileSkipToNextChunk(f, "MTrk"), 0);
        // The list can go at once, because the flag belongs to the handle and not to the events.
        LIST_DestroyList(Midi_FileReadTrack(f));
        EXPECT_EQ(f->damaged, c.damaged) << c.what;
        Midi_FileClose(f);
    }
}

TEST_F(MidiFileTest, ChunkLengthsBeyondTheFileAreBoundedAndNeverLoop) {
    // Has no end-of-track event, so the reader must stop because the data ends and not because an
    // event tells it to.
    const Bytes body{0x00, 0x90, 60, 100, 0x10, 60, 0};
    // The largest signed length, the two that turn negative when taken as signed, and 100, which
    // is merely longer than the file.
    const std::uint32_t lengths[] = {0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 100};
    for (std::uint32_t length : lengths) {
        warnings.clear();
        // As the only track: read up to the end of the file.
        std::string path =
            Write(Header(0, 1, 96) + Bytes{'M', 'T', 'r', 'k'} + Be32(length) + body);
        auto tracks = ReadAll(path);
        ASSERT_EQ(tracks.size(), 1u) << length;
        EXPECT_EQ(tracks[0], (std::vector<Ev>{Note(0, 0x90, 60, 100), Note(0x10, 0x90, 60, 0)}));
        // As an unknown chunk before the track: skipping it reaches the end of the file.
        path = Write(Header(0, 1, 96) + Bytes{'J', 'u', 'n', 'k'} + Be32(length) + Track(body));
        // Warnings from reading the long track are not part of this check, so they are dropped
        // before the second file is read.
        warnings.clear();
        tracks = ReadAll(path);
        // The false length swallows the real track behind the junk: the skip ends at the end of
        // the file, with one warning and no track.
        EXPECT_TRUE(tracks.empty()) << length;
        EXPECT_EQ(warnings, std::vector<std::string>{"Unexpected EOF in MIDI file."});
    }
}

TEST_F(MidiFileTest, MetaEventTooLargeForAListNodeIsSkipped) {
    const std::uint32_t length = 70000;
    Bytes big{0x05, 0xFF, 0x01};
    // The length must be in the variable form: 70000 is 4 * 16384 + 34 * 128 + 112, so the loop
    // adds 0x84, 0xA2, 0x70 and stops at the first byte without the high bit.
    const std::uint32_t enc = Midi_ConvFixedToVariable(length);
    for (int i = 0; i < 4; ++i) {
        big.push_back(std::uint8_t(enc >> (8 * i)));
        if (!(big.back() & 0x80)) break;
    }
    big.insert(big.end(), length, 'x');
    const std::string path =
        Write(Header(0, 1, 96) + Track(Bytes{0x00, 0x90, 60, 1} + big + Bytes{0x02, 0x90, 61, 1}));
    const auto tracks = ReadAll(path);
    ASSERT_EQ(tracks.size(), 1u);
    // The skipped event's delta of 5 goes to the next note, 5 + 2 = 7, so nothing after it moves
    // in time.
    EXPECT_EQ(tracks[0], (std::vector<Ev>{Note(0, 0x90, 60, 1), Note(7, 0x90, 61, 1)}));
    EXPECT_EQ(warnings, std::vector<std::string>{"Meta event too large."});
}

TEST_F(MidiFileTest, RunningStatusCarriesAcrossChunksButNotAcrossFiles) {
    const std::string a =
        Write(Header(1, 2, 96) + Track({0x00, 0x92, 60, 1}) + Track({0x05, 61, 1}), "a.mid");
    const std::string b = Write(Header(0, 1, 96) + Track({0x05, 61, 1}), "b.mid");
    const auto first = ReadAll(a);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1], (std::vector<Ev>{Note(5, 0x92, 61, 1)}));
    EXPECT_TRUE(warnings.empty());
    const auto second = ReadAll(b);
    ASSERT_EQ(second.size(), 1u);
    // The same track bytes in a file of their own have no status to borrow. The 0x92 from the
    // first file must not linger, so nothing is read and a warning comes.
    EXPECT_TRUE(second[0].empty());
    EXPECT_EQ(warnings, std::vector<std::string>{"Unsupported event."});
}

TEST_F(MidiFileTest, ChunkPrimitivesStayWithinTheChunk) {
    const std::string path = Write(Header(0, 1, 96) + Track({1, 2, 3, 4, 5}) + Track({9}));
    MidiHeader h{};
    MidiFile* f = Midi_FileOpen(path.c_str(), &h, MIDI_FILE_READ);
    ASSERT_EQ(Midi_FileSkipToNextChunk(f, "MTrk"), 0);
    EXPECT_EQ(f->chunkLength, 5);
    std::uint8_t buf[8] = {};
    EXPECT_EQ(Midi_FileReadBytes(f, buf, 2), 0);
    ::testing::internal::CaptureStderr();
    // Two bytes have been read, so going back three would leave the chunk. The request is refused
    // whole and the position stays where it was.
    EXPECT_NE(Midi_FileRewindNBytes(f, 3), 0);
    EXPECT_NE(
        ::testing::internal::GetCapturedStderr().find("Attempt to rewind beyond chunk boundary."),
        std::string::npos);
    EXPECT_EQ(Midi_FileRewindNBytes(f, 1), 0);
    // Three bytes were left after the read, and one step back makes four. Had the refused rewind
    // moved at all, this number would differ.
    EXPECT_EQ(f->remaining, 4);
    EXPECT_EQ(Midi_FileFfwdNBytes(f, 1), 0);
    ::testing::internal::CaptureStderr();
    // Asks for 8 with 3 left: the call fails, yet the bytes 3, 4 and 5 are delivered and the chunk
    // counts as spent.
    EXPECT_NE(Midi_FileReadBytes(f, buf, 8), 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Chunk too short."), std::string::npos);
    EXPECT_EQ(f->remaining, 0);
    EXPECT_EQ(buf[0], 3);
    EXPECT_EQ(buf[1], 4);
    EXPECT_EQ(buf[2], 5);
    EXPECT_EQ(buf[3], 0);  // nothing read past the chunk
    // Skipping past the end is not an error, unlike reading past it: the move stops at the chunk's
    // end, and the next chunk can still be found.
    EXPECT_EQ(Midi_FileFfwdNBytes(f, 10), 0);
    EXPECT_EQ(f->remaining, 0);
    ASSERT_EQ(Midi_FileSkipToNextChunk(f, "MTrk"), 0);
    EXPECT_EQ(Midi_FileReadBytes(f, buf, 1), 0);
    EXPECT_EQ(buf[0], 9);
    Midi_FileClose(f);
}

TEST_F(MidiFileTest, ReadWriteModeOverwritesInsideAChunk) {
    const std::string path = Write(Header(0, 1, 96) + Track({0x00, 0x90, 60, 100}));
    MidiHeader h{};
    MidiFile* f = Midi_FileOpen(path.c_str(), &h, MIDI_FILE_READWRITE);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(Midi_FileSkipToNextChunk(f, "MTrk"), 0);
    // Steps over the delta and the status byte, so the write lands on the pitch. Of the four bytes
    // one is then left, and the chunk keeps its length.
    Midi_FileFfwdNBytes(f, 2);
    EXPECT_EQ(Midi_FileWriteByte(f, 62), 0);
    EXPECT_EQ(f->remaining, 1);
    EXPECT_EQ(Midi_FileClose(f), 0);
    EXPECT_EQ(Contents(path), Header(0, 1, 96) + Track({0x00, 0x90, 62, 100}));
}

TEST_F(MidiFileTest, RewritingAFileKeepsItsPermissions) {
    const std::string path = Write(Header(0, 1, 96) + Track({}), "song.mid");
    // A mode set on purpose. A save goes through a temporary file, which would otherwise take the
    // place of the old one with permissions of its own.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    MidiHeader h{0, 1, 96};
    MidiFile* f = Midi_FileOpen(path.c_str(), &h, MIDI_FILE_WRITE);
    // A null list is a valid empty track: the chunk header is written with length 0.
    Midi_FileWriteTrack(f, nullptr);
    ASSERT_EQ(Midi_FileClose(f), 0);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Contents(path), Header(0, 1, 96) + Track({}));
}

TEST_F(MidiFileTest, TheWriterNeverWritesThroughALinkPlantedWhereItsTemporaryGoes) {
    const std::string victim = Write(Header(0, 1, 96), "victim.mid");
    const std::string out = dir + "/OUT.mid";
    // The names an earlier writer chose (pid and a counter), and the next names a save
    // will try, all links to the victim.
    std::vector<std::string> planted;
    for (int n = 0; n < 20; ++n)
        planted.push_back("OUT.mid.part" + std::to_string(getpid()) + "-" + std::to_string(n));
    for (const char* name : {".next-1", ".next-2", ".next-3"}) planted.push_back(name);
    for (const std::string& name : planted)
        ASSERT_EQ(symlink(victim.c_str(), (dir + "/" + name).c_str()), 0);
    // Fixes the names the save tries, in order. The first three are taken by links, so it has to
    // pass over them and settle on ".free".
    vell::testing::SetFileSaveTemporaryNames({".next-1", ".next-2", ".next-3", ".free"});
    MidiHeader h{0, 1, 96};
    MidiFile* f = Midi_FileOpen(out.c_str(), &h, MIDI_FILE_WRITE);
    ASSERT_NE(f, nullptr);
    Midi_FileWriteTrack(f, nullptr);
    EXPECT_EQ(Midi_FileClose(f), 0);
    // The names are held outside the fixture and would otherwise be used by later saves.
    vell::testing::SetFileSaveTemporaryNames({});
    // Unchanged contents show that nothing was written through a link; the loop below shows that
    // the links themselves were not replaced or removed either.
    EXPECT_EQ(Contents(victim), Header(0, 1, 96));
    for (const std::string& name : planted) {
        char target[4096] = {};
        // readlink does not terminate what it writes, so the buffer starts zeroed and its last
        // byte is held back.
        EXPECT_GT(readlink((dir + "/" + name).c_str(), target, sizeof target - 1), 0) << name;
        EXPECT_EQ(std::string(target), victim) << name;
    }
    struct stat st;
    // lstat looks at the entry itself. stat would follow a link and report a regular file even if
    // the save had left a link under this name.
    ASSERT_EQ(lstat(out.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(Contents(out), Header(0, 1, 96) + Track({}));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(MidiFileTest, FailedWriteIsReportedAndKeepsTheEarlierFile) {
    const std::string path = Write(Header(0, 1, 96) + Track({0x00, 0xC0, 1}), "song.mid");
    const Bytes before = Contents(path);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be put back
    // without special rights.
    small.rlim_cur = 64;
    // By default SIGXFSZ ends the process when a file grows past the limit. Ignored, it lets the
    // write fail with an error the library can report.
    auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    MidiHeader h{0, 1, 96};
    MidiFile* f = Midi_FileOpen(path.c_str(), &h, MIDI_FILE_WRITE);
    ASSERT_NE(f, nullptr);
    // 1000 characters do not fit in the 64 bytes allowed, so this track cannot be saved.
    std::string text(1000, 'x');
    MidiEvent* e = Midi_EventCreateTextEvt(META_TEXT, 0, text.c_str());
    ListNode* track = Midi_EventCreateList(e, 0);
    Midi_FileWriteTrack(f, track);
    ::testing::internal::CaptureStderr();
    // The close must report the failure, since it is the last call a program makes for the file.
    // The result of the track write is left unchecked.
    const int status = Midi_FileClose(f);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Limit and signal handler apply to the whole process, so they are put back before the results
    // are checked and before later tests write files.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_NE(status, 0);
    EXPECT_NE(err.find("Unable to write MIDI file."), std::string::npos);
    EXPECT_EQ(Contents(path), before);
    DIR* d = opendir(dir.c_str());
    int entries = 0;
    while (readdir(d)) ++entries;
    closedir(d);
    EXPECT_EQ(entries, 3);  // ".", ".." and song.mid: no partial file left behind
    LIST_DestroyList(track);
}

TEST(MidiFileDeathTest, ProgrammingErrorsAreFatal) {
    MidiHeader h{0, 1, 96};
    // 3 is not a file mode. The call ends the process with status 255 instead of returning null,
    // so it runs in a child process.
    EXPECT_EXIT(Midi_FileOpen("/tmp/never.mid", &h, 3), ::testing::ExitedWithCode(255),
                "Invalid file mode.");
    // A program that ends in the middle of a save leaves neither the file nor its temporary.
    char dir[] = "/tmp/vell-death-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string out = std::string(dir) + "/chunk.mid";
    vell::testing::SetFileSaveTemporaryNames({".death-temporary"});
    // The chunk id has three letters instead of four. The child thus ends after the file was
    // opened for writing and before it was closed.
    EXPECT_EXIT(
        {
            MidiFile* f = Midi_FileOpen(out.c_str(), &h, MIDI_FILE_WRITE);
            Midi_FileWriteNewChunkHeader(f, "MTr");
        },
        ::testing::ExitedWithCode(255), "Invalid Chunk Identifier.");
    vell::testing::SetFileSaveTemporaryNames({});
    // rmdir succeeds only on an empty directory, so this one call checks for both the file and its
    // temporary.
    EXPECT_EQ(rmdir(dir), 0) << "something was left in " << dir;
}

// A program object that outlives main, as a sequencer's piece does, may still hold an open
// file when the process ends; the file table must outlive it.
TEST(MidiFileDeathTest, AFileClosedAsTheProcessEndsClosesCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no table made yet
    const std::string path = std::string(VELL_TEST_DATA) + "/midi/c-major-scale.mid";
    EXPECT_EXIT(
        {
            struct Holder {
                MidiFile* file = nullptr;
                // Runs during std::exit, when that call's status is already fixed, so _Exit is
                // what can still report the result: 0 if the late close succeeded, 1 otherwise.
                ~Holder() { std::_Exit(file && Midi_FileClose(file) == 0 ? 0 : 1); }
            };
            static Holder holder;  // made before the first file, so it goes after the table
            MidiHeader header{};
            holder.file = Midi_FileOpen(path.c_str(), &header, MIDI_FILE_READ);
            std::exit(holder.file ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

// The scale shipped under examples/, written down byte for byte: format 1, division 480;
// a conductor track (name, 4/4, C major, 120 beats a minute, end at bar 2) and a piano
// track (name, program 0, eight crotchets from middle C at velocity 80, each released
// after 456 ticks with velocity 64).
Bytes ScaleFileBytes() {
    // Delta 0, a track name event and its length: 0x0D is 13, the number of letters and spaces in
    // "C major scale".
    Bytes conductor{0x00, 0xFF, 0x03, 0x0D};
    for (char c : std::string("C major scale")) conductor.push_back(static_cast<std::uint8_t>(c));
    // The denominator is stored as a power of two, so 4/4 is 4, 2. The final delta 0x9E 0x00 is 30
    // * 128 = 3840, eight crotchets of 480 ticks.
    conductor = conductor + Bytes{0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x00, 0x00,  // 4/4
                                  0x00, 0xFF, 0x59, 0x02, 0x00, 0x00,              // C major
                                  0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,        // 500000 us
                                  0x9E, 0x00, 0xFF, 0x2F, 0x00};                   // at 3840
    Bytes piano{0x00, 0xFF, 0x03, 0x05, 'P', 'i', 'a', 'n', 'o', 0x00, 0xC0, 0x00};
    const std::uint8_t pitches[] = {60, 62, 64, 65, 67, 69, 71, 72};
    // Every note after the first starts 0x18 = 24 ticks after the last release, and 0x83 0x48 is 3
    // * 128 + 72 = 456, so notes begin 480 apart. On and off alternate between 0x90 and 0x80, so
    // running status saves nothing here.
    for (int i = 0; i < 8; ++i)
        piano = piano + Bytes{static_cast<std::uint8_t>(i == 0 ? 0x00 : 0x18),
                              0x90,
                              pitches[i],
                              0x50,
                              0x83,
                              0x48,
                              0x80,
                              pitches[i],
                              0x40};  // on, off 456 later
    // The last release falls at 7 * 480 + 456 = 3816, and 24 more ticks end this track at 3840,
    // level with the conductor track.
    piano = piano + Bytes{0x18, 0xFF, 0x2F, 0x00};
    return Header(1, 2, 480) + Track(conductor) + Track(piano);
}

// Builds the conductor track from events with absolute times. The order matters, because the four
// events at time 0 must come out in the order of the expected bytes. The end-of-track event is
// listed here, as the writer adds none of its own.
ListNode* ScaleTempoTrack() {
    ListNode* t = nullptr;
    for (MidiEvent* e : {Midi_EventCreateTextEvt(META_TRACK_NAME, 0, "C major scale"),
                         Midi_EventCreateTimeSigEvt(0, 4, 4), Midi_EventCreateKeySigEvt(0, 0, 0),
                         Midi_EventCreateTempoEvt(0, 120),
                         Midi_EventCreateTextEvt(META_END_OF_TRACK, 8 * 480, "")})
        t = LIST_Nconc(t, Midi_EventCreateList(e, 0));
    return LIST_First(t);
}
ListNode* ScalePianoTrack() {
    ListNode* t = nullptr;
    t = LIST_Nconc(t,
                   Midi_EventCreateList(Midi_EventCreateTextEvt(META_TRACK_NAME, 0, "Piano"), 0));
    t = LIST_Nconc(t, Midi_EventCreateList(Midi_EventCreateSoundEvt(0xC0, 0, 0, 0, 0), 0));
    const int pitches[] = {60, 62, 64, 65, 67, 69, 71, 72};
    // Notes start at i * 480 and are released 456 later, the same spacing ScaleFileBytes spells
    // out as deltas of 24 and 456.
    for (int i = 0; i < 8; ++i) {
        t = LIST_Nconc(
            t, Midi_EventCreateList(Midi_EventCreateSoundEvt(0x90, i * 480, 0, pitches[i], 80), 0));
        t = LIST_Nconc(t, Midi_EventCreateList(
                              Midi_EventCreateSoundEvt(0x80, i * 480 + 456, 0, pitches[i], 64), 0));
    }
    t = LIST_Nconc(
        t, Midi_EventCreateList(Midi_EventCreateTextEvt(META_END_OF_TRACK, 8 * 480, ""), 0));
    return LIST_First(t);
}

TEST_F(MidiFileTest, ShippedExampleIsTheCMajorScaleAndTheWriterWritesItSo) {
    const std::string shipped = std::string(VELL_EXAMPLES) + "/c-major-scale.mid";
    // The shipped file and the writer's output are both held against the bytes written by hand, so
    // neither serves as proof for the other.
    EXPECT_EQ(Contents(shipped), ScaleFileBytes());
    const std::string path = dir + "/scale.mid";
    MidiHeader h{1, 2, 480};
    MidiFile* f = Midi_FileOpen(path.c_str(), &h, MIDI_FILE_WRITE);
    ListNode* tempo = ScaleTempoTrack();
    ListNode* piano = ScalePianoTrack();
    Midi_FileWriteTrack(f, tempo);
    Midi_FileWriteTrack(f, piano);
    ASSERT_EQ(Midi_FileClose(f), 0);
    LIST_DestroyList(tempo);
    LIST_DestroyList(piano);
    EXPECT_EQ(Contents(path), ScaleFileBytes());
    const auto tracks = ReadAll(shipped);
    ASSERT_EQ(tracks.size(), 2u);
    // Name, program change, eight notes with on and off, and end of track: 2 + 16 + 1 = 19.
    EXPECT_EQ(tracks[1].size(), 19u);
    EXPECT_TRUE(warnings.empty());
}

}  // namespace
