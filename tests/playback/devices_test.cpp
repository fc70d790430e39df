// The periodic timer, the device lists and the capture and script text form.
#include <atomic>

#include "midi/error.h"
#include "platform/midi_script.h"
#include "platform/testing.h"
#include "playback_fixture.h"

using namespace playback_test;

namespace {

// Written on the timer thread and read by the test's thread, hence atomic. Each test resets both
// values before it starts its timer.
std::atomic<int> ticksSeen{0};
std::atomic<UINT> killAt{0};

// Timer thread: counts, and ends its own timer at the chosen tick.
void CountingCallback(UINT timer, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    // fetch_add returns the count before this tick, so n numbers ticks from 1. A killAt of 30
    // matches on the thirtieth call, and a killAt of 0 matches none.
    const int n = ticksSeen.fetch_add(1) + 1;
    if (static_cast<UINT>(n) == killAt.load()) timeKillEvent(timer);
}

TEST(TimerTest, EndingItselfFromTheCallbackStopsFurtherCallbacks) {
    ticksSeen = 0;
    killAt = 30;
    const UINT timer = timeSetEvent(1, 1, CountingCallback, 0, TIME_PERIODIC);
    ASSERT_NE(timer, 0u);
    // Waits on the count rather than for a fixed time, so a slow machine gets 5000 sleeps of 1 ms
    // before the checks run.
    for (int i = 0; i < 5000 && ticksSeen.load() < 30; ++i) SleepMs(1);
    // From outside, the kill waits for the thread that already ended itself.
    EXPECT_EQ(timeKillEvent(timer), TIMERR_NOERROR);
    // Exactly 30: a higher count would mean that a callback ran after the one that ended the
    // timer.
    EXPECT_EQ(ticksSeen.load(), 30);
    // The first kill from outside used up the id, so the same id is now unknown.
    EXPECT_EQ(timeKillEvent(timer), TIMERR_NOCANDO);
}

TEST(TimerTest, EndingFromOutsideReturnsOnlyOnceNoCallbackRuns) {
    ticksSeen = 0;
    killAt = 0;
    const UINT timer = timeSetEvent(1, 1, CountingCallback, 0, TIME_PERIODIC);
    ASSERT_NE(timer, 0u);
    for (int i = 0; i < 5000 && ticksSeen.load() < 5; ++i) SleepMs(1);
    EXPECT_EQ(timeKillEvent(timer), TIMERR_NOERROR);
    // Sampled after the kill has returned. At a period of 1 ms, the 20 ms that follow leave room
    // for many ticks, so a timer still alive or a callback still running would change the count.
    const int after = ticksSeen.load();
    SleepMs(20);
    EXPECT_EQ(ticksSeen.load(), after);
    EXPECT_EQ(timeKillEvent(12345), TIMERR_NOCANDO);
    // Without a callback no timer is made, and 0 is the answer that stands for failure.
    EXPECT_EQ(timeSetEvent(1, 1, nullptr, 0, TIME_PERIODIC), 0u);
}

// One script and what parsing it must give. The messages, as pairs of time in microseconds and
// packed bytes, count only when ok is true; the error is compared only when ok is false, and needs
// to be just a part of the full text.
struct ScriptCase {
    const char* name;
    const char* text;
    bool ok;
    std::vector<std::pair<std::int64_t, std::uint32_t>> messages;
    const char* error;
};

class ScriptParseTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptParseTest, ReadsTimedMessagesOrSaysWhichLineIsWrong) {
    const ScriptCase& c = GetParam();
    std::vector<vell::midi_script::TimedMessage> out;
    std::string error;
    ASSERT_EQ(vell::midi_script::ParseScript(c.text, out, error), c.ok) << error;
    if (!c.ok) {
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_TRUE(out.empty());
        return;
    }
    ASSERT_EQ(out.size(), c.messages.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].micros, c.messages[i].first);
        EXPECT_EQ(out[i].packed, c.messages[i].second);
    }
}

