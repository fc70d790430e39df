// New, Open, Save, Save as, Close, Exit and dropped files: what the user sees and what
// ends up in the files, including when writing fails or the user cancels.
#include <sys/stat.h>

#include "midi/csound_score.h"
#include "midi/whole_file.h"
#include "sequencer/pattern_library.h"
#include "sequencer_fixture.h"

using namespace seq_test;

namespace {

// Two tracks of two notes each, and one of names only.
std::string TwoTrackSong() {
    // The first number given to NoteBytes is the wait after the previous note's end: the Melody
    // notes start at 0 and 48, and the track ends at 96. The last chunk's name is in a text event,
    // type 0x01, not a track name, type 0x03, so the track list shows it as un-named.
    return Header(1, 3, 96) +
           Chunk(NameEvent("Melody") + NoteBytes(0, 60, 48) + NoteBytes(0, 62, 48)) +
           Chunk(NameEvent("Bass") + NoteBytes(0, 36, 96) + NoteBytes(0, 38, 96)) +
           Chunk(NameEvent("Words", 0x01));
}

}  // namespace

TEST_F(SequencerTest, NewMakesOneUntitledTrackAtDivision480) {
    Start();
    Command(CMD_NEW);
    const CurrentPiece& piece = ThePiece();
    EXPECT_EQ(piece.header.format, 1);
    EXPECT_EQ(piece.header.division, 480);
    ASSERT_EQ(piece.TrackCount(), 1);
    // Meta 81 is 0x51, the tempo; its three raw bytes make 500000 microseconds per quarter note,
    // 120 bpm. The length 13 counts the ten characters before them as well.
    EXPECT_EQ(Events(piece.tracks[0]),
              (std::vector<std::string>{"0 meta 1 Created with the Vellumtide Sequencer",
                                        std::string("0 meta 81 \x07\xA1\x20", 13)}));
    EXPECT_TRUE(piece.untitled);
    EXPECT_FALSE(piece.modified);
    // The "Created with" text is a type 1 event, which does not name a track.
    EXPECT_EQ(Lines(), std::vector<std::string>{"Track 0:   Un-named"});
    EXPECT_FALSE(Disabled(COND_NO_PIECE));
    EXPECT_TRUE(Disabled(COND_NO_SELECTION));
    // Edit, Track and Window are on the bar because a piece is loaded; without one the bar is
    // shorter.
    EXPECT_EQ(vell::testing::MenuBarText(frame->handle),
              "&File|&Edit|&Track|&Patterns|&Midi|T&ools|&Window|&Help");
}

TEST_F(SequencerTest, ASavedNewPieceEndsEveryTrackWithOneEndOfTrackAndReadsBack) {
    Start();
    Command(CMD_NEW);
    Command(CMD_NEW_TRACK);
    // The answer has to be queued before the command, because the dialog asks for it while the
    // command runs.
    fileAnswers.push_back(root + "/new.mid");
    Command(CMD_SAVE);
    const std::string bytes = ReadFile(root + "/new.mid");
    // 14 bytes is the whole header chunk: 4 of type, 4 of length and 6 of data. The tracks start
    // right after it.
    ASSERT_GT(bytes.size(), 14u);
    // Walk the chunks: each MTrk's last three bytes are the end of track.
    std::size_t at = 14;
    int chunks = 0;
    while (at + 8 <= bytes.size()) {
        // The length is big-endian. Without the casts a byte of 0x80 or more could be
        // sign-extended where char is signed, and would spoil the sum.
        const unsigned length = (static_cast<unsigned char>(bytes[at + 4]) << 24) |
                                (static_cast<unsigned char>(bytes[at + 5]) << 16) |
                                (static_cast<unsigned char>(bytes[at + 6]) << 8) |
                                static_cast<unsigned char>(bytes[at + 7]);
        ASSERT_EQ(bytes.substr(at, 4), "MTrk");
        ASSERT_LE(at + 8 + length, bytes.size());
        EXPECT_EQ(bytes.substr(at + 8 + length - 3, 3), std::string("\xFF\x2F\x00", 3));
        // The search starts at the chunk's data and must first hit the final three bytes, which
        // rules out an earlier end of track.
        EXPECT_EQ(bytes.find(std::string("\xFF\x2F", 2), at + 8), at + 8 + length - 3)
            << "only one end of track, at the end";
        at += 8 + length;
        ++chunks;
    }
    // Guards the loop too: had it never run, none of its checks would have been made.
    EXPECT_EQ(chunks, 2);
    const auto back = ReadBack(root + "/new.mid");
    ASSERT_EQ(back.size(), 2u);
    std::vector<std::string> first = Events(ThePiece().tracks[0]);
    // The track in memory holds no end of track; saving adds it to what is written, so the list
    // read back is longer by this one event.
    first.push_back("0 meta 47 ");
    EXPECT_EQ(back[0], first);
    EXPECT_EQ(back[1], std::vector<std::string>{"0 meta 47 "});
    EXPECT_FALSE(ThePiece().modified);
    EXPECT_FALSE(ThePiece().untitled);
    EXPECT_EQ(WindowText(frame->handle),
              std::string(SEQUENCER_TITLE) + " - [" + root + "/new.mid]");
}

