// vellumtide dump reads a file as the sequencer does and prints it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct ToolRun {
    int status;
    std::string out, err;
};

ToolRun Dump(const std::string& file) {
    const std::string err = "/tmp/vell-dump-err-" + std::to_string(getpid());
    const std::string cmd = std::string(VELL_BIN_DIR) + "/vellumtide dump '" + file + "' 2>" + err;
    ToolRun run{};
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) run.out.append(buf, n);
    const int status = pclose(p);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(err);
    run.err.assign(std::istreambuf_iterator<char>(in), {});
    std::remove(err.c_str());
    return run;
}

TEST(Dump, PrintsTheHeaderThenEveryTrackWithAbsoluteTicksAndDeltas) {
    const ToolRun run = Dump(std::string(VELL_EXAMPLES) + "/c-major-scale.mid");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("format 1, 2 tracks, division 480\ntrack 1, 5 events\n", 0), 0u)
        << run.out;
    for (const char* line : {"         0        0  FF 03 \"C major scale\"\n",
                             "         0        0  FF 51 07 A1 20\n", "track 2, 19 events\n",
                             "       480       24  90 3E 50\n", "      3840     3840  FF 2F\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line;
}

TEST(Dump, RefusedFileExitsNonzeroWithTheLibrarysMessage) {
    const ToolRun run = Dump(std::string(VELL_CORPUS) + "/smf/test-not-a-midi-file.mid");
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("is not a standard midi format file."), std::string::npos) << run.err;
}

TEST(Dump, EveryCorpusFilePrintsOrIsRefused) {
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(VELL_CORPUS) + "/smf")) {
        if (entry.path().extension() != ".mid") continue;
        const ToolRun run = Dump(entry.path());
        const bool printed = run.status == 0 && run.out.rfind("format ", 0) == 0;
        const bool refused = run.status == 1 && run.out.empty() && !run.err.empty();
        EXPECT_TRUE(printed || refused) << entry.path() << " status " << run.status << "\n"
                                        << run.err;
    }
}

}  // namespace
