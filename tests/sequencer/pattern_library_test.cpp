// The pattern library: storing, saving, loading and merging "*.plb" files, and putting
// patterns into tracks.
#include "sequencer/pattern_library.h"

#include "midi/file.h"
#include "tests/sequencer/model_fixture.h"

using namespace seq_test;
using namespace track_test;
using namespace vell::sequencer;

namespace {

// Save takes the format and division from this header but not the track count: it writes the
// number of patterns, as the first test shows with two patterns under a header that says 1.
const MidiHeader kSong{1, 1, 480};

// Writes tracks (two-point, absolute times) as a MIDI file whose header claims `claimed`.
void WriteMidi(const std::string& path, const std::vector<std::vector<Ev>>& tracks,
               int claimed = -1) {
    // A negative `claimed` means the true number of tracks. A value of 0xFFFF makes the header
    // promise 65535 tracks whatever is written below it.
    MidiHeader header{1, static_cast<std::uint16_t>(claimed < 0 ? tracks.size() : claimed), 480};
    // A failed ASSERT leaves only this helper; the test that called it runs on.
    MidiFile* file = Midi_FileOpen(path.c_str(), &header, MIDI_FILE_WRITE);
    ASSERT_NE(file, nullptr);
    for (const auto& t : tracks) {
        ListNode* track = MakeTrack(t);
        Midi_FileWriteTrack(file, track);
        // Writing does not take the list over, so each track is freed here once it is in the file.
        Midi_TrackDelete(track);
    }
    ASSERT_EQ(Midi_FileClose(file), 0);
}

// The tracks of a MIDI file as they stand in it: absolute times, two-point.
std::vector<std::vector<Ev>> ReadMidi(const std::string& path, MidiHeader* header = nullptr) {
    MidiHeader h{};
    MidiFile* file = Midi_FileOpen(path.c_str(), &h, MIDI_FILE_READ);
    // A file that does not open gives no tracks and leaves `header` untouched, so a caller's size
    // or content check fails instead of the reader.
    if (!file) return {};
    std::vector<std::vector<Ev>> tracks;
    // The loop ends at the header's count or at the first missing chunk, whichever comes first, so
    // a header that claims too much cannot keep it running.
    for (unsigned i = 0; i < h.numTracks && Midi_FileSkipToNextChunk(file, "MTrk") == 0; ++i) {
        ListNode* track = Midi_FileReadTrack(file);
        // The times become absolute here, since the expected lists are written that way.
        Midi_TrackAggregateDeltas(track);
        tracks.push_back(Drain(track));
    }
    Midi_FileClose(file);
    if (header) *header = h;
    return tracks;
}

class PatternLibraryTest : public ModelTest {
protected:
    // These are the events as memory holds them, one note with its length, while ReadMidi shows
    // the on and off pairs of the file.
    std::vector<Ev> EventsOf(std::size_t index) { return Events(library.at(index).track); }
    PatternLibrary library;
};

TEST_F(PatternLibraryTest, SavingWritesLenAndNameFirstThenTwoPointEventsAndOneEndOfTrack) {
    // Two bars at 480: 3840 ticks. The stored events end with an end of track before the
    // last note's end, and carry a second one in the middle.
    library.Store(MakeTrack({On(0, 60, 480), EndOfTrack(100), On(960, 64, 3000), EndOfTrack(3000)}),
                  3840, "Riff");
    // A null track is a valid pattern without events. It still gets a track of its own in the
    // file, with its length, name and end.
    library.Store(nullptr, 0, "Silence");
    EXPECT_TRUE(library.modified());
    ASSERT_TRUE(library.Save(Path("lib.plb"), MidiHeader{0, 1, 96}, false));
    EXPECT_FALSE(library.modified());
    EXPECT_EQ(library.libraryPath(), Path("lib.plb"));

    MidiHeader header{};
    const auto tracks = ReadMidi(Path("lib.plb"), &header);
    EXPECT_EQ(header.format, 0);
    EXPECT_EQ(header.numTracks, 2);
    EXPECT_EQ(header.division, 96) << "the song's division";
    ASSERT_EQ(tracks.size(), 2u);
    // The note of 480 at 0 ends at 480 and the one of 3000 at 960 ends at 3960. The single end of
    // track stands there, not at the stored 100 or 3000, and the 3840 survives only in the "Len:"
    // text.
    EXPECT_EQ(tracks[0],
              (std::vector<Ev>{Meta(0, META_TEXT, "Len: 3840"), Meta(0, META_TRACK_NAME, "Riff"),
                               On(0, 60, 0), Off(480, 60, 0, 127), On(960, 64, 0),
                               Off(3960, 64, 0, 127), EndOfTrack(3960)}));
    EXPECT_EQ(tracks[1], (std::vector<Ev>{Meta(0, META_TEXT, "Len: 0"),
                                          Meta(0, META_TRACK_NAME, "Silence"), EndOfTrack(0)}));
    EXPECT_EQ(EventsOf(0).size(), 4u) << "the patterns in memory are left as they were";
}

TEST_F(PatternLibraryTest, LoadingMergesOrReplacesAndTakesNamesAndLengthsOut) {
    // The second track has its name before its length and the third has neither, so the reader may
    // not count on an order or on both being there.
    WriteMidi(Path("three.plb"),
              {{Meta(0, META_TEXT, "Len: 960"), Meta(0, META_TRACK_NAME, "A"), On(0, 60, 0),
                Off(240, 60), EndOfTrack(960)},
               {Meta(0, META_TRACK_NAME, "B"), Meta(0, META_TEXT, "Len: 480"), EndOfTrack(0)},
               {On(0, 62, 0), Off(100, 62), EndOfTrack(100)}});
    library.Store(MakeTrack({On(0, 48, 10)}), 10, "Old 1");
    library.Store(MakeTrack({On(0, 49, 10)}), 10, "Old 2");
    // Saving gives the library a path and clears the modified flag, so the checks after the merge
    // show what Load itself does to both.
    ASSERT_TRUE(library.Save(Path("mine.plb"), kSong, false));

    ASSERT_TRUE(library.Load(Path("three.plb"), true));
    EXPECT_EQ(library.Names(), (std::vector<std::string>{"Old 1", "Old 2", "A", "B", ""}));
    EXPECT_TRUE(library.modified());
    EXPECT_EQ(library.libraryPath(), Path("mine.plb")) << "a library keeps the path it had";
    EXPECT_EQ(library.at(2).patternLength, 960);
    EXPECT_EQ(library.at(3).patternLength, 480);
    EXPECT_EQ(library.at(4).patternLength, 0) << "no Len: gives 0";
    // The on at 0 and the off at 240 have become one note of length 240. The end of track stays in
    // the pattern at 960.
    EXPECT_EQ(EventsOf(2), (std::vector<Ev>{On(0, 60, 240), EndOfTrack(960)}))
        << "one-point, the name and Len: taken out";

    // With false the library is emptied first: five names become the file's three. Load asks
    // nothing about the unsaved merge; that question belongs to the command above it.
    ASSERT_TRUE(library.Load(Path("three.plb"), false));
    EXPECT_EQ(library.Names(), (std::vector<std::string>{"A", "B", ""}));

    PatternLibrary fresh;
    ASSERT_TRUE(fresh.Load(Path("three.plb"), false));
    EXPECT_EQ(fresh.libraryPath(), Path("three.plb"));
    EXPECT_EQ(fresh.size(), 3u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PatternLibraryTest, AFileThatCannotBeReadChangesNothing) {
    library.Store(MakeTrack({On(0, 48, 10)}), 10, "Kept");
    Write("junk.plb", "this is not MIDI");
    for (const char* name : {"missing.plb", "junk.plb"}) {
        boxes.clear();
        // False is the mode that empties the library, so this shows that the old patterns are
        // dropped only after the file has proved readable.
        EXPECT_FALSE(library.Load(Path(name), false)) << name;
        EXPECT_EQ(library.Names(), std::vector<std::string>{"Kept"}) << name;
        EXPECT_EQ(boxes.size(), 1u) << "the MIDI library said why: " << name;
    }
    EXPECT_EQ(library.libraryPath(), "");
}

TEST_F(PatternLibraryTest, ATrackCountPastTheChunksKeepsThePatternsBeforeWithOneWarning) {
    WriteMidi(Path("short.plb"),
              {{Meta(0, META_TRACK_NAME, "one"), EndOfTrack(0)},
               {Meta(0, META_TRACK_NAME, "two"), EndOfTrack(0)}},
              0xFFFF);
    // The header promises 65535 tracks and two follow. Load still succeeds, and the 65533 missing
    // ones give one box between them, not one each.
    ASSERT_TRUE(library.Load(Path("short.plb"), false));
    EXPECT_EQ(library.Names(), (std::vector<std::string>{"one", "two"}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("Unexpected EOF in MIDI file."), std::string::npos);
}

TEST_F(PatternLibraryTest, NamesKeep255CharactersAndLengthsThatDoNotReadAreZero) {
    const std::string longName(300, 'N');
    WriteMidi(Path("odd.plb"),
              {{Meta(0, META_TEXT, "Len: 1920"), Meta(0, META_TRACK_NAME, longName)},
               {Meta(0, META_TEXT, "Len: abc")},
               {Meta(0, META_TEXT, "Length 5")},
               {Meta(0, META_TEXT, "Len: -5")},
               {Meta(0, META_TEXT, "Len: 99999999999")},
               {Meta(0, META_TEXT, "Len:77 bars")},
               {Meta(0, META_TEXT, "Len: 2147483647")}});
    ASSERT_TRUE(library.Load(Path("odd.plb"), false));
    ASSERT_EQ(library.size(), 7u);
    EXPECT_EQ(library.at(0).patternName, std::string(PATTERN_NAME_LIMIT, 'N'));
    // In file order: a plain number; letters; another prefix; a negative; a number past 32 bits;
    // no space after the colon with text behind the digits, which still reads as 77; and the
    // largest 32-bit value, which is kept.
    const std::int32_t lengths[] = {1920, 0, 0, 0, 0, 77, 2147483647};
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(library.at(i).patternLength, lengths[i]) << i;
    // Once name and length are taken out nothing is left, and such a pattern has a null track.
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(library.at(i).track, nullptr) << i;

    // Store cuts an overlong name as well, not just Load.
    library.Store(nullptr, 5, std::string(256, 's'));
    EXPECT_EQ(library.at(7).patternName.size(), PATTERN_NAME_LIMIT);
}

TEST_F(PatternLibraryTest, InsertingMovesLaterEventsByTheLengthOrByThePatternsOwnEnd) {
    library.Store(MakeTrack({On(0, 72, 240), EndOfTrack(500)}), 960, "With length");
    library.Store(MakeTrack({On(0, 72, 100), On(50, 74, 150), EndOfTrack(120)}), 0, "Without");
    ListNode* track = LIST_First(
        MakeTrack({On(0, 60, 480), On(1920, 62, 480), On(2400, 64, 480), EndOfTrack(2880)}));
    // Insert answers the head of the changed list, which replaces the one passed in. With a length
    // of 960 the events from 1920 on move: 1920 to 2880, 2400 to 3360 and the end from 2880 to
    // 3840.
    track = library.Insert(0, track, 1920);
    EXPECT_EQ(Events(track), (std::vector<Ev>{On(0, 60, 480), On(1920, 72, 240), On(2880, 62, 480),
                                              On(3360, 64, 480), EndOfTrack(3840)}))
        << "the pattern's end of track is left out";
    // A length of 0 means the latest note end counts: 0 + 100 or 50 + 150, so 200. The pattern's
    // end of track at 120 has no say.
    track = library.Insert(1, track, 0);
    EXPECT_EQ(Events(track).front(), On(0, 72, 100));
    EXPECT_EQ(Events(track)[2], On(200, 60, 480)) << "moved by the pattern's end, 50 + 150";
    EXPECT_EQ(EventsOf(1).size(), 3u) << "the pattern keeps its events";
    Midi_TrackDelete(track);

    // A length read from a file that falls short of its events still keeps time order.
    library.Store(MakeTrack({On(0, 70, 10), On(500, 71, 10)}), 10, "Short length");
    ListNode* ordered = MakeTrack({On(0, 60, 10), On(600, 62, 10)});
    // The stored length is 10 but the last event starts at 500, so later events move by 500 and
    // 600 becomes 1100. Moving by 10 could leave a track event in front of the pattern's own at
    // 600.
    ordered = library.Insert(2, ordered, 100);
    EXPECT_EQ(Drain(ordered),
              (std::vector<Ev>{On(0, 60, 10), On(100, 70, 10), On(600, 71, 10), On(1100, 62, 10)}));
    // This frees index 2 for the pattern stored further down.
    library.Delete(2);

    ListNode* empty = library.Insert(0, nullptr, 480);
    EXPECT_EQ(Drain(empty), (std::vector<Ev>{On(480, 72, 240)}));
    library.Store(MakeTrack({EndOfTrack(0)}), 0, "Only an end");
    ListNode* kept = MakeTrack({On(0, 60, 10)});
    // A pattern of nothing but an end of track has nothing to insert, and the very same list comes
    // back. It is therefore deleted once, through `kept`.
    EXPECT_EQ(library.Insert(2, kept, 0), kept);
    Midi_TrackDelete(kept);
}

TEST_F(PatternLibraryTest, PastingMergesACopyAndAlwaysAnswersAListOfItsOwn) {
    library.Store(MakeTrack({On(0, 72, 240), On(480, 74, 240)}), 960, "Two notes");
    library.Store(MakeTrack({EndOfTrack(0)}), 0, "Only an end");
    ListNode* track =
        MakeTrack({On(0, 60, 480), On(1920, 62, 480), On(2400, 64, 480), EndOfTrack(2880)});
    // Paste moves nothing that is there. The pattern's events land at 1920 and 1920 + 480 = 2400,
    // each in front of the track's event at the same time.
    ListNode* pasted = library.Paste(0, track, 1920);
    EXPECT_EQ(Events(pasted),
              (std::vector<Ev>{On(0, 60, 480), On(1920, 72, 240), On(1920, 62, 480),
                               On(2400, 74, 240), On(2400, 64, 480), EndOfTrack(2880)}));
    EXPECT_EQ(Events(track).size(), 4u) << "the track is left as it was";
    Midi_TrackDelete(pasted);

    // Into an empty track, and an end of track that the merge drops: the answer is never
    // one of its inputs, so the caller frees both without a double free.
    ListNode* intoEmpty = library.Paste(0, nullptr, 0);
    EXPECT_EQ(Drain(intoEmpty), (std::vector<Ev>{On(0, 72, 240), On(480, 74, 240)}));
    ListNode* afterEnd = MakeTrack({EndOfTrack(0), On(100, 60, 10)});
    ListNode* same = library.Paste(1, afterEnd, 50);
    ASSERT_NE(same, nullptr);
    // The heads are compared because two different node pointers could still belong to one list.
    EXPECT_NE(LIST_First(same), LIST_First(afterEnd));
    EXPECT_EQ(Drain(same), (std::vector<Ev>{On(100, 60, 10)}));
    // With no track to merge into, the end of track is kept and moved to 5, where Insert would
    // leave it out.
    EXPECT_EQ(Drain(library.Paste(1, nullptr, 5)), std::vector<Ev>{EndOfTrack(5)});
    Midi_TrackDelete(afterEnd);
    Midi_TrackDelete(track);
}

TEST_F(PatternLibraryTest, StoreOverDeleteAndTheModifiedFlag) {
    EXPECT_FALSE(library.modified());
    library.Store(MakeTrack({On(0, 60, 10)}), 10, "a");
    library.Store(MakeTrack({On(0, 61, 10)}), 10, "b");
    ASSERT_TRUE(library.Save(Path("l.plb"), kSong, false));
    // StoreOver keeps the index and replaces events, length and name together.
    library.StoreOver(0, MakeTrack({On(0, 62, 20)}), 20, "a2");
    EXPECT_TRUE(library.modified());
    EXPECT_EQ(EventsOf(0), (std::vector<Ev>{On(0, 62, 20)}));
    EXPECT_EQ(library.at(0).patternLength, 20);
    // The flag must be clear again, or the check after Delete would only see what StoreOver set.
    ASSERT_TRUE(library.Save(Path("l.plb"), kSong, false));
    library.Delete(1);
    EXPECT_TRUE(library.modified());
    EXPECT_EQ(library.Names(), std::vector<std::string>{"a2"});
}

TEST_F(PatternLibraryTest, AFailedSaveChangesNothingAndABackupIsKeptWhenAsked) {
    library.Store(MakeTrack({On(0, 60, 10)}), 10, "a");
    Write("plain", "x");
    boxes.clear();
    // "plain" is a file, so a path that uses it as a directory cannot be opened. The library must
    // stay modified and without a path, or its patterns would count as saved.
    EXPECT_FALSE(library.Save(Path("plain/l.plb"), kSong, false));
    EXPECT_TRUE(library.modified());
    EXPECT_EQ(library.libraryPath(), "");

    Write("l.plb", "older");
    ASSERT_TRUE(library.Save(Path("l.plb"), kSong, true));
    // The backup holds what the file contained before this save, under the same name with the
    // extension replaced.
    EXPECT_EQ(Read("l.bak"), "older");
    EXPECT_EQ(ReadMidi(Path("l.plb")).size(), 1u);
    Write("l.bak", "oldest");
    ASSERT_TRUE(library.Save(Path("l.plb"), kSong, true));
    EXPECT_EQ(Read("l.bak"), "oldest") << "an existing backup is kept";
    ASSERT_TRUE(library.Save(Path("nobak.plb"), kSong, false));
    EXPECT_FALSE(std::filesystem::exists(Path("nobak.bak")));
}

TEST(PatternLibraryNames, SaveAsOffersTheSongsNameWithPlb) {
    EXPECT_EQ(PatternLibrarySaveAsName("/music/song.mid"), "/music/song.plb");
    // A dot in a directory name does not start an extension, so ".plb" is appended here, while
    // "a.b.mid" loses only what follows its last dot.
    EXPECT_EQ(PatternLibrarySaveAsName("/music.d/song"), "/music.d/song.plb");
    EXPECT_EQ(PatternLibrarySaveAsName("a.b.mid"), "a.b.plb");
    EXPECT_EQ(PatternLibrarySaveAsName(""), "noname.plb");
    EXPECT_EQ(BackupName("/x/lib.plb"), "/x/lib.bak");
    EXPECT_EQ(BackupName("/x.y/lib"), "/x.y/lib.bak");
}

}  // namespace
