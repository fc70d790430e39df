// A real round trip: the engine plays into a JACK port that a recording listens on.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <cmath>

#include "midi/record.h"
#include "playback_fixture.h"

using namespace playback_test;

namespace {

int FindDevice(bool output, const std::string& part) {
    const UINT count = output ? midiOutGetNumDevs() : midiInGetNumDevs();
    for (UINT i = 0; i < count; ++i) {
        char name[MAXPNAMELEN] = {};
        if (output) {
            MIDIOUTCAPS caps{};
            if (midiOutGetDevCaps(i, &caps, sizeof caps) == MMSYSERR_NOERROR)
                std::memcpy(name, caps.szPname, sizeof name);
        } else {
            MIDIINCAPS caps{};
            if (midiInGetDevCaps(i, &caps, sizeof caps) == MMSYSERR_NOERROR)
                std::memcpy(name, caps.szPname, sizeof name);
        }
        if (std::string(name).find(part) != std::string::npos) return static_cast<int>(i);
    }
    return -1;
}

// The input thread writes the record; a plain look is enough to know when to stop.
std::size_t RecordedCount(const RecordInfo* info) {
    return static_cast<std::size_t>(__atomic_load_n(&info->writePosition, __ATOMIC_ACQUIRE) -
                                    info->buffer);
}

// Starts a private JACK server with the dummy driver and stops it again.
class JackRoundTripTest : public CaptureTest {
protected:
    void SetUp() override {
        if (access(kJackd, X_OK) != 0)
            GTEST_SKIP() << "jackd is not installed (Debian package jackd2)";
        serverName = "vellumtide-test-" + std::to_string(getpid());
        setenv("JACK_DEFAULT_SERVER", serverName.c_str(), 1);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        unsetenv("VELLUMTIDE_MIDI_CAPTURE");
        unsetenv("VELLUMTIDE_MIDI_SCRIPT");
        setenv("VELLUMTIDE_MIDI_API", "jack", 1);
        server = StartDummyJackServer(serverName, serverLog);
        ASSERT_GE(server, 0);
        // The server is up once our own virtual port is offered.
        for (int i = 0; i < 100 && FindDevice(true, "virtual") < 0; ++i) SleepMs(100);
        ASSERT_GE(FindDevice(true, "virtual"), 0) << "the JACK server did not start";
        timeIndication = RegisterWindowMessage(PLAY_TIME_INDICATION_MESSAGE);
        finished = RegisterWindowMessage(PLAY_FINISHED_MESSAGE);
    }
    void TearDown() override {
        if (device) Midi_SeqCloseOutputDevice(device);
        device = 0;
        StopJackServer(server);
        unsetenv("JACK_DEFAULT_SERVER");
        setenv("VELLUMTIDE_MIDI_API", "none", 1);
        if (HasFailure())
            for (const std::string& line : ReadLines(serverLog))
                std::fprintf(stderr, "jackd: %s\n", line.c_str());
    }
    pid_t server = -1;
    std::string serverName;
    std::string serverLog = dir.File("jackd.log");
};

TEST_F(JackRoundTripTest, ARecordingHearsTheSameNotesInOrderAndInTime) {
    // Division 480 at 480000 us a quarter: one tick a millisecond when played, two
    // ticks a millisecond when recorded.
    const MidiHeader header{1, 1, 480};
    Track track;
    track.Tempo(0, 480000);
    const std::int32_t starts[] = {0, 50, 120, 130, 300, 420};
    const std::uint8_t pitches[] = {60, 64, 67, 72, 60, 48};
    for (int i = 0; i < 6; ++i)
        track.Note(starts[i], pitches[i], 40, 0, static_cast<std::uint8_t>(80 + i));

    const int input = FindDevice(false, "virtual input");
    ASSERT_GE(input, 0);
    RecordInfo* recording = Midi_StartRec(static_cast<UINT>(input), &header, 65536, 0);
    ASSERT_NE(recording, nullptr);
    const int output = FindDevice(true, ":input");
    ASSERT_GE(output, 0) << "the recording's port is not offered as an output";
    device = Midi_SeqOpenOutputDevice(static_cast<UINT>(output));
    ASSERT_NE(device, 0u);

    ListNode* heads[] = {track.head()};
    PlayInfo* info = Midi_SeqPlayFile(device, &header, heads, -1, -1, 0, nullptr, 0);
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(RunUntilFinished(info));
    // A loaded machine may hold the server's cycles back: wait for all twelve messages.
    for (int i = 0; i < 500 && RecordedCount(recording) < 12; ++i) SleepMs(10);
    ListNode* recorded = Midi_StopRec(recording);
    ASSERT_NE(recorded, nullptr);

    std::vector<MidiEvent> notes;
    for (ListNode* n = recorded; n; n = n->next) notes.push_back(*LIST_Payload<MidiEvent>(n));
    Midi_TrackDelete(recorded);
    ASSERT_EQ(notes.size(), 6u);
    // Within a few JACK periods (1.3 ms each) and timer ticks: 8 ms, 16 recorded ticks.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(notes[i].status, 0x90) << i;
        EXPECT_EQ(notes[i].data1, pitches[i]) << i;
        EXPECT_EQ(notes[i].data2, 80 + i) << i;
        const std::int32_t offset = notes[i].time - notes[0].time;
        EXPECT_LE(std::abs(offset - 2 * starts[i]), 16) << i << ": offset " << offset;
        EXPECT_LE(std::abs(notes[i].duration - 2 * 40), 16)
            << i << ": duration " << notes[i].duration;
    }
}

}  // namespace
