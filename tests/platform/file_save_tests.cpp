// Saving a file: each case either saves and keeps the old file's identity, or is refused
// and leaves the old file byte for byte as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_save.h"
#include "platform/testing.h"
#include "tests/ordinary_user.h"

namespace fs = std::filesystem;
using vell_test::AsOrdinaryUser;
using vell_test::Failures;
using vell_test::kNobody;

namespace {

// Saves over real files in temporary directories and then looks at what is on disk: contents,
// modes, inodes, links and leftover names. The table cases go through RunCases, which gives each a
// fresh directory, runs setUp, saves, and runs check before removing the directory. Their failures
// are gathered as text and handed back through AsOrdinaryUser, because the superuser is not held
// back by permission bits. The fixture tests run as the calling user and cover temporary names,
// failed writes, backups, ownership and seeking.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The mode is set by chmod after the stream has closed, so it is exact whatever the umask, and
// even a 0444 file can be filled first.
void WriteFile(const std::string& path, const std::string& text, mode_t mode) {
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), mode);
}

// The callback's result decides the save: a failed fputs makes it false, which SaveFile has to
// treat as a failed write.
bool Save(const std::string& name, const std::string& text, const char* backup = nullptr) {
    return SaveFile(
        name.c_str(), [&](std::FILE* f) { return std::fputs(text.c_str(), f) >= 0; }, backup);
}

// Directory order is unspecified, so the names are sorted to compare with a literal list. Names
// starting with a dot are included, which is how a forgotten temporary shows up.
std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Follows symbolic links, so a link gives its target's data. When stat fails the structure stays
// zeroed, and a check for a nonzero mode then fails.
struct stat StatOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st;
}

// One row of the table. check also runs after a refusal, to show that nothing was changed or left
// behind, and it reports into Failures rather than through test macros because RunCases returns
// text.
struct SaveCase {
    const char* what;
    // Makes the files under `dir` and answers the name to save.
    std::function<std::string(const std::string& dir)> setUp;
    int refusal;  // errno of a refused save; 0 when it saves
    // What must hold afterwards.
    std::function<void(const std::string& dir, Failures&)> check;
};

