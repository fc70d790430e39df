// The patch set dialogs as the user runs them: the list with New, Edit and Delete writing
// SeqDir at once, one set's names, the patch map, and the initial patches chosen by name.
#include "sequencer/patch_dialogs.h"

#include <unistd.h>

#include "sequencer/patch_map.h"
#include "tests/sequencer/sequencer_fixture.h"

using namespace seq_test;

namespace {

// Each test registers what the user does in a dialog under that dialog's id in onDialog, then
// sends the command that opens it. Handlers for dialogs opened from within another must be
// registered before that command as well.
class PatchDialogsTest : public SequencerTest {
protected:
    void SetUp() override {
        SequencerTest::SetUp();
        std::filesystem::create_directories(root + "/seq");
    }
    // Starts with SeqDir holding `files` (name, text).
    void StartWith(const std::vector<std::pair<std::string, std::string>>& files) {
        // The set files and the INI are written before Start, so the program finds them when it
        // comes up.
        for (const auto& [name, text] : files) WriteFile(root + "/seq/" + name, text);
        WriteFile(root + "/home/VELL.INI",
                  "[Common Defaults]\nSeqDir=" + root + "/seq\n[Seq Defaults]\nOutputDevice=0\n");
        Start();
    }
    PatchSet* SetNamed(const std::string& name) { return frame->patchSets.Find(name); }
    // Directory iteration has no fixed order, so the names are sorted to let tests compare against
    // a fixed list.
    std::vector<std::string> SeqDirFiles() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root + "/seq"))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // In the list dialog: `act` on the line of the set named `name`, then OK.
    void InTheList(const std::string& name, int button) {
        // The handler stays in onDialog after this function returns, so it takes name and button
        // by copy; a reference to either would dangle.
        onDialog[DIALOG_PATCH_SET_LIST] = [this, name, button](HWND d) {
            const auto lines = ItemTexts(d, PATCH_SET_LIST);
            const auto at = std::find(lines.begin(), lines.end(), name);
            // A name that matches no line leaves the selection alone. The New tests pass an empty
            // name for this, as New needs no line.
            if (at != lines.end())
                vell::testing::ChooseDlgListItem(d, PATCH_SET_LIST, int(at - lines.begin()));
            vell::testing::ClickDlgItem(d, button);
            // Read after the button has done its work and before OK closes the list, so tests see
            // the lines as the button left them.
            listShown = ItemTexts(d, PATCH_SET_LIST);
            vell::testing::ClickDlgItem(d, ID_OK);
        };
        Command(CMD_EDIT_PATCH_SETS);
    }
    std::vector<std::string> listShown;
};

// 90 characters in all. The tests put a neighbour at its first 63, so a name cut to that length
// would hit the wrong file and be noticed.
const std::string kLongName = std::string(86, 'p') + ".pat";

