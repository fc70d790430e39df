// The transport over the capture and scripted devices, with the real timer and input
// threads: playing, stopping, pausing, the playback's messages, editing while playing,
// and recording.
#include <chrono>

#include "midi/playback.h"
#include "midi/record.h"
#include "platform/midi_script.h"
#include "sequencer/sequencer_toolbar.h"
#include "sequencer/track_dialogs.h"
#include "sequencer_fixture.h"

using namespace seq_test;

namespace {

// Keeps what follows the first space of each captured line, so that tests compare message bytes
// alone: "X 90 3C 40" becomes "90 3C 40". A line without a space is dropped, and a file that
// cannot be opened gives an empty list.
std::vector<std::string> Captured(const std::string& path) {
    std::vector<std::string> messages;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const auto space = line.find(' ');
        if (space != std::string::npos) messages.push_back(line.substr(space + 1));
    }
    return messages;
}

// Notes every `step` ticks at division 96 (120 bpm: 5.2 ms a tick).
std::string Notes(int count, int step) {
    std::string events;
    // The gap before a note is step - 10 because the note before it already took 10 ticks, so step
    // must be at least 10. Notes(3, 20) starts its notes at 0, 20 and 40 and ends at tick 50,
    // about 260 ms; Notes(200, 48) lasts some 50 s, so it is still playing when a test stops it.
    for (int i = 0; i < count; ++i) events += NoteBytes(i == 0 ? 0 : step - 10, 60 + i % 12, 10);
    return Header(1, 2, 96) + Chunk(events) + Chunk(NoteBytes(0, 40, 20));
}

// Gives every test an empty input script and device 0 in both directions. A test that needs
// another script, other settings or no device changes them before it calls Start().
class TransportTest : public SequencerTest {
protected:
    void SetUp() override {
        SequencerTest::SetUp();
        setenv("VELLUMTIDE_MIDI_SCRIPT", (root + "/script.txt").c_str(), 1);
        WriteFile(root + "/script.txt", "");
        WriteFile(root + "/home/VELL.INI",
                  "[Seq Defaults]\nShowToolBar=1\nInputDevice=0\nOutputDevice=0\n");
    }
    void Song(const std::string& bytes) {
        WriteFile(root + "/song.mid", bytes);
        OpenPiece(root + "/song.mid");
    }
    // The handle is null while nothing plays, and -1 answers for it then.
    std::int16_t State() const { return frame->playHandle ? frame->playHandle->state.load() : -1; }
    bool Pressed(WORD command) { return frame->sequencerToolbar->Button(command)->pressed != 0; }
    // What was posted up to now. A playback keeps posting its own messages, so on a
    // loaded machine the queue may never fall idle while it plays.
    void Settle() override { DispatchPosted(); }
    void DispatchPosted() {
        // Posted messages come out in the order they went in, so meeting the marker means that
        // everything posted before it has been dispatched. With A, B, marker, C in the queue, A
        // and B are dispatched and C stays for later. The registered number keeps the marker apart
        // from the program's own messages.
        const UINT marker = RegisterWindowMessage("TransportTest posted so far");
        PostMessage(frame->handle, marker, 0, 0);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        MSG msg;
        while (std::chrono::steady_clock::now() < end) {
            if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) continue;
            if (msg.message == marker) return;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        ADD_FAILURE() << "what was posted was not dispatched within 10 s";
    }
    bool PumpUntil(const std::function<bool()>& done, int ms = 10000) {
        return vell::testing::PumpUntil(done, ms);
    }
    std::string capture() const { return root + "/capture.txt"; }
};

}  // namespace