// The end of track at 5 is dropped. The note at 10 lasts 30 ticks, so its note off comes at 40,
// and the new end of track goes there too.
TEST(WrittenCopy, EndOfTrackEventsInsideATrackGoAndOneEndsItAtTheLatestTime) {
    ListNode* track = Midi_EventCreateList(Midi_EventCreateTextEvt(META_END_OF_TRACK, 5, ""), 0);
    LIST_Nconc(track, Midi_EventCreateList(Midi_EventCreateNote(10, 0, 60, 64, 30), 0));
    ListNode* copy = WrittenCopyOfTrack(track);
    EXPECT_EQ(Events(copy),
              (std::vector<std::string>{"10 90 60 64 30", "40 80 60 127", "40 meta 47 "}));
    EXPECT_EQ(Events(track), (std::vector<std::string>{"5 meta 47 ", "10 90 60 64 30"}))
        << "the track itself is unchanged";
    // The copy is a list of its own, so it and the track are deleted separately.
    Midi_TrackDelete(copy);
    Midi_TrackDelete(track);
}

TEST_F(SequencerTest, OpenReadsEveryTrackAndOffersAPatternLibraryBesideTheFile) {
    std::filesystem::create_directories(root + "/x.y");
    WriteFile(root + "/x.y/song.mid", TwoTrackSong());
    {
        // This library is gone before the sequencer starts, so "Riff" can reach the frame's
        // patterns only through the saved file.
        PatternLibrary library;
        library.Store(Midi_EventCreateList(Midi_EventCreateNote(0, 0, 60, 64, 48), 0), 96, "Riff");
        const MidiHeader song{1, 1, 96};
        ASSERT_TRUE(library.Save(root + "/x.y/song.plb", song, false));
    }
    Start();
    fileAnswers.push_back(root + "/x.y/song.mid");
    // Yes goes to the question about loading the pattern library, the one box this command shows.
    Answers({IDYES});
    Command(CMD_OPEN);
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_FALSE(fileDialogs[0].save);
    EXPECT_EQ(fileDialogs[0].initialName, "*.mid");
    EXPECT_EQ(fileDialogs[0].filters,
              (std::vector<std::pair<std::string, std::string>>{{"MIDI Files (*.mid)", "*.mid"},
                                                                {"Backup Files (*.bak)", "*.bak"},
                                                                {"All Files (*.*)", "*.*"}}));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Track 0:   Melody", "Track 1:   Bass",
                                                 "Track 2:   Un-named"}));
    // The first note lasts 48 ticks and the second follows at once, which puts the end of track at
    // 48 + 48 = 96.
    EXPECT_EQ(Events(ThePiece().tracks[0]),
              (std::vector<std::string>{"0 meta 3 Melody", "0 90 60 64 48", "48 90 62 64 48",
                                        "96 meta 47 "}));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Load pattern library '" + root + "/x.y/song.plb'?");
    EXPECT_EQ(Boxes()[0].caption, "Open File");
    EXPECT_EQ(frame->patterns.Names(), std::vector<std::string>{"Riff"});
    // The directory remembered in the settings has to agree with the process's current directory
    // after the open.
    EXPECT_EQ(app->settings.midiDir, GetCurrentDirectoryPath());
    EXPECT_NE(ThePiece().sourceFile, nullptr) << "the file stays open while the piece is loaded";
}

