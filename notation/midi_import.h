// A Standard MIDI File as a score: one stave per track, quantized, clefed and beamed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "midi/event.h"
#include "notation/score.h"

namespace vell::notation {

constexpr int IMPORT_MAX_TRACKS = 25;
constexpr int QUANTIZE_FINEST = 6;  // hemidemisemiquaver grid

// Kept through the filter: note-offs, note-ons, text, tempo, time and key signatures,
// copyright, track name and every meta kind from bit 16 up.
constexpr std::uint32_t IMPORT_KIND_MASK = 0xFFFFDB03u;

struct QuantizeShifts {
    int position = QUANTIZE_FINEST;  // 0 semibreve ... 6 hemidemisemiquaver
    int duration = QUANTIZE_FINEST;
};

// Asked when the import is told to ask: the dialog's caption and the shifts to fill in
// (a shift left below 0 counts as the finest). False cancels the import.
using QuantizeChooser = std::function<bool(const std::string& caption, QuantizeShifts* shifts)>;

// Null when the file is refused or the chooser cancels; a refusal beeps and leaves its
// message in ImportMidiFailureMessage() (empty after a cancel).
Score* ImportMidiFile(const char* fileName, bool askQuantization, std::string* title,
                      const QuantizeChooser& choose = nullptr);
const std::string& ImportMidiFailureMessage();

// What the last import found besides its score.
struct ImportReport {
    bool damaged = false;  // a track ended at damage, or fewer tracks came than announced
    int tracksRead = 0;
    int tracksAnnounced = 0;
    long eventsRead = 0;  // as the file holds them, before anything is left out
    int textsCut = 0;     // names and texts cut to what a notation file holds
};
const ImportReport& LastImportReport();
// One line for the user when the last import cut names or texts; empty otherwise.
std::string ImportMidiWarning();

// The pieces of the import, for callers that hold tracks already.
struct ImportState {
    bool flats = false;              // accidental preference, carried across tracks
    std::int16_t timeNumerator = 0;  // current time signature; 0 for none yet
    std::int16_t timeDenominator = 0;
    int textsCut = 0;  // names and texts longer than a notation file holds
};
Voice VoiceForMidiNote(int note, bool flats);
// Key index of a key signature's sharps-or-flats byte; 0 when no key matches.
int KeyIndexForSignature(std::int8_t sharpsOrFlats);
// A one-point track with absolute times at `division` as an item list; `staveName` gets
// the first track name when it is still empty.
ListNode* TrackToItemList(ListNode* track, std::uint16_t division, ImportState* state,
                          std::string* staveName, bool* named);

}  // namespace vell::notation
