// The sequencer binds the library's functions by name when it loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Exports, EveryEventListHeapErrorAndFileFunctionIsBoundByName) {
    const std::string path = std::string(VELL_BIN_DIR) + "/../lib/libvellmidi.so";
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* names[] = {"Midi_EventCreateSoundEvt",
                           "Midi_EventCreateNote",
                           "Midi_EventCreateTextEvt",
                           "Midi_EventCreateTempoEvt",
                           "Midi_EventCreateTimeSigEvt",
                           "Midi_EventCreateKeySigEvt",
                           "Midi_EventConvertTempoToBPM",
                           "Midi_EventCreateList",
                           "Midi_EventTimeLessP",
                           "Midi_EventListTimeLessP",
                           "LIST_NewList",
                           "LIST_First",
                           "LIST_Last",
                           "LIST_Length",
                           "LIST_DestroyList",
                           "LIST_Nconc",
                           "LIST_Insert",
                           "LIST_Remove",
                           "LIST_Reverse",
                           "LIST_Split",
                           "CreateBHeap",
                           "DestroyBHeap",
                           "BHeapInsert",
                           "ExtractMin",
                           "ErrorHandlerSetWindow",
                           "ErrorHandler",
                           "Midi_FileOpen",
                           "Midi_FileClose",
                           "Midi_FileSkipToNextChunk",
                           "Midi_FileReadTrack",
                           "Midi_FileReadNextEvent",
                           "Midi_FileReadVarNum",
                           "Midi_FileReadBytes",
                           "Midi_FileRewindNBytes",
                           "Midi_FileFfwdNBytes",
                           "Midi_FileWriteNewChunkHeader",
                           "Midi_FileWriteTrack",
                           "Midi_FileWriteEvent",
                           "Midi_FileWriteVarNum",
                           "Midi_FileWriteByte",
                           "Midi_FileWriteBytes",
                           "Midi_ConvFixedToVariable",
                           "Midi_ConvVariableToFixed"};
    for (const char* name : names) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    dlclose(lib);
}

}  // namespace
