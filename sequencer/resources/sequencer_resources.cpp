/*
 * Turns lists of MadeDialog into dialog templates and registers them, and runs all the sequencer's
 * registrations once. The templates point into the caller's captions and items, so a list must
 * stay alive and unchanged after it is handed over.
 */
#include "sequencer/resources/sequencer_resources.h"

#include "platform/kernel.h"

namespace vell::sequencer {

void RegisterMadeDialogs(std::vector<MadeDialog>& made) {
    // Keeps each call's templates for good. When `kept` grows, the inner vectors move but their
    // buffers do not, so registered addresses stay valid.
    static std::vector<std::vector<DialogTemplate>> kept;
    std::vector<DialogTemplate>& templates = kept.emplace_back();
    std::vector<ResourceEntry> entries;
    templates.reserve(made.size());
    for (const MadeDialog& m : made)
        templates.push_back(DialogTemplate{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                           m.caption, m.x, m.y, m.cx, m.cy, "MS Sans Serif", 8,
                                           m.items.data(), static_cast<int>(m.items.size())});
    // Addresses are taken only once `templates` is full and can no longer reallocate.
    for (std::size_t i = 0; i < made.size(); ++i)
        entries.push_back({ResourceKind::Dialog, MAKEINTRESOURCE(static_cast<unsigned>(made[i].id)),
                           &templates[i], 1});
    RegisterResources(entries.data(), entries.size());
}

void RegisterSequencerResources() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterSequencerMenus();
    RegisterSequencerAccelerators();
    RegisterSequencerDialogTemplates();
    RegisterSequencerSetupDialogTemplates();
    RegisterEventDialogTemplates();
    RegisterSequencerImages();
}

}  // namespace vell::sequencer
