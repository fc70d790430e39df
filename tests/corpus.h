// Where the outside conformance corpus is, for the tests that read it in place.
#pragma once

#include <sys/stat.h>

#include <string>

namespace vell_test {

// The corpus's folder of Standard MIDI Files, or "" when it is not there.
inline std::string CorpusSmfDirectory() {
    const std::string dir = std::string(VELL_CORPUS) + "/smf";
    struct stat st {};
    return VELL_CORPUS[0] && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? dir
                                                                                : std::string();
}

inline std::string CorpusSkipMessage() {
    return std::string("no conformance corpus at `") + VELL_CORPUS +
           "': configure with -DVELL_CORPUS=/path/to/corpus (a folder holding smf/) to run this "
           "test";
}

// Our own small Standard MIDI Files, one for each behaviour the readers must show.
inline std::string OwnMidiFixture(const char* name) {
    return std::string(VELL_TEST_DATA) + "/midi/" + name;
}

}  // namespace vell_test
