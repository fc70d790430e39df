// The dialogs of the patch sets: the list of sets, one set's names, one name, the patch
// map, and the initial patches chosen by name.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sequencer/patch_map.h"
#include "sequencer/patch_set.h"
#include "sequencer/track_dialogs.h"
#include "winlib/controls.h"

namespace vell::sequencer {

constexpr int DIALOG_PATCH_SET = 870;
constexpr int PATCH_SET_NAME = 871;
constexpr int PATCH_SET_NUMBERS = 872;
constexpr int PATCH_SET_EDIT = 873;
constexpr int PATCH_SET_CLEAR = 874;
constexpr int PATCH_SET_PERCUSSION = 875;
constexpr int DIALOG_PATCH_NAME = 880;
constexpr int PATCH_NAME_SET = 881;
constexpr int PATCH_NAME_NUMBER = 882;
constexpr int PATCH_NAME_EDIT = 883;
constexpr int DIALOG_PATCH_SET_LIST = 890;
constexpr int PATCH_SET_LIST = 891;
constexpr int PATCH_SET_LIST_EDIT = 892;
constexpr int PATCH_SET_LIST_DELETE = 893;
constexpr int PATCH_SET_LIST_NEW = 894;
constexpr int DIALOG_PATCH_MAP = 900;
constexpr int PATCH_MAP_FIRST_COMBO = 901;  // channels 1-16: 901-916
constexpr int DIALOG_INITIAL_PATCHES = 930;
constexpr int INITIAL_PATCHES_FIRST_COMBO = 931;  // channels 1-16: 931-946
constexpr int PATCH_EDIT_LENGTH = 63;             // the 64-character fields, less the zero

// 880: the name of one number of a set. OK stores the typed text (empty is a name too).
class PatchNameDialog : public TrackDialog {
public:
    PatchNameDialog(winlib::WindowObject* parent, PatchSet& set, int number);
    void OnInit() override;
    bool Accept() override;
    winlib::EditControl edit;
    PatchSet& set;
    int number;
};

// 870: a set's name, its kind and its 128 names. OK and Help close it.
class PatchSetDialog : public TrackDialog {
public:
    PatchSetDialog(winlib::WindowObject* parent, PatchSet& set);
    void OnInit() override;
    void OnCommand(int itemId) override;
    void OnDoubleClick(int itemId) override;
    winlib::EditControl nameEdit;
    winlib::CheckBox percussion;
    winlib::ListBox numbers;
    winlib::PushButton editButton;
    winlib::PushButton clearButton;
    PatchSet& set;

private:
    void TakeFields();
    void FillNumbers();
    void EditSelected();
};

// 890: every set, with New, Edit and Delete, each written to (or removed from) SeqDir at
// once. OK and Help close it.
class PatchSetListDialog : public TrackDialog {
public:
    PatchSetListDialog(winlib::WindowObject* parent, PatchSetList& sets, PatchMap& map,
                       const std::string& seqDir);
    void OnInit() override;
    void OnCommand(int itemId) override;
    void OnDoubleClick(int itemId) override;
    winlib::ListBox list;
    winlib::PushButton newButton;
    winlib::PushButton editButton;
    winlib::PushButton deleteButton;
    PatchSetList& sets;
    PatchMap& map;
    std::string seqDir;

private:
    void FillList();
    PatchSet* Selected() const;
    void NewSet();
    void EditSet(PatchSet* set);
    void DeleteSet(PatchSet* set);
    void Save(const PatchSet& set);
};

// 900: a set for each channel, or none.
class PatchMapDialog : public TrackDialog {
public:
    PatchMapDialog(winlib::WindowObject* parent, const PatchSetList& sets, PatchMap& map);
    void OnInit() override;
    bool Accept() override;
    const PatchSetList& sets;
    PatchMap& map;
    std::array<PatchSet*, MIDI_CHANNELS> chosen{};
};

// 930: the program each channel starts with (-1 none), by number and name; a channel
// with a key map has none to choose.
class InitialPatchesDialog : public TrackDialog {
public:
    InitialPatchesDialog(winlib::WindowObject* parent, const PatchMap& map,
                         const std::int16_t (&patches)[MIDI_CHANNELS]);
    void OnInit() override;
    bool Accept() override;
    const PatchMap& map;
    std::array<std::int16_t, MIDI_CHANNELS> patches{};
};

}  // namespace vell::sequencer
