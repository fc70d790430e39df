// The CSound score writer: its text for each kind of event, the file, the tool's command,
// and Debian's csound rendering what it writes.
#include "midi/csound_score.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "midi/file.h"
#include "tests/midi/track_fixture.h"

using namespace track_test;
namespace fs = std::filesystem;

namespace {

// Builds small pieces in memory and compares the score text made from them, then does the same
// through files, the command line tool and csound itself. A Piece owns its track lists: the
// constructor makes them from fixture events, Append adds raw ones, Score passes them to the
// writer and the destructor frees them. Tests that need files use the ScoreFiles fixture with its
// own temporary directory. Shell runs outside programs and returns their exit code and output,
// which Complaints then searches for trouble.
struct Piece {
    MidiHeader header{1, 0, 480};
    std::vector<ListNode*> tracks;
    explicit Piece(std::vector<std::vector<Ev>> events, std::uint16_t division = 480) {
        header.division = division;
        for (const auto& t : events) tracks.push_back(MakeTrack(t));
        header.numTracks = static_cast<std::uint16_t>(tracks.size());
    }
    // Tracks of raw records, for events the test fixture cannot spell.
    void Append(int track, MidiEvent* event) {
        // Joins at the tail and goes back to the head, because tracks must keep pointing at the
        // first node. It has to work for a track without events too, which is how the meta event
        // test uses it.
        tracks[track] =
            LIST_First(LIST_Nconc(LIST_Last(tracks[track]), Midi_EventCreateList(event, 0)));
    }
    ~Piece() {
        for (ListNode* t : tracks) Midi_TrackDelete(t);
    }
    std::string Score() const {
        return vell::midi::CsoundScore(header, tracks.data(), static_cast<int>(tracks.size()));
    }
};

// Builds a meta event from arbitrary bytes, including lengths and values that no proper file would
// have. The result goes to Piece::Append, and from then on it belongs to that track.
MidiEvent* RawMeta(std::int32_t time, std::uint8_t type, std::vector<std::uint8_t> bytes) {
    auto* e = static_cast<MidiEvent*>(std::calloc(1, bytes.size() + 11));
    e->time = time;
    e->status = MIDI_META;
    e->metaType = type;
    e->length = static_cast<std::int32_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), e->data);
    return e;
}

// EvOf reads from a list node, so the event is wrapped in a list of one for as long as the
// conversion takes and then destroyed.
Ev Tempo(std::int32_t time, int bpm) {
    MidiEvent* e = Midi_EventCreateTempoEvt(time, bpm);
    ListNode* n = Midi_EventCreateList(e, 0);
    Ev ev = EvOf(n);
    LIST_DestroyList(n);
    return ev;
}

// Binary mode hands over line ends as they are, which the CR LF checks depend on. A file that
// cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ScoreFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "vell-csound-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir = templ;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

struct ShellRun {
    int status;
    std::string output;
};

ShellRun Shell(const std::string& command) {
    // Status -1 stands for a command that could not be started or did not exit normally, so it
    // cannot be mistaken for a real exit code.
    ShellRun run{-1, {}};
    // The redirection adds the error output to the text. In a line joined with && it applies to
    // the last command, which in the csound run is csound.
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return run;
    char buf[4096];
    // Reads to the end before pclose, so that a talkative command is neither blocked on a full
    // pipe nor cut short.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) run.output.append(buf, n);
    const int status = pclose(p);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The lines of csound's report that tell of a problem: errors, warnings, the score
// reader's complaints.
std::vector<std::string> Complaints(const std::string& output) {
    std::vector<std::string> out;
    std::string line;
    // Runs one step past the end, so that a last line without a newline is examined too.
    for (std::size_t i = 0; i <= output.size(); ++i) {
        if (i < output.size() && output[i] != '\n') {
            // Skips to the m that closes the colour code, and the loop's own step then passes the
            // m. Without this a code in the middle of a word would hide it from the search.
            if (output[i] == '\x1b') {  // colour escapes
                while (i < output.size() && output[i] != 'm') ++i;
                continue;
            }
            // Lower case lets one spelling match all; the cast is needed because tolower is not
            // defined for negative char values.
            line += static_cast<char>(std::tolower(static_cast<unsigned char>(output[i])));
            continue;
        }
        // The summary of a good run contains the word "error" itself, so it has to be let through
        // before the search for words.
        if (line.find("0 errors in performance") == std::string::npos &&
            (line.find("error") != std::string::npos || line.find("warning") != std::string::npos ||
             line.find("illegal") != std::string::npos || line.find("sread") != std::string::npos))
            out.push_back(line);
        line.clear();
    }
    return out;
}

}  // namespace