// Packed messages hold the status in the lowest byte, so 90 3C 64 becomes 0x643C90. A line without
// a status takes the previous one: 3E 64 after it gives 0x643E90. The real-time byte F8 leaves
// that running status alone, so 08 after C5 and F8 gives 0x08C5, whereas F2 cancels it and the
// next bare data line is an error. The huge time stamp has twenty digits and does not fit in 64
// bits. The closing lambda names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptParseTest,
    ::testing::Values(
        ScriptCase{"FullAndRunningStatus",
                   "1250000 90 3C 64\n1375000 3E 64\n",
                   true,
                   {{1250000, 0x643C90}, {1375000, 0x643E90}},
                   ""},
        ScriptCase{"CommentsBlankLinesAndKinds",
                   "# a comment\n\n0 C5 07\r\n10 F8\n20 08\n",
                   true,
                   {{0, 0x07C5}, {10, 0xF8}, {20, 0x08C5}},
                   ""},
        ScriptCase{"SystemCommonCancelsRunningStatus",
                   "0 F2 01 02\n5 3C 64\n",
                   false,
                   {},
                   "line 2: data bytes without a status"},
        ScriptCase{"DataFirst", "0 3C 64\n", false, {}, "line 1: data bytes without a status"},
        ScriptCase{"TimeBackwards",
                   "100 90 3C 64\n50 80 3C 40\n",
                   false,
                   {},
                   "line 2: time stamp goes backwards"},
        ScriptCase{"TooFewDataBytes", "0 90 3C\n", false, {}, "wrong number of data bytes"},
        ScriptCase{"TooManyBytes", "0 90 3C 64 01\n", false, {}, "more than three bytes"},
        ScriptCase{"DataAbove7F", "0 90 3C 80\n", false, {}, "data byte above 7F"},
        ScriptCase{"SystemExclusive", "0 F0 7E\n", false, {}, "system exclusive"},
        ScriptCase{"OneHexDigit", "0 9 3C 64\n", false, {}, "two hex digits"},
        ScriptCase{"BytesRunTogether", "0 903C64\n", false, {}, "two hex digits"},
        ScriptCase{"NoTimeStamp", "x 90 3C 64\n", false, {}, "expected a time stamp"},
        ScriptCase{"NoBytes", "5\n", false, {}, "no message bytes"},
        ScriptCase{
            "HugeTimeStamp", "99999999999999999999 90 3C 64\n", false, {}, "time stamp too large"}),
    [](const ::testing::TestParamInfo<ScriptCase>& p) { return std::string(p.param.name); });

TEST(CaptureLineTest, FormatsTheTimeAndTheBytesAsHanded) {
    char line[48];
    const std::uint8_t full[] = {0x90, 0x3C, 0x64};
    std::size_t n = vell::midi_script::FormatCaptureLine(line, sizeof line, 1250000, full, 3);
    EXPECT_EQ(std::string(line, n), "1250000 90 3C 64\n");
    // Starts at the second byte, so no status is handed over; the line must show just the two data
    // bytes and not supply one.
    n = vell::midi_script::FormatCaptureLine(line, sizeof line, 0, full + 1, 2);
    EXPECT_EQ(std::string(line, n), "0 3C 64\n");
    // The full line takes 17 characters with its newline. In a buffer of 10 the answer is 0, not a
    // shortened line.
    EXPECT_EQ(vell::midi_script::FormatCaptureLine(line, 10, 1250000, full, 3), 0u);
}

// Gives each test a capture file and a one-line script in its own temporary directory, and names
// them in the environment, from which the device lists are built.
class DeviceListTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("VELLUMTIDE_MIDI_CAPTURE", capturePath.c_str(), 1);
        setenv("VELLUMTIDE_MIDI_SCRIPT", scriptPath.c_str(), 1);
        setenv("VELLUMTIDE_MIDI_API", "none", 1);
        // The temporary stream closes at the end of this statement, so the script is on disk
        // before a test opens the input.
        std::ofstream(scriptPath) << "0 90 3C 64\n";
    }
    void TearDown() override {
        unsetenv("VELLUMTIDE_MIDI_CAPTURE");
        unsetenv("VELLUMTIDE_MIDI_SCRIPT");
        // A hook may refer to a test's local variables, which are gone by now, so it must not stay
        // installed for later tests.
        vell::testing::SetMessageBoxHook({});
    }
    // Declared before the two paths because their initializers call it; members are initialized in
    // the order of declaration.
    TempDir dir;
    std::string capturePath = dir.File("capture.txt");
    std::string scriptPath = dir.File("script.txt");
};