TEST_F(TransportTest, PlayPlaysIntoTheDeviceAndFinishedReleasesTheTransport) {
    Start();
    Song(Notes(3, 20));
    // Nothing is dispatched before the checks, so the short song cannot have ended yet.
    SendMessage(frame->handle, WM_COMMAND, CMD_PLAY, 0);
    ASSERT_TRUE(frame->Playing());
    // A set condition greys the commands that depend on it: Busy takes Play and Record away, while
    // a cleared NOT_PLAYING lets Stop be chosen.
    EXPECT_TRUE(Disabled(COND_BUSY));
    EXPECT_FALSE(Disabled(COND_NOT_PLAYING));
    EXPECT_TRUE(Greyed(CMD_PLAY));
    EXPECT_TRUE(Greyed(CMD_RECORD));
    EXPECT_FALSE(Greyed(CMD_STOP));
    EXPECT_TRUE(Pressed(CMD_PLAY));
    // The end of a playback reaches the frame as a message, so the queue has to be pumped for the
    // transport to be released.
    ASSERT_TRUE(PumpUntil([&] { return !frame->Playing(); }));
    const std::vector<std::string> sent = Captured(capture());
    // Running status leaves the status byte out of a note that follows one on its channel.
    for (const char* pitch : {"3C", "3D", "3E", "28"}) {
        // 3C, 3D and 3E are pitches 60 to 62, the first track's three notes, and 28 is pitch 40
        // from the second track, so both tracks must have been sent. A note counts with or without
        // its status byte.
        const auto on = [&](const std::string& m) {
            return m == std::string("90 ") + pitch + " 40" || m == std::string(pitch) + " 40";
        };
        EXPECT_NE(std::find_if(sent.begin(), sent.end(), on), sent.end())
            << pitch << ::testing::PrintToString(sent);
    }
    EXPECT_FALSE(Disabled(COND_BUSY));
    EXPECT_FALSE(Greyed(CMD_PLAY));
    EXPECT_FALSE(Greyed(CMD_STOP)) << "only Busy is cleared by the end of a playback";
    EXPECT_FALSE(Pressed(CMD_PLAY));
    // Stop from the menu with nothing playing does nothing.
    Command(CMD_STOP);
    EXPECT_FALSE(Disabled(COND_NOT_PLAYING));
}

TEST_F(TransportTest, ALateFinishedOfAnEarlierPlaybackLeavesTheCurrentOneAlone) {
    Start();
    Song(Notes(200, 48));
    Command(CMD_PLAY);
    PlayInfo* first = frame->playHandle;
    ASSERT_NE(first, nullptr);
    // SendMessage calls the window procedure directly and takes nothing posted from the queue, so
    // messages the first playback has posted are still waiting when the second one starts.
    SendMessage(frame->handle, WM_COMMAND, CMD_STOP, 0);
    EXPECT_FALSE(frame->Playing());
    EXPECT_TRUE(Disabled(COND_NOT_PLAYING));
    SendMessage(frame->handle, WM_COMMAND, CMD_PLAY, 0);
    PlayInfo* second = frame->playHandle;
    ASSERT_NE(second, nullptr);
    // Were the first freed by now, the second could be given the same address, and a late message
    // of the first would then pass for one of the second.
    ASSERT_NE(second, first) << "the first is not freed before its messages are through";
    // The message names its playback in lParam. The frame may release the transport only when that
    // is the current playback, and here it is the earlier one.
    SendMessage(frame->handle, app->finishedMessage, 0, reinterpret_cast<LPARAM>(first));
    EXPECT_EQ(frame->playHandle, second);
    EXPECT_TRUE(Disabled(COND_BUSY));
    DispatchPosted();
    Command(CMD_STOP);
    EXPECT_FALSE(frame->Playing());
    EXPECT_FALSE(Disabled(COND_BUSY));
}