const std::vector<SaveCase>& Cases() {
    static const std::vector<SaveCase> cases = {
        {"a new file takes the usual mode", [](const std::string& d) { return d + "/new.txt"; }, 0,
         [](const std::string& d, Failures& f) {
             // The umask can only be read by setting it, so it is put back at once. With 022 the
             // expected mode is 0666 & ~022 = 0644.
             const mode_t mask = umask(0);
             umask(mask);
             f.Expect(Read(d + "/new.txt") == "new", "contents");
             f.Expect((StatOf(d + "/new.txt").st_mode & 0777) == (0666 & ~mask), "mode");
             // RunCases asks for a backup here too, but with no old file there is nothing to back
             // up, so new.bak must not appear.
             f.Expect(Entries(d) == std::vector<std::string>{"new.txt"}, "leftovers");
         }},
        {"an existing file keeps its mode and gets a backup",
         [](const std::string& d) {
             WriteFile(d + "/f.txt", "old", 0600);
             return d + "/f.txt";
         },
         0,
         [](const std::string& d, Failures& f) {
             f.Expect(Read(d + "/f.txt") == "new", "contents");
             f.Expect((StatOf(d + "/f.txt").st_mode & 07777) == 0600, "mode");
             f.Expect(Read(d + "/f.bak") == "old", "backup");
             f.Expect(Entries(d) == std::vector<std::string>{"f.bak", "f.txt"}, "leftovers");
         }},
        {"a read-only file is refused",
         [](const std::string& d) {
             // The directory is writable, so a rename could replace this file; the refusal has to
             // come from the file's own mode.
             WriteFile(d + "/f.txt", "old", 0444);
             return d + "/f.txt";
         },
         EACCES,
         [](const std::string& d, Failures& f) {
             f.Expect(Read(d + "/f.txt") == "old", "contents");
             f.Expect(Entries(d) == std::vector<std::string>{"f.txt"}, "leftovers");
         }},
        {"a symbolic link is followed and stays a link",
         [](const std::string& d) {
             fs::create_directory(d + "/real");
             WriteFile(d + "/real/f.txt", "old", 0640);
             // The link text is relative to the link's directory, and must still read the same
             // after the save.
             fs::create_symlink("real/f.txt", d + "/link.txt");
             return d + "/link.txt";
         },
         0,
         [](const std::string& d, Failures& f) {
             f.Expect(fs::is_symlink(d + "/link.txt"), "no longer a link");
             f.Expect(fs::read_symlink(d + "/link.txt") == "real/f.txt", "link text");
             f.Expect(Read(d + "/real/f.txt") == "new", "target contents");
             f.Expect((StatOf(d + "/real/f.txt").st_mode & 07777) == 0640, "target mode");
             // The save has to clean up in the target's directory as well as in the link's.
             f.Expect(Entries(d + "/real") == std::vector<std::string>{"f.txt"},
                      "leftovers beside the target");
             f.Expect(Read(d + "/link.bak") == "old", "backup under the name asked for");
             f.Expect(Entries(d) == std::vector<std::string>{"link.bak", "link.txt", "real"},
                      "leftovers");
         }},
        {"a file with another hard link is written in place",
         [](const std::string& d) {
             // Longer than "new" (14 characters against 3), so a write in place that did not
             // truncate would leave a tail.
             WriteFile(d + "/f.txt", "old and longer", 0644);
             fs::create_hard_link(d + "/f.txt", d + "/g.txt");
             return d + "/f.txt";
         },
         0,
         [](const std::string& d, Failures& f) {
             f.Expect(Read(d + "/f.txt") == "new", "contents");
             f.Expect(Read(d + "/g.txt") == "new", "the other link's contents");
             // Replacing f.txt by a rename would give it a new inode and leave g.txt with the old
             // contents.
             f.Expect(StatOf(d + "/f.txt").st_ino == StatOf(d + "/g.txt").st_ino, "one file");
             f.Expect(Read(d + "/f.bak") == "old and longer", "backup");
             // A backup made as another hard link would share the inode and be overwritten by the
             // write in place.
             f.Expect(StatOf(d + "/f.bak").st_ino != StatOf(d + "/f.txt").st_ino,
                      "backup is a copy");
         }},
        {"a writable file in a read-only directory is written in place",
         [](const std::string& d) {
             fs::create_directory(d + "/ro");
             WriteFile(d + "/ro/f.txt", "old", 0620);
             // No temporary can be made beside the file, which leaves writing into it as the only
             // way.
             chmod((d + "/ro").c_str(), 0555);
             return d + "/ro/f.txt";
         },
         0,
         [](const std::string& d, Failures& f) {
             f.Expect(Read(d + "/ro/f.txt") == "new", "contents");
             f.Expect((StatOf(d + "/ro/f.txt").st_mode & 07777) == 0620, "mode");
             // The backup cannot be created here either, and the save still succeeds without it.
             f.Expect(Entries(d + "/ro") == std::vector<std::string>{"f.txt"}, "leftovers");
             // Makes the directory writable again, or remove_all could not delete its entries as
             // an ordinary user.
             chmod((d + "/ro").c_str(), 0755);
         }},
        {"a new file in a read-only directory is refused",
         [](const std::string& d) {
             fs::create_directory(d + "/ro");
             chmod((d + "/ro").c_str(), 0555);
             return d + "/ro/new.txt";
         },
         EACCES,
         [](const std::string& d, Failures& f) {
             f.Expect(Entries(d + "/ro").empty(), "leftovers");
             chmod((d + "/ro").c_str(), 0755);
         }},
        {"a missing directory is refused", [](const std::string& d) { return d + "/no/f.txt"; },
         ENOENT, [](const std::string& d, Failures& f) { f.Expect(Entries(d).empty(), "made"); }},
        {"a directory is refused",
         [](const std::string& d) {
             fs::create_directory(d + "/sub");
             return d + "/sub";
         },
         EISDIR,
         [](const std::string& d, Failures& f) {
             f.Expect(fs::is_directory(d + "/sub") && fs::is_empty(d + "/sub"), "directory");
         }},
        {"a named pipe is refused without waiting for a reader",
         [](const std::string& d) {
             // Opening a pipe for writing normally blocks until a reader comes, and none does
             // here, so the save has to recognise it beforehand or the test hangs.
             mkfifo((d + "/pipe").c_str(), 0600);
             return d + "/pipe";
         },
         EINVAL,
         [](const std::string& d, Failures& f) {
             f.Expect(fs::is_fifo(d + "/pipe"), "pipe");
             f.Expect(Entries(d) == std::vector<std::string>{"pipe"}, "leftovers");
         }},
        {"a link to nothing is refused",
         [](const std::string& d) {
             // The target must not be created through the link, although a plain new name is.
             fs::create_symlink("nowhere.txt", d + "/dangling.txt");
             return d + "/dangling.txt";
         },
         ENOENT,
         [](const std::string& d, Failures& f) {
             f.Expect(Entries(d) == std::vector<std::string>{"dangling.txt"}, "made");
         }},
    };
    return cases;
}