TEST_F(DeviceListTest, OurOwnDevicesComeFirstWithTheirNames) {
    ASSERT_EQ(midiOutGetNumDevs(), 2u);
    ASSERT_EQ(midiInGetNumDevs(), 1u);
    MIDIOUTCAPS out{};
    ASSERT_EQ(midiOutGetDevCaps(0, &out, sizeof out), MMSYSERR_NOERROR);
    EXPECT_STREQ(out.szPname, "Vellumtide capture");
    EXPECT_EQ(out.wTechnology, MOD_MIDIPORT);
    ASSERT_EQ(midiOutGetDevCaps(1, &out, sizeof out), MMSYSERR_NOERROR);
    EXPECT_STREQ(out.szPname, "Vellumtide Synth (General MIDI)");
    MIDIINCAPS in{};
    ASSERT_EQ(midiInGetDevCaps(0, &in, sizeof in), MMSYSERR_NOERROR);
    EXPECT_STREQ(in.szPname, "Vellumtide script");
    // Valid ids run from 0 to the count minus one: with two outputs, 2 is the first bad id, and
    // with one input, 1 is.
    EXPECT_EQ(midiOutGetDevCaps(2, &out, sizeof out), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(midiInGetDevCaps(1, &in, sizeof in), MMSYSERR_BADDEVICEID);

    // The synthesizer is always there: without the capture it is the first output.
    unsetenv("VELLUMTIDE_MIDI_CAPTURE");
    unsetenv("VELLUMTIDE_MIDI_SCRIPT");
    // The lists follow the environment as it is at the call, so the synthesizer moves from id 1 to
    // id 0 within the same process.
    EXPECT_EQ(midiOutGetNumDevs(), 1u);
    ASSERT_EQ(midiOutGetDevCaps(0, &out, sizeof out), MMSYSERR_NOERROR);
    EXPECT_STREQ(out.szPname, "Vellumtide Synth (General MIDI)");
    EXPECT_EQ(midiInGetNumDevs(), 0u);
}

TEST_F(DeviceListTest, TheCaptureShowsRunningStatusAsHandedAndRefusesStaleHandles) {
    HMIDIOUT out = 0;
    ASSERT_EQ(midiOutOpen(&out, 0, 0, 0, 0), MMSYSERR_NOERROR);
    MIDIOUTCAPS caps{};
    EXPECT_EQ(midiOutGetDevCaps(out, &caps, sizeof caps), MMSYSERR_NOERROR);  // by handle
    EXPECT_STREQ(caps.szPname, "Vellumtide capture");
    EXPECT_EQ(midiOutShortMsg(out, 0x643C90), MMSYSERR_NOERROR);
    // The low byte 3E is below 80, so it is data that continues the 90 before it; that status
    // takes two data bytes, and the capture gets 3E 64. After C1 below, which takes one, 0x06 is
    // captured as 06 alone.
    EXPECT_EQ(midiOutShortMsg(out, 0x643E), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutShortMsg(out, 0x05C1), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutShortMsg(out, 0x06), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutShortMsg(out, 0xF8), MMSYSERR_NOERROR);  // real time keeps running status
    EXPECT_EQ(midiOutShortMsg(out, 0x07), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutShortMsg(out, 0x643C90), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiOutClose(out), MMSYSERR_INVALHANDLE);
    // The message sent after closing is absent, and bytes left out by running status are not
    // filled in.
    EXPECT_EQ(CapturedMessages(capturePath),
              (std::vector<std::string>{"90 3C 64", "3E 64", "C1 05", "06", "F8", "07"}));

    // The handle is opened anew because running status must not outlive it: the C1 from the first
    // opening may not serve the data byte below.
    ASSERT_EQ(midiOutOpen(&out, 0, 0, 0, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutShortMsg(out, 0x3C), MMSYSERR_INVALPARAM);  // nothing to continue
    EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
}

std::vector<UINT> inputKinds;

// Called on the opening thread for MIM_OPEN; data is not expected here.
void RecordKinds(HMIDIIN in, UINT kind, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    // Starts the input through the handle passed in, while midiInOpen has not yet returned to the
    // test.
    if (kind == MIM_OPEN) midiInStart(in);
    // The script's note may or may not arrive before the input is stopped, so data is left out to
    // keep the expected list the same on each run.
    if (kind != MIM_DATA) inputKinds.push_back(kind);
}

TEST_F(DeviceListTest, InputReportsItsOpeningBeforeOpenReturnsAndItsClosing) {
    inputKinds.clear();
    HMIDIIN in = 0;
    ASSERT_EQ(midiInOpen(&in, 0, reinterpret_cast<DWORD_PTR>(RecordKinds), 0, CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    EXPECT_EQ(inputKinds, (std::vector<UINT>{MIM_OPEN}));
    EXPECT_EQ(midiInStop(in), MMSYSERR_NOERROR);
    EXPECT_EQ(midiInClose(in), MMSYSERR_NOERROR);
    EXPECT_EQ(inputKinds, (std::vector<UINT>{MIM_OPEN, MIM_CLOSE}));
    EXPECT_EQ(midiInStart(in), MMSYSERR_INVALHANDLE);
}

TEST_F(DeviceListTest, AnOutputThatCannotOpenIsAWarningOfTheSequenceModule) {
    std::vector<std::string> boxes;
    vell::testing::SetMessageBoxHook(
        [&](HWND, const std::string& text, const std::string& caption, UINT) {
            // Caption and text are joined so that one string per box can be searched for both.
            boxes.push_back(caption + ": " + text);
            return IDOK;
        });
    // The fixture offers outputs 0 and 1, so 7 cannot open; the answer is 0 in place of a handle,
    // after exactly one box.
    EXPECT_EQ(Midi_SeqOpenOutputDevice(7), 0u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("MIDI Error"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("There is no MIDI device with that number."), std::string::npos)
        << boxes[0];
}

TEST(ErrorTextTest, EveryCodeHasAReadableText) {
    char text[128];
    // 999 is there as a code without a meaning of its own; it too must give a text and not an
    // error.
    for (UINT code :
         {MMSYSERR_BADDEVICEID, MMSYSERR_ALLOCATED, MMSYSERR_NOMEM, MIDIERR_NOTREADY, 999u}) {
        ASSERT_EQ(midiInGetErrorText(code, text, sizeof text), MMSYSERR_NOERROR);
        EXPECT_GT(std::strlen(text), 5u) << code;
    }
    // The comma operator fills the buffer first and then hands it to the comparison.
    EXPECT_STREQ((midiInGetErrorText(MIDIERR_NOTREADY, text, sizeof text), text),
                 "The MIDI device is not ready.");
    EXPECT_EQ(midiInGetErrorText(0, nullptr, 0), MMSYSERR_INVALPARAM);
}

}  // namespace