TEST_F(TransportTest, StopWhilePausedEndsThePlaybackAndTheNextPauseWorksAtOnce) {
    Start();
    Song(Notes(200, 48));
    Command(CMD_PLAY);
    Command(CMD_PAUSE);
    EXPECT_EQ(State(), PLAY_PAUSED);
    EXPECT_TRUE(Pressed(CMD_PAUSE));
    Command(CMD_STOP);
    // Pause is a switch, so Stop has to reset it. If it stayed at 1, the first Pause of the next
    // playback would count as a resume.
    EXPECT_EQ(frame->paused, 0);
    EXPECT_FALSE(Pressed(CMD_PAUSE));
    // The capture runs on from one playback to the next, so this count may grow later but not
    // shrink.
    const std::size_t afterStop = Captured(capture()).size();
    Command(CMD_PLAY);
    Command(CMD_PAUSE);
    EXPECT_EQ(State(), PLAY_PAUSED) << "the first Pause of the next playback pauses";
    Command(CMD_PAUSE);
    EXPECT_EQ(State(), PLAY_RUNNING);
    Command(CMD_STOP);
    EXPECT_GE(Captured(capture()).size(), afterStop);
}

TEST_F(TransportTest, PlayWithoutAnOutputDeviceShowsWhyAndChangesNoCondition) {
    // Replaces the fixture's settings before Start() reads them. With the capture gone as well,
    // the chosen device 40 cannot be opened and the output handle stays 0.
    WriteFile(root + "/home/VELL.INI", "[Seq Defaults]\nOutputDevice=40\n");
    unsetenv("VELLUMTIDE_MIDI_CAPTURE");
    Answers({});
    Start();
    EXPECT_EQ(frame->outputHandle, 0u);
    Song(Notes(3, 20));
    // The whole mask is compared after the failed Play, so a change to any condition shows, not
    // just one to Busy.
    const DWORD before = frame->disabledConditions;
    // Forgets the boxes shown while starting, so that the one counted below comes from Play.
    vell::testing::ResetMessageBoxes();
    Answers({});
    Command(CMD_PLAY);
    EXPECT_FALSE(frame->Playing());
    EXPECT_EQ(frame->disabledConditions, before);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "MIDI Error");
    EXPECT_FALSE(Pressed(CMD_PLAY));
}

TEST_F(TransportTest, TrackCommandsWhilePlayingEditUnderTheBracketOrStopFirst) {
    Start();
    Song(Notes(400, 48));
    Command(CMD_PLAY);
    ASSERT_TRUE(frame->Playing());
    // Filtering keeps the number of tracks: the playback goes on with the new list.
    Select(0);
    // The hook works the dialog from inside: it clicks control 1 and then OK, so the command
    // returns with the filter applied.
    onDialog[DIALOG_FILTER_EVENT] = [](HWND d) {
        vell::testing::ClickDlgItem(d, 1);
        vell::testing::ClickDlgItem(d, ID_OK);
    };
    Command(CMD_FILTER_EVENT);
    EXPECT_TRUE(frame->Playing());
    EXPECT_EQ(State(), PLAY_RUNNING);
    // The state alone would not show that the playback still sends. At least three more messages
    // must reach the device after the tracks were edited.
    const std::size_t sent = Captured(capture()).size();
    ASSERT_TRUE(PumpUntil([&] { return Captured(capture()).size() > sent + 2; }));
    Command(CMD_UNDO);
    EXPECT_TRUE(frame->Playing());
    // Merging and deleting change the number of tracks: the playback stops first.
    onDialog[DIALOG_MERGE] = [](HWND d) { vell::testing::ClickDlgItem(d, ID_OK); };
    // The song's two tracks become one here, and deleting that one further down leaves none.
    Command(CMD_MERGE);
    EXPECT_FALSE(frame->Playing());
    EXPECT_FALSE(Pressed(CMD_PLAY));
    EXPECT_EQ(ThePiece().TrackCount(), 1);
    Command(CMD_PLAY);
    ASSERT_TRUE(frame->Playing());
    // Delete asks before it acts, and this is the answer waiting for it.
    Answers({IDOK});
    Select(0);
    Command(CMD_DELETE);
    EXPECT_FALSE(frame->Playing());
    EXPECT_EQ(ThePiece().TrackCount(), 0);
    // Lets what the stopped playbacks had posted go through before the fixture is taken down.
    DispatchPosted();
}

