#include "sequencer/event_text.h"

#include <cstdarg>
#include <cstdio>

#include "midi/error.h"
#include "midi/event_names.h"

namespace vell::sequencer {

namespace {

using midi::KeySignatureText;
using midi::MetaText;
using midi::NoteName;
using midi::TimeSignatureText;

constexpr int kUnsupportedLine = 307;  // where the old module reported it from

// A line that never grows past EVENT_TEXT_LIMIT characters.
class Line {
public:
    void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (text_.size() >= EVENT_TEXT_LIMIT) return;
        char piece[EVENT_TEXT_LIMIT + 1];
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(piece, sizeof piece, format, args);
        va_end(args);
        if (n <= 0) return;
        text_.append(piece, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof piece - 1));
        if (text_.size() > EVENT_TEXT_LIMIT) text_.resize(EVENT_TEXT_LIMIT);
    }
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
};

const char* MetaLabel(std::uint8_t type) {
    switch (type) {
        case 0x00:
            return "Sequence Number:";
        case 0x01:
            return "Text Event:";
        case 0x02:
            return "Copyright Notice:";
        case 0x03:
            return "Track Name:";
        case 0x04:
            return "Instrument Name:";
        case 0x05:
            return "Lyric:";
        case 0x06:
            return "Text Marker:";
        case 0x07:
            return "Cue Point:";
        case META_END_OF_TRACK:
            return "End of Track.";
        case META_SMPTE_OFFSET:
            return "Set SMPTE Offset:";
        case META_SEQUENCER_SPECIFIC:
            return "Sequencer Specific Event:";
        default:
            return nullptr;
    }
}

void AddMeta(Line& line, const MidiEvent* e, double beats) {
    const std::uint8_t type = e->metaType;
    if (type >= 0x01 && type <= 0x07) {
        line.Add("%7.3f:\t%s %s", beats, MetaLabel(type), MetaText(e, EVENT_TEXT_SHOWN).c_str());
    } else if (type == META_TEMPO) {
        line.Add("%7.3f:\tSet Tempo. %ld bpm", beats,
                 static_cast<long>(Midi_EventConvertTempoToBPM(e)));
    } else if (type == META_TIME_SIGNATURE) {
        line.Add("%7.3f:\tSet Time Signature. %s", beats, TimeSignatureText(e).c_str());
    } else if (type == META_KEY_SIGNATURE) {
        line.Add("%7.3f:\tSet Key Signature. %s", beats, KeySignatureText(e).c_str());
    } else if (const char* label = MetaLabel(type)) {
        line.Add("%7.3f:\t%s", beats, label);
    } else {
        line.Add("%7.3f:\tUnsupported Event: ff %x %x ", beats, type,
                 static_cast<unsigned>(e->length));
        const int shown = e->length & 0xFFFF;
        for (int i = 0; i < shown && i < static_cast<int>(EVENT_TEXT_LIMIT); ++i)
            line.Add("%x ", e->data[i]);
    }
}

// False for an event that has no line.
bool AddChannelEvent(Line& line, const MidiEvent* e, double beats, int division,
                     const PatchMap& map) {
    const int channel = e->status & 0x0F;
    const int shown = channel + 1;
    const int p = e->data1;
    const int v = e->data2;
    const bool percussion = map.IsPercussion(channel);
    switch (e->status & 0xF0) {
        case 0x80:
            if (percussion)
                line.Add("%7.3f:\tNote Off: %2d\t%s\t%3d", beats, shown,
                         NameOrNumber(map, channel, p).c_str(), v);
            else
                line.Add("%7.3f:\tNote Off: %2d\t%-2s\t%d\t%3d", beats, shown, NoteName(p), p / 12,
                         v);
            return true;
        case 0x90: {
            const double d = static_cast<double>(e->duration) / division;
            if (percussion)
                line.Add("%7.3f:\tNote On: %2d\t%s\t%3d\t%5.3f", beats, shown,
                         NameOrNumber(map, channel, p).c_str(), v, d);
            else
                line.Add("%7.3f:\tNote On: %2d\t%-2s\t%d\t%3d\t%5.3f", beats, shown, NoteName(p),
                         p / 12, v, d);
            return true;
        }
        case 0xA0:
            line.Add("%7.3f:\tPolyphonic Aftertouch: %2d %-2s %d %3d", beats, shown, NoteName(p),
                     p / 12, v);
            return true;
        case 0xB0:
            line.Add("%7.3f:\tController Change: %2d %d %d", beats, shown, p, v);
            return true;
        case 0xC0:
            if (map.SetOf(channel) && !percussion)
                line.Add("%7.3f:\tProgram Change: %2d %s", beats, shown,
                         NameOrNumber(map, channel, p).c_str());
            else
                line.Add("%7.3f:\tProgram Change: %2d %d", beats, shown, p);
            return true;
        case 0xD0:
            line.Add("%7.3f:\tMonophonic Aftertouch: %2d %d", beats, shown, p);
            return true;
        case 0xE0:
            line.Add("%7.3f:\tPitch Bend: %2d %d", beats, shown, p + 128 * v);
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string EventText(const MidiEvent* e, int division, const PatchMap& map) {
    Line line;
    const double beats = static_cast<double>(e->time) / division;
    if (e->status == MIDI_META) {
        AddMeta(line, e, beats);
    } else if (!AddChannelEvent(line, e, beats, division, map)) {
        ErrorHandler(ERROR_WARNING, "Unsupported event.", kUnsupportedLine, "PARSE");
        return std::string();
    }
    return line.Take();
}

void FormatEvent(const ListNode* node, char* buffer, std::size_t size, int division,
                 const PatchMap& map) {
    if (!node || !buffer || size == 0) return;
    const std::string text =
        EventText(static_cast<const MidiEvent*>(LIST_Data(node)), division, map);
    const std::size_t n = std::min(text.size(), size - 1);
    text.copy(buffer, n);
    buffer[n] = '\0';
}

}  // namespace vell::sequencer
