// The device and preference dialogs as the user runs them: MIDI Setup and the device
// capabilities, Set Play Times, the mixer, the preferences with their font choices, About;
// and the clipboard's fragments as another program may place them.
#include "sequencer/setup_dialogs.h"

#include <cstring>

#include "sequencer/fragment.h"
#include "sequencer/fragment_clipboard.h"
#include "tests/sequencer/sequencer_fixture.h"

using namespace seq_test;

namespace {

// An indeterminate button counts as unchecked here, because just BST_CHECKED gives true.
bool Checked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// Each test gets a running program with a new piece. The expected numbers below rest on that
// piece's 480 ticks per beat, both for beats typed into a dialog and for fragments rescaled on
// paste.
class SetupDialogsTest : public SequencerTest {
protected:
    // The base SetUp comes first because it points the settings, sockets and capture device at the
    // test's own directory. Start reads its surroundings from there, and the command needs the
    // frame that Start makes.
    void SetUp() override {
        SequencerTest::SetUp();
        Start();
        Command(CMD_NEW);  // division 480
    }
};

// Runs the dialog once per row with scripted fields, then compares the stored ticks and the
// message box. Beats become ticks by multiplying by 480, and -1 stands for an open end.
TEST_F(SetupDialogsTest, SetPlayTimesTakesBeatsAndRefusesWhatNoTickCanHold) {
    struct Case {
        // When this box is to be checked, the text in start plays no part and -1 is stored. The
        // same holds for end and stop.
        bool beginning;
        const char* start;
        bool end;
        const char* stop;
        std::int32_t playStart, playStop;  // what is stored; unchanged when refused
        const char* refusal;               // nullptr: accepted
    };
    // The long values bracket the largest 32-bit tick, 2147483647: 4473924.26 * 480 = 2147483644.8
    // is stored as 2147483644, while 4473924.27 * 480 = 2147483649.6 no longer fits and is
    // refused. Likewise 4.4999 * 480 = 2159.952 gives 2159. Text that is no number reads as 0, yet
    // "nan" is refused, and so is a stop of 2.00 before a start of 4.00.
    const Case cases[] = {
        {true, "", true, "", -1, -1, nullptr},
        {false, "1.5", false, "4.00", 720, 1920, nullptr},
        {false, "-0.001", true, "", 0, -1, nullptr},  // truncated toward zero
        {false, "words", false, "2", 0, 960, nullptr},
        {true, "", false, "4.4999", -1, 2159, nullptr},
        {false, "4473924.26", true, "", 2147483644, -1, nullptr},
        {false, "4.00", false, "2.00", 5, 6, "Invalid Stop Time"},
        {false, "-1", true, "", 5, 6, "Invalid Start Time"},
        {false, "1e12", true, "", 5, 6, "Invalid Start Time"},
        {false, "4473924.27", true, "", 5, 6, "Invalid Start Time"},
        {true, "", false, "1e12", 5, 6, "Invalid Stop Time"},
        {true, "", false, "-2", 5, 6, "Invalid Stop Time"},
        {false, "nan", true, "", 5, 6, "Invalid Start Time"},
    };
    for (const Case& c : cases) {
        // 5 and 6 come from no accepted row, so finding them afterwards shows that a refusal
        // stored nothing.
        frame->SetPlayTimes(5, 6);
        // Boxes left from an earlier row would make the script below press Cancel after an
        // accepted OK, and would upset the count of one box per refusal.
        vell::testing::ResetMessageBoxes();
        Answers({});
        onDialog[DIALOG_PLAY_TIMES] = [&c](HWND d) {
            // A click toggles the box, so it is clicked just when its state differs from the
            // wanted one. The row then holds whatever state the dialog opens in.
            if (c.beginning != Checked(d, PLAY_TIMES_BEGINNING))
                vell::testing::ClickDlgItem(d, PLAY_TIMES_BEGINNING);
            if (c.end != Checked(d, PLAY_TIMES_END)) vell::testing::ClickDlgItem(d, PLAY_TIMES_END);
            SetDlgItemText(d, PLAY_TIMES_START, c.start);
            SetDlgItemText(d, PLAY_TIMES_STOP, c.stop);
            vell::testing::ClickDlgItem(d, ID_OK);
            // A refused value keeps the dialog open for another try.
            if (!vell::testing::MessageBoxCalls().empty())
                vell::testing::ClickDlgItem(d, ID_CANCEL);
        };
        // The scripted dialog has opened and ended by the time this returns, so the stored times
        // can be read at once.
        Command(CMD_SET_PLAY_TIMES);
        EXPECT_EQ(frame->playStart, c.playStart) << c.start;
        EXPECT_EQ(frame->playStop, c.playStop) << c.stop;
        if (c.refusal) {
            ASSERT_EQ(Boxes().size(), 1u) << c.start << " " << c.stop;
            EXPECT_EQ(Boxes()[0].text, c.refusal);
            EXPECT_EQ(Boxes()[0].caption, "Error!");
            EXPECT_EQ(Boxes()[0].flags & MB_ICONEXCLAMATION, static_cast<UINT>(MB_ICONEXCLAMATION));
        } else {
            // The streamed text is evaluated just when the check fails, that is, when there is a
            // box, so index 0 is not read from an empty list.
            EXPECT_TRUE(Boxes().empty()) << Boxes()[0].text;
        }
    }
}

TEST_F(SetupDialogsTest, SetPlayTimesShowsTheExtentsAndItsBoxesSwitchTheirFields) {
    // At 480 ticks per beat, 960 must show as 2.00. The -1 checks the end box, and its field then
    // shows 0.00.
    frame->SetPlayTimes(960, -1);
    std::string start, stop;
    // Each flag starts as the opposite of what is expected below, so a dialog that never opened
    // fails the test instead of passing unnoticed.
    bool startEnabled = false, stopEnabled = true, stopAfterClick = false, startAfterClick = true;
    onDialog[DIALOG_PLAY_TIMES] = [&](HWND d) {
        EXPECT_FALSE(Checked(d, PLAY_TIMES_BEGINNING));
        EXPECT_TRUE(Checked(d, PLAY_TIMES_END));
        start = GetDlgItemString(d, PLAY_TIMES_START);
        stop = GetDlgItemString(d, PLAY_TIMES_STOP);
        startEnabled = IsWindowEnabled(GetDlgItem(d, PLAY_TIMES_START));
        stopEnabled = IsWindowEnabled(GetDlgItem(d, PLAY_TIMES_STOP));
        // The first click clears the end box and must enable the stop field; the second sets the
        // beginning box and must disable the start field.
        vell::testing::ClickDlgItem(d, PLAY_TIMES_END);
        vell::testing::ClickDlgItem(d, PLAY_TIMES_BEGINNING);
        stopAfterClick = IsWindowEnabled(GetDlgItem(d, PLAY_TIMES_STOP));
        startAfterClick = IsWindowEnabled(GetDlgItem(d, PLAY_TIMES_START));
        vell::testing::ClickDlgItem(d, ID_HELP);  // does nothing
        vell::testing::ClickDlgItem(d, ID_CANCEL);
    };
    Command(CMD_SET_PLAY_TIMES);
    EXPECT_EQ(start, "2.00");
    EXPECT_EQ(stop, "0.00");
    EXPECT_TRUE(startEnabled);
    EXPECT_FALSE(stopEnabled);
    EXPECT_TRUE(stopAfterClick);
    EXPECT_FALSE(startAfterClick);
    // The beginning box was checked when Cancel was pressed, so a dialog that stored its state
    // anyway would leave -1 here.
    EXPECT_EQ(frame->playStart, 960) << "Cancel changes nothing";
}

TEST_F(SetupDialogsTest, MidiSetupListsTheDevicesAndReopensOnlyAChangedOutput) {
    // A made-up id that no listed device can supply. The fixture's MIDI API setting of "none"
    // leaves the input list empty, so OK has no selection to store over it.
    app->settings.inputDeviceId = 3;
    std::vector<std::string> inputs, outputs;
    bool inputCapsEnabled = true;
    std::vector<std::string> caps;
    int output = 0;
    onDialog[DIALOG_MIDI_SETUP] = [&](HWND d) {
        inputs = ItemTexts(d, SETUP_INPUTS);
        outputs = ItemTexts(d, SETUP_OUTPUTS);
        inputCapsEnabled = IsWindowEnabled(GetDlgItem(d, SETUP_INPUT_CAPS));
        EXPECT_EQ(SendDlgItemMessage(d, SETUP_OUTPUTS, LB_GETCURSEL, 0, 0),
                  app->settings.outputDeviceId);
        // The variable output is captured by reference, so the second run picks another line
        // without a new script.
        vell::testing::ChooseDlgListItem(d, SETUP_OUTPUTS, output);
        // This opens the capabilities dialog from inside the setup dialog. Its own script, set
        // below, fills caps and closes it before the OK that follows.
        vell::testing::ClickDlgItem(d, SETUP_OUTPUT_CAPS);
        vell::testing::ClickDlgItem(d, ID_OK);
    };
    onDialog[DIALOG_OUTPUT_CAPS] = [&](HWND d) {
        caps.clear();
        // Relies on the control ids from name to notes being consecutive; the check for five
        // entries below catches a change in their number.
        for (int id = OUTPUT_CAPS_NAME; id <= OUTPUT_CAPS_NOTES; ++id)
            caps.push_back(GetDlgItemString(d, id));
        vell::testing::ClickDlgItem(d, ID_OK);
    };
    const HMIDIOUT before = frame->outputHandle;
    Command(CMD_MIDI_SETUP);
    EXPECT_TRUE(inputs.empty());
    EXPECT_FALSE(inputCapsEnabled) << "no input device";
    ASSERT_GE(outputs.size(), 1u);
    EXPECT_EQ(outputs[0], "Vellumtide capture");
    ASSERT_EQ(caps.size(), 5u);
    EXPECT_EQ(caps[0], "Vellumtide capture");
    // With a start position of 0, rfind can match just at the beginning, which makes this a prefix
    // test. The version number itself is left open.
    EXPECT_EQ(caps[1].rfind("Version ", 0), 0u) << caps[1];
    EXPECT_EQ(caps[2], "Hardware Port");
    EXPECT_EQ(caps[3], "-");
    EXPECT_EQ(caps[4], "-");
    EXPECT_EQ(app->settings.inputDeviceId, 3) << "nothing to choose: unchanged";
    EXPECT_EQ(frame->outputHandle, before) << "the device in use is not reopened";

    // The synthesizer, listed after the capture device, takes its place.
    ASSERT_GE(outputs.size(), 2u);
    EXPECT_EQ(outputs[1].rfind("Vellumtide Synth", 0), 0u) << outputs[1];
    output = 1;
    Command(CMD_MIDI_SETUP);
    EXPECT_EQ(app->settings.outputDeviceId, 1);
    EXPECT_NE(frame->outputHandle, before);
    EXPECT_EQ(caps[0], outputs[1]);
    EXPECT_EQ(caps[2], "Unknown") << "a synthesizer of its own kind";
    EXPECT_EQ(caps[3], "-");
}

// Needs no running program. Codes outside the table, such as 0 and 77, must yield a name too, not
// a null pointer.
TEST(DeviceTypes, TheTechnologyCodesHaveTheirNames) {
    const std::pair<int, const char*> cases[] = {
        {1, "Hardware Port"},  {2, "Unknown"},     {3, "Square Wave Synthesizer"},
        {4, "FM Synthesizer"}, {5, "MIDI Mapper"}, {0, "Unknown"},
        {77, "Unknown"}};
    // EXPECT_STREQ compares the characters; EXPECT_EQ would compare the two pointers.
    for (const auto& [code, name] : cases) EXPECT_STREQ(DeviceTypeName(code), name) << code;
}

TEST_F(SetupDialogsTest, TheMixerSetsTheChosenControllerPerChannelAndOkEndsIt) {
    Command(CMD_MIXER);
    ASSERT_NE(frame->mixer, nullptr);
    // The handle is kept by value, so it can still be compared and tested with IsWindow after the
    // dialog it belonged to has ended.
    const HWND mixer = frame->mixer->handle;
    ASSERT_NE(mixer, 0u);
    EXPECT_TRUE(IsWindowVisible(mixer));
    // Offset 2 in the labels and bars goes with values[2] in the controller rows. Labels are
    // padded to three characters, hence " 64" and "  0" below.
    EXPECT_EQ(GetDlgItemString(mixer, MIXER_FIRST_LABEL + 2), "127") << "Volume first";
    vell::testing::ChooseDlgListItem(mixer, MIXER_EFFECT, 1);  // Panning, 64 everywhere
    EXPECT_EQ(GetDlgItemString(mixer, MIXER_FIRST_LABEL + 2), " 64");
    const HWND bar = GetDlgItem(mixer, MIXER_FIRST_BAR + 2);
    // The bar runs opposite to the value: position = 127 - value, so 64 sits at 63. That is why
    // SB_TOP gives 127, SB_LINEDOWN lowers it to 126 and SB_BOTTOM gives 0.
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 63) << "the top is 127";

