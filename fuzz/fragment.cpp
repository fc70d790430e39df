// A clipboard block in the fragment format may come from any program: it must paste or
// be refused, never read outside itself. What pastes renders again to a block that pastes
// to the same events, and its text form can be made.
#include "sequencer/fragment.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/quiet_message_boxes.h"

namespace {

std::vector<std::vector<std::uint8_t>> Records(ListNode* list) {
    std::vector<std::vector<std::uint8_t>> out;
    for (ListNode* n = list; n; n = n->next) {
        const auto* e = LIST_Payload<MidiEvent>(n);
        if (e->status == MIDI_META && e->data[e->length] != 0) std::abort();  // terminator
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(e);
        out.emplace_back(bytes, bytes + Midi_EventSize(e));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vell::sequencer;
    QuietMessageBoxes();
    // The song's division from the last two bytes, so rescaling is reached too.
    int division = 480;
    if (size >= 6) {
        division = data[size - 2] | (data[size - 1] << 8);
        if (division == 0 || division > 0x7FFF) division = 480;
    }
    ListNode* events = nullptr;
    if (DecodeFragment(data, size, division, &events) != FragmentStatus::Ok) {
        if (events) std::abort();
        return 0;
    }
    const auto first = Records(events);
    std::vector<std::uint8_t> again;
    if (EncodeFragment(events, division, &again) != FragmentStatus::Ok) std::abort();
    ListNode* reread = nullptr;
    if (DecodeFragment(again.data(), again.size(), division, &reread) != FragmentStatus::Ok)
        std::abort();
    // Times come back relative to the first event.
    auto expected = first;
    std::int32_t origin;
    std::memcpy(&origin, expected[0].data(), 4);
    for (auto& r : expected) {
        std::int32_t t;
        std::memcpy(&t, r.data(), 4);
        t = static_cast<std::int32_t>(static_cast<std::uint32_t>(t) -
                                      static_cast<std::uint32_t>(origin));
        std::memcpy(r.data(), &t, 4);
    }
    if (Records(reread) != expected) std::abort();
    PatchSet kit;
    kit.isPercussion = 1;
    SetName(kit, 36, "Kick");
    PatchMap map;
    map.Assign(9, &kit);
    std::vector<std::uint8_t> text;
    if (EncodeFragmentText(events, division, map, &text) != FragmentStatus::Ok) std::abort();
    if (text.empty() || text.back() != 0) std::abort();
    LIST_DestroyList(reread);
    LIST_DestroyList(events);
    return 0;
}
