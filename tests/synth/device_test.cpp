// The synthesizer as a device: where it is listed, what it says of itself, and how it
// opens, plays and closes, or refuses to with a text a user can act on.
#include <sys/stat.h>

#include <atomic>

#include "midi/playback.h"
#include "platform/testing.h"
#include "synth_fixture.h"

using namespace synth_test;

namespace {

// No settings of the user's, no host ports, no sound card: the test chooses.
class SynthDeviceTest : public ::testing::Test {
protected:
    // VELL.INI is looked up in VELLUMTIDE_HOME, so SetSoundFont writes into the temporary
    // directory and the file shows up there beside the sound. The "file:" output stands in for a
    // sound card.
    void SetUp() override {
        setenv("VELLUMTIDE_HOME", dir.path().c_str(), 1);
        setenv("VELLUMTIDE_MIDI_API", "none", 1);
        setenv("VELLUMTIDE_AUDIO", ("file:" + livePath).c_str(), 1);
        unsetenv("VELLUMTIDE_MIDI_CAPTURE");
        unsetenv("VELLUMTIDE_MIDI_SCRIPT");
    }
    // The environment belongs to the whole process and would reach later tests. The message box
    // hook has to go too, as a test's hook may refer to locals that no longer exist.
    void TearDown() override {
        unsetenv("VELLUMTIDE_AUDIO");
        unsetenv("VELLUMTIDE_MIDI_CAPTURE");
        unsetenv("VELLUMTIDE_HOME");
        vell::testing::SetMessageBoxHook({});
    }
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    void SetSoundFont(const std::string& path) {
        ASSERT_TRUE(
            WritePrivateProfileString("Platform Defaults", "SoundFont", path.c_str(), "VELL.INI"));
    }
    std::string ErrorText(UINT code) {
        char text[128] = "";
        EXPECT_EQ(midiOutGetErrorText(code, text, sizeof text), MMSYSERR_NOERROR);
        return text;
    }
    // Names in the test's directory other than the ones given.
    std::vector<std::string> LeftOver(const std::vector<std::string>& expected) {
        // Only surplus names are collected. An expected name that is absent goes unnoticed, so one
        // list can serve several cases that each create a different file.
        std::vector<std::string> extra;
        for (const std::string& name : FindFiles(dir.path().c_str(), "*"))
            if (std::find(expected.begin(), expected.end(), name) == expected.end())
                extra.push_back(name);
        return extra;
    }

    // Members are initialized in the order of their declaration, and livePath is built from dir,
    // so dir must stay first.
    TempDir dir;
    std::string livePath = dir.File("live.wav");
};

TEST_F(SynthDeviceTest, IsListedFirstOrRightAfterTheCaptureAndSaysItIsASynthesizer) {
    SetSoundFont(dir.File("absent.sf2"));  // listed all the same
    ASSERT_EQ(midiOutGetNumDevs(), 1u);
    EXPECT_EQ(SynthDevice(), 0);
    MIDIOUTCAPS caps{};
    ASSERT_EQ(midiOutGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, kSynthName);
    EXPECT_EQ(caps.wTechnology, MOD_SYNTH);
    EXPECT_EQ(caps.wVoices, 16);
    EXPECT_EQ(caps.wNotes, 256);
    EXPECT_EQ(caps.wChannelMask, 0xFFFF);
    // Only the volume bit is checked; other support flags may be set or not.
    EXPECT_EQ(caps.dwSupport & MIDICAPS_VOLUME, MIDICAPS_VOLUME);
    EXPECT_GE(caps.vDriverVersion >> 8, 2);  // FluidSynth's major version

    // The devices are counted anew at each call, so setting the variable now is enough: the
    // capture takes number 0 and the synthesizer moves from 0 to 1.
    setenv("VELLUMTIDE_MIDI_CAPTURE", dir.File("capture.txt").c_str(), 1);
    ASSERT_EQ(midiOutGetNumDevs(), 2u);
    EXPECT_EQ(SynthDevice(), 1);
    ASSERT_EQ(midiOutGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Vellumtide capture");
}

// One way to make opening fail. prepare is a plain function pointer, so its lambdas cannot capture
// and get the directory as an argument. It runs in the test's body, after SetUp, and can therefore
// override the environment chosen there.
struct RefusalCase {
    const char* name;
    // Prepares the SoundFont or the audio output in `dir`; answers the SoundFont to set,
    // empty for the default.
    std::string (*prepare)(const TempDir& dir);
    UINT code;
    // The expected text, with DIR standing for the test's directory.
    const char* text;
};

// The search starts again from the front after each replacement, so `with` must not contain
// `what`, or the loop would not end. With "/tmp/a" for DIR, "DIR/cut.sf2" becomes
// "/tmp/a/cut.sf2".
std::string Replace(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what))
        text.replace(at, what.size(), with);
    return text;
}

