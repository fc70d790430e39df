/*
 * Formats a single MIDI event as a line of text that starts with its time in beats. EventText
 * sends meta events to AddMeta and the others to AddChannelEvent, which append to the same string.
 * When the latter finds no format for the status, EventText warns and returns an empty string.
 * FormatEvent wraps the result for callers with a fixed buffer.
 */
#include "sequencer/event_text.h"

#include "midi/append_format.h"
#include "midi/error.h"
#include "midi/event_names.h"

namespace vell::sequencer {

namespace {

using midi::AppendFormat;
using midi::KeySignatureText;
using midi::MetaEventLabel;
using midi::MetaText;
using midi::NoteName;
using midi::TimeSignatureText;

constexpr int kUnsupportedLine = 307;  // where the old module reported it from

// The types that show a value are tested before the general label lookup, so they cannot end up as
// a bare label.
void AddMeta(std::string& line, const MidiEvent* e, double beats) {
    const std::uint8_t type = e->metaType;
    if (type >= 0x01 && type <= 0x07) {
        AppendFormat(&line, "%7.3f:\t%s %s", beats, MetaEventLabel(type),
                     MetaText(e, EVENT_TEXT_SHOWN).c_str());
    } else if (type == META_TEMPO) {
        AppendFormat(&line, "%7.3f:\tSet Tempo. %ld bpm", beats,
                     static_cast<long>(Midi_EventConvertTempoToBPM(e)));
    } else if (type == META_TIME_SIGNATURE) {
        AppendFormat(&line, "%7.3f:\tSet Time Signature. %s", beats, TimeSignatureText(e).c_str());
    } else if (type == META_KEY_SIGNATURE) {
        AppendFormat(&line, "%7.3f:\tSet Key Signature. %s", beats, KeySignatureText(e).c_str());
    } else if (const char* label = MetaEventLabel(type)) {
        AppendFormat(&line, "%7.3f:\t%s", beats, label);
    } else {
        // Type, length and data are printed in hex: type 0x60 with length 2 and data 01 a0 gives
        // "ff 60 2 1 a0 ".
        AppendFormat(&line, "%7.3f:\tUnsupported Event: ff %x %x ", beats, type,
                     static_cast<unsigned>(e->length));
        const int shown = e->length & 0xFFFF;
        // Each byte adds at least two characters, so stopping after EVENT_TEXT_LIMIT bytes loses
        // nothing that EventText would keep.
        for (int i = 0; i < shown && i < static_cast<int>(EVENT_TEXT_LIMIT); ++i)
            AppendFormat(&line, "%x ", e->data[i]);
    }
}

// False for an event that has no line.
bool AddChannelEvent(std::string& line, const MidiEvent* e, double beats, int division,
                     const PatchMap& map) {
    // The map takes channels from 0 while the line counts from 1: status 0x93 looks up channel 3
    // and shows 4.
    const int channel = e->status & 0x0F;
    const int shown = channel + 1;
    const int p = e->data1;
    const int v = e->data2;
    const bool percussion = map.IsPercussion(channel);
    switch (e->status & 0xF0) {
        case 0x80:
            // On a percussion channel the key is named through the map; elsewhere it is shown as
            // note and octave, where key 60 gives octave 5.
            if (percussion)
                AppendFormat(&line, "%7.3f:\tNote Off: %2d\t%s\t%3d", beats, shown,
                             NameOrNumber(map, channel, p).c_str(), v);
            else
                AppendFormat(&line, "%7.3f:\tNote Off: %2d\t%-2s\t%d\t%3d", beats, shown,
                             NoteName(p), p / 12, v);
            return true;
        case 0x90: {
            // The duration is in ticks like the time: 240 at division 480 shows as 0.500.
            const double d = static_cast<double>(e->duration) / division;
            if (percussion)
                AppendFormat(&line, "%7.3f:\tNote On: %2d\t%s\t%3d\t%5.3f", beats, shown,
                             NameOrNumber(map, channel, p).c_str(), v, d);
            else
                AppendFormat(&line, "%7.3f:\tNote On: %2d\t%-2s\t%d\t%3d\t%5.3f", beats, shown,
                             NoteName(p), p / 12, v, d);
            return true;
        }
        case 0xA0:
            AppendFormat(&line, "%7.3f:\tPolyphonic Aftertouch: %2d %-2s %d %3d", beats, shown,
                         NoteName(p), p / 12, v);
            return true;
        case 0xB0:
            AppendFormat(&line, "%7.3f:\tController Change: %2d %d %d", beats, shown, p, v);
            return true;
        case 0xC0:
            // A percussion channel's set names keys, not programs, so its program change shows the
            // plain number.
            if (map.SetOf(channel) && !percussion)
                AppendFormat(&line, "%7.3f:\tProgram Change: %2d %s", beats, shown,
                             NameOrNumber(map, channel, p).c_str());
            else
                AppendFormat(&line, "%7.3f:\tProgram Change: %2d %d", beats, shown, p);
            return true;
        case 0xD0:
            AppendFormat(&line, "%7.3f:\tMonophonic Aftertouch: %2d %d", beats, shown, p);
            return true;
        case 0xE0:
            // The two data bytes carry 7 bits each, low part first: 0 and 64 give 8192, the centre
            // position.
            AppendFormat(&line, "%7.3f:\tPitch Bend: %2d %d", beats, shown, p + 128 * v);
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string EventText(const MidiEvent* e, int division, const PatchMap& map) {
    std::string line;
    // Converting before dividing keeps the fraction: 720 ticks at division 480 are 1.5 beats, not
    // 1.
    const double beats = static_cast<double>(e->time) / division;
    if (e->status == MIDI_META) {
        AddMeta(line, e, beats);
    } else if (!AddChannelEvent(line, e, beats, division, map)) {
        // Raised on every call for such an event, so a caller that formats repeatedly should
        // filter these events out first, as the event list does.
        ErrorHandler(ERROR_WARNING, "Unsupported event.", kUnsupportedLine, "PARSE");
        return std::string();
    }
    if (line.size() > EVENT_TEXT_LIMIT) line.resize(EVENT_TEXT_LIMIT);
    return line;
}

void FormatEvent(const ListNode* node, char* buffer, std::size_t size, int division,
                 const PatchMap& map) {
    // A zero size has to stop here, since size - 1 below would wrap to a huge number. The buffer
    // is left untouched in these cases.
    if (!node || !buffer || size == 0) return;
    const std::string text =
        EventText(static_cast<const MidiEvent*>(LIST_Data(node)), division, map);
    const std::size_t n = std::min(text.size(), size - 1);
    // std::string::copy writes no terminator, so it is added separately; a buffer of 10 bytes
    // takes 9 characters.
    text.copy(buffer, n);
    buffer[n] = '\0';
}

}  // namespace vell::sequencer