TEST_F(SequencerTest, ANameWithoutADotInItsFinalComponentOffersNoPatternLibrary) {
    std::filesystem::create_directories(root + "/a.b");
    WriteFile(root + "/a.b/song", TwoTrackSong());
    // A trap: cutting the path at its last dot, the one in "/a.b/song", would give "/a.plb". As
    // that file exists, such a cut would bring up the library question.
    WriteFile(root + "/a.plb", "");
    Start();
    OpenPiece(root + "/a.b/song");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SequencerTest, AHeaderClaimingMoreTracksThanThereAreGivesTheTracksReadAndOneWarning) {
    struct Case {
        unsigned claimed;
    };
    // The file holds two tracks in each case. 40000 and 65535 do not fit a signed 16-bit number,
    // so a count kept in one would turn negative.
    for (const Case c : {Case{5}, Case{40000}, Case{65535}}) {
        WriteFile(root + "/short.mid",
                  Header(1, c.claimed, 96) + Chunk(NoteBytes(0, 60, 10)) + Chunk(""));
        // The sequencer is started in the first pass and kept for the others.
        if (!app) Start();
        vell::testing::ResetMessageBoxes();
        Answers({});
        // Closes the piece of the previous pass. No answer is queued because an unmodified piece
        // asks nothing, and the count in its header having been corrected must not count as a
        // change.
        ASSERT_TRUE(frame->Close());
        OpenPiece(root + "/short.mid");
        EXPECT_EQ(ThePiece().TrackCount(), 2) << c.claimed;
        // The header takes the number of tracks really read, not the number claimed.
        EXPECT_EQ(ThePiece().header.numTracks, 2);
        EXPECT_EQ(Lines().size(), 2u);
        // One warning for the file, however many tracks are absent: 3 in the first case, 65533 in
        // the last.
        EXPECT_EQ(Boxes().size(), 1u) << c.claimed;
    }
}

TEST_F(SequencerTest, RefusedFilesLeaveTheSequencerClosed) {
    WriteFile(root + "/garbage.mid", "not a midi file at all");
    // The chunks are well formed but the division is 0, and times in beats are ticks divided by
    // it, so the file has to be refused.
    WriteFile(root + "/zero.mid", Header(1, 1, 0) + Chunk(NoteBytes(0, 60, 10)));
    Start();
    Answers({});
    EXPECT_FALSE(frame->OpenFile(root + "/garbage.mid"));
    EXPECT_FALSE(frame->OpenFile(root + "/zero.mid"));
    EXPECT_FALSE(ThePiece().Loaded());
    EXPECT_EQ(frame->trackList, nullptr);
    EXPECT_TRUE(Disabled(COND_NO_PIECE));
    // Two refusals and two boxes: one error for each file.
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0].caption, "MIDI Error");
    EXPECT_EQ(Boxes()[1].caption, "MIDI Error");
}

