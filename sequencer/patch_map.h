// The patch map: which patch set names the programs or keys of each MIDI channel.
#pragma once

#include <array>
#include <string>

#include "sequencer/patch_set.h"

namespace vell::sequencer {

constexpr int MIDI_CHANNELS = 16;

class PatchMap {
public:
    // Every channel without a set.
    void Clear();
    // Channels outside 0-15 are ignored.
    void Assign(int channel, PatchSet* set);
    PatchSet* SetOf(int channel) const;
    // Clears the set from every channel that has it.
    void Forget(const PatchSet* set);
    // The name of a number in the channel's set; null when the channel has no set, the
    // set has no name for it, or the number is outside 0-127.
    const char* NameOf(int channel, int number) const;
    // True when the channel's set is a key map.
    bool IsPercussion(int channel) const;

    // The "PatchMap%d" settings: channel i gets the first set of the list named names[i];
    // a name no set has, or "", leaves the channel without a set.
    void Apply(const std::array<std::string, MIDI_CHANNELS>& names, const PatchSetList& sets);
    // What the settings keep: each channel's set name, or "".
    std::array<std::string, MIDI_CHANNELS> SettingNames() const;

private:
    std::array<PatchSet*, MIDI_CHANNELS> sets_{};
};

// The one map of the process, and the operations on it by their system names.
PatchMap& ThePatchMap();
void ClearPatchMap();
void AssignChannel(int channel, PatchSet* set);
PatchSet* SetOfChannel(int channel);
const char* NameOf(int channel, int number);

// The name of the number in the channel's set, or the number itself ("%d") when there is
// none: what the event text, the fragment text and the piano roll's names show.
std::string NameOrNumber(const PatchMap& map, int channel, int number);

}  // namespace vell::sequencer
