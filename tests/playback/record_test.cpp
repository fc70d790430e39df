// Recording from the scripted input device with the real device thread.
#include "midi/record.h"

#include "platform/midi_script.h"
#include "platform/testing.h"
#include "playback_fixture.h"

using namespace playback_test;

namespace {

class RecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("VELLUMTIDE_MIDI_SCRIPT", scriptPath.c_str(), 1);
        unsetenv("VELLUMTIDE_MIDI_CAPTURE");
        setenv("VELLUMTIDE_MIDI_API", "none", 1);
        bufferFull = RegisterWindowMessage(REC_BUFFER_FULL_MESSAGE);
    }
    void TearDown() override { unsetenv("VELLUMTIDE_MIDI_SCRIPT"); }
    void WriteScript(const std::string& text) { std::ofstream(scriptPath) << text; }
    // Records the whole script and answers the track. The device plays it in real time,
    // which a loaded machine may stretch: the wait is for its end, not for its length.
    ListNode* Record(std::uint16_t division, std::uint32_t bufferSize = 65536) {
        header = {1, 1, division};
        RecordInfo* info = Midi_StartRec(0, &header, bufferSize, 0);
        EXPECT_NE(info, nullptr);
        if (!info) return nullptr;
        timespec start, now;
        clock_gettime(CLOCK_MONOTONIC, &start);
        bool played = false;
        for (;;) {
            // Read before the messages: the device posts before it says the script is done.
            played = vell::midi_script::ScriptPlayed(info->inputDevice);
            MSG msg;
            while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
                if (msg.message == bufferFull) ++fullMessages;
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (played || now.tv_sec - start.tv_sec > 30) break;
        }
        EXPECT_TRUE(played) << "the script did not play to its end";
        return Midi_StopRec(info);
    }
    static std::vector<MidiEvent> Events(ListNode* track) {
        std::vector<MidiEvent> events;
        for (ListNode* n = track; n; n = n->next) events.push_back(*LIST_Payload<MidiEvent>(n));
        return events;
    }

    TempDir dir;
    std::string scriptPath = dir.File("script.txt");
    MidiHeader header{};
    UINT bufferFull = 0;
    int fullMessages = 0;
};

struct DivisionCase {
    std::uint16_t division;
    std::int32_t time, duration;
};

class RecordDivisionTest : public RecordTest, public ::testing::WithParamInterface<DivisionCase> {};

TEST_P(RecordDivisionTest, AQuarterNoteLasts240Milliseconds) {
    // One note from 120 ms to 360 ms, with clock and active sensing around it.
    WriteScript("100000 F8\n120000 90 3C 64\n200000 FE\n360000 90 3C 00\n380000 F8\n");
    ListNode* track = Record(GetParam().division);
    const std::vector<MidiEvent> events = Events(track);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].status, 0x90);
    EXPECT_EQ(events[0].data1, 0x3C);
    EXPECT_EQ(events[0].data2, 0x64);
    EXPECT_EQ(events[0].time, GetParam().time);
    EXPECT_EQ(events[0].duration, GetParam().duration);
    Midi_TrackDelete(track);
}

INSTANTIATE_TEST_SUITE_P(Divisions, RecordDivisionTest,
                         ::testing::Values(DivisionCase{480, 240, 480}, DivisionCase{96, 48, 96}),
                         [](const ::testing::TestParamInfo<DivisionCase>& p) {
                             return "Division" + std::to_string(p.param.division);
                         });

TEST_F(RecordTest, ClockAndActiveSensingAloneRecordNothing) {
    WriteScript("0 F8\n10000 FE\n20000 F8\n");
    EXPECT_EQ(Record(480), nullptr);
}

TEST_F(RecordTest, ClockTakesNoRoomInTheBuffer) {
    // Room for two entries, and a keyboard sending clock all along.
    WriteScript("0 F8\n1000 F8\n2000 FE\n3000 90 3C 64\n4000 F8\n5000 90 3C 00\n6000 F8\n");
    ListNode* track = Record(480, 16);
    const std::vector<MidiEvent> events = Events(track);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].time, 6);
    EXPECT_EQ(events[0].duration, 4);
    EXPECT_EQ(fullMessages, 1);
    Midi_TrackDelete(track);
}

TEST_F(RecordTest, AFullBufferKeepsWhatCameFirstAndSaysSoOnce) {
    std::string script;
    for (int i = 0; i < 8300; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "%d B0 07 %02X\n", i * 10, i % 128);
        script += line;
    }
    WriteScript(script);
    ListNode* track = Record(480);
    const std::vector<MidiEvent> events = Events(track);
    ASSERT_EQ(events.size(), 8192u);
    EXPECT_EQ(events.back().data2, 8191 % 128);
    EXPECT_EQ(fullMessages, 1);
    Midi_TrackDelete(track);
}

TEST_F(RecordTest, StartAnswersNullWhenTheDeviceCannotBeHad) {
    WriteScript("0 90 3C 64\n");
    header = {1, 1, 480};
    EXPECT_EQ(Midi_StartRec(5, &header, 65536, 0), nullptr);  // no such device
    EXPECT_EQ(Midi_StartRec(0, &header, 4, 0), nullptr);      // no room for one entry
    WriteScript("0 90 3C 64\nten 90 3E 64\n");
    EXPECT_EQ(Midi_StartRec(0, &header, 65536, 0), nullptr);  // the script does not read
}

}  // namespace