TEST_F(SequencerTest, SavingKeepsAnOlderBackupAndMakesOneBesideTheFileOnly) {
    std::filesystem::create_directories(root + "/x.y");
    // Cutting "/x.y/song" at the dot of its directory would name this file as the backup, so its
    // contents must survive all three saves.
    WriteFile(root + "/x.bak", "unrelated");
    Start();
    Command(CMD_NEW);
    fileAnswers.push_back(root + "/x.y/song");
    Command(CMD_SAVE);
    ASSERT_TRUE(Exists(root + "/x.y/song"));
    EXPECT_FALSE(Exists(root + "/x.y/song.bak")) << "nothing to back up yet";
    // Three versions are saved, with one, two and three tracks. The second save puts the first
    // version in the backup, and the third must leave it there and not replace it with the second.
    const std::string first = ReadFile(root + "/x.y/song");
    Command(CMD_NEW_TRACK);
    Command(CMD_SAVE);
    EXPECT_EQ(ReadFile(root + "/x.y/song.bak"), first);
    EXPECT_EQ(ReadFile(root + "/x.bak"), "unrelated");
    const std::string second = ReadFile(root + "/x.y/song");
    Command(CMD_NEW_TRACK);
    Command(CMD_SAVE);
    EXPECT_EQ(ReadFile(root + "/x.y/song.bak"), first) << "an existing backup is kept";
    EXPECT_NE(ReadFile(root + "/x.y/song"), second);
    EXPECT_EQ(fileDialogs.size(), 1u) << "later saves go to the name";
}

TEST_F(SequencerTest, AWriteThatFailsHalfwayKeepsTheOldFileAndThePieceModified) {
    Start();
    Command(CMD_NEW);
    fileAnswers.push_back(root + "/big.mid");
    Command(CMD_SAVE);
    const std::string old = ReadFile(root + "/big.mid");
    ListNode* tail = LIST_Last(ThePiece().tracks[0]);
    // 20000 notes are 40000 messages, a note on and a note off each. Even at three bytes apiece
    // they come to 120000, twice the limit set below, so the write gets well under way before it
    // fails.
    for (int i = 0; i < 20000; ++i)
        tail =
            LIST_Nconc(tail, Midi_EventCreateList(Midi_EventCreateNote(i * 10, 0, 60, 64, 5), 0));
    // The notes went straight into the list and not through a command, so the flag has to be set
    // by hand.
    ThePiece().modified = true;
    {
        // The limit lasts until the end of the block, so later writes are not held back by it.
        FileSizeLimit limit(60000);
        Command(CMD_SAVE);
    }
    EXPECT_EQ(ReadFile(root + "/big.mid"), old);
    EXPECT_TRUE(ThePiece().modified);
    EXPECT_TRUE(BoxShown("Unable to open file '" + root + "/big.mid' for writing"));
    // A failed save must also clear away its temporary file; no name with ".part" may remain in
    // the directory.
    for (const auto& entry : std::filesystem::directory_iterator(root))
        EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
}

TEST_F(SequencerTest, CloseAsksAndAFailedOrCancelledSaveKeepsThePiece) {
    std::filesystem::create_directories(root + "/locked");
    WriteFile(root + "/locked/song.mid", TwoTrackSong());
    Start();
    OpenPiece(root + "/locked/song.mid");
    Command(CMD_NEW_TRACK);
    ASSERT_TRUE(ThePiece().modified);
    Answers({IDYES});
    {
        // The header chunk takes 14 bytes and the next chunk's type and length 8 more, so a limit
        // of 20 stops the save before any event is written.
        FileSizeLimit full(20);
        Command(CMD_CLOSE);
    }
    // The first box is the question and the last is the error. The failed save must stop the
    // close, or the changes would be lost.
    ASSERT_GE(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0].text, "Save " + root + "/locked/song.mid before closing?");
    EXPECT_EQ(Boxes()[0].caption, SEQUENCER_TITLE);
    EXPECT_EQ(Boxes()[0].flags, static_cast<UINT>(MB_YESNOCANCEL | MB_ICONQUESTION));
    EXPECT_EQ(Boxes().back().text,
              "Unable to open file '" + root + "/locked/song.mid' for writing");
    EXPECT_EQ(Boxes().back().caption, "File Error");
    EXPECT_TRUE(ThePiece().Loaded());
    EXPECT_TRUE(ThePiece().modified);
    // Three tracks from the file and the one added are still in memory, while the file on disk
    // keeps its old contents.
    EXPECT_EQ(ThePiece().TrackCount(), 4);
    EXPECT_EQ(ReadFile(root + "/locked/song.mid"), TwoTrackSong());

    // Untitled: Yes runs Save as, and cancelling it keeps the piece too.
    Answers({IDNO});
    // No discards the piece above, and New puts an untitled one in its place; the added track
    // makes that one modified.
    Command(CMD_NEW);
    Command(CMD_NEW_TRACK);
    vell::testing::ResetMessageBoxes();
    Answers({IDYES});
    // An empty answer stands for a cancelled dialog. Cancelling is no error, so the question stays
    // the only box.
    fileAnswers.push_back(std::nullopt);
    Command(CMD_CLOSE);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Save work before closing?");
    EXPECT_TRUE(ThePiece().Loaded());
    EXPECT_TRUE(ThePiece().modified);
}

