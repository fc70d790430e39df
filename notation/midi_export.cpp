/*
 * Writes a score as a MIDI file with one conductor track, holding tempo, time and key signatures
 * from the first stave, followed by a track for each stave. ExportScoreToMidi opens the file, has
 * each track built as an event list, writes it and frees it. Both builders walk the stave nodes
 * with a running time in ticks: tuplets are handled whole, while the members of other groups are
 * visited as ordinary nodes, so the tracks stay aligned. The failure text and the count of omitted
 * signatures are file-wide state, reset at the start of each export and read afterwards.
 */
#include "notation/midi_export.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "midi/event.h"
#include "midi/file.h"
#include "midi/track.h"
#include "platform/user.h"

namespace vell::notation {

namespace {

std::string failureMessage;
int signaturesLeftOut = 0;

// Events are appended at the track's last node, which `*tail` holds, so building a long
// track does not walk it for every event.
void AppendEvent(ListNode** tail, MidiEvent* event) {
    ListNode* node = Midi_EventCreateList(event, 0);
    // Without a node the event is dropped and the tail stays where it was.
    if (!node) return;
    if (*tail) LIST_Nconc(*tail, node);
    *tail = node;
}

MidiEvent* EndOfTrack(std::int32_t time) {
    return Midi_EventCreateTextEvt(META_END_OF_TRACK, time, "");
}

std::int32_t TicksOf(Item* item) {
    return static_cast<std::int32_t>(ItemLength(item)) * TICKS_PER_UNIT;
}

bool IsGroup(Item* item) {
    return item->Kind() == ItemKind::Group;
}

ListNode* AfterGroup(ListNode* node) {
    Group* group = static_cast<Group*>(ItemAt(node));
    return group->last ? group->last->next : node->next;
}

// Gives the clef that notes standing before the first clef item are read in; index 0 if the stave
// has none.
int FirstClefIndex(ListNode* stave) {
    for (ListNode* n = stave; n; n = n->next)
        if (ItemAt(n)->Kind() == ItemKind::Clef) return static_cast<Clef*>(ItemAt(n))->clef;
    return 0;
}

// Takes the track over: it is deleted whether or not writing succeeded, so callers must not touch
// it again.
bool WriteOneTrack(MidiFile* file, ListNode* track) {
    const bool ok = Midi_FileWriteTrack(file, track) == 0;
    Midi_TrackDelete(track);
    return ok;
}

// Returns false so that a caller can fail with a single return statement.
bool Refuse(const std::string& message) {
    MessageBeep(MB_ICONEXCLAMATION);
    failureMessage = message;
    return false;
}

std::string FormatWithName(const char* format, const char* name) {
    // The first call just measures. The second may write one byte beyond size(), which is the
    // string's own terminator. The format must hold exactly one %s; an error in measuring gives an
    // empty string.
    const int size = std::snprintf(nullptr, 0, format, name);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    std::snprintf(out.data(), out.size() + 1, format, name);
    return out;
}

}  // namespace

std::int32_t ExportedTicks(std::uint32_t length, Group* group) {
    const std::int32_t plain = static_cast<std::int32_t>(length) * TICKS_PER_UNIT;
    if (!group || group->type != GROUP_TUPLED) return plain;
    std::uint32_t sum = 0;
    group->ForEachMember([&sum](Item* member) { sum += ItemLength(member); });
    if (sum == 0) return 0;
    // A member gets its share of the tuplet's set length: with three members of 8 and tupledLength
    // 16, each lasts 16/24 of its plain ticks. The fraction of a tick is cut off.
    return static_cast<std::int32_t>(static_cast<double>(plain) * group->tupledLength / sum);
}

// All voices start at the same time and the clock moves on once after them, so a chord whose notes
// are out of range still takes up its time.
void Chord::ExportMidi(ListNode** track, std::int32_t* time, int clef, Group* group) {
    const std::int32_t ticks = ExportedTicks(length, group);
    const std::uint8_t velocity = (marks & 0x04) ? VELOCITY_ACCENTED : VELOCITY_PLAIN;
    for (int v = 0; v < voiceCount; ++v) {
        const int note = MidiNoteOfVoice(voices[v], clef);
        // A byte of 0x80 or more would be read back as a status byte.
        if (note < 0 || note > 127) continue;
        AppendEvent(track, Midi_EventCreateNote(*time, 0, static_cast<std::uint8_t>(note), velocity,
                                                ticks));
    }
    *time += ticks;
}

// A rest inside a tuplet is squeezed like its notes, so what follows stays in time.
void Rest::ExportMidi(ListNode**, std::int32_t* time, int, Group* group) {
    *time += ExportedTicks(length, group);
}

void Text::ExportMidi(ListNode** track, std::int32_t* time, int, Group*) {
    // Text marks a moment and takes no time, so the clock is left alone.
    AppendEvent(track, Midi_EventCreateTextEvt(META_TEXT, *time, string));
}

ListNode* BuildConductorTrack(ListNode* firstStave, const char* name) {
    ListNode* head = Midi_EventCreateList(Midi_EventCreateTextEvt(META_TRACK_NAME, 0, name), 0);
    ListNode* tail = head;
    AppendEvent(&tail, Midi_EventCreateTempoEvt(0, 120));
    // Tempo 120 and 4/4 stand in until the stave says otherwise. Their nodes are remembered so
    // that a mark at time 0 can replace them; a mark further on leaves them in force up to that
    // point.
    ListNode* defaultTempo = tail;
    AppendEvent(&tail, Midi_EventCreateTimeSigEvt(0, 4, 4));
    ListNode* defaultTime = tail;

    std::int32_t t = 0;
    for (ListNode* n = firstStave; n;) {
        Item* item = ItemAt(n);
        if (IsGroup(item)) {
            if (static_cast<Group*>(item)->type == GROUP_TUPLED) {
                // The tuplet's set length is added in one step. Visiting its members as well would
                // count their time twice.
                t += TicksOf(item);
                n = AfterGroup(n);
            } else {
                n = n->next;  // members one by one
            }
            continue;
        }
        switch (item->Kind()) {
            case ItemKind::TimeSignature: {
                auto* sig = static_cast<TimeSignature*>(item);
                // The event holds the numerator in one byte: a wrong signature is worse
                // than none.
                if (sig->numerator < 1 || sig->numerator > 255) {
                    // Counted for ExportMidiWarning; the export itself goes on.
                    ++signaturesLeftOut;
                    break;
                }
                AppendEvent(
                    &tail, Midi_EventCreateTimeSigEvt(t, static_cast<std::uint8_t>(sig->numerator),
                                                      static_cast<std::uint8_t>(sig->denominator)));
                if (t == 0 && defaultTime) {
                    // The tail still equals the default node if the new event got no node, so it
                    // steps back before that node is removed. Clearing defaultTime keeps a second
                    // signature at time 0 from removing it again. The tempo below works the same
                    // way.
                    if (tail == defaultTime) tail = defaultTime->prev;
                    LIST_Remove(defaultTime);
                    defaultTime = nullptr;
                }
                break;
            }
            case ItemKind::Key: {
                const KeyInfo* key = static_cast<Key*>(item)->info;
                // Sharps count upwards and flats downwards: three flats are written as -3.
                const int count = key->sharps ? key->count : -key->count;
                AppendEvent(&tail,
                            Midi_EventCreateKeySigEvt(t, static_cast<std::int8_t>(count), 0));
                break;
            }
            case ItemKind::Metronome: {
                auto* mark = static_cast<Metronome*>(item);
                // Converts beats per minute to crotchets, which are 16 units long: 80 beats of
                // length 24 make 120, and 120 beats of length 8 make 60.
                const std::uint32_t crotchets =
                    std::uint32_t{mark->setting} * mark->beatLength / 16u;
                // No tempo at all: the one in force stays.
                if (crotchets == 0) break;
                AppendEvent(&tail,
                            Midi_EventCreateTempoEvt(t, static_cast<std::int32_t>(crotchets)));
                if (t == 0 && defaultTempo) {
                    if (tail == defaultTempo) tail = defaultTempo->prev;
                    LIST_Remove(defaultTempo);
                    defaultTempo = nullptr;
                }
                break;
            }
            default:
                break;
        }
        t += TicksOf(item);
        n = n->next;
    }
    AppendEvent(&tail, EndOfTrack(t));
    return head;
}

ListNode* BuildStaveTrack(ListNode* stave, const char* name) {
    ListNode* head = Midi_EventCreateList(Midi_EventCreateTextEvt(META_TRACK_NAME, 0, name), 0);
    ListNode* tail = head;
    std::int32_t time = 0;
    int clef = FirstClefIndex(stave);
    for (ListNode* n = stave; n;) {
        Item* item = ItemAt(n);
        if (item->Kind() == ItemKind::Clef) {
            clef = static_cast<Clef*>(item)->clef;
            n = n->next;
        } else if (IsGroup(item)) {
            auto* group = static_cast<Group*>(item);
            if (group->type == GROUP_TUPLED) {
                // Passing the group makes each member scale its ticks to the tuplet; elsewhere
                // null is passed and lengths stay plain.
                group->ForEachMember(
                    [&](Item* member) { member->ExportMidi(&tail, &time, clef, group); });
                n = AfterGroup(n);
            } else {
                n = n->next;  // members one by one, grace notes taking their time
            }
        } else {
            item->ExportMidi(&tail, &time, clef, nullptr);
            n = n->next;
        }
    }
    AppendEvent(&tail, EndOfTrack(time));
    return head;
}

// A given conductorName names the first track and also marks the target as a temporary file in the
// opening error; null means the file's own name is used.
bool ExportScoreToMidi(Score* score, const char* fileName, const char* conductorName) {
    failureMessage.clear();
    signaturesLeftOut = 0;
    // The track count must match what is written below: three staves make four tracks.
    MidiHeader header{1, static_cast<std::uint16_t>(score->staveCount + 1), EXPORT_DIVISION};
    MidiFile* file = Midi_FileOpen(fileName, &header, MIDI_FILE_WRITE);
    if (!file) {
        return Refuse(conductorName
                          ? std::string("Sorry, I can't open a temporary file.")
                          : FormatWithName("Sorry, I can't open `%s' for writing.", fileName));
    }
    bool written = WriteOneTrack(
        file,
        BuildConductorTrack(
            score->staveCount > 0 ? score->staves[0] : nullptr,
            conductorName ? conductorName : std::filesystem::path(fileName).filename().c_str()));
    for (int s = 0; s < score->staveCount; ++s) {
        // Takes the address of the stave's head, so the head is read again from the score when the
        // track is built.
        RejoinStave(&score->staves[s]);
        ResetStaveFormatting(score, s);
        ListNode* track = BuildStaveTrack(score->staves[s], score->staveNames[s].c_str());
        // The conversion gives a second list, so the first is deleted here and the second by
        // WriteOneTrack.
        ListNode* twoPoint = Midi_TrackConvertToTwoPointRepre(track);
        Midi_TrackDelete(track);
        // The write stands before && so that later tracks are still written and freed after one
        // has failed.
        written = WriteOneTrack(file, twoPoint) && written;
    }
    // The library keeps an earlier file when the new one could not be written whole.
    if (Midi_FileClose(file) != 0 || !written)
        return Refuse(FormatWithName("Sorry, I can't write `%s'.", fileName));
    return true;
}

// Empty after a successful export; a later export overwrites the text behind the reference.
const std::string& ExportMidiFailureMessage() {
    return failureMessage;
}

std::string ExportMidiWarning() {
    if (signaturesLeftOut == 0) return std::string();
    return "Time signatures whose numerator is not from 1 to 255 were left out of the MIDI file.";
}

}  // namespace vell::notation
