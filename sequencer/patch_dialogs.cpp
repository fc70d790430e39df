/*
 * Runs the dialogs that edit patch sets, tie sets to channels and pick starting programs. The list
 * dialog opens the set dialog, which opens the name dialog. All three work on the caller's
 * PatchSet in place, so a change holds as soon as it is stored, and the list dialog then writes
 * the file however the set dialog was closed. The two channel dialogs fill one combo box per
 * channel, with item 0 standing for no choice, and read the picks back in Accept by undoing the
 * same index shift.
 */
#include "sequencer/patch_dialogs.h"

#include <filesystem>
#include <memory>

#include "platform/kernel.h"
#include "platform/user.h"
#include "sequencer/command_ids.h"

namespace vell::sequencer {

using namespace vell::winlib;
namespace {

// Stored for a channel that starts with no program; one added to it gives combo item 0, "(None)".
constexpr int kNoPatch = -1;

void AddComboItem(HWND dialog, int id, const std::string& text) {
    SendDlgItemMessage(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// The message is LB_GETCURSEL or CB_GETCURSEL. Both answer -1 when nothing is selected, so callers
// check the range before using the result as an index.
int SelectedItem(HWND dialog, int id, UINT message) {
    return static_cast<int>(SendDlgItemMessage(dialog, id, message, 0, 0));
}

// An empty folder becomes ".", as it does when the set is saved or removed, so the error text
// names the path that was tried.
std::string FileIn(const std::string& folder, const std::string& name) {
    return (std::filesystem::path(folder.empty() ? std::string(".") : folder) / name).string();
}

void ShowFileError(const WindowObject* owner, const std::string& text) {
    ShowMessage(owner, text.c_str(), "File Error", MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

// ---- 880 ---------------------------------------------------------------------------

PatchNameDialog::PatchNameDialog(WindowObject* parentObject, PatchSet& patchSet, int patch)
    : TrackDialog(parentObject, DIALOG_PATCH_NAME),
      edit(this, PATCH_NAME_EDIT, PATCH_EDIT_LENGTH),
      set(patchSet),
      number(patch) {}

void PatchNameDialog::OnInit() {
    SetDlgItemText(handle, PATCH_NAME_SET, set.name.c_str());
    SetDlgItemInt(handle, PATCH_NAME_NUMBER, static_cast<UINT>(number), FALSE);
    SendDlgItemMessage(handle, PATCH_NAME_EDIT, EM_LIMITTEXT, PATCH_EDIT_LENGTH, 0);
    // A number without a name shows as empty text. Pressing OK on it stores an empty name, which
    // is no longer the same as having none.
    const auto& current = set.names[static_cast<std::size_t>(number)];
    SetDlgItemText(handle, PATCH_NAME_EDIT, current ? current->c_str() : "");
}

bool PatchNameDialog::Accept() {
    std::string text = GetDlgItemString(handle, PATCH_NAME_EDIT);
    // A name read from a file can have up to 255 characters, so the length is held here as well:
    // 100 characters are cut to 63.
    if (text.size() > PATCH_EDIT_LENGTH) text.resize(PATCH_EDIT_LENGTH);
    SetName(set, number, text.c_str());
    return true;
}

// ---- 870 ---------------------------------------------------------------------------

PatchSetDialog::PatchSetDialog(WindowObject* parentObject, PatchSet& patchSet)
    : TrackDialog(parentObject, DIALOG_PATCH_SET),
      nameEdit(this, PATCH_SET_NAME, PATCH_EDIT_LENGTH),
      percussion(this, PATCH_SET_PERCUSSION),
      numbers(this, PATCH_SET_NUMBERS),
      editButton(this, PATCH_SET_EDIT),
      clearButton(this, PATCH_SET_CLEAR),
      set(patchSet) {}

void PatchSetDialog::OnInit() {
    SendDlgItemMessage(handle, PATCH_SET_NAME, EM_LIMITTEXT, PATCH_EDIT_LENGTH, 0);
    SetDlgItemText(handle, PATCH_SET_NAME, set.name.c_str());
    CheckDlgButton(handle, PATCH_SET_PERCUSSION, set.isPercussion ? BST_CHECKED : BST_UNCHECKED);
    FillNumbers();
}

// Rebuilds all lines from the set. Resetting the list loses the scroll position and selection, so
// both are read first and put back afterwards; on the first fill there is no selection to restore.
// Lines are added in number order, so a line's index is its patch number, and EditSelected and
// Clear rely on that.
void PatchSetDialog::FillNumbers() {
    const int selected = SelectedItem(handle, PATCH_SET_NUMBERS, LB_GETCURSEL);
    const int top =
        static_cast<int>(SendDlgItemMessage(handle, PATCH_SET_NUMBERS, LB_GETTOPINDEX, 0, 0));
    SendDlgItemMessage(handle, PATCH_SET_NUMBERS, LB_RESETCONTENT, 0, 0);
    for (int n = 0; n < PATCH_NUMBERS; ++n) {
        const auto& name = set.names[static_cast<std::size_t>(n)];
        // "===" marks a number with no name: an unnamed 5 reads "5:", a tab and "===", while an
        // empty name leaves nothing after the tab.
        const std::string line = std::to_string(n) + ":\t" + (name ? *name : std::string("==="));
        SendDlgItemMessage(handle, PATCH_SET_NUMBERS, LB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(line.c_str()));
    }
    if (top > 0) SendDlgItemMessage(handle, PATCH_SET_NUMBERS, LB_SETTOPINDEX, top, 0);
    if (selected >= 0) SendDlgItemMessage(handle, PATCH_SET_NUMBERS, LB_SETCURSEL, selected, 0);
}

// Copies the name and kind from the controls into the set, cutting the name to 63 characters.
// There is no backup of the old values to return to.
void PatchSetDialog::TakeFields() {
    std::string name = GetDlgItemString(handle, PATCH_SET_NAME);
    if (name.size() > PATCH_SET_NAME_LIMIT) name.resize(PATCH_SET_NAME_LIMIT);
    set.name = name;
    set.isPercussion = IsDlgButtonChecked(handle, PATCH_SET_PERCUSSION) == BST_CHECKED ? 1 : 0;
}

void PatchSetDialog::EditSelected() {
    const int number = SelectedItem(handle, PATCH_SET_NUMBERS, LB_GETCURSEL);
    if (number < 0 || number >= PATCH_NUMBERS) return;
    PatchNameDialog dialog(this, set, number);
    // The name dialog changes the set only when accepted, so other results need no refill.
    if (dialog.Execute() == ID_OK) FillNumbers();
}

void PatchSetDialog::OnCommand(int itemId) {
    switch (itemId) {
        case ID_OK:
            TakeFields();
            EndModal(ID_OK);
            return;
        case ID_HELP:
            // Help closes without TakeFields: a name or kind changed since the last Edit, Clear or
            // double click is dropped, while what was already taken stays in the set.
            EndModal(ID_HELP);
            return;
        case PATCH_SET_EDIT:
            // Taken first because the name dialog shows the set's name, which may just have been
            // retyped.
            TakeFields();
            EditSelected();
            return;
        case PATCH_SET_CLEAR: {
            TakeFields();
            const int number = SelectedItem(handle, PATCH_SET_NUMBERS, LB_GETCURSEL);
            if (number < 0 || number >= PATCH_NUMBERS) return;
            // Null removes the name altogether, so the line goes back to "===".
            SetName(set, number, nullptr);
            FillNumbers();
            return;
        }
        default:
            return;
    }
}

void PatchSetDialog::OnDoubleClick(int itemId) {
    if (itemId != PATCH_SET_NUMBERS) return;
    TakeFields();
    EditSelected();
}

// ---- 890 ---------------------------------------------------------------------------

PatchSetListDialog::PatchSetListDialog(WindowObject* parentObject, PatchSetList& patchSets,
                                       PatchMap& patchMap, const std::string& folder)
    : TrackDialog(parentObject, DIALOG_PATCH_SET_LIST),
      list(this, PATCH_SET_LIST),
      newButton(this, PATCH_SET_LIST_NEW),
      editButton(this, PATCH_SET_LIST_EDIT),
      deleteButton(this, PATCH_SET_LIST_DELETE),
      sets(patchSets),
      map(patchMap),
      seqDir(folder) {}

void PatchSetListDialog::OnInit() {
    FillList();
}

// Lines follow the order of the sets, and Selected uses a line's index directly as the index of
// the set. Refill after any change to the sets or their names.
void PatchSetListDialog::FillList() {
    list.Clear();
    for (std::size_t i = 0; i < sets.size(); ++i) list.AddString(sets.at(i)->name.c_str());
}

PatchSet* PatchSetListDialog::Selected() const {
    const int line = SelectedItem(handle, PATCH_SET_LIST, LB_GETCURSEL);
    if (line < 0 || static_cast<std::size_t>(line) >= sets.size()) return nullptr;
    return sets.at(static_cast<std::size_t>(line));
}

// A failed write is only reported; the set keeps its changes in memory.
void PatchSetListDialog::Save(const PatchSet& set) {
    if (!SavePatchSet(set, seqDir))
        ShowFileError(this,
                      "Unable to open file '" + FileIn(seqDir, set.fileName) + "' for writing");
}

void PatchSetListDialog::NewSet() {
    // The file comes first, since its name is what Save later writes to. If it cannot be made, no
    // set is added.
    const std::string fileName = CreatePatchSetFile(seqDir);
    if (fileName.empty()) {
        ShowFileError(this, "Unable to create a patch set file in '" + seqDir + "'");
        return;
    }
    std::unique_ptr<PatchSet> created = CreatePatchSet();
    created->name = NEW_PATCH_SET_NAME;
    created->fileName = fileName;
    created->folder = seqDir;
    PatchSetDialog dialog(this, *created);
    dialog.Execute();
    // The set is added whichever button closed the dialog. The move leaves `created` null, so the
    // pointer from Append is used from here on; the set itself stays at the same address, which
    // keeps the dialog's reference valid.
    PatchSet* set = sets.Append(std::move(created));
    Save(*set);
    FillList();
}

void PatchSetListDialog::EditSet(PatchSet* set) {
    PatchSetDialog dialog(this, *set);
    // The result is not looked at, because even a close by Help can leave changes in the set that
    // need saving.
    dialog.Execute();
    Save(*set);
    FillList();
}

void PatchSetListDialog::DeleteSet(PatchSet* set) {
    const std::string question = "Delete " + set->name + "?";
    if (ShowMessage(this, question.c_str(), "Delete Patch Set?", MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    // A set whose file stays would come back at the next start.
    if (!RemovePatchSetFile(*set, seqDir)) {
        ShowFileError(this, "Unable to delete file '" + FileIn(seqDir, set->fileName) + "'");
        return;
    }
    // Clears the set from the map's channels and then destroys it, so `set` must not be used after
    // this call.
    sets.Delete(set, map);
    FillList();
}

void PatchSetListDialog::OnCommand(int itemId) {
    switch (itemId) {
        case ID_OK:
        case ID_HELP:
            // Nothing is left to store on closing, as New, Edit and Delete each act at once.
            EndModal(itemId);
            return;
        case PATCH_SET_LIST_NEW:
            NewSet();
            return;
        case PATCH_SET_LIST_EDIT:
            if (PatchSet* set = Selected()) EditSet(set);
            return;
        case PATCH_SET_LIST_DELETE:
            if (PatchSet* set = Selected()) DeleteSet(set);
            return;
        default:
            return;
    }
}

void PatchSetListDialog::OnDoubleClick(int itemId) {
    if (itemId != PATCH_SET_LIST) return;
    if (PatchSet* set = Selected()) EditSet(set);
}

// ---- 900 ---------------------------------------------------------------------------

PatchMapDialog::PatchMapDialog(WindowObject* parentObject, const PatchSetList& patchSets,
                               PatchMap& patchMap)
    : TrackDialog(parentObject, DIALOG_PATCH_MAP), sets(patchSets), map(patchMap) {}

void PatchMapDialog::OnInit() {
    for (int channel = 0; channel < MIDI_CHANNELS; ++channel) {
        const int id = PATCH_MAP_FIRST_COMBO + channel;
        AddComboItem(handle, id, "(None)");
        int selected = 0;
        for (std::size_t i = 0; i < sets.size(); ++i) {
            AddComboItem(handle, id, sets.at(i)->name);
            // Sets are compared by address, so two with the same name stay distinct. "(None)"
            // takes item 0, which puts the set at index 2 on item 3.
            if (sets.at(i) == map.SetOf(channel)) selected = static_cast<int>(i) + 1;
        }
        SendDlgItemMessage(handle, id, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    }
}

bool PatchMapDialog::Accept() {
    for (int channel = 0; channel < MIDI_CHANNELS; ++channel) {
        const int line = SelectedItem(handle, PATCH_MAP_FIRST_COMBO + channel, CB_GETCURSEL);
        // Undoes the shift of OnInit: item 3 gives the set at index 2, while item 0 or no
        // selection (-1) gives null and clears the channel.
        PatchSet* set = line >= 1 && static_cast<std::size_t>(line) <= sets.size()
                            ? sets.at(static_cast<std::size_t>(line) - 1)
                            : nullptr;
        chosen[static_cast<std::size_t>(channel)] = set;
        map.Assign(channel, set);
    }
    return true;
}

// ---- 930 ---------------------------------------------------------------------------

InitialPatchesDialog::InitialPatchesDialog(WindowObject* parentObject, const PatchMap& patchMap,
                                           const std::int16_t (&current)[MIDI_CHANNELS])
    : TrackDialog(parentObject, DIALOG_INITIAL_PATCHES), map(patchMap) {
    // Works on a copy: the caller's array is left alone, and the picks are to be read from
    // `patches` after Accept.
    for (int channel = 0; channel < MIDI_CHANNELS; ++channel)
        patches[static_cast<std::size_t>(channel)] = current[channel];
}

void InitialPatchesDialog::OnInit() {
    for (int channel = 0; channel < MIDI_CHANNELS; ++channel) {
        const int id = INITIAL_PATCHES_FIRST_COMBO + channel;
        // A key map names keys, not programs, so the combo gets one fixed item and is disabled.
        if (map.IsPercussion(channel)) {
            AddComboItem(handle, id, "Percussion Map");
            SendDlgItemMessage(handle, id, CB_SETCURSEL, 0, 0);
            EnableWindow(GetDlgItem(handle, id), FALSE);
            continue;
        }
        AddComboItem(handle, id, "(None)");
        for (int program = 0; program < PATCH_NUMBERS; ++program) {
            const char* name = map.NameOf(channel, program);
            AddComboItem(handle, id,
                         name ? std::to_string(program) + ": " + name : std::to_string(program));
        }
        // Program 0 is item 1 and program 127 is item 128; -1 gives item 0. A value out of range,
        // such as 200, also falls back to "(None)".
        int selected = patches[static_cast<std::size_t>(channel)] + 1;
        if (selected < 0 || selected > PATCH_NUMBERS) selected = 0;
        SendDlgItemMessage(handle, id, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    }
}

bool InitialPatchesDialog::Accept() {
    for (int channel = 0; channel < MIDI_CHANNELS; ++channel) {
        const int line = SelectedItem(handle, INITIAL_PATCHES_FIRST_COMBO + channel, CB_GETCURSEL);
        // The percussion test comes first because that combo's items are not programs; such a
        // channel gets -1 whatever it held before. Elsewhere item 6 gives program 5.
        const bool program = !map.IsPercussion(channel) && line >= 1 && line <= PATCH_NUMBERS;
        patches[static_cast<std::size_t>(channel)] =
            static_cast<std::int16_t>(program ? line - 1 : kNoPatch);
    }
    return true;
}

}  // namespace vell::sequencer
