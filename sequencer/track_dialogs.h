// The dialogs of the track commands. Each answers its values in public fields once it
// ended with OK (ID_OK); Cancel ends it with ID_CANCEL, Help does nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "winlib/controls.h"
#include "winlib/dialog.h"

namespace vell::sequencer {

// Control identifiers.
constexpr int FILTER_EVENT_HELP = 111;
// The boxes carry the identifiers 0 to 19, one for each mask bit. The mask has 32 bits, which is
// the upper bound for this count.
constexpr int FILTER_EVENT_BOXES = 20;
// Position of "Sequencer Specific" in FILTER_EVENT_NAMES, and so bit 13 of the mask.
constexpr int FILTER_EVENT_SEQUENCER_SPECIFIC = 13;
constexpr int FILTER_CHANNEL_COMBO = 631;
constexpr int FILTER_PITCH_DIRECTION = 641;
constexpr int FILTER_PITCH_NOTE = 642;
constexpr int FILTER_PITCH_OCTAVE = 643;
constexpr int TRACK_INFO_NAME = 651;
constexpr int TRACK_INFO_INSTRUMENT = 652;
constexpr int TRACK_INFO_EVENTS = 653;
constexpr int TRACK_INFO_LENGTH = 654;
constexpr int TRACK_INFO_HIGHEST = 655;
constexpr int TRACK_INFO_LOWEST = 656;
constexpr int RENAME_EDIT = 661;
// Counts characters without the terminating null. RenameDialog uses it for the typing limit and
// again for the cut in Accept.
constexpr int RENAME_LENGTH = 256;
constexpr int MERGE_LABEL = 671;
constexpr int MERGE_COMBO = 672;
constexpr int QUANTIZE_POSITION_CHECK = 681;
constexpr int QUANTIZE_POSITION_COMBO = 682;
constexpr int QUANTIZE_DURATION_CHECK = 683;
constexpr int QUANTIZE_DURATION_COMBO = 684;
constexpr int TRANSPOSE_UP = 691;
constexpr int TRANSPOSE_DOWN = 692;
constexpr int TRANSPOSE_LABEL = 693;
constexpr int CHANGE_CHANNEL_FROM = 751;
constexpr int CHANGE_CHANNEL_TO = 752;
constexpr int SPLIT_CHANNEL_COMBO = 756;
constexpr int SPLIT_PITCH_NOTE = 981;
constexpr int SPLIT_PITCH_OCTAVE = 982;

// "C" ... "B", by pitch mod 12.
extern const char* const NOTE_NAMES[12];
// The kinds the event filter's boxes stand for, box n for kind bit n.
extern const char* const FILTER_EVENT_NAMES[FILTER_EVENT_BOXES];

// OK, Cancel and Help, and what ending with OK checks first.
class TrackDialog : public winlib::Dialog {
public:
    // helpId is the identifier of the Help button in the template; FilterEventDialog is the one
    // that passes its own.
    TrackDialog(winlib::WindowObject* parent, int templateId, int helpId = 10003);
    // An override must hand on the identifiers it does not handle itself, or OK and Cancel stop
    // working.
    void OnCommand(int itemId) override;
    // False keeps the dialog open.
    virtual bool Accept() { return true; }

protected:
    // The zero-based position of the selected item, or -1 when there is none.
    int SelectedIndex(int comboId) const;
    // Fills a combo box and selects one item.
    void FillCombo(winlib::ComboBox& combo, const std::vector<std::string>& items, int selected);

