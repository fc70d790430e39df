/*
 * Builds a score as one string by walking the tracks in order, turning meta events into comments
 * and note events into instrument statements. Tempo events are also collected on the way and
 * become a single statement after the last track. Event times are divided by the header's
 * division, which must not be zero, to give beats. The file is written only once the whole text
 * exists.
 */
#include "midi/csound_score.h"

#include "midi/append_format.h"
#include "midi/event_names.h"
#include "midi/whole_file.h"

namespace vell::midi {

namespace {

struct TempoEntry {
    double beat;
    long bpm;
};

// A line break inside a comment would make the rest of the text a score statement.
std::string CommentText(const MidiEvent* e) {
    std::string text = MetaText(e, static_cast<std::size_t>(-1));
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

void AddMetaComment(std::string& out, const MidiEvent* e, double beat, TempoEntry* tempos,
                    int* tempoCount) {
    const std::uint8_t type = e->metaType;
    if (type == META_TEMPO) {
        const long bpm = Midi_EventConvertTempoToBPM(e);
        AppendFormat(&out, ";; Tempo %ld ", bpm);
        // A full table only stops the collecting; the comment above is written either way.
        if (*tempoCount < CSOUND_TEMPO_ENTRIES) tempos[(*tempoCount)++] = {beat, bpm};
    } else if (type == META_TIME_SIGNATURE) {
        AppendFormat(&out, ";; Set Time Signature. %s", TimeSignatureText(e).c_str());
    } else if (type == META_KEY_SIGNATURE) {
        AppendFormat(&out, ";; Set Key Signature. %s", KeySignatureText(e).c_str());
    } else if (const char* label = MetaEventLabel(type)) {
        out += std::string(";; ") + label;
    } else {
        AppendFormat(&out, ";; Unsupported Event: %f %x %lx ", beat, type,
                     static_cast<long>(e->length));
        for (int i = 0; i < (e->length & 0xFFFF); ++i) AppendFormat(&out, "%x ", e->data[i]);
    }
    // Types 1 to 7 carry text, which ends the comment line; the others end it with their beat.
    if (type >= 0x01 && type <= 0x07)
        out += " " + CommentText(e) + "\n";
    else
        AppendFormat(&out, " (%7.2f)\n", beat);
}

// The pitch is written as octave.semitone: note 60 gives 60 / 12 + 3 = 8 and 60 % 12 = 0, so 8.00;
// note 69 gives 8.09. The two-digit semitone matters, since 8.9 would not mean 8.09.
void AddNote(std::string& out, int instrument, const MidiEvent* e, double division) {
    AppendFormat(&out, "i%d\t%7f\t%7f\t%d.%02d\t%d\t; %s\n", instrument, e->time / division,
                 e->duration / division, e->data1 / 12 + 3, e->data1 % 12, e->data2,
                 NoteName(e->data1));
}

// CSound interpolates between tempo points, so each old tempo is repeated at the beat of the next
// change to make a step. Tempo 120 at beat 0 and 90 at beat 4 give the pairs 0 120, 4 120, 4 90.
void AddTempoStatement(std::string& out, const TempoEntry* tempos, int count) {
    if (count == 0) return;
    out += ";; Tempo changes\nt ";
    // Each tempo holds until the next change.
    for (int i = 0; i + 1 < count; ++i)
        AppendFormat(&out, "%f %ld %f %ld ", tempos[i].beat, tempos[i].bpm, tempos[i + 1].beat,
                     tempos[i].bpm);
    AppendFormat(&out, "%f %ld\n", tempos[count - 1].beat, tempos[count - 1].bpm);
}

}  // namespace

std::string CsoundScore(const MidiHeader& header, ListNode* const* tracks, int trackCount) {
    std::string out;
    TempoEntry tempos[CSOUND_TEMPO_ENTRIES];
    int tempoCount = 0;
    // Held as a double so that the divisions keep fractions of a beat.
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
    // Has to follow the loop, because any track may add tempo entries.
    AddTempoStatement(out, tempos, tempoCount);
    out += "e\n";
    return out;
}

int WriteCsoundScore(const char* path, const MidiHeader& header, ListNode* const* tracks,
                     int trackCount) {
    return SaveWholeFile(path, WithCrLf(CsoundScore(header, tracks, trackCount)));
}

}  // namespace vell::midi
