// Binding the library's functions by name, as the sequencer does when it loads it.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

// The path is built from the directory of the programs, so the tests load the library of their own
// build and not one found on the system's search path.
inline std::string LibraryPath() {
    return std::string(VELL_BIN_DIR) + "/../lib/libvellmidi.so";
}

inline std::string Capitals(std::string name) {
    // toupper is defined for unsigned char values and EOF, hence the unsigned parameter.
    // Underscores and digits pass through unchanged.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return name;
}

// Each name binds in mixed case and in capitals, both to the same function.
inline void ExpectBoundInBothCases(const std::vector<std::string>& names) {
    // RTLD_NOW resolves the library's own undefined functions at once, so an unresolved one shows
    // here as a failed load and not at some later call.
    void* lib = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const std::string& name : names) {
        void* mixed = dlsym(lib, name.c_str());
        // Needed beside the comparison below: if both spellings were absent, two null pointers
        // would compare equal. These checks do not stop the loop, so one run reports every unbound
        // name.
        EXPECT_NE(mixed, nullptr) << name;
        EXPECT_EQ(dlsym(lib, Capitals(name).c_str()), mixed) << Capitals(name);
    }
    dlclose(lib);
}

// Kept apart from the list in the exports test, which joins the two to get the full set of
// published names.
inline const std::vector<std::string> kTrackOperations = {"Midi_TrackAggregateDeltas",
                                                          "Midi_TrackConvertToOnePointRepre",
                                                          "Midi_TrackConvertToTwoPointRepre",
                                                          "Midi_TrackDelete",
                                                          "Midi_TrackClone",
                                                          "Midi_TrackTranspose",
                                                          "Midi_TrackFilterByChannel",
                                                          "Midi_TrackFilterByEvent",
                                                          "Midi_TrackFilterByPitch",
                                                          "Midi_TrackSplitByChannel",
                                                          "Midi_TrackSplitByPitch",
                                                          "Midi_TrackQuantize",
                                                          "Midi_TrackChangeChannel",
                                                          "Midi_TrackMerge",
                                                          "Midi_TrackInsert"};
