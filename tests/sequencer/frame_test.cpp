// Start-up, settings, menus, command greying and keys of the sequencer's frame.
#include "sequencer/command_tables.h"
#include "sequencer/patch_map.h"
#include "sequencer/sequencer_settings.h"
#include "sequencer/sequencer_toolbar.h"
#include "sequencer_fixture.h"

using namespace seq_test;

namespace {

// Reads the settings file from disk as it is at the moment of the call, so a test can look at it
// both while the program runs and after it has shut down.
std::string Ini(const std::string& root) {
    return ReadFile(root + "/home/VELL.INI");
}

// The items of a menu, popup by popup: "&File: 1010 1002 - 1003 ..." ("-" a separator).
std::vector<std::string> MenuOutline(HMENU menu) {
    std::vector<std::string> out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        // Titles and separators are copied into strings here, so the outline stays valid after the
        // caller destroys the menu. A title longer than 63 characters would be cut.
        char title[64] = {};
        GetMenuString(menu, static_cast<UINT>(i), title, sizeof title, MF_BYPOSITION);
        std::string line = std::string(title) + ":";
        const HMENU popup = GetSubMenu(menu, i);
        for (int j = 0; j < GetMenuItemCount(popup); ++j) {
            const UINT id = GetMenuItemID(popup, j);
            // An id of 0 is taken for a separator, so a real item with id 0 would show up as "-"
            // in the outline.
            line += " " + (id == 0 ? std::string("-") : std::to_string(id));
        }
        out.push_back(line);
    }
    return out;
}

}  // namespace

TEST_F(SequencerTest, WithoutASettingsFileEveryDefaultIsTakenAndWrittenAtOnce) {
    Start();
    const SequencerSettings& s = app->settings;
    EXPECT_EQ(s.midiDir, root);
    EXPECT_EQ(s.seqDir, root);
    EXPECT_EQ(s.editorExe, "velledit");
    // With no file at all both devices default to 0. A file that exists but lacks the device keys
    // gives 1 instead, as the next test shows.
    EXPECT_EQ(s.inputDeviceId, 0);
    EXPECT_EQ(s.outputDeviceId, 0);
    EXPECT_EQ(s.showToolBar, 0);
    EXPECT_EQ(s.saveSettings, 1);
    EXPECT_EQ(s.makeBackups, 1);
    EXPECT_EQ(s.raiseEvtList, 1);
    EXPECT_EQ(s.raisePianoRoll, 0);
    EXPECT_EQ(s.pianoRollStyle, 1);
    // The shipped sets name programs and drums out of the box.
    EXPECT_EQ(s.patchMap[0], "General MIDI");
    EXPECT_EQ(s.patchMap[9], "General MIDI Percussion");
    EXPECT_STREQ(ThePatchMap().NameOf(0, 0), "Acoustic Grand Piano");
    EXPECT_STREQ(ThePatchMap().NameOf(9, 38), "Acoustic Snare");
    EXPECT_TRUE(ThePatchMap().IsPercussion(9));
    // The file is read while the program is still running, so these lines must have been written
    // during start-up and not at shutdown.
    const std::string ini = Ini(root);
    // The two directory keys are searched without a value because theirs depends on the test's
    // root. The searches are plain substring matches and do not check which section a key stands
    // in.
    for (const char* line :
         {"[Seq Defaults]", "MidiDir=", "SeqDir=", "InputDevice=0", "OutputDevice=0",
          "PatchMap9=General MIDI Percussion", "PatchMap15=General MIDI", "TrackListFont=Default",
          "EventListFont=Default", "MakeBackups=1"})
        EXPECT_NE(ini.find(line), std::string::npos) << line;
    EXPECT_EQ(ini.find("EditorExe"), std::string::npos) << "never written";
}

