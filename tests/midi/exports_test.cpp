// The sequencer binds the library's functions by name, without regard to case, when it
// loads it: each is published in mixed case and in capitals, and nothing else is.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/midi/exports_fixture.h"

namespace {

// Mixed-case spellings only; the capital ones are derived with Capitals. A function newly
// published by the library has to be added here or to kTrackOperations, or the exact comparison of
// the dynamic symbols fails.
const std::vector<std::string> kEventListHeapErrorFileAndEngine = {
    "Midi_EventCreateSoundEvt",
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
    "Midi_ConvVariableToFixed",
    "Midi_SeqOpenOutputDevice",
    "Midi_SeqCloseOutputDevice",
    "Midi_SetInitialPatches",
    "Midi_SeqPlayFile",
    "Midi_SeqStopFile",
    "Midi_SeqDeletePlayInfo",
    "Midi_SeqPause",
    "Midi_SeqFfwd",
    "Midi_SeqRewind",
    "Midi_SeqSetPlayExtents",
    "Midi_SeqSetLooped",
    "Midi_SeqSetChannelVolume",
    "Midi_SeqSetController",
    "Midi_SeqWriteSingleEvent",
    "Midi_SeqStartEdit",
    "Midi_SeqFinishEdit",
    "Midi_SeqAllNotesOff",
    "Midi_SeqWriteEvent",
    "Midi_SeqIntCB",
    "Midi_StartRec",
    "Midi_RecIntCB",
    "Midi_StopRec",
};

TEST(Exports, EveryEventListHeapErrorFileEngineAndRecordingFunctionIsBoundInEitherCase) {
    ExpectBoundInBothCases(kEventListHeapErrorFileAndEngine);
    // Examples the programs use: the capital names are the same functions.
    void* lib = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    // Loaded again because ExpectBoundInBothCases closes its own handle, and because a failed
    // assertion in that helper leaves the helper but not this test.
    ASSERT_NE(lib, nullptr) << dlerror();
    // Spelt out by hand, so these three do not depend on Capitals producing the right name.
    for (const char* capitals : {"LIST_REVERSE", "MIDI_SEQPLAYFILE", "EXTRACTMIN"})
        EXPECT_NE(dlsym(lib, capitals), nullptr) << capitals;
    dlclose(lib);
}

// What `nm -D --defined-only` shows of the library.
std::set<std::string> DefinedDynamicSymbols() {
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only '" + LibraryPath() + "'";
    FILE* p = popen(command.c_str(), "r");
    // Without nm's output the set stays empty, and the comparison with the expected names then
    // fails rather than passing unnoticed.
    if (!p) return names;
    char line[1024];
    while (std::fgets(line, sizeof line, p)) {
        std::string text(line);
        // fgets keeps the newline. It has to go, because the name is taken as everything up to the
        // end of the line.
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
            text.pop_back();
        // The name is the last field of an nm line, after the address and the type letter. Were
        // there no space, rfind would give npos, and npos + 1 is 0, which takes the whole line.
        names.insert(text.substr(text.rfind(' ') + 1));
    }
    pclose(p);
    return names;
}

TEST(Exports, TheLibraryPublishesItsSystemNamesInBothCasesAndNothingElse) {
    std::vector<std::string> all = kEventListHeapErrorFileAndEngine;
    // The two lists together make up the whole published interface; neither is enough for the
    // comparison below.
    all.insert(all.end(), kTrackOperations.begin(), kTrackOperations.end());
    std::set<std::string> expected;
    for (const std::string& name : all) {
        // Every name goes in twice, for example Midi_FileOpen and MIDI_FILEOPEN. In a set, a name
        // already in capitals would count once.
        expected.insert(name);
        expected.insert(Capitals(name));
    }
    // The linker's own markers of the data segment's ends.
    for (const char* marker : {"__bss_start", "_edata", "_end"}) expected.insert(marker);
    // Equality works both ways: a name that is not exported fails, and so does an internal symbol
    // that has become visible.
    EXPECT_EQ(DefinedDynamicSymbols(), expected);
}

}  // namespace