    vell::testing::ScrollBarAction(bar, SB_CTL, SB_TOP);
    EXPECT_EQ(GetDlgItemString(mixer, MIXER_FIRST_LABEL + 2), "127");
    EXPECT_EQ(frame->controllers[1].values[2], 127);
    vell::testing::ScrollBarAction(bar, SB_CTL, SB_LINEDOWN);
    EXPECT_EQ(frame->controllers[1].values[2], 126);
    vell::testing::ScrollBarAction(bar, SB_CTL, SB_BOTTOM);
    EXPECT_EQ(frame->controllers[1].values[2], 0);
    EXPECT_EQ(GetDlgItemString(mixer, MIXER_FIRST_LABEL + 2), "  0");
    EXPECT_EQ(frame->controllers[1].values[3], 64) << "the other channels stay";
    EXPECT_EQ(frame->controllers[0].values[2], 127) << "and the other rows";
    vell::testing::ScrollBarAction(GetDlgItem(mixer, MIXER_MAIN_VOLUME), SB_CTL, SB_BOTTOM);
    // The whole row is compared: channel 2 still at 0 from the step above, the other fifteen at
    // 64.
    std::array<std::uint8_t, 16> panning;
    panning.fill(64);
    panning[2] = 0;
    EXPECT_EQ(frame->controllers[1].values, panning) << "Main Volume changes nothing";

