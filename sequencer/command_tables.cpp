/*
 * Holds the table of conditions that grey each command, one for the frame and one for each kind of
 * track view. The view tables are copies of the frame's with a few entries changed, so an edit to
 * kFrame reaches all three.
 */
#include "sequencer/command_tables.h"

#include <vector>

#include "sequencer/command_ids.h"

namespace vell::sequencer {

using namespace vell::winlib;

namespace {

// clang-format off
const std::vector<CommandEnableEntry> kFrame = {
    {1010, 0}, {1001, 33}, {1002, 0}, {1008, 33}, {1009, 17}, {4003, 1}, {4002, 17},
    {4001, 17}, {4000, 17}, {1003, 1}, {1004, 1}, {1005, 1}, {1006, 0}, {1101, 3},
    {1102, 5}, {1103, 5}, {1104, 5}, {1105, 9}, {1107, 48}, {1108, 48}, {1109, 48},
    {1110, 4}, {1111, 5}, {1112, 1}, {1106, 0}, {1215, 1}, {1201, 5}, {1202, 5},
    {1203, 5}, {1204, 5}, {1205, 5}, {1206, 5}, {1207, 5}, {1208, 5}, {1209, 5},
    {1210, 5}, {1211, 5}, {1212, 5}, {1213, 1}, {1214, 1}, {1800, 0}, {1801, 0},
    {1802, 5}, {1803, 0}, {1804, 5}, {1806, 5}, {1301, 0}, {1302, 0}, {1303, 0},
    {1308, 1}, {1309, 1}, {1304, 0}, {1305, 0}, {1401, 1}, {1402, 0}, {1403, 1},
    {0, 0},
};
// clang-format on

std::vector<CommandEnableEntry> Variant(std::initializer_list<CommandEnableEntry> changes) {
    // Only conditions change; order, length and the closing zero entry stay. A change for a
    // command that kFrame does not list has no effect.
    std::vector<CommandEnableEntry> table = kFrame;
    for (const CommandEnableEntry& change : changes)
        for (CommandEnableEntry& entry : table)
            if (entry.command == change.command) entry.conditions = change.conditions;
    return table;
}

// Must stay below kFrame, which has to be built before it is copied. Renaming drops from 5 to 1
// here, so it no longer needs a selection.
const std::vector<CommandEnableEntry> kPianoRoll =
    Variant({{CMD_EVENT_LIST, 1}, {CMD_PIANO_ROLL, 48}, {CMD_RENAME, 1}, {CMD_TRACK_INFO, 1}});
const std::vector<CommandEnableEntry> kEventList =
    Variant({{CMD_EVENT_LIST, 48}, {CMD_PIANO_ROLL, 1}, {CMD_RENAME, 1}, {CMD_TRACK_INFO, 1}});

}  // namespace

const CommandEnableEntry* const FRAME_COMMAND_TABLE = kFrame.data();
const CommandEnableEntry* const PIANO_ROLL_COMMAND_TABLE = kPianoRoll.data();
const CommandEnableEntry* const EVENT_LIST_COMMAND_TABLE = kEventList.data();

}  // namespace vell::sequencer