class SynthRefusalTest : public SynthDeviceTest,
                         public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SynthRefusalTest, StaysListedAndRefusesToOpenWithAReadableText) {
    const RefusalCase& c = GetParam();
    const std::string soundFont = c.prepare(dir);
    if (!soundFont.empty()) SetSoundFont(soundFont);
    // Starts as a value that is not 0, so the check below proves that a refused open clears the
    // handle.
    HMIDIOUT out = 123;
    EXPECT_EQ(midiOutOpen(&out, 0, 0, 0, 0), c.code);
    EXPECT_EQ(out, 0u);
    // The text names the path or setting at fault, so it describes the refusal that just happened
    // and is read before the next open.
    EXPECT_EQ(ErrorText(c.code), Replace(c.text, "DIR", dir.path()));
    EXPECT_EQ(SynthDevice(), 0);
    // Nothing was left behind, and the failure does not stick.
    EXPECT_EQ(LeftOver({"VELL.INI", "absent.sf2", "not.sf2", "cut.sf2", "folder.sf2"}),
              std::vector<std::string>{});
    unsetenv("VELLUMTIDE_AUDIO");
    // The same process now has to succeed: output and SoundFont are looked up again at each open,
    // and nothing kept from the refusal may stand in the way.
    setenv("VELLUMTIDE_AUDIO", ("file:" + livePath).c_str(), 1);
    SetSoundFont(kSoundFont);
    ASSERT_EQ(midiOutOpen(&out, 0, 0, 0, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, SynthRefusalTest,
    ::testing::Values(
        RefusalCase{"MissingSoundFont", [](const TempDir& d) { return d.File("absent.sf2"); },
                    MIDIERR_NOSOUNDFONT, "The synthesizer's SoundFont DIR/absent.sf2 is missing."},
        RefusalCase{"FolderForASoundFont",
                    [](const TempDir& d) {
                        // A folder exists under the name, so the text has to say that it is not
                        // readable, not that it is missing.
                        mkdir(d.File("folder.sf2").c_str(), 0755);
                        return d.File("folder.sf2");
                    },
                    MIDIERR_NOSOUNDFONT,
                    "The synthesizer's SoundFont DIR/folder.sf2 is not a readable SoundFont."},
        RefusalCase{"TextForASoundFont",
                    [](const TempDir& d) {
                        // The temporary stream is closed at the end of this statement, so the text
                        // is in the file before its path is returned.
                        std::ofstream(d.File("not.sf2")) << "not a SoundFont\n";
                        return d.File("not.sf2");
                    },
                    MIDIERR_NOSOUNDFONT,
                    "The synthesizer's SoundFont DIR/not.sf2 is not a readable SoundFont."},
        // Its header is a SoundFont's, its body is cut off.
        RefusalCase{"TruncatedSoundFont",
                    [](const TempDir& d) {
                        // The SoundFont used must be longer than 200000 bytes, or nothing would be
                        // cut off.
                        std::ofstream(d.File("cut.sf2"), std::ios::binary)
                            << ReadFile(kSoundFont).substr(0, 200000);
                        return d.File("cut.sf2");
                    },
                    MIDIERR_NOSOUNDFONT,
                    "The synthesizer's SoundFont DIR/cut.sf2 is not a readable SoundFont."},
        RefusalCase{"NoAudioOutput",
                    [](const TempDir&) {
                        // The returned empty string leaves the SoundFont setting alone, so the
                        // audio output is the only thing changed in this case.
                        setenv("VELLUMTIDE_AUDIO", "none", 1);
                        return std::string();
                    },
                    MIDIERR_NOAUDIO,
                    "The synthesizer's audio output is off (VELLUMTIDE_AUDIO=none)."},
        RefusalCase{"UnknownAudioOutput",
                    [](const TempDir&) {
                        // The refusal repeats the unknown value and lists the accepted ones, so a
                        // new kind of output changes the expected text as well.
                        setenv("VELLUMTIDE_AUDIO", "loudspeaker", 1);
                        return std::string();
                    },
                    MIDIERR_NOAUDIO,
                    "VELLUMTIDE_AUDIO=loudspeaker is none of pulseaudio, pipewire, alsa, jack, "
                    "file:PATH, none."},
        RefusalCase{"FileOutputInAMissingFolder",
                    [](const TempDir& d) {
                        // The folder "no" is not created. The text speaks of a file beside the
                        // target because the sound is not written under its final name at first.
                        setenv("VELLUMTIDE_AUDIO", ("file:" + d.File("no/live.wav")).c_str(), 1);
                        return std::string();
                    },
                    MIDIERR_NOAUDIO,
                    "The synthesizer cannot create a file beside DIR/no/live.wav: No such file or "
                    "directory."}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST_F(SynthDeviceTest, AnUnreadableSoundFontIsRefusedLikeAMissingOne) {
    // Permission bits do not hold root back, so the chmod below would have no effect and the
    // refusal could not be seen.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const std::string locked = dir.File("locked.sf2");
    // The content hardly matters, since it cannot be read. The stream is a temporary and has
    // closed the file by the time chmod takes the rights away.
    std::ofstream(locked, std::ios::binary) << ReadFile(kSoundFont).substr(0, 4096);
    chmod(locked.c_str(), 0);
    SetSoundFont(locked);
    HMIDIOUT out = 0;
    EXPECT_EQ(midiOutOpen(&out, 0, 0, 0, 0), MIDIERR_NOSOUNDFONT);
    EXPECT_EQ(ErrorText(MIDIERR_NOSOUNDFONT),
              "The synthesizer's SoundFont " + locked + " is not a readable SoundFont.");
}

TEST_F(SynthDeviceTest, TheEngineShowsTheRefusalAsAMidiErrorWarning) {
    SetSoundFont(dir.File("absent.sf2"));
    std::vector<std::string> boxes;
    vell::testing::SetMessageBoxHook(
        [&](HWND, const std::string& text, const std::string& caption, UINT) {
            boxes.push_back(caption + ": " + text);
            return IDOK;
        });
    // The engine answers a refused device with handle 0 and reports the reason in a box of its
    // own.
    EXPECT_EQ(Midi_SeqOpenOutputDevice(0), 0u);
    ASSERT_EQ(boxes.size(), 1u);
    // The text ends in a source line number. It is taken from the box itself, as whatever follows
    // the last space, so edits to the engine do not break this test.
    EXPECT_EQ(boxes[0], "MIDI Error: Error: The synthesizer's SoundFont " + dir.File("absent.sf2") +
                            " is missing. occurred in SEQUENCE at line " +
                            boxes[0].substr(boxes[0].rfind(' ') + 1));
}

TEST_F(SynthDeviceTest, OpensWithTheSoundFontOfTheSettingsPlaysAndCloses) {
    SetSoundFont(kSoundFont);
    HMIDIOUT out = 0;
    ASSERT_EQ(midiOutOpen(&out, 0, 0, 0, 0), MMSYSERR_NOERROR);
    MIDIOUTCAPS caps{};
    ASSERT_EQ(midiOutGetDevCaps(out, &caps, sizeof caps), MMSYSERR_NOERROR);  // by handle
    EXPECT_EQ(caps.wTechnology, MOD_SYNTH);
    HMIDIOUT second = 0;
    EXPECT_EQ(midiOutOpen(&second, 0, 0, 0, 0), MMSYSERR_ALLOCATED);  // one synthesizer
    EXPECT_EQ(midiOutSetVolume(out, 0xFFFFFFFF), MMSYSERR_NOERROR);
    // A message is packed with its status in the lowest byte and the data above it: 0x643C90 is 90
    // 3C 64, note 60 at velocity 100. 0x6440 has no status byte and continues the 90 before it,
    // which adds note 64.
    for (DWORD message : {0x0000C0u, 0x4007B0u, 0x643C90u, 0x6440u /* running status */, 0x4000E0u,
                          0x00F8u, 0x6443u})
        EXPECT_EQ(midiOutShortMsg(out, message), MMSYSERR_NOERROR) << std::hex << message;
    SleepMs(300);  // the file output takes sound in real time
    // Status 80 in the lowest byte makes these the note-offs for 3C, 40 and 43.
    for (DWORD message : {0x003C80u, 0x004080u, 0x004380u})
        EXPECT_EQ(midiOutShortMsg(out, message), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
    // A closed handle has to be recognized as such, both for a message and for a second close.
    EXPECT_EQ(midiOutShortMsg(out, 0x643C90), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiOutClose(out), MMSYSERR_INVALHANDLE);

    const Sound sound = ReadWav(livePath);
    ASSERT_EQ(sound.rate, 48000u);
    // Somewhat less than the 300 ms slept, as the output's start and end need not match the sleep
    // exactly.
    EXPECT_GE(sound.Seconds(), 0.25);
    EXPECT_GT(Rms(sound, 0.05, 0.3), 0.001);  // the chord sounded
    EXPECT_EQ(LeftOver({"VELL.INI", "live.wav"}), std::vector<std::string>{});
}

// ---- The simulated clock of offline rendering -----------------------------------------

std::atomic<int> calls{0};
// The call at which the timer ends itself. 0 means that it does not, because the count is already
// 1 at the first comparison.
std::atomic<int> endAt{0};

// Called by audioRenderAdvance on the test's own thread.
void CountCalls(UINT timer, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    if (++calls == endAt.load()) timeKillEvent(timer);
}

TEST_F(SynthDeviceTest, ARenderingRunsTimersOnItsOwnClockAndWritesAMillisecondPerStep) {
    setenv("VELLUMTIDE_AUDIO", "none", 1);  // no live output is needed
    // Not a likely device number, so the 0 checked below must have been written by the call.
    UINT device = 99;
    const std::string wav = dir.File("render.wav");
    ASSERT_EQ(audioRenderOpen(wav.c_str(), 44100, kSoundFont, &device), MMSYSERR_NOERROR);
    EXPECT_EQ(device, 0u);
    // Only one rendering can be open at a time.
    EXPECT_EQ(audioRenderOpen(wav.c_str(), 44100, kSoundFont, &device), MMSYSERR_ALLOCATED);
    calls = 0;
    endAt = 0;
    // Period 3 on the simulated clock: the 1000 steps below call it at 3, 6 and so on up to 999,
    // which makes 333 calls.
    const UINT every3 = timeSetEvent(3, 1, CountCalls, 0, TIME_PERIODIC);
    ASSERT_NE(every3, 0u);
    SleepMs(20);
    EXPECT_EQ(calls.load(), 0);  // the clock stands still between steps
    HMIDIOUT out = 0;
    ASSERT_EQ(midiOutOpen(&out, device, 0, 0, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutShortMsg(out, 0x643C90), MMSYSERR_NOERROR);
    // Within one millisecond more than the queue holds: nothing waits, nothing is lost.
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(midiOutShortMsg(out, 0x0001B0u | static_cast<DWORD>(i % 128) << 16),
                  MMSYSERR_NOERROR);
    // Counts every step of the rendering, in the loops further down as well, because the length of
    // the finished file is checked against it. A step added without counting would break that
    // check.
    int steps = 0;
    for (; steps < 1000; ++steps) ASSERT_EQ(audioRenderAdvance(), MMSYSERR_NOERROR);
    EXPECT_EQ(calls.load(), 333);
    EXPECT_FALSE(audioRenderSilent());  // the note still sounds
    EXPECT_EQ(timeKillEvent(every3), TIMERR_NOERROR);
    // A timer that ends itself from its callback is called no more.
    calls = 0;
    endAt = 5;
    ASSERT_NE(timeSetEvent(1, 1, CountCalls, 0, TIME_PERIODIC), 0u);
    // The timer is due at each of these 10 steps but ends itself at its fifth call.
    for (int ms = 0; ms < 10; ++ms, ++steps) audioRenderAdvance();
    EXPECT_EQ(calls.load(), 5);
    // The volume scales the sound: at 0 the note still sounds, unheard.
    EXPECT_EQ(midiOutSetVolume(out, 0), MMSYSERR_NOERROR);
    // These steps cover 1010 to 1210 ms of the sound, the stretch measured at the end for near
    // silence.
    for (int ms = 0; ms < 200; ++ms, ++steps) audioRenderAdvance();
    EXPECT_FALSE(audioRenderSilent());
    EXPECT_EQ(midiOutSetVolume(out, 0xFFFFFFFF), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutShortMsg(out, 0x003C80), MMSYSERR_NOERROR);
    // Runs until the released note has died away. The limit of 6000 steps, 6 s of sound, keeps a
    // note that never ends from hanging the test.
    for (; steps < 6000 && !audioRenderSilent(); ++steps) audioRenderAdvance();
    EXPECT_TRUE(audioRenderSilent());
    EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
    EXPECT_FALSE(Exists(wav));  // only once complete
    ASSERT_EQ(audioRenderClose(TRUE), MMSYSERR_NOERROR);

    const Sound sound = ReadWav(wav);
    ASSERT_EQ(sound.rate, 44100u);
    // 44.1 frames a millisecond, kept exact over the whole.
    EXPECT_EQ(sound.mono.size(), static_cast<std::size_t>(steps) * 44100 / 1000);
    // Lies within the first 1000 steps, while the note sounds at full volume.
    EXPECT_GT(Rms(sound, 0.1, 0.9), 0.005);
    // At volume 0 only the reverb's tail of what sounded before is left.
    EXPECT_LT(Rms(sound, 1.1, 1.21), Rms(sound, 0.1, 0.9) / 20);

    // After the rendering, timers have threads of their own again.
    calls = 0;
    endAt = 0;
    const UINT live = timeSetEvent(1, 1, CountCalls, 0, TIME_PERIODIC);
    // Now the calls come in real time, so this waits for three of them, for about 2 s at the least
    // before giving up.
    for (int i = 0; i < 2000 && calls.load() < 3; ++i) SleepMs(1);
    EXPECT_EQ(timeKillEvent(live), TIMERR_NOERROR);
    EXPECT_GE(calls.load(), 3);
}

TEST_F(SynthDeviceTest, ARenderingRefusesWhatItCannotDoAndKeepsNoHalfFile) {
    UINT device = 0;
    const std::string wav = dir.File("render.wav");
    // Stands at the target path through every refusal and the abandoned rendering below; none of
    // them may touch it.
    std::ofstream(wav) << "the user's own file";
    EXPECT_EQ(audioRenderOpen(wav.c_str(), 7999, kSoundFont, &device), MMSYSERR_INVALPARAM);
    EXPECT_EQ(audioRenderOpen(wav.c_str(), 96001, kSoundFont, &device), MMSYSERR_INVALPARAM);
    EXPECT_EQ(audioRenderOpen(wav.c_str(), 48000, dir.File("absent.sf2").c_str(), &device),
              MIDIERR_NOSOUNDFONT);
    char text[256];
    // A rendering has its own error text, which again describes the latest failure: the next
    // refused open replaces it.
    audioRenderGetErrorText(text, sizeof text);
    EXPECT_EQ(std::string(text),
              "The synthesizer's SoundFont " + dir.File("absent.sf2") + " is missing.");
    EXPECT_EQ(audioRenderOpen(dir.File("no/render.wav").c_str(), 48000, kSoundFont, &device),
              MMIOERR_CANNOTWRITE);
    audioRenderGetErrorText(text, sizeof text);
    EXPECT_EQ(std::string(text), "cannot create a file beside " + dir.File("no/render.wav") +
                                     ": No such file or directory");
    // Given up half-way: the file that was there stays as it was.
    ASSERT_EQ(audioRenderOpen(wav.c_str(), 48000, kSoundFont, &device), MMSYSERR_NOERROR);
    // Writes a tenth of a second, so there is a partial file to throw away.
    for (int ms = 0; ms < 100; ++ms) audioRenderAdvance();
    // FALSE gives the rendering up, where TRUE in the test above puts the finished file in place.
    EXPECT_EQ(audioRenderClose(FALSE), MMSYSERR_NOERROR);
    EXPECT_EQ(ReadFile(wav), "the user's own file");
    // VELL.INI is not in the list because this test writes no settings; the unfinished sound has
    // to be gone too.
    EXPECT_EQ(LeftOver({"render.wav"}), std::vector<std::string>{});
}

}  // namespace
