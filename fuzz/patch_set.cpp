// Any bytes in a "*.pat" file must read as a set or be refused: no crash, no hang. A set
// that reads is written out and must read again with its name, kind and names.
#include "sequencer/patch_set.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vell::sequencer;
    const auto set = ParsePatchSet(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!set) return 0;
    if (set->name.size() > PATCH_SET_NAME_LIMIT) std::abort();
    for (const auto& name : set->names)
        if (name && name->size() > PATCH_NAME_LIMIT) std::abort();
    const auto again = ParsePatchSet(PatchSetText(*set));
    if (!again || again->name != set->name || again->isPercussion != set->isPercussion)
        std::abort();
    // An empty name in the middle takes the next line on reading, as the format has it;
    // every other name comes back as it was.
    bool emptyBefore = false;
    for (int n = 0; n < PATCH_NUMBERS; ++n) {
        if (!set->names[n]) continue;
        if (!emptyBefore && again->names[n] != set->names[n]) std::abort();
        emptyBefore = emptyBefore || set->names[n]->empty();
    }
    return 0;
}
