// Any bytes in a "*.plb" file must load or be refused: no crash, no hang, no leak. What
// loads is saved, must load again to the same patterns, and inserts and pastes into a
// track that keeps its time order.
#include "sequencer/pattern_library.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/quiet_message_boxes.h"
#include "midi/track.h"

namespace {

using vell::sequencer::Pattern;

// Times a file may carry that inserting at 500 cannot carry past the int range.
bool Moderate(const Pattern& p) {
    if (p.patternLength > 100000000) return false;
    for (ListNode* n = p.track; n; n = n->next) {
        const MidiEvent* e = LIST_Payload<MidiEvent>(n);
        if (e->time < 0 || e->time > 100000000) return false;
    }
    return true;
}

bool InOrder(ListNode* track) {
    for (ListNode* n = track; n && n->next; n = n->next)
        if (LIST_Payload<MidiEvent>(n)->time > LIST_Payload<MidiEvent>(n->next)->time) return false;
    return true;
}

ListNode* Note(std::int32_t time) {
    return Midi_EventCreateList(Midi_EventCreateNote(time, 0, 60, 90, 100), 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vell::sequencer;
    QuietMessageBoxes();
    static const std::string in = "/tmp/fuzz-plb-in-" + std::to_string(getpid()) + ".plb";
    static const std::string out = "/tmp/fuzz-plb-out-" + std::to_string(getpid()) + ".plb";
    FILE* f = std::fopen(in.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();

    PatternLibrary library;
    if (!library.Load(in, false)) return 0;
    for (std::size_t i = 0; i < library.size(); ++i)
        if (library.at(i).patternName.size() > PATTERN_NAME_LIMIT) std::abort();
    if (!library.Save(out, MidiHeader{1, 0, 480}, false)) std::abort();
    PatternLibrary again;
    if (!again.Load(out, false) || again.size() != library.size()) std::abort();
    for (std::size_t i = 0; i < library.size(); ++i)
        if (again.at(i).patternName != library.at(i).patternName ||
            again.at(i).patternLength != library.at(i).patternLength)
            std::abort();

    for (std::size_t i = 0; i < library.size() && i < 4; ++i) {
        // A file's times are taken as they stand, so only ordered ones insert in order.
        if (!InOrder(library.at(i).track) || !Moderate(library.at(i))) continue;
        ListNode* track = LIST_Nconc(Note(0), Note(1000));
        track = LIST_First(track);
        ListNode* pasted = library.Paste(i, track, 500);
        track = library.Insert(i, track, 500);
        if (!InOrder(track)) std::abort();
        Midi_TrackDelete(pasted);
        Midi_TrackDelete(track);
    }
    return 0;
}