std::string RunCases() {
    Failures f;
    for (const SaveCase& c : Cases()) {
        // mkdtemp overwrites the X's, so each case needs its own copy of the pattern.
        char pattern[] = "/tmp/vell-save-XXXXXX";
        if (!mkdtemp(pattern)) return "no directory\n";
        const std::string dir = pattern;
        const std::string name = c.setUp(dir);
        // Replaces the extension: link.txt gives link.bak. A name without a dot, such as sub,
        // makes rfind return npos, so the whole name is kept and becomes sub.bak.
        const std::string backup = name.substr(0, name.rfind('.')) + ".bak";
        errno = 0;
        const bool saved = Save(name, "new", backup.c_str());
        // Read straight after the save, before other library calls can change errno.
        const int error = errno;
        // Collected per case, so that the messages can be put under the case's description.
        Failures one;
        if (c.refusal == 0) {
            one.Expect(saved, std::string("refused: ") + std::strerror(error));
        } else {
            one.Expect(!saved, "saved");
            one.Expect(error == c.refusal, std::string("errno: ") + std::strerror(error));
        }
        c.check(dir, one);
        if (!one.Text().empty()) f.Expect(false, std::string(c.what) + ":\n" + one.Text());
        fs::remove_all(dir);
    }
    return f.Text();
}

TEST(FileSave, EachCaseSavesKeepingTheFilesIdentityOrIsRefusedLeavingItAsItWas) {
    EXPECT_EQ(AsOrdinaryUser(RunCases), "");
}

class FileSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vell-save-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // The name list is set outside the fixture object, so it is emptied here to keep it from
        // reaching later tests.
        vell::testing::SetFileSaveTemporaryNames({});
        fs::remove_all(dir);
    }
    std::string dir;
};

TEST_F(FileSaveTest, ATemporaryIsNeverMadeThroughALinkAndIsPrivateUntilItIsComplete) {
    const std::string victim = dir + "/victim.txt";
    WriteFile(victim, "keep me", 0644);
    for (const char* planted : {".t1", ".t2", ".t3"})
        fs::create_symlink(victim, dir + "/" + planted);
    // The first three names are taken by links to the victim, so the save has to pass over them
    // without opening them and settle on .t4.
    vell::testing::SetFileSaveTemporaryNames({".t1", ".t2", ".t3", ".t4"});
    mode_t modeWhileWriting = 0;
    const bool saved = SaveFile((dir + "/out.txt").c_str(), [&](std::FILE* f) {
        // Only here, during the write, does the temporary exist under this name. Had another name
        // been used, StatOf would give mode 0 and the check for 0600 would fail.
        modeWhileWriting = StatOf(dir + "/.t4").st_mode & 0777;
        return std::fputs("new", f) >= 0;
    });
    ASSERT_TRUE(saved) << std::strerror(errno);
    EXPECT_EQ(modeWhileWriting, 0600u);
    EXPECT_EQ(Read(victim), "keep me");
    for (const char* planted : {".t1", ".t2", ".t3"})
        EXPECT_EQ(fs::read_symlink(dir + "/" + planted), victim) << planted;
    EXPECT_EQ(Read(dir + "/out.txt"), "new");
    EXPECT_FALSE(fs::is_symlink(dir + "/out.txt"));
    // The .t4 name is gone: the finished temporary has become out.txt.
    EXPECT_EQ(Entries(dir),
              (std::vector<std::string>{".t1", ".t2", ".t3", "out.txt", "victim.txt"}));
}

