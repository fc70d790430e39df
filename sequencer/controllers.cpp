/*
 * Supplies the starting set of controller rows, each filled with one value throughout, and finds a
 * row by its controller number.
 */
#include "sequencer/controllers.h"

namespace vell::sequencer {

std::vector<ControllerRow> DefaultControllers() {
    const auto row = [](const char* name, std::uint8_t controller, std::uint8_t value) {
        ControllerRow r{name, controller, {}};
        r.values.fill(value);
        return r;
    };
    return {row("Volume", 7, 127),      row("Panning", 10, 64), row("Modulation", 1, 0),
            row("Expression", 11, 127), row("Sustain", 64, 0),  row("Reverb", 91, 0),
            row("Chorus", 93, 0)};
}

// Answers the first match or null. The pointer leads into the vector, so adding or removing rows
// can leave it dangling.
ControllerRow* FindController(std::vector<ControllerRow>& rows, std::uint8_t controller) {
    for (ControllerRow& r : rows)
        if (r.controller == controller) return &r;
    return nullptr;
}

}  // namespace vell::sequencer