TEST_F(SequencerTest, CancellingTheSaveQuestionAbandonsOpenNewAndDrops) {
    WriteFile(root + "/other.mid", TwoTrackSong());
    Start();
    Command(CMD_NEW);
    Command(CMD_NEW_TRACK);
    // The address is kept to show that the same track is still there, not an equal one built anew.
    const ListNode* second = ThePiece().tracks[1];
    for (WORD command : {CMD_OPEN, CMD_NEW}) {
        Answers({IDCANCEL});
        Command(command);
        // The question comes before the file dialog, so after Cancel no dialog may have appeared.
        EXPECT_TRUE(fileDialogs.empty()) << command;
        EXPECT_EQ(ThePiece().TrackCount(), 2) << command;
        EXPECT_EQ(ThePiece().tracks[1], second);
        EXPECT_TRUE(ThePiece().modified);
    }
    Answers({IDCANCEL});
    vell::testing::DropFiles(frame->handle, {root + "/other.mid"}, POINT{10, 10});
    // Lets anything the drop has posted be handled before the checks; otherwise they could pass
    // too early.
    vell::testing::RunUntilIdle();
    // The dropped file has three tracks and a name, so two tracks and an untitled piece show that
    // it was not opened.
    EXPECT_EQ(ThePiece().TrackCount(), 2);
    EXPECT_TRUE(ThePiece().untitled);
}

// Open asks about the changes first, closes the piece, and then shows the dialog. Once No has been
// answered, cancelling the dialog comes too late to bring the piece back.
TEST_F(SequencerTest, ACancelledOpenDialogLeavesThePieceClosedOnceTheQuestionWasAnswered) {
    Start();
    Command(CMD_NEW);
    Command(CMD_NEW_TRACK);
    Answers({IDNO});
    fileAnswers.push_back(std::nullopt);
    Command(CMD_OPEN);
    EXPECT_EQ(fileDialogs.size(), 1u);
    EXPECT_FALSE(ThePiece().Loaded());
    EXPECT_EQ(frame->trackList, nullptr);
    EXPECT_EQ(vell::testing::MenuBarText(frame->handle), "&File|&Patterns|&Midi|T&ools|&Help");
    EXPECT_TRUE(Disabled(COND_NO_PIECE | COND_NO_SELECTION | COND_NOT_PLAYING));
}