    winlib::PushButton ok;
    winlib::PushButton cancel;
    winlib::PushButton help;
};

// Asks for kinds of event, answered as a set of bits.
class FilterEventDialog : public TrackDialog {
public:
    explicit FilterEventDialog(winlib::WindowObject* parent);
    bool Accept() override;
    // Bit n is set when box n was checked; filled in by Accept.
    std::uint32_t mask = 0;
};

// Asks for one channel, shown as 1 to 16 and answered from zero.
class FilterChannelDialog : public TrackDialog {
public:
    explicit FilterChannelDialog(winlib::WindowObject* parent);
    void OnInit() override;
    bool Accept() override;
    winlib::ComboBox channelBox;
    // Stays -1 until Accept has read a number from 1 to 16.
    int channel = -1;  // 0-15
};

// Asks for a pitch, as note and octave, and for the side of it that is meant.
class FilterPitchDialog : public TrackDialog {
public:
    explicit FilterPitchDialog(winlib::WindowObject* parent);
    void OnInit() override;
    void OnCommand(int itemId) override;
    bool Accept() override;
    winlib::PushButton directionButton;
    winlib::ComboBox noteBox;
    winlib::ComboBox octaveBox;
    int direction = 1;  // 1 above, 0 below
    // Index into NOTE_NAMES, so 0 is C and 11 is B.
    int note = 0;
    int octave = 5;
};

// The values TrackInfoDialog shows. The caller prepares the texts, including the placeholders for
// missing ones; the dialog formats just the two numbers.
struct TrackInfo {
    std::string name;        // "Un-named" when the track has none
    std::string instrument;  // "-" when it has none
    int events = 0;
    double beats = 0;
    std::string highest;  // "-" without notes
    std::string lowest;
};

// Shows a track's values and reads nothing back, so OK ends it without a check.
class TrackInfoDialog : public TrackDialog {
public:
    TrackInfoDialog(winlib::WindowObject* parent, const TrackInfo& info);
    void OnInit() override;
    // A copy, so the caller's structure need not outlive the constructor call.
    TrackInfo info;
};

// Edits a name, starting from the current one.
class RenameDialog : public TrackDialog {
public:
    RenameDialog(winlib::WindowObject* parent, const std::string& name);
    void OnInit() override;
    bool Accept() override;
    winlib::EditControl edit;
    // Holds the current name until Accept replaces it with the edited text, at most RENAME_LENGTH
    // characters long.
    std::string name;
};

// Asks which other track to merge with the selected one. Track numbers count from zero, in the
// label and the list too.
class MergeDialog : public TrackDialog {
public:
    // `selected` is the track to merge; the others are offered.
    MergeDialog(winlib::WindowObject* parent, int selected, int trackCount);
    void OnInit() override;
    bool Accept() override;
    winlib::ComboBox trackBox;
    int selected;
    int trackCount;
    // A track number, not a list position; -1 until Accept has set it.
    int other = -1;
};

// Asks whether to quantize positions, durations or both, with a separate grid for each.
class QuantizeTrackDialog : public TrackDialog {
public:
    explicit QuantizeTrackDialog(winlib::WindowObject* parent);
    void OnInit() override;
    void OnCommand(int itemId) override;
    bool Accept() override;
    winlib::CheckBox positionCheck;
    winlib::CheckBox durationCheck;
    winlib::ComboBox positionBox;
    winlib::ComboBox durationBox;
    bool quantizePosition = false;
    bool quantizeDuration = false;
    // Has a meaning only when quantizePosition is true; durationGrid goes with quantizeDuration in
    // the same way.
    int positionGrid = 5;  // 0 semibreve ... 6 hemidemisemiquaver
    int durationGrid = 5;
};

// Counts semitones up and down by button. It has no Accept of its own because the count is current
// after every click.
class TransposeDialog : public TrackDialog {
public:
    explicit TransposeDialog(winlib::WindowObject* parent);
    void OnInit() override;
    void OnCommand(int itemId) override;
    winlib::PushButton up;
    winlib::PushButton down;
    // From -100 to 100, negative for down; 0 is accepted as well.
    int semitones = 0;

private:
    void ShowSemitones();
};

// Asks for a source and a target channel, both answered as 0 to 15.
class ChangeChannelDialog : public TrackDialog {
public:
    explicit ChangeChannelDialog(winlib::WindowObject* parent);
    void OnInit() override;
    bool Accept() override;
    winlib::ComboBox fromBox;
    winlib::ComboBox toBox;
    int from = 0;
    int to = 0;
};

// Asks for one channel, answered as 0 to 15.
class SplitChannelDialog : public TrackDialog {
public:
    explicit SplitChannelDialog(winlib::WindowObject* parent);
    void OnInit() override;
    bool Accept() override;
    winlib::ComboBox channelBox;
    int channel = 0;
};

// Asks for a pitch as an index into NOTE_NAMES and an octave from 0 to 11.
class SplitPitchDialog : public TrackDialog {
public:
    explicit SplitPitchDialog(winlib::WindowObject* parent);
    void OnInit() override;
    bool Accept() override;
    winlib::ComboBox noteBox;
    winlib::ComboBox octaveBox;
    int note = 0;
    int octave = 5;
};

// "1" to "16".
std::vector<std::string> ChannelNumbers();

}  // namespace vell::sequencer