    // A second Mixer shows the same one; OK ends it, and the next is a new one on the rows.
    Command(CMD_MIXER);
    EXPECT_EQ(frame->mixer->handle, mixer);
    vell::testing::ClickDlgItem(mixer, ID_OK);
    vell::testing::RunUntilIdle();
    EXPECT_FALSE(IsWindow(mixer));
    Command(CMD_MIXER);
    ASSERT_NE(frame->mixer->handle, 0u);
    // The new dialog has to be switched to Panning again. The 0 it then shows comes from the
    // frame's controller rows, which outlive the window.
    vell::testing::ChooseDlgListItem(frame->mixer->handle, MIXER_EFFECT, 1);
    EXPECT_EQ(GetDlgItemString(frame->mixer->handle, MIXER_FIRST_LABEL + 2), "  0");
}

TEST_F(SetupDialogsTest, PreferencesCheckTheDirectoryAndAChosenFontStaysWhateverTheEnd) {
    std::filesystem::create_directories(root + "/music");
    // Sets the two switches to known, opposite values, so that one click on each must turn the
    // first off and the second on.
    app->settings.showToolBar = 1;
    app->settings.raisePianoRoll = 0;
    std::vector<bool> shown;
    onDialog[DIALOG_PREFERENCES] = [&](HWND d) {
        shown.clear();
        for (int id = PREFS_TOOLBAR; id <= PREFS_SCORE_STYLE; ++id) shown.push_back(Checked(d, id));
        EXPECT_EQ(GetDlgItemString(d, PREFS_MIDI_DIR), app->settings.midiDir);
        SetDlgItemText(d, PREFS_MIDI_DIR, (root + "/nowhere").c_str());
        // Both switches are clicked before the refused OK and not touched again, so the final
        // settings also show that a refusal keeps what the user changed in the dialog.
        vell::testing::ClickDlgItem(d, PREFS_TOOLBAR);
        vell::testing::ClickDlgItem(d, PREFS_RAISE_PIANO_ROLL);
        vell::testing::ClickDlgItem(d, ID_OK);  // refused: the dialog stays
        SetDlgItemText(d, PREFS_MIDI_DIR, (root + "/music").c_str());
        vell::testing::ClickDlgItem(d, ID_OK);
    };
    Command(CMD_PREFERENCES);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Directory " + root + "/nowhere does not exist");
    EXPECT_EQ(Boxes()[0].caption, "Invalid Directory");
    // 732 toolbar, 733 save settings, 734 backups, 735 clefs, 736 and 737 raise, 738 style.
    EXPECT_EQ(shown, (std::vector<bool>{true, true, true, false, true, false, true}));
    EXPECT_EQ(app->settings.midiDir, root + "/music");
    EXPECT_EQ(app->settings.showToolBar, 0);
    EXPECT_EQ(app->settings.raisePianoRoll, 1);
    EXPECT_FALSE(frame->toolbarVisible);

    // A font chosen, then Cancel: the switches stay, the font is taken and made.
    int asked = 0;
    // Stands in for the font chooser; returning true means the user accepted the font. It counts
    // its calls in a local variable.
    vell::testing::SetFontDialogHook([&](LOGFONT& font) {
        ++asked;
        font.lfHeight = -17;
        std::strcpy(font.lfFaceName, "Liberation Serif");
        return true;
    });
    onDialog[DIALOG_PREFERENCES] = [](HWND d) {
        // Would turn the setting from 1 to 0 if Cancel stored it. The font is chosen in the same
        // run to show that it does not wait for OK.
        vell::testing::ClickDlgItem(d, PREFS_RAISE_PIANO_ROLL);
        vell::testing::ClickDlgItem(d, PREFS_EVENT_LIST_FONT);
        vell::testing::ClickDlgItem(d, ID_CANCEL);
    };
    const HFONT before = app->eventListFont;
    Command(CMD_PREFERENCES);
    // The fixture's TearDown does not clear this hook, and the lambda refers to a local of this
    // test, so it must be removed here.
    vell::testing::SetFontDialogHook(nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(app->settings.raisePianoRoll, 1) << "Cancel keeps the switches";
    EXPECT_FALSE(app->settings.eventListFont.isDefault);
    EXPECT_EQ(app->settings.eventListFont.font.lfHeight, -17);
    EXPECT_STREQ(app->settings.eventListFont.font.lfFaceName, "Liberation Serif");
    EXPECT_TRUE(app->settings.trackListFont.isDefault) << "the other font is left alone";
    EXPECT_NE(app->eventListFont, before);
    LOGFONT made{};
    // Asks the font object itself, since the setting could hold -17 while the handle still stood
    // for a font of another height.
    ASSERT_NE(GetObject(app->eventListFont, sizeof made, &made), 0);
    EXPECT_EQ(made.lfHeight, -17);
}

TEST_F(SetupDialogsTest, AboutShowsTheProgramTheHeapAndTheStack) {
    std::string heap, stack, caption;
    onDialog[DIALOG_ABOUT] = [&](HWND d) {
        caption = WindowText(d);
        heap = GetDlgItemString(d, ABOUT_HEAP);
        stack = GetDlgItemString(d, ABOUT_STACK);
        vell::testing::ClickDlgItem(d, ID_OK);
    };
    Command(CMD_ABOUT);
    EXPECT_EQ(caption, "About Vellumtide Sequencer");
    EXPECT_TRUE(heap.ends_with(" bytes")) << heap;
    // What the allocator reports it holds free (nothing under a sanitizer's allocator).
    EXPECT_EQ(heap, std::to_string(LocalCompact(0)) + " bytes");
    // Nine characters with a colon at index 4 means four on either side. The values differ from
    // run to run, so just the shape is checked.
    ASSERT_EQ(stack.size(), 9u) << stack;
    EXPECT_EQ(stack[4], ':');
}

// A fragment as another program may place it, through the clipboard of a window of its own.
class ForeignClipboard {
public:
    ForeignClipboard() {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "ForeignClipboardOwner";
        RegisterClass(&wc);
        window_ = CreateWindow("ForeignClipboardOwner", "", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, 0, 0,
                               0, nullptr);
    }
    ~ForeignClipboard() { DestroyWindow(window_); }
    // Places the bytes unchecked, under the format name the sequencer uses, so malformed fragments
    // reach its reader. A failed ASSERT leaves just this method, not the calling test.
    void Put(const std::string& bytes) {
        ASSERT_TRUE(OpenClipboard(window_));
        // Emptying the clipboard after opening it for window_ makes that window the owner, so the
        // data does not come from the sequencer's own frame.
        EmptyClipboard();
        const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        // Registering the same name gives the same format id throughout the system. On success the
        // clipboard owns the block, so it is not freed here.
        SetClipboardData(RegisterClipboardFormat(FRAGMENT_FORMAT_NAME), block);
        CloseClipboard();
        vell::testing::RunUntilIdle();
    }

private:
    HWND window_ = 0;
};

// Low byte first, unlike the fixture's Be16 for MIDI files: 480, which is 0x01E0, becomes E0 01.
// Values above 0xFFFF do not fit.
std::string Word(unsigned v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
std::string Long(std::uint32_t v) {
    return Word(v & 0xFFFF) + Word(v >> 16);
}
// Eleven bytes: four of time, then status, pitch and velocity 64, then four of duration, fixed at
// 96 ticks. A fragment puts two words before its records, the division and the record count.
std::string NoteRecord(std::uint32_t time, int pitch) {
    return Long(time) + std::string{'\x90', static_cast<char>(pitch), '\x40'} + Long(96);
}

TEST_F(SetupDialogsTest, AnotherProgramsFragmentEnablesPasteAndIsCheckedBeforeItIsUsed) {
    ForeignClipboard other;
    // Holds because the fixture empties the clipboard before the program starts.
    EXPECT_TRUE(Disabled(COND_NO_FRAGMENT));
    other.Put(Word(96) + Word(1) + NoteRecord(0, 60));
    EXPECT_FALSE(Disabled(COND_NO_FRAGMENT)) << "a fragment from elsewhere can be pasted";

    struct Case {
        const char* what;
        std::string bytes;
        bool pastes;
    };
    // The bad rows each break a different bound: a count beyond the data (4 + 11 + 5 = 20 bytes),
    // a text length with three bytes behind it, a second record cut to 6 of its 11 bytes, and a
    // missing count. The accepted rows come last, because the checks after the loop look for their
    // tracks at the end of the list.
    const Case cases[] = {
        {"65535 records claimed in 20 bytes", Word(96) + Word(0xFFFF) + NoteRecord(0, 60) + "xxxxx",
         false},
        {"a meta record of length 0xFFFFFFFF",
         Word(96) + Word(1) + Long(0) + std::string{'\xFF', '\x01'} + Long(0xFFFFFFFF) + "abc",
         false},
        {"a record cut short",
         Word(96) + Word(2) + NoteRecord(0, 60) + NoteRecord(5, 62).substr(0, 6), false},
        {"a header alone", Word(96), false},
        {"division 0, taken as it stands", Word(0) + Word(1) + NoteRecord(7, 61), true},
        {"from a song at 96", Word(96) + Word(2) + NoteRecord(0, 60) + NoteRecord(48, 62), true},
    };
    for (const Case& c : cases) {
        vell::testing::ResetMessageBoxes();
        Answers({});
        other.Put(c.bytes);
        // Counted anew for each row, since accepted fragments add a track that stays for the rows
        // after it.
        const int before = ThePiece().TrackCount();
        Select(0);
        Command(CMD_PASTE);
        EXPECT_EQ(ThePiece().TrackCount(), before + (c.pastes ? 1 : 0)) << c.what;
        if (!c.pastes) {
            ASSERT_EQ(Boxes().size(), 1u) << c.what;
            EXPECT_EQ(Boxes()[0].text, "Unable to read clipboard data") << c.what;
            EXPECT_EQ(Boxes()[0].caption, "Error!");
        } else {
            EXPECT_TRUE(Boxes().empty()) << c.what;
        }
    }
    const auto& tracks = ThePiece().tracks;
    // With division 0 there is no ratio to scale by, so time 7 and duration 96 come through
    // unchanged. The next track is scaled by 480 / 96 = 5, which takes 48 to 240 and 96 to 480.
    EXPECT_EQ(Events(tracks[tracks.size() - 2]), std::vector<std::string>{"7 90 61 64 96"});
    EXPECT_EQ(Events(tracks.back()),
              (std::vector<std::string>{"0 90 60 64 480", "240 90 62 64 480"}))
        << "rescaled from 96 to 480";
}

}  // namespace