TEST(CsoundScore, ANewPieceGivesItsTextTempoStatementAndEnd) {
    Piece piece({{Meta(0, META_TEXT, "Created with the Vellumtide Sequencer"), Tempo(0, 120)}});
    EXPECT_EQ(piece.Score(),
              ";; Text Event: Created with the Vellumtide Sequencer\n;; Tempo 120  (   0.00)\n"
              ";; Tempo changes\nt 0.000000 120\ne\n");
}

TEST(CsoundScore, NotesAreInstrumentStatementsOfTheirTrackAndOtherChannelEventsAreLeftOut) {
    Piece piece({{Meta(0, META_TRACK_NAME, "conductor")},
                 {Ctl(0, 7, 100, 1),
                  {0, 0xC1, 5},
                  On(960, 61, 240, 1, 64),
                  Off(1200, 61, 1),
                  {1200, 0xE1, 0, 64},
                  On(1440, 60, 480, 1, 1),
                  On(1440, 0, 1, 1, 127),
                  On(1440, 127, 1, 1, 0)}});
    // Times are ticks divided by 480: 960 gives 2.0 and a length of 240 gives 0.5. Pitches are
    // written as octave and semitone, pitch / 12 + 3 and pitch % 12, so 61 is 8.01, 0 is 3.00 and
    // 127 is 13.07. The note with velocity 0 still gets its statement because it has a length,
    // while the controller, program, bend and note-off events leave no line.
    EXPECT_EQ(piece.Score(),
              ";; Track Name: conductor\n"
              "i1\t2.000000\t0.500000\t8.01\t64\t; C#\n"
              "i1\t3.000000\t1.000000\t8.00\t1\t; C\n"
              "i1\t3.000000\t0.002083\t3.00\t127\t; C\n"
              "i1\t3.000000\t0.002083\t13.07\t0\t; G\n"
              "e\n");
}

TEST(CsoundScore, EveryMetaKindHasItsCommentAndOddValuesShowAsNumbers) {
    struct Case {
        std::uint8_t type;
        std::vector<std::uint8_t> bytes;
        const char* line;
    };
    // The tempo bytes 07 A1 20 are 500000 microseconds a beat, hence 120. A time signature holds
    // the power of two: 3 gives 8, 30 is still written out, 40 stays as 2^40. The key byte is
    // signed: 0xFE is two flats, G minor, and 0x80 is 128 flats, beyond the named keys. Line
    // breaks in the lyric become spaces, or its "i1" would start a line of its own and read as a
    // note statement.
    const Case cases[] = {
        {0x00, {0, 1}, ";; Sequence Number: (   1.00)\n"},
        {0x01, {'a', 'b'}, ";; Text Event: ab\n"},
        {0x02, {'c'}, ";; Copyright Notice: c\n"},
        {0x03, {'n'}, ";; Track Name: n\n"},
        {0x04, {'i'}, ";; Instrument Name: i\n"},
        {0x05, {'l', '\n', 'i', '1', '\r'}, ";; Lyric: l i1 \n"},
        {0x06, {'m'}, ";; Text Marker: m\n"},
        {0x07, {}, ";; Cue Point: \n"},
        {0x2F, {}, ";; End of Track. (   1.00)\n"},
        {0x51, {0x07, 0xA1, 0x20}, ";; Tempo 120  (   1.00)\n"},
        {0x54, {1, 2, 3, 4, 5}, ";; Set SMPTE Offset: (   1.00)\n"},
        {0x58, {6, 3, 0, 0}, ";; Set Time Signature. 6/8 (   1.00)\n"},
        {0x58, {4, 40, 0, 0}, ";; Set Time Signature. 4/2^40 (   1.00)\n"},
        {0x58, {4, 30, 0, 0}, ";; Set Time Signature. 4/1073741824 (   1.00)\n"},
        {0x59, {0xFE, 1}, ";; Set Key Signature. G Min (   1.00)\n"},
        {0x59, {0x07, 0}, ";; Set Key Signature. C# Maj (   1.00)\n"},
        {0x59, {0xF9, 1}, ";; Set Key Signature. Ab Min (   1.00)\n"},
        {0x59, {9, 0}, ";; Set Key Signature. 9 sharps (   1.00)\n"},
        {0x59, {0x80, 1}, ";; Set Key Signature. 128 flats (   1.00)\n"},
        {0x59, {}, ";; Set Key Signature. C Maj (   1.00)\n"},
        {0x7F, {0x41}, ";; Sequencer Specific Event: (   1.00)\n"},
        {0x21, {0, 1}, ";; Unsupported Event: 1.000000 21 2 0 1  (   1.00)\n"},
    };
    for (const Case& c : cases) {
        // One track with no events; the raw event appended next is all that the score has to show.
        Piece one(std::vector<std::vector<Ev>>(1));
        one.Append(0, RawMeta(480, c.type, c.bytes));
        // A tempo is the one kind here that also adds to the closing statement; the others must
        // leave just their comment and the end.
        EXPECT_EQ(one.Score(), std::string(c.line) +
                                   (c.type == 0x51 ? ";; Tempo changes\nt 1.000000 120\n" : "") +
                                   "e\n")
            << "meta type " << int{c.type};
    }
}

