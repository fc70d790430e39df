// The controller values the mixer sets and Play sends: a row per controller, a value per
// channel.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vell::sequencer {

struct ControllerRow {
    std::string name;
    std::uint8_t controller;
    std::array<std::uint8_t, 16> values;
};

// "Volume" 7 127, "Panning" 10 64, "Modulation" 1 0, "Expression" 11 127, "Sustain" 64 0,
// "Reverb" 91 0, "Chorus" 93 0: each value on all 16 channels.
std::vector<ControllerRow> DefaultControllers();

// The row of a controller number, or null.
ControllerRow* FindController(std::vector<ControllerRow>& rows, std::uint8_t controller);

}  // namespace vell::sequencer