TEST_F(SequencerTest, AFileWithoutTheDeviceKeysGivesDeviceOneAndSeqDirIsReadFromCommonDefaults) {
    // SeqDir stands in both sections with different values, so the result shows which one wins.
    // The two font lines carry the same 13 numbers and differ only in the ':' and face name at the
    // end.
    WriteFile(root + "/home/VELL.INI",
              "[Common Defaults]\nSeqDir=" + root +
                  "/shared\nEditorExe=my-editor\n"
                  "[Seq Defaults]\nSeqDir=/ignored\nShowToolBar=1\nPatchMap3=Drums\n"
                  "EventListFont=-12 0 0 0 700 1 0 0 0 1 2 1 34 :Liberation Sans\n"
                  "TrackListFont=-12 0 0 0 700 1 0 0 0 1 2 1 34\n");
    std::filesystem::create_directories(root + "/shared");
    Start();
    const SequencerSettings& s = app->settings;
    EXPECT_EQ(s.inputDeviceId, 1);
    EXPECT_EQ(s.outputDeviceId, 1);
    EXPECT_EQ(s.seqDir, root + "/shared");
    // This flag records that the directory came from the common section.
    EXPECT_TRUE(s.seqDirShared);
    EXPECT_EQ(s.editorExe, "my-editor");
    EXPECT_EQ(s.showToolBar, 1);
    EXPECT_EQ(s.patchMap[3], "Drums");
    EXPECT_EQ(s.patchMap[0], "General MIDI") << "a channel without a key keeps the shipped set";
    EXPECT_FALSE(s.eventListFont.isDefault);
    // The weight is the fifth number of the line, here 700.
    EXPECT_EQ(s.eventListFont.font.lfWeight, 700);
    EXPECT_STREQ(s.eventListFont.font.lfFaceName, "Liberation Sans");
    EXPECT_TRUE(s.trackListFont.isDefault) << "numbers without a ':' leave the default font";

    // Shutting down writes the settings back, so what follows checks the saved file against the
    // values that were read.
    app->ShutDown();
    const std::string ini = Ini(root);
    EXPECT_NE(ini.find("EventListFont=-12 0 0 0 700 1 0 0 0 1 2 1 34 :Liberation Sans"),
              std::string::npos);
    // The malformed line is not kept: the font in use was the default, and that is what gets
    // saved.
    EXPECT_NE(ini.find("TrackListFont=Default"), std::string::npos);
    // SeqDir goes to the sequencer's own section; the shared one keeps its value.
    EXPECT_NE(ini.find("SeqDir=" + root + "/shared\nEditorExe=my-editor"), std::string::npos);
    // Matching the section name and key as one string shows that /ignored was replaced in place,
    // with SeqDir still the first key of its section.
    EXPECT_NE(ini.find("[Seq Defaults]\nSeqDir=" + root + "/shared"), std::string::npos);
}