TEST(CsoundScore, TempoChangesHoldUntilTheNextInTheOrderMetAndStopAtAHundred) {
    Piece two({{Tempo(0, 120), Tempo(3840, 90)}});
    const std::string score = two.Score();
    // 3840 ticks are beat 8. The old tempo is repeated there before the new one, because csound
    // moves evenly between the points of a t statement; without the repeat the piece would slow
    // down gradually from 120 to 90.
    EXPECT_NE(score.find("t 0.000000 120 8.000000 120 8.000000 90\n"), std::string::npos) << score;

    Piece none({{Meta(0, META_TRACK_NAME, "x")}, {On(0, 60, 480)}});
    // Without any tempo event the statement is left out altogether, not filled with a default.
    EXPECT_EQ(none.Score().find("\nt "), std::string::npos);

    // Met track by track, so a later track's earlier tempo comes later.
    Piece unsorted({{Tempo(960, 100)}, {Tempo(0, 60)}});
    // The points follow track order and not time: 960 ticks give beat 2 at 100, then the second
    // track goes back to beat 0, first with the held 100 and then with 60.
    EXPECT_NE(unsorted.Score().find("t 2.000000 100 0.000000 100 0.000000 60\n"), std::string::npos)
        << unsorted.Score();

    std::vector<Ev> many;
    // Puts one change on each beat, from 60 at beat 0 to 160 at beat 100, one more than the
    // statement takes.
    for (int i = 0; i < 101; ++i) many.push_back(Tempo(i * 480, 60 + i));
    Piece hundred({many});
    const std::string big = hundred.Score();
    EXPECT_NE(big.find(";; Tempo 160  ( 100.00)\n"), std::string::npos) << "the 101st's comment";
    // The hundredth change, 159 at beat 99, has to be the last before the end statement, although
    // the 101st keeps its comment.
    EXPECT_NE(big.find("98.000000 158 99.000000 158 99.000000 159\ne\n"), std::string::npos);
    EXPECT_EQ(big.find("160\ne"), std::string::npos);
}

TEST_F(ScoreFiles, TheFileEndsItsLinesCrLfAndAFileThatCannotBeMadeIsReportedWithTheOldOneKept) {
    Piece piece({{Tempo(0, 120)}, {On(0, 60, 480)}});
    const fs::path path = dir / "song.sco";
    ASSERT_EQ(vell::midi::WriteCsoundScore(path.c_str(), piece.header, piece.tracks.data(), 2), 0);
    // The same text that Score gives with plain newlines, here with a carriage return before each
    // of them.
    EXPECT_EQ(ReadFile(path),
              ";; Tempo 120  (   0.00)\r\ni1\t0.000000\t1.000000\t8.00\t100\t; C\r\n"
              ";; Tempo changes\r\nt 0.000000 120\r\ne\r\n");
    EXPECT_EQ(fs::directory_iterator(dir)->path(), path) << "no temporary left beside it";

    // A path under a plain file cannot be created, even by root.
    std::ofstream(dir / "plain") << "x";
    EXPECT_NE(vell::midi::WriteCsoundScore((dir / "plain" / "x.sco").c_str(), piece.header,
                                           piece.tracks.data(), 2),
              0);
    // A directory in the target's place makes the final step fail, after which it must still be
    // there and no partial file may remain.
    fs::create_directory(dir / "old.sco");
    EXPECT_NE(vell::midi::WriteCsoundScore((dir / "old.sco").c_str(), piece.header,
                                           piece.tracks.data(), 2),
              0)
        << "a directory is not replaced";
    EXPECT_TRUE(fs::is_directory(dir / "old.sco"));
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 3) << "song.sco, plain, old.sco and nothing half-written";
}

