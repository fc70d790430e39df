// Greying of commands from a condition mask.
#pragma once

#include "winlib/window_object.h"

namespace vell::winlib {

// A command is greyed while the mask shares a bit with its conditions.
inline bool CommandGreyed(const CommandEnableEntry& entry, DWORD disabledConditions) {
    return (entry.conditions & disabledConditions) != 0;
}

// Applies `table` to the items of `menu`, by command.
void GreyMenuCommands(HMENU menu, CommandEnableTable table, DWORD disabledConditions);

}  // namespace vell::winlib
