#include "midi/csound_score.h"

#include <cstdarg>
#include <cstdio>

#include "midi/event_names.h"
#include "midi/whole_file.h"

namespace vell::midi {

namespace {

struct TempoEntry {
    double beat;
    long bpm;
};

class ScoreText {
public:
    void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char line[512];
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        if (n > 0)
            text_.append(line, static_cast<std::size_t>(n) < sizeof line ? n : sizeof line - 1);
    }
    void AddText(const std::string& s) { text_ += s; }
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
};

const char* MetaLabel(std::uint8_t type) {
    switch (type) {
        case 0x00:
            return ";; Sequence Number:";
        case 0x01:
            return ";; Text Event:";
        case 0x02:
            return ";; Copyright Notice:";
        case 0x03:
            return ";; Track Name:";
        case 0x04:
            return ";; Instrument Name:";
        case 0x05:
            return ";; Lyric:";
        case 0x06:
            return ";; Text Marker:";
        case 0x07:
            return ";; Cue Point:";
        case META_END_OF_TRACK:
            return ";; End of Track.";
        case META_SMPTE_OFFSET:
            return ";; Set SMPTE Offset:";
        case META_SEQUENCER_SPECIFIC:
            return ";; Sequencer Specific Event:";
        default:
            return nullptr;
    }
}

// A line break inside a comment would make the rest of the text a score statement.
std::string CommentText(const MidiEvent* e) {
    std::string text = MetaText(e, static_cast<std::size_t>(-1));
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

void AddMetaComment(ScoreText& out, const MidiEvent* e, double beat, TempoEntry* tempos,
                    int* tempoCount) {
    const std::uint8_t type = e->metaType;
    if (type == META_TEMPO) {
        const long bpm = Midi_EventConvertTempoToBPM(e);
        out.Add(";; Tempo %ld ", bpm);
        if (*tempoCount < CSOUND_TEMPO_ENTRIES) tempos[(*tempoCount)++] = {beat, bpm};
    } else if (type == META_TIME_SIGNATURE) {
        out.Add(";; Set Time Signature. %s", TimeSignatureText(e).c_str());
    } else if (type == META_KEY_SIGNATURE) {
        out.Add(";; Set Key Signature. %s", KeySignatureText(e).c_str());
    } else if (const char* label = MetaLabel(type)) {
        out.AddText(label);
    } else {
        out.Add(";; Unsupported Event: %f %x %lx ", beat, type, static_cast<long>(e->length));
        for (int i = 0; i < (e->length & 0xFFFF); ++i) out.Add("%x ", e->data[i]);
    }
    if (type >= 0x01 && type <= 0x07)
        out.AddText(" " + CommentText(e) + "\n");
    else
        out.Add(" (%7.2f)\n", beat);
}

void AddNote(ScoreText& out, int instrument, const MidiEvent* e, double division) {
    out.Add("i%d\t%7f\t%7f\t%d.%02d\t%d\t; %s\n", instrument, e->time / division,
            e->duration / division, e->data1 / 12 + 3, e->data1 % 12, e->data2, NoteName(e->data1));
}

void AddTempoStatement(ScoreText& out, const TempoEntry* tempos, int count) {
    if (count == 0) return;
    out.AddText(";; Tempo changes\nt ");
    // Each tempo holds until the next change.
    for (int i = 0; i + 1 < count; ++i)
        out.Add("%f %ld %f %ld ", tempos[i].beat, tempos[i].bpm, tempos[i + 1].beat, tempos[i].bpm);
    out.Add("%f %ld\n", tempos[count - 1].beat, tempos[count - 1].bpm);
}

}  // namespace

std::string CsoundScore(const MidiHeader& header, ListNode* const* tracks, int trackCount) {
    ScoreText out;
    TempoEntry tempos[CSOUND_TEMPO_ENTRIES];
    int tempoCount = 0;
    const double division = header.division;
    for (int t = 0; t < trackCount; ++t) {
        for (ListNode* node = tracks[t]; node; node = node->next) {
            const MidiEvent* e = LIST_Payload<const MidiEvent>(node);
            if (e->status == MIDI_META)
                AddMetaComment(out, e, e->time / division, tempos, &tempoCount);
            else if ((e->status & 0xF0) == 0x90)
                AddNote(out, t, e, division);
        }
    }
    AddTempoStatement(out, tempos, tempoCount);
    out.AddText("e\n");
    return out.Take();
}

int WriteCsoundScore(const char* path, const MidiHeader& header, ListNode* const* tracks,
                     int trackCount) {
    return SaveWholeFile(path, WithCrLf(CsoundScore(header, tracks, trackCount)));
}

}  // namespace vell::midi
