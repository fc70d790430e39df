/*
 * Holds one set pointer per MIDI channel and turns a channel and number into a name. The map does
 * not own the sets, so Forget must run before a set is destroyed, as PatchSetList::Delete does.
 * Settings carry set names instead of pointers, so Apply needs the list already loaded. The free
 * functions work on one shared map.
 */
#include "sequencer/patch_map.h"

namespace vell::sequencer {

void PatchMap::Clear() {
    sets_.fill(nullptr);
}

void PatchMap::Assign(int channel, PatchSet* set) {
    if (channel >= 0 && channel < MIDI_CHANNELS) sets_[channel] = set;
}

PatchSet* PatchMap::SetOf(int channel) const {
    return channel >= 0 && channel < MIDI_CHANNELS ? sets_[channel] : nullptr;
}

// Several channels may share a set, so the loop does not stop at the first match.
void PatchMap::Forget(const PatchSet* set) {
    for (PatchSet*& s : sets_)
        if (s == set) s = nullptr;
}

// The pointer leads into the set's own string and is good only until that name changes or the set
// is deleted.
const char* PatchMap::NameOf(int channel, int number) const {
    const PatchSet* set = SetOf(channel);
    if (!set || number < 0 || number >= PATCH_NUMBERS || !set->names[number]) return nullptr;
    return set->names[number]->c_str();
}

bool PatchMap::IsPercussion(int channel) const {
    const PatchSet* set = SetOf(channel);
    return set && set->isPercussion;
}

void PatchMap::Apply(const std::array<std::string, MIDI_CHANNELS>& names,
                     const PatchSetList& sets) {
    // Testing for "" first keeps an unassigned channel from matching a set whose name is empty.
    for (int channel = 0; channel < MIDI_CHANNELS; ++channel)
        sets_[channel] = names[channel].empty() ? nullptr : sets.Find(names[channel]);
}

std::array<std::string, MIDI_CHANNELS> PatchMap::SettingNames() const {
    std::array<std::string, MIDI_CHANNELS> names;
    for (int channel = 0; channel < MIDI_CHANNELS; ++channel)
        if (sets_[channel]) names[channel] = sets_[channel]->name;
    return names;
}

PatchMap& ThePatchMap() {
    static PatchMap map;
    return map;
}

void ClearPatchMap() {
    ThePatchMap().Clear();
}

void AssignChannel(int channel, PatchSet* set) {
    ThePatchMap().Assign(channel, set);
}

PatchSet* SetOfChannel(int channel) {
    return ThePatchMap().SetOf(channel);
}

const char* NameOf(int channel, int number) {
    return ThePatchMap().NameOf(channel, number);
}

std::string NameOrNumber(const PatchMap& map, int channel, int number) {
    if (const char* name = map.NameOf(channel, number)) return name;
    return std::to_string(number);
}

}  // namespace vell::sequencer
