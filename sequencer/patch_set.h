// Patch sets: names for the 128 programs of a synthesizer, or for the 128 keys of a drum
// channel, kept one set a "*.pat" text file; and the list of all sets the program loaded.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vell::sequencer {

class PatchMap;

constexpr int PATCH_NUMBERS = 128;
constexpr std::size_t PATCH_SET_NAME_LIMIT = 63;  // the set's name as shown
constexpr std::size_t PATCH_NAME_LIMIT = 255;     // a name read from a file
extern const char PATCH_SET_TAG[];                // "#!VELL_SEQ_PATCH_SET", the first word
extern const char NEW_PATCH_SET_NAME[];           // "New Patch Set"

struct PatchSet {
    std::string fileName;  // the file's whole name, in `folder` (and in SeqDir once saved)
    std::string folder;    // where it was read from; empty for a set not read from a file
    std::string name;
    std::int16_t isPercussion = 0;  // 1: names keys (a key map); 0: names programs
    std::array<std::optional<std::string>, PATCH_NUMBERS> names;
};

// An empty set: no names, melodic.
std::unique_ptr<PatchSet> CreatePatchSet();

// The set in the file, or null when it cannot be opened or does not start with the tag.
// `fileName` becomes the path as given.
std::unique_ptr<PatchSet> ReadPatchSet(const std::string& path);
// The same from the file's bytes (line ends CR LF or LF).
std::unique_ptr<PatchSet> ParsePatchSet(std::string_view text);

// The file's text, lines ending "\n".
std::string PatchSetText(const PatchSet& set);
// Writes the file (CR LF line ends); false when it could not be created or written, an
// existing file then kept as it was.
bool WritePatchSet(const PatchSet& set, const std::string& path);

// Replaces the name of a number; null clears it. Numbers outside 0-127 are ignored.
void SetName(PatchSet& set, int number, const char* name);

// A new, empty "pset%d.pat" in `seqDir`, made exclusively after seeding the generator with
// the time; answers its file name, or "" when none could be made.
std::string CreatePatchSetFile(const std::string& seqDir);

// The folder of the sets that ship with the program: share/vellumtide/patches beside the
// running program's bin/ folder.
std::string ShippedPatchSetFolder();

// The frame's `patchSets`, in load order. Sets stay where they are until deleted, so the
// patch map can point at them.
class PatchSetList {
public:
    // Every "*.pat" of each folder in turn, in the folder's own order; a file that cannot
    // be read or lacks the tag is passed over, and so is a file name an earlier folder
    // had (a set saved to SeqDir stands in for the shipped one it was made from).
    void Load(const std::vector<std::string>& folders);
    PatchSet* Append(std::unique_ptr<PatchSet> set);
    // Removes the set and clears it from every channel of the map.
    void Delete(PatchSet* set, PatchMap& map);

    std::size_t size() const { return sets_.size(); }
    PatchSet* at(std::size_t index) const { return sets_[index].get(); }
    // The first set with exactly that name, or null.
    PatchSet* Find(const std::string& name) const;

private:
    std::vector<std::unique_ptr<PatchSet>> sets_;
};

// Edit and New write a set to its file in SeqDir; false when it could not be written.
bool SavePatchSet(const PatchSet& set, const std::string& seqDir);
// Delete removes its file from SeqDir (a shipped set has none there); false when a file
// that is there could not be removed.
bool RemovePatchSetFile(const PatchSet& set, const std::string& seqDir);

}  // namespace vell::sequencer