TEST_F(PatchDialogsTest, NewEditAndDeleteWriteTheSetsFileInSeqDirAtOnce) {
    StartWith({{kLongName, "#!VELL_SEQ_PATCH_SET\nLong\n0\n1\tOne\n"},
               {kLongName.substr(0, 63), "a neighbour"}});
    // New: the set's dialog names it and one number, then its own pset file holds it.
    onDialog[DIALOG_PATCH_SET] = [](HWND d) {
        EXPECT_EQ(GetDlgItemString(d, PATCH_SET_NAME), "New Patch Set");
        const auto lines = ItemTexts(d, PATCH_SET_NUMBERS);
        ASSERT_EQ(lines.size(), 128u);
        EXPECT_EQ(lines[5], "5:\t===");
        SetDlgItemText(d, PATCH_SET_NAME, "Strings");
        vell::testing::ClickDlgItem(d, PATCH_SET_PERCUSSION);
        vell::testing::ChooseDlgListItem(d, PATCH_SET_NUMBERS, 5, true);  // a double click edits
        EXPECT_EQ(ItemTexts(d, PATCH_SET_NUMBERS)[5], "5:\tViolin");
        EXPECT_EQ(SendDlgItemMessage(d, PATCH_SET_NUMBERS, LB_GETCURSEL, 0, 0), 5)
            << "the line stays selected across the refill";
        // Number 6 is given an empty name through Edit and then cleared, so the file checked below
        // must hold a line for 5 and none for 6.
        vell::testing::ChooseDlgListItem(d, PATCH_SET_NUMBERS, 6);
        vell::testing::ClickDlgItem(d, PATCH_SET_EDIT);
        vell::testing::ClickDlgItem(d, PATCH_SET_CLEAR);  // 6's empty name goes again
        vell::testing::ClickDlgItem(d, ID_OK);
    };
    onDialog[DIALOG_PATCH_NAME] = [](HWND d) {
        EXPECT_EQ(GetDlgItemString(d, PATCH_NAME_SET), "Strings") << "taken before Edit";
        // One handler serves both edits: the double click arrives with number 5 and gets Violin,
        // the Edit button with 6 and gets an empty name.
        const int number = std::stoi(GetDlgItemString(d, PATCH_NAME_NUMBER));
        SetDlgItemText(d, PATCH_NAME_EDIT, number == 5 ? "Violin" : "");
        vell::testing::ClickDlgItem(d, ID_OK);
    };
    InTheList("", PATCH_SET_LIST_NEW);
    PatchSet* strings = SetNamed("Strings");
    ASSERT_NE(strings, nullptr);
    // A new set joins at the end of the list, and its line carries the name typed in the set's
    // dialog, not the New Patch Set it began with.
    EXPECT_EQ(listShown.back(), "Strings");
    EXPECT_EQ(strings->fileName.rfind("pset", 0), 0u);
    EXPECT_EQ(ReadFile(root + "/seq/" + strings->fileName),
              "#!VELL_SEQ_PATCH_SET\r\nStrings\r\n1\r\n5\tViolin\r\n");

    // Edit of the set with the long file name rewrites that very file.
    onDialog[DIALOG_PATCH_SET] = [](HWND d) {
        // Clearing number 1 takes away the set's one name, so the rewritten file ends after the 0
        // of its third line. The line ends change from LF to CR LF on the way.
        vell::testing::ChooseDlgListItem(d, PATCH_SET_NUMBERS, 1);
        vell::testing::ClickDlgItem(d, PATCH_SET_CLEAR);
        vell::testing::ClickDlgItem(d, ID_HELP);  // Help closes too
    };
    InTheList("Long", PATCH_SET_LIST_EDIT);
    EXPECT_EQ(ReadFile(root + "/seq/" + kLongName), "#!VELL_SEQ_PATCH_SET\r\nLong\r\n0\r\n");

    // Delete asks, No keeps it; Yes removes that file and the set, and clears it from the map.
    AssignChannel(3, SetNamed("Long"));
    // The answers are used in turn: the first Delete gets No, so the set is still found, and the
    // second gets Yes.
    Answers({IDNO, IDYES});
    InTheList("Long", PATCH_SET_LIST_DELETE);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Delete Long?");
    EXPECT_EQ(Boxes()[0].caption, "Delete Patch Set?");
    EXPECT_NE(SetNamed("Long"), nullptr);
    InTheList("Long", PATCH_SET_LIST_DELETE);
    EXPECT_EQ(SetNamed("Long"), nullptr);
    // The map refers to sets by pointer, so channel 3 must be emptied when its set is deleted or
    // it would point at freed memory.
    EXPECT_EQ(SetOfChannel(3), nullptr);
    // Sorted, the neighbour comes first: its second letter p is before the s of pset. The long
    // file is gone and the neighbour is untouched.
    EXPECT_EQ(SeqDirFiles(),
              (std::vector<std::string>{kLongName.substr(0, 63), strings->fileName}));
    EXPECT_EQ(ReadFile(root + "/seq/" + kLongName.substr(0, 63)), "a neighbour");
}

