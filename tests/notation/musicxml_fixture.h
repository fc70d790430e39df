// MusicXML written by the export, read back with pugixml and checked against the schema.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "notation/musicxml.h"
#include "tests/notation/notation_fixture.h"

inline std::string SchemaDir() {
    return VELL_MUSICXML_SCHEMA;
}

// ValidMusicXml hands both files to xmllint, so finding just one of them counts as having no
// schema.
inline bool SchemaPresent() {
    return access((SchemaDir() + "/musicxml.xsd").c_str(), R_OK) == 0 &&
           access((SchemaDir() + "/catalog.xml").c_str(), R_OK) == 0;
}

// The first program of that name on PATH, or empty.
inline std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    // For "/bin:/usr/bin" the pieces are 0 to 4 and 5 to 13; after the last one start becomes 14,
    // past the size of 13, and the loop ends.
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// Single quotes keep the shell from interpreting the word. A quote inside it closes the string,
// adds an escaped quote and opens it again, so it's becomes 'it'\''s'.
inline std::string Quote(const std::string& word) {
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Skips the calling test, with the reason, when the schema or xmllint is missing.
#define SKIP_WITHOUT_SCHEMA()                                                              \
    do {                                                                                   \
        if (!SchemaPresent())                                                              \
            GTEST_SKIP() << "the MusicXML 4.0 schema is not at " << SchemaDir()            \
                         << " (set VELL_MUSICXML_SCHEMA to the folder with musicxml.xsd)"; \
        if (FindProgram("xmllint").empty())                                                \
            GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";     \
    } while (0)

// Validates every file in one run of xmllint, offline; answers its report on failure.
inline ::testing::AssertionResult ValidMusicXml(const std::vector<std::string>& files) {
    // The variable is set for this one command. With --nonet the network is barred, so whatever
    // the schema imports has to be found through the local catalog.
    std::string command = "XML_CATALOG_FILES=" + Quote(SchemaDir() + "/catalog.xml") +
                          " xmllint --noout --nonet --schema " +
                          Quote(SchemaDir() + "/musicxml.xsd");
    for (const std::string& f : files) command += " " + Quote(f);
    const ToolRun run = RunCommand(command);
    if (run.status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << run.output;
}

// Binary mode keeps the bytes unchanged; a file that cannot be opened gives an empty string, not
// an error.
inline std::string ReadWhole(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MusicXmlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array. If it
        // fails, the fatal assertion returns before dir is set and the test body does not run.
        char pattern[] = "/tmp/vell-musicxml-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf " + Quote(dir)).c_str()); }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    std::string Save(const std::string& name, const std::string& bytes) const {
        // The unnamed stream closes at the end of this statement, so the bytes are written out
        // before the path is handed back.
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    std::string dir;
};
