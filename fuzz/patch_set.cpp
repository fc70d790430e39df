// Any bytes in a "*.pat" file must read as a set or be refused: no crash, no hang. A set
// that reads is written out and must read again with its name, kind and names.
#include "sequencer/patch_set.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "midi/whole_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vell::sequencer;
    const auto set = ParsePatchSet(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!set) return 0;
    if (set->name.size() > PATCH_SET_NAME_LIMIT) std::abort();
    for (const auto& name : set->names)
        if (name && name->size() > PATCH_NAME_LIMIT) std::abort();
    const auto again = ParsePatchSet(vell::midi::WithCrLf(PatchSetText(*set)));  // the file
    if (!again || again->name != set->name || again->isPercussion != set->isPercussion)
        std::abort();
    // Every name comes back; an empty one is not written, so it comes back as none.
    for (int n = 0; n < PATCH_NUMBERS; ++n) {
        const bool named = set->names[n] && !set->names[n]->empty();
        if (named ? again->names[n] != set->names[n] : bool(again->names[n])) std::abort();
    }
    return 0;
}