// A line needs thirteen numbers, then ':' and the face name. The name may be missing after the
// ':', but a line with too few numbers, a non-number among them or no ':' is refused.
TEST(SequencerSettings, FontLinesParseOnlyWhenWholeAndRoundTrip) {
    struct Case {
        const char* line;
        bool parses;
    };
    const Case cases[] = {
        {"-10 0 0 0 400 0 0 0 0 0 0 0 32 :MS Sans Serif", true},
        {"1 2 3 4 5 6 7 8 9 10 11 12 13 :", true},
        {"1 2 3 4 5 6 7 8 9 10 11 12 13", false},
        {"1 2 3 :Face", false},
        {"1 2 3 4 5 6 7 8 9 10 11 12 x :Face", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // The font starts out filled with the default, so a number the parser failed to store
        // would show as a difference when the line is built again.
        LOGFONT font = DefaultEventListFont();
        EXPECT_EQ(ParseFontLine(c.line, &font), c.parses) << c.line;
        if (c.parses) {
            EXPECT_EQ(FontLine(font), c.line);
        }
    }
    LOGFONT font{};
    // A face name of 60 characters is cut to LF_FACESIZE - 1, which leaves room for the
    // terminating zero in the fixed array.
    ASSERT_TRUE(ParseFontLine("1 2 3 4 5 6 7 8 9 10 11 12 13 :" + std::string(60, 'F'), &font));
    EXPECT_EQ(std::string(font.lfFaceName), std::string(LF_FACESIZE - 1, 'F'));
}

// The ramp has two halves. Red climbs in steps of 31 while blue stays at 255, from 0 to 7 * 31 =
// 217; from index 8 red stays at 255 and blue falls in steps of 32, from 255 to 255 - 7 * 32 = 31.
TEST(SequencerSettings, TheColourRampRunsFromBlueThroughMagentaToRed) {
    const auto ramp = BuildColourRamp();
    const int reds[16] = {0,   31,  62,  93,  124, 155, 186, 217,
                          255, 255, 255, 255, 255, 255, 255, 255};
    const int blues[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                           255, 223, 191, 159, 127, 95,  63,  31};
    for (int i = 0; i < 16; ++i) {
        // A colour holds red in its low byte, green in the next and blue in the third. Index 8 is
        // full magenta, with red and blue both 255.
        EXPECT_EQ(ramp[i] & 0xFF, static_cast<DWORD>(reds[i])) << i;
        EXPECT_EQ((ramp[i] >> 8) & 0xFF, 0u) << i;
        EXPECT_EQ((ramp[i] >> 16) & 0xFF, static_cast<DWORD>(blues[i])) << i;
    }
}

// Compares whole outlines, so an item added, moved or dropped in any of the four menus fails here,
// as does a changed popup title. The shared popups are written once and reused, which also pins
// that they are the same in each menu that has them.
TEST_F(SequencerTest, TheMenusHoldEveryItemInTheirOrder) {
    Start();
    const std::string file = "&File: 1010 1002 - 1003 1004 1005 - 1001 1008 1009 - 1006";
    const std::string track =
        "&Track: 1215 - 1201 1202 - 1203 1204 - 1205 1206 - 1207 1208 1209 - 1210 1211 1212 - "
        "1213 1214";
    const std::string event = "E&vent: 1601 - 1602 1603 1604 1605 1606 1607 1608 1609";
    const std::string patterns = "&Patterns: 1800 1801 1805 - 1802 1803 - 1804 1806";
    const std::string midi = "&Midi: 1301 1306 1307 1302 - 1308 1309 - 1310 - 1303 1304 - 1305";
    const std::string tools = "T&ools: 1401 1402 1403 - 1404";
    const std::string window = "&Window: 1502 1501 1503";
    const std::string help = "&Help: 1007";
    // The Edit popups of the three larger menus begin alike; 201 and 202 add their own items after
    // this common head.
    const std::string editHead = "&Edit: 1101 - 1103 1104 1105 1102";
    // Loads a fresh copy of the menu and destroys it before returning, which is possible because
    // the outline holds strings only.
    const auto outline = [](int id) {
        const HMENU menu = LoadMenu(GetModuleHandle(nullptr), MAKEINTRESOURCE(id));
        auto result = MenuOutline(menu);
        DestroyMenu(menu);
        return result;
    };
    // The frame's own menu has no Edit, Track or Window popup; 200 adds those three, and 201 and
    // 202 add Event as well.
    EXPECT_EQ(outline(1000), (std::vector<std::string>{file, patterns, midi, tools, help}));
    EXPECT_EQ(outline(200), (std::vector<std::string>{file, editHead, track, patterns, midi, tools,
                                                      window, help}));
    EXPECT_EQ(outline(201), (std::vector<std::string>{file, editHead + " - 1112", track, event,
                                                      patterns, midi, tools, window, help}));
    EXPECT_EQ(outline(202),
              (std::vector<std::string>{file, editHead + " - 1107 1108 1109 1110 - 1111 1112",
                                        track, event, patterns, midi, tools, window, help}));
    // Outlines hold ids and not item texts, so a few texts are checked by command. Item 1307 is
    // worded alike in both menus but has its mnemonic on a different letter: M here, E in menu
    // 202.
    const HMENU frameMenu = LoadMenu(GetModuleHandle(nullptr), MAKEINTRESOURCE(1000));
    char text[64] = {};
    GetMenuString(frameMenu, 1307, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "Edit Patch &Map...");
    DestroyMenu(frameMenu);
    const HMENU full = LoadMenu(GetModuleHandle(nullptr), MAKEINTRESOURCE(202));
    GetMenuString(full, 1307, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&Edit Patch Map...");
    GetMenuString(full, 1104, text, sizeof text, MF_BYCOMMAND);
    // The part after the tab is the key shown at the right of the item. It is text only; the key
    // itself is tested further down.
    EXPECT_STREQ(text, "&Copy\tCtrl+C");
    DestroyMenu(full);
}

TEST_F(SequencerTest, AtStartOnlyWhatNeedsNoPieceIsOffered) {
    Start();
    EXPECT_EQ(vell::testing::MenuBarText(frame->handle), "&File|&Patterns|&Midi|T&ools|&Help");
    // The comparison is for equality, so one more condition set at start fails as surely as a
    // missing one.
    EXPECT_EQ(frame->disabledConditions,
              COND_NO_PIECE | COND_NOTHING_TO_UNDO | COND_NO_FRAGMENT | COND_NOT_PLAYING);
    for (UINT greyed : {CMD_RECORD, CMD_PLAY, CMD_STOP, CMD_CLOSE, CMD_SAVE, CMD_SAVE_AS,
                        CMD_NOTATE, CMD_GENERATE_CSOUND, CMD_SET_PLAY_TIMES})
        EXPECT_TRUE(Greyed(greyed)) << greyed;
    for (UINT offered : {CMD_NEW, CMD_OPEN, CMD_EXIT, CMD_MIDI_SETUP, CMD_PREFERENCES,
                         CMD_LOAD_PATTERNS, CMD_NOTATION_EDITOR})
        EXPECT_FALSE(Greyed(offered)) << offered;
    // Without a piece the title stands alone; an open piece adds its name in brackets.
    EXPECT_EQ(WindowText(frame->handle), SEQUENCER_TITLE);
    char className[32] = {};
    GetClassName(frame->handle, className, sizeof className);
    EXPECT_STREQ(className, "SeqMDIFrame");
}

TEST_F(SequencerTest, TheTablesOfTheViewsDifferFromTheFramesInTheirTrackItemsOnly) {
    // Looks a command up in a table that ends with an entry whose command is 0. A command that is
    // missing gives -1, which no row expects, so a dropped entry cannot pass as one without
    // conditions.
    const auto bits = [](const CommandEnableEntry* table, DWORD command) {
        for (; table->command; ++table)
            if (table->command == command) return static_cast<int>(table->conditions);
        return -1;
    };
    struct Row {
        DWORD command;
        int frame, pianoRoll, eventList;
    };
    // The tables differ in the first four rows, 1201 to 1204, and agree in the others. The two
    // views mirror each other in 1201 and 1202: what is 1 in one is 48 in the other.
    const Row rows[] = {{1201, 5, 1, 48},   {1202, 5, 48, 1}, {1203, 5, 1, 1},    {1204, 5, 1, 1},
                        {1205, 5, 5, 5},    {1101, 3, 3, 3},  {1107, 48, 48, 48}, {1105, 9, 9, 9},
                        {1009, 17, 17, 17}, {1403, 1, 1, 1},  {1213, 1, 1, 1}};
    for (const Row& r : rows) {
        EXPECT_EQ(bits(FRAME_COMMAND_TABLE, r.command), r.frame) << r.command;
        EXPECT_EQ(bits(PIANO_ROLL_COMMAND_TABLE, r.command), r.pianoRoll) << r.command;
        EXPECT_EQ(bits(EVENT_LIST_COMMAND_TABLE, r.command), r.eventList) << r.command;
    }
    int entries = 0;
    for (const CommandEnableEntry* e = FRAME_COMMAND_TABLE; e->command; ++e) ++entries;
    // The closing entry is not counted. Adding a command to the frame's table means changing this
    // number.
    EXPECT_EQ(entries, 56);
}

TEST_F(SequencerTest, TheFileNamedOnTheCommandLineOpensEvenAfterTheProgramChangesDirectory) {
    std::filesystem::create_directories(root + "/songs");
    std::filesystem::create_directories(root + "/elsewhere");
    // Format 1 with two tracks at division 96. The second track has no name event, so it is listed
    // as "Un-named".
    WriteFile(root + "/songs/two.mid", Header(1, 2, 96) + Chunk(NameEvent("Melody")) + Chunk(""));
    WriteFile(root + "/home/VELL.INI", "[Seq Defaults]\nMidiDir=" + root + "/elsewhere\n");
    // The path is relative to the directory at start, while MidiDir names another one. It has to
    // be resolved before the program moves there, or the file would be looked for under
    // /elsewhere.
    Start("songs/two.mid");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Track 0:   Melody", "Track 1:   Un-named"}));
    EXPECT_EQ(ThePiece().fileName, root + "/songs/two.mid");
    EXPECT_EQ(WindowText(frame->handle),
              std::string(SEQUENCER_TITLE) + " - [" + root + "/songs/two.mid]");
    EXPECT_FALSE(Disabled(COND_NO_PIECE));
}

TEST_F(SequencerTest, KeysReachTheirCommandsAndCtrlSSaves) {
    Start();
    // The answer for the file dialog is queued before the key is pressed, because the dialog opens
    // and is answered while the key is being handled.
    fileAnswers.push_back(root + "/keys.mid");
    // The last argument is the control character that goes with the key: N is the 14th letter, so
    // 0x0E, and S the 19th, so 0x13.
    PressKey('N', true, "\x0e");
    ASSERT_NE(frame->trackList, nullptr) << "Ctrl+N made a piece";
    PressKey('S', true, "\x13");
    ASSERT_EQ(fileDialogs.size(), 1u) << "Ctrl+S saves an untitled piece through Save as";
    EXPECT_TRUE(fileDialogs[0].save);
    EXPECT_TRUE(Exists(root + "/keys.mid"));
    // Delete is greyed without a selection, so the key does nothing.
    PressKey(VK_DELETE);
    EXPECT_TRUE(Boxes().empty());
    Select(0);
    // With a track selected the key now reaches the command, which asks first. Cancel is queued as
    // the answer to that question.
    Answers({IDCANCEL});
    PressKey(VK_DELETE);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Delete Track 0? (Deleting a track cannot be undone)");
}

TEST_F(SequencerTest, TheToolbarFollowsShowToolBarAndItsButtonsGreyWithTheMenu) {
    WriteFile(root + "/home/VELL.INI", "[Seq Defaults]\nShowToolBar=1\n");
    Start();
    ASSERT_NE(frame->sequencerToolbar, nullptr);
    EXPECT_EQ(frame->sequencerToolbar->Height(), 46);
    EXPECT_TRUE(IsWindowVisible(frame->sequencerToolbar->handle));
    // Looks the button up by its command and asks the window itself, so the test sees the real
    // state and not the frame's condition bits.
    const auto enabled = [&](WORD command) {
        return IsWindowEnabled(frame->sequencerToolbar->Button(command)->handle) != 0;
    };
    EXPECT_FALSE(enabled(CMD_PLAY));
    EXPECT_TRUE(enabled(CMD_NEW));
    Command(CMD_NEW);
    // Making a piece is enough to enable Play. Stop stays grey because nothing is playing, and the
    // commands in the loop below because nothing is selected.
    EXPECT_TRUE(enabled(CMD_PLAY));
    EXPECT_FALSE(enabled(CMD_STOP));
    for (WORD needsSelection : {CMD_DELETE, CMD_CUT, CMD_COPY, CMD_EVENT_LIST, CMD_PIANO_ROLL})
        EXPECT_FALSE(enabled(needsSelection)) << needsSelection;
    EXPECT_FALSE(enabled(CMD_PASTE)) << "nothing on the clipboard";
    app->settings.showToolBar = 0;
    // Changing the setting alone does nothing visible; this call applies it. The toolbar object is
    // used again afterwards, so it must still exist once hidden.
    frame->ApplyPreferences(false, false);
    EXPECT_FALSE(IsWindowVisible(frame->sequencerToolbar->handle));
}
