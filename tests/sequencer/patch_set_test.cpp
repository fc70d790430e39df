// Patch set files, the list of sets, the patch map and the sets that ship with the program.
#include "sequencer/patch_set.h"

#include <sys/stat.h>

#include "sequencer/patch_map.h"
#include "tests/sequencer/model_fixture.h"

using namespace seq_test;
using namespace vell::sequencer;

namespace {

using PatchSetTest = ModelTest;

// Lists the numbers that have a name, in rising order. A name that is present but empty is listed
// too, which keeps it apart from a number with no name.
std::vector<std::pair<int, std::string>> Named(const PatchSet& set) {
    std::vector<std::pair<int, std::string>> out;
    for (int n = 0; n < PATCH_NUMBERS; ++n)
        if (set.names[n]) out.emplace_back(n, *set.names[n]);
    return out;
}

// Each case is a whole file with the set it must give. Besides what the notes on the cases say, a
// number given twice keeps its later name, and a file that stops after the set's name is still a
// set, with kind 0 and no names.
TEST(PatchSetFile, TheReaderTakesTheLinesAsTheFormatLaysThemOut) {
    using Names = std::vector<std::pair<int, std::string>>;
    struct Case {
        const char* text;
        const char* name;
        int percussion;
        Names names;
    };
    const std::string longName(300, 'n');
    // Both the set's name and the name of number 7 are 300 characters long, to see each cut to its
    // own limit. The string must outlive the cases, since one of them points into it.
    const std::string file300 = "#!VELL_SEQ_PATCH_SET\n" + longName + "\n0\n7\t" + longName;
    const Case cases[] = {
        {"#!VELL_SEQ_PATCH_SET\r\nRoland\r\n0\r\n0\tPiano\r\n5\tE. Piano 2\r\n",
         "Roland",
         0,
         {{0, "Piano"}, {5, "E. Piano 2"}}},
        {"#!VELL_SEQ_PATCH_SET\nKit\n1\n36\tKick\n38\tSnare\n",
         "Kit",
         1,
         {{36, "Kick"}, {38, "Snare"}}},
        // Text after the tag on its line is the name; any nonzero number makes a key map.
        {"#!VELL_SEQ_PATCH_SET Same line\n-3\n1 One\n", "Same line", 1, {{1, "One"}}},
        // Line ends are white space after a number: a bare number names itself the next line.
        {"#!VELL_SEQ_PATCH_SET\nS\n0\n5\n6\tSix\n7\tSeven\n",
         "S",
         0,
         {{5, "6\tSix"}, {7, "Seven"}}},
        // The last name needs no line end; leading white space is skipped.
        {"#!VELL_SEQ_PATCH_SET\nS\n0\n9   \t  Nine", "S", 0, {{9, "Nine"}}},
        {"#!VELL_SEQ_PATCH_SET\nS\n0\n9\t", "S", 0, {{9, ""}}},
        // Numbers outside 0-127 are passed over with their names; a line without a number
        // ends the reading.
        {"#!VELL_SEQ_PATCH_SET\nS\n0\n128\tNo\n-1\tNo\n99999999999999\tNo\n127\tTop\nword\n3\tX\n",
         "S",
         0,
         {{127, "Top"}}},
        {"#!VELL_SEQ_PATCH_SET\nS\n0\n2\tOld\n2\tNew\n", "S", 0, {{2, "New"}}},
        {"#!VELL_SEQ_PATCH_SET\nOnly a name", "Only a name", 0, {}},
        {"  \n#!VELL_SEQ_PATCH_SET \r\n\t Indented\r\n0\n", "Indented", 0, {}},
        // A blank second line is an empty name, so the lines after it keep their places.
        {"#!VELL_SEQ_PATCH_SET\r\n\r\n1\r\n5\tFive\r\n", "", 1, {{5, "Five"}}},
        {file300.c_str(), "", 0, {{7, std::string(PATCH_NAME_LIMIT, 'n')}}},
    };
    for (const Case& c : cases) {
        auto set = ParsePatchSet(c.text);
        ASSERT_NE(set, nullptr) << c.text;
        // This compares contents, not addresses. The expected name for this case is built from the
        // limit here, so the empty name in its row is not used.
        if (c.text == file300)
            EXPECT_EQ(set->name, std::string(PATCH_SET_NAME_LIMIT, 'n'));
        else
            EXPECT_EQ(set->name, c.name);
        EXPECT_EQ(set->isPercussion, c.percussion) << c.text;
        EXPECT_EQ(Named(*set), c.names) << c.text;
    }
    // Near misses of the tag: nothing, one cut short, one with a letter run on, one after other
    // text and one after a control character. White space before the tag is accepted, as a case
    // above shows.
    for (const char* notASet : {"", "#!VELL_SEQ_PATCH", "#!VELL_SEQ_PATCH_SETX\nS\n0\n",
                                "hello #!VELL_SEQ_PATCH_SET\n", "\x01#!VELL_SEQ_PATCH_SET\n"})
        EXPECT_EQ(ParsePatchSet(notASet), nullptr) << notASet;
}

TEST_F(PatchSetTest, WritingGivesTheFormatWithCrLfAndReadsBackTheSame) {
    auto set = CreatePatchSet();
    EXPECT_EQ(set->isPercussion, 0);
    EXPECT_TRUE(Named(*set).empty());
    set->name = "Mine";
    set->isPercussion = 1;
    SetName(*set, 36, "Kick");
    SetName(*set, 0, "Zero");
    // Set to an empty name, 40 counts as named in memory but gets no line in the file.
    SetName(*set, 40, "");
    // A number past the last one is ignored rather than stored outside the array.
    SetName(*set, 200, "ignored");
    SetName(*set, 36, "Bass Drum");
    SetName(*set, 41, "Tom");
    ASSERT_TRUE(WritePatchSet(*set, Path("mine.pat")));
    // An empty name gets no line: read back, "40\t" would take the next line as its name.
    EXPECT_EQ(Read("mine.pat"),
              "#!VELL_SEQ_PATCH_SET\r\nMine\r\n1\r\n0\tZero\r\n36\tBass Drum\r\n"
              "41\tTom\r\n");
    auto back = ReadPatchSet(Path("mine.pat"));
    ASSERT_NE(back, nullptr);
    // A set read alone keeps the path it was read from as its file name, while one loaded by a
    // list keeps the bare name there and the folder apart.
    EXPECT_EQ(back->fileName, Path("mine.pat"));
    EXPECT_EQ(back->name, "Mine");
    EXPECT_EQ(back->isPercussion, 1);
    // Null takes the name away altogether. Without this, set would still list 40 with an empty
    // name, which the file could not carry, and the comparison would fail.
    SetName(*set, 40, nullptr);
    EXPECT_EQ(Named(*back), Named(*set));

    // A set whose name was cleared reads back with its kind and names.
    set->name = "";
    // The blank name line must still be written, or the reader would take the kind line for the
    // name.
    ASSERT_TRUE(WritePatchSet(*set, Path("nameless.pat")));
    back = ReadPatchSet(Path("nameless.pat"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->name, "");
    EXPECT_EQ(back->isPercussion, 1);
    EXPECT_EQ(Named(*back), Named(*set));
    SetName(*set, 36, nullptr);
    EXPECT_FALSE(set->names[36]);

    EXPECT_EQ(ReadPatchSet(Path("none.pat")), nullptr);
    Write("plain", "x");
    // The parent of this path is an ordinary file, so the file can't be created; below, the path
    // itself is a folder and can't be opened for writing.
    EXPECT_FALSE(WritePatchSet(*set, Path("plain/set.pat"))) << "cannot be created";
    std::filesystem::create_directory(Path("dir.pat"));
    EXPECT_FALSE(WritePatchSet(*set, Path("dir.pat")));
}

TEST_F(PatchSetTest, TheListLoadsEveryTaggedFileOfEachFolderAndAFolderBeforeShadowsALaterOne) {
    std::filesystem::create_directories(Path("seq"));
    std::filesystem::create_directories(Path("shipped"));
    // Of these five files two are loaded. junk.pat lacks the tag, notes.txt has the tag but the
    // wrong extension, and shipped/a.pat gives way to seq/a.pat. The extension is matched whatever
    // its case, so b.PAT counts.
    Write("seq/a.pat", "#!VELL_SEQ_PATCH_SET\nMy GM\n0\n0\tMy Piano\n");
    Write("seq/junk.pat", "not a patch set\n");
    Write("seq/notes.txt", "#!VELL_SEQ_PATCH_SET\nText\n0\n");
    Write("shipped/a.pat", "#!VELL_SEQ_PATCH_SET\nGM\n0\n0\tPiano\n");
    Write("shipped/b.PAT", "#!VELL_SEQ_PATCH_SET\nKit\n1\n36\tKick\n");
    PatchSetList list;
    // The empty and the missing folder are passed over without stopping the load of the one after
    // them.
    list.Load({Path("seq"), "", Path("missing"), Path("shipped")});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.at(0)->name, "My GM");
    EXPECT_EQ(list.at(0)->fileName, "a.pat");
    EXPECT_EQ(list.at(0)->folder, Path("seq"));
    EXPECT_EQ(list.at(1)->name, "Kit");
    EXPECT_EQ(list.at(1)->folder, Path("shipped"));
    EXPECT_EQ(list.Find("Kit"), list.at(1));
    // Shadowing goes by file name: GM and My GM are different set names, yet GM is dropped because
    // both files are called a.pat.
    EXPECT_EQ(list.Find("GM"), nullptr);
}

TEST_F(PatchSetTest, TheMapNamesByChannelAndKeepsSetsByNameFirstInListOrder) {
    PatchSetList list;
    // Append takes the set over and returns a plain pointer to it, good until the set is deleted
    // from the list.
    PatchSet* first = list.Append(CreatePatchSet());
    first->name = "Twin";
    SetName(*first, 3, "first");
    PatchSet* second = list.Append(CreatePatchSet());
    second->name = "Twin";
    PatchSet* kit = list.Append(CreatePatchSet());
    kit->name = "Kit";
    kit->isPercussion = 1;
    SetName(*kit, 36, "Kick");

    PatchMap map;
    // Channels left with an empty name here get no set.
    std::array<std::string, MIDI_CHANNELS> names;
    names[0] = "Twin";
    names[9] = "Kit";
    names[4] = "Nobody";
    map.Apply(names, list);
    EXPECT_EQ(map.SetOf(0), first);
    EXPECT_EQ(map.SetOf(9), kit);
    EXPECT_EQ(map.SetOf(4), nullptr);
    EXPECT_TRUE(map.IsPercussion(9));
    EXPECT_FALSE(map.IsPercussion(0));
    EXPECT_STREQ(map.NameOf(0, 3), "first");
    EXPECT_STREQ(map.NameOf(9, 36), "Kick");
    // In turn: a key the kit doesn't name, numbers just past either end, a channel without a set,
    // and channels just outside 0-15. Each must answer null without reading outside an array.
    for (auto [channel, number] :
         std::vector<std::pair<int, int>>{{9, 38}, {9, 128}, {9, -1}, {1, 3}, {16, 3}, {-1, 3}})
        EXPECT_EQ(map.NameOf(channel, number), nullptr) << channel << " " << number;
    EXPECT_EQ(NameOrNumber(map, 9, 36), "Kick");
    EXPECT_EQ(NameOrNumber(map, 9, 38), "38");
    EXPECT_EQ(NameOrNumber(map, 1, 3), "3");

    auto kept = map.SettingNames();
    EXPECT_EQ(kept[0], "Twin");
    EXPECT_EQ(kept[9], "Kit");
    EXPECT_EQ(kept[4], "") << "a name no set had is not kept";

    // The kit is now on channels 3 and 9, so Delete must clear more than one entry. The kit
    // pointer is not used after it.
    map.Assign(3, kit);
    list.Delete(kit, map);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(map.SetOf(9), nullptr);
    EXPECT_EQ(map.SetOf(3), nullptr);
    EXPECT_EQ(map.SetOf(0), first);
    map.Clear();
    EXPECT_EQ(map.SetOf(0), nullptr);
}

TEST_F(PatchSetTest, ALongFileNameIsKeptWholeSoEditAndDeleteActOnThatFile) {
    const std::string name = std::string(86, 'p') + ".pat";
    ASSERT_EQ(name.size(), 90u);
    Write(name, "#!VELL_SEQ_PATCH_SET\nLong\n0\n1\tOne\n");
    Write(name.substr(0, 63), "a neighbour");
    PatchSetList list;
    list.Load({dir.string()});
    ASSERT_EQ(list.size(), 1u);
    PatchSet* set = list.at(0);
    EXPECT_EQ(set->fileName, name);
    SetName(*set, 2, "Two");
    // Saving joins the folder given here with the set's file name, so a shortened file name would
    // write to the neighbour instead.
    ASSERT_TRUE(SavePatchSet(*set, dir.string()));
    EXPECT_EQ(Read(name), "#!VELL_SEQ_PATCH_SET\r\nLong\r\n0\r\n1\tOne\r\n2\tTwo\r\n");
    EXPECT_EQ(Read(name.substr(0, 63)), "a neighbour");
    ASSERT_TRUE(RemovePatchSetFile(*set, dir.string()));
    EXPECT_FALSE(std::filesystem::exists(Path(name)));
    EXPECT_TRUE(std::filesystem::exists(Path(name.substr(0, 63))));
    // A file that is already gone counts as removed, so deleting a set doesn't fail over it.
    EXPECT_TRUE(RemovePatchSetFile(*set, dir.string())) << "nothing left to remove";

    // A SeqDir that refuses the file: the failure is answered, for the window to say so.
    Write("plain", "x");
    EXPECT_FALSE(SavePatchSet(*set, Path("plain")));
}

TEST_F(PatchSetTest, NewSetsGetAFreshPsetFileOfTheirOwn) {
    const std::string a = CreatePatchSetFile(dir.string());
    // The first call leaves its file on disk, so that name is taken when the second looks for one.
    const std::string b = CreatePatchSetFile(dir.string());
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    for (const std::string& name : {a, b}) {
        EXPECT_EQ(name.rfind("pset", 0), 0u) << name;
        EXPECT_TRUE(name.ends_with(".pat")) << name;
        // The digits start after the four letters of pset, and stoi stops at the dot: pset12.pat
        // gives 12.
        const int number = std::stoi(name.substr(4));
        EXPECT_GE(number, 0);
        EXPECT_LE(number, 9999);
        // The file is created empty, to hold the name until the set is saved into it.
        EXPECT_EQ(std::filesystem::file_size(Path(name)), 0u);
    }
    auto set = CreatePatchSet();
    set->fileName = a;
    set->name = NEW_PATCH_SET_NAME;
    ASSERT_TRUE(SavePatchSet(*set, dir.string()));
    EXPECT_EQ(Read(a), "#!VELL_SEQ_PATCH_SET\r\nNew Patch Set\r\n0\r\n");
    struct stat st {};
    ASSERT_EQ(stat(Path(a).c_str(), &st), 0);
    // The mask drops the file type bits. The file is readable and writable by its owner alone, and
    // is still so after the save.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(CreatePatchSetFile(Path("missing")), "");
}

TEST(ShippedPatchSets, GeneralMidiNamesEveryProgramAndTheStandardDrumKeys) {
    const std::string folder = std::string(VELL_BIN_DIR) + "/../share/vellumtide/patches";
    PatchSetList list;
    list.Load({folder});
    ASSERT_EQ(list.size(), 2u) << folder;
    PatchSet* gm = list.Find("General MIDI");
    PatchSet* drums = list.Find("General MIDI Percussion");
    ASSERT_NE(gm, nullptr);
    ASSERT_NE(drums, nullptr);
    EXPECT_EQ(gm->isPercussion, 0);
    EXPECT_EQ(drums->isPercussion, 1);
    for (int n = 0; n < PATCH_NUMBERS; ++n) {
        EXPECT_TRUE(gm->names[n] && !gm->names[n]->empty()) << n;
        // Tested both ways: keys 35 to 81, 47 of them, must have a name and the keys on either
        // side must have none.
        EXPECT_EQ(bool(drums->names[n]), n >= 35 && n <= 81) << n;
    }
    EXPECT_EQ(*gm->names[0], "Acoustic Grand Piano");
    EXPECT_EQ(*gm->names[40], "Violin");
    EXPECT_EQ(*gm->names[127], "Gunshot");
    EXPECT_EQ(*drums->names[35], "Acoustic Bass Drum");
    EXPECT_EQ(*drums->names[38], "Acoustic Snare");
    EXPECT_EQ(*drums->names[81], "Open Triangle");
    // rfind with position 0 can match at the start only, so a result of 0 means the folder's path
    // begins with the program's own.
    EXPECT_EQ(ShippedPatchSetFolder().rfind(std::string(VELL_BIN_DIR) + "/", 0), 0u)
        << "found beside the running program";
}

}  // namespace