TEST_F(PatchDialogsTest, ASeqDirThatRefusesTheSetsSaysSoAndNewAddsNothing) {
    StartWith({});
    const std::size_t sets = frame->patchSets.size();
    ASSERT_NE(SetNamed("General MIDI"), nullptr) << "the shipped set";
    // SeqDir is switched to an ordinary file after Start, so the sets are already loaded and it is
    // the writing that fails.
    app->settings.seqDir = root + "/plain";
    WriteFile(root + "/plain", "not a folder");
    Answers({});
    InTheList("", PATCH_SET_LIST_NEW);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Unable to create a patch set file in '" + root + "/plain'");
    EXPECT_EQ(Boxes()[0].caption, "File Error");
    EXPECT_EQ(frame->patchSets.size(), sets);

    onDialog[DIALOG_PATCH_SET] = [](HWND d) { vell::testing::ClickDlgItem(d, ID_OK); };
    InTheList("General MIDI", PATCH_SET_LIST_EDIT);
    ASSERT_EQ(Boxes().size(), 2u);
    // The shipped set is edited under its own file name but written to SeqDir, not to the folder
    // it was loaded from; hence gm.pat in the path that failed.
    EXPECT_EQ(Boxes()[1].text, "Unable to open file '" + root + "/plain/gm.pat' for writing");
}

TEST_F(PatchDialogsTest, NewNeverFollowsALinkPlantedAtAPsetNameAndGivesUp) {
    StartWith({});
    WriteFile(root + "/victim", "keep me");
    // Links take every name from pset0.pat to pset9999.pat, so New finds none free. Had it opened
    // one for writing, the text of the target would have changed, which the check on victim would
    // show.
    for (int n = 0; n < 10000; ++n)
        ASSERT_EQ(symlink((root + "/victim").c_str(),
                          (root + "/seq/pset" + std::to_string(n) + ".pat").c_str()),
                  0);
    const std::size_t sets = frame->patchSets.size();
    Answers({});
    InTheList("", PATCH_SET_LIST_NEW);
    EXPECT_TRUE(BoxShown("Unable to create a patch set file in '" + root + "/seq'"));
    EXPECT_EQ(ReadFile(root + "/victim"), "keep me");
    EXPECT_EQ(frame->patchSets.size(), sets);
}

TEST_F(PatchDialogsTest, ThePatchMapOffersEverySetAndOkAssignsWhatEachChannelShows) {
    // This set shares its name with a shipped one but not its file name, so both stay in the list
    // and the map must pick between them.
    StartWith({{"a.pat", "#!VELL_SEQ_PATCH_SET\nGeneral MIDI\n0\n0\tShadowed\n"}});
    ThePatchMap().Clear();
    AssignChannel(0, SetNamed("General MIDI"));
    std::vector<std::string> offered;
    int firstSelected = -1;
    // Run once with Cancel and once with OK, making the same choices: the percussion set for
    // channel 9 and (None) for channel 0. Capturing locals by reference works because Command runs
    // the dialog while the test is still in scope.
    auto choose = [&](HWND d, bool ok) {
        offered = ItemTexts(d, PATCH_MAP_FIRST_COMBO + 9, true);
        firstSelected =
            static_cast<int>(SendDlgItemMessage(d, PATCH_MAP_FIRST_COMBO, CB_GETCURSEL, 0, 0));
        const auto at = std::find(offered.begin(), offered.end(), "General MIDI Percussion");
        vell::testing::ChooseDlgListItem(d, PATCH_MAP_FIRST_COMBO + 9, int(at - offered.begin()));
        vell::testing::ChooseDlgListItem(d, PATCH_MAP_FIRST_COMBO, 0);
        vell::testing::ClickDlgItem(d, ok ? ID_OK : ID_CANCEL);
    };
    onDialog[DIALOG_PATCH_MAP] = [&](HWND d) { choose(d, false); };
    Command(CMD_EDIT_PATCH_MAP);
    EXPECT_EQ(offered.front(), "(None)");
    EXPECT_EQ(offered.size(), frame->patchSets.size() + 1);
    EXPECT_EQ(firstSelected, 1) << "the first set of the name: SeqDir's, read first";
    EXPECT_EQ(SetOfChannel(9), nullptr) << "Cancel changes nothing";
    EXPECT_NE(SetOfChannel(0), nullptr);

    onDialog[DIALOG_PATCH_MAP] = [&](HWND d) { choose(d, true); };
    Command(CMD_EDIT_PATCH_MAP);
    EXPECT_EQ(SetOfChannel(0), nullptr) << "(None)";
    ASSERT_NE(SetOfChannel(9), nullptr);
    EXPECT_EQ(SetOfChannel(9)->name, "General MIDI Percussion");
}

