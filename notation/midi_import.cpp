/*
 * Turns a Standard MIDI File into a score in two passes over its tracks. ImportMidiFile first
 * reads the tracks as quantized one-point events with absolute times, checks that they fit, and
 * copies the first track's signatures into the others. TrackToItemList then turns each track into
 * rests, chords and marks, FinishStave picks the clef and AutoBeam beams the result. One
 * ImportState passes through the tracks in order, so the flat preference and time signature carry
 * over from one to the next. The last message and report stay in file-level variables, reset at
 * the start of an import.
 */
#include "notation/midi_import.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "midi/file.h"
#include "midi/list.h"
#include "midi/track.h"
#include "notation/file.h"
#include "platform/user.h"

namespace vell::notation {

namespace {

// Both variables are overwritten by the next import, and the accessors below return references to
// them, so a caller that wants to keep a value copies it first.
std::string failureMessage;
ImportReport lastReport;

// Beyond this many units (16,384 semibreves) a file is taken as damaged: the gaps alone
// would fill memory with rests.
constexpr std::int64_t IMPORT_MAX_UNITS = std::int64_t{1} << 20;

MidiEvent* EventOf(ListNode* node) {
    return LIST_Payload<MidiEvent>(node);
}

bool IsMeta(const MidiEvent* e, std::uint8_t type) {
    return e->status == MIDI_META && e->metaType == type;
}

// A note-on of velocity 0 ends a note; one left unpaired is no note of its own.
bool IsSoundingNoteOn(const MidiEvent* e) {
    return (e->status & 0xF0) == 0x90 && e->data2 != 0;
}

// A null track has no notes, and one holding nothing but velocity-0 note-ons counts the same.
bool HasNoteOn(ListNode* track) {
    for (ListNode* n = track; n; n = n->next)
        if (IsSoundingNoteOn(EventOf(n))) return true;
    return false;
}

// Formats twice: once to measure, once to write, with the terminator landing on the string's own.
// The name must come before the number in `format`; a format may leave out the number or both,
// since surplus arguments are ignored.
std::string FormatWithName(const char* format, const char* name, long number = 0) {
    const int size = std::snprintf(nullptr, 0, format, name, number);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    std::snprintf(out.data(), out.size() + 1, format, name, number);
    return out;
}

// Answers null so that callers can return the refusal directly. It frees nothing: the caller
// closes the file and deletes its tracks first.
Score* Refuse(const std::string& message) {
    MessageBeep(MB_ICONEXCLAMATION);
    failureMessage = message;
    return nullptr;
}

void DeleteTracks(std::vector<ListNode*>& tracks) {
    for (ListNode* t : tracks) Midi_TrackDelete(t);
    tracks.clear();
}

// Items go first, while the nodes still lead to them.
void DestroyItemList(ListNode* list) {
    for (ListNode* n = list; n; n = n->next) ItemAt(n)->Destroy();
    LIST_DestroyList(list);
}

// Items appended at the list's end, which is remembered.
struct ItemListBuilder {
    ListNode* head = nullptr;
    // Also the node whose item TrackToItemList replaces when a note joins the last chord, so it
    // must stay on the item appended last.
    ListNode* tail = nullptr;
    void Append(Item* item) {
        ListNode* node = NewItemNode(item);
        if (tail)
            LIST_Nconc(tail, node);
        else
            head = node;
        tail = node;
    }
};

// A unit is a sixteenth of a crotchet. At division 480 it is 30 ticks, so 100 ticks give 3 units
// and the rest is dropped. Division must not be 0.
std::int64_t UnitsOf(std::int64_t ticks, std::int64_t division) {
    return ticks * 16 / division;
}
// Truncates too, so a trip there and back can lose a unit when the division is no multiple of 16:
// at 100, 5 units give 31 ticks, and 31 ticks give 4 units.
std::int64_t TicksOf(std::int64_t units, std::int64_t division) {
    return division * units / 16;
}

// The rest beat in units: 24, a dotted crotchet, when the numerator divides by three and the bar
// is long enough to hold one; otherwise 16, a crotchet, which also serves while no time signature
// is known.
std::uint32_t GapBeat(const ImportState& state) {
    if (state.timeNumerator > 0 && state.timeNumerator % 3 == 0 &&
        TimeSignatureBarLength(state.timeNumerator, state.timeDenominator) >= 24)
        return 24;
    return 16;
}

// Takes whole beats first, then ever shorter undotted rests. At division 480, 210 ticks are 7
// units and become rests of 4, 2 and 1.
void AppendRestRun(ItemListBuilder* list, std::int64_t ticks, std::int64_t division,
                   std::uint32_t beat) {
    std::int64_t units = UnitsOf(ticks, division);
    while (units > 0) {
        if (units >= beat) {
            list->Append(new Rest(4, beat == 24));
            units -= beat;
        } else {
            // Type t lasts 1 << t units, so the loop finds the longest undotted rest that fits, up
            // to the crotchet. With a beat of 24, 20 units left give 16 and then 4.
            int type = 0;
            while (type < 4 && (std::int64_t{2} << type) <= units) ++type;
            list->Append(new Rest(type, false));
            units -= std::int64_t{1} << type;
        }
        // The round trip can lower the count but never raise it, and a rest has just been taken
        // off, so the loop always ends.
        units = UnitsOf(TicksOf(units, division), division);  // fractions of a unit go
    }
}

// Splits a gap at the next beat so that rests line up with the beats. At division 480 with a beat
// of 16, a gap of 1200 ticks from tick 240 starts 8 units into a beat: it gives an 8-unit rest,
// then two crotchets.
void AppendRestsForGap(ItemListBuilder* list, std::int64_t start, std::int64_t gap,
                       std::int64_t division, const ImportState& state) {
    const std::int64_t beat = GapBeat(state);
    // Beats are counted from time 0, not from the latest time signature.
    const std::int64_t intoBeat = UnitsOf(start, division) % beat;
    if (UnitsOf(gap, division) < beat - intoBeat) {
        AppendRestRun(list, gap, division, static_cast<std::uint32_t>(beat));
        return;
    }
    const std::int64_t toBeat = TicksOf(beat - intoBeat, division);
    AppendRestRun(list, toBeat, division, static_cast<std::uint32_t>(beat));
    AppendRestRun(list, gap - toBeat, division, static_cast<std::uint32_t>(beat));
}

// For notes struck together. With equal types the dot survives only if both have it; otherwise the
// shorter total length wins, so a dotted quaver (12 units) beats a crotchet (16).
Duration ShorterDuration(Duration a, Duration b) {
    if (a.type == b.type) return Duration{a.type, a.dotted && b.dotted};
    return DurationLength(b.type, b.dotted) < DurationLength(a.type, a.dotted) ? b : a;
}

// Builds a new chord with its own voice array and leaves the old one untouched; the caller puts
// the new chord in the list and destroys the old.
Chord* ChordWithVoice(Chord* chord, Voice voice, Duration duration) {
    Voice* voices = new Voice[chord->voiceCount + 1];
    for (int v = 0; v < chord->voiceCount; ++v) voices[v] = chord->voices[v];
    voices[chord->voiceCount] = voice;
    const Duration merged = ShorterDuration(Duration{chord->Type(), chord->Dotted()}, duration);
    return new Chord(voices, chord->voiceCount + 1, 0, merged.type, merged.dotted);
}

// Zero or negative ticks become length 0, and huge ones are capped before the cast, which would
// otherwise wrap them round to a short note.
Duration DurationForTicks(std::int64_t ticks, std::int64_t division) {
    const std::int64_t units = ticks > 0 ? UnitsOf(ticks, division) : 0;
    return DurationForLength(static_cast<std::uint32_t>(units > 0xFFFFFFFF ? 0xFFFFFFFF : units));
}

// Cut to what a notation file holds, so that a save then an open gives it back whole.
std::string EventText(const MidiEvent* e, ImportState* state) {
    // The event data need not end in a NUL, so the length bounds the scan; a NUL inside the data
    // ends the text early.
    const std::size_t length = static_cast<std::size_t>(e->length > 0 ? e->length : 0);
    const std::string text(reinterpret_cast<const char*>(e->data),
                           strnlen(reinterpret_cast<const char*>(e->data), length));
    std::string cut = CutToFileLine(text);
    if (cut.size() != text.size()) ++state->textsCut;
    return cut;
}

Item* ItemForMeta(const MidiEvent* e, ImportState* state) {
    switch (e->metaType) {
        case META_TEXT:
        case META_LYRIC:
        case META_MARKER:
        case META_CUE_POINT:
            return new Text(EventText(e, state).c_str(), TEXT_BELOW_ITALIC);
        case META_TEMPO: {
            const std::int32_t bpm = Midi_EventConvertTempoToBPM(e);
            if (bpm <= 0) return nullptr;  // no tempo to mark
            // The count is stored in 16 bits, so faster tempos are held at 65535 instead of
            // wrapping.
            return new Metronome(4, false, static_cast<std::uint16_t>(bpm > 0xFFFF ? 0xFFFF : bpm));
        }
        case META_TIME_SIGNATURE: {
            // The second byte is a power of two: 3 means quavers, and 6, the highest taken, means
            // 64. A signature turned away here leaves the current one in `state`.
            if (e->length < 2 || e->data[0] == 0 || e->data[1] > 6) return nullptr;  // no such time
            state->timeNumerator = e->data[0];
            state->timeDenominator = static_cast<std::int16_t>(1 << e->data[1]);
            return new TimeSignature(state->timeNumerator, state->timeDenominator);
        }
        case META_KEY_SIGNATURE: {
            if (e->length < 1) return nullptr;
            // The byte is signed: 0xFD reads as -3, three flats. The sign also decides how black
            // notes are spelled from here on, in later tracks too, until another key signature
            // comes.
            const auto sf = static_cast<std::int8_t>(e->data[0]);
            state->flats = sf < 0;
            return new Key(KeyIndexForSignature(sf));
        }
        default:
            return nullptr;
    }
}

bool IsTimedItem(Item* item) {
    return item->Kind() == ItemKind::Rest || item->Kind() == ItemKind::Chord ||
           item->Kind() == ItemKind::Group;
}

// Does not know the list's head; the caller moves it on first when it is this node.
void Unlink(ListNode* node) {
    if (node->prev) node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
    node->next = node->prev = nullptr;
}

// Takes the average in staff steps as VoiceForMidiNote gives them, before any shift for the clef.
// Middle C is -2 there, so a stave centred on it gets the alto clef.
int ClefForAveragePitch(long average) {
    if (average < -6) return 3;   // bass
    if (average <= -4) return 1;  // tenor
    if (average <= 0) return 2;   // alto
    return 0;                     // treble
}

// Must run before AutoBeam: it looks only at chords standing directly in the list, and would
// neither count nor shift those inside a group.
void FinishStave(ListNode** head) {
    std::int64_t sum = 0;
    std::int64_t count = 0;
    for (ListNode* n = *head; n; n = n->next) {
        if (ItemAt(n)->Kind() != ItemKind::Chord) continue;
        auto* chord = static_cast<Chord*>(ItemAt(n));
        for (int v = 0; v < chord->voiceCount; ++v) sum += chord->voices[v].pitch;
        count += chord->voiceCount;
    }
    // The division truncates toward zero, so -13 over 2 notes gives -6, tenor rather than bass. A
    // stave without notes averages 0 and gets the alto clef.
    const int clef = ClefForAveragePitch(count ? static_cast<long>(sum / count) : 0);
    // Each note keeps its MIDI note under the new clef.
    const int shift = clef == 3 ? 14 : clef == 0 ? 0 : 7;
    // Seven steps make an octave, so the shift is one octave for alto and tenor and two for bass.
    // Accidentals stay valid because the letter name does not change.
    for (ListNode* n = *head; n && shift; n = n->next) {
        if (ItemAt(n)->Kind() != ItemKind::Chord) continue;
        auto* chord = static_cast<Chord*>(ItemAt(n));
        for (int v = 0; v < chord->voiceCount; ++v) chord->voices[v].pitch += shift;
    }

    // Time signatures ahead of the first note or rest move up to it, so they open a bar.
    std::vector<ListNode*> signatures;
    ListNode* firstTimed = *head;
    while (firstTimed && !IsTimedItem(ItemAt(firstTimed))) {
        // Read before Unlink clears the node's links.
        ListNode* next = firstTimed->next;
        if (ItemAt(firstTimed)->Kind() == ItemKind::TimeSignature) {
            if (*head == firstTimed) *head = next;
            Unlink(firstTimed);
            signatures.push_back(firstTimed);
        }
        firstTimed = next;
    }
    // Each one goes directly before the first timed item, which keeps their order. Without a timed
    // item they go to the end, and if nothing else is left the first becomes the head.
    for (ListNode* node : signatures) {
        if (firstTimed) {
            if (*head == firstTimed) *head = node;
            LIST_Insert(node, firstTimed);
        } else if (*head) {
            LIST_Nconc(*head, node);
        } else {
            *head = node;
        }
    }

    // Put in last, so the clef stands ahead of everything. The list is therefore never empty on
    // return, even for an empty track.
    ListNode* clefNode = NewItemNode(new Clef(clef));
    *head = *head ? LIST_Insert(clefNode, *head) : clefNode;
}

// Copies the conductor's events of the kinds asked for into `track`, each before the
// first event there that is not earlier; answers the track's head.
ListNode* ShareConductorEvents(ListNode* conductor, ListNode* track, bool withTempo) {
    // Moves forward only, which relies on both lists being in time order.
    ListNode* cursor = track;
    ListNode* lastCopy = nullptr;
    for (ListNode* n = conductor; n; n = n->next) {
        const MidiEvent* e = EventOf(n);
        const bool wanted = IsMeta(e, META_TIME_SIGNATURE) || IsMeta(e, META_KEY_SIGNATURE) ||
                            (withTempo && IsMeta(e, META_TEMPO));
        if (!wanted) continue;
        ListNode* position;
        // The last copy is itself the first event not earlier, so events at one time come out
        // reversed: a time signature then a key at 0 end up key first.
        if (lastCopy && EventOf(lastCopy)->time >= e->time) {
            position = lastCopy;
        } else {
            while (cursor && EventOf(cursor)->time < e->time) cursor = cursor->next;
            position = cursor;
        }
        // An event after the track's last one would have nothing to govern, so it is skipped. An
        // empty track still takes those at time 0, the first becoming its head.
        if (!position && !(e->time == 0 && !track)) continue;  // later than everything there
        ListNode* copy = Midi_EventCreateList(const_cast<MidiEvent*>(e), 1);
        if (!copy) continue;
        if (!position) {
            track = copy;
        } else {
            LIST_Insert(copy, position);
            if (position == track) track = copy;
        }
        lastCopy = copy;
    }
    return track;
}

ListNode* ReadQuantizedTrack(MidiFile* file, const MidiHeader& header,
                             const QuantizeShifts& shifts) {
    // The steps depend on their order: events are counted before conversion changes the list, and
    // deltas become absolute times before note-ons and note-offs are joined. Filtering and
    // quantizing each give a new list, so the one before is deleted.
    ListNode* raw = Midi_FileReadTrack(file);
    for (ListNode* n = raw; n; n = n->next) ++lastReport.eventsRead;
    Midi_TrackAggregateDeltas(raw);
    Midi_TrackConvertToOnePointRepre(raw);
    ListNode* filtered = Midi_TrackFilterByEvent(raw, IMPORT_KIND_MASK);
    Midi_TrackDelete(raw);
    ListNode* quantized =
        Midi_TrackQuantize(filtered, &header, 1, shifts.position, 1, shifts.duration);
    Midi_TrackDelete(filtered);
    return quantized;
}

// Checks start times, since these decide how many rests a gap needs. At division 480 the limit is
// tick 31,457,280. A negative time is refused as well.
bool FitsInNotation(ListNode* track, std::int64_t division) {
    for (ListNode* n = track; n; n = n->next) {
        const std::int64_t time = EventOf(n)->time;
        if (time < 0 || UnitsOf(time, division) > IMPORT_MAX_UNITS) return false;
    }
    return true;
}

// Covers both a shift the chooser left at -1 and one beyond the grid.
int ValidShift(int shift) {
    return shift >= 0 && shift <= QUANTIZE_FINEST ? shift : QUANTIZE_FINEST;
}

}  // namespace

Voice VoiceForMidiNote(int note, bool flats) {
    static const std::int8_t steps[12] = {-2, -2, -1, -1, 0, 1, 1, 2, 2, 3, 3, 4};
    static const bool black[12] = {false, true,  false, true,  false, false,
                                   true,  false, true,  false, true,  false};
    // Floor division: transposing and inverting reach notes below 0.
    const int semitone = FloorMod(note, 12);
    const bool isBlack = black[semitone];
    // Gives the staff step under the treble clef. Note 60 is -2 + 35 - 34 - 1 = -2; note 61 stays
    // at -2 with a sharp, or becomes -1 with a flat, the step of note 62.
    const int pitch = steps[semitone] + 7 * FloorDiv(note, 12) - 34 - (isBlack && flats ? 0 : 1);
    const std::int16_t accidentals = !isBlack ? 0 : flats ? ACCIDENTAL_FLAT : ACCIDENTAL_SHARP;
    return Voice{static_cast<std::int16_t>(pitch), accidentals, accidentals};
}

// Zero counts as a sharp key with no sharps. The first matching record wins.
int KeyIndexForSignature(std::int8_t sharpsOrFlats) {
    const bool sharps = sharpsOrFlats >= 0;
    const int count = sharps ? sharpsOrFlats : -sharpsOrFlats;
    for (int k = 0; k < KEY_RECORDS; ++k)
        if ((KeyTable()[k].sharps != 0) == sharps && KeyTable()[k].count == count) return k;
    return 0;
}

ListNode* TrackToItemList(ListNode* track, std::uint16_t division, ImportState* state,
                          std::string* staveName, bool* named) {
    ItemListBuilder list;
    // Keeps the conversions from dividing by zero when a caller passes division 0.
    const std::int64_t p = division ? division : 1;
    // The tick where the notation so far ends; a later event leaves a gap to fill with rests.
    std::int64_t e = 0;
    Chord* lastChord = nullptr;
    for (ListNode* n = track; n; n = n->next) {
        const MidiEvent* ev = EventOf(n);
        if (ev->time > e) AppendRestsForGap(&list, e, ev->time - e, p, *state);
        e = ev->time;
        if (IsSoundingNoteOn(ev)) {
            std::int64_t duration = ev->duration > 0 ? ev->duration : 0;
            // A stave holds one line of chords, so a note still sounding at the next event is cut
            // there. Notes struck together have equal times and do not cut each other.
            if (n->next) {
                const std::int64_t next = EventOf(n->next)->time;
                if (next > ev->time && next < ev->time + duration) duration = next - ev->time;
            }
            const Duration d = DurationForTicks(duration, p);
            const Voice voice = VoiceForMidiNote(ev->data1, state->flats);
            const MidiEvent* prev = n->prev ? EventOf(n->prev) : nullptr;
            // Joins the chord only when the event just before was a sounding note at the same
            // time; anything in between starts a new chord.
            if (lastChord && prev && IsSoundingNoteOn(prev) && prev->time == ev->time) {
                Chord* merged = ChordWithVoice(lastChord, voice, d);
                SetItemAt(list.tail, merged);
                lastChord->Destroy();
                lastChord = merged;
            } else {
                lastChord = new Chord(new Voice[1]{voice}, 1, 0, d.type, d.dotted);
                list.Append(lastChord);
            }
            // Advances by the written length, not the played one, so time lost in choosing a note
            // value turns into rests. A merged chord is not counted twice, as `e` was set back to
            // the event's time above.
            e += TicksOf(DurationLength(lastChord->Type(), lastChord->Dotted()), p);
            continue;
        }
        lastChord = nullptr;
        if (ev->status != MIDI_META) continue;
        if (ev->metaType == META_TRACK_NAME) {
            if (!*named) {
                *staveName = EventText(ev, state);
                *named = true;
            }
            continue;
        }
        if (Item* item = ItemForMeta(ev, state)) list.Append(item);
    }
    ListNode* head = list.head;
    FinishStave(&head);
    // The signature handed over is the last one met, possibly in an earlier track, because `state`
    // outlives this one.
    if (state->timeNumerator > 0) {
        TimeSignature current(state->timeNumerator, state->timeDenominator);
        return AutoBeam(&current, head, LIST_Last(head));
    }
    return AutoBeam(nullptr, head, LIST_Last(head));
}

Score* ImportMidiFile(const char* fileName, bool askQuantization, std::string* title,
                      const QuantizeChooser& choose) {
    failureMessage.clear();
    lastReport = ImportReport();
    MidiHeader header{};
    MidiFile* file = Midi_FileOpen(fileName, &header, MIDI_FILE_READ);
    // Division 0 is refused here because every tick conversion divides by it.
    if (!file || header.division == 0) {
        Midi_FileClose(file);
        return Refuse(FormatWithName("`%s' doesn't seem to be a standard MIDI file.", fileName));
    }
    // The later checks assume the earlier ones passed. The limit of 25 is written out in the
    // message, so it must change together with IMPORT_MAX_TRACKS.
    const char* refusal = nullptr;
    if (header.format == 2)
        refusal = "Sorry, I can't read sequential-track MIDI files.";
    else if (header.division & 0x8000)
        refusal = "Sorry, I can't read MIDI files timed in frames (`%s').";
    else if (header.numTracks == 0 || header.numTracks > IMPORT_MAX_TRACKS)
        refusal = "Sorry, `%s' has %ld tracks; I can read at most 25.";
    if (refusal) {
        Midi_FileClose(file);
        return Refuse(FormatWithName(refusal, fileName, header.numTracks));
    }

    QuantizeShifts shifts;
    if (askQuantization && choose) {
        // Marks both as unset, so one the chooser leaves alone becomes the finest. Without a
        // chooser the defaults already are.
        shifts.position = shifts.duration = -1;
        const std::string caption = FormatWithName(
            "Quantization for MIDI file `%s'", std::filesystem::path(fileName).filename().c_str());
        if (!choose(caption, &shifts)) {
            Midi_FileClose(file);
            return nullptr;
        }
        shifts.position = ValidShift(shifts.position);
        shifts.duration = ValidShift(shifts.duration);
    }

    std::vector<ListNode*> tracks;
    for (int t = 0; t < header.numTracks; ++t) {
        // A file that ends before all its tracks gives the ones it holds.
        if (Midi_FileSkipToNextChunk(file, "MTrk") != 0) break;
        tracks.push_back(ReadQuantizedTrack(file, header, shifts));
    }
    lastReport.tracksRead = static_cast<int>(tracks.size());
    lastReport.tracksAnnounced = header.numTracks;
    // Has to be read before the file is closed.
    lastReport.damaged = file->damaged || tracks.size() < header.numTracks;
    Midi_FileClose(file);
    if (tracks.empty())
        return Refuse(FormatWithName("`%s' doesn't seem to be a standard MIDI file.", fileName));
    // All tracks are checked before any is converted, so a refusal has only event lists to free.
    for (ListNode* track : tracks) {
        if (!FitsInNotation(track, header.division)) {
            DeleteTracks(tracks);
            return Refuse(FormatWithName("Sorry, `%s' is too long to notate.", fileName));
        }
    }

    const std::size_t count = tracks.size();
    // A lone track is always a stave: a score needs at least one.
    const bool conductor = count > 1 && !HasNoteOn(tracks[0]);
    // Has to finish before the conversion loop, which deletes tracks[0] first. Tempos go to the
    // second track alone, so metronome marks are not repeated on every stave.
    for (std::size_t t = 1; t < count; ++t)
        tracks[t] = ShareConductorEvents(tracks[0], tracks[t], t == 1);

    ImportState state;
    std::vector<ListNode*> lists;
    std::vector<std::string> names(count);
    std::vector<bool> named(count, false);
    // The conductor is converted too: its signatures set `state` for the staves, and its name may
    // become the title. Its items are destroyed afterwards.
    for (std::size_t t = 0; t < count; ++t) {
        // A vector<bool> has no real bool to point at, so the flag goes through a local.
        bool hasName = false;
        lists.push_back(TrackToItemList(tracks[t], header.division, &state, &names[t], &hasName));
        named[t] = hasName;
        Midi_TrackDelete(tracks[t]);
        tracks[t] = nullptr;
    }
    lastReport.textsCut = state.textsCut;
    if (title) *title = conductor && named[0] ? names[0] : "Midi File";

    const std::size_t first = conductor ? 1 : 0;
    if (conductor) DestroyItemList(lists[0]);
    Score* score = CreateScore(static_cast<int>(count - first), lists.data() + first);
    // Staves are numbered from 0 without the conductor, so with one, track 1 names stave 0.
    for (std::size_t t = first; t < count; ++t)
        if (named[t]) SetStaveName(score, static_cast<int>(t - first), names[t].c_str());
    return score;
}

const std::string& ImportMidiFailureMessage() {
    return failureMessage;
}

const ImportReport& LastImportReport() {
    return lastReport;
}

std::string ImportMidiWarning() {
    if (lastReport.textsCut == 0) return std::string();
    char line[120];
    std::snprintf(line, sizeof line,
                  "Names and texts longer than %zu characters were cut to that length.",
                  NOTATION_LINE_LIMIT);
    return line;
}

}  // namespace vell::notation
