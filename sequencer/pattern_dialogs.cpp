/*
 * The dialogs here copy the pattern names they are given, show them in a list box from OnInit, and
 * turn the selected line back into an index into that copy. Results stay in public fields, to be
 * read once Execute has answered ID_OK. Storing runs the name dialog nested inside its own, so one
 * OK can depend on another.
 */
#include "sequencer/pattern_dialogs.h"

#include "platform/user.h"
#include "sequencer/command_ids.h"
#include "sequencer/pattern_library.h"

namespace vell::sequencer {

using namespace vell::winlib;
namespace {

// Any template other than the delete one gets the list of the choose dialog.
int ListIdOf(int templateId) {
    return templateId == DIALOG_DELETE_PATTERN ? DELETE_PATTERN_LIST : CHOOSE_PATTERN_LIST;
}

void FillList(ListBox& list, const std::vector<std::string>& names) {
    list.Clear();
    for (const std::string& name : names) list.AddString(name.c_str());
}

// LB_GETCURSEL answers LB_ERR, which is -1, when no line is selected, so callers check for a
// negative line.
int SelectedLine(HWND dialog, int listId) {
    return static_cast<int>(SendDlgItemMessage(dialog, listId, LB_GETCURSEL, 0, 0));
}

}  // namespace

PatternNameDialog::PatternNameDialog(WindowObject* parentObject, const std::string& current)
    : TrackDialog(parentObject, DIALOG_PATTERN_NAME),
      edit(this, PATTERN_NAME_EDIT, static_cast<int>(PATTERN_NAME_LIMIT)),
      name(current) {}

void PatternNameDialog::OnInit() {
    // This limits only what the user types, not text set by the program, which is why Accept cuts
    // the name again.
    SendDlgItemMessage(handle, PATTERN_NAME_EDIT, EM_LIMITTEXT, PATTERN_NAME_LIMIT, 0);
    SetDlgItemText(handle, PATTERN_NAME_EDIT, name.c_str());
}

bool PatternNameDialog::Accept() {
    name = GetDlgItemString(handle, PATTERN_NAME_EDIT);
    // The name's field holds its zero byte too.
    if (name.size() > PATTERN_NAME_LIMIT) name.resize(PATTERN_NAME_LIMIT);
    return true;
}

ChoosePatternDialog::ChoosePatternDialog(WindowObject* parentObject, int templateId,
                                         const std::vector<std::string>& patternNames)
    : TrackDialog(parentObject, templateId),
      list(this, ListIdOf(templateId)),
      names(patternNames) {}

void ChoosePatternDialog::OnInit() {
    FillList(list, names);
}

bool ChoosePatternDialog::Accept() {
    const int line = SelectedLine(handle, list.id);
    // With nothing selected the dialog still ends with OK, so the caller must check for -1 before
    // indexing.
    chosen = line >= 0 && line < static_cast<int>(names.size()) ? line : -1;
    return true;
}

StorePatternDialog::StorePatternDialog(WindowObject* parentObject,
                                       const std::vector<std::string>& patternNames)
    : TrackDialog(parentObject, DIALOG_STORE_PATTERN),
      list(this, STORE_PATTERN_LIST),
      newButton(this, STORE_PATTERN_NEW),
      names(patternNames) {}

void StorePatternDialog::OnInit() {
    FillList(list, names);
}

void StorePatternDialog::OnCommand(int itemId) {
    if (itemId != STORE_PATTERN_NEW) {
        TrackDialog::OnCommand(itemId);
        return;
    }
    PatternNameDialog named(this, std::string());
    // Cancelling the name leaves this dialog open with its fields untouched.
    if (named.Execute() != ID_OK) return;
    overwrite = -1;
    name = named.name;
    EndModal(ID_OK);
}

bool StorePatternDialog::Accept() {
    const int line = SelectedLine(handle, STORE_PATTERN_LIST);
    if (line < 0 || line >= static_cast<int>(names.size())) return false;
    const std::string question = "Overwrite '" + names[static_cast<std::size_t>(line)] + "'?";
    if (ShowMessage(this, question.c_str(), "Overwrite Pattern", MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return false;
    PatternNameDialog named(this, names[static_cast<std::size_t>(line)]);
    if (named.Execute() != ID_OK) return false;
    // Set only after both the question and the naming went through, so a refusal leaves no
    // half-made result.
    overwrite = line;
    name = named.name;
    return true;
}

}  // namespace vell::sequencer