TEST_F(TransportTest, PlayEventAndTheInitialPatchesGoOutEvenWhilePlaying) {
    Start();
    Song(Notes(200, 48));
    // The channel is added to the status, and the capture is in hex: 0x90 on channel 2 with 70 and
    // 99 goes out as "92 46 63".
    frame->PlayEvent(0x90, 2, 70, 99);
    // The index is the channel and the value the program, so this goes out as "C5 21".
    frame->initialPatches[5] = 33;
    frame->SendInitialPatches();
    Command(CMD_PLAY);
    frame->PlayEvent(0xB0, 1, 10, 20);
    Command(CMD_STOP);
    const std::vector<std::string> sent = Captured(capture());
    for (const char* message : {"92 46 63", "C5 21", "B1 0A 14"})
        EXPECT_NE(std::find(sent.begin(), sent.end(), message), sent.end())
            << message << ::testing::PrintToString(sent);
    // The playback's start sends the patch too.
    const auto patches = std::count(sent.begin(), sent.end(), std::string("C5 21"));
    EXPECT_GE(patches, 1);
}

TEST_F(TransportTest, LoopAndPlayTimesReachARunningPlayback) {
    Start();
    Song(Notes(200, 48));
    Command(CMD_PLAY);
    Command(CMD_LOOP);
    EXPECT_EQ(frame->looped, 1);
    EXPECT_TRUE(Pressed(CMD_LOOP));
    // The playback has its own copy of the switch, so the command must set both the frame's and
    // the running playback's for the change to take effect without a restart.
    EXPECT_EQ(frame->playHandle->looped, 1);
    frame->SetPlayTimes(96, 480);
    EXPECT_EQ(frame->playHandle->start, 96);
    EXPECT_EQ(frame->playHandle->end, 480);
    Command(CMD_CLEAR_PLAY_TIMES);
    // -1 stands for a limit that is not set.
    EXPECT_EQ(frame->playStart, -1);
    EXPECT_EQ(frame->playStop, -1);
    Command(CMD_FAST_FORWARD);
    Command(CMD_REWIND);
    EXPECT_TRUE(frame->Playing());
    Command(CMD_STOP);
    EXPECT_FALSE(Pressed(CMD_LOOP));
    EXPECT_EQ(frame->looped, 1) << "Stop leaves the loop switch; Close resets it";
}

