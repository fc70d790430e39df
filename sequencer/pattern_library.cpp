#include "sequencer/pattern_library.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "midi/event_names.h"
#include "midi/file.h"
#include "midi/track.h"
#include "platform/file_save.h"
#include "platform/kernel.h"

namespace vell::sequencer {

namespace {

MidiEvent* EventOf(ListNode* node) {
    return LIST_Payload<MidiEvent>(node);
}

bool IsMeta(ListNode* node, std::uint8_t type) {
    const MidiEvent* e = EventOf(node);
    return e->status == MIDI_META && e->metaType == type;
}

std::string LimitedName(const std::string& name) {
    return name.size() > PATTERN_NAME_LIMIT ? name.substr(0, PATTERN_NAME_LIMIT) : name;
}

// Removes every node of the kind from the list; answers its new head.
ListNode* WithoutMeta(ListNode* head, std::uint8_t type) {
    for (ListNode* node = head; node;) {
        ListNode* next = node->next;
        if (IsMeta(node, type)) {
            if (node == head) head = next;
            LIST_Remove(node);
        }
        node = next;
    }
    return head;
}

// The first meta event of the type, copied out and removed from the list.
std::string TakeMetaText(ListNode** head, std::uint8_t type, bool* found, std::int32_t* length) {
    for (ListNode* node = *head; node; node = node->next) {
        if (!IsMeta(node, type)) continue;
        const MidiEvent* e = EventOf(node);
        std::string text = midi::MetaText(e, PATTERN_NAME_LIMIT);
        if (length) *length = ParsePatternLength(e);
        if (node == *head) *head = node->next;
        LIST_Remove(node);
        *found = true;
        return text;
    }
    *found = false;
    return std::string();
}

// The end of a run of events, as inserting measures it: the latest note end or event.
std::int32_t EndOf(ListNode* track) {
    std::int32_t end = 0;
    for (ListNode* node = track; node; node = node->next) {
        const MidiEvent* e = EventOf(node);
        std::int64_t t = e->time;
        if (e->status != MIDI_META && (e->status & 0xF0) == 0x90) t += e->duration;
        if (t > end) end = t > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(t);
    }
    return end;
}

ListNode* TextNode(std::uint8_t type, std::int32_t time, const std::string& text) {
    return Midi_EventCreateList(Midi_EventCreateTextEvt(type, time, text.c_str()), 0);
}

// The track as the file holds it: "Len:" and the name at time 0, the events in the
// two-point representation, and exactly one end of track, at the latest event's time.
ListNode* WrittenTrack(const Pattern& p) {
    ListNode* events = WithoutMeta(Midi_TrackConvertToTwoPointRepre(p.track), META_END_OF_TRACK);
    std::int32_t latest = 0;
    for (ListNode* node = events; node; node = node->next)
        if (EventOf(node)->time > latest) latest = EventOf(node)->time;
    ListNode* head = TextNode(META_TEXT, 0, "Len: " + std::to_string(p.patternLength));
    ListNode* tail = LIST_Nconc(head, TextNode(META_TRACK_NAME, 0, p.patternName));
    if (events) tail = LIST_Nconc(tail, events);
    LIST_Nconc(tail, TextNode(META_END_OF_TRACK, latest, ""));
    return head;
}

Pattern ReadPattern(MidiFile* file) {
    Pattern p;
    ListNode* track = Midi_FileReadTrack(file);
    Midi_TrackAggregateDeltas(track);
    Midi_TrackConvertToOnePointRepre(track);
    bool found = false;
    p.patternName = TakeMetaText(&track, META_TRACK_NAME, &found, nullptr);
    TakeMetaText(&track, META_TEXT, &found, &p.patternLength);
    p.track = track;
    return p;
}

}  // namespace

std::int32_t ParsePatternLength(const MidiEvent* textEvent) {
    const std::string text = midi::MetaText(textEvent, PATTERN_NAME_LIMIT);
    if (text.compare(0, 4, "Len:") != 0) return 0;
    const char* start = text.c_str() + 4;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(start, &end, 10);
    if (end == start || errno == ERANGE || value < 0 || value > INT32_MAX) return 0;
    return static_cast<std::int32_t>(value);
}

PatternLibrary::~PatternLibrary() {
    for (Pattern& p : patterns_) Midi_TrackDelete(p.track);
}

std::vector<std::string> PatternLibrary::Names() const {
    std::vector<std::string> names;
    for (const Pattern& p : patterns_) names.push_back(p.patternName);
    return names;
}

bool PatternLibrary::Load(const std::string& path, bool merge) {
    MidiHeader header{};
    MidiFile* file = Midi_FileOpen(path.c_str(), &header, MIDI_FILE_READ);
    if (!file) return false;
    std::vector<Pattern> read;
    for (unsigned i = 0; i < header.numTracks; ++i) {
        // The library warns once when a chunk is missing; what came before is kept.
        if (Midi_FileSkipToNextChunk(file, "MTrk") != 0) break;
        read.push_back(ReadPattern(file));
    }
    Midi_FileClose(file);
    if (!merge) Clear();
    patterns_.insert(patterns_.end(), read.begin(), read.end());
    if (libraryPath_.empty()) libraryPath_ = path;
    modified_ = true;
    return true;
}

bool PatternLibrary::Save(const std::string& path, const MidiHeader& song, bool makeBackups) {
    if (path.empty() || patterns_.size() > 0xFFFF) return false;
    MidiHeader header = song;
    header.numTracks = static_cast<std::uint16_t>(patterns_.size());
    // An existing backup is kept; the old file stays where it is until the save replaces it.
    if (makeBackups && FileExists(path.c_str())) BackupFile(path.c_str(), BackupName(path).c_str());
    MidiFile* file = Midi_FileOpen(path.c_str(), &header, MIDI_FILE_WRITE);
    if (!file) return false;
    for (const Pattern& p : patterns_) {
        ListNode* written = WrittenTrack(p);
        Midi_FileWriteTrack(file, written);
        Midi_TrackDelete(written);
    }
    if (Midi_FileClose(file) != 0) return false;
    libraryPath_ = path;
    modified_ = false;
    return true;
}

void PatternLibrary::Store(ListNode* events, std::int32_t length, const std::string& name) {
    patterns_.push_back({LIST_First(events), length, LimitedName(name)});
    modified_ = true;
}

void PatternLibrary::StoreOver(std::size_t index, ListNode* events, std::int32_t length,
                               const std::string& name) {
    Pattern& p = patterns_.at(index);
    Midi_TrackDelete(p.track);
    p = {LIST_First(events), length, LimitedName(name)};
    modified_ = true;
}

void PatternLibrary::Delete(std::size_t index) {
    Midi_TrackDelete(patterns_.at(index).track);
    patterns_.erase(patterns_.begin() + static_cast<std::ptrdiff_t>(index));
    modified_ = true;
}

void PatternLibrary::Clear() {
    for (Pattern& p : patterns_) Midi_TrackDelete(p.track);
    patterns_.clear();
}

ListNode* PatternLibrary::Insert(std::size_t index, ListNode* track, std::int32_t time) const {
    const Pattern& p = patterns_.at(index);
    ListNode* copy = Midi_TrackClone(p.track);
    // Measured before the copy loses its end of track, which may be the pattern's end.
    std::int32_t length = p.patternLength != 0 ? p.patternLength : EndOf(copy);
    // An end of track inside a track would end it early for other programs.
    copy = WithoutMeta(copy, META_END_OF_TRACK);
    if (!copy) return LIST_First(track);
    // A length from a file may fall short of the events: the later ones still follow them.
    for (ListNode* node = copy; node; node = node->next)
        if (EventOf(node)->time > length) length = EventOf(node)->time;
    return LIST_First(Midi_TrackInsert(time, copy, LIST_First(track), length));
}

ListNode* PatternLibrary::Paste(std::size_t index, ListNode* track, std::int32_t time) const {
    ListNode* copy = Midi_TrackClone(patterns_.at(index).track);
    for (ListNode* node = copy; node; node = node->next)
        EventOf(node)->time = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(EventOf(node)->time) + static_cast<std::uint32_t>(time));
    ListNode* merged = Midi_TrackMerge(LIST_First(track), copy);
    // The merge may answer (the rest of) an input itself: the answer is always a list of
    // its own, so the caller's track and this copy are each freed exactly once.
    const bool shared = merged && ((track && LIST_First(merged) == LIST_First(track)) ||
                                   (copy && LIST_First(merged) == copy));
    if (shared) merged = Midi_TrackClone(merged);
    Midi_TrackDelete(copy);
    return merged;
}

namespace {

// The extension is what follows the last dot of the final component.
std::string WithExtension(const std::string& path, const char* extension) {
    const std::size_t start = path.size() - std::filesystem::path(path).filename().native().size();
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < start) return path + extension;
    return path.substr(0, dot) + extension;
}

}  // namespace

std::string BackupName(const std::string& path) {
    return WithExtension(path, ".bak");
}

std::string PatternLibrarySaveAsName(const std::string& songFileName) {
    return songFileName.empty() ? std::string("noname.plb") : WithExtension(songFileName, ".plb");
}

}  // namespace vell::sequencer
