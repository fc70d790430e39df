// The pattern library's dialogs: storing a selection as a pattern, choosing one to delete,
// insert or paste, and naming one.
#pragma once

#include <string>
#include <vector>

#include "sequencer/track_dialogs.h"
#include "winlib/controls.h"

namespace vell::sequencer {

constexpr int DIALOG_STORE_PATTERN = 960;
constexpr int DIALOG_DELETE_PATTERN = 965;
constexpr int DIALOG_CHOOSE_PATTERN = 970;  // Insert and Paste
constexpr int DIALOG_PATTERN_NAME = 975;
constexpr int STORE_PATTERN_LIST = 961;
constexpr int STORE_PATTERN_NEW = 962;
constexpr int DELETE_PATTERN_LIST = 966;
constexpr int CHOOSE_PATTERN_LIST = 971;
constexpr int PATTERN_NAME_EDIT = 976;

// 975: a pattern's name, at most PATTERN_NAME_LIMIT characters.
class PatternNameDialog : public TrackDialog {
public:
    PatternNameDialog(winlib::WindowObject* parent, const std::string& name);
    void OnInit() override;
    bool Accept() override;
    winlib::EditControl edit;
    std::string name;
};

// 965 (Delete) and 970 (Insert, Paste): OK ends it with the chosen pattern's index in
// `chosen`, -1 when no line was selected.
class ChoosePatternDialog : public TrackDialog {
public:
    ChoosePatternDialog(winlib::WindowObject* parent, int templateId,
                        const std::vector<std::string>& names);
    void OnInit() override;
    bool Accept() override;
    winlib::ListBox list;
    std::vector<std::string> names;
    int chosen = -1;
};

// 960: New names a new pattern; OK over a selected pattern asks, then names it again.
// Ending with OK, `overwrite` is the index of the pattern to replace (-1 for a new one)
// and `name` its name.
class StorePatternDialog : public TrackDialog {
public:
    StorePatternDialog(winlib::WindowObject* parent, const std::vector<std::string>& names);
    void OnInit() override;
    void OnCommand(int itemId) override;
    bool Accept() override;
    winlib::ListBox list;
    winlib::PushButton newButton;
    std::vector<std::string> names;
    int overwrite = -1;
    std::string name;
};

}  // namespace vell::sequencer