TEST_F(SequencerTest, SaveAsClearsModifiedOnlyWhenTheFileWasWritten) {
    Start();
    Command(CMD_NEW);
    ThePiece().modified = true;
    fileAnswers.push_back(root + "/a.mid");
    {
        // Eight bytes do not even hold the 14-byte header chunk, so the save fails at the start.
        // The piece must stay untitled and modified, with no partial file left.
        FileSizeLimit full(8);
        Command(CMD_SAVE_AS);
    }
    EXPECT_TRUE(ThePiece().modified);
    EXPECT_TRUE(ThePiece().untitled);
    EXPECT_FALSE(Exists(root + "/a.mid"));
    EXPECT_TRUE(BoxShown("Unable to open file '" + root + "/a.mid' for writing"));
    fileAnswers.push_back(root + "/a.mid");
    Command(CMD_SAVE_AS);
    EXPECT_FALSE(ThePiece().modified);
    EXPECT_EQ(ThePiece().fileName, root + "/a.mid");
    // The second dialog still proposes the default name, because the failed save did not give the
    // piece one.
    EXPECT_EQ(fileDialogs[1].initialName, "noname.mid");
    EXPECT_TRUE(fileDialogs[1].save);
    // Saving under the same name keeps the caption.
    const std::string caption = WindowText(frame->handle);
    ThePiece().modified = true;
    Command(CMD_SAVE);
    EXPECT_FALSE(ThePiece().modified);
    EXPECT_EQ(WindowText(frame->handle), caption);
}

TEST_F(SequencerTest, ExitAndTheCloseBoxAskAboutAModifiedPiece) {
    // Each pass runs a sequencer of its own from start to shutdown, once left by the Exit command
    // and once by the window's close box.
    for (const bool closeBox : {false, true}) {
        Start();
        Command(CMD_NEW);
        Command(CMD_NEW_TRACK);
        const auto leave = [&] {
            // SendMessage returns when the window has handled the message, so a posted WM_QUIT is
            // still in the queue for the loops below to find.
            if (closeBox)
                SendMessage(frame->handle, WM_CLOSE, 0, 0);
            else
                SendMessage(frame->handle, WM_COMMAND, CMD_EXIT, 0);
        };
        Answers({IDCANCEL});
        leave();
        MSG msg{};
        // Once set, it stays set, so messages that come after WM_QUIT cannot hide it.
        bool quit = false;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) quit = quit || msg.message == WM_QUIT;
        EXPECT_FALSE(quit) << closeBox;
        EXPECT_TRUE(ThePiece().modified);
        Answers({IDYES});
        // The piece is untitled, so Yes leads to the Save as dialog, which needs a name before the
        // exit can go on.
        fileAnswers.push_back(root + "/exit.mid");
        leave();
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) quit = quit || msg.message == WM_QUIT;
        EXPECT_TRUE(quit) << closeBox;
        EXPECT_TRUE(Exists(root + "/exit.mid"));
        app->ShutDown();
        app.reset();
        // The next pass checks for the same file, and a copy left by this one would satisfy that
        // check without a save.
        std::filesystem::remove(root + "/exit.mid");
        vell::testing::ResetMessageBoxes();
    }
}

TEST_F(SequencerTest, DroppingThreeFilesOpensTheFirstAndSaysSoOnce) {
    WriteFile(root + "/one.mid", TwoTrackSong());
    WriteFile(root + "/two.mid", Header(1, 1, 96) + Chunk(""));
    Start();
    // Two files are surplus, yet a single box tells the user about them.
    const HWND accepted = vell::testing::DropFiles(
        frame->handle, {root + "/one.mid", root + "/two.mid", root + "/two.mid"}, POINT{10, 10});
    vell::testing::RunUntilIdle();
    EXPECT_EQ(accepted, frame->handle);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text,
              "The Vellumtide Sequencer can only process\none file at a time. Subsequent files "
              "will\nbe ignored.");
    EXPECT_EQ(Boxes()[0].flags, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(ThePiece().fileName, root + "/one.mid");
    // The first file has three tracks and the other has one, so three lines show which was opened.
    EXPECT_EQ(Lines().size(), 3u);
}