TEST_F(ScoreFiles, TheToolWritesTheSameScoreAndSaysWhenItCannot) {
    const std::string tool = std::string(VELL_BIN_DIR) + "/vellumtide";
    const std::string in = std::string(VELL_EXAMPLES) + "/chorale.mid";
    const ShellRun ok = Shell(tool + " csound '" + in + "' '" + (dir / "c.sco").string() + "'");
    ASSERT_EQ(ok.status, 0) << ok.output;
    const std::string score = ReadFile(dir / "c.sco");
    // Searching backwards from position 0 can match at the very start alone, so this tests how the
    // score begins.
    EXPECT_EQ(score.rfind(";; Track Name: chorale.mid\r\n;; Tempo 120  (   0.00)\r\n", 0), 0u);
    EXPECT_NE(score.find("\r\ni1\t0.000000\t1.000000\t8.11\t64\t; B\r\n"), std::string::npos);
    EXPECT_TRUE(score.ends_with(";; Tempo changes\r\nt 0.000000 120\r\ne\r\n"));

    std::ofstream(dir / "plain") << "x";
    const ShellRun bad =
        Shell(tool + " csound '" + in + "' '" + (dir / "plain" / "c.sco").string() + "'");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.output.find("Unable to open file '"), std::string::npos) << bad.output;
    // Leaving out both file names has to be an error and not a silent success.
    EXPECT_NE(Shell(tool + " csound").status, 0);
}

// Pieces shaped like music, with the odd events the writer must keep out of the statements.
TEST_F(ScoreFiles, CsoundRendersEveryScoreOfTheExamplesAndOfGeneratedPiecesWithoutErrors) {
    // csound is an outside program, so a machine without it skips the test and does not fail it.
    if (Shell("command -v csound").status != 0) GTEST_SKIP() << "csound is not installed";
    const std::string orchestra = std::string(VELL_TEST_DATA) + "/csound/orchestra.orc";
    std::vector<fs::path> scores;
    const std::string tool = std::string(VELL_BIN_DIR) + "/vellumtide";
    for (const char* name : {"chorale.mid", "c-major-scale.mid"}) {
        const fs::path out = dir / (std::string(name) + ".sco");
        ASSERT_EQ(Shell(tool + " csound '" + std::string(VELL_EXAMPLES) + "/" + name + "' '" +
                        out.string() + "'")
                      .status,
                  0);
        scores.push_back(out);
    }
    // A fixed seed gives the same pieces on each run, so a failure can be repeated.
    std::mt19937 rng(19);
    for (int p = 0; p < 4; ++p) {
        std::vector<std::vector<Ev>> tracks;
        std::vector<Ev> conductor = {Meta(0, META_TRACK_NAME, "tempo\nmap"), Tempo(0, 100)};
        // The factor p + 1 is also in the division below, so it cancels out: the changes fall on
        // beats 10, 20, 30, 40 and 50 in all four pieces, with tempos from 80 to 160.
        for (int i = 1; i <= 5; ++i) conductor.push_back(Tempo(i * 960 * (p + 1), 60 + 20 * i));
        tracks.push_back(conductor);
        const int count = 4 + 4 * p;  // up to 16 instruments
        for (int t = 1; t <= count; ++t) {
            std::vector<Ev> events = RandomOnePointTrack(rng, 60, 4);
            // The line break inside the lyric would put "line two" on a line of its own, where
            // csound would try to read it as a statement.
            events.insert(events.begin(), Meta(0, META_LYRIC, "line one\r\nline two"));
            tracks.push_back(events);
        }
        Piece piece(tracks, static_cast<std::uint16_t>(96 * (p + 1)));
        // These three go in at the end of the first instrument track: a key beyond the named ones,
        // a denominator too large to write out, and an unknown type whose data contains a newline
        // byte.
        piece.Append(1, RawMeta(0, 0x59, {9, 0}));
        piece.Append(1, RawMeta(0, 0x58, {4, 40}));
        piece.Append(1, RawMeta(0, 0x21, {0xFF, 0x0A}));
        const fs::path out = dir / ("generated" + std::to_string(p) + ".sco");
        ASSERT_EQ(vell::midi::WriteCsoundScore(out.c_str(), piece.header, piece.tracks.data(),
                                               static_cast<int>(piece.tracks.size())),
                  0);
        scores.push_back(out);
    }
    for (const fs::path& score : scores) {
        // Running inside the temporary directory means that whatever csound leaves in its working
        // directory is removed with it. The option -n keeps it from writing sound to disk.
        const ShellRun run = Shell("cd '" + dir.string() + "' && csound -d -n '" + orchestra +
                                   "' '" + score.string() + "'");
        EXPECT_EQ(run.status, 0) << score << "\n" << run.output;
        EXPECT_NE(run.output.find("0 errors in performance"), std::string::npos) << score << "\n"
                                                                                 << run.output;
        // csound answers 0 even when its score reader drops a line, so read what it says.
        for (const std::string& complaint : Complaints(run.output))
            ADD_FAILURE() << score << ": " << complaint;
        // A score whose notes were all dropped could still end with no errors, so this asks for
        // proof that the first instrument started.
        EXPECT_NE(run.output.find("new alloc for instr 1"), std::string::npos)
            << "notes were played: " << score;
    }
}
