// Settings files, file-system rules, global memory and the 15-bit generator.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/kernel.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a new directory of its own, so files of one test cannot affect another or a
// parallel run. The working directory is remembered as well, because a test may change it.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "dlg-files-XXXXXX").string();
        // mkdtemp replaces the six X characters in the string itself, so it needs writable
        // storage, and templ holds the real name only afterwards.
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir = templ;
        oldCwd = fs::current_path();
    }
    void TearDown() override {
        // Leaves the directory before deleting it, since a test may have made a folder inside it
        // the current one.
        fs::current_path(oldCwd);
        fs::remove_all(dir);
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    void Write(const std::string& name, const std::string& text) const {
        // Binary mode keeps "\r\n" exactly as given. The temporary stream is closed at the end of
        // the statement, so the text is on disk when Write returns.
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const {
        // A file that cannot be opened reads as an empty string, so an expected text has to be
        // non-empty to show that the file exists.
        std::ifstream in(Path(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
    fs::path oldCwd;
};

using ProfileTest = TempDir;

TEST_F(ProfileTest, ReadsValuesWithoutRegardToCaseAndFallsBackToDefaults) {
    // Mixes what a reader must cope with: a comment line, an indented key, spaces around the
    // equals sign, an empty value, and quotes that protect the spaces inside them.
    Write("VELL.INI",
          "; settings\r\n[Common Defaults]\r\n  SeqDir = /home/u/seq  \r\nSequencerExe=vellseq\r\n"
          "[Seq Defaults]\r\nPatchMap3=\r\nShowToolBar=1\r\nInputDevice=12abc\r\nOutputDevice=x\r\n"
          "Quoted=\"  spaced  \"\r\n");
    const std::string ini = Path("VELL.INI");
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        std::string expected;
    } cases[] = {
        {"common defaults", "SEQDIR", "d", "/home/u/seq"},
        {"Common Defaults", "sequencerexe", "d", "vellseq"},
        {"Seq Defaults", "PatchMap3", "d", ""},  // present but empty is not missing
        {"Seq Defaults", "PatchMap4", "none", "none"},
        {"No Such Section", "SeqDir", "fallback", "fallback"},
        {"Seq Defaults", "Quoted", "", "  spaced  "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPrivateProfileString(c.section, c.key, c.def, ini.c_str()), c.expected)
            << c.section << "/" << c.key;

    EXPECT_EQ(GetPrivateProfileInt("SEQ DEFAULTS", "showtoolbar", 7, ini.c_str()), 1u);
    // Digits are read up to the first other character, so "12abc" gives 12. "x" below has none and
    // gives 0, not the default 7: the default is for a missing key, section or file.
    EXPECT_EQ(GetPrivateProfileInt("Seq Defaults", "InputDevice", 7, ini.c_str()), 12u);
    EXPECT_EQ(GetPrivateProfileInt("Seq Defaults", "OutputDevice", 7, ini.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileInt("Seq Defaults", "Missing", 7, ini.c_str()), 7u);
    EXPECT_EQ(GetPrivateProfileInt("Seq Defaults", "ShowToolBar", 9, Path("absent.ini").c_str()),
              9u);
}

TEST_F(ProfileTest, BufferFormCutsToSizeAndTheStringFormKeepsWholePaths) {
    // 301 characters with the slash. The 64-byte buffer holds 63 of them and the terminating zero,
    // and 63 is also the answer; the string form returns all 301.
    const std::string longDir = "/" + std::string(300, 'd');
    Write("a.ini", "[S]\nDir=" + longDir + "\n");
    char buffer[64];
    EXPECT_EQ(GetPrivateProfileString("S", "Dir", "", buffer, sizeof buffer, Path("a.ini").c_str()),
              63);
    EXPECT_EQ(std::string(buffer), longDir.substr(0, 63));
    EXPECT_EQ(GetPrivateProfileString("S", "Dir", "", Path("a.ini").c_str()), longDir);
}

TEST_F(ProfileTest, WritingReplacesOneKeyAndKeepsTheRestOfTheFile) {
    Write("VELL.INI",
          "; keep me\r\n[Common Defaults]\r\nSeqDir=/a\r\n\r\n[Editor Defaults]\r\n"
          "ShowToolBar=1\r\nSaveSettings=1\r\n\r\n[Other]\r\nx=y\r\n");
    const std::string ini = Path("VELL.INI");
    // Section and key are found regardless of case, and the file keeps its own spelling: the line
    // stays "ShowToolBar" with the new value.
    ASSERT_TRUE(WritePrivateProfileString("editor defaults", "SHOWTOOLBAR", "0", ini.c_str()));
    // A new key goes after the last key of its section and before the blank line that follows. A
    // new section, as in the next call, goes to the end of the file after a blank line. Both take
    // over the file's "\r\n" endings.
    ASSERT_TRUE(WritePrivateProfileString("Editor Defaults", "MakeBackups", "1", ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("Seq Defaults", "MidiDir", "/m", ini.c_str()));
    EXPECT_EQ(Read("VELL.INI"),
              "; keep me\r\n[Common Defaults]\r\nSeqDir=/a\r\n\r\n[Editor Defaults]\r\n"
              "ShowToolBar=0\r\nSaveSettings=1\r\nMakeBackups=1\r\n\r\n[Other]\r\nx=y\r\n\r\n"
              "[Seq Defaults]\r\nMidiDir=/m\r\n");
    // A null value removes the key, a null key the section.
    ASSERT_TRUE(WritePrivateProfileString("Editor Defaults", "SaveSettings", nullptr, ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("Other", nullptr, nullptr, ini.c_str()));
    EXPECT_EQ(GetPrivateProfileString("Editor Defaults", "SaveSettings", "gone", ini.c_str()),
              "gone");
    EXPECT_EQ(GetPrivateProfileString("Other", "x", "gone", ini.c_str()), "gone");
    EXPECT_EQ(GetPrivateProfileString("Editor Defaults", "ShowToolBar", "", ini.c_str()), "0");
}

TEST_F(ProfileTest, WriteCreatesAMissingFileAndRefusesEntriesThatWouldBreakIt) {
    const std::string ini = Path("new.ini");
    ASSERT_TRUE(WritePrivateProfileString("Seq Defaults", "PatchMap0", "", ini.c_str()));
    // With no existing file to follow, lines end in a plain "\n". The empty value is written as
    // "PatchMap0=", which a later read treats as present.
    EXPECT_EQ(Read("new.ini"), "[Seq Defaults]\nPatchMap0=\n");
    // Each row would change the file's structure or could not be read back: a line break in the
    // value would start a new section, "=" would split the key early, "]" would close the header
    // early, and an empty key or null section names nothing.
    struct Bad {
        const char* section;
        const char* key;
        const char* value;
    } bad[] = {
        {"Seq Defaults", "PatchMap1", "x\n[Common Defaults]\nSeqDir=/evil"},
        {"Seq Defaults", "a=b", "1"},
        {"Seq]Defaults", "k", "1"},
        {"Seq Defaults", "", "1"},
        {nullptr, "k", "1"},
    };
    for (const Bad& b : bad)
        EXPECT_FALSE(WritePrivateProfileString(b.section, b.key, b.value, ini.c_str()))
            << (b.key ? b.key : "(null)");
    EXPECT_EQ(Read("new.ini"), "[Seq Defaults]\nPatchMap0=\n");
    // The writer creates a missing file but not the missing folders above it.
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", Path("no/such/dir/x.ini").c_str()));
}

TEST_F(ProfileTest, ANameThatCannotBeReadIsNotReplaced) {
    fs::create_directory(dir / "folder.ini");
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "1", Path("folder.ini").c_str()));
    EXPECT_TRUE(fs::is_directory(dir / "folder.ini"));
    if (geteuid() == 0) return;  // root reads every file
    Write("locked.ini", "[S]\nk=v\n");
    fs::permissions(Path("locked.ini"), fs::perms::none);
    // If the writer took an unreadable file for an empty one, it would replace it with the single
    // new key and lose the rest.
    EXPECT_FALSE(WritePrivateProfileString("S", "other", "1", Path("locked.ini").c_str()));
    // Permission is given back so that Read can show the old content is unchanged.
    fs::permissions(Path("locked.ini"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Read("locked.ini"), "[S]\nk=v\n");
}

TEST_F(ProfileTest, ConcurrentWritersInOtherProcessesLoseNoKeys) {
    const std::string ini = Path("VELL.INI");
    Write("VELL.INI", "[Common Defaults]\nSeqDir=/keep\n");
    // 4 writers with 25 keys each make 100 writes to one section. Every write has to read the file
    // and store it again, so without exclusion between processes two writers could start from the
    // same text and one key would vanish.
    constexpr int kWriters = 4, kKeys = 25;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Failures noted by the test library in a child would not reach the parent, so the
            // child collects its result here and reports it by its exit code.
            bool ok = true;
            for (int k = 0; k < kKeys; ++k) {
                const std::string key = "W" + std::to_string(w) + "K" + std::to_string(k);
                ok &= WritePrivateProfileString("Seq Defaults", key.c_str(),
                                                std::to_string(k).c_str(), ini.c_str()) != FALSE;
                // Every read in between sees a whole file.
                ok &= GetPrivateProfileString("Common Defaults", "SeqDir", "", ini.c_str()) ==
                      "/keep";
            }
            // _exit leaves at once, without running the exit handlers and buffered output copied
            // from the parent.
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    // All children must have ended before the keys are counted, and the directory is listed only
    // after that.
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int w = 0; w < kWriters; ++w)
        for (int k = 0; k < kKeys; ++k) {
            const std::string key = "W" + std::to_string(w) + "K" + std::to_string(k);
            // The default -1 becomes the largest UINT, which is never equal to a k below 25, so a
            // lost key cannot pass as a found one.
            EXPECT_EQ(GetPrivateProfileInt("Seq Defaults", key.c_str(), -1, ini.c_str()),
                      static_cast<UINT>(k))
                << key;
        }
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename(), "VELL.INI") << "temporary file left behind";
}

TEST_F(ProfileTest, TheWindowsDirectoryFollowsTheEnvironmentAndHoldsBareNames) {
    const char* saved = std::getenv("VELLUMTIDE_HOME");
    // Copied because the pointer from getenv may no longer be valid after setenv. The pointer
    // itself is used later only to tell whether the variable was set.
    const std::string savedValue = saved ? saved : "";
    const std::string home = Path("cfg/vell");
    setenv("VELLUMTIDE_HOME", home.c_str(), 1);
    // Neither "cfg" nor "cfg/vell" exists before this call, so asking for the directory also
    // creates it.
    EXPECT_EQ(GetWindowsDirectoryPath(), home);
    EXPECT_TRUE(fs::is_directory(home));
    char small[8] = "stale";
    // When the buffer is too small the answer counts the terminating zero, size + 1. When it fits,
    // the answer is the length without it, so a caller detects failure by an answer not below its
    // capacity.
    EXPECT_EQ(GetWindowsDirectory(small, sizeof small), home.size() + 1)
        << "answers the size needed";
    EXPECT_STREQ(small, "") << "and leaves no cut path behind";
    char big[512];
    EXPECT_EQ(GetWindowsDirectory(big, sizeof big), home.size());
    EXPECT_EQ(std::string(big), home);
    // A name without a folder is placed in that directory, not in the current one.
    ASSERT_TRUE(WritePrivateProfileString("Editor Defaults", "MakeBackups", "1", "VELL.INI"));
    EXPECT_TRUE(fs::exists(home + "/VELL.INI"));
    // The environment belongs to the whole process, so later tests would see the temporary home. A
    // variable that was not set has to be removed, not set to an empty value.
    if (saved)
        setenv("VELLUMTIDE_HOME", savedValue.c_str(), 1);
    else
        unsetenv("VELLUMTIDE_HOME");
}

using FilesTest = TempDir;

TEST_F(FilesTest, RenameOntoAnExistingFileFailsAndKeepsTheOlderBackup) {
    Write("song.vlm", "new");
    Write("song.bak", "older backup");
    errno = 0;
    // Plain POSIX rename would silently replace the target. Here it has to fail with EEXIST and
    // leave both files as they were, so a caller deletes the old backup first, as shown below.
    EXPECT_EQ(RenameFile(Path("song.vlm").c_str(), Path("song.bak").c_str()), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(Read("song.bak"), "older backup");
    EXPECT_EQ(Read("song.vlm"), "new");

    ASSERT_EQ(DeleteFile(Path("song.bak").c_str()), 0);
    EXPECT_FALSE(FileExists(Path("song.bak").c_str()));
    EXPECT_EQ(RenameFile(Path("song.vlm").c_str(), Path("song.bak").c_str()), 0);
    EXPECT_EQ(Read("song.bak"), "new");
    EXPECT_FALSE(FileExists(Path("song.vlm").c_str()));
    EXPECT_EQ(RenameFile(Path("absent").c_str(), Path("x").c_str()), -1);
    EXPECT_EQ(DeleteFile(Path("absent").c_str()), -1);
}

TEST_F(FilesTest, ExistenceAndTheCurrentDirectory) {
    fs::create_directory(dir / "sub");
    Write("f.pat", "");
    EXPECT_TRUE(FileExists(Path("f.pat").c_str()));
    EXPECT_FALSE(DirectoryExists(Path("f.pat").c_str()));
    EXPECT_TRUE(DirectoryExists(Path("sub").c_str()));
    EXPECT_FALSE(DirectoryExists(Path("none").c_str()));

    ASSERT_TRUE(SetCurrentDirectory(Path("sub").c_str()));
    // The temporary path may contain symbolic links while the current directory is reported
    // resolved, so both sides are compared in canonical form.
    EXPECT_EQ(fs::path(GetCurrentDirectoryPath()), fs::canonical(dir / "sub"));
    char tiny[4] = "old";
    // Takes the size first and the buffer second, the reverse of GetWindowsDirectory. A path that
    // does not fit gives an empty string and an answer above the capacity.
    EXPECT_GT(GetCurrentDirectory(sizeof tiny, tiny), sizeof tiny) << "never cut a path";
    EXPECT_STREQ(tiny, "");
    EXPECT_FALSE(SetCurrentDirectory(Path("none").c_str()));
    EXPECT_EQ(fs::path(GetCurrentDirectoryPath()), fs::canonical(dir / "sub"));
}

TEST_F(FilesTest, DirectorySearchMatchesWithoutRegardToCase) {
    // "a.pat.bak" is there to show that a pattern has to match the whole name: it contains ".pat"
    // but does not end with it.
    for (const char* name : {"PSET1.PAT", "pset2.pat", "notes.txt", "README", "a.pat.bak"})
        Write(name, "");
    auto found = [&](const char* pattern) {
        auto names = FindFiles(dir.c_str(), pattern);
        // A set makes the comparison independent of the order in which the directory lists its
        // files.
        return std::set<std::string>(names.begin(), names.end());
    };
    EXPECT_EQ(found("*.pat"), (std::set<std::string>{"PSET1.PAT", "pset2.pat"}));
    EXPECT_EQ(found("PSET?.Pat"), (std::set<std::string>{"PSET1.PAT", "pset2.pat"}));
    EXPECT_EQ(found("*.*").size(), 5u) << "*.* matches names without a dot too";
    EXPECT_TRUE(FindFiles(Path("none").c_str(), "*.pat").empty());
}

TEST_F(FilesTest, NumberedFilesAreNewPrivateFilesAndATakenNameMeansTheNextDraw) {
    SeedRandom(7);
    // Scales a 15-bit draw to 0 to 9999: 16384 gives 5000, and the largest, 32767, gives 9999.
    // This has to match the calculation in CreateNumberedFile, or the name taken below would not
    // be the one it tries first.
    const int first = RandomNumber() * 10000 / 32768;
    // The same seed again, so that the function's first draw hits the occupied name.
    SeedRandom(7);
    Write("pset" + std::to_string(first) + ".pat", "someone else's");
    const std::string made = CreateNumberedFile(dir.string(), "pset", ".pat");
    ASSERT_FALSE(made.empty());
    EXPECT_NE(made, Path("pset" + std::to_string(first) + ".pat"));
    EXPECT_EQ(Read("pset" + std::to_string(first) + ".pat"), "someone else's");
    EXPECT_EQ(made.rfind(dir.string() + "/pset", 0), 0u) << made;
    struct stat st {};
    // lstat does not follow links, so the check applies to the created entry itself.
    ASSERT_EQ(lstat(made.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(CreateNumberedFile(Path("no/such/dir"), "tmp", ".mid"), "");
}

TEST_F(FilesTest, NumberedFilesNeverFollowAPlantedLinkAndGiveUpWhenEveryNameIsTaken) {
    Write("victim", "precious");
    // Covers every number from 0 to 9999, so each draw meets a taken name. The call must then
    // return an empty string instead of trying forever, and must not open the file behind a link.
    for (int n = 0; n < 10000; ++n)
        ASSERT_EQ(symlink(Path("victim").c_str(), Path("tmp" + std::to_string(n) + ".mid").c_str()),
                  0);
    EXPECT_EQ(CreateNumberedFile(dir.string(), "tmp", ".mid"), "");
    EXPECT_EQ(Read("victim"), "precious");
}

TEST(RandomNumber, StaysInFifteenBitsAndRepeatsFromASeed) {
    SeedRandom(1);
    std::vector<int> first;
    int high = 0;
    for (int i = 0; i < 2000; ++i) {
        const int v = RandomNumber();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, RANDOM_MAX);
        high = std::max(high, v);
        if (i < 5) first.push_back(v);
    }
    // Guards against a generator that stays within the limit but uses only a small part of it.
    EXPECT_GT(high, 30000) << "the whole range is used";
    SeedRandom(1);
    for (int v : first) EXPECT_EQ(RandomNumber(), v);
    SeedRandom(2);
    EXPECT_NE(RandomNumber(), first[0]);
}

TEST(GlobalMemory, BlocksLockGrowAndFailSafelyWhenStale) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4096);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(GlobalSize(block), 4096u);
    auto* p = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(p, nullptr);
    // The block comes zeroed although only GMEM_MOVEABLE was asked for.
    EXPECT_EQ(p[0], 0) << "zeroed";
    p[10] = 0xAB;
    EXPECT_EQ(GlobalHandle(p + 10), block) << "handle of a pointer inside the block";
    // FALSE is no failure here: it says that the lock count has dropped to zero.
    EXPECT_FALSE(GlobalUnlock(block));

    ASSERT_EQ(GlobalReAlloc(block, 8192, GMEM_MOVEABLE), block);
    // Growing keeps the handle but may move the memory, so the pointer has to be fetched again
    // with a new lock.
    p = static_cast<unsigned char*>(GlobalLock(block));
    EXPECT_EQ(p[10], 0xAB) << "contents kept when growing";
    EXPECT_EQ(GlobalSize(block), 8192u);
    GlobalUnlock(block);

    // GlobalFree answers 0 on success and the handle itself on failure, which is what the second
    // call below gives.
    EXPECT_EQ(GlobalFree(block), 0u);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(GlobalFree(block), block) << "a second free fails";
    EXPECT_EQ(GlobalReAlloc(block, 10, 0), 0u);
    EXPECT_EQ(GlobalHandle(nullptr), 0u);
}

}  // namespace
