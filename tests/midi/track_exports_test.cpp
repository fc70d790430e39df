// The sequencer binds the track operations by name when it loads the library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

TEST(TrackExports, EveryTrackOperationIsBoundByName) {
    const std::string path = std::string(VELL_BIN_DIR) + "/../lib/libvellmidi.so";
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name :
         {"Midi_TrackAggregateDeltas", "Midi_TrackConvertToOnePointRepre",
          "Midi_TrackConvertToTwoPointRepre", "Midi_TrackDelete", "Midi_TrackClone",
          "Midi_TrackTranspose", "Midi_TrackFilterByChannel", "Midi_TrackFilterByEvent",
          "Midi_TrackFilterByPitch", "Midi_TrackSplitByChannel", "Midi_TrackSplitByPitch",
          "Midi_TrackQuantize", "Midi_TrackChangeChannel", "Midi_TrackMerge", "Midi_TrackInsert"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    dlclose(lib);
}
