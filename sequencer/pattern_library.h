// The pattern library: named snippets of music stored from a time selection and inserted
// or pasted into any track, kept in a "*.plb" Standard MIDI File of one track a pattern.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "midi/event.h"
#include "midi/list.h"

namespace vell::sequencer {

constexpr std::size_t PATTERN_NAME_LIMIT = 255;  // characters, the zero byte besides

struct Pattern {
    ListNode* track = nullptr;       // one-point events, times relative to the pattern's start
    std::int32_t patternLength = 0;  // ticks; 0 inserts by the end of the events
    std::string patternName;
};

class PatternLibrary {
public:
    PatternLibrary() = default;
    PatternLibrary(const PatternLibrary&) = delete;
    PatternLibrary& operator=(const PatternLibrary&) = delete;
    ~PatternLibrary();

    std::size_t size() const { return patterns_.size(); }
    bool empty() const { return patterns_.empty(); }
    const Pattern& at(std::size_t index) const { return patterns_[index]; }
    std::vector<std::string> Names() const;
    // The file last loaded or saved, or "".
    const std::string& libraryPath() const { return libraryPath_; }
    // Changed since the last save: Store, Delete and Load set it, Save clears it.
    bool modified() const { return modified_; }

    // Reads every pattern of the file; then, unless `merge`, empties the library, and
    // appends them. A file the MIDI library refuses (it has said why) changes nothing and
    // answers false. The first missing track chunk ends the reading with the patterns
    // before it. The path becomes `libraryPath` when there was none.
    bool Load(const std::string& path, bool merge);
    // Writes the library to `path` with the song's format and division, after renaming an
    // existing file to its ".bak" name when `makeBackups`; on success `libraryPath` is the
    // path and the library is no longer modified. False when the file could not be
    // written ("Unable to open file '%s' for writing"); the library is then unchanged.
    bool Save(const std::string& path, const MidiHeader& song, bool makeBackups);

    // A new pattern of the events (the library takes the list), its length and name.
    void Store(ListNode* events, std::int32_t length, const std::string& name);
    // Over an existing pattern: its old events are freed.
    void StoreOver(std::size_t index, ListNode* events, std::int32_t length,
                   const std::string& name);
    void Delete(std::size_t index);
    // Every pattern freed, `libraryPath` kept.
    void Clear();

    // Inserts a copy of the pattern's events into `track` at `time`, later events moving
    // by its length (end-of-track events of the copy left out); `track` becomes part of
    // the answer, the joined track's first node.
    ListNode* Insert(std::size_t index, ListNode* track, std::int32_t time) const;
    // A new list: `track` merged with a copy of the pattern placed at `time`. `track` is
    // left as it was and stays the caller's.
    ListNode* Paste(std::size_t index, ListNode* track, std::int32_t time) const;

private:
    std::vector<Pattern> patterns_;
    std::string libraryPath_;
    bool modified_ = false;
};

// The name Save Patterns As offers: the song's file name with ".plb" for its extension,
// or "noname.plb" for a song without one.
std::string PatternLibrarySaveAsName(const std::string& songFileName);
// The ".bak" name a save renames an existing file to.
std::string BackupName(const std::string& path);

// "Len: %ld"; a missing or unreadable length, or one outside 0 to 2^31 - 1, is 0.
std::int32_t ParsePatternLength(const MidiEvent* textEvent);

}  // namespace vell::sequencer
