/*
 * Walks a table that ends at command 0, setting each listed item either way, so items are enabled
 * again once their conditions clear.
 */
#include "winlib/command_enable_table.h"

namespace vell::winlib {

void GreyMenuCommands(HMENU menu, CommandEnableTable table, DWORD disabledConditions) {
    if (!menu || !table) return;
    for (const CommandEnableEntry* entry = table; entry->command != 0; ++entry) {
        const UINT state = CommandGreyed(*entry, disabledConditions) ? MF_GRAYED : MF_ENABLED;
        EnableMenuItem(menu, entry->command, MF_BYCOMMAND | state);
    }
}

}  // namespace vell::winlib