TEST_F(SequencerTest, LongPathsAreUsedWholeBySaveAsOpenAndDrops) {
    // 300 characters is beyond the classic MAX_PATH of 260, so a fixed buffer of that size would
    // cut the path.
    std::string dir = root;
    while (dir.size() < 300) dir += "/a-rather-long-directory-name";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/piece.mid";
    ASSERT_GT(path.size(), 300u);
    Start();
    Command(CMD_NEW);
    fileAnswers.push_back(path);
    Command(CMD_SAVE_AS);
    ASSERT_TRUE(Exists(path));
    EXPECT_EQ(ThePiece().fileName, path);
    EXPECT_EQ(WindowText(frame->handle), std::string(SEQUENCER_TITLE) + " - [" + path + "]");
    // Closing between the steps makes sure that the name checked next comes from that step and not
    // from the one before.
    Command(CMD_CLOSE);
    fileAnswers.push_back(path);
    Command(CMD_OPEN);
    EXPECT_EQ(ThePiece().fileName, path);
    Command(CMD_CLOSE);
    vell::testing::DropFiles(frame->handle, {path}, POINT{10, 10});
    vell::testing::RunUntilIdle();
    EXPECT_EQ(ThePiece().fileName, path);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SequencerTest, CloseDiscardsTheUndoRecordAndResetsThePlayExtents) {
    Start();
    Command(CMD_NEW);
    ListNode* copy = Midi_TrackClone(ThePiece().tracks[0]);
    TheUndoRecord().Record(copy, nullptr, 0);
    EXPECT_FALSE(Disabled(COND_NOTHING_TO_UNDO));
    // The times and the loop are given values unlike the reset ones, so that -1, -1 and 0 after
    // the close prove a reset.
    frame->SetPlayTimes(10, 20);
    frame->Loop();
    Answers({IDNO});
    Command(CMD_CLOSE);
    EXPECT_TRUE(TheUndoRecord().IsEmpty());
    EXPECT_TRUE(Disabled(COND_NOTHING_TO_UNDO));
    EXPECT_EQ(frame->playStart, -1);
    EXPECT_EQ(frame->playStop, -1);
    EXPECT_EQ(frame->looped, 0);
    EXPECT_TRUE(ThePiece().untitled);
}

TEST_F(SequencerTest, GenerateCSoundWritesTheScoreAndReportsAFileItCannotWrite) {
    // The name has two dots: the score's proposed name replaces the last extension alone, giving
    // "piece.v1.sco" and not "piece.sco".
    WriteFile(root + "/piece.v1.mid", TwoTrackSong());
    Start();
    Command(CMD_NEW);
    fileAnswers.push_back(root + "/untitled.sco");
    Command(CMD_GENERATE_CSOUND);
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(fileDialogs[0].initialName, "") << "untitled";
    EXPECT_TRUE(fileDialogs[0].save);
    EXPECT_EQ(fileDialogs[0].filters,
              (std::vector<std::pair<std::string, std::string>>{
                  {"CSound Score Files (*.sco)", "*.sco"}, {"All Files (*.*)", "*.*"}}));
    Answers({IDNO});
    Command(CMD_CLOSE);
    OpenPiece(root + "/piece.v1.mid");
    fileAnswers.push_back(root + "/piece.v1.sco");
    Command(CMD_GENERATE_CSOUND);
    EXPECT_EQ(fileDialogs.back().initialName, root + "/piece.v1.sco");
    const CurrentPiece& piece = ThePiece();
    // The expected text is made from the loaded piece by the score writer itself, so this checks
    // that the file holds all of it with CR LF line ends, not that the score is right.
    EXPECT_EQ(ReadFile(root + "/piece.v1.sco"),
              vell::midi::WithCrLf(
                  vell::midi::CsoundScore(piece.header, piece.tracks.data(), piece.TrackCount())));
    EXPECT_TRUE(Boxes().empty());
    fileAnswers.push_back(root + "/full.sco");
    {
        // Four bytes are too few for the score, so the command has to report the failure and leave
        // no file behind.
        FileSizeLimit full(4);
        Command(CMD_GENERATE_CSOUND);
    }
    EXPECT_TRUE(BoxShown("Unable to open file '" + root + "/full.sco' for writing"));
    EXPECT_FALSE(Exists(root + "/full.sco"));
}