TEST_F(FileSaveTest, AFailedWriteLeavesTheOldFileAndNothingBeside) {
    // Both ways: by a rename, and in place (a second hard link).
    WriteFile(dir + "/a.txt", "old a", 0644);
    WriteFile(dir + "/b.txt", "old b", 0644);
    fs::create_hard_link(dir + "/b.txt", dir + "/b2.txt");
    for (const char* name : {"a.txt", "b.txt"}) {
        const std::string path = dir + "/" + name;
        const std::string before = Read(path);
        // The stream itself has no error; returning false is what must make the save fail, after
        // some text has already been written to it.
        const bool saved = SaveFile(path.c_str(), [](std::FILE* f) {
            std::fputs("half of it", f);
            return false;
        });
        EXPECT_FALSE(saved) << name;
        EXPECT_EQ(Read(path), before) << name;
    }
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"a.txt", "b.txt", "b2.txt"}));
}

TEST_F(FileSaveTest, ABackupMadeBeforeTheSaveIsACopyThatASaveInPlaceLeavesAlone) {
    const std::string path = dir + "/f.txt";
    WriteFile(path, "old", 0640);
    // The second link makes the later save write in place, the case in which a backup sharing the
    // inode would turn into "new".
    fs::create_hard_link(path, dir + "/g.txt");
    WriteFile(dir + "/kept.bak", "older", 0600);
    // An existing backup counts as success and is not replaced, so "older" survives.
    EXPECT_TRUE(BackupFile(path.c_str(), (dir + "/kept.bak").c_str()));  // kept as it is
    ASSERT_TRUE(BackupFile(path.c_str(), (dir + "/f.bak").c_str()));
    ASSERT_TRUE(Save(path, "new"));
    EXPECT_EQ(Read(path), "new");
    EXPECT_EQ(Read(dir + "/g.txt"), "new");
    EXPECT_EQ(Read(dir + "/f.bak"), "old");
    // The copy takes the mode of the file it was made from.
    EXPECT_EQ(StatOf(dir + "/f.bak").st_mode & 0777, 0640u);
    EXPECT_EQ(Read(dir + "/kept.bak"), "older");
    EXPECT_FALSE(BackupFile((dir + "/missing.txt").c_str(), (dir + "/m.bak").c_str()));
}

TEST_F(FileSaveTest, ASaveByTheSuperuserKeepsAnotherUsersOwnerAndGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "only the superuser may give a file to another user";
    const std::string path = dir + "/theirs.txt";
    WriteFile(path, "old", 0640);
    // Given away before the save: a replacement file created by the superuser would otherwise
    // belong to the superuser, so the save has to restore owner and group.
    ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
    ASSERT_TRUE(Save(path, "new"));
    const struct stat st = StatOf(path);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNobody);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Read(path), "new");
}

TEST_F(FileSaveTest, AStreamMaySeekBackToPatchWhatItWrote) {
    const std::string path = dir + "/patched.bin";
    FileSave* save = BeginFileSave(path.c_str());
    ASSERT_NE(save, nullptr);
    std::FILE* f = FileSaveStream(save);
    // The four dots hold the place of "head", which overwrites them after the seek: 4 + 4 = 8
    // bytes in all. This needs a seekable stream not opened for appending, since appending would
    // put "head" at the end.
    std::fputs("....body", f);
    std::fseek(f, 0, SEEK_SET);
    std::fputs("head", f);
    // The test does not close the stream itself; the commit finishes the save, and only after it
    // is the file read by name.
    ASSERT_TRUE(CommitFileSave(save));
    EXPECT_EQ(Read(path), "headbody");
}

}  // namespace