TEST_F(TransportTest, ClockMessagesTakeNoRoomAndATakeBecomesTheLastTrack) {
    // More clock than the buffer holds, before the notes: the device plays about a hundred
    // thousand messages a second, so this stays short.
    std::string script;
    // A script line is a time followed by the message's bytes. These 20000 clock messages all fall
    // at time 0 and far outnumber the 8192 events a take can hold, so storing them would end the
    // recording before its first note.
    for (int i = 0; i < 20000; ++i) script += "0 F8\n";
    // Each note ends 1000 after it starts and the next begins 1000 later, so none overlap. The
    // pitches are written in decimal digits, 30 to 39, which are valid data bytes in hex too.
    for (int i = 0; i < 10; ++i)
        script += std::to_string(10000 + i * 2000) + " 90 " + std::to_string(30 + i) + " 40\n" +
                  std::to_string(11000 + i * 2000) + " 80 " + std::to_string(30 + i) + " 40\n";
    WriteFile(root + "/script.txt", script);
    Start();
    Command(CMD_RECORD);
    ASSERT_TRUE(frame->Recording());
    EXPECT_TRUE(Disabled(COND_BUSY));
    // The device plays in real time, which a loaded machine stretches: stop at its end.
    ASSERT_TRUE(PumpUntil(
        [&] { return vell::midi_script::ScriptPlayed(frame->recordHandle->inputDevice); }, 30000));
    Command(CMD_STOP);
    EXPECT_FALSE(frame->Recording());
    EXPECT_FALSE(Disabled(COND_BUSY)) << "Play is offered again";
    ASSERT_EQ(ThePiece().TrackCount(), 1);
    EXPECT_EQ(ThePiece().header.format, 1);
    EXPECT_EQ(ThePiece().header.division, 240);
    // A note-on and its note-off become one event: 20 messages make 10 events, and the clock
    // leaves none.
    EXPECT_EQ(LIST_Length(ThePiece().tracks[0]), 10);
    EXPECT_TRUE(ThePiece().untitled);
    EXPECT_TRUE(ThePiece().modified);
    EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(TransportTest, AFullBufferStopsRecordingOnceAndKeepsTheFirst8192) {
    std::string script;
    // 8200 messages are 8 more than the buffer holds. They alternate between velocity 40 and
    // velocity 00, and a note-on of velocity 0 ends the note.
    for (int i = 0; i < 8200; ++i)
        script += std::to_string(i * 10) + " 90 40 " + (i % 2 ? "00" : "40") + "\n";
    WriteFile(root + "/script.txt", script);
    Start();
    Command(CMD_RECORD);
    // No Stop is sent: the full buffer has to end the recording by itself.
    ASSERT_TRUE(PumpUntil([&] { return !frame->Recording(); }));
    // The condition is never true, so this pumps for the full 200 ms and gives a second box,
    // raised by the events past the limit, time to appear.
    vell::testing::PumpUntil([] { return false; }, 200);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Recording buffer full; recording stopped.");
    EXPECT_EQ(Boxes()[0].flags, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    ASSERT_EQ(ThePiece().TrackCount(), 1);
    EXPECT_EQ(LIST_Length(ThePiece().tracks[0]), 8192 / 2) << "note-ons paired with their ends";
    EXPECT_FALSE(Pressed(CMD_RECORD));
}

TEST_F(TransportTest, NewDuringARecordingKeepsTheTakeAndAsksToSaveIt) {
    WriteFile(root + "/script.txt", "0 90 3C 40\n50000 80 3C 40\n");
    Start();
    Command(CMD_NEW);
    Command(CMD_RECORD);
    // Waits for the script's end so that the take holds the note's end as well as its start.
    ASSERT_TRUE(PumpUntil(
        [&] { return vell::midi_script::ScriptPlayed(frame->recordHandle->inputDevice); }, 30000));
    // Yes answers the question about saving, and the path after it answers the file dialog that
    // follows.
    Answers({IDYES});
    fileAnswers.push_back(root + "/take.mid");
    Command(CMD_NEW);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes()[0].text, "Save work before closing?");
    EXPECT_FALSE(frame->Recording());
    const auto back = ReadBack(root + "/take.mid");
    // The take is added behind the track that the first New made, so it is the second of the two
    // tracks read back.
    ASSERT_EQ(back.size(), 2u);
    // Bytes 3C and 40 read back as 60 and 64. The note lasts 50000 in the script's time, which
    // comes to 50 * 480 / 240 = 100 ticks.
    EXPECT_EQ(back[1].front(), "0 90 60 64 " + std::to_string(50 * 480 / 240));
    EXPECT_EQ(ThePiece().TrackCount(), 1) << "and New made its own piece";
}

TEST_F(TransportTest, RecordingWithoutAnInputDeviceSaysSo) {
    // Without a script there is no input device to open, although the settings still ask for
    // device 0.
    unsetenv("VELLUMTIDE_MIDI_SCRIPT");
    Start();
    Command(CMD_RECORD);
    EXPECT_FALSE(frame->Recording());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Unable to open input device for recording");
    EXPECT_EQ(Boxes()[0].caption, SEQUENCER_TITLE);
    // A recording that failed to start must leave Stop unavailable.
    EXPECT_TRUE(Disabled(COND_NOT_PLAYING));
}