TEST_F(PatchDialogsTest, InitialPatchesShowNamesTakeAKeyMapAsNoneAndAreSentWhateverTheEnd) {
    StartWith({});
    ThePatchMap().Clear();
    AssignChannel(0, SetNamed("General MIDI"));
    AssignChannel(9, SetNamed("General MIDI Percussion"));
    // A leftover program on a channel that has a key map; OK must turn it into -1, which is
    // checked below.
    frame->initialPatches[9] = 5;  // a key map's channel keeps no program
    std::vector<std::string> first, second, drums;
    bool drumsEnabled = true;
    onDialog[DIALOG_INITIAL_PATCHES] = [&](HWND d) {
        first = ItemTexts(d, INITIAL_PATCHES_FIRST_COMBO, true);
        second = ItemTexts(d, INITIAL_PATCHES_FIRST_COMBO + 1, true);
        drums = ItemTexts(d, INITIAL_PATCHES_FIRST_COMBO + 9, true);
        drumsEnabled = IsWindowEnabled(GetDlgItem(d, INITIAL_PATCHES_FIRST_COMBO + 9));
        vell::testing::ChooseDlgListItem(d, INITIAL_PATCHES_FIRST_COMBO, 2);        // program 1
        vell::testing::ChooseDlgListItem(d, INITIAL_PATCHES_FIRST_COMBO + 1, 128);  // 127
        vell::testing::ClickDlgItem(d, ID_OK);
    };
    Command(CMD_INITIAL_PATCHES);
    ASSERT_EQ(first.size(), 129u);
    EXPECT_EQ(first[0], "(None)");
    EXPECT_EQ(first[1], "0: Acoustic Grand Piano");
    EXPECT_EQ(second[1], "0") << "a channel without a set shows numbers";
    // A percussion set has key names, not programs, so its combo holds this single line and is
    // disabled.
    EXPECT_EQ(drums, std::vector<std::string>{"Percussion Map"});
    EXPECT_FALSE(drumsEnabled);
    EXPECT_EQ(frame->initialPatches[0], 1);
    EXPECT_EQ(frame->initialPatches[1], 127);
    EXPECT_EQ(frame->initialPatches[9], -1);
    EXPECT_EQ(frame->initialPatches[2], -1);

    // Cancel keeps the values and sends them all the same.
    const std::string before = ReadFile(root + "/capture.txt");
    onDialog[DIALOG_INITIAL_PATCHES] = [](HWND d) { vell::testing::ClickDlgItem(d, ID_CANCEL); };
    Command(CMD_INITIAL_PATCHES);
    EXPECT_EQ(frame->initialPatches[0], 1);
    const std::string sent = ReadFile(root + "/capture.txt").substr(before.size());
    // C0 01 is a program change to 1 on channel 0 and C1 7F one to 127 on channel 1. Channel 9
    // holds -1, so nothing starting with C9 may go out.
    EXPECT_NE(sent.find(" C0 01\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find(" C1 7F\n"), std::string::npos) << sent;
    EXPECT_EQ(sent.find(" C9 "), std::string::npos) << sent;
}

}  // namespace
